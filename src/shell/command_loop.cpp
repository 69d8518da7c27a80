// The protocol loop: the engine's turn when it is to move, otherwise one command line read and
// dispatched. Commands are tested in a fixed order with exact comparison.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/move_text.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/time_control.h"
#include "settings/settings.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "tables/transposition.h"

char inputLine[INPUT_LINE_SIZE];
char commandWord[INPUT_LINE_SIZE];
int xboardMode;
int gameInitialised;
int emptyMoveGrace;
int8_t maxDepth = 80;
int32_t moveCount;
int16_t lastScore;
int hopelessCount;
int drawOfferPending;
int insufficientMaterial;
int analysisPending;
int analyzeMode;
int moveNowFlag;
int post = 1;
int icsMode;
int boardEdited;

// The search limits of the game, put back when analysis ends.
static int32_t budgetBeforeAnalysis;
static int32_t hardLimitBeforeAnalysis;
static int8_t depthBeforeAnalysis = 80;
// The iteration at which an analysis cut short by input resumes when that input changed
// nothing; 0 when the last analysis ran to its end or the input changed the position.
static int8_t analysisResumeDepth;

static bool Is(const char *command) { return !strcmp(commandWord, command); }

// Reads one number after the command word; reports a missing number and leaves the target.
static bool ReadNumber(const char *format, int *value) {
  if (sscanf(inputLine, format, value) == 1) return true;
  printf("Error (missing number): %s\n", commandWord);
  return false;
}

// Reads at most 255 characters of a line (its line end stays in the buffer); a longer line is
// read in pieces. False at the end of input.
// Lines that came while a search ran are handed out first, in order; a line cut short there is
// completed from the input.
bool ReadInputLine(char *line) {
  if (TakeQueuedLine(line, INPUT_LINE_SIZE)) {
    size_t n = strlen(line);
    if (line[n - 1] != '\n' && n < (size_t)INPUT_LINE_SIZE - 1) {
      if (!fgets(line + n, INPUT_LINE_SIZE - (int)n, stdin)) line[n] = 0;  // the end came first
    }
    return true;
  }
  return fgets(line, INPUT_LINE_SIZE, stdin) != nullptr;
}

// Reads one 64-bit number after the command word; reports a missing number and leaves the target.
static bool ReadWideNumber(const char *format, long long *value) {
  if (sscanf(inputLine, format, value) == 1) return true;
  printf("Error (missing number): %s\n", commandWord);
  return false;
}

static void Tellics(const char *text) {
  if (icsMode) printf("tellics %s\n", text);
}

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
  printf("feature variants=\"normal\"\n");
  printf("feature setboard=0\n");
  printf("feature ping=1\n");
  printf("feature ics=1\n");
  printf("feature memory=1\n");
  printf("feature name=1\n");
  printf("feature analyze=1\n");
  PrintOptionFeatures();
  printf("feature done=1\n");
}

