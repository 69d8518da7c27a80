// Move texts: " e2-e4 " for an ordinary move, 'x' between the squares of a capture when the
// engine itself is to move outside force mode, castling as "  0-0  " / " 0-0-0 " for the
// engine's own moves, and the lower-case promotion letter in the last column.
#include "board/move_text.h"

uint8_t engineSide = BLACK;
int forceMode;
char captureChar = '-';

static char PromotionLetter(Piece promotion) {
  if (promotion & QUEEN) return 'q';
  if (promotion & ROOK) return 'r';
  if (promotion & BISHOP) return 'b';
  if (promotion & KNIGHT) return 'n';
  return ' ';
}

static void Copy(const char *from, char text[8]) {
  for (int i = 0; i < 8; i++) text[i] = from[i];
}

// Writes the text of a move of the side to move into text (7 characters and a NUL); called in
// the position before the move is made.
void WriteMoveText(const Move &move, char text[8]) {
  bool ownMove = engineSide == sideToMove;
  captureChar = ownMove && !forceMode ? 'x' : '-';
  if (move.flags & FLAG_SHORT_CASTLING) {
    Copy(ownMove ? "  0-0  " : engineSide == BLACK ? " e1-g1 " : " e8-g8 ", text);
    return;
  }
  if (move.flags & FLAG_LONG_CASTLING) {
    Copy(ownMove ? " 0-0-0 " : engineSide == WHITE ? " e8-c8 " : " e1-c1 ", text);
    return;
  }
  uint8_t mover = board[move.from];
  text[0] = (mover & PAWN) ? ' ' : pieceLetters[mover | 1];
  text[1] = (char)((move.from & 15) + 96);
  text[2] = (char)('0' + RankOf(move.from));
  text[3] = move.captured ? captureChar : '-';
  text[4] = (char)((move.to & 15) + 96);
  text[5] = (char)('0' + RankOf(move.to));
  text[6] = move.promotion ? PromotionLetter(move.promotion) : ' ';
  text[7] = 0;
}
