// Process entry, the top of the tree: built-in settings, the network, the bench on the command
// line ("morvala bench"), streams, interrupt, table-size switch, the protocol the first command
// chooses, then its loop: UCI, or the banner, the xboard loop and the exit counters.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/path.h"
#include "engine/bench.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/network.h"
#include "settings/settings.h"
#include "uci/uci.h"
#include "xboard/xboard.h"

int main(int argc, char **argv) {
  ResetSettings();
  StartNetwork();
  if (argc > 1 && !strcmp(argv[1], "bench")) return BenchCommand(argc, argv);
  SetEngineMode(BLACK, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stdin, nullptr, _IONBF, 0);
  InstallInterruptHandler();
  HandleArguments(argc, argv);
  // A person (a terminal, or input that does not come at once) gets the banner before typing;
  // an interface that starts with "uci" gets none, and one that starts with anything else gets
  // it before the answer to its first line.
  bool bannerFirst = isatty(0) || !IsInputComing(BANNER_WAIT_MS);
  if (bannerFirst) PrintBanner();
  if (IsFirstCommandUci()) return UciLoop();
  if (!bannerFirst) PrintBanner();
  CommandLoop();
  printf("Allocated move lists: %d\n", moveListsAllocated);
  printf("Allocated path moves: %d\n", pathMovesAllocated);
  return 0;
}
