// morvala-tune DATA [--iterations N] [--threads T] [--rate R] [--k K] [--pull L] [--holdout N]
//              [--early-stop] [--out FILE] [--source TEXT]:
// fits every weight of the strong style's evaluation to game results (Texel tuning). Each line
// of DATA is "FEN [result]" (1.0, 0.5 or 0.0 from White's side, as tools/make_dataset.sh writes
// it). The evaluation's trace turns each position into a linear model of the weights; Adam then
// descends the mean squared error between the results and the sigmoid of the evaluation,
// sigmoid(E) = 1 / (1 + 10^(-K E / 400)), with K fitted first to the weights in force. The fitted
// weights are written as a new weights.h (to FILE, default src/strong/weights.h of the
// working directory), whose head says how they were made; SOURCE names the data there. PULL
// (default 1e-7) adds L times the squared distance from the starting weights to the error, so
// that weights the data seldom shows stay near their first values; with HOLDOUT every Nth run
// of a thousand lines is left out of the fit and its error is reported beside the fitted one every
// hundred iterations; with --early-stop the weights written are those of the check with the
// least held-out error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "strong/evaluate.h"
#include "strong/weight_list.h"
#include "tool_start.h"

// constants
constexpr int NR_PARAMETERS = 2 * NR_WEIGHTS;  // the middle-game values, then the endgame ones
constexpr const char *USAGE =
    "usage: morvala-tune DATA [--iterations N] [--threads T] [--rate R] [--k K] [--pull L] [--holdout N] [--early-stop] [--out FILE] [--source TEXT]\n";
constexpr long HOLDOUT_BLOCK = 1000;  // held-out lines come in runs of this many, whole games mostly
constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;

// types
// One position as a linear model: its nonzero coefficients (in `terms` from `first`), phase,
// draw scale and its game's result.
struct Sample {
  uint32_t first;
  uint16_t count;
  uint8_t phase;
  uint8_t scale;
  float result;
};

struct Term {
  int16_t index;
  int16_t coefficient;
};

struct DataSet {
  std::vector<Sample> samples;
  std::vector<Term> terms;
};

// What one thread adds up over its share of the samples.
struct Partial {
  double error;
  std::vector<double> gradient;
};

static bool LoadData(const char *path, DataSet &data, DataSet &heldOut, int holdout);
static double Evaluation(const DataSet &data, const Sample &s, const double *parameters);
static double Sigmoid(double evaluation, double k);
static void AddShare(const DataSet *data, const double *parameters, double k, size_t from, size_t to, bool gradient,
                     Partial *p);
static double MeanError(const DataSet &data, const double *parameters, double k, int threads, double *gradient);
static double FitK(const DataSet &data, const double *parameters, int threads);
static bool WriteWeights(const char *path, const double *parameters, const std::string &how);

// Reads the data file into linear models of the evaluation. Returns false when it cannot be read.
static bool LoadData(const char *path, DataSet &data, DataSet &heldOut, int holdout) {
  FILE *in = fopen(path, "r");
  if (!in) return false;
  char line[512];
  long skipped = 0, lines = 0;
  while (fgets(line, sizeof line, in)) {
    DataSet &into = holdout > 0 && (lines++ / HOLDOUT_BLOCK) % holdout == holdout - 1 ? heldOut : data;
    char *bracket = strchr(line, '[');
    if (!bracket) continue;
    *bracket = 0;
    float result = (float)atof(bracket + 1);
    if (!SetupFen(line)) {
      skipped++;
      continue;
    }
    EvalTrace trace;
    StrongEvaluateTraced(trace);
    Sample s;
    s.first = (uint32_t)into.terms.size();
    s.phase = (uint8_t)trace.phase;
    s.scale = (uint8_t)trace.scale;
    s.result = result;
    for (int i = 0; i < NR_WEIGHTS; i++)
      if (trace.coefficient[i]) into.terms.push_back({(int16_t)i, trace.coefficient[i]});
    s.count = (uint16_t)(into.terms.size() - s.first);
    into.samples.push_back(s);
  }
  fclose(in);
  if (skipped) fprintf(stderr, "morvala-tune: %ld lines with a position not understood\n", skipped);
  return true;
}

