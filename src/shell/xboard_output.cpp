// The xboard side of the classic search's output: thinking lines, messages and the stop test.
#include "shell/xboard_output.h"

#include <cstdio>

#include "board/position_values.h"
#include "classic/report.h"
#include "shell/shell.h"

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

// A thinking line "depth score time nodes path": the score in centipawns of the pawn value in
// force, whispered in server mode, with the mate note when an analysis of an edited board
// found the shortest mate. "post" and "nopost" during the search count at once.
static void PrintThinkingLine(void *, const ThinkingReport &line) {
  int score = ProtocolScore(line.score, pieceValue[PAWN | WHITE]);
  bool mateNote = searchRequest.editedBoard && mateFoundInAnalysis;
  bool whisper = !mateNote && searchRequest.ics;
  if (!whisper && !searchRequest.post) return;
  unsigned long nodes = line.nodes;
  if (whisper) {
    printf("tellics whisper kibitz %2d ", line.depth);
    printf("tellics whisper kibitz %d ", score);
    printf("tellics whisper kibitz %d ", line.centiseconds);
    printf("tellics whisper kibitz %lu ", nodes);
  } else {
    printf("%2d ", line.depth);
    printf("%d ", score);
    printf("%d ", line.centiseconds);
    printf("%lu ", nodes);
  }
  PrintPath(line.path);
  if (mateNote) printf(" (%s)", "--> Shortest mate found!");
  printf("\n");
}

static void PrintMessage(void *, const char *text) { printf("%s\n", text); }

static bool AskShell(void *) { return IsStopAsked(); }

// The output of a search under xboard; with watchInput the shell's stop test reads the input
// while the search runs.
SearchOutput XboardSearchOutput(bool watchInput) {
  SearchOutput out = {PrintThinkingLine, PrintMessage, nullptr, watchInput ? AskShell : nullptr, nullptr};
  return out;
}
