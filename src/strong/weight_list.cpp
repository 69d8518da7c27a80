// The table of the strong style's tuned weights: names, sizes and values, for the trace's users.
#include "strong/weight_list.h"

const WeightInfo strongWeightInfo[] = {
#define STRONG_WEIGHT_INFO(name, count, note) {#name, count, note, (const Score *)&(name)},
    STRONG_WEIGHTS(STRONG_WEIGHT_INFO)
#undef STRONG_WEIGHT_INFO
};
const int nrStrongWeightInfo = sizeof strongWeightInfo / sizeof strongWeightInfo[0];

// The value of the weight at a trace index (0 .. NR_WEIGHTS - 1).
Score StrongWeight(int index) {
  for (int i = 0; i < nrStrongWeightInfo; i++) {
    if (index < strongWeightInfo[i].count) return strongWeightInfo[i].values[index];
    index -= strongWeightInfo[i].count;
  }
  return 0;
}
