// The training data of the neural evaluation: positions packed into 32-byte records with their
// search score, the game's result and the side to move, kept in flat `.mvd` files that can be
// concatenated and appended to (no header).
#pragma once

// includes
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/*
 * One record, little-endian:
 *   bytes  0-7   occupancy: bit i set when square i holds a piece (a1 = 0, b1 = 1, ..., h8 = 63)
 *   bytes  8-23  pieces: a nibble per set bit of occupancy in increasing square order, low
 *                nibble first; nibble = colour << 3 | kind (colour 0 White, 1 Black; kind 1 pawn,
 *                2 knight, 3 bishop, 4 rook, 5 queen, 6 king); unused nibbles 0
 *   bytes 24-25  score: int16, the search score in centipawns from White's point of view
 *   byte  26     result from White's point of view: 0 Black won, 1 draw, 2 White won
 *   byte  27     side to move: 0 White, 1 Black
 *   bytes 28-29  ply: uint16, the game ply of the position
 *   bytes 30-31  reserved, 0
 * Example: the start position has occupancy 0xFFFF00000000FFFF; its first nibbles are 4 2 3 5
 * 6 3 2 4 (White's rook a1 to rook h1), then eight 1s (White's pawns), then eight 9s (Black's
 * pawns) and C A B D E B A C (Black's pieces a8 to h8).
 */

// constants
constexpr size_t PACKED_POSITION_BYTES = 32;
constexpr int PACKED_MAX_PIECES = 32;
constexpr uint8_t PACKED_WHITE = 0;
constexpr uint8_t PACKED_BLACK = 1;
constexpr uint8_t PACKED_PAWN = 1;
constexpr uint8_t PACKED_KNIGHT = 2;
constexpr uint8_t PACKED_BISHOP = 3;
constexpr uint8_t PACKED_ROOK = 4;
constexpr uint8_t PACKED_QUEEN = 5;
constexpr uint8_t PACKED_KING = 6;
constexpr uint8_t RESULT_BLACK_WON = 0;
constexpr uint8_t RESULT_DRAW = 1;
constexpr uint8_t RESULT_WHITE_WON = 2;

// types
struct PackedPosition {
  uint64_t occupancy;
  uint8_t pieces[16];
  int16_t score;
  uint8_t result;
  uint8_t sideToMove;
  uint16_t ply;
  uint16_t reserved;
};
static_assert(sizeof(PackedPosition) == PACKED_POSITION_BYTES, "a record is 32 bytes without padding");

// One piece of an unpacked record: colour and kind as in the record, square 0 (a1) .. 63 (h8).
struct PackedPiece {
  uint8_t colour;
  uint8_t kind;
  uint8_t square;
};

// operations
PackedPosition PackPosition(int whiteScore, uint8_t result);
int UnpackPosition(const PackedPosition &position, PackedPiece pieces[PACKED_MAX_PIECES]);
std::string UnpackPosition(const PackedPosition &position);
bool IsWellFormedPosition(const PackedPosition &position);
bool ReadPositions(const char *path, std::vector<PackedPosition> &positions, size_t first = 0,
                   size_t count = SIZE_MAX);
long CountPositions(const char *path);
bool AppendPositions(const char *path, const PackedPosition *positions, size_t count);
