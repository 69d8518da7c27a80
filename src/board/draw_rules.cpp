// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#include "board/draw_rules.h"

#include "board/board.h"
#include "board/hash_keys.h"

// A position is drawn after 100 plies without a pawn move or capture, or when the same
// position with the same side to move occurred since the last such move: once at or after the
// root of the search at game ply rootPly (the side that repeated may as well go on repeating),
// twice before it (the third occurrence the game's rules ask for). With rootPly 0 every earlier
// position counts as one of the search's.
bool IsDrawn(int rootPly) {
  int p = gamePly;
  int r = lastIrreversiblePly[p];
  if (p - r >= 100) return true;
  const HashKey &key = hashKeyHistory[p];
  bool seenBeforeRoot = false;
  for (int i = p - 2; i >= r; i -= 2) {
    if (!IsSameKey(hashKeyHistory[i], key)) continue;
    if (i >= rootPly || seenBeforeRoot) return true;
    seenBeforeRoot = true;
  }
  return false;
}
