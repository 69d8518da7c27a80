// The strong style's neural evaluation: the network in use (embedded at build time or loaded
// from a file), the accumulators of its hidden layer kept per ply, and the score they give.
#pragma once

// includes
#include <cstddef>
#include <cstdint>

#include "board/board.h"

/*
 * The network: 768 inputs per side, one hidden layer of H neurons per side with the same weights
 * for both sides, and one output. Seen from colour v, the piece of colour c and kind k (pawn 1 ..
 * king 6) on bit b (a1 = 0 .. h8 = 63) is input ((c == v ? 0 : 6) + k - 1) * 64 + b', where b'
 * is b for White and b ^ 56 (the square mirrored over the middle rank) for Black. A white knight
 * on g1 is input 64 + 6 = 70 for White and 6 * 64 + 64 + 62 = 510 for Black, and a black knight
 * on g8 is input 70 for Black: a position and its colour-mirrored twin have the same inputs.
 *
 * A side's accumulator is the feature bias plus the feature weight rows of its active inputs,
 * as integers at scale QA (so 255 stands for 1.0). The output is
 *   out = outputBias + sum_i clamp(acc[mover][i], 0, QA) * outputWeight[i]
 *                    + sum_i clamp(acc[other][i], 0, QA) * outputWeight[H + i]
 * with output weights at scale QB and the output bias at QA * QB, and the score in centipawns
 * is out * NNUE_OUTPUT_SCALE / (QA * QB). The trainer's float network gives the same with
 * clamp(x, 0, 1) and float weights.
 *
 * The file, all numbers little-endian:
 *   bytes 0-3    "MVNN"
 *   bytes 4-7    uint32 version (1)
 *   bytes 8-11   uint32 inputs (768)
 *   bytes 12-15  uint32 hidden size H, a multiple of NNUE_HIDDEN_STEP up to NNUE_MAX_HIDDEN
 *   then         int16 feature weights [768][H] (input-major), int16 feature biases [H],
 *                int16 output weights [2 H] (the mover's half first), int32 output bias
 * so a network of 256 is 16 + 768 * 512 + 512 + 1024 + 4 = 394772 bytes.
 */

// constants
constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr int NNUE_HIDDEN_STEP = 32;      // the widest vector (AVX-512) holds 32 int16 values
constexpr int NNUE_QA = 255;              // the scale of the feature weights and the clamp
constexpr int NNUE_QB = 1024;             // the scale of the output weights
constexpr int NNUE_OUTPUT_SCALE = 400;    // centipawns per unit of the network's output
constexpr uint32_t NNUE_VERSION = 1;
constexpr int NNUE_HEADER_BYTES = 16;
constexpr int NNUE_NAME_SIZE = 256;
constexpr int NNUE_SCORE_LIMIT = 20000;   // the network's scores stay inside, far from the mates

// types
// The hidden layer of both sides for one position, indexed by colour (WHITE, BLACK).
struct alignas(64) NnueAccumulator {
  int16_t values[2][NNUE_MAX_HIDDEN];
};

// A network as the engine uses it: the integers of the file, rows padded to NNUE_MAX_HIDDEN.
struct alignas(64) NnueNetwork {
  int16_t featureWeights[NNUE_INPUTS][NNUE_MAX_HIDDEN];
  int16_t featureBias[NNUE_MAX_HIDDEN];
  int16_t outputWeights[2][NNUE_MAX_HIDDEN];  // [0] the mover's half, [1] the other side's
  int32_t outputBias;
  int hidden;
  char name[NNUE_NAME_SIZE];  // the file it came from as named, or the embedded network's name
};

// global state
extern NnueNetwork nnueNetwork;  // the network in use, read by every search thread
extern bool nnueLoaded;          // a network is in nnueNetwork
extern int32_t useNnue;          // 1: the strong style evaluates with the network when one is loaded

// operations
size_t NnueFileBytes(int hidden);
bool ReadNnueBytes(const uint8_t *data, size_t size, const char *name, char *error, size_t errorSize);
bool LoadNnueFile(const char *path, char *error, size_t errorSize);
bool LoadEmbeddedNnue();
bool HasEmbeddedNnue();
const char *EmbeddedNnueName();
bool IsNnueInUse();
int NnueInput(int view, Piece piece, Square square);
void RefreshAccumulator(NnueAccumulator &accumulator);
void UpdateAccumulator(const NnueAccumulator &parent, NnueAccumulator &child, const Move &move);
int NnueEvaluate(const NnueAccumulator &accumulator);
void RefreshAccumulatorPlain(NnueAccumulator &accumulator);
void UpdateAccumulatorPlain(const NnueAccumulator &parent, NnueAccumulator &child, const Move &move);
int NnueEvaluatePlain(const NnueAccumulator &accumulator);
