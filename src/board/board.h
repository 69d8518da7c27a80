// The position: board cells, piece lists, side to move, per-ply history, and the fixed
// geometry tables that the generators walk.
// Folder board/, a foundation: the position, moves, their generation and text, and what both
// styles share (draw rules, the clock, the score scale). It includes nothing above it.
#pragma once

// includes
#include <cstdint>

#include "board/hash_keys.h"
#include "board/squares.h"

/*
 * The board is 12 rows of 16 cells. A square on the board is file + 16 * (rank + 1), with
 * file 1..8 for a..h and rank 1..8; every other cell holds OFF_BOARD:
 *
 *   row 11  . . . . . . . . . . . . . . . .      (all OFF_BOARD)
 *   row 10  . . . . . . . . . . . . . . . .
 *   row  9  . a8 b8 c8 d8 e8 f8 g8 h8 . . . . . . .     a8 = 145, h8 = 152
 *   ...
 *   row  2  . a1 b1 c1 d1 e1 f1 g1 h1 . . . . . . .     a1 =  33, h1 =  40
 *   row  1  . . . . . . . . . . . . . . . .
 *   row  0  . . . . . . . . . . . . . . . .
 *
 * Follow a rook on a4 (81) that steps -1: it lands on cell 80, column 0, which holds
 * OFF_BOARD, so the walk ends without any file test. A knight on a1 stepping -33 lands on
 * cell 0, also OFF_BOARD. Two border rows and seven border columns catch every step.
 *
 * Piece codes: one type bit plus the colour bit.
 *   bit 0 (1)   colour: 1 = White, 0 = Black
 *   bit 1 (2)   pawn        bit 4 (16)  rook
 *   bit 2 (4)   knight      bit 5 (32)  queen
 *   bit 3 (8)   bishop      bit 6 (64)  king
 *   bit 7 (128) OFF_BOARD marker, never part of a piece
 *
 * Move flags (one byte) and the MoveKind number each flag byte has in table entries:
 *   bit 0 (1)  double step        kind 1
 *   bit 1 (2)  short castling     kind 2
 *   bit 2 (4)  long castling      kind 3
 *   bit 3 (8)  en passant (always with 16: 24)   kind 4
 *   bit 4 (16) capture            kind 5
 *   bit 5 (32) promotion          kind 6 (48 with capture: kind 7); quiet move: kind 0
 */

// constants
constexpr uint8_t OFF_BOARD = 128;
constexpr int WHITE = 1;
constexpr int BLACK = 0;

constexpr uint8_t PAWN = 2;
constexpr uint8_t KNIGHT = 4;
constexpr uint8_t BISHOP = 8;
constexpr uint8_t ROOK = 16;
constexpr uint8_t QUEEN = 32;
constexpr uint8_t KING = 64;

constexpr uint8_t FLAG_DOUBLE_STEP = 1;
constexpr uint8_t FLAG_SHORT_CASTLING = 2;
constexpr uint8_t FLAG_LONG_CASTLING = 4;
constexpr uint8_t FLAG_EN_PASSANT = 8;
constexpr uint8_t FLAG_CAPTURE = 16;
constexpr uint8_t FLAG_PROMOTION = 32;

constexpr uint8_t CASTLE_WHITE_SHORT = 1;
constexpr uint8_t CASTLE_WHITE_LONG = 2;
constexpr uint8_t CASTLE_BLACK_SHORT = 4;
constexpr uint8_t CASTLE_BLACK_LONG = 8;
constexpr uint8_t CASTLING_FLAGS = FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING;
constexpr int NR_CASTLINGS = 4;  // one per right, numbered as the bits above (White short 0 .. Black long 3)

constexpr uint16_t NO_EN_PASSANT = 1;  // 0 already means "no target" in the pawn tables

constexpr uint16_t A1 = 33, B1 = 34, C1 = 35, D1 = 36, E1 = 37, F1 = 38, G1 = 39, H1 = 40;
constexpr uint16_t A8 = 145, B8 = 146, C8 = 147, D8 = 148, E8 = 149, F8 = 150, G8 = 151, H8 = 152;

