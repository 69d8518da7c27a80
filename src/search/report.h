// Thinking lines during a search and the statistics lines after it.
#pragma once

// includes
#include "search/path.h"

// operations
void PrintThinkingLine(int depth, int score);
void PrintPath(const PathMove *chain);
void PrintNodeLine();
void PrintTableLines();
void PrintGeneratorLine();
