// The full-width search below the root: draws and the ply bound, the table probe and cut-off,
// then the refutation move, the hash move and the generated moves best first, with the history
// bonus and the table store at the end.
#include "board/draw_rules.h"
#include "board/move_gen.h"
#include "classic/eval.h"
#include "classic/tree.h"

// The state of a full-width node while its moves are searched.
struct NodeState {
  int16_t alpha;
  int16_t beta;
  int16_t bestValue;
  Move bestMove;
  bool firstMove;   // no move has been searched yet
  bool cutoff;      // a move reached beta
};

static inline void MarkQuiescenceMove(PathMove *head) {
  if (head) head->marked = true;
}

static inline void UnmarkQuiescenceMove(PathMove *head) { head->marked = false; }

// Takes the value of a searched move that became the node's best.
static inline void TakeBestValue(NodeState &node, const Move &m, int16_t v) {
  node.bestValue = v;
  node.bestMove = m;
  if (v >= node.beta) node.cutoff = true;
  if (v > node.alpha) node.alpha = v;
}

// Searches the node's first move in the full window; its line goes behind head.
static inline int16_t SearchFirstMove(const Move &m, int8_t depth, const NodeState &node, PathMove *head) {
  MakeSearchMove(m);
  int16_t v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)-node.beta, (int16_t)-node.alpha, &head->next);
  UnmakeMove();
  return v;
}

// One move after the first at a full-width node: a null-window test above the best value and,
// when it beats it, a re-search whose line replaces the node's. Returns true when the move
// improved; *value receives its score.
static inline bool SearchLaterMove(const Move &m, int8_t depth, const NodeState &node, PathMove **path,
                                   int16_t *value) {
  MakeSearchMove(m);
  PathMove *line = nullptr;
  int16_t alpha = node.alpha;
  int16_t v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)(-alpha - 1), (int16_t)-alpha, &line);
  bool improved = false;
  if (v > node.bestValue && !stopSearch) {
    ReleasePath((*path)->next);
    (*path)->next = line;
    if (v < node.beta) v = (int16_t)-AlphaBeta((int8_t)(depth - 1), -INFINITE_SCORE, (int16_t)-v, &(*path)->next);
    improved = true;
  } else {
    ReleasePath(line);
  }
  UnmakeMove();
  *value = v;
  return improved;
}

// Searches one move of the node, the first with a new line of its own, later ones against the
// best so far. False when the search has been stopped.
static inline bool SearchNodeMove(NodeState &node, const Move &m, int8_t depth, PathMove **path) {
  int16_t v;
  if (node.firstMove) {
    PathMove *head = NewPathMoveFor(m);
    *path = head;
    v = SearchFirstMove(m, depth, node, head);
    node.firstMove = false;
    if (stopSearch) return false;
  } else {
    bool improved = SearchLaterMove(m, depth, node, path, &v);
    if (stopSearch) return false;
    if (!improved) return true;
    SetPathMove(*path, m);
  }
  TakeBestValue(node, m, v);
  return true;
}

// The generated moves, best first from the heap, one ply deeper when in check; the refutation
// and hash moves were searched already. False when the search has been stopped; a position
// without moves gives its mate or stalemate score in *leaf.
static bool SearchGeneratedMoves(NodeState &node, int8_t &depth, const Move &refMove, const Move &hashMove,
                                 PathMove **path, int16_t *leaf, bool *isLeaf) {
  MoveList list;
  GenerateMoves(list);
  if (list.count == 0) {
    leafNodes++;
    interiorNodes--;
    *isLeaf = true;
    *leaf = IsAttacked(kingSquare[sideToMove], sideToMove ^ 1) ? (int16_t)(RootDistance() - MATE_SCORE) : 0;
    return true;
  }
  if (transpo) PrefetchChildren(list);
  if (nrCheckers) depth = (int8_t)(depth + 1);
  int n = list.count;
  OrderedMove *moves = RankedListHere();
  // One ply above the quiescence search the children never reach a history update, so the
  // counts can go into the keys.
  bool fixedHistory = depth == 1;
  RankMoves(list.moves, n, moves, fixedHistory);
  BuildMoveHeap(moves, n, fixedHistory);
  for (int left = n; left > 0 && !node.cutoff;) {
    Move m = PopBestMove(moves, left, fixedHistory);
    if (IsSameMove(m, refMove) || IsSameMove(m, hashMove)) continue;
    if (!SearchNodeMove(node, m, depth, path)) {
      ReleaseMoveList(list);
      return false;
    }
  }
  ReleaseMoveList(list);
  return true;
}

