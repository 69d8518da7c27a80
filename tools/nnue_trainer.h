// The trainer of the strong style's network, for morvala-train and the tests: the float network,
// its forward pass, the training by Adam on mini-batches over several threads, and the
// quantised file the engine reads (src/strong/nnue.h describes the network and the file).
#pragma once

// includes
#include <cstdint>
#include <string>
#include <vector>

// constants
constexpr int TRAIN_MAX_PIECES = 32;
constexpr double TRAIN_SCORE_SCALE = 400.0;  // target: sigmoid(score / 400), prediction: sigmoid(output)
constexpr float TRAIN_WEIGHT_LIMIT = 1.98f;  // every weight stays inside, so the integers fit int16

// types
// One position for training: its inputs seen from the side to move (the other side's are
// OtherViewInput of these), the search score in centipawns and the game's result (1, 0.5 or 0),
// both from the side to move's point of view.
struct TrainSample {
  uint16_t inputs[TRAIN_MAX_PIECES];
  uint8_t nrInputs;
  int16_t score;
  float result;
};

// The network in floats: feature weights [768][hidden] (input-major), feature biases [hidden],
// output weights [2 hidden] (the mover's half first) and the output bias. Its output times
// TRAIN_SCORE_SCALE is the score in centipawns.
struct FloatNetwork {
  int hidden;
  std::vector<float> featureWeights;
  std::vector<float> featureBias;
  std::vector<float> outputWeights;
  float outputBias;
};

struct TrainOptions {
  int hidden = 256;
  double lambda = 0.7;        // the share of the search score in the target, the rest the result
  int batch = 16384;
  double validationShare = 0.02;
  int validationRun = 512;    // held out in runs of this many positions of the data, mostly whole games
  int epochs = 10;
  double learningRate = 0.005;
  double decay = 0.9;         // the learning rate is multiplied by this after every epoch
  uint64_t seed = 1;
  int threads = 1;
  bool mirror = false;        // each position also seen mirrored from the a-file to the h-file
  bool quiet = false;         // no loss line per epoch
};

// What one epoch reached: the mean losses and the speed.
struct EpochReport {
  double trainLoss;
  double validationLoss;
  double positionsPerSecond;
};

// operations
int OtherViewInput(int input);
bool MakeSample(const int *colours, const int *kinds, const int *squares, int count, int mover, int whiteScore,
                int whiteResult, TrainSample &sample);
void InitFloatNetwork(FloatNetwork &net, int hidden, uint64_t seed);
double ForwardPass(const FloatNetwork &net, const TrainSample &sample);
double SampleTarget(const TrainSample &sample, double lambda);
double MeanLoss(const FloatNetwork &net, const std::vector<TrainSample> &samples, size_t first, size_t count,
                double lambda, int threads);
std::vector<EpochReport> TrainNetwork(FloatNetwork &net, std::vector<TrainSample> &samples, const TrainOptions &options);
std::vector<uint8_t> QuantiseNetwork(const FloatNetwork &net);
FloatNetwork DequantiseNetwork(const std::vector<uint8_t> &bytes);
bool WriteNetworkFile(const FloatNetwork &net, const std::string &path);
