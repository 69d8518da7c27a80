// Playing and taking back moves, with every derived value of the position kept up to date
// incrementally: lists, king squares, material and piece-square sums, castling rights, the
// en-passant square, the 50-move bookkeeping, the key and the game record.
#include "board/make_move.h"

#include <cassert>

#include "board/bitboards.h"
#include "board/move_text.h"
#include "board/position_values.h"

// Every code that reaches these two is one of the twelve pieces (a legal move's mover, victim
// or promotion piece, or a castling rook), so its rows are never null.
static inline int T(uint8_t piece, Square square) { return pieceSquares[piece][square]; }

static inline void XorPieceKey(HashKey &k, uint8_t piece, Square square) {
  XorKey(k, pieceKeys[piece][square]);
}

// Takes the victim on square v out of colour o's list: the last entry fills its place.
static inline void RemoveFromList(int o, Square v) {
  int i = pieceListIndex[v];
  int last = --nrPieces[o];
  pieceList[o][i] = pieceList[o][last];
  pieceListIndex[pieceList[o][i].square] = (uint8_t)i;
}

static inline void AppendToList(int o, Square v, Piece piece) {
  int n = nrPieces[o]++;
  pieceList[o][n].square = v;
  pieceList[o][n].piece = piece;
  pieceListIndex[v] = (uint8_t)n;
}

// Both rights of a colour, given up when its king moves, by piece code; the rights a square
// gives up when a move leaves or enters it are the castling geometry's.
struct KingRightLosses {
  uint8_t byPiece[128];
};

// Fills the loss table at compile time.
static constexpr KingRightLosses BuildKingRightLosses() {
  KingRightLosses t{};
  t.byPiece[KING | WHITE] = CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG;
  t.byPiece[KING | BLACK] = CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG;
  return t;
}

static constexpr KingRightLosses kingRightLosses = BuildKingRightLosses();

// The castling rights after move m of piece x: a right goes when its rook's square is left or
// entered, or when its king moves. Each lost right takes its key out of k.
static inline uint8_t RightsAfterMove(uint8_t rights, const Move &m, uint8_t x, HashKey &k) {
  if (!rights) return rights;
  uint8_t lost = (uint8_t)((castlingPlan.lossBySquare[m.from] | castlingPlan.lossBySquare[m.to] |
                            kingRightLosses.byPiece[x]) & rights);
  if (lost) {
    XorCastlingKeys(k, lost);
    rights = (uint8_t)(rights & ~lost);
  }
  return rights;
}

// Takes the piece that move m captures (en passant included) off the board of colour o: cell,
// square sets, list, material, piece-square sum and key.
static inline void TakeVictim(const Move &m, int o, HashKey &k) {
  if (m.flags & FLAG_EN_PASSANT) {
    Square v = pawnPushes[o][m.to][0];
    uint8_t y = board[v];
    materialSum[o] -= pieceValue[y];
    board[v] = 0;
    TogglePieceBits(y, squareBit[v]);
    RemoveFromList(o, v);
    pieceSquareSum[o] = (uint16_t)(pieceSquareSum[o] - T((uint8_t)(o | PAWN), v));
    XorPieceKey(k, (uint8_t)(o | PAWN), v);
  } else if (m.flags & FLAG_CAPTURE) {
    uint8_t y = board[m.to];
    materialSum[o] -= pieceValue[y];
    TogglePieceBits(y, squareBit[m.to]);
    RemoveFromList(o, m.to);
    pieceSquareSum[o] = (uint16_t)(pieceSquareSum[o] - (T(y, m.to) + captureBonus));
    XorPieceKey(k, y, m.to);
  }
}

// Lifts the king and rook of castling `index` of colour s off from their squares `kingFrom`
// and `rookFrom` and puts them on `kingTo` and `rookTo` (either may be where it was, or where the
// other was): cells, square sets, list entries and king square. The keys and sums are the
// callers'.
static inline void ShiftKingAndRook(int s, Square kingFrom, Square rookFrom, Square kingTo, Square rookTo) {
  uint8_t king = (uint8_t)(s | KING), rook = (uint8_t)(s | ROOK);
  int ki = pieceListIndex[kingFrom], ri = pieceListIndex[rookFrom];
  TogglePieceBits(king, squareBit[kingFrom] ^ squareBit[kingTo]);
  TogglePieceBits(rook, squareBit[rookFrom] ^ squareBit[rookTo]);
  board[kingFrom] = 0;
  board[rookFrom] = 0;
  pieceListIndex[kingFrom] = 0;
  pieceListIndex[rookFrom] = 0;
  board[kingTo] = king;
  board[rookTo] = rook;
  pieceList[s][ki].square = kingTo;
  pieceList[s][ri].square = rookTo;
  pieceListIndex[kingTo] = (uint8_t)ki;
  pieceListIndex[rookTo] = (uint8_t)ri;
  kingSquare[s] = kingTo;
}

