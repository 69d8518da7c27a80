// Legality without a move list: the no-legal-move test of the side to move, the test of one
// move taken from the table or from an earlier line, and the faults that keep a set-up position
// from being played.
#include "board/move_legal.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/bitboards.h"
#include "board/move_rules.h"

// The no-legal-move test: the rules of the generators, stopping at the first move found.

static bool NoLegalMoveByTheRules(int s);

// True when the king of s has a step to a square not attacked (the king's own square left out of
// the lines it could block), or a castling move when not in check.
static bool KingHasMove(int s) {
  Square k = kingSquare[s];
  if (k == 0) return false;  // a colour without a king (set-up positions)
  uint64_t occupied = Occupied() ^ squareBit[k];
  bool found = false;
  for (int pass = 0; pass < 2 && !found; pass++) {
    const int16_t *steps = pass == 0 ? orthogonalSteps : diagonalSteps;
    for (int i = 0; i < 4; i++) {
      Square n = (Square)(k + steps[i]);
      uint8_t cell = board[n];
      if (cell == OFF_BOARD || (cell != 0 && (cell & 1) == s)) continue;
      if (!IsAttackedThrough(n, s ^ 1, occupied)) {
        found = true;
        break;
      }
    }
  }
  if (!found && nrCheckers == 0) found = CanCastleShort(s) || CanCastleLong(s);
  return found;
}

// True when a piece of s other than the king has a move while s is not in check: the rules of
// the generator applied to square sets, any square left in a set being a move. The free pawns are
// looked at as one set first, since nearly every position has a push there.
static bool PieceHasMove(int s) {
  Square k = kingSquare[s];
  uint64_t own = colourBits[s], empty = ~Occupied(), enemies = colourBits[s ^ 1];
  uint64_t pinned = pinnedBits;
  uint64_t pawns = PiecesOf(s, PAWN);
  // 1. The free pawns: a single push (a double step needs one), or a capture.
  uint64_t free = pawns & ~pinned;
  if ((Forward(free, s) & empty) | ((PawnAttacksWest(free, s) | PawnAttacksEast(free, s)) & enemies)) return true;
  // 2. The free knights, and every slider's first square along the lines its pin allows.
  for (uint64_t b = PiecesOf(s, KNIGHT) & ~pinned; b; b &= b - 1)
    if (knightBits[bitSquare[__builtin_ctzll(b)]] & ~own) return true;
  for (int pass = 0; pass < 2; pass++) {
    const uint64_t *lines = pass == 0 ? diagonalBits : orthogonalBits;
    for (uint64_t b = PiecesOf(s, pass == 0 ? BISHOP : ROOK) | PiecesOf(s, QUEEN); b; b &= b - 1) {
      Square a = bitSquare[__builtin_ctzll(b)];
      uint64_t next = kingBits[a] & lines[a] & ~own;
      if (b & (0 - b) & pinned) next &= PinLine(k, a);
      if (next) return true;
    }
  }
  // 3. The pinned pawns along their lines, then en passant.
  for (uint64_t b = pawns & pinned; b; b &= b - 1) {
    uint64_t pawn = b & (0 - b);
    uint64_t to = (Forward(pawn, s) & empty) | ((PawnAttacksWest(pawn, s) | PawnAttacksEast(pawn, s)) & enemies);
    if (to & PinLine(k, bitSquare[__builtin_ctzll(b)])) return true;
  }
  Square ep = enPassantSquare[gamePly];
  for (uint64_t f = pawnAttackerBits[s][ep] & pawns; f; f &= f - 1) {
    Square a = bitSquare[__builtin_ctzll(f)];
    if ((squareBit[a] & pinned) && !(squareBit[ep] & PinLine(k, a))) continue;
    if (EnPassantKeepsKingCovered(a, ep, s)) return true;
  }
  return false;
}

// True when a knight or slider of s whose pin allows it can move to square e.
static bool PieceCanReach(Square e, int s) {
  if (knightBits[e] & PiecesOf(s, KNIGHT)) {
    const Square *targets = knightTargets[e];
    for (int i = 0; i < 8 && targets[i]; i++)
      if (board[targets[i]] == (s | KNIGHT) && pinDirection[targets[i]] == 0) return true;
  }
  uint64_t occupied = Occupied();
  uint64_t diagonal = PiecesOf(s, BISHOP) | PiecesOf(s, QUEEN);
  uint64_t straight = PiecesOf(s, ROOK) | PiecesOf(s, QUEEN);
  for (int i = 0; i < 4; i++) {
    Square q = FirstOnLineIn(e, diagonalSlots[i], diagonal, occupied);
    if (q && AllowedByPin(pinDirection[q], diagonalSteps[i])) return true;
  }
  for (int i = 0; i < 4; i++) {
    Square q = FirstOnLineIn(e, orthogonalSlots[i], straight, occupied);
    if (q && AllowedByPin(pinDirection[q], orthogonalSteps[i])) return true;
  }
  return false;
}

