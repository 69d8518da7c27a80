// The trainer of the strong style's network. Each thread runs the forward and backward pass over
// its own fixed share of a mini-batch into its own gradient; the shares are summed in thread
// order, so a seed and a thread count give the same network on every run.
#include "nnue_trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "strong/nnue.h"

constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;
constexpr int OPPONENT_INPUTS = 6 * 64;  // the other side's pieces come after the own six kinds

// The Adam state of one array of weights.
struct AdamArray {
  std::vector<float> *weights;
  std::vector<float> gradient;
  std::vector<float> mean;
  std::vector<float> variance;
  bool clipped;  // kept inside +-TRAIN_WEIGHT_LIMIT
};

// What one thread adds up over its share of a batch: the gradient of every array and the loss.
struct Partial {
  std::vector<float> featureWeights;
  std::vector<float> featureBias;
  std::vector<float> outputWeights;
  double outputBias;
  double loss;
};

static uint64_t NextRandom(uint64_t &state);
static double Sigmoid(double x);
static void HiddenLayer(const FloatNetwork &net, const TrainSample &sample, int view, int flip, float *hidden);
static void Backward(const FloatNetwork &net, const TrainSample &sample, int flip, double lambda, Partial &partial,
                     float *hidden, float *delta);
static void ZeroPartial(Partial &partial);
static void RunShare(const FloatNetwork &net, const std::vector<TrainSample> &samples, const size_t *order,
                     const uint8_t *flips, size_t count, double lambda, Partial &partial);
static void AdamStep(AdamArray &array, const std::vector<float> &gradient, double rate, int step);
static void PutInt16(std::vector<uint8_t> &bytes, int value);
static void PutInt32(std::vector<uint8_t> &bytes, int64_t value);
static int Quantise(float weight, int scale);

// The next number of a splitmix64 sequence: the same on every platform, so a seed repeats.
static uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The logistic function.
static double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The input of the same piece seen from the other side: own and other pieces change places and
// the square is mirrored over the middle rank.
int OtherViewInput(int input) {
  int swapped = input < OPPONENT_INPUTS ? input + OPPONENT_INPUTS : input - OPPONENT_INPUTS;
  return swapped ^ 56;
}

// A training position from its pieces (colour 0 White 1 Black, kind 1 pawn .. 6 king, square
// a1 = 0 .. h8 = 63), the side to move (0 White 1 Black), the score from White's point of view and
// the result from White's (0 Black won, 1 draw, 2 White won). False when it has no pieces or too
// many, or a colour, kind or square out of range.
bool MakeSample(const int *colours, const int *kinds, const int *squares, int count, int mover, int whiteScore,
                int whiteResult, TrainSample &sample) {
  if (count <= 0 || count > TRAIN_MAX_PIECES || whiteResult < 0 || whiteResult > 2) return false;
  bool black = mover == 1;
  for (int i = 0; i < count; i++) {
    if (colours[i] < 0 || colours[i] > 1 || kinds[i] < 1 || kinds[i] > 6 || squares[i] < 0 || squares[i] > 63)
      return false;
    int own = colours[i] == mover ? 0 : 6;
    sample.inputs[i] = (uint16_t)((own + kinds[i] - 1) * 64 + (black ? squares[i] ^ 56 : squares[i]));
  }
  sample.nrInputs = (uint8_t)count;
  sample.score = (int16_t)(black ? -whiteScore : whiteScore);
  int result = black ? 2 - whiteResult : whiteResult;
  sample.result = (float)result / 2.0f;
  return true;
}

// A fresh network of `hidden` neurons per side with small random weights drawn from `seed`.
void InitFloatNetwork(FloatNetwork &net, int hidden, uint64_t seed) {
  uint64_t state = seed;
  auto uniform = [&state](double range) { return (float)(((double)(NextRandom(state) >> 11) / 9007199254740992.0 * 2 - 1) * range); };
  net.hidden = hidden;
  net.featureWeights.resize((size_t)NNUE_INPUTS * hidden);
  net.featureBias.assign(hidden, 0.0f);
  net.outputWeights.resize(2 * (size_t)hidden);
  for (float &w : net.featureWeights) w = uniform(0.09);
  for (float &b : net.featureBias) b = uniform(0.1) + 0.1f;
  for (float &w : net.outputWeights) w = uniform(1.0 / std::sqrt(2.0 * hidden));
  net.outputBias = 0.0f;
}

