// The xboard side of the classic search's output: thinking lines, messages and the stop test.
#include "xboard/xboard_output.h"

#include <cstdio>

#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "board/position_values.h"
#include "classic/report.h"
#include "classic/time_control.h"
#include "engine/input.h"
#include "engine/style.h"
#include "xboard/xboard.h"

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

// Commands that end the engine's own search at once without a move (no move may come after
// them), and then take effect.
static const char *const stopWords[] = {"force", "new",  "undo", "remove", "result",
                                        "edit",  "exit", "easy", "hard"};

// Obeys one line that came during the engine's own search: "?" (taken out) and "quit" end the
// search with its move, a stop word ends it without one, "post" and "nopost" change its
// thinking lines at once (taken out); every other line waits for the command loop.
static LineVerdict JudgeXboardLine(const char *line, int length) {
  if (IsFirstWord(line, length, "?")) return LINE_DROP_AND_STOP;
  if (IsFirstWord(line, length, "post") || IsFirstWord(line, length, "nopost")) {
    post = IsFirstWord(line, length, "post");
    searchRequest.post = post != 0;
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "quit")) return LINE_KEEP_AND_STOP;
  for (const char *word : stopWords) {
    if (IsFirstWord(line, length, word)) {
      searchAbandoned = 1;
      return LINE_KEEP_AND_STOP;
    }
  }
  return LINE_KEEP;
}

// The shell's answer to the running search's "must I stop?". In analysis any waiting input ends
// the search. In a game the waiting input is read into the queue and each whole line not looked
// at yet is obeyed by JudgeXboardLine (by JudgePonderLine while the engine ponders). The ponder
// search's stop test is the ponder's own judge, so ponder.cpp and this file call each other:
// a loop by design.
bool IsStopAsked() {
  if (analyzeMode) return IsInputWaiting();
  if (searchAbandoned) return true;
  if (IsPonderWaiting()) return ScanWaitingLines(JudgePonderLine);
  return ScanWaitingLines(JudgeXboardLine);
}

// The thinking line of an iteration in the classic style's columns: depth, score, time in
// centiseconds, nodes and the line in move texts of eight columns, the whole line on one row
// (the engine output of a GUI shows the first row of a thinking line only).
void PrintStrongThinkingLine(const StrongReport &report, bool whisper) {
  int centiseconds = (int)(report.elapsedMs / 10);
  unsigned long nodes = (unsigned long)report.nodes;
  int score = ReportedScore(report.score);
  if (whisper) {
    printf("tellics whisper kibitz %2d ", report.depth);
    printf("tellics whisper kibitz %d ", score);
    printf("tellics whisper kibitz %d ", centiseconds);
    printf("tellics whisper kibitz %lu ", nodes);
  } else {
    printf("%2d %d %d %lu ", report.depth, score, centiseconds, nodes);
  }
  int count = 0;
  for (; count < report.pvLength && IsLegalMove(report.pv[count]); count++) {
    char text[8];
    WriteMoveText(report.pv[count], text);
    printf("%-8s", text);
    MakeMove(report.pv[count]);
  }
  for (int i = 0; i < count; i++) UnmakeMove();
  printf("\n");
  fflush(stdout);
}

// The reporter: a thinking line after every iteration while the interface wants them (post),
// whispered to the chess server in its mode.
static void ReportIteration(const SearchRequest &request, const StrongReport &report) {
  bool whisper = request.ics;
  if (!whisper && !post) return;  // "post" and "nopost" during the search count at once
  PrintStrongThinkingLine(report, whisper);
}

// The ponder hit, polled while the strong search ponders.
static bool HasPonderHit(void *) { return !IsPonderSearchWaiting(); }

// How the strong style's search reaches xboard: its thinking lines, and while the engine
// ponders, the ponder hit.
StyleOutput XboardStyleOutput() { return StyleOutput{ReportIteration, IsPonderSearchWaiting(), HasPonderHit}; }

// The request of a search started by the shell, from its modes and the game's time budget; a
// pending "?" is used up by it. Every field it does not set starts at 0 (firstDepth: iteration 1).
SearchRequest ShellSearchRequest(int depth) {
  SearchRequest r = {};
  r.depth = (int8_t)depth;
  r.budgetMs = timeBudgetMs;
  r.hardLimitMs = analyzeMode ? NO_HARD_LIMIT : hardLimitMs;
  r.post = post != 0;
  r.analysis = analyzeMode != 0;
  r.ics = icsMode != 0;
  r.editedBoard = boardEdited != 0;
  r.moveNow = moveNowFlag != 0;
  r.output = XboardSearchOutput(true);
  moveNowFlag = 0;
  StartStopTest();
  return r;
}