// True when a piece of s other than the king can take the checker on c, en passant included.
static bool CheckerCanBeCaptured(Square c, int s) {
  for (int i = 0; i < 2; i++) {
    Square f = (Square)pawnCaptures[s ^ 1][c][i];
    if (f && board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], c - f)) return true;
  }
  Square behind = (Square)(s ? c + 16 : c - 16);
  if (enPassantSquare[gamePly] == behind) {
    for (int d = -1; d <= 1; d += 2) {
      Square f = (Square)(c + d);
      if (board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], behind - f)) return true;
    }
  }
  return PieceCanReach(c, s);
}

// True when a piece of s can step between its king and the checking slider on c (step t).
static bool CheckCanBeBlocked(Square c, int t, int s) {
  int back = s ? -16 : 16;
  for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t)) {
    Square f = (Square)(e + back);
    if (board[f] == 0 && RankOf(f) == (s ? 3 : 6)) f = (Square)(f + back);
    if (board[f] == (s | PAWN)) {
      int pin = pinDirection[f];
      if (pin == 0 || pin == 16 || pin == -16) return true;
    }
    if (PieceCanReach(e, s)) return true;
  }
  return false;
}

// True when the side to move has no legal move, the pin pass having run on this position: the
// free pawns' single pushes first, which nearly every position has, then the full rules.
bool HasNoLegalMoveWithPinsKnown() {
  int s = sideToMove;
  if (nrCheckers == 0 && (Forward(PiecesOf(s, PAWN) & ~pinnedBits, s) & ~Occupied())) return false;
  return NoLegalMoveByTheRules(s);
}

// True when the side to move has no legal move; leaves the pin and check tables filled.
bool HasNoLegalMove() {
  ComputePinsAndChecks();
  return HasNoLegalMoveWithPinsKnown();
}

// The no-legal-move test of s by the rules, the pin pass having run.
static bool NoLegalMoveByTheRules(int s) {
  if (nrCheckers == 0) {
    if (PieceHasMove(s)) return false;
    return !KingHasMove(s);
  }
  if (nrCheckers == 1) {
    Square c = checkers[0].square;
    int t = checkers[0].step;
    if (CheckerCanBeCaptured(c, s)) return false;
    if (t != 0 && kingSquare[s] + t != c && CheckCanBeBlocked(c, t, s)) return false;
    return !KingHasMove(s);
  }
  if (nrCheckers == 2) return !KingHasMove(s);
  printf("Error (times in check): %d\n", nrCheckers);
  return true;
}

// Single-move legality, for moves taken from the table or from earlier lines.

// Direction of a sliding move from a to b along `steps`, or 0 when b is not on a free line.
static int SlideDirection(Square a, Square b, const int16_t *steps) {
  for (int i = 0; i < 4; i++) {
    int step = steps[i];
    int t = a + step;
    while (board[t] == 0 && t != b) t += step;
    if (t == b) return step;
  }
  return 0;
}

// The king's part of the single-move test: a castling move under the generator's conditions,
// or a step to a square the other colour does not attack with the king off its square.
static bool KingMoveIsLegal(const Move &mv, uint8_t target, int s) {
  if (mv.promotion) return false;
  if (mv.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING)) {
    if (nrCheckers || mv.captured || mv.from != kingSquare[s]) return false;
    if (mv.flags != FLAG_SHORT_CASTLING && mv.flags != FLAG_LONG_CASTLING) return false;
    int index = CastlingIndex(mv, s);
    return mv.to == castlingPlan.kingTo[index] && CanCastle(s, index);
  }
  int d = mv.to - mv.from;
  bool step = false;
  for (int i = 0; i < 4; i++) step |= d == diagonalSteps[i] || d == orthogonalSteps[i];
  if (!step || mv.flags != (target ? FLAG_CAPTURE : 0) || mv.captured != target) return false;
  return !IsAttackedThrough(mv.to, s ^ 1, Occupied() ^ squareBit[mv.from]);
}