// The hidden layer of one side before the clamp: view 0 the side to move, 1 the other side; a
// flip of 7 mirrors the board from the a-file to the h-file (0 leaves it).
static void HiddenLayer(const FloatNetwork &net, const TrainSample &sample, int view, int flip, float *hidden) {
  int n = net.hidden;
  for (int j = 0; j < n; j++) hidden[j] = net.featureBias[j];
  for (int i = 0; i < sample.nrInputs; i++) {
    int input = (view ? OtherViewInput(sample.inputs[i]) : sample.inputs[i]) ^ flip;
    const float *row = &net.featureWeights[(size_t)input * n];
    for (int j = 0; j < n; j++) hidden[j] += row[j];
  }
}

// The network's output for a position (times TRAIN_SCORE_SCALE: centipawns for the side to move).
double ForwardPass(const FloatNetwork &net, const TrainSample &sample) {
  std::vector<float> hidden(net.hidden);
  double out = net.outputBias;
  for (int view = 0; view < 2; view++) {
    HiddenLayer(net, sample, view, 0, hidden.data());
    const float *weights = &net.outputWeights[(size_t)view * net.hidden];
    for (int j = 0; j < net.hidden; j++) out += (double)(hidden[j] < 0 ? 0 : hidden[j] > 1 ? 1 : hidden[j]) * weights[j];
  }
  return out;
}

// The target of a position: lambda * sigmoid(score / 400) + (1 - lambda) * result.
double SampleTarget(const TrainSample &sample, double lambda) {
  return lambda * Sigmoid(sample.score / TRAIN_SCORE_SCALE) + (1 - lambda) * sample.result;
}

// Empties a thread's gradient and loss.
static void ZeroPartial(Partial &partial) {
  std::fill(partial.featureWeights.begin(), partial.featureWeights.end(), 0.0f);
  std::fill(partial.featureBias.begin(), partial.featureBias.end(), 0.0f);
  std::fill(partial.outputWeights.begin(), partial.outputWeights.end(), 0.0f);
  partial.outputBias = 0;
  partial.loss = 0;
}

// Adds one position's squared error and its gradient to the partial sums, the board mirrored
// from the a-file to the h-file when flip is 7; `hidden` and `delta` are work areas of 2 hidden
// floats.
static void Backward(const FloatNetwork &net, const TrainSample &sample, int flip, double lambda, Partial &partial,
                     float *hidden, float *delta) {
  int n = net.hidden;
  // Step 1. Forward: both hidden layers, the clamp and the output.
  HiddenLayer(net, sample, 0, flip, hidden);
  HiddenLayer(net, sample, 1, flip, hidden + n);
  float out = net.outputBias;
  for (int j = 0; j < 2 * n; j++) out += (hidden[j] < 0 ? 0 : hidden[j] > 1 ? 1 : hidden[j]) * net.outputWeights[j];
  // Step 2. The loss (p - t)^2 and its derivative by the output.
  double p = Sigmoid(out), error = p - SampleTarget(sample, lambda);
  partial.loss += error * error;
  float g = (float)(2 * error * p * (1 - p));
  // Step 3. Back through the output layer and the clamp.
  partial.outputBias += g;
  for (int j = 0; j < 2 * n; j++) {
    float h = hidden[j];
    bool open = h > 0 && h < 1;
    partial.outputWeights[j] += g * (h < 0 ? 0 : h > 1 ? 1 : h);
    delta[j] = open ? g * net.outputWeights[j] : 0.0f;
  }
  // Step 4. The feature rows of the inputs of both sides and the shared bias.
  for (int j = 0; j < n; j++) partial.featureBias[j] += delta[j] + delta[n + j];
  for (int view = 0; view < 2; view++) {
    const float *d = delta + (size_t)view * n;
    for (int i = 0; i < sample.nrInputs; i++) {
      int input = (view ? OtherViewInput(sample.inputs[i]) : sample.inputs[i]) ^ flip;
      float *row = &partial.featureWeights[(size_t)input * n];
      for (int j = 0; j < n; j++) row[j] += d[j];
    }
  }
}

