// The position's storage, the reset, the geometry and packing tables, piece placement, the
// start position and the consistency check.
#include "board/board.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/bitboards.h"
#include "board/position_values.h"

thread_local constinit uint8_t board[BOARD_CELLS];
thread_local constinit PieceEntry pieceList[2][MAX_PIECES];
thread_local constinit uint8_t nrPieces[2];
thread_local constinit uint8_t pieceListIndex[SQUARE_TABLE];
thread_local constinit Square kingSquare[2];
thread_local constinit uint8_t sideToMove;
thread_local constinit int32_t materialSum[2];
thread_local constinit uint16_t pieceSquareSum[2];
thread_local constinit uint16_t gamePly;
thread_local constinit uint16_t movesRecorded;
thread_local constinit Square lastMoveTo;
thread_local constinit int32_t firstMoveNumber = 1;

thread_local constinit uint8_t castlingRights[MAX_GAME_PLY];
thread_local constinit uint16_t enPassantSquare[MAX_GAME_PLY];
thread_local constinit HashKey hashKeyHistory[MAX_GAME_PLY];
thread_local constinit int16_t lastIrreversiblePly[MAX_GAME_PLY];
thread_local constinit Move movesPlayed[MAX_GAME_PLY];
thread_local constinit char moveTexts[MAX_GAME_PLY][8];
thread_local constinit CastlingGeometry castlingPlan;
bool chess960;

thread_local constinit int16_t pinDirection[SQUARE_TABLE];
thread_local constinit Checker checkers[2];
thread_local constinit uint8_t nrCheckers;

const int16_t knightSteps[8] = {33, 31, -31, -33, 18, -14, 14, -18};
const int16_t diagonalSteps[4] = {17, 15, -15, -17};
const int16_t orthogonalSteps[4] = {16, -16, 1, -1};
const int16_t pawnCaptureSteps[2][2] = {{-15, -17}, {17, 15}};

Square knightTargets[SQUARE_TABLE][8];
Square pawnPushes[2][SQUARE_TABLE][2];
int16_t pawnCaptures[2][SQUARE_TABLE][2];
char pieceLetters[256];

