// Move texts: " e2-e4 " for an ordinary move, 'x' between the squares of a capture when the
// engine itself is to move outside force mode, castling as "  0-0  " / " 0-0-0 " for the
// engine's own moves (for every castling in Chess960), and the lower-case promotion letter in
// the last column.
#include "board/move_text.h"

TextView textView = {BLACK, false};
char captureChar = '-';

// The point of view of every text written from now on.
void SetTextView(uint8_t engineSide, bool forced) {
  textView.engineSide = engineSide;
  textView.forced = forced;
}

static char PromotionLetter(Piece promotion) {
  if (promotion & QUEEN) return 'q';
  if (promotion & ROOK) return 'r';
  if (promotion & BISHOP) return 'b';
  if (promotion & KNIGHT) return 'n';
  return ' ';
}

static void Copy(const char *from, char text[8]) {
  for (int i = 0; i < 8; i++) text[i] = from[i];
}

// The text of a move made by `mover`; ownMove says the engine's colour was to move, forced
// that force mode was on, engine the colour the engine played.
static void FormatMoveText(const Move &move, uint8_t mover, bool ownMove, bool forced, uint8_t engine,
                           char text[8]) {
  captureChar = ownMove && !forced ? 'x' : '-';
  if (chess960 && (move.flags & CASTLING_FLAGS)) {  // the squares would not tell it from a king step
    Copy((move.flags & FLAG_SHORT_CASTLING) ? "  0-0  " : " 0-0-0 ", text);
    return;
  }
  if (move.flags & FLAG_SHORT_CASTLING) {
    Copy(ownMove ? "  0-0  " : engine == BLACK ? " e1-g1 " : " e8-g8 ", text);
    return;
  }
  if (move.flags & FLAG_LONG_CASTLING) {
    Copy(ownMove ? " 0-0-0 " : engine == WHITE ? " e8-c8 " : " e1-c1 ", text);
    return;
  }
  text[0] = (mover & PAWN) ? ' ' : pieceLetters[mover | 1];
  text[1] = (char)((move.from & 15) + 96);
  text[2] = (char)('0' + RankOf(move.from));
  text[3] = move.captured ? captureChar : '-';
  text[4] = (char)((move.to & 15) + 96);
  text[5] = (char)('0' + RankOf(move.to));
  text[6] = move.promotion ? PromotionLetter(move.promotion) : ' ';
  text[7] = 0;
}

// Writes the text of a move of the side to move into text (7 characters and a NUL); called in
// the position before the move is made.
void WriteMoveText(const Move &move, char text[8]) { WriteMoveTextOf(move, board[move.from], sideToMove, text); }

// Writes the text of a move that `mover`, of colour `side`, made or is to make, whatever the
// board holds now.
void WriteMoveTextOf(const Move &move, uint8_t mover, uint8_t side, char text[8]) {
  FormatMoveText(move, mover, textView.engineSide == side, textView.forced, textView.engineSide, text);
}

// What the text of a recorded move depends on, kept when the move is made; the text itself is
// only formed when it is read, as the search makes far more moves than are ever shown.
struct TextSource {
  uint8_t mover;
  uint8_t context;  // bit 0 own move, bit 1 force mode, bit 2 the engine's colour
};
static thread_local TextSource textSources[MAX_GAME_PLY];

// Keeps what the text of a move about to be made at `ply` would show, in the position before it.
void RecordMoveText(int ply, const Move &move) {
  textSources[ply].mover = board[move.from];
  textSources[ply].context =
      (uint8_t)((textView.engineSide == sideToMove) | textView.forced << 1 | (textView.engineSide & 1) << 2);
}

// The text of the move recorded at `ply`, as it read when the move was made.
const char *RecordedMoveText(int ply) {
  const TextSource &t = textSources[ply];
  FormatMoveText(movesPlayed[ply], t.mover, t.context & 1, (t.context >> 1) & 1, (uint8_t)(t.context >> 2),
                 moveTexts[ply]);
  return moveTexts[ply];
}
