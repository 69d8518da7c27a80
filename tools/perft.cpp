// morvala-perft FEN DEPTH [--divide]: counts the leaf nodes of the legal move tree with the
// engine's own generator and make/unmake; the last ply is counted from the move count.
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

static double Seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  bool divide = false;
  const char *fen = nullptr;
  int depth = -1;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--divide")) divide = true;
    else if (!fen) fen = argv[i];
    else depth = atoi(argv[i]);
  }
  if (!fen || depth < 0) {
    fprintf(stderr, "usage: morvala-perft FEN DEPTH [--divide]\n");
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
