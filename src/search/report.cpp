// Output of the search: one thinking line per iteration (plain, whispered to the chess server,
// or with the mate note of an analysis), and the node, table and generator statistics.
#include "search/report.h"

#include <cstdio>

#include "board/move_gen.h"
#include "board/position_values.h"
#include "search/search.h"
#include "search/time_control.h"
#include "tables/transposition.h"

// Prints a line as "%-8s" columns, six to a row; later rows start after 21 blanks, and the last
// row is filled up to six columns.
void PrintPath(const PathMove *chain) {
  if (!chain) return;
  int count = 0;
  for (const PathMove *p = chain; p; p = p->next, count++) {
    if (count > 0 && count % 6 == 0) printf("\n                     ");
    char text[8];
    WritePathMoveText(p, text);
    printf("%-8s", text);
  }
  for (int k = (6 - count % 6) % 6; k > 0; k--) printf("        ");
}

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
// line of root move 0.
void PrintThinkingLine(int depth, int internalScore) {
  int score = ProtocolScore(internalScore, pieceValue[PAWN | WHITE]);
  bool mateNote = searchRequest.editedBoard && mateFoundInAnalysis;
  bool whisper = !mateNote && searchRequest.ics;
  if (!whisper && !searchRequest.post) return;
  int centiseconds = (int)((NowSecs() - searchStartSecs) * 100);
  unsigned long nodes = nodeCount;
  if (whisper) {
    printf("tellics whisper kibitz %2d ", depth);
    printf("tellics whisper kibitz %d ", score);
    printf("tellics whisper kibitz %d ", centiseconds);
    printf("tellics whisper kibitz %lu ", nodes);
  } else {
    printf("%2d ", depth);
    printf("%d ", score);
    printf("%d ", centiseconds);
    printf("%lu ", nodes);
  }
  PrintPath(rootPaths[0]);
  if (mateNote) printf(" (%s)", "--> Shortest mate found!");
  printf("\n");
}

void PrintNodeLine() {
  unsigned long nodes = nodeCount;
  unsigned long perSecond = 0;
  if (nodes != 0 && iterationElapsed > 0) perSecond = (uint32_t)(nodes / iterationElapsed);
  printf("%lu nodes (int:%lu, leaf:%lu, quies:%lu), %lu n/s\n", nodes, (unsigned long)interiorNodes,
         (unsigned long)leafNodes, (unsigned long)quiescenceNodes, perSecond);
}

void PrintTableLines() {
  unsigned long filled = CountFilledEntries();
  double hitPercent = ttReads ? ttHits * 100.0 / ttReads : 0.0;
  printf("%lu filled (%5.2f%%), %lu reads, %lu hits (%5.2f%%) %lu writes\n", filled, FilledPercent(),
         (unsigned long)ttReads, (unsigned long)ttHits, hitPercent, (unsigned long)ttWrites);
  printf("%lu collisions, %lu expected\n", (unsigned long)ttCollisions,
         (unsigned long)ExpectedCollisions((uint32_t)(filled + ttCollisions)));
}

void PrintGeneratorLine() {
  double average = generatorCalls ? (double)movesGenerated / generatorCalls : 0.0;
  printf("%lu moves in %lu times (%5.2f)\n", (unsigned long)movesGenerated, (unsigned long)generatorCalls,
         average);
}
