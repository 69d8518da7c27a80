// Process entry: built-in settings, streams, interrupt, table-size switch, banner, the command
// loop, the exit counters.
#include <cstdio>

#include "board/board.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "search/path.h"
#include "settings/settings.h"
#include "shell/shell.h"

int main(int argc, char **argv) {
  ResetSettings();
  SetEngineMode(BLACK, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stdin, nullptr, _IONBF, 0);
  InstallInterruptHandler();
  HandleArguments(argc, argv);
  PrintBanner();
  CommandLoop();
  printf("Allocated move lists: %d\n", moveListsAllocated);
  printf("Allocated path moves: %d\n", pathMovesAllocated);
  return 0;
}
