// The FEN reader: the whole text is checked first, and only a valid position replaces the
// current one, through the same reset and placement as the start position. A refusal names its
// reason to the caller, who tells the user in its own protocol's words. The writer gives the
// text of the position on the board, which the reader reads back to the same position.
#include "board/fen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/draw_rules.h"

static bool ReadFen(const char *fen);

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

// The reason of the text being read, set by Refuse.
static const char *refusal;

// Keeps why a FEN text is refused and gives false.
static bool Refuse(const char *why, const char *) {
  refusal = why;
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
  if (kings[0] == 0 || kings[1] == 0) return Refuse("a side without its king", fen);
  if (kings[0] > 1 || kings[1] > 1) return Refuse("a side with two kings", fen);
  return true;
}

// The Chess960 right that castling letter c names for the king of `colour` on its back rank:
// K or k the outermost rook towards the h-file, Q or q towards the a-file, a file letter (upper
// case for White) the rook on that file. Gives the right's number (0..3) and the rook's file, or
// -1 when the letter names no rook of that colour beside its king.
static int ChessRandomRight(char c, const int cells[9][9], int colour, int *rookFile) {
  int rank = colour == WHITE ? 1 : 8, kingFile = 0;
  for (int file = 1; file <= 8; file++)
    if (cells[file][rank] == (KING | colour)) kingFile = file;
  if (!kingFile) return -1;
  int rook = ROOK | colour, lower = c | 0x20;
  *rookFile = 0;
  if (lower == 'k') {
    for (int file = 8; file > kingFile && !*rookFile; file--)
      if (cells[file][rank] == rook) *rookFile = file;
  } else if (lower == 'q') {
    for (int file = 1; file < kingFile && !*rookFile; file++)
      if (cells[file][rank] == rook) *rookFile = file;
  } else if (lower >= 'a' && lower <= 'h' && cells[lower - 'a' + 1][rank] == rook) {
    *rookFile = lower - 'a' + 1;
  }
  if (!*rookFile) return -1;
  return (colour == WHITE ? 0 : 2) + (*rookFile < kingFile ? 1 : 0);
}

// Reads Chess960 castling rights at p (KQkq, rook files as in HAha, or a mixture) into rights
// and the rook squares, and leaves p after them. False for a letter that names no rook beside
// its king on the back rank, or two rooks for one right.
static bool ReadChessRandomRights(const char *&p, const int cells[9][9], uint8_t *rights, Square rooks[4],
                                  const char *fen) {
  for (; *p && *p != ' '; p++) {
    char c = *p;
    bool known = strchr("KQkq", c) || (c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h');
    int colour = (c >= 'A' && c <= 'Z') ? WHITE : BLACK, rookFile;
    int index = known ? ChessRandomRight(c, cells, colour, &rookFile) : -1;
    if (index < 0 || (*rights & (1u << index))) return Refuse("castling rights", fen);
    *rights |= (uint8_t)(1u << index);
    rooks[index] = MakeSquare(rookFile, colour == WHITE ? 1 : 8);
  }
  return true;
}

// Reads the castling rights at p and leaves p after them, with the rook of each right (the
// corner rooks in normal chess). False, with the message, for an unknown letter or a right
// whose king or rook is not on its square.
static bool ReadCastlingRights(const char *&p, const int cells[9][9], uint8_t *rights, Square rooks[4],
                               const char *fen) {
  *rights = 0;
  static const Square corners[4] = {H1, A1, H8, A8};
  for (int i = 0; i < 4; i++) rooks[i] = corners[i];
  if (*p == '-') {
    p++;
    return true;
  }
  if (chess960) return ReadChessRandomRights(p, cells, rights, rooks, fen);
  while (*p && *p != ' ') {
    if (*p == 'K') *rights |= CASTLE_WHITE_SHORT;
    else if (*p == 'Q') *rights |= CASTLE_WHITE_LONG;
    else if (*p == 'k') *rights |= CASTLE_BLACK_SHORT;
    else if (*p == 'q') *rights |= CASTLE_BLACK_LONG;
    else return Refuse("castling rights", fen);
    p++;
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
    int startRank = rank == 6 ? 7 : 2;  // where the pawn started its double step: empty now
    if ((rank == 6) != (side == WHITE) || cells[file][pawnRank] != pawn || cells[file][rank] != 0 ||
        cells[file][startRank] != 0)
      return Refuse("en-passant square", fen);
    *ep = MakeSquare(file, rank);
    p += 2;
  } else {
    return Refuse("en-passant square", fen);
  }
  return true;
}

// The piece on cells[file][rank], 0 off the board.
static int CellAt(const int cells[9][9], int file, int rank) {
  return file >= 1 && file <= 8 && rank >= 1 && rank <= 8 ? cells[file][rank] : 0;
}

// True when a piece of `attacker` on cells attacks the king of the other colour: a pawn, knight
// or king next to it, or a slider with nothing in between. Example: a White rook on e1 and a
// Black king on e8 with e2 to e7 empty: true.
static bool IsKingAttacked(const int cells[9][9], int attacker) {
  int kingFile = 0, kingRank = 0;
  for (int file = 1; file <= 8; file++)
    for (int rank = 1; rank <= 8; rank++)
      if (cells[file][rank] == (KING | (attacker ^ 1))) kingFile = file, kingRank = rank;
  int pawnRank = attacker == WHITE ? kingRank - 1 : kingRank + 1;  // pawns strike forward
  if (CellAt(cells, kingFile - 1, pawnRank) == (PAWN | attacker) || CellAt(cells, kingFile + 1, pawnRank) == (PAWN | attacker))
    return true;
  static const int knightJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (const auto &step : knightJumps)
    if (CellAt(cells, kingFile + step[0], kingRank + step[1]) == (KNIGHT | attacker)) return true;
  static const int lines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int d = 0; d < 8; d++) {
    int slider = d < 4 ? ROOK : BISHOP;
    for (int n = 1; n < 8; n++) {
      int piece = CellAt(cells, kingFile + n * lines[d][0], kingRank + n * lines[d][1]);
      if (n == 1 && piece == (KING | attacker)) return true;
      if (!piece) continue;
      if ((piece & 1) == attacker && (piece & (slider | QUEEN))) return true;
      break;
    }
  }
  return false;
}