// The evaluation of a sample (White's view) under the parameters.
static double Evaluation(const DataSet &data, const Sample &s, const double *parameters) {
  double mg = 0, eg = 0;
  for (uint32_t t = s.first; t < s.first + s.count; t++) {
    const Term &term = data.terms[t];
    mg += term.coefficient * parameters[term.index];
    eg += term.coefficient * parameters[NR_WEIGHTS + term.index];
  }
  return (mg * s.phase + eg * (FULL_PHASE - s.phase)) / FULL_PHASE * s.scale / SCALE_FULL;
}

// The expected score of an evaluation in centipawns.
static double Sigmoid(double evaluation, double k) { return 1.0 / (1.0 + pow(10.0, -k * evaluation / 400.0)); }

// Adds up one thread's share (samples `from` .. `to` - 1) of the error and, when `gradient` is
// set, of its gradient into `p`.
static void AddShare(const DataSet *data, const double *parameters, double k, size_t from, size_t to, bool gradient,
                     Partial *p) {
  p->error = 0;
  if (gradient) p->gradient.assign(NR_PARAMETERS, 0.0);
  for (size_t i = from; i < to; i++) {
    const Sample &s = data->samples[i];
    double sigma = Sigmoid(Evaluation(*data, s, parameters), k);
    double difference = s.result - sigma;
    p->error += difference * difference;
    if (!gradient) continue;
    // d error / d evaluation, then through the blend to each coefficient's two halves.
    double slope = -2.0 * difference * sigma * (1.0 - sigma) * k * log(10.0) / 400.0 * s.scale / SCALE_FULL;
    double mgShare = slope * s.phase / FULL_PHASE, egShare = slope * (FULL_PHASE - s.phase) / FULL_PHASE;
    for (uint32_t t = s.first; t < s.first + s.count; t++) {
      const Term &term = data->terms[t];
      p->gradient[term.index] += mgShare * term.coefficient;
      p->gradient[NR_WEIGHTS + term.index] += egShare * term.coefficient;
    }
  }
}

// The mean squared error of the data under the parameters, computed by `threads` threads; adds
// its gradient to `gradient` (NR_PARAMETERS values) when that is not null.
static double MeanError(const DataSet &data, const double *parameters, double k, int threads, double *gradient) {
  std::vector<Partial> partials(threads);
  std::vector<std::thread> workers;
  size_t n = data.samples.size();
  for (int w = 0; w < threads; w++)
    workers.emplace_back(AddShare, &data, parameters, k, n * w / threads, n * (w + 1) / threads, gradient != nullptr,
                         &partials[w]);
  double error = 0;
  for (int w = 0; w < threads; w++) {
    workers[w].join();
    error += partials[w].error;
    if (gradient)
      for (int i = 0; i < NR_PARAMETERS; i++) gradient[i] += partials[w].gradient[i] / (double)n;
  }
  return error / (double)n;
}

// The K that gives the parameters the least error: a scan, then halving steps around the best.
static double FitK(const DataSet &data, const double *parameters, int threads) {
  double best = 1.0, bestError = MeanError(data, parameters, best, threads, nullptr);
  for (double step = 0.5; step > 0.001; step /= 2) {
    for (double candidate : {best - step, best + step}) {
      if (candidate <= 0) continue;
      double e = MeanError(data, parameters, candidate, threads, nullptr);
      if (e < bestError) best = candidate, bestError = e;
    }
  }
  return best;
}

