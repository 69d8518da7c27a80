// Start-up: the table-size switches, the harmless interrupt, the banner and notice, and the
// game initialisation that every "new" runs.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/hash_keys.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "board/position_values.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/path.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/game.h"
#include "engine/network.h"
#include "settings/settings.h"
#include "strong/search.h"
#include "strong/threads.h"

const char *const engineVersion = "1.0";
int32_t chosenStyle = -1;

// The style names of --style, by the value of strongPlay.
static const char *const styleNames[2] = {"classic", "strong"};

static void InterruptHandler(int signalNumber);
static bool ReadStyleArgument(const char *name);

// An interrupt re-installs the handler and does nothing else.
static void InterruptHandler(int signalNumber) { signal(signalNumber, InterruptHandler); }

void InstallInterruptHandler() { signal(SIGINT, InterruptHandler); }

// What "--help" prints.
static const char *const usageText =
    "Usage: morvala [--style classic|strong] [-hash-N] [-h | --help] [-v | --version]\n"
    "       morvala bench [DEPTH [THREADS]]\n"
    "\n"
    "MorVala is a chess engine for the xboard/WinBoard protocol 2 and for UCI (chosen when the\n"
    "first command is \"uci\"). It is meant to run inside a graphical interface: xboard -fcp\n"
    "morvala, cutechess-cli with proto=uci, or add it as an engine in pychess.\n"
    "\n"
    "  --style STYLE  start in the style STYLE, classic or strong (without it: classic under\n"
    "                 xboard, strong under UCI); the interface's Style option still changes it\n"
    "  -hash-N        a transposition table for N megabytes, N one of 3, 6, 12, 22, 32, 82, 164\n"
    "  -h, --help     print this text and exit\n"
    "  -v, --version  print the name and version and exit\n"
    "  bench          search the bench positions with the strong style (depth 10 and one\n"
    "                 thread unless given) and end with the line \"N nodes M nps\"\n"
    "\n"
    "At every new game the engine reads morvala.ini from its working directory.\n"
    "MORVALA_KEY_SEED=N fixes the seed of its hash keys. See morvala(6).\n";

// Chooses the style named by the argument of --style (null when there is none) over the
// settings file's strong_play; false for a name that is no style.
static bool ReadStyleArgument(const char *name) {
  for (int style = 0; style < 2; style++)
    if (name && !strcmp(name, styleNames[style])) {
      chosenStyle = style;
      strongPlay = style;
      return true;
    }
  return false;
}

// A switch "-hash-N", N one of the table sizes the settings file's use_hashsize accepts and
// spelled as %d spells it, fixes the table size; the argument after a switch is skipped
// unseen, anything else is ignored, and the last switch wins. "--style NAME" (or
// "--style=NAME") chooses the style; a name other than classic or strong ends the process with
// one line on the standard error and status 1. "-h" or "--help" prints the usage and "-v" or
// "--version" the name and version, and the process ends with status 0.
void HandleArguments(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--style") || !strncmp(argv[i], "--style=", 8)) {
      const char *name = argv[i][7] == '=' ? argv[i] + 8 : i + 1 < argc ? argv[++i] : nullptr;
      if (ReadStyleArgument(name)) continue;
      fprintf(stderr, "morvala: --style takes classic or strong, not '%s'\n", name ? name : "");
      exit(1);
    }
    if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
      printf("%s", usageText);
      exit(0);
    }
    if (!strcmp(argv[i], "-v") || !strcmp(argv[i], "--version")) {
      printf("MorVala %s\n", engineVersion);
      exit(0);
    }
    if (strncmp(argv[i], "-hash-", 6)) continue;
    int32_t megabytes = SettingValue(argv[i] + 6);
    char spelled[24];
    snprintf(spelled, sizeof spelled, "-hash-%d", (int)megabytes);
    int bits = HashBitsForSize(megabytes);
    if (strcmp(argv[i], spelled) || !bits) continue;  // "-hash-03" or "-hash-40": no switch
    hashSizeUnset = 0;
    requestedTtBits = bits;
    nrTtBits = (uint8_t)bits;
    i++;  // the next argument goes unseen
  }
}

// The key seed: the calendar seconds, unless MORVALA_KEY_SEED fixes it (tests and benchmarks).
uint32_t KeySeed() {
  const char *fixed = getenv("MORVALA_KEY_SEED");
  if (fixed && *fixed) {
    int64_t seed = DecimalValue(fixed, nullptr);
    return (uint32_t)(seed < 0 ? 0 : seed > UINT32_MAX ? UINT32_MAX : seed);
  }
  return (uint32_t)time(nullptr);
}

// The reset of the position, with the piece-square sums of the empty lists and cleared history.
void ResetPosition() {
  ResetBoard();
  SumPieceSquares();
  ClearHistory();
}

// The shell's values of a fresh game: the engine plays Black out of force mode, with no depth
// limit and no moves made yet.
void ResetGameState() {
  emptyMoveGrace = 1;
  SetEngineMode(engineSide, 0);
  maxDepth = 80;
  moveCount = 0;
}

// Everything a game needs, in dependency order: the settings (from settingsFile, unless it is
// null), keys drawn from seed, board and tables (the strong search's among them), values, the
// start position, the transposition table, the values of a fresh game and, in the first game,
// the strong style's network. No search runs meanwhile. The engine, the tools and the tests all
// start here.
void InitialiseGame(uint32_t seed, const char *settingsFile) {
  WaitForHelperThreads();  // no helper of a last search may still read what is set up here
  if (settingsFile) ReadSettings(settingsFile);
  DrawKeys(seed);
  CheckKeys();
  ResetPosition();
  BuildMoveTables();
  InitStrongSearch();
  BuildPieceLetters();
  InitSourceTables();
  LinkPieceSquareRows();
  TakePieceValues();
  SetPieceValues();
  moveListsAllocated = 0;
  pathMovesAllocated = 0;
  SetupStartPosition();
  BuildPackingTables();
  NormaliseEvalTables();
  InitTranspositionTable();
  ResetGameState();
  ResetTimeControl(configuredTimeAdjust);
  StartNetwork();
}