// Splits the text into at most `most` blank-separated fields ([start, end) offsets each);
// returns their count, most + 1 when there are more.
static int SplitFields(const char *fen, int start[], int end[], int most) {
  int n = 0, at = 0;
  for (;;) {
    while (fen[at] == ' ' || fen[at] == '\t' || fen[at] == '\r' || fen[at] == '\n') at++;
    if (!fen[at]) return n;
    if (n == most) return most + 1;
    start[n] = at;
    while (fen[at] && fen[at] != ' ' && fen[at] != '\t' && fen[at] != '\r' && fen[at] != '\n') at++;
    end[n++] = at;
  }
}

// True when fen[start, end) is a decimal number without a sign, of at most six digits.
static bool IsCounter(const char *fen, int start, int end) {
  if (end <= start || end - start > 6) return false;
  for (int i = start; i < end; i++)
    if (fen[i] < '0' || fen[i] > '9') return false;
  return true;
}

// Replaces the position with the one read: reset, pieces into the lists in the order the start
// position uses (pieces, then pawns), rights, en-passant square and side to move with their keys,
// the rook of each right, the last irreversible move `clock` plies before the first (a clock
// beyond the fifty-move limit counts as the limit), and the move number of the first ply.
static void InstallPosition(const int cells[9][9], int side, uint8_t rights, const Square rooks[4], Square ep,
                            int clock, int moveNumber) {
  ResetBoard();
  static const int typeOrder[6] = {KNIGHT, BISHOP, ROOK, QUEEN, KING, PAWN};
  for (int colour = WHITE; colour >= BLACK; colour--)
    for (int t = 0; t < 6; t++)
      for (int file = 1; file <= 8; file++)
        for (int rank = 1; rank <= 8; rank++)
          if (cells[file][rank] == (typeOrder[t] | colour)) PlacePiece((Piece)cells[file][rank], MakeSquare(file, rank));
  for (int i = 0; i < 4; i++)
    if (rights & (1u << i)) SetCastlingRook(i, kingSquare[i < 2 ? WHITE : BLACK], rooks[i]);
  castlingRights[0] = rights;
  XorCastlingKeys(hashKeyHistory[0], rights);
  enPassantSquare[0] = ep;
  if (ep != NO_EN_PASSANT) XorKey(hashKeyHistory[0], enPassantHashTable[FileOf(ep)]);
  sideToMove = (uint8_t)side;
  if (side == BLACK) XorKey(hashKeyHistory[0], movedHash);
  lastIrreversiblePly[0] = (int16_t)-(clock < FIFTY_MOVE_PLIES ? clock : FIFTY_MOVE_PLIES);
  firstMoveNumber = moveNumber;
}

// Sets up the position of a FEN text: piece placement, side to move, castling rights and
// en-passant square, and optionally the two move counters (the half-move clock starts the
// fifty-move count; the move number is kept for the writer). A malformed or impossible text is
// refused, the current position stays as it was, and the reason (a static text) goes to *reason
// when reason is not null.
bool SetupFen(const char *fen, const char **reason) {
  refusal = nullptr;
  bool ok = ReadFen(fen);
  if (reason) *reason = refusal;
  return ok;
}