constexpr int MAX_PIECES = 16;     // per colour
constexpr int MAX_MOVES = 256;     // working area of a generator; no position has more than 218
constexpr int MAX_SEARCH_PLY = 400;  // deepest line below a search root, quiescence included
// The plies a game may have: more than the longest game the fifty-move rule allows, which has
// fewer than 6000 moves (12000 plies).
constexpr int MAX_PLAYED_PLY = 12288;
// The capacity of the per-ply histories: a whole game and a search from its last ply.
constexpr int MAX_GAME_PLY = MAX_PLAYED_PLY + MAX_SEARCH_PLY + 8;

// types
typedef uint8_t Piece;

struct Move {
  Square from;
  Square to;
  Piece captured;
  Piece promotion;
  uint8_t flags;
};

struct MoveList {
  Move *moves;    // exactly count moves, owned by the caller; null when count is 0
  uint8_t count;
};

struct PieceEntry {
  Square square;
  Piece piece;
};

struct Checker {
  Square square;
  int16_t step;  // from the king towards a checking slider; 0 for a knight or pawn
};

// Where each castling of a position takes king and rook, numbered as the rights (White short
// 0, White long 1, Black short 2, Black long 3): the rook's start square, the destinations (the
// g or c file for the king, f or d for the rook), the squares that must be empty (all between
// king and destination and between rook and destination, those two pieces left out), the
// squares the king crosses (its destination included, its start left out unless it is the
// destination), and for every
// square the rights a move that leaves or enters it gives up. Fixed for a game once set up;
// the normal array has its rooks in the corners.
struct CastlingGeometry {
  Square rookFrom[NR_CASTLINGS];
  Square kingTo[NR_CASTLINGS];
  Square rookTo[NR_CASTLINGS];
  uint64_t mustBeEmpty[NR_CASTLINGS];
  uint64_t kingPath[NR_CASTLINGS];
  uint8_t lossBySquare[SQUARE_TABLE];
};

// The whole position of a thread with its game history (moves, keys, rights and the fifty-move
// count of every ply so far, for the repetition test), as one thread saves it and another loads
// it. The move texts stay behind: only the thread that plays the game reads them.
struct PositionRecord {
  uint8_t cells[BOARD_CELLS];
  PieceEntry pieceList[2][MAX_PIECES];
  uint8_t nrPieces[2];
  uint8_t pieceListIndex[SQUARE_TABLE];
  Square kingSquare[2];
  uint8_t sideToMove;
  int32_t materialSum[2];
  uint16_t pieceSquareSum[2];
  uint16_t gamePly;
  uint16_t movesRecorded;
  Square lastMoveTo;
  int32_t firstMoveNumber;
  uint64_t pieceBits[128];
  uint64_t colourBits[2];
  uint8_t castlingRights[MAX_GAME_PLY];
  uint16_t enPassantSquare[MAX_GAME_PLY];
  HashKey hashKeyHistory[MAX_GAME_PLY];
  int16_t lastIrreversiblePly[MAX_GAME_PLY];
  Move movesPlayed[MAX_GAME_PLY];
  CastlingGeometry castling;
};

// global state
// The position below is each thread's own (thread_local): the shell, the tools and the classic
// search use the main thread's, and every strong search thread loads a copy of it.
extern thread_local constinit uint8_t board[BOARD_CELLS];            // cell contents
extern thread_local constinit PieceEntry pieceList[2][MAX_PIECES];   // per colour, entries 0..nrPieces-1
extern thread_local constinit uint8_t nrPieces[2];
extern thread_local constinit uint8_t pieceListIndex[SQUARE_TABLE];  // list position of the piece on a square
extern thread_local constinit Square kingSquare[2];                  // 0 until a king is placed
extern thread_local constinit uint8_t sideToMove;                    // 1 White, 0 Black
extern thread_local constinit int32_t materialSum[2];                // material values, king included
extern thread_local constinit uint16_t pieceSquareSum[2];            // piece-square values, wrapping
extern thread_local constinit uint16_t gamePly;                      // plies since the start or set-up position
extern thread_local constinit uint16_t movesRecorded;                // plies holding a recorded move and text
extern thread_local constinit Square lastMoveTo;                     // destination of the last move made
extern thread_local constinit int32_t firstMoveNumber;               // the move number of ply 0 (a FEN's, else 1)

