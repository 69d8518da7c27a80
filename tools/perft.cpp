// morvala-perft FEN DEPTH [--divide] [--960]: counts the leaf nodes of the legal move tree with
// the engine's own generator and make/unmake; the last ply is counted from the move count.
// morvala-perft --960 --table FILE [--every K]: checks the counts of a table of DEPTH NODES FEN
// lines (tests/data/chess960_perft.txt), all of them or those of depth 3 or less and every K-th
// one of depth 4.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/perft.h"
#include "classic/eval.h"
#include "settings/settings.h"
#include "tool_start.h"

// Writes a move as its from square, its to square and, for a promotion, a lower-case piece letter:
// a knight promotion from a7 to b8 gives "a7b8n". The piece is tested bit by bit because the code
// also carries the colour in its low bit; a queen is what remains when no other bit matches. `out`
// needs room for six characters.
static void CoordinateText(const Move &m, char *out) {
  static const char letters[] = "nbrq";
  WriteSquareName(m.from, out);
  WriteSquareName(m.to, out + 2);
  int n = 4;
  if (m.promotion) {
    char c = 'q';
    if (m.promotion & KNIGHT) c = letters[0];
    else if (m.promotion & BISHOP) c = letters[1];
    else if (m.promotion & ROOK) c = letters[2];
    out[n++] = c;
    out[n] = 0;
  }
}

static double Seconds();
static int CheckTable(const char *path, int every);

// Monotonic, so setting the system clock during a run cannot distort the difference of two
// readings.
static double Seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The deepest counts of the table checked whatever K is, and the depth of those checked every K-th.
constexpr int SAMPLE_ALL_DEPTH = 3;
constexpr int SAMPLE_SOME_DEPTH = 4;

// Checks the table's counts (a line per wrong one and a summary); 0 when all are right, 1 when
// one is wrong or the file cannot be read.
static int CheckTable(const char *path, int every) {
  FILE *file = fopen(path, "r");
  if (!file) {
    printf("Error (cannot read the table): %s\n", path);
    return 1;
  }
  char line[512];
  int checked = 0, wrong = 0, deep = 0;
  double start = Seconds();
  while (fgets(line, sizeof line, file)) {
    int depth, at = 0;
    unsigned long long expected;
    if (line[0] == '#' || sscanf(line, "%d %llu %n", &depth, &expected, &at) != 2 || !at) continue;
    line[strcspn(line, "\r\n")] = 0;
    if (depth > SAMPLE_ALL_DEPTH && every > 1 && (depth > SAMPLE_SOME_DEPTH || deep++ % every != 0)) continue;
    const char *fen = line + at;
    uint64_t nodes = 0;
    if (const char *refusal = nullptr; !SetupFen(fen, &refusal)) {
      printf("refused (%s): %s\n", refusal, fen);
    } else {
      nodes = Perft(depth);
    }
    checked++;
    if (nodes != expected) {
      wrong++;
      printf("wrong: depth %d %llu, not %llu: %s\n", depth, (unsigned long long)nodes, expected, fen);
    }
  }
  fclose(file);
  printf("table %s: %d counts checked, %d wrong, %.1f s\n", path, checked, wrong, Seconds() - start);
  return wrong || !checked ? 1 : 0;
}

int main(int argc, char **argv) {
  bool divide = false;
  const char *fen = nullptr, *table = nullptr;
  int depth = -1, every = 1;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--divide")) divide = true;
    else if (!strcmp(argv[i], "--960")) chess960 = true;
    else if (!strcmp(argv[i], "--table") && i + 1 < argc) table = argv[++i];
    else if (!strcmp(argv[i], "--every") && i + 1 < argc) every = atoi(argv[++i]);
    else if (!fen) fen = argv[i];
    else depth = atoi(argv[i]);
  }
  if (table) {
    StartEngineQuietly();
    return CheckTable(table, every);
  }
  if (!fen || depth < 0) {
    fprintf(stderr, "usage: morvala-perft FEN DEPTH [--divide] [--960] | --960 --table FILE [--every K]\n");
    return 2;
  }
  StartEngineQuietly();
  if (!strcmp(fen, "startpos")) {
    ResetBoard();
    SetupStartPosition();
  } else if (const char *refusal = nullptr; !SetupFen(fen, &refusal)) {
    printf("Error (bad FEN, %s): %s\n", refusal, fen);
    return 1;
  }
  double start = Seconds();
  uint64_t nodes = 0;
  if (depth == 0) {
    nodes = 1;
  } else if (divide) {
    nodes = PerftDivide(depth, [](const Move &move, uint64_t leaves, void *) {
      char text[16];
      CoordinateText(move, text);
      printf("%s: %llu\n", text, (unsigned long long)leaves);
    }, nullptr, nullptr);
  } else {
    nodes = Perft(depth);
  }
  double elapsed = Seconds() - start;
  printf("nodes %llu\n", (unsigned long long)nodes);
  printf("time %.3f s, %.0f nodes/s\n", elapsed, elapsed > 0 ? nodes / elapsed : 0.0);
  return 0;
}