// Reads and checks every field of the text; installs the position when all is well.
static bool ReadFen(const char *fen) {
  int start[6], end[6];
  int nrFields = SplitFields(fen, start, end, 6);
  if (nrFields < 4 || nrFields > 6) return Refuse("not four to six fields", fen);
  for (int f = 4; f < nrFields; f++)
    if (!IsCounter(fen, start[f], end[f])) return Refuse("move counter", fen);
  int cells[9][9] = {};  // [file][rank], 0 empty
  const char *p = fen + start[0];
  if (!ReadPlacement(p, cells, fen)) return false;
  if (p != fen + end[0]) return Refuse("more than eight ranks", fen);
  int side;
  p = fen + start[1];
  if (end[1] - start[1] == 1 && *p == 'w') side = WHITE;
  else if (end[1] - start[1] == 1 && *p == 'b') side = BLACK;
  else return Refuse("side to move", fen);
  if (IsKingAttacked(cells, side)) return Refuse("the side not to move is in check", fen);
  uint8_t rights;
  Square rooks[4];
  p = fen + start[2];
  if (!ReadCastlingRights(p, cells, &rights, rooks, fen)) return false;
  if (p != fen + end[2]) return Refuse("castling rights", fen);
  Square ep;
  p = fen + start[3];
  if (!ReadEnPassantSquare(p, cells, side, &ep, fen)) return false;
  if (p != fen + end[3]) return Refuse("en-passant square", fen);
  int clock = nrFields > 4 ? atoi(fen + start[4]) : 0;  // six digits at most, checked above
  int moveNumber = nrFields > 5 ? atoi(fen + start[5]) : 1;
  InstallPosition(cells, side, rights, rooks, ep, clock, moveNumber);
  return true;
}

// The FEN letter of a piece code: capitals for White ("N" for a white knight, "k" for a black
// king).
char FenLetter(Piece piece) {
  static const char letters[] = "pnbrqk";
  int kind = piece & PAWN ? 0 : piece & KNIGHT ? 1 : piece & BISHOP ? 2 : piece & ROOK ? 3 : piece & QUEEN ? 4 : 5;
  return (char)(piece & WHITE ? letters[kind] - 'a' + 'A' : letters[kind]);
}

// Writes the FEN text of the position on the board into fen: the placement from rank 8, the
// side to move, the castling rights, the en-passant square after every double step (whether or
// not a pawn can take there, so that the reader gives back the same key), the half-move clock
// and the move number. Example: after e2e4 from the start,
// "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1".
void WriteFen(char fen[FEN_SIZE]) {
  int n = 0;
  // Step 1. The placement, a run of empty squares as its length.
  for (int rank = 8; rank >= 1; rank--) {
    int empty = 0;
    for (int file = 1; file <= 8; file++) {
      uint8_t piece = board[MakeSquare(file, rank)];
      if (!piece) {
        empty++;
        continue;
      }
      if (empty) fen[n++] = (char)('0' + empty);
      empty = 0;
      fen[n++] = FenLetter(piece);
    }
    if (empty) fen[n++] = (char)('0' + empty);
    if (rank > 1) fen[n++] = '/';
  }
  // Step 2. Side, rights and en-passant square.
  fen[n++] = ' ';
  fen[n++] = sideToMove == WHITE ? 'w' : 'b';
  fen[n++] = ' ';
  // Rights with rooks off the corners (Chess960) are written as the rooks' files ("HAha").
  uint8_t rights = castlingRights[gamePly];
  bool normal = CastlingIsNormal();
  static const char letters[NR_CASTLINGS] = {'K', 'Q', 'k', 'q'};
  for (int i = 0; i < NR_CASTLINGS; i++)
    if (rights & (1u << i))
      fen[n++] = normal ? letters[i] : (char)((i < 2 ? 'A' : 'a') + FileOf(castlingPlan.rookFrom[i]) - 1);
  if (!rights) fen[n++] = '-';
  fen[n++] = ' ';
  Square ep = enPassantSquare[gamePly];
  if (ep == NO_EN_PASSANT) {
    fen[n++] = '-';
  } else {
    WriteSquareName(ep, fen + n);
    n += 2;
  }
  // Step 3. The clocks: a move number grows after each move of Black's from the first ply's.
  int firstSide = sideToMove ^ (gamePly & 1);
  int moveNumber = firstMoveNumber + (gamePly + (firstSide == BLACK ? 1 : 0)) / 2;
  snprintf(fen + n, FEN_SIZE - n, " %d %d", FiftyMoveCount(), moveNumber);
}