// The castling term and the rook's and king's piece-square change of castling `index` of colour
// s from king square `kingFrom`, as one wrapping sum.
static inline uint16_t CastlingSumChange(int s, int index, Square kingFrom) {
  uint8_t king = (uint8_t)(s | KING), rook = (uint8_t)(s | ROOK);
  Square kingTo = castlingPlan.kingTo[index], rookFrom = castlingPlan.rookFrom[index], rookTo = castlingPlan.rookTo[index];
  int incentive = (index & 1) ? castlingIncentive / 2 : castlingIncentive;
  return (uint16_t)(incentive + T(rook, rookTo) - T(rook, rookFrom) + T(king, kingTo) - T(king, kingFrom));
}

// Plays the castling move m of colour s: king and rook to their destinations with their keys
// and the castling term of the piece-square sum.
static inline void Castle(const Move &m, int s, HashKey &k) {
  int index = CastlingIndex(m, s);
  Square rookFrom = castlingPlan.rookFrom[index], rookTo = castlingPlan.rookTo[index];
  uint8_t king = (uint8_t)(s | KING), rook = (uint8_t)(s | ROOK);
  pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] + CastlingSumChange(s, index, m.from));
  XorPieceKey(k, king, m.from);
  XorPieceKey(k, king, m.to);
  XorPieceKey(k, rook, rookFrom);
  XorPieceKey(k, rook, rookTo);
  ShiftKingAndRook(s, m.from, rookFrom, m.to, rookTo);
}

// Turns the pawn x of colour s on m.from into the promotion piece before it moves.
static inline void PromotePawn(const Move &m, int s, uint8_t x, HashKey &k) {
  uint8_t q = m.promotion;
  uint8_t pawn = (uint8_t)(s | PAWN);
  materialSum[s] += pieceValue[q] - pieceValue[x];
  board[m.from] = q;
  pieceBits[pawn] ^= squareBit[m.from];
  pieceBits[q] ^= squareBit[m.from];
  pieceList[s][pieceListIndex[m.from]].piece = q;
  pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] + T(q, m.to) - T(pawn, m.to));
  XorPieceKey(k, q, m.to);
  XorPieceKey(k, pawn, m.to);
}

// Plays a move of the side to move. The move must be legal in this position.
void MakeMove(const Move &m) {
  int p = gamePly;
  int s = sideToMove;
  int o = s ^ 1;
  uint8_t x = board[m.from];

  // Step 1. Game record: the text is written only when another move is made at this ply.
  lastMoveTo = m.to;
  if (!(p < movesRecorded && IsSameMove(movesPlayed[p], m))) {
    RecordMoveText(p, m);
    movesPlayed[p] = m;
    movesRecorded = (uint16_t)(p + 1);
  }

  // Step 2. The new ply starts from the old one.
  int n = p + 1;
  gamePly = (uint16_t)n;
  HashKey k = hashKeyHistory[p];
  lastIrreversiblePly[n] = ((x & PAWN) || m.captured) ? (int16_t)n : lastIrreversiblePly[p];

  // Steps 3 to 8 for castling: king and rook move together, then the rights go.
  if (m.flags & CASTLING_FLAGS) {
    Castle(m, s, k);
    castlingRights[n] = RightsAfterMove(castlingRights[p], m, x, k);
  } else {
    // Step 3. The mover leaves its square.
    pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] + T(x, m.to) - T(x, m.from));
    XorPieceKey(k, x, m.from);
    XorPieceKey(k, x, m.to);

    // Step 4. The king square, then the rights lost through the rooks' squares or a king move.
    if (x & KING) kingSquare[s] = m.to;
    castlingRights[n] = RightsAfterMove(castlingRights[p], m, x, k);

    // Step 5. Captures.
    TakeVictim(m, o, k);

    // Step 6. Promotion: the pawn becomes the new piece before it moves.
    if (m.flags & FLAG_PROMOTION) PromotePawn(m, s, x, k);

    // Step 7. Move the piece.
    int i = pieceListIndex[m.from];
    pieceList[s][i].square = m.to;
    TogglePieceBits(board[m.from], squareBit[m.from] | squareBit[m.to]);
    board[m.to] = board[m.from];
    board[m.from] = 0;
    pieceListIndex[m.to] = (uint8_t)i;
    pieceListIndex[m.from] = 0;
  }

  // Step 8. En-passant square of the new ply, and the old one's key removed.
  if (m.flags & FLAG_DOUBLE_STEP) {
    enPassantSquare[n] = pawnPushes[s][m.from][0];
    XorKey(k, enPassantHashTable[m.from & 15]);
  } else {
    enPassantSquare[n] = NO_EN_PASSANT;
  }
  if (enPassantSquare[p] != NO_EN_PASSANT) XorKey(k, enPassantHashTable[enPassantSquare[p] & 15]);

  // Step 9. Side to move and key.
  XorKey(k, movedHash);
  sideToMove = (uint8_t)o;
  hashKeyHistory[n] = k;
  assert(BoardStructureIsConsistent());
}