// The pawn's part: which step the squares make (push, double step, capture, en passant) and the
// flags and victim that step must carry, a promotion piece on the last rank only. Gives the line
// of the step for the pin test, or 0 when the pawn cannot move so.
static int PawnMoveLine(const Move &mv, bool capture, bool ep, int s, uint8_t *flags, Piece *captured) {
  int forward = s ? 16 : -16;
  int d = mv.to - mv.from;
  int direction;
  if (d == forward && !capture) {
    direction = forward;
  } else if (d == 2 * forward && !capture && pawnPushes[s][mv.from][1] == mv.to &&
             board[mv.from + forward] == 0) {
    direction = forward;
    *flags = FLAG_DOUBLE_STEP;
  } else if ((d == pawnCaptureSteps[s][0] || d == pawnCaptureSteps[s][1]) && (capture || ep)) {
    direction = d;
    if (ep) {
      *flags = FLAG_EN_PASSANT | FLAG_CAPTURE;
      *captured = (Piece)((s ^ 1) | PAWN);
      if (!EnPassantKeepsKingCovered(mv.from, mv.to, s)) return 0;
    }
  } else {
    return 0;
  }
  if (OnPromotionRank(mv.from, s)) {
    Piece p = mv.promotion;
    if ((p & 1) != s || (p & ~1) == 0 || !(p & (QUEEN | KNIGHT | ROOK | BISHOP)) ||
        __builtin_popcount(p & ~1) != 1)
      return 0;
    *flags |= FLAG_PROMOTION;
  } else if (mv.promotion) {
    return 0;
  }
  return direction;
}

// True when a move of a piece other than the king answers the one check: it takes the checker
// (en passant included) or lands between a checking slider and the king.
static bool AnswersCheck(const Move &mv, bool ep, int s) {
  Square c = checkers[0].square;
  int t = checkers[0].step;
  if (ep && pawnPushes[s ^ 1][mv.to][0] == c) return true;  // takes the checking pawn
  if (mv.to == c) return true;
  if (t == 0) return false;
  for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t))
    if (e == mv.to) return true;
  return false;
}

// True when the move is one of the legal moves of the position, all five fields included,
// without generating the list: the pin pass, then the rules of the generator for one move.
bool IsLegalMove(const Move &mv) {
  int s = sideToMove;
  if (mv.from >= SQUARE_TABLE || mv.to >= SQUARE_TABLE) return false;
  uint8_t piece = board[mv.from];
  if (piece == 0 || piece == OFF_BOARD || (piece & 1) != s) return false;
  uint8_t target = board[mv.to];
  if (target == OFF_BOARD) return false;
  // A castling king may land on its own rook's square or stay where it is.
  if (target != 0 && (target & 1) == s && !((piece & KING) && (mv.flags & CASTLING_FLAGS))) return false;
  ComputePinsAndChecks();
  if (nrCheckers > 2) return false;
  if (piece & KING) return KingMoveIsLegal(mv, target, s);
  if (nrCheckers == 2) return false;
  bool capture = target != 0;
  bool ep = (piece & PAWN) && mv.to == enPassantSquare[gamePly] && target == 0 &&
            mv.to != NO_EN_PASSANT;
  uint8_t expectedFlags = capture ? FLAG_CAPTURE : 0;
  Piece expectedCaptured = target;
  int pin = pinDirection[mv.from];
  int direction = 0;  // the line the piece moves along, for the pin test
  if (piece & PAWN) {
    direction = PawnMoveLine(mv, capture, ep, s, &expectedFlags, &expectedCaptured);
    if (!direction) return false;
  } else {
    if (mv.promotion) return false;
    if (piece & KNIGHT) {
      bool reach = false;
      for (int i = 0; i < 8; i++) reach |= mv.to - mv.from == knightSteps[i];
      if (!reach || pin != 0) return false;
    } else {
      if (piece & (BISHOP | QUEEN)) direction = SlideDirection(mv.from, mv.to, diagonalSteps);
      if (!direction && (piece & (ROOK | QUEEN)))
        direction = SlideDirection(mv.from, mv.to, orthogonalSteps);
      if (!direction) return false;
    }
  }
  if (mv.flags != expectedFlags || mv.captured != expectedCaptured) return false;
  if (direction && !AllowedByPin(pin, direction)) return false;
  return nrCheckers == 0 || AnswersCheck(mv, ep, s);
}

// Why the position cannot be played from (edit mode accepts any placement), or null: a colour
// with two kings, a king of the side not to move standing in check, or the king of the side to
// move in check by more than two pieces, which no move can lead to. Moves and searches from such
// a position could take a king and break the piece lists, or call a position mate that no game
// can reach. Leaves the pin and check tables filled for the position.
const char *PositionFault() {
  int kings[2] = {0, 0};
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < nrPieces[c]; i++) kings[c] += (pieceList[c][i].piece & KING) != 0;
  if (kings[0] > 1 || kings[1] > 1) return "more than one king of a colour";
  int waiting = sideToMove ^ 1;
  if (kings[waiting] && IsAttacked(kingSquare[waiting], sideToMove)) return "the side not to move is in check";
  ComputePinsAndChecks();
  if (nrCheckers > 2) return "the side to move is in check by more than two pieces";
  return nullptr;
}