extern thread_local constinit uint8_t castlingRights[MAX_GAME_PLY];
extern thread_local constinit uint16_t enPassantSquare[MAX_GAME_PLY];
extern thread_local constinit HashKey hashKeyHistory[MAX_GAME_PLY];
extern thread_local constinit int16_t lastIrreversiblePly[MAX_GAME_PLY];   // below 0: the FEN's clock
extern thread_local constinit Move movesPlayed[MAX_GAME_PLY];
extern thread_local constinit char moveTexts[MAX_GAME_PLY][8];
extern thread_local constinit CastlingGeometry castlingPlan;
// True while the game is Chess960: positions are read with the castling fields of that game
// (rook files, KQkq as the outermost rooks) and the front ends write castling in its form.
extern bool chess960;

extern thread_local constinit int16_t pinDirection[SQUARE_TABLE];    // step from the own king to a pinned piece
extern thread_local constinit Checker checkers[2];
extern thread_local constinit uint8_t nrCheckers;                    // may exceed 2 in set-up positions

extern const int16_t knightSteps[8];
extern const int16_t diagonalSteps[4];
extern const int16_t orthogonalSteps[4];
extern const int16_t pawnCaptureSteps[2][2];

extern Square knightTargets[SQUARE_TABLE][8];         // packed to the front, 0 after the last
extern Square pawnPushes[2][SQUARE_TABLE][2];         // single, double (0 when none)
extern int16_t pawnCaptures[2][SQUARE_TABLE][2];      // 0 when off the board
extern char pieceLetters[256];

extern uint8_t squareToNumber[SQUARE_TABLE];
extern Square numberToSquare[64];
extern uint8_t pieceToPromotionNumber[128];
extern const uint8_t promotionNumberToType[4];
extern uint8_t flagsToKind[64];
extern const uint8_t kindToFlags[8];

// operations
inline bool IsSameMove(const Move &a, const Move &b) {
  return a.from == b.from && a.to == b.to && a.captured == b.captured &&
         a.promotion == b.promotion && a.flags == b.flags;
}
// Toggles in a key the keys of the castling rights that are set in `rights`.
inline void XorCastlingKeys(HashKey &key, uint8_t rights) {
  if (rights & CASTLE_WHITE_SHORT) XorKey(key, castlingHashTable[WHITE][0]);
  if (rights & CASTLE_WHITE_LONG) XorKey(key, castlingHashTable[WHITE][1]);
  if (rights & CASTLE_BLACK_SHORT) XorKey(key, castlingHashTable[BLACK][0]);
  if (rights & CASTLE_BLACK_LONG) XorKey(key, castlingHashTable[BLACK][1]);
}

// The castling number (0..3) of a castling move of colour s.
inline int CastlingIndex(const Move &m, int s) { return (s ? 0 : 2) + ((m.flags & FLAG_LONG_CASTLING) ? 1 : 0); }

// The square that a move's coordinates name as its destination: in Chess960 a castling king
// takes its own rook (e1h1), elsewhere the move's own destination (e1g1).
inline Square CoordinateTarget(const Move &m) {
  if (!chess960 || !(m.flags & CASTLING_FLAGS)) return m.to;
  return castlingPlan.rookFrom[CastlingIndex(m, RankOf(m.from) == 1 ? WHITE : BLACK)];
}

void ResetBoard();
void SetCastlingRook(int index, Square king, Square rook);
bool CastlingIsNormal();
bool GrantOuterCastlingRights(int colour);
void BuildMoveTables();
void BuildPieceLetters();
void BuildPackingTables();
bool PlacePiece(Piece piece, Square square);
void SetupStartPosition();
bool BoardStructureIsConsistent();
void SavePosition(PositionRecord &record);
void LoadPosition(const PositionRecord &record);
bool BoardIsConsistent();