// Takes back the move that led to the current ply; key, rights and en-passant square come
// back by stepping the ply back.
void UnmakeMove() {
  int L = gamePly;
  const Move m = movesPlayed[L - 1];  // a copy: the stores below need not be checked against it
  gamePly = (uint16_t)(L - 1);
  lastMoveTo = L - 1 == 0 ? 0 : movesPlayed[L - 2].to;
  int s = sideToMove ^ 1;
  int o = s ^ 1;
  sideToMove = (uint8_t)s;

  if (m.flags & CASTLING_FLAGS) {
    int index = CastlingIndex(m, s);
    ShiftKingAndRook(s, m.to, castlingPlan.rookTo[index], m.from, castlingPlan.rookFrom[index]);
    pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] - CastlingSumChange(s, index, m.from));
    assert(BoardStructureIsConsistent());
    return;
  }

  int i = pieceListIndex[m.to];
  pieceListIndex[m.from] = (uint8_t)i;
  pieceList[s][i].square = m.from;
  TogglePieceBits(board[m.to], squareBit[m.from] | squareBit[m.to]);
  board[m.from] = board[m.to];
  pieceListIndex[m.to] = 0;
  board[m.to] = 0;
  uint8_t x = board[m.from];
  if (x & KING) kingSquare[s] = m.from;

  if (m.flags & FLAG_PROMOTION) {
    uint8_t pawn = (uint8_t)(s | PAWN);
    materialSum[s] += pieceValue[pawn] - pieceValue[x];
    board[m.from] = pawn;
    pieceBits[x] ^= squareBit[m.from];
    pieceBits[pawn] ^= squareBit[m.from];
    pieceList[s][i].piece = pawn;
    pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] + T(pawn, m.to) - T(x, m.to));
    x = pawn;
  }

  if (m.flags & FLAG_EN_PASSANT) {
    Square v = pawnPushes[o][m.to][0];
    uint8_t y = m.captured;
    materialSum[o] += pieceValue[y];
    board[v] = y;
    TogglePieceBits(y, squareBit[v]);
    AppendToList(o, v, y);
    pieceSquareSum[o] = (uint16_t)(pieceSquareSum[o] + T((uint8_t)(o | PAWN), v));
  } else if (m.flags & FLAG_CAPTURE) {
    uint8_t y = m.captured;
    materialSum[o] += pieceValue[y];
    board[m.to] = y;
    TogglePieceBits(y, squareBit[m.to]);
    AppendToList(o, m.to, y);
    pieceSquareSum[o] = (uint16_t)(pieceSquareSum[o] + captureBonus + T(y, m.to));
  }

  pieceSquareSum[s] = (uint16_t)(pieceSquareSum[s] + T(x, m.from) - T(x, m.to));
  assert(BoardStructureIsConsistent());
}

// Passes the turn without a move (the strong search's null move): a new ply with the same
// castling rights and no en-passant square, from which the fifty-move count and the repetition
// test start afresh (no repetition reaches back across a null move).
void MakeNullMove() {
  int p = gamePly, n = p + 1;
  HashKey k = hashKeyHistory[p];
  if (enPassantSquare[p] != NO_EN_PASSANT) XorKey(k, enPassantHashTable[enPassantSquare[p] & 15]);
  XorKey(k, movedHash);
  castlingRights[n] = castlingRights[p];
  enPassantSquare[n] = NO_EN_PASSANT;
  lastIrreversiblePly[n] = (int16_t)n;
  hashKeyHistory[n] = k;
  gamePly = (uint16_t)n;
  sideToMove ^= 1;
}

// Takes back the null move that led to the current ply.
void UnmakeNullMove() {
  gamePly = (uint16_t)(gamePly - 1);
  sideToMove ^= 1;
}
