// The end of a self-play game by the rules on the board and by adjudication of its scores.
#include "selfplay.h"

#include <cstdlib>

#include "board/bitboards.h"
#include "board/board.h"
#include "board/move_gen.h"
#include "nnue_data.h"
#include "strong/see.h"

// True when the position on the board stands for the third time since the last capture or pawn
// move, with the same side to move.
bool IsThreefold() {
  int occurrences = 1;
  for (int p = gamePly - 2; p >= lastIrreversiblePly[gamePly]; p -= 2)
    if (IsSameKey(hashKeyHistory[p], hashKeyHistory[gamePly])) occurrences++;
  return occurrences >= 3;
}

// True when neither side can mate: bare kings with at most one minor piece between them, or a
// bishop each on squares of one colour.
bool IsInsufficientMaterial() {
  uint64_t heavy = 0, knights = 0, bishops[2];
  for (int c = BLACK; c <= WHITE; c++) {
    heavy |= PiecesOf(c, PAWN) | PiecesOf(c, ROOK) | PiecesOf(c, QUEEN);
    knights |= PiecesOf(c, KNIGHT);
    bishops[c] = PiecesOf(c, BISHOP);
  }
  if (heavy) return false;
  int minors = __builtin_popcountll(knights | bishops[0] | bishops[1]);
  if (minors <= 1) return true;
  const uint64_t darkSquares = 0xAA55AA55AA55AA55ull;  // a1, c1, ..., b2, ...
  bool sameColour = !(bishops[0] & darkSquares) == !(bishops[1] & darkSquares);
  return minors == 2 && !knights && __builtin_popcountll(bishops[0]) == 1 && __builtin_popcountll(bishops[1]) == 1 &&
         sameColour;
}

// The result (RESULT_*) of the game on the board when the rules end it here: mate, a draw by
// stalemate, fifty moves, threefold repetition, insufficient material or the length cap;
// GAME_GOES_ON otherwise.
int GameResultByRules() {
  if (CountLegalMoves() == 0) {
    if (!IsInCheck()) return RESULT_DRAW;
    return sideToMove == WHITE ? RESULT_BLACK_WON : RESULT_WHITE_WON;
  }
  if (gamePly - lastIrreversiblePly[gamePly] >= FIFTY_MOVE_PLIES || IsThreefold() || IsInsufficientMaterial() ||
      gamePly >= MAX_GAME_PLIES)
    return RESULT_DRAW;
  return GAME_GOES_ON;
}

// Counts the search's score (White's view) of the position at game ply `ply` into the runs of
// an adjudication. Returns the result once both sides have seen one side far ahead long enough,
// or a draw once the scores have stayed near 0 long enough late in the game; GAME_GOES_ON
// otherwise.
int AdjudicateGame(Adjudication &a, int whiteScore, int ply) {
  if (whiteScore >= RESIGN_SCORE) a.resignStreak = a.resignStreak > 0 ? a.resignStreak + 1 : 1;
  else if (whiteScore <= -RESIGN_SCORE) a.resignStreak = a.resignStreak < 0 ? a.resignStreak - 1 : -1;
  else a.resignStreak = 0;
  if (abs(a.resignStreak) >= RESIGN_PLIES) return a.resignStreak > 0 ? RESULT_WHITE_WON : RESULT_BLACK_WON;
  a.drawStreak = ply >= DRAW_FROM_PLY && abs(whiteScore) <= DRAW_SCORE ? a.drawStreak + 1 : 0;
  return a.drawStreak >= DRAW_PLIES ? RESULT_DRAW : GAME_GOES_ON;
}
