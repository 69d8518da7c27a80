// morvala-dataset GAMES.pgn [SKIP_PLIES]: replays the games of a PGN file and prints their quiet
// positions, one "FEN [result]" line each (1.0 White won, 0.5 drawn, 0.0 Black won), for the
// evaluation's tuner. A position is quiet when its side to move is not in check, the move played
// from it is neither a capture nor a promotion, and a capture-only search from it ends on its own
// static evaluation. The first SKIP_PLIES plies (default 16: the opening book) and positions seen
// before are left out.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "pgn_games.h"
#include "strong/evaluate.h"
#include "strong/see.h"
#include "tool_start.h"

static std::string FenOfBoard();
static int Quiesce(int alpha, int beta, int depth);

// constants
constexpr int QUIESCE_MAX_DEPTH = 12;
constexpr int SCORE_INFINITE = 32000;

// The FEN of the position on the board without its en-passant square and with the counters
// 0 1 (the evaluation reads neither): WriteFen's placement, side and rights.
static std::string FenOfBoard() {
  char text[FEN_SIZE];
  WriteFen(text);
  std::string fen = text;
  size_t end = 0;
  for (int field = 0; field < 3; field++) end = fen.find(' ', end + 1);
  return fen.substr(0, end) + " - 0 1";
}

// A capture-only search with stand-pat on the strong evaluation, from the side to move.
static int Quiesce(int alpha, int beta, int depth) {
  int standPat = StrongEvaluate();
  if (standPat >= beta || depth >= QUIESCE_MAX_DEPTH) return standPat;
  if (standPat > alpha) alpha = standPat;
  MoveList list;
  GenerateCaptures(list);
  for (int i = 0; i < list.count && alpha < beta; i++) {
    MakeMove(list.moves[i]);
    int score = -Quiesce(-beta, -alpha, depth + 1);
    UnmakeMove();
    if (score > alpha) alpha = score;
  }
  ReleaseMoveList(list);
  return alpha;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: morvala-dataset GAMES.pgn [SKIP_PLIES]\n");
    return 2;
  }
  int skip = argc > 2 ? atoi(argv[2]) : 16;
  FILE *in = fopen(argv[1], "r");
  if (!in) {
    fprintf(stderr, "morvala-dataset: cannot read %s\n", argv[1]);
    return 1;
  }
  StartEngineQuietly();

  std::unordered_set<std::string> seen;
  std::string result, fen, moves;
  long games = 0, positions = 0, broken = 0;
  while (ReadPgnGame(in, result, fen, moves)) {
    const char *label = result == "1-0" ? "1.0" : result == "0-1" ? "0.0" : result == "1/2-1/2" ? "0.5" : nullptr;
    if (!label) continue;  // unfinished games say nothing
    games++;
    ResetBoard();
    if (fen.empty()) SetupStartPosition();
    else if (!SetupFen(fen.c_str())) continue;
    int ply = 0;
    for (char *token = strtok(&moves[0], " \t"); token; token = strtok(nullptr, " \t")) {
      if (isdigit((unsigned char)token[0]) || token[0] == '$' || token[0] == '*') continue;  // numbers, results, NAGs
      Move move;
      if (!FindSanMove(token, move)) {
        broken++;
        break;
      }
      if (ply >= skip && gamePly < MAX_PLAYED_PLY && !(move.flags & (FLAG_CAPTURE | FLAG_PROMOTION)) && !IsInCheck() &&
          Quiesce(-SCORE_INFINITE, SCORE_INFINITE, 0) == StrongEvaluate()) {
        std::string position = FenOfBoard();
        if (seen.insert(position).second) {
          printf("%s [%s]\n", position.c_str(), label);
          positions++;
        }
      }
      if (gamePly >= MAX_PLAYED_PLY) break;
      MakeMove(move);
      ply++;
    }
  }
  fclose(in);
  fprintf(stderr, "morvala-dataset: %ld games, %ld positions, %ld games with a move not understood\n", games,
          positions, broken);
  return 0;
}
