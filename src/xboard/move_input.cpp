// The opponent's moves: the typed word is brought into the shape of the engine's move texts
// and the first legal move whose text begins with it is played.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "engine/game.h"
#include "engine/input.h"
#include "xboard/xboard.h"

static bool IsPromotionLetter(char c) { return c && strchr("qQrRnNbB", c) != nullptr; }
static bool PlayChess960Castling(const char *word);

// e2e4 becomes e2-e4; a promotion letter in the fifth place is kept in lower case (e7e8N
// becomes e7-e8n); a two-letter word such as e2 becomes e2-.
static void PlainForm(char *word) {
  char out[8];
  int n = 0;
  size_t length = strlen(word);
  out[n++] = word[0];
  if (length >= 2) {
    out[n++] = word[1];
    out[n++] = '-';
    if (length >= 3) out[n++] = word[2];
    if (length >= 4) out[n++] = word[3];
    if (length >= 5 && IsPromotionLetter(word[4])) out[n++] = (char)tolower(word[4]);
  }
  out[n] = 0;
  strcpy(word, out);
}

// The castling king move of the side to move, with its king on its square.
static const char *CastlingWord(const char *word) {
  bool white = sideToMove == WHITE;
  if (board[white ? E1 : E8] != ((white ? WHITE : BLACK) | KING)) return nullptr;
  if (!strcmp(word, white ? "e1g1" : "e8g8")) return "0-0";
  if (!strcmp(word, white ? "e1c1" : "e8c8")) return "0-0-0";
  return nullptr;
}

static void Normalise(char *word) {
  if (!forceMode && strchr(word, '-')) return;
  if (engineSide == sideToMove) {
    const char *castling = CastlingWord(word);
    if (castling) {
      strcpy(word, castling);
      return;
    }
  }
  PlainForm(word);
}

// Writes a move as xboard reads the engine's moves: coordinates ("e2e4", "e1g1" for castling),
// in Chess960 castling as "O-O" or "O-O-O".
void WriteXboardMove(const Move &move, char text[6]) {
  if (chess960 && (move.flags & CASTLING_FLAGS)) {
    snprintf(text, 6, "%s", (move.flags & FLAG_SHORT_CASTLING) ? "O-O" : "O-O-O");
    return;
  }
  WriteCoordinates(move, text);
}

// In Chess960, plays the castling that the word names: "O-O" or "O-O-O", or the king taking
// its own rook in coordinates ("b1a1"). False, playing nothing, for any other
// word.
static bool PlayChess960Castling(const char *word) {
  uint8_t wanted = 0;
  if (!strcmp(word, "O-O")) wanted = FLAG_SHORT_CASTLING;
  else if (!strcmp(word, "O-O-O")) wanted = FLAG_LONG_CASTLING;
  else if (strlen(word) != 4) return false;
  MoveList list;
  GenerateMoves(list);
  bool played = false;
  for (int i = 0; i < list.count && !played; i++) {
    const Move &m = list.moves[i];
    if (!(m.flags & CASTLING_FLAGS)) continue;
    char text[6];
    WriteCoordinates(m, text);
    if ((m.flags & wanted) || (!wanted && !strcmp(text, word))) {
      MakeMove(m);
      moveCount++;
      played = true;
    }
  }
  ReleaseMoveList(list);
  return played;
}

// Plays the first legal move whose text begins with the normalised word; castling words must
// name the whole castling text, so "0-0" never selects long castling. A refused word is
// answered with "Illegal move (reason): " and the word as it came, which the interface reads
// as the refusal of its move.
void PlayInputMove(char *word) {
  if (word[0] == 0) {
    if (emptyMoveGrace) {
      emptyMoveGrace = 0;
      return;
    }
    printf("Error: (move required)\n");
    return;
  }
  char received[INPUT_WORD_SIZE];
  snprintf(received, sizeof received, "%s", word);
  if (chess960 && gamePly < MAX_PLAYED_PLY && !PositionFault() && PlayChess960Castling(word)) return;
  Normalise(word);
  size_t length = strlen(word);
  bool castling = word[0] == '0';
  if (gamePly >= MAX_PLAYED_PLY) {
    printf("Illegal move (game too long): %s\n", received);
    return;
  }
  if (PositionFault()) {
    printf("Illegal move (illegal position): %s\n", received);
    return;
  }
  MoveList list;
  GenerateMoves(list);
  bool played = false;
  for (int i = 0; i < list.count && !played; i++) {
    char text[8];
    WriteMoveText(list.moves[i], text);
    const char *t = text;
    while (*t == ' ') t++;
    if (strncmp(t, word, length) != 0) continue;
    if (castling && t[length] != ' ' && t[length] != 0) continue;
    MakeMove(list.moves[i]);
    moveCount++;
    played = true;
  }
  ReleaseMoveList(list);
  if (!played) printf("Illegal move (ambiguous move): %s\n", received);
}
