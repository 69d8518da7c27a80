// The opening book: its key of the position on the board.
#include "tables/book.h"

#include "board/board.h"

constexpr int BOOK_CASTLING_NUMBERS = 768;   // white short, white long, black short, black long
constexpr int BOOK_EN_PASSANT_NUMBERS = 772;  // by file a..h
constexpr int BOOK_SIDE_NUMBER = 780;         // White to move

static int BookPieceKind(Piece piece);
static bool HasEnPassantCapture();

// The book's kind of a piece: 2 * type + colour, type 0 pawn to 5 king, colour 1 for White
// (a white knight is 3, a black king 10).
static int BookPieceKind(Piece piece) {
  int type = piece & PAWN ? 0 : piece & KNIGHT ? 1 : piece & BISHOP ? 2 : piece & ROOK ? 3 : piece & QUEEN ? 4 : 5;
  return 2 * type + (piece & 1);
}

// Whether a pawn of the side to move stands beside the pawn that has just stepped two squares,
// so that it could take it en passant; the book keys the en-passant file only then.
static bool HasEnPassantCapture() {
  Square ep = enPassantSquare[gamePly];
  if (ep == NO_EN_PASSANT || ep == 0) return false;
  Square stepped = sideToMove == WHITE ? (Square)(ep - 16) : (Square)(ep + 16);
  Piece ownPawn = (Piece)(PAWN | sideToMove);
  return board[stepped - 1] == ownPawn || board[stepped + 1] == ownPawn;
}

// The book's key of the position on the board: the numbers of every piece on its square, of the
// castling rights, of the en-passant file where a capture is possible, and of White to move.
uint64_t BookKey() {
  uint64_t key = 0;
  for (int colour = BLACK; colour <= WHITE; colour++) {
    for (int i = 0; i < nrPieces[colour]; i++) {
      const PieceEntry &entry = pieceList[colour][i];
      int square = 8 * (RankOf(entry.square) - 1) + FileOf(entry.square) - 1;
      key ^= bookKeyNumbers[64 * BookPieceKind(entry.piece) + square];
    }
  }
  static const uint8_t rights[4] = {CASTLE_WHITE_SHORT, CASTLE_WHITE_LONG, CASTLE_BLACK_SHORT, CASTLE_BLACK_LONG};
  for (int i = 0; i < 4; i++)
    if (castlingRights[gamePly] & rights[i]) key ^= bookKeyNumbers[BOOK_CASTLING_NUMBERS + i];
  if (HasEnPassantCapture()) key ^= bookKeyNumbers[BOOK_EN_PASSANT_NUMBERS + FileOf(enPassantSquare[gamePly]) - 1];
  if (sideToMove == WHITE) key ^= bookKeyNumbers[BOOK_SIDE_NUMBER];
  return key;
}
