// The strong style under xboard: its limits from the shell's clock and depth, its thinking
// lines in the classic format, its stop test on the waiting input, its thread count, and the
// table and workers the shell keeps for it.
#include "shell/strong_style.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/fatal.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "search/strong/search.h"
#include "search/strong/threads.h"
#include "search/time_control.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "tables/transposition.h"

constexpr int CLASSIC_MATE = 10000;        // the classic scores of a mate, less its distance
constexpr int CLASSIC_SCORE_BOUND = 9000;  // other scores stay inside

static_assert(MAX_THREADS_SETTING == MAX_SEARCH_THREADS);

// The strong style's table and search state (a worker per thread), made when the style first
// plays with that many threads, and the thread count the interface chose (0: none chosen, the
// settings file's count holds).
static StrongTable strongTable;
static size_t strongTableMegabytes;
static SearchWorker *strongWorkers[MAX_SEARCH_THREADS];
static int chosenThreads;

// What the reporter and the stop test of one search need.
struct ShellSearchContext {
  const SearchRequest *request;
};

// Prints the "feature option" line of the Style option with the style in force marked.
void PrintStyleFeature() {
  printf("feature option=\"Style -combo %sclassic /// %sstrong\"\n", strongPlay ? "" : "*", strongPlay ? "*" : "");
}

// Handles the "NAME=VALUE" text of an option command (`length` characters, the name the first
// `nameLength` of them): false when the name is not Style; a value other than classic or strong
// gets the error line of a bad value.
bool SetStyleOption(const char *text, size_t nameLength, size_t length) {
  if (nameLength != 5 || strncmp(text, "Style", 5)) return false;
  const char *value = text + nameLength + 1;
  size_t valueLength = length > nameLength ? length - nameLength - 1 : 0;
  // The style in force again (OK in the dialog sends every option) changes and prints nothing.
  if (length > nameLength && valueLength == 7 && !strncmp(value, "classic", 7)) {
    if (strongPlay) ApplyKey("strong_play", "0");
  } else if (length > nameLength && valueLength == 6 && !strncmp(value, "strong", 6)) {
    if (!strongPlay) ApplyKey("strong_play", "1");
  } else {
    printf("Error (bad option value): %.*s\n", (int)length, text);
  }
  return true;
}

// The limits of a strong search from the shell's request and clock: analysis until input
// waits, a fixed move time after "st", the clock after "time", the depth after "sd".
StrongLimits ShellStrongLimits(const SearchRequest &request) {
  StrongLimits limits = {};
  limits.depth = request.moveNow ? 1 : request.depth;
  if (request.analysis) {
    limits.infinite = true;
  } else if (fixedMoveTime) {
    limits.moveTimeMs = request.hardLimitMs > 0 ? request.hardLimitMs : request.budgetMs;
  } else if (request.hardLimitMs != NO_HARD_LIMIT) {
    limits.clock = true;
    limits.timeLeftMs = (int64_t)timeUnits * 60;  // the clock is kept in units of 6 ms
    limits.incrementMs = levelIncrementMs;
    limits.movesToGo = suddenDeath ? 0 : levelMoves - ((moveCount / 2) % levelMoves);
  } else if (request.budgetMs < DEPTH_ONLY_BUDGET_MS) {
    limits.moveTimeMs = request.budgetMs > 0 ? request.budgetMs : 1;
  }
  return limits;
}

// The thinking line of an iteration as the classic style prints it: depth, score, time in
// centiseconds, nodes and the line in move texts, six columns of eight to a row.
void PrintStrongThinkingLine(const StrongReport &report, bool whisper) {
  int centiseconds = (int)(report.elapsedMs / 10);
  unsigned long nodes = (unsigned long)report.nodes;
  int score = ReportedScore(report.score);
  if (whisper) {
    printf("tellics whisper kibitz %2d ", report.depth);
    printf("tellics whisper kibitz %d ", score);
    printf("tellics whisper kibitz %d ", centiseconds);
    printf("tellics whisper kibitz %lu ", nodes);
  } else {
    printf("%2d %d %d %lu ", report.depth, score, centiseconds, nodes);
  }
  int count = 0;
  for (; count < report.pvLength && IsLegalMove(report.pv[count]); count++) {
    if (count > 0 && count % 6 == 0) printf("\n                     ");
    char text[8];
    WriteMoveText(report.pv[count], text);
    printf("%-8s", text);
    MakeMove(report.pv[count]);
  }
  for (int i = 0; i < count; i++) UnmakeMove();
  for (int k = (6 - count % 6) % 6; k > 0; k--) printf("        ");
  printf("\n");
  fflush(stdout);
}

// The reporter: a thinking line after every iteration while the interface wants them (post),
// whispered to the chess server in its mode.
static void ReportIteration(void *context, const StrongReport &report) {
  const SearchRequest &request = *((ShellSearchContext *)context)->request;
  bool whisper = request.ics;
  if (!whisper && !post) return;  // "post" and "nopost" during the search count at once
  PrintStrongThinkingLine(report, whisper);
}

// The stop test is the shell's: in analysis any waiting line, in a game "?", "quit" and the
// commands that end the engine's search.
static bool InputStopsSearch(void *context) {
  const SearchRequest &request = *((ShellSearchContext *)context)->request;
  return request.output.shouldStop && request.output.shouldStop(request.output.context);
}

