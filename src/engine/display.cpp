// The texts of "d" and "eval": the board from White's side with its FEN and key, and the strong
// style's evaluation of it, term by term, as the search sees it.
#include "engine/display.h"

#include <cstdarg>
#include <cstdio>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_legal.h"
#include "strong/nnue.h"

static int BlendedScore(Score total, int phase, int scale, int side);
static int AppendText(char *text, int n, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Appends printf text at offset n of a DISPLAY_TEXT_SIZE buffer; returns the new end, which
// stays inside the buffer when the text does not fit.
static int AppendText(char *text, int n, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int room = (int)DISPLAY_TEXT_SIZE - n;
  int written = room > 0 ? vsnprintf(text + n, (size_t)room, format, arguments) : 0;
  va_end(arguments);
  return written < room ? n + written : (int)DISPLAY_TEXT_SIZE - 1;
}

// Writes the board with rank 8 at the top and White's pieces in capitals (a dot for an empty
// square), then "Fen: " with the position's FEN and "Key: " with its hash key in hex (the high
// half first), each line ending in a line end.
void WritePositionDisplay(char text[DISPLAY_TEXT_SIZE]) {
  int n = 0;
  text[0] = 0;
  char fen[FEN_SIZE];
  WriteFen(fen);
  for (int rank = 8; rank >= 1; rank--) {
    n = AppendText(text, n, " %d ", rank);
    for (int file = 1; file <= 8; file++) {
      uint8_t piece = board[MakeSquare(file, rank)];
      n = AppendText(text, n, " %c", piece ? FenLetter(piece) : '.');
    }
    n = AppendText(text, n, "\n");
  }
  n = AppendText(text, n, "    a b c d e f g h\n\n");
  const HashKey &key = hashKeyHistory[gamePly];
  n = AppendText(text, n, "Fen: %s\nKey: %08X%08X\n", fen, (unsigned)key.high, (unsigned)key.low);
}

// A total of terms (White's view) blended between its middle-game and endgame halves by the
// phase, scaled towards a draw, and seen from `side`, as the evaluation itself does it.
static int BlendedScore(Score total, int phase, int scale, int side) {
  int score = (MgOf(total) * phase + EgOf(total) * (FULL_PHASE - phase)) / FULL_PHASE;
  score = score * scale / SCALE_FULL;
  return side == WHITE ? score : -score;
}

// Evaluates the position on the board as the strong search does: the hand-written terms with
// their blended total, and the network's score from a fresh accumulator. Returns null, or the
// reason the position cannot be evaluated (a side without its king, ...), the report untouched.
const char *EvaluateForReport(EvalReport &report) {
  if (const char *fault = PositionFault()) return fault;
  StrongEvaluateWithTerms(report.terms);
  const EvalTerms &t = report.terms;
  Score total = t.material + t.pawns + t.pieces + t.king + t.threats + t.tempo;
  report.handScore = BlendedScore(total, t.phase, t.scale, sideToMove);
  report.hasNetwork = nnueLoaded;
  report.networkInUse = IsNnueInUse();
  report.networkScore = 0;
  if (report.hasNetwork) {
    static NnueAccumulator accumulator;  // too large for the stack of a front end's call
    RefreshAccumulator(accumulator);
    report.networkScore = NnueEvaluate(accumulator);
  }
  report.staticEval = report.networkInUse ? report.networkScore : report.handScore;
  return nullptr;
}

// Writes the report as a table: each term's middle-game and endgame halves from White's point
// of view and their sum, the phase and the draw scale, the hand-written score, the network's,
// and the static evaluation the search starts from, each for White and for the side to move.
void WriteEvalReport(const EvalReport &report, char text[DISPLAY_TEXT_SIZE]) {
  struct Row {
    const char *name;
    Score value;
  };
  const EvalTerms &t = report.terms;
  const Row rows[] = {{"Material and squares", t.material}, {"Pawns", t.pawns}, {"Pieces", t.pieces},
                      {"King safety", t.king},           {"Threats", t.threats}, {"Tempo", t.tempo}};
  int n = 0;
  text[0] = 0;
  int sign = sideToMove == WHITE ? 1 : -1;
  // Step 1. The hand-written evaluation's terms.
  n = AppendText(text, n, "Hand-written evaluation, White's view (centipawns):\n");
  n = AppendText(text, n, "  %-22s %7s %7s\n", "term", "middle", "end");
  Score total = 0;
  for (const Row &row : rows) {
    n = AppendText(text, n, "  %-22s %7d %7d\n", row.name, MgOf(row.value), EgOf(row.value));
    total += row.value;
  }
  n = AppendText(text, n, "  %-22s %7d %7d\n", "Total", MgOf(total), EgOf(total));
  n = AppendText(text, n, "  phase %d of %d, draw scale %d of %d\n", t.phase, FULL_PHASE, t.scale, SCALE_FULL);
  n = AppendText(text, n, "Hand-written: %+d (White), %+d (side to move)\n", sign * report.handScore, report.handScore);
  // Step 2. The network and the search's static evaluation.
  if (report.hasNetwork)
    n = AppendText(text, n, "Network: %+d (White), %+d (side to move)%s\n", sign * report.networkScore,
                   report.networkScore, report.networkInUse ? "" : ", not in use (Use NNUE off)");
  else
    n = AppendText(text, n, "Network: none loaded\n");
  n = AppendText(text, n, "Static evaluation (%s): %+d (White), %+d (side to move)\n",
                 report.networkInUse ? "network" : "hand-written", sign * report.staticEval, report.staticEval);
}
