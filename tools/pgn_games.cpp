// Reading and writing PGN for the tools: one game's headers and moves at a time, the legal move a
// SAN text names in the position on the board, and the SAN text of a legal move.
#include "pgn_games.h"

#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_legal.h"
#include "board/squares.h"

static char SanLetter(Piece type);

// The SAN letter of a piece type other than the pawn.
static char SanLetter(Piece type) {
  return type == KNIGHT ? 'N' : type == BISHOP ? 'B' : type == ROOK ? 'R' : type == QUEEN ? 'Q' : 'K';
}

// Reads one game's headers and moves from `in` (into `moves` as text without comments); returns
// false at the end of the file.
bool ReadPgnGame(FILE *in, std::string &result, std::string &fen, std::string &moves) {
  char line[4096];
  result.clear();
  fen.clear();
  moves.clear();
  bool inMoves = false;
  int depth = 0;  // inside a comment or variation
  while (fgets(line, sizeof line, in)) {
    if (line[0] == '[') {
      if (inMoves) break;  // never: a blank line ends the moves first
      char value[256];
      if (sscanf(line, "[Result \"%255[^\"]\"]", value) == 1) result = value;
      if (sscanf(line, "[FEN \"%255[^\"]\"]", value) == 1) fen = value;
      continue;
    }
    if (line[0] == '\n' || line[0] == '\r') {
      if (inMoves) return true;
      continue;
    }
    inMoves = true;
    for (char *p = line; *p; p++) {
      if (*p == '{' || *p == '(') depth++;
      else if (*p == '}' || *p == ')') depth--;
      else if (!depth) moves += *p == '\n' || *p == '\r' ? ' ' : *p;
    }
  }
  return inMoves;
}

// Finds the legal move that a SAN text names (check marks and annotations ignored, extra
// disambiguation accepted). Returns false when no legal move or more than one fits.
bool FindSanMove(const char *san, Move &found) {
  char text[16];
  size_t n = 0;
  for (const char *p = san; *p && n < sizeof text - 1; p++)
    if (!strchr("+#!?", *p)) text[n++] = *p;
  text[n] = 0;
  uint8_t type = PAWN, promotion = 0, castling = 0;
  if (!strcmp(text, "O-O") || !strcmp(text, "0-0")) castling = FLAG_SHORT_CASTLING;
  if (!strcmp(text, "O-O-O") || !strcmp(text, "0-0-0")) castling = FLAG_LONG_CASTLING;
  int fromFile = 0, fromRank = 0;
  Square to = 0;
  if (!castling) {
    char *body = text;
    if (strchr("NBRQK", body[0])) type = body[0] == 'N' ? KNIGHT : body[0] == 'B' ? BISHOP
                                       : body[0] == 'R' ? ROOK : body[0] == 'Q' ? QUEEN : KING, body++;
    size_t len = strlen(body);
    if (len >= 2 && strchr("NBRQ", body[len - 1])) {
      char c = body[len - 1];
      promotion = c == 'N' ? KNIGHT : c == 'B' ? BISHOP : c == 'R' ? ROOK : QUEEN;
      body[--len] = 0;
      if (len && body[len - 1] == '=') body[--len] = 0;
    }
    if (len < 2 || body[len - 2] < 'a' || body[len - 2] > 'h' || body[len - 1] < '1' || body[len - 1] > '8')
      return false;
    to = MakeSquare(body[len - 2] - 'a' + 1, body[len - 1] - '0');
    for (size_t i = 0; i + 2 < len; i++) {
      if (body[i] >= 'a' && body[i] <= 'h') fromFile = body[i] - 'a' + 1;
      if (body[i] >= '1' && body[i] <= '8') fromRank = body[i] - '0';
    }
  }
  MoveList list;
  GenerateMoves(list);
  int matches = 0;
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    bool fits = castling ? (m.flags & castling) != 0
                         : (board[m.from] & ~1) == type && m.to == to && (m.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING)) == 0 &&
                               (!fromFile || FileOf(m.from) == fromFile) && (!fromRank || RankOf(m.from) == fromRank) &&
                               (m.promotion & ~1) == promotion;
    if (fits) {
      found = m;
      matches++;
    }
  }
  ReleaseMoveList(list);
  return matches == 1;
}

// Writes the SAN text of a legal move of the side to move: the piece letter, the file, rank or
// square it comes from where another piece of its kind could go to the same square, 'x', the
// destination, the promotion and '+' or '#'.
void WriteSanMove(const Move &move, char san[SAN_SIZE]) {
  int n = 0;
  Piece type = board[move.from] & ~1;
  if (move.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING)) {
    n = snprintf(san, SAN_SIZE, "%s", (move.flags & FLAG_SHORT_CASTLING) ? "O-O" : "O-O-O");
  } else {
    // Step 1. The piece, with the least that tells it from its rivals; a pawn's capture names
    // its file.
    bool rivals = false, sameFile = false, sameRank = false;
    MoveList list;
    GenerateMoves(list);
    for (int i = 0; i < list.count; i++) {
      const Move &m = list.moves[i];
      if (type == PAWN || m.from == move.from || m.to != move.to || (board[m.from] & ~1) != type)
        continue;
      rivals = true;
      sameFile |= FileOf(m.from) == FileOf(move.from);
      sameRank |= RankOf(m.from) == RankOf(move.from);
    }
    ReleaseMoveList(list);
    if (type != PAWN) san[n++] = SanLetter(type);
    if ((rivals && (!sameFile || sameRank)) || (type == PAWN && (move.flags & FLAG_CAPTURE)))
      san[n++] = (char)('a' + FileOf(move.from) - 1);
    if (rivals && sameFile) san[n++] = (char)('0' + RankOf(move.from));
    // Step 2. Capture, destination and promotion.
    if (move.flags & FLAG_CAPTURE) san[n++] = 'x';
    WriteSquareName(move.to, san + n);
    n += 2;
    if (move.promotion) {
      san[n++] = '=';
      san[n++] = SanLetter(move.promotion & ~1);
    }
  }
  // Step 3. Check or mate.
  MakeMove(move);
  if (IsAttacked(kingSquare[sideToMove], sideToMove ^ 1)) san[n++] = HasNoLegalMove() ? '#' : '+';
  UnmakeMove();
  san[n] = 0;
}
