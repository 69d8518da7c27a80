// The protocol loop: the engine's turn when it is to move, otherwise one command line read and
// dispatched through the table of command words.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/display.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/opening_book.h"
#include "engine/style.h"
#include "settings/settings.h"
#include "strong/threads.h"
#include "tables/book.h"
#include "xboard/options.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"

static const char *const SETTINGS_FILE = "morvala.ini";

// The search limits of the game, put back when analysis ends.
static int32_t budgetBeforeAnalysis;
static int32_t hardLimitBeforeAnalysis;
static int8_t depthBeforeAnalysis = 80;
// The iteration at which an analysis cut short by input resumes when that input changed
// nothing; 0 when the last analysis ran to its end or the input changed the position.
static int8_t analysisResumeDepth;

static bool Is(const char *command) { return !strcmp(commandWord, command); }

// Reads the number after the command word, held within 64 bits; reports a missing number and
// leaves the target.
static bool ReadNumber(int64_t *value) {
  if (NumberAfterFirstWord(inputLine, value)) return true;
  printf("Error (missing number): %s\n", commandWord);
  return false;
}

// A number held within [low, high], so that it fits the int it is given to.
static int Bounded(int64_t value, int low, int high) {
  return (int)(value < low ? low : value > high ? high : value);
}

static void Tellics(const char *text) {
  if (icsMode) printf("tellics %s\n", text);
}

// The settings in force before the first game: the settings file, when there is one (or
// something of its name that cannot be read, which the reader reports), and the options chosen
// meanwhile; a game reads them again at its start.
static void ReadSettingsInForce() {
  if (gameInitialised) return;
  struct stat status;
  if (stat(SETTINGS_FILE, &status) == 0 || errno != ENOENT) ReadSettings(SETTINGS_FILE);
  ApplyChosenOptions();
}

// A game with the settings file read again and the options the user chose put back over it.
static void StartGame() {
  gameInitialised = 1;
  InitialiseGame(KeySeed(), SETTINGS_FILE);
  ApplyChosenOptions();
  ApplyBookSettings();
  PrepareStyleTables();
}

// The features, with the options showing the values in force.
static void PrintFeatures() {
  printf("feature colors=1\n");
  printf("feature myname=\"MorVala %s by Dravik\"\n", engineVersion);
  printf("feature time=1\n");
  printf("feature pause=0\n");
  printf("feature sigint=0\n");
  printf("feature sigterm=0\n");
  printf("feature reuse=0\n");
  printf("feature draw=1\n");
  printf("feature random=0\n");
  printf("feature variants=\"normal,fischerandom\"\n");
  printf("feature setboard=0\n");
  printf("feature ping=1\n");
  printf("feature ics=1\n");
  printf("feature memory=1\n");
  printf("feature name=1\n");
  printf("feature analyze=1\n");
  printf("feature smp=1\n");
  ReadSettingsInForce();
  PrintOptionFeatures();
  printf("feature done=1\n");
}

static void EnsureGame() {
  if (!gameInitialised) StartGame();
}

// One analysis search of the current position from iteration firstDepth; the move found is not
// played but kept as the hint. A search cut short by input leaves its depth for a resumption.
static void RunAnalysis(int firstDepth) {
  analysisPending = 0;
  SetBudgetMs(DEPTH_ONLY_BUDGET_MS);  // analysis ends on waiting input, not on time
  maxDepth = 80;
  MaterialSurvey();
  SetPieceValues();
  NormaliseEvalTables();
  SetEngineMode(sideToMove, forceMode);  // analysis takes the side to move's point of view
  Move found;
  SearchRequest request = ShellSearchRequest(80);
  request.firstDepth = (int8_t)firstDepth;
  SearchOutcome outcome = SearchInStyle(request, XboardStyleOutput(), found, lastScore);
  analysisResumeDepth = outcome == SEARCH_MOVE && stopSearch ? lastSearchDepth : 0;
  if (outcome == SEARCH_MOVE) KeepHint(found);
  EndWithoutMove(outcome);
}

// Leaves analysis mode: the game's own limits apply again.
static void EndAnalysis() {
  analyzeMode = 0;
  analysisPending = 0;
  analysisResumeDepth = 0;
  RestoreBudgets(budgetBeforeAnalysis, hardLimitBeforeAnalysis);  // the game's own limits apply again
  maxDepth = depthBeforeAnalysis;
}

// Lines after which an interrupted analysis goes on where it stopped: they change neither the
// position nor the analysis.
static bool IsQuietLine() {
  static const char *const quiet[] = {
      ".",      "ping",      "post",        "nopost",     "hint",       "bk",     "analyze",
      "easy",   "hard",      "accepted",    "rejected",   "computer",   "random", "name",
      "rating", "whispered", "heardkibitz", "heardshout", "heardsshout"};
  for (const char *word : quiet)
    if (Is(word)) return true;
  return false;
}

