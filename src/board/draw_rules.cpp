// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#include "board/draw_rules.h"

#include "board/board.h"
#include "board/hash_keys.h"

// A position is drawn after 100 plies without a pawn move or capture, or when the same
// position with the same side to move occurred since the last such move.
bool IsDrawn() {
  int p = gamePly;
  int r = lastIrreversiblePly[p];
  if (p - r >= 100) return true;
  const HashKey &key = hashKeyHistory[p];
  for (int i = p - 2; i >= r; i -= 2)
    if (IsSameKey(hashKeyHistory[i], key)) return true;
  return false;
}
