// The exchange on one square played out with the least valuable attacker each time (pins are
// not looked at), and the check test of a move before it is made.
#include "strong/see.h"

#include "board/attacks.h"
#include "board/bitboards.h"
#include "strong/attack_sets.h"

static int PlayOutExchange(int to, uint64_t occupied, int gain0, int onSquare, int side);

// The material the side to move wins on the destination of a legal move when both sides go on
// capturing there with their least valuable piece and either may stop: 0 for a quiet move to a
// safe square, negative when the move loses material.
int StaticExchange(const Move &m) {
  int from = BitOf(m.from);
  uint64_t occupied = (colourBits[0] | colourBits[1]) ^ (1ull << from);
  int gain0 = m.captured ? SEE_VALUE[TypeOf(m.captured)] : 0;
  if (m.flags & FLAG_EN_PASSANT) occupied ^= squareBit[pawnPushes[sideToMove ^ 1][m.to][0]];
  int onSquare = SEE_VALUE[TypeOf(board[m.from])];  // the value standing on the square
  if (m.promotion) {
    gain0 += SEE_VALUE[TypeOf(m.promotion)] - SEE_VALUE[0];
    onSquare = SEE_VALUE[TypeOf(m.promotion)];
  }
  return PlayOutExchange(BitOf(m.to), occupied, gain0, onSquare, sideToMove ^ 1);
}

// What StaticExchange gave for the quiet move m before it was made, worked out on the board
// after it: the moved piece stands on its destination and the other side is to move. The
// occupancy differs from the one before only on the two squares of the move, which no line to
// the destination crosses there; a legal castling puts the king on a square nothing attacks.
int QuietMoveExchange(const Move &m) {
  if (m.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING)) return 0;
  return PlayOutExchange(BitOf(m.to), colourBits[0] | colourBits[1], 0, SEE_VALUE[TypeOf(board[m.to])], sideToMove);
}

// The exchange on the square of bit `to` once a first move has gained gain0 and left a piece
// worth onSquare there, `side` capturing next, over the pieces of `occupied`: each side takes
// with its least valuable attacker or stops, whichever is better for it.
static int PlayOutExchange(int to, uint64_t occupied, int gain0, int onSquare, int side) {
  int gain[40];
  gain[0] = gain0;
  uint64_t attackers = AttackersOf(to, occupied) & occupied;
  int d = 0;
  static const uint8_t kinds[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  while (d < 38) {
    uint64_t mine = attackers & colourBits[side];
    if (!mine) break;
    int type = 0;
    uint64_t piece = 0;
    for (; type < 6; type++) {
      piece = mine & PiecesOf(side, kinds[type]);
      if (piece) break;
    }
    // A king may take only when nothing defends the square any more.
    if (type == 5 && (attackers & colourBits[side ^ 1])) break;
    d++;
    gain[d] = onSquare - gain[d - 1];
    onSquare = SEE_VALUE[type];
    occupied ^= piece & (0 - piece);
    attackers = AttackersOf(to, occupied) & occupied;  // sliders behind the piece join in
    side ^= 1;
  }
  while (d > 0) {
    if (-gain[d - 1] > gain[d]) gain[d] = -gain[d - 1];
    gain[d - 1] = -gain[d];
    d--;
  }
  return gain[0];
}

// True when the legal move m of the side to move checks the other king: the piece it puts on
// the destination attacks the king, or it uncovers a line of one of its own sliders (castling
// is looked at through its rook).
bool GivesCheck(const Move &m) {
  int s = sideToMove;
  Square king = kingSquare[s ^ 1];
  if (!king) return false;
  int k = BitOf(king);
  uint64_t occupied = ((colourBits[0] | colourBits[1]) ^ squareBit[m.from]) | squareBit[m.to];
  if (m.flags & FLAG_EN_PASSANT) occupied ^= squareBit[pawnPushes[s ^ 1][m.to][0]];
  Piece piece = m.promotion ? m.promotion : board[m.from];
  Square to = m.to;
  if (m.flags & CASTLING_FLAGS) {
    int index = CastlingIndex(m, s);
    Square rookFrom = castlingPlan.rookFrom[index];
    to = castlingPlan.rookTo[index];
    occupied = ((colourBits[0] | colourBits[1]) & ~squareBit[m.from] & ~squareBit[rookFrom]) | squareBit[to] |
               squareBit[m.to];
    piece = (Piece)(s | ROOK);
  }
  uint64_t target = squareBit[to];
  switch (TypeOf(piece)) {
    case 0: if (pawnAttackerBits[s][king] & target) return true; break;
    case 1: if (knightBits[king] & target) return true; break;
    case 2: if (BishopAttacks(k, occupied) & target) return true; break;
    case 3: if (RookAttacks(k, occupied) & target) return true; break;
    case 4: if ((BishopAttacks(k, occupied) | RookAttacks(k, occupied)) & target) return true; break;
    default: break;
  }
  // Lines of the other sliders opened by the move.
  uint64_t own = colourBits[s] & ~squareBit[m.from] & ~target & occupied;
  uint64_t diagonal = (PiecesOf(s, BISHOP) | PiecesOf(s, QUEEN)) & own;
  uint64_t straight = (PiecesOf(s, ROOK) | PiecesOf(s, QUEEN)) & own;
  return (BishopAttacks(k, occupied) & diagonal) || (RookAttacks(k, occupied) & straight);
}

// True when the colour has a knight, bishop, rook or queen.
bool HasPiecesBesidesPawns(int c) {
  return (PiecesOf(c, KNIGHT) | PiecesOf(c, BISHOP) | PiecesOf(c, ROOK) | PiecesOf(c, QUEEN)) != 0;
}

// True when the side to move stands in check.
bool IsInCheck() { return IsAttacked(kingSquare[sideToMove], sideToMove ^ 1); }
