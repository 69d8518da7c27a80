// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#include "board/draw_rules.h"

#include "board/attacks.h"
#include "board/board.h"
#include "board/hash_keys.h"
#include "board/move_legal.h"

// The plies since the last capture or pawn move, the clock of the FEN the game started from
// included (a FEN's clock of 37 stands as an irreversible move 37 plies before ply 0).
int FiftyMoveCount() { return gamePly - lastIrreversiblePly[gamePly]; }

// A position is drawn after 100 plies without a pawn move or capture, unless the move that
// reached it mated (the mate counts first), or when the same position with the same side to
// move occurred since the last such move: once at or after the root of the search at game ply
// rootPly (the side that repeated may as well go on repeating), twice before it (the third
// occurrence the game's rules ask for). With rootPly 0 every earlier position counts as one of
// the search's.
bool IsDrawn(int rootPly) {
  if (FiftyMoveCount() >= FIFTY_MOVE_PLIES)
    return !IsAttacked(kingSquare[sideToMove], sideToMove ^ 1) || !HasNoLegalMove();
  int p = gamePly;
  int first = lastIrreversiblePly[p] > 0 ? lastIrreversiblePly[p] : 0;  // a FEN's clock reaches before ply 0
  const HashKey &key = hashKeyHistory[p];
  bool seenBeforeRoot = false;
  for (int i = p - 2; i >= first; i -= 2) {
    if (!IsSameKey(hashKeyHistory[i], key)) continue;
    if (i >= rootPly || seenBeforeRoot) return true;
    seenBeforeRoot = true;
  }
  return false;
}
