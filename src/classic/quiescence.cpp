// The quiescence search: standing pat on the static evaluation (corrected by the table), then
// captures, promotions and check evasions until the position is quiet.
#include <cstdio>

#include "board/move_gen.h"
#include "classic/eval.h"
#include "classic/tree.h"

static inline void AdoptTableBound(int16_t &e, int16_t ttScore, uint8_t ttFlag) {
  if (ttFlag == BOUND_EXACT) e = ttScore;
  else if (ttFlag == BOUND_UPPER) { if (ttScore < e) e = ttScore; }
  else if (ttFlag == BOUND_LOWER) { if (ttScore > e) e = ttScore; }
}

// The static evaluation of a quiescence node, corrected by the table: mate and stalemate are
// recognised, in check there is no standing pat. A draft of -2 asks for the probe to be made
// here, -1 says the caller's probe missed.
int16_t StandPatScore(int8_t ttDraft, int16_t ttScore, uint8_t ttFlag, uint32_t ttSize) {
  // The pin pass and the no-legal-move test do not depend on the probe; running them first gives
  // the table slot, prefetched when the move was made, time to arrive. The captures' generator
  // takes the pins from this pass.
  ComputePinsAndChecks();
  bool noMove = HasNoLegalMoveWithPinsKnown();
  // The static evaluation reads only the running sums, so out of check it goes before the probe
  // as well.
  int16_t e = nrCheckers ? 0 : StaticEvaluation();
  if (ttDraft == -2) {
    ProbeResult r;
    if (transpo && ProbeTableBound(r, RootDistance())) {  // the stored move is not used here
      ttDraft = r.draft;
      ttScore = r.score;
      ttFlag = r.flag;
      ttSize = r.size;
    } else {
      ttDraft = -1;
    }
  }
  if (noMove) return nrCheckers ? (int16_t)(RootDistance() - MATE_SCORE) : 0;
  if (nrCheckers) return -INFINITE_SCORE;
  if (ttValue && ttDraft != -1) {
    if (keepMethod == KEEP_BIGALL) {
      creditedNodes += ttSize;
      nodeCount += ttSize;
    }
    AdoptTableBound(e, ttScore, ttFlag);
  }
  return e;
}

// Resolves captures, promotions and check evasions; returns the score for the side to move
// and leaves its best line in *path.
int16_t Quiesce(int16_t alpha, int16_t beta, PathMove **path, int8_t ttDraft, int16_t ttScore,
                uint8_t ttFlag, uint32_t ttSize) {
  // Step 1. A line at the bound is evaluated where it stands.
  if (gamePly >= searchPlyLimit) return LeafScore(path, StaticEvaluation());
  // Step 2. Stand pat.
  int16_t sp = StandPatScore(ttDraft, ttScore, ttFlag, ttSize);
  if (sp >= beta) return LeafScore(path, sp);
  if (sp > alpha) alpha = sp;
  int16_t best = sp;
  // Step 3. The moves that change the material, or every evasion.
  MoveList list;
  GenerateCaptures(list, true);  // the stand-pat score ran the pin pass here
  if (list.count == 0) return LeafScore(path, sp);
  if (transpo) PrefetchChildren(list);
  interiorNodes++;
  quiescenceNodes++;
  nodeCount++;
  PollSearch();
  // Step 4. The refutation move of the previous iteration's line.
  Move refMove = NO_MOVE;
  if (ref && *path && IsLegalMove((*path)->move)) {
    refMove = (*path)->move;
    MakeSearchMove(refMove);
    int16_t v = (int16_t)-Quiesce((int16_t)-beta, (int16_t)-alpha, &(*path)->next, -2, 0, 0, 0);
    UnmakeMove();
    if (v > best) {
      best = v;
      if (v >= beta) {
        ReleaseMoveList(list);
        return v;
      }
      if (v > alpha) alpha = v;
    } else {
      ReleasePath(*path);
      *path = nullptr;
    }
  } else {
    ReleasePath(*path);
    *path = nullptr;
  }
  // Step 5. The rest, best first from the heap; the quiescence search never changes the
  // history, so the counts go into the keys.
  int n = list.count;
  OrderedMove *moves = RankedListHere();
  RankMoves(list.moves, n, moves, true);
  BuildMoveHeap(moves, n, true);
  for (int left = n; left > 0;) {
    Move m = PopBestMove(moves, left, true);
    if (IsSameMove(m, refMove)) continue;
    MakeSearchMove(m);
    PathMove *line = nullptr;
    int16_t v = (int16_t)-Quiesce((int16_t)-beta, (int16_t)-alpha, &line, -2, 0, 0, 0);
    UnmakeMove();
    if (v > best) {
      best = v;
      ReleasePath(*path);
      PathMove *head = NewPathMoveFor(m);
      head->next = line;
      *path = head;
      if (v >= beta) break;
      if (v > alpha) alpha = v;
    } else {
      ReleasePath(line);
    }
  }
  ReleaseMoveList(list);
  return best;
}