// The table probe of a full-width node; a stored move that does not fit the position voids the
// whole result.
static inline ProbeResult ProbeNode() {
  ProbeResult tt;
  tt.draft = -1;
  tt.score = 0;
  tt.flag = 0;
  tt.size = 0;
  if (transpo && ProbeTable(tt, RootDistance()) && !IsUsableTableMove(tt.move)) {
    tt.draft = -1;
    tt.score = 0;
    tt.flag = 0;
    tt.size = 0;
  }
  return tt;
}

// The table cut-off: a stored bound deep enough narrows the window, and a result that settles
// it ends the node; never near the fifty-move draw, which the stored score did not count with.
// True with the node's score in *score and the stored move as its line.
static inline bool TableCutoff(const ProbeResult &tt, int8_t depth, int16_t &alpha, int16_t &beta, uint32_t n0,
                               PathMove **path, int16_t *score) {
  if (!ttValue || tt.draft < depth || FiftyMoveCount() >= FIFTY_MOVE_NEAR) return false;
  if (keepMethod == KEEP_BIGALL) {
    creditedNodes += tt.size;
    nodeCount = n0 + tt.size;
  }
  bool cut = tt.flag == BOUND_EXACT;
  if (!cut) {
    if (tt.flag == BOUND_LOWER) { if (tt.score > alpha) alpha = tt.score; }
    else if (tt.score < beta) beta = tt.score;
    cut = alpha >= beta;
  }
  if (!cut) return false;
  leafNodes++;
  nodeCount++;
  NodeBudgetTest();
  ReleasePath(*path);
  *path = NewPathMoveFor(tt.move);
  *score = tt.score;
  return true;
}

// The full-width search of the position after a move: returns the score for the side to move
// and leaves its best line in *path.
int16_t AlphaBeta(int8_t depth, int16_t alpha, int16_t beta, PathMove **path) {
  // Step 1. Entry values.
  uint32_t n0 = nodeCount;
  int16_t alphaOrig = alpha;
  // Step 2. Draws, and lines at the bound.
  if (IsDrawn(searchRootPly)) {
    leafNodes++;
    nodeCount = n0 + 1;
    NodeBudgetTest();
    return 0;
  }
  if (gamePly >= searchPlyLimit) return LeafScore(path, StaticEvaluation());
  // Steps 3 and 4. Table probe and cut-off.
  ProbeResult tt = ProbeNode();
  int16_t score;
  if (TableCutoff(tt, depth, alpha, beta, n0, path, &score)) return score;
  // Step 5. Depth 0: the quiescence search takes over with this node's probe result.
  if (depth <= 0) {
    int16_t v = Quiesce(alpha, beta, path, tt.draft, tt.score, tt.flag, tt.size);
    MarkQuiescenceMove(*path);
    return v;
  }
  // Step 6. A full-width node.
  nodeCount++;
  interiorNodes++;
  NodeBudgetTest();
  PollSearch();
  if (stopSearch) return -INFINITE_SCORE;
  NodeState node = {alpha, beta, 0, NO_MOVE, true, false};
  Move refMove = NO_MOVE, hashMove = NO_MOVE;
  // Step 7. The refutation move: the best move here in the previous iteration.
  if (ref && *path && IsLegalMove((*path)->move)) {
    PathMove *head = *path;
    UnmarkQuiescenceMove(head);
    refMove = head->move;
    int16_t v = SearchFirstMove(refMove, depth, node, head);
    if (stopSearch) return -INFINITE_SCORE;
    node.firstMove = false;
    TakeBestValue(node, refMove, v);
  } else {
    ReleasePath(*path);
    *path = nullptr;
  }
  // Step 8. The hash move, at depth - 1 without the check extension.
  if (!node.cutoff && ttMove && tt.draft >= 0 && !IsSameMove(tt.move, refMove)) {
    hashMove = tt.move;
    if (!SearchNodeMove(node, hashMove, depth, path)) return -INFINITE_SCORE;
  }
  // Steps 9 and 10. The generated moves; none is mate or stalemate.
  if (!node.cutoff) {
    bool isLeaf = false;
    int16_t leaf = 0;
    if (!SearchGeneratedMoves(node, depth, refMove, hashMove, path, &leaf, &isLeaf)) return -INFINITE_SCORE;
    if (isLeaf) return leaf;
  }
  // Step 11. History.
  AddHistory(node.bestMove, depth);
  // Step 12. Table store.
  int16_t bestValue = node.bestValue;
  uint8_t flag = bestValue <= alphaOrig ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  if (transpo) StoreTable(depth, flag, bestValue, node.bestMove, nodeCount - n0, RootDistance());
  return bestValue;
}