// One thread's share of a batch: the positions order[0 .. count-1], each mirrored by its flip.
static void RunShare(const FloatNetwork &net, const std::vector<TrainSample> &samples, const size_t *order,
                     const uint8_t *flips, size_t count, double lambda, Partial &partial) {
  std::vector<float> hidden(2 * net.hidden), delta(2 * net.hidden);
  for (size_t i = 0; i < count; i++)
    Backward(net, samples[order[i]], flips[i], lambda, partial, hidden.data(), delta.data());
}

// The mean squared error of the positions first .. first + count - 1, on `threads` threads.
double MeanLoss(const FloatNetwork &net, const std::vector<TrainSample> &samples, size_t first, size_t count,
                double lambda, int threads) {
  if (count == 0) return 0;
  std::vector<double> sums(threads, 0.0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    size_t begin = first + count * t / threads, end = first + count * (t + 1) / threads;
    pool.emplace_back([&, t, begin, end] {
      for (size_t i = begin; i < end; i++) {
        double e = Sigmoid(ForwardPass(net, samples[i])) - SampleTarget(samples[i], lambda);
        sums[t] += e * e;
      }
    });
  }
  double total = 0;
  for (int t = 0; t < threads; t++) {
    pool[t].join();
    total += sums[t];
  }
  return total / (double)count;
}

// One Adam step of an array with the batch's mean gradient at learning rate `rate` (step 1, 2, ...).
static void AdamStep(AdamArray &array, const std::vector<float> &gradient, double rate, int step) {
  std::vector<float> &w = *array.weights;
  double correction1 = 1 - std::pow(ADAM_BETA1, step), correction2 = 1 - std::pow(ADAM_BETA2, step);
  double stepSize = rate * std::sqrt(correction2) / correction1;
  for (size_t i = 0; i < w.size(); i++) {
    float g = gradient[i];
    array.mean[i] = (float)(ADAM_BETA1 * array.mean[i] + (1 - ADAM_BETA1) * g);
    array.variance[i] = (float)(ADAM_BETA2 * array.variance[i] + (1 - ADAM_BETA2) * g * g);
    float v = w[i] - (float)(stepSize * array.mean[i] / (std::sqrt((double)array.variance[i]) + ADAM_EPSILON));
    if (array.clipped) v = v > TRAIN_WEIGHT_LIMIT ? TRAIN_WEIGHT_LIMIT : v < -TRAIN_WEIGHT_LIMIT ? -TRAIN_WEIGHT_LIMIT : v;
    w[i] = v;
  }
}

