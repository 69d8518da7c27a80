// Thinking lines during a search and the statistics lines after it.
#pragma once

// includes
#include "search/path.h"

// constants
constexpr int PROTOCOL_MATE = 100000;  // a thinking line's score for a mate: +N mates in N moves

// operations
int ProtocolScore(int score, int pawnValue);
void PrintThinkingLine(int depth, int score);
void PrintPath(const PathMove *chain);
void PrintNodeLine();
void PrintTableLines();
void PrintGeneratorLine();