// Writes the weights file with the rounded parameters; `how` says in the head how they were
// made. Returns false when the file cannot be written.
static bool WriteWeights(const char *path, const double *parameters, const std::string &how) {
  FILE *out = fopen(path, "w");
  if (!out) return false;
  fprintf(out,
          "// The weights of the strong style's evaluation, each a middle-game and an endgame value in\n"
          "// centipawns packed by S(mg, eg), in the order of weight_list.h, where each is described.\n"
          "// This file is written by morvala-tune (tools/tune.cpp). %s\n",
          how.c_str());
  fprintf(out,
          "#pragma once\n\n"
          "// includes\n#include <cstdint>\n\n"
          "// types\n"
          "// A middle-game and an endgame value in one int: the endgame half in the high 16 bits, the\n"
          "// middle-game half (sign-extended) in the low ones, so that sums of pairs add both halves at once.\n"
          "// S(10, -20) is -20 * 65536 + 10; its low half reads back 10, and adding 0x8000 before the shift\n"
          "// gives -20 back.\n"
          "typedef int32_t Score;\n\n"
          "// operations\n"
          "constexpr Score S(int mg, int eg) { return (Score)((uint32_t)eg << 16) + mg; }\n"
          "constexpr int MgOf(Score s) { return (int16_t)(uint16_t)(uint32_t)s; }\n"
          "constexpr int EgOf(Score s) { return (int16_t)(uint16_t)((uint32_t)(s + 0x8000) >> 16); }\n\n"
          "// constants\n");
  int index = 0;
  for (int w = 0; w < nrStrongWeightInfo; w++) {
    const WeightInfo &info = strongWeightInfo[w];
    if (info.note[0]) fprintf(out, "// %s\n", info.note);
    if (info.count == 1)
      fprintf(out, "constexpr Score %s = ", info.name);
    else
      fprintf(out, "constexpr Score %s[%d] = {%s", info.name, info.count, info.count > 8 ? "\n    " : "");
    for (int i = 0; i < info.count; i++, index++) {
      fprintf(out, "S(%d, %d)", (int)lround(parameters[index]), (int)lround(parameters[NR_WEIGHTS + index]));
      if (i + 1 < info.count) fprintf(out, (i + 1) % 8 == 0 ? ",\n    " : ", ");
    }
    fprintf(out, info.count == 1 ? ";\n" : "};\n");
  }
  return fclose(out) == 0;
}

