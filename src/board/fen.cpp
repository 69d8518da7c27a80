// The FEN reader: the whole text is checked first, and only a valid position replaces the
// current one, through the same reset and placement as the start position.
#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"

// The piece code of a FEN letter, -1 for any other character.
static int PieceFromLetter(char c) {
  switch (c) {
    case 'P': return PAWN | WHITE;
    case 'N': return KNIGHT | WHITE;
    case 'B': return BISHOP | WHITE;
    case 'R': return ROOK | WHITE;
    case 'Q': return QUEEN | WHITE;
    case 'K': return KING | WHITE;
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    case 'k': return KING;
    default: return -1;
  }
}

// Prints why a FEN text is refused and gives false.
static bool Refuse(const char *why, const char *fen) {
  printf("Error (bad FEN, %s): %s\n", why, fen);
  return false;
}

// Reads the piece placement into cells ([file][rank], 0 empty) and leaves p after it. False,
// with the message, for a malformed placement, too many pieces or not one king per side.
static bool ReadPlacement(const char *&p, int cells[9][9], const char *fen) {
  int counts[2] = {0, 0}, kings[2] = {0, 0};
  for (int rank = 8; rank >= 1; rank--) {
    int file = 1;
    while (*p && *p != '/' && *p != ' ') {
      if (*p >= '1' && *p <= '8') {
        file += *p - '0';
      } else {
        int piece = PieceFromLetter(*p);
        if (piece < 0) return Refuse("unknown piece letter", fen);
        if (file > 8) return Refuse("rank too long", fen);
        if ((piece & PAWN) && (rank == 1 || rank == 8)) return Refuse("pawn on a back rank", fen);
        cells[file][rank] = piece;
        counts[piece & 1]++;
        if (piece & KING) kings[piece & 1]++;
        file++;
      }
      if (file > 9) return Refuse("rank too long", fen);
      p++;
    }
    if (file != 9) return Refuse("rank of wrong length", fen);
    if (rank > 1) {
      if (*p != '/') return Refuse("missing rank", fen);
      p++;
    }
  }
  if (counts[0] > MAX_PIECES || counts[1] > MAX_PIECES) return Refuse("more than 16 pieces of one colour", fen);
  if (kings[0] != 1 || kings[1] != 1) return Refuse("each side needs exactly one king", fen);
  return true;
}

// Reads the castling rights at p and leaves p after them. False, with the message, for an
// unknown letter or a right whose king or rook is not on its square.
static bool ReadCastlingRights(const char *&p, const int cells[9][9], uint8_t *rights, const char *fen) {
  *rights = 0;
  if (*p == '-') {
    p++;
  } else {
    while (*p && *p != ' ') {
      if (*p == 'K') *rights |= CASTLE_WHITE_SHORT;
      else if (*p == 'Q') *rights |= CASTLE_WHITE_LONG;
      else if (*p == 'k') *rights |= CASTLE_BLACK_SHORT;
      else if (*p == 'q') *rights |= CASTLE_BLACK_LONG;
      else return Refuse("castling rights", fen);
      p++;
    }
  }
  // A right needs its king and rook on their squares.
  uint8_t r = *rights;
  if ((r & (CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG)) && cells[5][1] != (KING | WHITE)) return Refuse("castling rights", fen);
  if ((r & CASTLE_WHITE_SHORT) && cells[8][1] != (ROOK | WHITE)) return Refuse("castling rights", fen);
  if ((r & CASTLE_WHITE_LONG) && cells[1][1] != (ROOK | WHITE)) return Refuse("castling rights", fen);
  if ((r & (CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG)) && cells[5][8] != KING) return Refuse("castling rights", fen);
  if ((r & CASTLE_BLACK_SHORT) && cells[8][8] != ROOK) return Refuse("castling rights", fen);
  if ((r & CASTLE_BLACK_LONG) && cells[1][8] != ROOK) return Refuse("castling rights", fen);
  return true;
}

// Reads the en-passant square at p ("-" for none) and leaves p after it. False, with the
// message, for a square that the last move of the other side cannot have left.
static bool ReadEnPassantSquare(const char *&p, const int cells[9][9], int side, Square *ep, const char *fen) {
  *ep = NO_EN_PASSANT;
  if (*p == '-') {
    p++;
  } else if (*p >= 'a' && *p <= 'h' && (p[1] == '3' || p[1] == '6')) {
    int file = *p - 'a' + 1, rank = p[1] - '0';
    // The pawn that just made the double step stands in front of the square, seen from the mover.
    int pawnRank = rank == 6 ? 5 : 4;
    int pawn = rank == 6 ? PAWN : (PAWN | WHITE);
    if ((rank == 6) != (side == WHITE) || cells[file][pawnRank] != pawn || cells[file][rank] != 0)
      return Refuse("en-passant square", fen);
    *ep = MakeSquare(file, rank);
    p += 2;
  } else {
    return Refuse("en-passant square", fen);
  }
  return true;
}

// Replaces the position with the one read: reset, pieces into the lists in the order the start
// position uses (pieces, then pawns), rights, en-passant square and side to move with their keys.
static void InstallPosition(const int cells[9][9], int side, uint8_t rights, Square ep) {
  ResetBoard();
  static const int typeOrder[6] = {KNIGHT, BISHOP, ROOK, QUEEN, KING, PAWN};
  for (int colour = WHITE; colour >= BLACK; colour--)
    for (int t = 0; t < 6; t++)
      for (int file = 1; file <= 8; file++)
        for (int rank = 1; rank <= 8; rank++)
          if (cells[file][rank] == (typeOrder[t] | colour)) PlacePiece((Piece)cells[file][rank], MakeSquare(file, rank));
  castlingRights[0] = rights;
  XorCastlingKeys(hashKeyHistory[0], rights);
  enPassantSquare[0] = ep;
  if (ep != NO_EN_PASSANT) XorKey(hashKeyHistory[0], enPassantHashTable[FileOf(ep)]);
  sideToMove = (uint8_t)side;
  if (side == BLACK) XorKey(hashKeyHistory[0], movedHash);
}

// Sets up the position of a FEN text (piece placement, side to move, castling rights and
// en-passant square; the move counters are not used). A malformed or impossible text is
// refused with a message and the current position stays as it was.
bool SetupFen(const char *fen) {
  int cells[9][9] = {};  // [file][rank], 0 empty
  const char *p = fen;
  if (!ReadPlacement(p, cells, fen)) return false;
  while (*p == ' ') p++;
  int side;
  if (*p == 'w') side = WHITE;
  else if (*p == 'b') side = BLACK;
  else return Refuse("side to move", fen);
  p++;
  while (*p == ' ') p++;
  uint8_t rights;
  if (!ReadCastlingRights(p, cells, &rights, fen)) return false;
  while (*p == ' ') p++;
  Square ep;
  if (!ReadEnPassantSquare(p, cells, side, &ep, fen)) return false;
  InstallPosition(cells, side, rights, ep);
  return true;
}