// Trains the network on the samples (in the order of the data): the validation share is moved
// last, then each epoch goes through the rest in a new seeded order in batches, one Adam step
// per batch; with `mirror` each position is seen mirrored from the a-file to the h-file in about
// half of the epochs (the records hold no castling rights, so both boards are the same game). Returns
// each epoch's losses and speed and prints a line for each unless `quiet`.
std::vector<EpochReport> TrainNetwork(FloatNetwork &net, std::vector<TrainSample> &samples, const TrainOptions &options) {
  // Step 1. The validation share: runs of validationRun positions in the order of the data
  // (mostly whole games, so that it measures games the training did not see), drawn by the
  // seed, moved behind the training positions.
  uint64_t state = options.seed ^ 0x5eed;
  std::vector<TrainSample> validation;
  size_t kept = 0;
  size_t run = options.validationRun > 0 ? (size_t)options.validationRun : 1;
  for (size_t first = 0; first < samples.size(); first += run) {
    size_t end = first + run < samples.size() ? first + run : samples.size();
    bool held = (double)(NextRandom(state) >> 11) / 9007199254740992.0 < options.validationShare;
    for (size_t i = first; i < end; i++) {
      if (held)
        validation.push_back(samples[i]);
      else
        samples[kept++] = samples[i];
    }
  }
  size_t nrTrain = kept, nrValidation = validation.size();
  std::copy(validation.begin(), validation.end(), samples.begin() + kept);
  if (!options.quiet && nrValidation == 0)
    printf("%zu positions to train on, none held out: no validation loss\n", nrTrain);
  else if (!options.quiet)
    printf("%zu positions to train on, %zu held out; the fresh network's validation loss %.6f\n", nrTrain, nrValidation,
           MeanLoss(net, samples, nrTrain, nrValidation, options.lambda, options.threads > 0 ? options.threads : 1));
  int threads = options.threads > 0 ? options.threads : 1;
  // Step 2. The Adam state and the threads' gradients.
  std::vector<float> outputBias(1, net.outputBias);
  AdamArray arrays[4] = {{&net.featureWeights, {}, {}, {}, true}, {&net.featureBias, {}, {}, {}, true},
                         {&net.outputWeights, {}, {}, {}, true}, {&outputBias, {}, {}, {}, false}};
  for (AdamArray &a : arrays) {
    a.gradient.assign(a.weights->size(), 0.0f);
    a.mean.assign(a.weights->size(), 0.0f);
    a.variance.assign(a.weights->size(), 0.0f);
  }
  std::vector<Partial> partials(threads);
  for (Partial &p : partials) {
    p.featureWeights.resize(net.featureWeights.size());
    p.featureBias.resize(net.featureBias.size());
    p.outputWeights.resize(net.outputWeights.size());
  }
  std::vector<size_t> order(nrTrain);
  for (size_t i = 0; i < nrTrain; i++) order[i] = i;
  std::vector<uint8_t> flips(nrTrain, 0);  // 7: the position is seen mirrored this epoch
  std::vector<EpochReport> reports;
  double rate = options.learningRate;
  int step = 0;
  for (int epoch = 1; epoch <= options.epochs; epoch++) {
    auto start = std::chrono::steady_clock::now();
    for (size_t i = nrTrain; i > 1; i--) std::swap(order[i - 1], order[NextRandom(state) % i]);
    if (options.mirror)
      for (uint8_t &flip : flips) flip = (NextRandom(state) & 1) ? 7 : 0;
    double lossSum = 0;
    // Step 3. The batches: each thread its share, the shares summed in thread order.
    for (size_t first = 0; first < nrTrain; first += options.batch) {
      size_t count = nrTrain - first < (size_t)options.batch ? nrTrain - first : (size_t)options.batch;
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; t++) {
        size_t begin = count * t / threads, end = count * (t + 1) / threads;
        pool.emplace_back([&, t, begin, end] {
          ZeroPartial(partials[t]);
          RunShare(net, samples, order.data() + first + begin, flips.data() + first + begin, end - begin,
                   options.lambda, partials[t]);
        });
      }
      for (std::thread &thread : pool) thread.join();
      float scale = 1.0f / (float)count;
      for (AdamArray &a : arrays) std::fill(a.gradient.begin(), a.gradient.end(), 0.0f);
      for (const Partial &p : partials) {
        for (size_t i = 0; i < p.featureWeights.size(); i++) arrays[0].gradient[i] += p.featureWeights[i];
        for (size_t i = 0; i < p.featureBias.size(); i++) arrays[1].gradient[i] += p.featureBias[i];
        for (size_t i = 0; i < p.outputWeights.size(); i++) arrays[2].gradient[i] += p.outputWeights[i];
        arrays[3].gradient[0] += (float)p.outputBias;
        lossSum += p.loss;
      }
      step++;
      for (AdamArray &a : arrays) {
        for (float &g : a.gradient) g *= scale;
        AdamStep(a, a.gradient, rate, step);
      }
      net.outputBias = outputBias[0];
    }
    // Step 4. The epoch's report.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EpochReport report = {lossSum / (double)(nrTrain ? nrTrain : 1),
                          MeanLoss(net, samples, nrTrain, nrValidation, options.lambda, threads),
                          seconds > 0 ? nrTrain / seconds : 0};
    reports.push_back(report);
    if (!options.quiet && nrValidation == 0)
      printf("epoch %d  train loss %.6f  %.0f positions/s  rate %.6f\n", epoch, report.trainLoss,
             report.positionsPerSecond, rate);
    else if (!options.quiet)
      printf("epoch %d  train loss %.6f  validation loss %.6f  %.0f positions/s  rate %.6f\n", epoch, report.trainLoss,
             report.validationLoss, report.positionsPerSecond, rate);
    fflush(stdout);
    rate *= options.decay;
  }
  return reports;
}