int main(int argc, char **argv) {
  const char *dataPath = nullptr, *outPath = "src/strong/weights.h", *source = nullptr;
  int iterations = 2000, threads = 4, holdout = 0;
  bool earlyStop = false;
  double rate = 1.0, k = 0, pull = 1e-7;
  for (int i = 1; i < argc; i++) {
    bool more = i + 1 < argc;
    if (!strcmp(argv[i], "--iterations") && more) iterations = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--threads") && more) threads = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--rate") && more) rate = atof(argv[++i]);
    else if (!strcmp(argv[i], "--k") && more) k = atof(argv[++i]);
    else if (!strcmp(argv[i], "--pull") && more) pull = atof(argv[++i]);
    else if (!strcmp(argv[i], "--holdout") && more) holdout = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--early-stop")) earlyStop = true;
    else if (!strcmp(argv[i], "--out") && more) outPath = argv[++i];
    else if (!strcmp(argv[i], "--source") && more) source = argv[++i];
    else if (argv[i][0] != '-' && !dataPath) dataPath = argv[i];
    else {
      fputs(USAGE, stderr);
      return 2;
    }
  }
  if (!dataPath || threads < 1 || iterations < 0) {
    fputs(USAGE, stderr);
    return 2;
  }
  StartEngineQuietly();

  // Step 1. The data as linear models, and the weights in force as the starting point.
  DataSet data, heldOut;
  if (!LoadData(dataPath, data, heldOut, holdout) || data.samples.empty()) {
    fprintf(stderr, "morvala-tune: no positions read from %s\n", dataPath);
    return 1;
  }
  std::vector<double> parameters(NR_PARAMETERS);
  for (int i = 0; i < NR_WEIGHTS; i++) {
    parameters[i] = MgOf(StrongWeight(i));
    parameters[NR_WEIGHTS + i] = EgOf(StrongWeight(i));
  }
  std::vector<double> start = parameters;
  printf("positions %zu (%zu held out), coefficients %zu\n", data.samples.size(), heldOut.samples.size(),
         data.terms.size());

  // Step 2. K for the weights in force.
  if (k <= 0) k = FitK(data, parameters.data(), threads);
  double before = MeanError(data, parameters.data(), k, threads, nullptr);
  double heldBefore = heldOut.samples.empty() ? 0 : MeanError(heldOut, parameters.data(), k, threads, nullptr);
  printf("K %.4f, error %.6f\n", k, before);

  // Step 3. Adam on the full data, every iteration.
  std::vector<double> gradient(NR_PARAMETERS), moment(NR_PARAMETERS, 0.0), velocity(NR_PARAMETERS, 0.0);
  double error = before, bestHeld = heldBefore;
  std::vector<double> best = parameters;
  int bestIteration = 0;
  for (int it = 1; it <= iterations; it++) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    error = MeanError(data, parameters.data(), k, threads, gradient.data());
    double correction1 = 1.0 - pow(ADAM_BETA1, it), correction2 = 1.0 - pow(ADAM_BETA2, it);
    for (int i = 0; i < NR_PARAMETERS; i++) gradient[i] += 2 * pull * (parameters[i] - start[i]);
    for (int i = 0; i < NR_PARAMETERS; i++) {
      moment[i] = ADAM_BETA1 * moment[i] + (1 - ADAM_BETA1) * gradient[i];
      velocity[i] = ADAM_BETA2 * velocity[i] + (1 - ADAM_BETA2) * gradient[i] * gradient[i];
      parameters[i] -= rate * (moment[i] / correction1) / (sqrt(velocity[i] / correction2) + ADAM_EPSILON);
    }
    if (it % 100 == 0 || it == iterations) {
      printf("iteration %d, error %.6f", it, error);
      if (!heldOut.samples.empty()) {
        double held = MeanError(heldOut, parameters.data(), k, threads, nullptr);
        printf(", held out %.6f", held);
        if (held < bestHeld) bestHeld = held, best = parameters, bestIteration = it;
      }
      printf("\n");
      fflush(stdout);
    }
  }
  if (!heldOut.samples.empty() && earlyStop) {
    parameters = best;
    iterations = bestIteration;
    printf("keeping the weights of iteration %d\n", bestIteration);
  }
  double after = MeanError(data, parameters.data(), k, threads, nullptr);
  printf("error %.6f -> %.6f\n", before, after);
  if (!heldOut.samples.empty()) {
    printf("held-out error %.6f -> %.6f\n", heldBefore, MeanError(heldOut, parameters.data(), k, threads, nullptr));
    // The same with K refitted on the held-out positions for either set of weights, so that a
    // change of the whole scale does not hide or fake a better order of the positions.
    double kStart = FitK(heldOut, start.data(), threads), kEnd = FitK(heldOut, parameters.data(), threads);
    printf("held-out error at its own K: %.6f (K %.4f) -> %.6f (K %.4f)\n", MeanError(heldOut, start.data(), kStart, threads, nullptr),
           kStart, MeanError(heldOut, parameters.data(), kEnd, threads, nullptr), kEnd);
  }

  // Step 4. The new weights file.
  char how[768], heldNote[160] = "";
  if (!heldOut.samples.empty())
    snprintf(heldNote, sizeof heldNote, "\n// (on %zu held-out positions from %.6f to %.6f)", heldOut.samples.size(), heldBefore,
             MeanError(heldOut, parameters.data(), k, threads, nullptr));
  if (iterations == 0 && heldOut.samples.empty())
    snprintf(how, sizeof how, "These are the\n// weights in force, written out without fitting.\n");
  else
    snprintf(how, sizeof how,
             "These were\n// fitted to %zu quiet positions of %s, with K %.4f, %d iterations of Adam at rate %.2f and a\n"
             "// pull of %g towards the starting weights: the mean squared error of the results went from %.6f to %.6f%s.\n",
             data.samples.size(), source ? source : dataPath, k, iterations, rate, pull, before, after, heldNote);
  if (!WriteWeights(outPath, parameters.data(), how)) {
    fprintf(stderr, "morvala-tune: cannot write %s\n", outPath);
    return 1;
  }
  printf("weights written to %s\n", outPath);
  return 0;
}