// A strong score on the classic scale the game policy reads (resigning, draws): pawns of the
// classic pawn value, mates as the classic mate score less the distance in plies.
int ClassicScaleScore(int score) {
  if (score >= MATE_SCORE_BOUND) return CLASSIC_MATE - (MATE_VALUE - score);
  if (score <= -MATE_SCORE_BOUND) return -CLASSIC_MATE + (MATE_VALUE + score);
  int v = score * middleValue[0] / 100;
  return v > CLASSIC_SCORE_BOUND ? CLASSIC_SCORE_BOUND : v < -CLASSIC_SCORE_BOUND ? -CLASSIC_SCORE_BOUND : v;
}

// The ponder hit, polled while the strong search ponders.
static bool HasPonderHit(void *) { return !IsPonderSearchWaiting(); }

// Gives a strong table `megabytes` (at least 1), or as many as fit: with the classic table it
// stays within the tables' share of the machine, and where the memory cannot be had it takes
// half as many, and so on. A smaller table is said in one line; without even 1 MB the program
// ends. Returns the megabytes taken.
size_t AllocateStrongTable(StrongTable &table, size_t megabytes) {
  if (megabytes < 1) megabytes = 1;
  uint64_t classicBytes = (uint64_t)TableEntryCount() * sizeof(TtEntry), limit = TableMemoryLimit();
  uint64_t room = limit > classicBytes ? (limit - classicBytes) >> 20 : 0;
  size_t size = megabytes < room ? megabytes : room < 1 ? 1 : (size_t)room;
  bool failed = false;
  while (!ResizeStrongTable(table, size)) {
    if (size == 1) FatalError("out of memory for the strong style's table of 1 MB");
    size /= 2;
    failed = true;
  }
  if (size < megabytes) ReportSmallerTable((uint64_t)megabytes << 20, (uint64_t)size << 20, failed);
  return size;
}

// The table of the strong style, as large as the classic table is.
static void PrepareStrongTable() {
  size_t megabytes = (size_t)TableEntryCount() * sizeof(TtEntry) >> 20;
  if (megabytes < 1) megabytes = 1;
  if (strongTable.buckets && megabytes == strongTableMegabytes) return;
  AllocateStrongTable(strongTable, megabytes);
  strongTableMegabytes = megabytes;
}

// The strong style's search of the position on the board under the shell's request, with the
// outcomes of the classic search (no depth, an impossible position, mate and stalemate).
static SearchOutcome StrongStyleSearch(const SearchRequest &request, Move &best, int16_t &score) {
  best = Move{0, 0, 0, 0, 0};
  stopSearch = 0;
  lastSearchDepth = 0;
  if (request.depth == 0) return SEARCH_NO_DEPTH;
  if (const char *fault = PositionFault()) {
    printf("Error (illegal position): %s\n", fault);
    return SEARCH_ILLEGAL_POSITION;
  }
  if (HasNoLegalMove()) return IsAttacked(kingSquare[sideToMove], sideToMove ^ 1) ? SEARCH_MATED : SEARCH_STALEMATE;
  PrepareStrongTable();
  int threads = StrongThreadCount();
  for (int i = 0; i < threads; i++) {
    if (strongWorkers[i]) continue;
    strongWorkers[i] = new SearchWorker;
    ClearWorker(*strongWorkers[i]);
  }
  ShellSearchContext context = {&request};
  StrongRequest strong = {ShellStrongLimits(request), {ReportIteration, InputStopsSearch, &context, nullptr, nullptr}};
  if (IsPonderSearchWaiting()) {  // no time plan until the ponder hit, then the clock's
    SearchRequest onTheClock = request;
    onTheClock.budgetMs = timeBudgetMs;
    onTheClock.hardLimitMs = hardLimitMs;
    strong.limits = ShellStrongLimits(onTheClock);
    strong.limits.ponder = true;
    strong.output.ponderHit = HasPonderHit;
  }
  StrongResult result = StrongSearchOnThreads(strong, strongTable, strongWorkers, threads);
  best = result.best;
  score = (int16_t)ClassicScaleScore(result.score);
  expectedReply = result.ponder;
  bool stopped = strongWorkers[0]->stopped;
  stopSearch = stopped ? 1 : 0;
  lastSearchDepth = stopped ? 1 : 0;  // an analysis cut short starts again from the first iteration
  nodeCount = (uint32_t)result.nodes;
  return SEARCH_MOVE;
}

// The search of the style in force.
SearchOutcome SearchInStyle(const SearchRequest &request, Move &best, int16_t &score) {
  if (!strongPlay) return SearchBestMove(request, best, score);
  return StrongStyleSearch(request, best, score);
}

// Sets the strong style's thread count for the rest of the process (xboard's "cores", a UCI
// Threads option), held within 1 and MAX_SEARCH_THREADS; it holds over the settings file's
// strong_threads. The classic style always searches on one thread.
void SetStrongThreads(int count) {
  chosenThreads = count < 1 ? 1 : count > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : count;
}

// The threads the strong style's next search runs on.
int StrongThreadCount() { return chosenThreads ? chosenThreads : strongThreads; }
