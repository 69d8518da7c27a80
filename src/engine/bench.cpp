// The strong style's bench over the fixed positions: a line per position (its best move, score
// and nodes), then the total, the nodes a second and the time. Standard output must be the
// console; whatever the board's set-up prints meanwhile goes nowhere.
#include "engine/bench.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "engine/game.h"
#include "engine/quiet_output.h"
#include "strong/search.h"
#include "strong/threads.h"

const BenchPosition benchPositions[] = {
    {"opening", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"tactical", "r1b1kb1r/pp3ppp/2n1pn2/q1pp4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQkq - 0 7"},
    {"queens", "3r2k1/pp3ppp/2q5/8/3Q4/2P5/PP3PPP/3R2K1 b - - 0 1"},
    {"rook-endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"pawn-endgame", "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1"},
    {"promotion", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
};
const int nrBenchPositions = sizeof benchPositions / sizeof benchPositions[0];

static StrongTable benchTable;
static SearchWorker benchWorker;

// Seconds on the monotonic clock.
double BenchSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Sets up a FEN with whatever the set-up prints sent nowhere; false when it is refused.
static bool SetUpQuietly(const char *fen) {
  int console = SendOutputNowhere();
  bool ok = SetupFen(fen);
  SendOutputToConsole(console);
  return ok;
}

// The fixed positions searched by the strong style to `depth` on `nrThreads` threads, each from
// an empty table and cleared workers, with a line each and the total.
BenchTotal RunStrongBench(int depth, int nrThreads) {
  BenchTotal total = {false, 0, 0};
  SearchWorker *workers[MAX_SEARCH_THREADS] = {&benchWorker};
  for (int i = 1; i < nrThreads; i++) workers[i] = new SearchWorker;
  if (!ResizeStrongTable(benchTable, STRONG_BENCH_MEGABYTES)) {
    printf("no memory for the table\n");
    return total;
  }
  double start = BenchSeconds();
  for (int k = 0; k < nrBenchPositions; k++) {
    const BenchPosition &p = benchPositions[k];
    if (!SetUpQuietly(p.fen)) {
      printf("bad position %s\n", p.name);
      return total;
    }
    ClearStrongTable(benchTable);
    for (int i = 0; i < nrThreads; i++) ClearWorker(*workers[i]);
    StrongRequest request = {};
    request.limits.depth = depth;
    SetTextView(sideToMove, false);
    StrongResult result = StrongSearchOnThreads(request, benchTable, workers, nrThreads);
    char text[8];
    WriteMoveText(result.best, text);
    printf("%-14s best %s score %6d nodes %10llu\n", p.name, text, ReportedScore(result.score),
           (unsigned long long)result.nodes);
    total.nodes += result.nodes;
  }
  total.seconds = BenchSeconds() - start;
  total.ok = true;
  printf("Nodes searched: %llu\n", (unsigned long long)total.nodes);
  printf("Nodes/second: %.0f\n", total.seconds > 0 ? total.nodes / total.seconds : 0.0);
  printf("Elapsed: %.3f s\n", total.seconds);
  WaitForHelperThreads();
  for (int i = 1; i < nrThreads; i++) delete workers[i];
  return total;
}

// The engine's own bench, `morvala bench [DEPTH [THREADS]]`, as test frameworks run engines: the
// strong style's bench (depth 10, one thread by default) with the engine's start-up chatter sent
// nowhere, ending with the line "N nodes M nps"; returns the process's exit status.
int BenchCommand(int argc, char **argv) {
  int depth = argc > 2 ? atoi(argv[2]) : STRONG_BENCH_DEPTH;
  int nrThreads = argc > 3 ? atoi(argv[3]) : 1;
  if (argc > 4 || depth < 1 || depth > 80 || nrThreads < 1 || nrThreads > MAX_SEARCH_THREADS) {
    fprintf(stderr, "usage: morvala bench [DEPTH [THREADS]]\n");
    return 2;
  }
  int console = SendOutputNowhere();  // start-up chatter goes nowhere
  InitialiseGame(0, nullptr);
  SendOutputToConsole(console);
  BenchTotal total = RunStrongBench(depth, nrThreads);
  if (!total.ok) return 1;
  printf("%llu nodes %.0f nps\n", (unsigned long long)total.nodes, total.seconds > 0 ? total.nodes / total.seconds : 0.0);
  return 0;
}