// Appends a little-endian int16.
static void PutInt16(std::vector<uint8_t> &bytes, int value) {
  bytes.push_back((uint8_t)(value & 0xff));
  bytes.push_back((uint8_t)((value >> 8) & 0xff));
}

// Appends a little-endian int32 (or uint32).
static void PutInt32(std::vector<uint8_t> &bytes, int64_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back((uint8_t)((value >> shift) & 0xff));
}

// A weight at an integer scale, rounded to the nearest integer and kept inside int16.
static int Quantise(float weight, int scale) {
  long v = std::lround((double)weight * scale);
  return v > 32767 ? 32767 : v < -32768 ? -32768 : (int)v;
}

// The network file's bytes: the header, then the weights as integers (feature weights and biases
// at NNUE_QA, output weights at NNUE_QB, the output bias at NNUE_QA * NNUE_QB).
std::vector<uint8_t> QuantiseNetwork(const FloatNetwork &net) {
  std::vector<uint8_t> bytes = {'M', 'V', 'N', 'N'};
  PutInt32(bytes, NNUE_VERSION);
  PutInt32(bytes, NNUE_INPUTS);
  PutInt32(bytes, net.hidden);
  for (float w : net.featureWeights) PutInt16(bytes, Quantise(w, NNUE_QA));
  for (float b : net.featureBias) PutInt16(bytes, Quantise(b, NNUE_QA));
  for (float w : net.outputWeights) PutInt16(bytes, Quantise(w, NNUE_QB));
  PutInt32(bytes, std::llround((double)net.outputBias * NNUE_QA * NNUE_QB));
  return bytes;
}

// The float network that a file's integers stand for (the file must be a whole network).
FloatNetwork DequantiseNetwork(const std::vector<uint8_t> &bytes) {
  FloatNetwork net;
  auto int16At = [&bytes](size_t i) { return (int16_t)(bytes[i] | bytes[i + 1] << 8); };
  net.hidden = bytes[12] | bytes[13] << 8;
  size_t p = NNUE_HEADER_BYTES;
  net.featureWeights.resize((size_t)NNUE_INPUTS * net.hidden);
  net.featureBias.resize(net.hidden);
  net.outputWeights.resize(2 * (size_t)net.hidden);
  for (float &w : net.featureWeights) w = int16At(p) / (float)NNUE_QA, p += 2;
  for (float &b : net.featureBias) b = int16At(p) / (float)NNUE_QA, p += 2;
  for (float &w : net.outputWeights) w = int16At(p) / (float)NNUE_QB, p += 2;
  int32_t bias = (int32_t)(bytes[p] | bytes[p + 1] << 8 | bytes[p + 2] << 16 | (uint32_t)bytes[p + 3] << 24);
  net.outputBias = (float)(bias / (double)(NNUE_QA * NNUE_QB));
  return net;
}

// Writes the quantised network to `path`; false when the file cannot be written.
bool WriteNetworkFile(const FloatNetwork &net, const std::string &path) {
  std::vector<uint8_t> bytes = QuantiseNetwork(net);
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}
