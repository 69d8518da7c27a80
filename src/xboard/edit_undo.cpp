// Setting up a position piece by piece ("edit"), setting the side to move ("white", "black")
// and taking moves back ("undo").
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/hash_keys.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/search.h"
#include "engine/game.h"
#include "engine/input.h"
#include "xboard/xboard.h"
#include "settings/settings.h"

// An en-passant square set aside while the other side is to move: the square, the ply and the
// key it was set aside at; NO_EN_PASSANT when none is.
static uint16_t parkedEnPassant = NO_EN_PASSANT;
static uint16_t parkedPly;
static HashKey parkedKey;

static void GrantHomeCastlingRights();

// Places the piece of a text such as "WPe2", "Wpe2" or "we2" (a pawn); reports a bad colour,
// piece or square and places nothing.
bool PlacePieceText(const char *text) {
  int colour;
  char first = (char)tolower((unsigned char)text[0]);
  if (first == 'w') {
    colour = WHITE;
  } else if (first == 'b') {
    colour = BLACK;
  } else {
    printf("ERROR: Unknown color in piece '%s'\n", text);
    return false;
  }
  size_t length = strlen(text);
  int type;
  const char *where;
  if (length == 3) {
    type = PAWN;
    where = text + 1;
  } else {
    switch (tolower((unsigned char)(length > 1 ? text[1] : 0))) {
      case 'b': type = BISHOP; break;
      case 'k': type = KING; break;
      case 'n': type = KNIGHT; break;
      case 'p': type = PAWN; break;
      case 'q': type = QUEEN; break;
      case 'r': type = ROOK; break;
      default:
        printf("ERROR: unknown piece in piece '%s'\n", text);
        return false;
    }
    where = text + 2;
  }
  int square = length >= (size_t)(where - text + 2)
                   ? where[1] * 16 + tolower((unsigned char)where[0]) - 848
                   : -1;
  int file = square & 15, rank = square / 16 - 1;
  if (square < 0 || square >= SQUARE_TABLE || rank < 1 || rank > 8 || file < 1 || file > 8 ||
      board[square] != 0) {
    printf("ERROR: wrong square in piece '%s'\n", text);
    return false;
  }
  return PlacePiece((Piece)(type | colour), (Square)square);
}

// Gives each king on its home square the castling right towards each own rook on its corner
// square, with the right's key; in Chess960 each king on its back rank the rights towards the
// outermost own rooks of that rank.
static void GrantHomeCastlingRights() {
  if (chess960) {
    GrantOuterCastlingRights(WHITE);
    GrantOuterCastlingRights(BLACK);
    return;
  }
  struct Home {
    Square king, rook;
    uint8_t right;
    int colour, wing;  // wing 0 short, 1 long, as in castlingHashTable
  };
  static const Home homes[4] = {{E1, H1, CASTLE_WHITE_SHORT, WHITE, 0},
                                {E1, A1, CASTLE_WHITE_LONG, WHITE, 1},
                                {E8, H8, CASTLE_BLACK_SHORT, BLACK, 0},
                                {E8, A8, CASTLE_BLACK_LONG, BLACK, 1}};
  for (const Home &h : homes) {
    if (board[h.king] == (KING | h.colour) && board[h.rook] == (ROOK | h.colour)) {
      castlingRights[gamePly] |= h.right;
      XorKey(hashKeyHistory[gamePly], castlingHashTable[h.colour][h.wing]);
    }
  }
}

// Reads board lines up to a line starting with '.' (or the end of input): '#' clears (the
// board is already empty), 'c' switches colour, a piece letter with a square places a piece.
// The side to move stays what it was: the interface sets up a position with Black to move by
// playing a2a3 before it edits the board. Kings and rooks on their home squares may castle;
// there is no en-passant square.
void EditMode() {
  boardEdited = 1;
  int side = sideToMove;
  ResetPosition();
  int colour = WHITE;
  static char line[INPUT_LINE_SIZE];
  while (ReadInputLine(line)) {
    char c = line[0];
    if (c == '.') break;
    if (c == '#') continue;
    if (c == 'c') {
      colour ^= 1;
      continue;
    }
    if (strchr("BKNPQR", c) && c && line[1] >= 'a' && line[1] <= 'h' && line[2] >= '1' &&
        line[2] <= '8') {
      char text[5] = {colour == WHITE ? 'W' : 'B', c, line[1], line[2], 0};
      PlacePieceText(text);
    }
  }
  if (side == BLACK) {
    sideToMove = BLACK;
    XorKey(hashKeyHistory[gamePly], movedHash);  // positions with Black to move carry the key
  }
  GrantHomeCastlingRights();
  assert(PositionFault() || BoardIsConsistent());  // a second king has no king square of its own
}

// Puts `side` on move without a move, with the side-to-move key. An en-passant square belongs
// to the side that was to move: it is set aside with its key, and comes back when that side is
// put on move again with nothing else changed in between.
void SetSideToMove(uint8_t side) {
  if (side == sideToMove) return;
  HashKey &key = hashKeyHistory[gamePly];
  uint16_t &ep = enPassantSquare[gamePly];
  bool restore =
      parkedEnPassant != NO_EN_PASSANT && parkedPly == gamePly && IsSameKey(parkedKey, key);
  sideToMove = side;
  XorKey(key, movedHash);
  if (restore) {
    ep = parkedEnPassant;
    XorKey(key, enPassantHashTable[FileOf(ep)]);
    parkedEnPassant = NO_EN_PASSANT;
  } else if (ep != NO_EN_PASSANT) {
    XorKey(key, enPassantHashTable[FileOf(ep)]);
    parkedEnPassant = ep;
    parkedPly = gamePly;
    parkedKey = key;
    ep = NO_EN_PASSANT;
  }
  assert(PositionFault() || BoardIsConsistent());
}

// Takes back the given number of plies (one without an argument, at most all of them) and
// names each move taken back.
void Undo(const char *argument) {
  if (gamePly == 0) {
    printf("ERROR: no moves to take back\n");
    return;
  }
  int64_t k = 1;
  if (argument[0]) {
    const char *end;
    k = DecimalValue(argument, &end);
    if (end == argument) {
      printf("Error (bad number): undo %s\n", argument);
      return;
    }
  }
  if (k > gamePly) k = gamePly;
  if (k <= 0) return;
  for (int i = 0; i < k; i++) {
    int n = gamePly;
    // "white" or "black" may have put the mover on move again; the move is taken back from
    // the other side.
    sideToMove = (uint8_t)((board[movesPlayed[n - 1].to] & 1) ^ 1);
    if ((sideToMove == WHITE && n % 2 == 0) || (sideToMove == BLACK && n % 2 == 1)) {
      printf("Undoing move %d.", (n - 1) / 2 + 1);
      if ((n - 1) % 2 == 1) printf("..");
    } else {
      printf("Undoing move %d.", n / 2 + 1);
      if (n % 2 == 1) printf("..");
    }
    printf("%s\n", RecordedMoveText(n - 1));
    UnmakeMove();
  }
}
