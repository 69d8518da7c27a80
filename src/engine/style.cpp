// The strong style under xboard: its limits from the shell's clock and depth, its thinking
// lines in the classic format, its stop test on the waiting input, its thread count, and the
// table and workers the shell keeps for it.
#include "engine/style.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/fatal.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/strength.h"
#include "settings/settings.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong/time_manager.h"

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
struct StyleSearchContext {
  const SearchRequest *request;
  const StyleOutput *style;
};

// The limits of a strong search from the shell's request and clock: analysis until input
// waits, a fixed move time after "st", the clock after "time", the depth after "sd".
StrongLimits ShellStrongLimits(const SearchRequest &request) {
  StrongLimits limits = {};
  limits.depth = request.moveNow ? 1 : request.depth;
  limits.overheadMs = MOVE_OVERHEAD_MS;
  limits.fromStart = !request.analysis;  // a move's time runs from the arrival of the opponent's move
  limits.startMs = LastLineReadMs();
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

// The front end's reporter hears each iteration with the request it belongs to.
static void ReportIteration(void *context, const StrongReport &report) {
  const StyleSearchContext &search = *(StyleSearchContext *)context;
  if (search.style->strongLine) search.style->strongLine(*search.request, report);
}

// The stop test is the front end's: in analysis any waiting line, in a game "?", "quit" and the
// commands that end the engine's search.
static bool InputStopsSearch(void *context) {
  const SearchRequest &request = *((StyleSearchContext *)context)->request;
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

// The strong style's table at `megabytes` (fewer when so many cannot be had, said in one line by
// AllocateStrongTable: false then) and a worker for each thread of the next search, the table
// and every worker cleared when asked.
bool PrepareStrongState(size_t megabytes, bool clear) {
  bool sized = true;
  if (!strongTable.buckets || megabytes != strongTableMegabytes) {
    strongTableMegabytes = megabytes;
    sized = AllocateStrongTable(strongTable, megabytes) == megabytes;
  }
  for (int i = 0; i < StrongThreadCount(); i++) {
    if (strongWorkers[i]) continue;
    strongWorkers[i] = new SearchWorker;
    ClearWorker(*strongWorkers[i]);
  }
  if (clear) {
    ClearStrongTable(strongTable);
    for (SearchWorker *w : strongWorkers)
      if (w) ClearWorker(*w);
  }
  return sized;
}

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

// Gives the strong style's table back while the other style plays.
void FreeStrongState() {
  if (strongTable.buckets) FreeStrongTable(strongTable);
  strongTableMegabytes = 0;
}

// The strong style's table and its workers, one per thread, as PrepareStrongState made them.
StrongTable &StrongStyleTable() { return strongTable; }
SearchWorker **StrongStyleWorkers() { return strongWorkers; }

// The megabytes of the classic table, at least 1: the size of the strong table under xboard.
static size_t ClassicTableMegabytes() {
  size_t megabytes = (size_t)TableEntryCount() * sizeof(TtEntry) >> 20;
  return megabytes < 1 ? 1 : megabytes;
}

// The table of the strong style under xboard, as large as the classic table is.
static void PrepareStrongTable() { PrepareStrongState(ClassicTableMegabytes(), false); }

// The tables of the style in force at a new game: the strong table made and cleared (so that its
// memory is in use) with fresh workers, or given back while the classic style plays (never in
// Chess960, which the strong style plays). No move
// pays for them on its clock.
void PrepareStyleTables() {
  if (!strongPlay && !chess960) {
    FreeStrongState();
    return;
  }
  PrepareStrongState(ClassicTableMegabytes(), true);
}

// The strong style's search of the position on the board under the shell's request, with the
// outcomes of the classic search (no depth, an impossible position, mate and stalemate).
static SearchOutcome StrongStyleSearch(const SearchRequest &request, const StyleOutput &style, Move &best,
                                       int16_t &score) {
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
  StyleSearchContext context = {&request, &style};
  StrongRequest strong = {ShellStrongLimits(request), {ReportIteration, InputStopsSearch, &context, nullptr, nullptr}};
  if (style.pondering) {  // no time plan until the ponder hit, then the clock's
    SearchRequest onTheClock = request;
    onTheClock.budgetMs = timeBudgetMs;
    onTheClock.hardLimitMs = hardLimitMs;
    strong.limits = ShellStrongLimits(onTheClock);
    strong.limits.ponder = true;
    strong.limits.fromStart = false;  // the time pondered counts from the ponder search's start
    strong.output.ponderHit = style.ponderHit;
  }
  ApplyStrength(strong.limits);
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

// The search of the style in force; Chess960 is searched in the strong style whatever the style.
SearchOutcome SearchInStyle(const SearchRequest &request, const StyleOutput &style, Move &best, int16_t &score) {
  if (!strongPlay && !chess960) {
    FreeStrongState();  // the classic style plays: the strong table goes back
    return SearchBestMove(request, best, score);
  }
  return StrongStyleSearch(request, style, best, score);
}

// Sets the strong style's thread count for the rest of the process (xboard's "cores", a UCI
// Threads option), held within 1 and MAX_SEARCH_THREADS; it holds over the settings file's
// strong_threads. The classic style always searches on one thread.
void SetStrongThreads(int count) {
  chosenThreads = count < 1 ? 1 : count > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : count;
}

// The threads the strong style's next search runs on.
int StrongThreadCount() { return chosenThreads ? chosenThreads : strongThreads; }