static void EnsureGame() {
  if (!gameInitialised) {
    InitialiseGame(KeySeed(), "morvala.ini");
    gameInitialised = 1;
  }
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
  SearchOutcome outcome = SearchBestMove(request, found, lastScore);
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

// Runs the command in commandWord; false when no command matched.
static bool Dispatch() {
  int n;
  if (Is("exit") && analyzeMode) {
    EndAnalysis();
  } else if (Is("quit") || Is("exit")) {
    printf("\nmorvala terminating!\n");
    Tellics("say morvala terminating!");
    exit(0);
  } else if (Is("go")) {
    EnsureGame();
    if (analyzeMode) EndAnalysis();
    SetEngineMode(sideToMove, 0);
    return false;  // goes on to the move test, which drops it silently
  } else if (Is("sd")) {
    if (ReadNumber("sd %d", &n)) {
      SetBudgetMs(DEPTH_ONLY_BUDGET_MS);
      maxDepth = (int8_t)n;
      printf("\ndepth set to %d\n", n);
    }
  } else if (Is("protover")) {
    PrintFeatures();
  } else if (Is("variant")) {
    char variant[INPUT_LINE_SIZE] = "";
    sscanf(inputLine, "%*s %255s", variant);
    if (strcmp(variant, "normal")) printf("Error (unsupported variant):%s\n", variant);
  } else if (Is("memory")) {
    if (hashSizeUnset && ReadNumber("memory %d", &n)) {
      requestedTtBits = TableBitsForMemory(n);
    }
  } else if (Is("ics")) {
    icsMode = inputLine[3] && inputLine[4] == '-' ? 0 : 1;
  } else if (Is("told")) {
    printf("tellics kibitz %s\n", strlen(inputLine) >= 5 ? inputLine + 5 : "");
    printf("tellics draw\n");
  } else if (Is("whispered") || Is("heardkibitz") || Is("heardshout") || Is("heardsshout") ||
             Is("rating")) {
  } else if (Is("new")) {
    insufficientMaterial = 0;
    gameInitialised = 1;
    InitialiseGame(KeySeed(), "morvala.ini");
    SetEngineMode(BLACK, analyzeMode);  // an analysis goes on from the start position
    if (analyzeMode) {
      budgetBeforeAnalysis = timeBudgetMs;  // the new game's limits apply after the analysis
      hardLimitBeforeAnalysis = hardLimitMs;
      depthBeforeAnalysis = maxDepth;
    }
    moveCount = 0;
    Tellics("say Thanks for playing me!");
  } else if (Is("edit")) {
    EnsureGame();
    EditMode();
  } else if (Is("white")) {
    if (gameInitialised) SetSideToMove(WHITE);  // a game not yet set up starts with White
    SetEngineMode((bookthinker || boardEdited) ? WHITE : BLACK, forceMode);
  } else if (Is("black")) {
    if (gameInitialised) SetSideToMove(BLACK);
    SetEngineMode((bookthinker || boardEdited) ? BLACK : WHITE, forceMode);
  } else if (Is("force")) {
    SetEngineMode(BLACK, 1);
  } else if (Is("draw")) {
    Draw();
  } else if (Is("result")) {
    SetEngineMode(BLACK, 1);
  } else if (Is("st")) {
    long long seconds;
    if (ReadWideNumber("st %lld", &seconds)) SetMoveTime(seconds);
  } else if (Is("undo")) {
    char argument[INPUT_LINE_SIZE] = "";
    sscanf(inputLine, "undo %255s", argument);
    Undo(argument);
  } else if (Is("remove")) {
    Undo("2");  // the opponent's last move and the engine's before it; the modes stay
  } else if (Is("hint")) {
    PrintHint();
  } else if (Is("bk")) {
    printf(" no book\n\n");
  } else if (Is("ping")) {
    if (ReadNumber("%*s %d", &n)) printf("pong %d\n", n);
  } else if (Is("name")) {
    char name[INPUT_LINE_SIZE] = "";
    sscanf(inputLine, "name %255s", name);
    printf("opponent's name is %s\n", name);
    if (icsMode) printf("tellics say Morvala is playing %s\n", name);
  } else if (Is("analyze")) {
    EnsureGame();
    if (!analyzeMode) {
      budgetBeforeAnalysis = timeBudgetMs;
      hardLimitBeforeAnalysis = hardLimitMs;
      depthBeforeAnalysis = maxDepth;
    }
    analyzeMode = 1;
    SetEngineMode(engineSide, 1);
    RunAnalysis(1);
  } else if (Is("time")) {
    long long centiseconds;
    if (ReadWideNumber("time %lld", &centiseconds)) SetBudgetFromClock(centiseconds, moveCount);
  } else if (Is("level")) {
    long long moves, increment = 0;
    if (ReadWideNumber("level %lld", &moves)) {
      long long ignored;
      char base[INPUT_LINE_SIZE];
      sscanf(inputLine, "level %lld %255s %lld", &ignored, base, &increment);
      SetLevel(moves, increment);
    }
  } else if (Is("easy") || Is("hard") || Is("accepted") || Is("computer") || Is("rejected") ||
             Is("random")) {
  } else if (Is("?")) {
    moveNowFlag = 1;
  } else if (Is(".")) {
    // The interface's periodic status request during analysis: no status is kept, and an error
    // line here would read as a refusal of its last move.
  } else if (Is("otim")) {
    long long centiseconds;
    if (ReadWideNumber("otim %lld", &centiseconds)) SetOpponentClock(centiseconds);
  } else if (Is("post")) {
    post = 1;
  } else if (Is("nopost")) {
    post = 0;
  } else if (Is("option")) {
    SetOption(inputLine);
  } else if (Is("xboard")) {
    xboardMode = 1;
    printf("feature done=0\n");
  } else {
    return false;
  }
  return true;
}

// A line is a move when none of its characters can occur in a move text.
static bool LooksLikeMove(const char *line) { return strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

// Alternates the engine's turn with reading and handling one command line; returns at the end
// of input and after the engine resigned.
void CommandLoop() {
  SetEngineMode(engineSide, 1);
  for (;;) {
    // Step 1. The engine's turn.
    if (engineSide == sideToMove && !forceMode) {
      if (EngineTurn() == TURN_END_GAME) return;
      continue;
    }
    // An analysis interrupted by input starts again once that input has been handled, or goes
    // on from the iteration it stopped in when the input changed nothing.
    if (analyzeMode && (analysisPending || analysisResumeDepth) && !IsInputWaiting()) {
      RunAnalysis(analysisPending ? 1 : analysisResumeDepth);
      continue;
    }
    // Steps 2 to 5. One line and its first word.
    if (!ReadInputLine(inputLine)) return;
    if (inputLine[0] == '\n') continue;
    if (!xboardMode) printf("\n> ");
    commandWord[0] = 0;
    sscanf(inputLine, "%255s", commandWord);
    // Steps 6 and 7. A command, else a move or an unknown word.
    bool matched = Dispatch();
    if (!matched) {
      if (LooksLikeMove(inputLine))
        PlayInputMove(commandWord);
      else if (moveCount != 0 && !Is("go"))
        printf("Error (unknown command): %s\n", commandWord);
    }
    if (analyzeMode && !IsQuietLine()) analysisPending = 1;
  }
}