static void Draw() {
  if (drawOfferPending || lastScore <= -300) {
    printf("\noffer draw\n");
    Tellics("say offer draw");
  } else {
    printf("\ndraw offer declined!\n");
    printf("MorVala is still optimistic about it's chances\n");
    printf("to win!\n");
    Tellics("say draw offer declined!");
    Tellics("say still optimistic about my chances");
  }
}

// The handlers of the command table, one per command word or family of words.
static void QuitCommand() {
  printf("\nmorvala terminating!\n");
  Tellics("say morvala terminating!");
  exit(0);
}

// "exit" leaves analysis; outside it, it ends the process as "quit" does.
static void ExitCommand() {
  if (analyzeMode)
    EndAnalysis();
  else
    QuitCommand();
}

// "go" leaves force mode with the engine on the side to move; the loop then starts its turn.
static void GoCommand() {
  EnsureGame();
  if (analyzeMode) EndAnalysis();
  SetEngineMode(sideToMove, 0);
}

// "sd N": the depth limit of the engine's searches, held within 1 and MAX_DEPTH so that every
// search ends with a move; the reply shows the depth in force.
static void DepthCommand() {
  int64_t n;
  if (ReadNumber(&n)) {
    SetBudgetMs(DEPTH_ONLY_BUDGET_MS);
    maxDepth = (int8_t)Bounded(n, 1, MAX_DEPTH);
    printf("\ndepth set to %d\n", (int)maxDepth);
  }
}

// "variant normal|fischerandom": the rules of the game until the next "new". Chess960 is
// played in the strong style: with the classic style in force the engine says so.
static void VariantCommand() {
  char variant[INPUT_WORD_SIZE] = "";
  sscanf(inputLine, "%*s %255s", variant);
  if (!strcmp(variant, "fischerandom")) {
    chess960 = true;
    if (!strongPlay) printf("telluser The classic style does not play Chess960: the strong style plays this game\n");
    PrepareStyleTables();
  } else if (!strcmp(variant, "normal")) {
    chess960 = false;
  } else {
    printf("Error (unsupported variant):%s\n", variant);
  }
}

// "setboard FEN": the position of the FEN (in Chess960 with its castling fields, HAha or KQkq
// for the outermost rooks), set up as after "edit"; a refused FEN leaves the position.
static void SetboardCommand() {
  EnsureGame();
  const char *fen = inputLine + strspn(inputLine, " \t");
  fen += strcspn(fen, " \t");
  const char *why = nullptr;
  if (!SetupFen(fen, &why)) {
    printf("tellusererror Illegal position (%s)\n", why);
    return;
  }
  SumPieceSquares();
  ClearHistory();
  boardEdited = 1;
  moveCount = 0;
}

static void MemoryCommand() {
  int64_t n;
  if (hashSizeUnset && ReadNumber(&n)) requestedTtBits = TableBitsForMemory(n);
}

// "cores N": the threads the strong style may search on.
static void CoresCommand() {
  int64_t n;
  if (ReadNumber(&n)) SetStrongThreads(Bounded(n, 1, MAX_THREADS_SETTING));
}

static void IcsCommand() { icsMode = inputLine[3] && inputLine[4] == '-' ? 0 : 1; }

static void ToldCommand() {
  printf("tellics kibitz %s\n", strlen(inputLine) >= 5 ? inputLine + 5 : "");
  printf("tellics draw\n");
}

// Commands that need no reply and change nothing.
static void IgnoredCommand() {}

static void NewCommand() {
  insufficientMaterial = 0;
  chess960 = false;  // a game of another variant is announced after "new"

  StartGame();
  SetEngineMode(BLACK, analyzeMode);  // an analysis goes on from the start position
  if (analyzeMode) {
    budgetBeforeAnalysis = timeBudgetMs;  // the new game's limits apply after the analysis
    hardLimitBeforeAnalysis = hardLimitMs;
    depthBeforeAnalysis = maxDepth;
  }
  moveCount = 0;
  Tellics("say Thanks for playing me!");
}

static void EditCommand() {
  EnsureGame();
  EditMode();
}

static void WhiteCommand() {
  if (gameInitialised) SetSideToMove(WHITE);  // a game not yet set up starts with White
  SetEngineMode((bookthinker || boardEdited) ? WHITE : BLACK, forceMode);
}

static void BlackCommand() {
  if (gameInitialised) SetSideToMove(BLACK);
  SetEngineMode((bookthinker || boardEdited) ? BLACK : WHITE, forceMode);
}

