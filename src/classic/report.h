// What the search tells its output: thinking lines, messages and the statistics lines after it,
// each handed to the request's output, and the score form the protocols show.
#pragma once

// includes
#include "classic/search.h"

// constants
constexpr int PROTOCOL_MATE = 100000;  // a thinking line's score for a mate: +N mates in N moves

// operations
int ProtocolScore(int score, int pawnValue);
void ReportThinkingLine(int depth, int score, LineBound bound);
void ReportRootMove(const Move &move, int number, int depth);
void ReportNodeLine();
void ReportTableLines();
void ReportGeneratorLine();
