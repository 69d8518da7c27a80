// The strong style's network for both front ends: the embedded one at start, the file that
// EvalFile names later, and a refused file leaving the network in use as it was.
#include "engine/network.h"

#include <cstdio>
#include <cstring>

#include "strong/nnue.h"
#include "strong/threads.h"

static bool networkStarted;  // the first game chose the network; later ones keep the options' choice

// Loads the embedded network, with Use NNUE on: the strong style evaluates with it unless the
// option chooses the hand-written evaluation. Only the first game of the process does it: later
// games keep what the options chose.
void StartNetwork() {
  if (networkStarted) return;
  networkStarted = true;
  LoadEmbeddedNnue();
  useNnue = 1;
}

// Puts the network file `path` in use for the strong style; the embedded network's name (or ""
// or "<empty>") chooses the embedded network. A file that cannot be read or is no network
// leaves the network in use, writes one line saying why into `error` and returns false.
bool LoadEvalFile(const char *path, char *error, size_t errorSize) {
  WaitForHelperThreads();  // no helper of the last search reads the network any more
  bool embedded = !*path || !strcmp(path, "<empty>") || (HasEmbeddedNnue() && !strcmp(path, EmbeddedNnueName()));
  if (embedded && HasEmbeddedNnue()) return LoadEmbeddedNnue();
  if (embedded) {
    snprintf(error, errorSize, "this build has no embedded network; EvalFile names a network file");
    return false;
  }
  if (!LoadNnueFile(path, error, errorSize)) {
    size_t n = strlen(error);
    if (nnueLoaded)
      snprintf(error + n, errorSize - n, "; the network %s stays in use", nnueNetwork.name);
    else
      snprintf(error + n, errorSize - n, "; the hand-written evaluation stays in use");
    return false;
  }
  return true;
}

// The file name of the network in use, "" when none is loaded.
const char *EvalFileInForce() { return nnueLoaded ? nnueNetwork.name : ""; }