// "force" and "result": the engine stops playing either side.
static void ForceCommand() { SetEngineMode(BLACK, 1); }

static void MoveTimeCommand() {
  int64_t seconds;
  if (ReadNumber(&seconds)) SetMoveTime(seconds);
}

static void UndoCommand() {
  char argument[INPUT_WORD_SIZE] = "";
  sscanf(inputLine, "undo %255s", argument);
  Undo(argument);
}

static void RemoveCommand() { Undo("2"); }  // the opponent's last move and the engine's before it; the modes stay

// "bk": the book moves of the position with their shares, or that there are none.
static void BookCommand() {
  if (!PrintBookMoves()) printf(" no book\n\n");
}

static void PingCommand() {
  int64_t n;
  if (ReadNumber(&n)) printf("pong %lld\n", (long long)n);
}

static void NameCommand() {
  char name[INPUT_WORD_SIZE] = "";
  sscanf(inputLine, "name %255s", name);
  printf("opponent's name is %s\n", name);
  if (icsMode) printf("tellics say Morvala is playing %s\n", name);
}

static void AnalyzeCommand() {
  EnsureGame();
  if (!analyzeMode) {
    budgetBeforeAnalysis = timeBudgetMs;
    hardLimitBeforeAnalysis = hardLimitMs;
    depthBeforeAnalysis = maxDepth;
  }
  analyzeMode = 1;
  SetEngineMode(engineSide, 1);
  RunAnalysis(1);
}

static void TimeCommand() {
  int64_t centiseconds;
  if (ReadNumber(&centiseconds)) SetBudgetFromClock(centiseconds, moveCount);
}

// "level MOVES BASE INCREMENT": the increment in seconds may have a fraction ("0.1", as
// tournament managers send for 10 s + 0.1 s); it is kept in whole milliseconds.
static void LevelCommand() {
  int64_t moves;
  if (ReadNumber(&moves)) {
    double increment = 0;
    char base[INPUT_WORD_SIZE];
    sscanf(inputLine, "level %*s %255s %lf", base, &increment);
    if (!(increment > 0)) increment = 0;  // also a NaN
    if (increment > MAX_CLOCK_MS / 1000) increment = MAX_CLOCK_MS / 1000;
    SetLevel(moves, (int64_t)(increment * 1000 + 0.5));
  }
}

static void MoveNowCommand() { moveNowFlag = 1; }

static void OpponentTimeCommand() {
  int64_t centiseconds;
  if (ReadNumber(&centiseconds)) SetOpponentClock(centiseconds);
}

static void HardCommand() { ponderWanted = 1; }
static void EasyCommand() { ponderWanted = 0; }
static void PostCommand() { post = 1; }
static void NoPostCommand() { post = 0; }
static void OptionCommand() { SetOption(inputLine); }

static void XboardCommand() {
  xboardMode = 1;
  printf("feature done=0\n");
}

// One command: its word, compared exactly with the line's first word, and its handler.
struct Command {
  const char *word;
  void (*run)();
};

// ".": the interface's periodic status request during analysis. No status is kept, and an error
// line there would read as a refusal of its last move.
static const Command commands[] = {
    {"exit", ExitCommand},           {"quit", QuitCommand},
    {"go", GoCommand},               {"sd", DepthCommand},
    {"protover", PrintFeatures},     {"variant", VariantCommand},
    {"memory", MemoryCommand},       {"ics", IcsCommand},
    {"cores", CoresCommand},
    {"told", ToldCommand},           {"whispered", IgnoredCommand},
    {"heardkibitz", IgnoredCommand}, {"heardshout", IgnoredCommand},
    {"heardsshout", IgnoredCommand}, {"rating", IgnoredCommand},
    {"new", NewCommand},             {"edit", EditCommand},
    {"setboard", SetboardCommand},
    {"white", WhiteCommand},         {"black", BlackCommand},
    {"force", ForceCommand},         {"draw", Draw},
    {"result", ForceCommand},        {"st", MoveTimeCommand},
    {"undo", UndoCommand},           {"remove", RemoveCommand},
    {"hint", PrintHint},             {"bk", BookCommand},
    {"ping", PingCommand},           {"name", NameCommand},
    {"analyze", AnalyzeCommand},     {"time", TimeCommand},
    {"level", LevelCommand},         {"easy", EasyCommand},
    {"hard", HardCommand},        {"accepted", IgnoredCommand},
    {"computer", IgnoredCommand},    {"rejected", IgnoredCommand},
    {"random", IgnoredCommand},      {"?", MoveNowCommand},
    {".", IgnoredCommand},           {"otim", OpponentTimeCommand},
    {"post", PostCommand},           {"nopost", NoPostCommand},
    {"option", OptionCommand},       {"xboard", XboardCommand},
};