uint8_t squareToNumber[SQUARE_TABLE];
Square numberToSquare[64];
uint8_t pieceToPromotionNumber[128];
const uint8_t promotionNumberToType[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
uint8_t flagsToKind[64];
const uint8_t kindToFlags[8] = {0, 1, 2, 4, 24, 16, 32, 48};

static bool IsBoardSquare(int s) { return s >= 0 && s < BOARD_CELLS && board[s] != OFF_BOARD; }
static uint64_t RankSpan(Square a, Square b);

// The squares of one rank from a to b, both included, as a square set (a1 bit 0, h8 bit 63;
// worked out here, as the reset may come before the square sets' tables are built).
static uint64_t RankSpan(Square a, Square b) {
  uint64_t span = 0;
  for (Square s = a < b ? a : b; s <= (a < b ? b : a); s++) span |= 1ull << ((RankOf(s) - 1) * 8 + FileOf(s) - 1);
  return span;
}

// Makes the rook on `rook` the one of castling `index` (0..3, as the rights) for the king on
// `king`, on their back rank: its destinations, the squares to be empty and crossed, and the
// square whose leaving or entering gives the right up.
void SetCastlingRook(int index, Square king, Square rook) {
  bool isShort = (index & 1) == 0;
  int rank = RankOf(king);
  Square kingTo = MakeSquare(isShort ? 7 : 3, rank), rookTo = MakeSquare(isShort ? 6 : 4, rank);
  uint8_t right = (uint8_t)(1u << index);
  for (int s = 0; s < SQUARE_TABLE; s++) castlingPlan.lossBySquare[s] &= (uint8_t)~right;
  castlingPlan.lossBySquare[rook] |= right;
  castlingPlan.rookFrom[index] = rook;
  castlingPlan.kingTo[index] = kingTo;
  castlingPlan.rookTo[index] = rookTo;
  uint64_t kingBit = RankSpan(king, king), rookBit = RankSpan(rook, rook);
  castlingPlan.mustBeEmpty[index] = (RankSpan(king, kingTo) | RankSpan(rook, rookTo)) & ~kingBit & ~rookBit;
  castlingPlan.kingPath[index] = (RankSpan(king, kingTo) & ~kingBit) | RankSpan(kingTo, kingTo);
}

// Empties the position: every cell off the board, the 64 squares empty, White to move, no
// pieces, no castling rights, no en-passant square, ply 0 (move 1) with a zero key.
void ResetBoard() {
  memset(board, OFF_BOARD, sizeof board);
  for (int rank = 1; rank <= 8; rank++)
    for (int file = 1; file <= 8; file++) board[MakeSquare(file, rank)] = 0;
  sideToMove = WHITE;
  nrPieces[0] = nrPieces[1] = 0;
  memset(pieceListIndex, 0, sizeof pieceListIndex);
  memset(pieceBits, 0, sizeof pieceBits);
  colourBits[0] = colourBits[1] = 0;
  kingSquare[0] = kingSquare[1] = 0;
  gamePly = 0;
  movesRecorded = 0;
  enPassantSquare[0] = NO_EN_PASSANT;
  castlingRights[0] = 0;
  hashKeyHistory[0] = HashKey{0, 0};
  lastIrreversiblePly[0] = 0;
  materialSum[0] = materialSum[1] = 0;
  pieceSquareSum[0] = pieceSquareSum[1] = 0;  // the sum over two empty lists
  lastMoveTo = 0;
  firstMoveNumber = 1;
  SetCastlingRook(0, E1, H1);
  SetCastlingRook(1, E1, A1);
  SetCastlingRook(2, E8, H8);
  SetCastlingRook(3, E8, A8);
}

// True when every castling right held has the normal array's king and rook squares (king on
// the e-file, rooks in the corners), so that castling means what it means in normal chess.
bool CastlingIsNormal() {
  static const Square corners[NR_CASTLINGS] = {H1, A1, H8, A8}, kings[NR_CASTLINGS] = {E1, E1, E8, E8};
  for (int i = 0; i < NR_CASTLINGS; i++)
    if ((castlingRights[gamePly] & (1u << i)) && (castlingPlan.rookFrom[i] != corners[i] || kingSquare[i < 2 ? WHITE : BLACK] != kings[i]))
      return false;
  return true;
}

// Gives the king of `colour` on its back rank the Chess960 rights towards the outermost own rook
// of that rank on each side of it, with their keys (the rights held already stay). False when
// the king is not on its back rank.
bool GrantOuterCastlingRights(int colour) {
  int rank = colour == WHITE ? 1 : 8;
  Square king = kingSquare[colour];
  if (!king || RankOf(king) != rank) return false;
  for (int wing = 0; wing < 2; wing++) {  // 0 towards the h-file, 1 towards the a-file
    int index = (colour == WHITE ? 0 : 2) + wing, step = wing == 0 ? -1 : 1;
    for (int file = wing == 0 ? 8 : 1; file != FileOf(king); file += step) {
      Square s = MakeSquare(file, rank);
      if (board[s] != (ROOK | colour)) continue;
      if (!(castlingRights[gamePly] & (1u << index))) {
        SetCastlingRook(index, king, s);
        castlingRights[gamePly] |= (uint8_t)(1u << index);
        XorKey(hashKeyHistory[gamePly], castlingHashTable[colour][wing]);
      }
      break;
    }
  }
  return true;
}

// Builds the square sets' tables, then knight targets and pawn tables from the OFF_BOARD cells of
// an empty board, so it must run right after a reset.
void BuildMoveTables() {
  memset(knightTargets, 0, sizeof knightTargets);
  memset(pawnPushes, 0, sizeof pawnPushes);
  memset(pawnCaptures, 0, sizeof pawnCaptures);
  BuildBitTables();
  for (int s = 0; s < SQUARE_TABLE; s++) {
    if (board[s] != 0) continue;
    int n = 0;
    for (int k = 0; k < 8; k++)
      if (IsBoardSquare(s + knightSteps[k])) knightTargets[s][n++] = (Square)(s + knightSteps[k]);
  }
  for (int s = 0; s < SQUARE_TABLE; s++) {
    if (board[s] != 0) continue;
    int rank = RankOf((Square)s);
    pawnPushes[WHITE][s][0] = (Square)(s + 16);
    pawnPushes[WHITE][s][1] = rank == 2 ? (Square)(s + 32) : 0;
    pawnPushes[BLACK][s][0] = (Square)(s - 16);
    pawnPushes[BLACK][s][1] = rank == 7 ? (Square)(s - 32) : 0;
  }
  for (int s = 0; s < SQUARE_TABLE; s++) {
    if (board[s] != 0) continue;
    int rank = RankOf((Square)s);
    for (int k = 0; k < 2; k++) {
      if (rank <= 7 && IsBoardSquare(s + pawnCaptureSteps[WHITE][k]))
        pawnCaptures[WHITE][s][k] = (int16_t)(s + pawnCaptureSteps[WHITE][k]);
      if (rank >= 2 && IsBoardSquare(s + pawnCaptureSteps[BLACK][k]))
        pawnCaptures[BLACK][s][k] = (int16_t)(s + pawnCaptureSteps[BLACK][k]);
    }
  }
}

// Every piece is written without a letter: a blank for the twelve piece codes, '#' elsewhere.
void BuildPieceLetters() {
  static const int codes[12] = {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65};
  memset(pieceLetters, '#', sizeof pieceLetters);
  for (int i = 0; i < 12; i++) pieceLetters[codes[i]] = ' ';
}

// Tables that pack a move into the 32-bit word of a table entry and unpack it again.
void BuildPackingTables() {
  memset(squareToNumber, 0, sizeof squareToNumber);
  for (int file = 1; file <= 8; file++) {
    for (int rank = 1; rank <= 8; rank++) {
      int n = 8 * (file - 1) + (rank - 1);
      squareToNumber[MakeSquare(file, rank)] = (uint8_t)n;
      numberToSquare[n] = MakeSquare(file, rank);
    }
  }
  for (int code = 0; code < 128; code++) {
    uint8_t number = 0;
    if (code & KNIGHT) number = 0;
    else if (code & BISHOP) number = 1;
    else if (code & ROOK) number = 2;
    else if (code & QUEEN) number = 3;
    pieceToPromotionNumber[code] = number;
  }
  memset(flagsToKind, 0, sizeof flagsToKind);
  for (int kind = 0; kind < 8; kind++) flagsToKind[kindToFlags[kind]] = (uint8_t)kind;
}

// Puts a piece on an empty board square and brings lists, king square, material and key up to
// date. A colour holds at most 16 pieces: a 17th is refused with a message and false.
bool PlacePiece(Piece piece, Square square) {
  int c = piece & 1;
  int n = nrPieces[c];
  if (n >= MAX_PIECES) {
    printf("ERROR: %s already has %d pieces, %c%d not placed\n", c ? "White" : "Black",
           MAX_PIECES, FileOf(square) | 0x60, RankOf(square));
    return false;
  }
  board[square] = piece;
  TogglePieceBits(piece, squareBit[square]);
  pieceListIndex[square] = (uint8_t)n;
  pieceList[c][n].square = square;
  pieceList[c][n].piece = piece;
  nrPieces[c] = (uint8_t)(n + 1);
  if (piece & KING) kingSquare[c] = square;
  materialSum[c] += pieceValue[piece];
  HashKey *keys = GetHashTable(piece);
  if (keys) XorKey(hashKeyHistory[gamePly], keys[square]);
  return true;
}

// Places the 32 pieces in the order that fixes the piece lists (knights, bishops, rooks,
// queen, king, pawns a to h), then grants all four castling rights.
void SetupStartPosition() {
  static const Piece backRank[8] = {KNIGHT, KNIGHT, BISHOP, BISHOP, ROOK, ROOK, QUEEN, KING};
  static const int backFile[8] = {2, 7, 3, 6, 1, 8, 4, 5};
  for (int colour = WHITE; colour >= BLACK; colour--) {
    int rank = colour == WHITE ? 1 : 8;
    int pawnRank = colour == WHITE ? 2 : 7;
    for (int i = 0; i < 8; i++) PlacePiece(backRank[i] | colour, MakeSquare(backFile[i], rank));
    for (int file = 1; file <= 8; file++) PlacePiece(PAWN | colour, MakeSquare(file, pawnRank));
  }
  castlingRights[gamePly] = CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG;
  XorCastlingKeys(hashKeyHistory[gamePly], castlingRights[gamePly]);
}

// Recomputes lists, king squares, square sets and key from the cells and compares them with the
// incremental values. Material is left out: piece values may change during a game, so the sums
// hold the values the pieces had when they came on the board. Asserted after every move.
bool BoardStructureIsConsistent() {
  HashKey key = {0, 0};
  int seen[2] = {0, 0};
  for (int s = 0; s < SQUARE_TABLE; s++) {
    uint8_t cell = board[s];
    if (cell == 0 || cell == OFF_BOARD) continue;
    int c = cell & 1;
    int i = pieceListIndex[s];
    if (i >= nrPieces[c] || pieceList[c][i].square != s || pieceList[c][i].piece != cell)
      return false;
    if ((cell & KING) && kingSquare[c] != s) return false;
    if (cell > OFF_BOARD || !pieceKeys[cell]) return false;  // no piece code: beyond the tables, or no keys
    XorKey(key, pieceKeys[cell][s]);
    seen[c]++;
  }
  for (int c = 0; c < 2; c++) {
    if (seen[c] != nrPieces[c]) return false;
    if (kingSquare[c] != 0 && board[kingSquare[c]] != (KING | c)) return false;
  }
  XorCastlingKeys(key, castlingRights[gamePly]);
  if (enPassantSquare[gamePly] != NO_EN_PASSANT)
    XorKey(key, enPassantHashTable[FileOf(enPassantSquare[gamePly])]);
  if (sideToMove == BLACK) XorKey(key, movedHash);
  if (!BitsMatchBoard()) return false;
  return IsSameKey(key, hashKeyHistory[gamePly]);
}

// The structural check, and the material sums recomputed from the piece lists with the current
// piece values (the piece-square sums carry castling and capture terms, so they are not
// compared). Used by tests, which keep the values fixed.
bool BoardIsConsistent() {
  if (!BoardStructureIsConsistent()) return false;
  for (int c = 0; c < 2; c++) {
    int32_t material = 0;
    for (int i = 0; i < nrPieces[c]; i++) material += pieceValue[pieceList[c][i].piece];
    if (material != materialSum[c]) return false;
  }
  return true;
}

// Copies the calling thread's position, game history included, into `record`.
void SavePosition(PositionRecord &r) {
  memcpy(r.cells, board, sizeof board);
  memcpy(r.pieceList, pieceList, sizeof pieceList);
  memcpy(r.nrPieces, nrPieces, sizeof nrPieces);
  memcpy(r.pieceListIndex, pieceListIndex, sizeof pieceListIndex);
  memcpy(r.kingSquare, kingSquare, sizeof kingSquare);
  r.sideToMove = sideToMove;
  memcpy(r.materialSum, materialSum, sizeof materialSum);
  memcpy(r.pieceSquareSum, pieceSquareSum, sizeof pieceSquareSum);
  r.gamePly = gamePly;
  r.movesRecorded = movesRecorded;
  r.lastMoveTo = lastMoveTo;
  r.firstMoveNumber = firstMoveNumber;
  memcpy(r.pieceBits, pieceBits, sizeof pieceBits);
  memcpy(r.colourBits, colourBits, sizeof colourBits);
  memcpy(r.castlingRights, castlingRights, sizeof castlingRights);
  memcpy(r.enPassantSquare, enPassantSquare, sizeof enPassantSquare);
  memcpy(r.hashKeyHistory, hashKeyHistory, sizeof hashKeyHistory);
  memcpy(r.lastIrreversiblePly, lastIrreversiblePly, sizeof lastIrreversiblePly);
  memcpy(r.movesPlayed, movesPlayed, sizeof movesPlayed);
  r.castling = castlingPlan;
}

// Makes a saved position the calling thread's own, with the pins and checks of its side to move.
void LoadPosition(const PositionRecord &r) {
  memcpy(board, r.cells, sizeof board);
  memcpy(pieceList, r.pieceList, sizeof pieceList);
  memcpy(nrPieces, r.nrPieces, sizeof nrPieces);
  memcpy(pieceListIndex, r.pieceListIndex, sizeof pieceListIndex);
  memcpy(kingSquare, r.kingSquare, sizeof kingSquare);
  sideToMove = r.sideToMove;
  memcpy(materialSum, r.materialSum, sizeof materialSum);
  memcpy(pieceSquareSum, r.pieceSquareSum, sizeof pieceSquareSum);
  gamePly = r.gamePly;
  movesRecorded = r.movesRecorded;
  lastMoveTo = r.lastMoveTo;
  firstMoveNumber = r.firstMoveNumber;
  memcpy(pieceBits, r.pieceBits, sizeof pieceBits);
  memcpy(colourBits, r.colourBits, sizeof colourBits);
  memcpy(castlingRights, r.castlingRights, sizeof castlingRights);
  memcpy(enPassantSquare, r.enPassantSquare, sizeof enPassantSquare);
  memcpy(hashKeyHistory, r.hashKeyHistory, sizeof hashKeyHistory);
  memcpy(lastIrreversiblePly, r.lastIrreversiblePly, sizeof lastIrreversiblePly);
  memcpy(movesPlayed, r.movesPlayed, sizeof movesPlayed);
  castlingPlan = r.castling;
  ComputePinsAndChecks();
}
