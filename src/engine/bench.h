// The bench: a fixed set of positions searched to a fixed depth, whose node total is the
// engine's signature, for the bench tool and the engine's own `bench` command line.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int STRONG_BENCH_DEPTH = 10;      // the default depth of the strong style's bench
constexpr int STRONG_BENCH_MEGABYTES = 16;  // its table

// types
struct BenchPosition {
  const char *name;
  const char *fen;
};

// What a bench run found: its node total and its seconds; ok false when it could not run.
struct BenchTotal {
  bool ok;
  uint64_t nodes;
  double seconds;
};

// global state
extern const BenchPosition benchPositions[];
extern const int nrBenchPositions;

// operations
BenchTotal RunStrongBench(int depth, int nrThreads);
double BenchSeconds();
int BenchCommand(int argc, char **argv);