// "d" (outside xboard mode): the board, its FEN and its key.
static void DisplayCommand() {
  EnsureGame();
  char text[DISPLAY_TEXT_SIZE];
  WritePositionDisplay(text);
  printf("\n%s", text);  // after the prompt
}

// "eval" (outside xboard mode): the strong style's evaluation of the position, term by term.
static void EvalCommand() {
  EnsureGame();
  EvalReport report;
  if (const char *fault = EvaluateForReport(report)) {
    printf("\nError (illegal position): %s\n", fault);
    return;
  }
  char text[DISPLAY_TEXT_SIZE];
  WriteEvalReport(report, text);
  printf("\n%s", text);
}

// The commands for a person at a terminal, known only outside xboard mode: there these words
// keep the meaning any unknown word has.
static const Command consoleCommands[] = {{"d", DisplayCommand}, {"eval", EvalCommand}};

// Runs the command of commandWord from a table of `count` commands; false when none matched.
static bool RunFromTable(const Command *table, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (Is(table[i].word)) {
      table[i].run();
      return true;
    }
  }
  return false;
}

// Runs the command in commandWord; false when no command matched.
static bool Dispatch() {
  if (!xboardMode && RunFromTable(consoleCommands, sizeof consoleCommands / sizeof consoleCommands[0])) return true;
  return RunFromTable(commands, sizeof commands / sizeof commands[0]);
}

// A line is a move when none of its characters can occur in a move text.
static bool LooksLikeMove(const char *line) { return strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

// Alternates the engine's turn with reading and handling one command line; returns at the end
// of input and after the engine resigned.
void CommandLoop() {
  SetEngineMode(engineSide, 1);
  bool promptDue = false;  // the banner printed the first prompt
  for (;;) {
    // Step 1. The engine's turn, once the lines that ended its last search without a move
    // have been carried out.
    if (searchAbandoned && !IsLineQueued()) searchAbandoned = 0;
    if (engineSide == sideToMove && !forceMode && !searchAbandoned) {
      TurnResult turn = EngineTurn();
      WaitForHelperThreads();  // the move is out: now the helper threads of its search end
      if (turn == TURN_END_GAME) return;
      continue;
    }
    // Outside xboard mode the prompt follows the reply to a line (and the engine's move), so
    // that the next reply starts a line of its own at a terminal.
    if (promptDue && !xboardMode) printf("\n> ");
    promptDue = false;
    // On the opponent's time the engine ponders, when it is asked to, until a line comes.
    if (PonderIfWanted()) continue;
    // An analysis interrupted by input starts again once that input has been handled, or goes
    // on from the iteration it stopped in when the input changed nothing.
    if (analyzeMode && (analysisPending || analysisResumeDepth) && !IsInputWaiting()) {
      RunAnalysis(analysisPending ? 1 : analysisResumeDepth);
      continue;
    }
    // Steps 2 to 5. One line and its first word, once no helper thread of a search (a ponder
    // search, an analysis) is left to change what the line may change.
    WaitForHelperThreads();
    if (!ReadInputLine(inputLine)) return;
    if (inputLine[0] == '\n') continue;
    promptDue = true;
    const char *blanks = " \t\r\n\f\v";
    size_t wordStart = strspn(inputLine, blanks);
    size_t wordLength = strcspn(inputLine + wordStart, blanks);
    memcpy(commandWord, inputLine + wordStart, wordLength);
    commandWord[wordLength] = 0;
    // Steps 6 and 7. A command, else a move or an unknown word.
    if (!Dispatch()) {
      if (LooksLikeMove(inputLine))
        PlayInputMove(commandWord);
      else if (moveCount != 0)
        printf("Error (unknown command): %s\n", commandWord);
    }
    if (analyzeMode && !IsQuietLine()) analysisPending = 1;
  }
}

// Answers "bk" with the book moves of the position on the board, heaviest first, each with its
// share of the weights in percent, every line starting with a blank and an empty line at the
// end; false, printing nothing, when there is no book move.
bool PrintBookMoves() {
  BookMoves found;
  FindBookMoves(found);
  if (found.count == 0) return false;
  bool listed[MAX_MOVES] = {};
  for (int n = 0; n < found.count; n++) {
    int best = -1;
    for (int i = 0; i < found.count; i++)
      if (!listed[i] && (best < 0 || found.moves[i].weight > found.moves[best].weight)) best = i;
    listed[best] = true;
    char text[6];
    WriteCoordinates(found.moves[best].move, text);
    double share = found.totalWeight ? 100.0 * (double)found.moves[best].weight / (double)found.totalWeight : 0;
    printf(" %-5s %5.1f%%\n", text, share);
  }
  printf("\n");
  return true;
}
