// The search's output: thinking lines, root moves, messages and the node, table and generator
// statistics, each handed to the running request's output; the search prints nothing itself.
#include "classic/report.h"

#include <cstdarg>
#include <cstdio>

#include "board/clock.h"
#include "board/move_gen.h"
#include "board/position_values.h"
#include "classic/time_control.h"
#include "classic/transposition.h"

// A search score as the thinking lines show it: centipawns (score * 100 / the pawn value), or for
// a mate score the protocol's mate form, PROTOCOL_MATE + N for a mate in N moves and
// -PROTOCOL_MATE - N for being mated in N. Example: with a pawn of 140, 70 shows as 50;
// MATE_SCORE - 3 (mate on the third ply) shows as 100002. A pawn value of 0 or less shows the
// score as it is.
int ProtocolScore(int score, int pawnValue) {
  int plies = MATE_SCORE - (score < 0 ? -score : score);
  if (plies >= 0 && plies <= MATE_SCORE - MATE_BOUND) {
    int moves = (plies + 1) / 2;
    return score > 0 ? PROTOCOL_MATE + moves : -PROTOCOL_MATE - moves;
  }
  return pawnValue > 0 ? score * 100 / pawnValue : score;
}

// The thinking line of iteration `depth` with the given score (in the engine's units) and the
// line of root move 0, with the time and nodes so far.
void ReportThinkingLine(int depth, int score, LineBound bound) {
  const SearchOutput &out = searchRequest.output;
  if (!out.thinkingLine) return;
  ThinkingReport line = {depth, score, bound, (int)((NowSecs() - searchStartSecs) * 100), nodeCount, rootPaths[0]};
  out.thinkingLine(out.context, line);
}

// The root move an iteration starts to search, numbered from 1.
void ReportRootMove(const Move &move, int number, int depth) {
  const SearchOutput &out = searchRequest.output;
  if (out.rootMove) out.rootMove(out.context, move, number, depth);
}

// Formats a message line (without its line end) and hands it to the output.
void SearchMessage(const char *format, ...) {
  const SearchOutput &out = searchRequest.output;
  if (!out.message) return;
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  out.message(out.context, text);
}

// The output's stop test: true when the search must end at once; false without a test.
bool IsSearchStopAsked() {
  const SearchOutput &out = searchRequest.output;
  return out.shouldStop && out.shouldStop(out.context);
}

void ReportNodeLine() {
  unsigned long nodes = nodeCount;
  unsigned long perSecond = 0;
  if (nodes != 0 && iterationElapsed > 0) perSecond = (uint32_t)(nodes / iterationElapsed);
  SearchMessage("%lu nodes (int:%lu, leaf:%lu, quies:%lu), %lu n/s", nodes, (unsigned long)interiorNodes,
                (unsigned long)leafNodes, (unsigned long)quiescenceNodes, perSecond);
}

void ReportTableLines() {
  unsigned long filled = CountFilledEntries();
  double hitPercent = ttReads ? ttHits * 100.0 / ttReads : 0.0;
  SearchMessage("%lu filled (%5.2f%%), %lu reads, %lu hits (%5.2f%%) %lu writes", filled, FilledPercent(),
                (unsigned long)ttReads, (unsigned long)ttHits, hitPercent, (unsigned long)ttWrites);
  SearchMessage("%lu collisions, %lu expected", (unsigned long)ttCollisions,
                (unsigned long)ExpectedCollisions((uint32_t)(filled + ttCollisions)));
}

void ReportGeneratorLine() {
  double average = generatorCalls ? (double)movesGenerated / generatorCalls : 0.0;
  SearchMessage("%lu moves in %lu times (%5.2f)", (unsigned long)movesGenerated, (unsigned long)generatorCalls,
                average);
}
