// The names of the strong style's tuned weights (src/strong/weights.h), each with its
// number of values and what it scores, so that the evaluation can trace which weights a position
// uses and the tuner can read and write them all; and the fixed numbers that shape the terms.
#pragma once

// includes
#include "strong/weights.h"

// constants
// Every tuned weight: X(name, number of values, what it scores). Tables by rank are indexed by
// the pawn's or piece's rank counted from its own side (0 = its first rank).
#define STRONG_WEIGHTS(X)                                                                                   \
  X(PIECE_VALUE, 5, "Material, pawn .. queen (the king has none).")                                        \
  X(PAWN_SQUARES, 64, "Piece-square tables from White's side, rank 8 first (the first row is a8 .. h8).") \
  X(KNIGHT_SQUARES, 64, "")                                                                                \
  X(BISHOP_SQUARES, 64, "")                                                                                \
  X(ROOK_SQUARES, 64, "")                                                                                  \
  X(QUEEN_SQUARES, 64, "")                                                                                 \
  X(KING_SQUARES, 64, "")                                                                                  \
  X(BISHOP_PAIR, 1, "Two bishops of one colour.")                                                          \
  X(DOUBLED_PAWN, 1, "A pawn with an own pawn in front on its file.")                                      \
  X(ISOLATED_PAWN, 1, "A pawn without own pawns on the neighbouring files.")                               \
  X(BACKWARD_PAWN, 1, "Its neighbours have gone past it and an enemy pawn holds its stop square.")         \
  X(PHALANX_PAWN, 8, "An own pawn beside it, by rank.")                                                    \
  X(SUPPORTED_PAWN, 8, "Defended by an own pawn, by rank.")                                                \
  X(PASSED_PAWN, 8, "A passed pawn, by rank.")                                                             \
  X(PASSED_FREE_PATH, 8, "A passed pawn whose path to the last rank is empty, by rank.")                   \
  X(PASSED_SUPPORTED, 8, "A passed pawn defended by an own pawn, by rank.")                                \
  X(PASSED_ENEMY_KING, 8, "Per square of the enemy king's distance to the passer's stop square, by rank.") \
  X(PASSED_OWN_KING, 8, "Per square of the own king's distance to the passer's stop square, by rank.")     \
  X(PASSED_UNSTOPPABLE, 1, "A free passer outside the enemy king's square when the enemy has only pawns.") \
  X(KNIGHT_MOBILITY, 9, "Mobility: by the number of safe squares a piece attacks.")                       \
  X(BISHOP_MOBILITY, 14, "")                                                                               \
  X(ROOK_MOBILITY, 15, "")                                                                                 \
  X(QUEEN_MOBILITY, 28, "")                                                                                \
  X(ROOK_OPEN_FILE, 1, "A rook on a file without pawns.")                                                  \
  X(ROOK_HALF_OPEN_FILE, 1, "A rook on a file with enemy pawns only.")                                     \
  X(ROOK_ON_SEVENTH, 1, "A rook on the seventh rank with the enemy king on the eighth or pawns on the seventh.") \
  X(KNIGHT_OUTPOST, 1, "A knight on ranks 4 to 6, defended by a pawn, that no enemy pawn can chase.")      \
  X(BISHOP_OUTPOST, 1, "A bishop on such a square.")                                                       \
  X(KING_DANGER, 40, "King danger by the attack units on the king zone (two attackers at least).")         \
  X(SHELTER_MISSING, 1, "Per file of the king and its neighbours: no own pawn one or two ranks in front.") \
  X(SHELTER_OPEN_FILE, 1, "Per such file without an own pawn at all.")                                     \
  X(PAWN_STORM, 8, "Per such file, the nearest enemy pawn by its rank counted from the king's side.")     \
  X(THREAT_BY_PAWN, 1, "A knight, bishop, rook or queen attacked by a pawn.")                              \
  X(THREAT_BY_MINOR, 1, "A rook or queen attacked by a knight or bishop.")                                 \
  X(THREAT_BY_ROOK, 1, "A queen attacked by a rook.")                                                      \
  X(HANGING_PIECE, 1, "A piece attacked and not defended.")                                                \
  X(TEMPO, 1, "The side to move.")

// The first index of each weight in a trace, and their number.
enum WeightIndex {
#define STRONG_WEIGHT_INDEX(name, count, note) IDX_##name, IDX_##name##_LAST = IDX_##name + (count) - 1,
  STRONG_WEIGHTS(STRONG_WEIGHT_INDEX)
#undef STRONG_WEIGHT_INDEX
  NR_WEIGHTS
};

// The game phase of each piece type, pawn .. queen; the full phase is that of the start position.
constexpr int PHASE_WEIGHT[5] = {0, 1, 1, 2, 4};
constexpr int FULL_PHASE = 24;

// Each enemy knight, bishop, rook and queen counts its weight per attacked square of the king
// zone (the king's square and its neighbours); the sum, capped, indexes KING_DANGER.
constexpr int KING_ATTACK_WEIGHT[4] = {2, 2, 3, 5};
constexpr int KING_DANGER_UNITS = 40;

// Draw scaling, in 128ths of the score: opposite-coloured bishops alone, a pawnless side without
// a clear material lead (NO_PAWN_WIN_MARGIN in middle-game values), and the drawn endings.
constexpr int SCALE_FULL = 128;
constexpr int SCALE_OPPOSITE_BISHOPS = 64;
constexpr int SCALE_NO_PAWN = 16;
constexpr int NO_PAWN_WIN_MARGIN = 400;

// types
// One tuned weight as the tuner sees it.
struct WeightInfo {
  const char *name;
  int count;
  const char *note;
  const Score *values;
};

// global state
extern const WeightInfo strongWeightInfo[];  // in the order of STRONG_WEIGHTS
extern const int nrStrongWeightInfo;

// operations
Score StrongWeight(int index);
