// morvala-bench [DEPTH]: searches a fixed list of positions to a fixed depth with fixed keys
// and the default table size, each from an empty table, and prints the best move, score and
// nodes of each, then the node total (the search's signature), the speed and the time.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/time_control.h"
#include "shell/shell.h"
#include "settings/settings.h"
#include "tables/transposition.h"

struct BenchPosition {
  const char *name;
  const char *fen;
};

static const BenchPosition positions[] = {
    {"opening", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"tactical", "r1b1kb1r/pp3ppp/2n1pn2/q1pp4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQkq - 0 7"},
    {"queens", "3r2k1/pp3ppp/2q5/8/3Q4/2P5/PP3PPP/3R2K1 b - - 0 1"},
    {"rook-endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"pawn-endgame", "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1"},
    {"promotion", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
};

static double Seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  int depth = argc > 1 ? atoi(argv[1]) : 7;
  if (depth < 1 || depth > 80) depth = 7;
  int console = dup(1);
  int quiet = open("/dev/null", 1);
  dup2(quiet, 1);  // start-up and search chatter go nowhere; results go to the console
  InitialiseGame(0, nullptr);
  fflush(stdout);
  dup2(console, 1);
  uint64_t total = 0;
  double start = Seconds();
  for (const BenchPosition &p : positions) {
    fflush(stdout);
    dup2(quiet, 1);
    if (!SetupFen(p.fen)) {
      dup2(console, 1);
      printf("bad position %s\n", p.name);
      return 1;
    }
    ClearTranspositionTable();
    Move best;
    int16_t score = 0;
    SetTextView(sideToMove, false);
    SearchBestMove(DepthOnlyRequest(depth), best, score);
    fflush(stdout);
    dup2(console, 1);
    char text[8];
    WriteMoveText(best, text);
    printf("%-14s best %s score %6d nodes %10lu\n", p.name, text, score, (unsigned long)nodeCount);
    total += nodeCount;
  }
  double elapsed = Seconds() - start;
  printf("Nodes searched: %llu\n", (unsigned long long)total);
  printf("Nodes/second: %.0f\n", elapsed > 0 ? total / elapsed : 0.0);
  printf("Elapsed: %.3f s\n", elapsed);
  return 0;
}
