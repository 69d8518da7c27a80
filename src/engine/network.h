// The strong style's network for both front ends: the one the engine starts with, the network
// file an option chooses, and the name of the one in use.
#pragma once

// includes
#include <cstddef>

// operations
void StartNetwork();
bool LoadEvalFile(const char *path, char *error, size_t errorSize);
const char *EvalFileInForce();
