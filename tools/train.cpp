// morvala-train DATA... [--hidden N] [--lambda L] [--batch B] [--val V] [--val-run N] [--epochs E]
//               [--lr R] [--decay D] [--seed S] [--threads T] [--mirror] [--max-positions N] [--out FILE]:
// trains the strong style's network on the positions of one or more *.mvd files (the records of
// tools/nnue_data.h) and writes it quantised to FILE (default network.nnue); src/strong/nnue.h
// describes the network and the file. The loss is the mean squared error between sigmoid(y),
// y the network's output (y * 400 is centipawns), and lambda * sigmoid(score / 400) + (1 - lambda)
// * result, both from the side to move. A share V of the positions, in runs of N consecutive
// records (mostly whole games), is held out; a line per epoch gives the training and validation
// losses and the positions per second. With --mirror each position is seen mirrored from the
// a-file to the h-file in about half of the epochs. The same seed and thread count give the
// same network.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nnue_data.h"
#include "nnue_trainer.h"

// constants
constexpr const char *USAGE =
    "usage: morvala-train DATA... [--hidden N] [--lambda L] [--batch B] [--val V] [--val-run N] [--epochs E] [--lr R]"
    " [--decay D] [--seed S] [--threads T] [--mirror] [--max-positions N] [--out FILE]\n";
constexpr size_t READ_CHUNK = 1 << 20;  // records read at a time

static bool ReadSamples(const char *path, size_t maxPositions, std::vector<TrainSample> &samples);
static bool ReadOption(int argc, char **argv, int &i, TrainOptions &options, size_t &maxPositions, std::string &out);

// Appends the positions of a data file (up to maxPositions in all) as training samples, a
// million records at a time; false when the file cannot be read.
static bool ReadSamples(const char *path, size_t maxPositions, std::vector<TrainSample> &samples) {
  long total = CountPositions(path);
  if (total < 0) return false;
  std::vector<PackedPosition> chunk;
  size_t skipped = 0;
  for (size_t first = 0; first < (size_t)total && samples.size() < maxPositions; first += READ_CHUNK) {
    chunk.clear();
    if (!ReadPositions(path, chunk, first, READ_CHUNK)) return false;
    for (const PackedPosition &p : chunk) {
      if (samples.size() >= maxPositions) break;
      PackedPiece pieces[PACKED_MAX_PIECES];
      int colours[PACKED_MAX_PIECES], kinds[PACKED_MAX_PIECES], squares[PACKED_MAX_PIECES];
      int n = IsWellFormedPosition(p) ? UnpackPosition(p, pieces) : 0;
      for (int i = 0; i < n; i++) {
        colours[i] = pieces[i].colour;
        kinds[i] = pieces[i].kind;
        squares[i] = pieces[i].square;
      }
      TrainSample sample;
      if (n > 0 && MakeSample(colours, kinds, squares, n, p.sideToMove, p.score, p.result, sample))
        samples.push_back(sample);
      else
        skipped++;
    }
  }
  if (skipped) fprintf(stderr, "morvala-train: %zu records of %s are no position and were skipped\n", skipped, path);
  return true;
}

// Reads the option at argv[i] with its value (i moves past it); false for an unknown option or
// a missing or bad value.
static bool ReadOption(int argc, char **argv, int &i, TrainOptions &options, size_t &maxPositions, std::string &out) {
  if (!strcmp(argv[i], "--mirror")) {
    options.mirror = true;
    return true;
  }
  if (i + 1 >= argc) return false;
  const char *name = argv[i], *value = argv[++i];
  char *end;
  double number = strtod(value, &end);
  if (!strcmp(name, "--out")) {
    out = value;
    return true;
  }
  if (*end || !*value) return false;
  if (!strcmp(name, "--hidden")) {
    options.hidden = (int)number;
    return options.hidden > 0 && options.hidden <= 512 && options.hidden % 32 == 0;
  }
  if (!strcmp(name, "--lambda")) options.lambda = number;
  else if (!strcmp(name, "--batch")) options.batch = (int)number;
  else if (!strcmp(name, "--val")) options.validationShare = number;
  else if (!strcmp(name, "--val-run")) options.validationRun = (int)number;
  else if (!strcmp(name, "--epochs")) options.epochs = (int)number;
  else if (!strcmp(name, "--lr")) options.learningRate = number;
  else if (!strcmp(name, "--decay")) options.decay = number;
  else if (!strcmp(name, "--seed")) options.seed = (uint64_t)number;
  else if (!strcmp(name, "--threads")) options.threads = (int)number;
  else if (!strcmp(name, "--max-positions")) maxPositions = (size_t)number;
  else return false;
  return options.lambda >= 0 && options.lambda <= 1 && options.batch > 0 && options.validationShare >= 0 &&
         options.validationShare < 1 && options.validationRun > 0 && options.epochs >= 0 && options.learningRate > 0 && options.threads > 0 &&
         options.threads <= 256;
}

int main(int argc, char **argv) {
  // Step 1. The options and the data files.
  TrainOptions options;
  size_t maxPositions = (size_t)-1;
  std::string out = "network.nnue";
  std::vector<const char *> files;
  for (int i = 1; i < argc; i++) {
    if (!strncmp(argv[i], "--", 2)) {
      const char *option = argv[i];
      if (!ReadOption(argc, argv, i, options, maxPositions, out)) {
        fprintf(stderr, "morvala-train: bad option %s\n%s", option, USAGE);
        return 2;
      }
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    fprintf(stderr, "%s", USAGE);
    return 2;
  }
  std::vector<TrainSample> samples;
  for (const char *file : files)
    if (!ReadSamples(file, maxPositions, samples)) {
      fprintf(stderr, "morvala-train: cannot read %s\n", file);
      return 1;
    }
  if (samples.size() < 2) {
    fprintf(stderr, "morvala-train: too few positions (%zu)\n", samples.size());
    return 1;
  }
  // Step 2. The training, then the network file.
  printf("%zu positions, hidden %d, lambda %.2f, batch %d, validation %.3f, epochs %d, lr %g, decay %g, seed %llu, threads %d%s\n",
         samples.size(), options.hidden, options.lambda, options.batch, options.validationShare, options.epochs,
         options.learningRate, options.decay, (unsigned long long)options.seed, options.threads,
         options.mirror ? ", mirrored" : "");
  FloatNetwork net;
  InitFloatNetwork(net, options.hidden, options.seed);
  TrainNetwork(net, samples, options);
  if (!WriteNetworkFile(net, out)) {
    fprintf(stderr, "morvala-train: cannot write %s\n", out.c_str());
    return 1;
  }
  printf("network written to %s\n", out.c_str());
  return 0;
}
