// The pin-and-check pass of the side to move and the attack tests the generators and the
// legality tests are built on.
#include "board/attacks.h"

#include "board/bitboards.h"
#include "board/move_rules.h"

// The eight line directions, by the bit of the pin pass's line table (diagonal i, then
// orthogonal i).
static constexpr int16_t pinPassSteps[8] = {17, 16, 15, -16, -15, 1, -17, -1};
static constexpr LineOrder pinPassOrder(pinPassSteps);

thread_local constinit uint64_t pinnedBits;

static thread_local Square pinnedSquares[8];  // squares the last pin pass gave a direction
static thread_local int nrPinned;

// Fills pinDirection for the pieces of the side to move and the checkers of its king, the
// sliders first. Only an enemy slider on a line of its kind through the king can pin or check,
// so only those are looked at, each with the squares between it and the king.
void ComputePinsAndChecks() {
  int s = sideToMove;
  int o = s ^ 1;
  Square k = kingSquare[s];
  checkers[0].step = checkers[1].step = 0;
  // Only the squares pinned by the previous pass hold a direction, so only those are cleared;
  // every other square already reads 0.
  for (int i = 0; i < nrPinned; i++) pinDirection[pinnedSquares[i]] = 0;
  nrPinned = 0;
  pinnedBits = 0;
  int n = 0;
  if (k == 0) {  // a colour without a king (set-up positions): no pins, no checks
    nrCheckers = 0;
    return;
  }
  uint64_t diagonal = PiecesOf(o, BISHOP) | PiecesOf(o, QUEEN);
  uint64_t straight = PiecesOf(o, ROOK) | PiecesOf(o, QUEEN);
  bool knightChecks = (knightBits[k] & PiecesOf(o, KNIGHT)) != 0;
  bool pawnChecks = (pawnAttackerBits[o][k] & PiecesOf(o, PAWN)) != 0;
  uint64_t occupied = Occupied(), own = colourBits[s];
  // Each enemy slider on a line of its kind through the king: with no piece between them it
  // checks, with one own piece between them that piece is pinned. Of two sliders on one line the
  // farther has the nearer between them, so it does neither.
  uint64_t sliders = (diagonalBits[k] & diagonal) | (orthogonalBits[k] & straight);
  if (sliders) {
    int kb = __builtin_ctzll(squareBit[k]);
    const uint64_t *between = betweenBits[kb];
    const uint8_t *direction = pinPassOrder.bit[kb];
    for (; sliders; sliders &= sliders - 1) {
      int p = __builtin_ctzll(sliders);
      uint64_t blockers = between[p] & occupied;
      if (blockers == 0) {
        if (n < 2) checkers[n] = Checker{bitSquare[p], pinPassSteps[__builtin_ctz(direction[p])]};
        n++;
      } else if ((blockers & (blockers - 1)) == 0 && (blockers & own)) {
        Square q = bitSquare[__builtin_ctzll(blockers)];
        pinDirection[q] = pinPassSteps[__builtin_ctz(direction[p])];
        pinnedSquares[nrPinned++] = q;
        pinnedBits |= blockers;
      }
    }
  }
  // Knight and pawn checks are listed in table order, and only looked for when the enemy list
  // holds such a piece at a checking distance.
  if (knightChecks) {
    const Square *targets = knightTargets[k];
    for (int i = 0; i < 8 && targets[i]; i++) {
      if (board[targets[i]] == (o | KNIGHT)) {
        if (n < 2) checkers[n] = Checker{targets[i], 0};
        n++;
      }
    }
  }
  if (pawnChecks) {
    for (int i = 0; i < 2; i++) {
      int t = pawnCaptures[s][k][i];
      if (t && board[t] == (o | PAWN)) {
        if (n < 2) checkers[n] = Checker{(Square)t, 0};
        n++;
      }
    }
  }
  nrCheckers = (uint8_t)n;
}

// True when a piece of the given colour attacks the square on the board as it stands.
bool IsAttacked(Square s, int c) {
  if (s == 0) return false;  // a missing king is attacked by nothing
  return IsAttackedThrough(s, c, Occupied());
}

// The one pin the pin table cannot hold: capturing en passant lifts two pawns off the king's
// rank at once. True when that would expose the king to a rook or queen on the rank.
bool EnPassantExposesKing(Square from, Square victim) {
  int s = sideToMove;
  Square k = kingSquare[s];
  uint64_t sliders = PiecesOf(s ^ 1, ROOK) | PiecesOf(s ^ 1, QUEEN);
  uint64_t occupied = Occupied() & ~(squareBit[from] | squareBit[victim]);  // both pawns gone
  return FirstOnLineIn(k, orthogonalSlots[2], sliders, occupied) ||  // towards the h-file
         FirstOnLineIn(k, orthogonalSlots[3], sliders, occupied);    // towards the a-file
}
