// The search below the root (alpha-beta with refutation and hash moves, the quiescence search)
// and the iterative-deepening driver that runs it.
#include "search/search.h"

#include <cstdio>

#include "board/counters.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "board/position_values.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/time_control.h"
#include "settings/settings.h"
#include "tables/transposition.h"

int analyzeMode;
int moveNowFlag;
int post = 1;
int icsMode;
int boardEdited;
int mateFoundInAnalysis;
MoveList rootMoves;
PathMove *rootPaths[MAX_MOVES];
double searchStartSecs;
double iterationElapsed;
uint16_t searchPlyLimit = MAX_GAME_PLY - 2;

static const Move NO_MOVE = {0, 0, 0, 0, 0};
constexpr uint32_t INPUT_POLL_INTERVAL = 1u << 14;  // nodes between looks at the input in analysis
static uint32_t pollCountdown;
// Ranked copies of the move list of every node on the current line, by distance from the root.
static OrderedMove rankedMoves[MAX_SEARCH_PLY + 4][MAX_MOVES];

static uint16_t searchRootPly;  // game ply of the position the search started from

// Every node lies at most MAX_SEARCH_PLY plies below the root (the ply bound stops deeper lines).
static inline OrderedMove *RankedListHere() { return rankedMoves[gamePly - searchRootPly]; }

// Sets stopSearch when the node budget is exhausted; true when this call set it.
static inline bool NodeBudgetTest() {
  if (nodeLimit != 0xFFFFFFFFu && nodeCount - creditedNodes >= nodeLimit) {
    stopSearch = 1;
    return true;
  }
  return false;
}

// In analysis the search ends as soon as a line of input waits; looked at every few thousand
// nodes only, so the search's speed does not suffer.
static inline void PollInput() {
  if (analyzeMode && --pollCountdown == 0) {
    pollCountdown = INPUT_POLL_INTERVAL;
    if (IsInputWaiting()) stopSearch = 1;
  }
}

// A line is bounded by the search's own depth and by the capacity of the per-ply histories.
void SetSearchPlyLimit() {
  searchRootPly = gamePly;
  int limit = gamePly + MAX_SEARCH_PLY;
  if (limit > MAX_GAME_PLY - 2) limit = MAX_GAME_PLY - 2;
  searchPlyLimit = (uint16_t)limit;
}

// Starts loading the table slots of every child of a generated list: the key of a child is
// the parent's with the moving, captured and side-to-move keys toggled (castling and other rare
// terms are left out: a wrong guess only costs a useless prefetch). By the time the heap hands
// out a move its slot is in the cache.
static inline uint32_t ChildKeyBase() {
  uint32_t low = hashKeyHistory[gamePly].low ^ movedHash.low;
  if (enPassantSquare[gamePly] != NO_EN_PASSANT) low ^= enPassantHashTable[enPassantSquare[gamePly] & 15].low;
  return low;
}

static inline void PrefetchChild(uint32_t low, const Move &m) {
  const HashKey *mover = pieceKeys[board[m.from]];
  if (!mover) return;
  uint32_t k = low ^ mover[m.from].low ^ mover[m.to].low;
  if (m.captured && !(m.flags & FLAG_EN_PASSANT)) {
    const HashKey *victim = pieceKeys[m.captured];
    if (victim) k ^= victim[m.to].low;
  }
  PrefetchSlots(k, false);
}

static inline void PrefetchChildren(const MoveList &list) {
  uint32_t low = ChildKeyBase();
  for (int i = 0; i < list.count; i++) PrefetchChild(low, list.moves[i]);
}

// Makes a move inside the tree and starts loading the table slots of the position it reaches.
static inline void MakeSearchMove(const Move &m) {
  MakeMove(m);
  PrefetchSlots(hashKeyHistory[gamePly].low, true);
}

// Material and piece-square difference for the side to move, as a signed 16-bit score.
int16_t StaticEvaluation() {
  int c = sideToMove, o = c ^ 1;
  return (int16_t)(pieceSquareSum[c] + materialSum[c] - pieceSquareSum[o] - materialSum[o]);
}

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

static inline void MarkQuiescenceMove(PathMove *head) {
  if (!head || head->text[0] == '.') return;
  for (int i = 7; i >= 1; i--) head->text[i] = head->text[i - 1];
  head->text[0] = '.';
  head->text[7] = 0;
}

static inline void UnmarkQuiescenceMove(PathMove *head) {
  if (head->text[0] != '.') return;
  for (int i = 0; i < 6; i++) head->text[i] = head->text[i + 1];
  head->text[6] = ' ';
  head->text[7] = 0;
}

// A stored move is used only when it passes the sanity test and is legal here: after a key
// collision a move can pass the first and still not fit the position.
static bool UsableTableMove(ProbeResult &tt) {
  if (!CheckHashMove(tt.move, true)) return false;
  if (!IsLegalMove(tt.move)) {
    illegalTtMoves++;
    return false;
  }
  return true;
}

// The static evaluation of a quiescence node, corrected by the table: mate and stalemate are
// recognised, in check there is no standing pat.
int16_t StandPatScore(int8_t ttDraft, int16_t ttScore, uint8_t ttFlag, uint32_t ttSize) {
  // The no-legal-move test does not depend on the probe; running it first gives the table slot,
  // prefetched when the move was made, time to arrive.
  bool noMove = HasNoLegalMove();
  if (ttDraft == -2) {
    ProbeResult r;
    if (transpo && ProbeTable(r)) {
      ttDraft = r.draft;
      ttScore = r.score;
      ttFlag = r.flag;
      ttSize = r.size;
    } else {
      ttDraft = -1;
      ttScore = 0;
      ttFlag = 0;
      ttSize = 0;
    }
  }
  if (noMove) return nrCheckers ? (int16_t)((gamePly - startPly) - MATE_SCORE) : 0;
  if (nrCheckers) return -INFINITE_SCORE;
  int16_t e = StaticEvaluation();
  if (ttValue && ttDraft != -1) {
    if (keepMethod == KEEP_BIGALL) {
      creditedNodes += ttSize;
      nodeCount += ttSize;
    }
    if (ttFlag == BOUND_EXACT) e = ttScore;
    else if (ttFlag == BOUND_UPPER) { if (ttScore < e) e = ttScore; }
    else if (ttFlag == BOUND_LOWER) { if (ttScore > e) e = ttScore; }
  }
  return e;
}

// Resolves captures, promotions and check evasions; returns the score for the side to move
// and leaves its best line in *path.
int16_t Quiesce(int16_t alpha, int16_t beta, PathMove **path, int8_t ttDraft, int16_t ttScore,
                uint8_t ttFlag, uint32_t ttSize) {
  // Step 1. A line at the bound is evaluated where it stands.
  if (gamePly >= searchPlyLimit) {
    leafNodes++;
    nodeCount++;
    ReleasePath(*path);
    *path = nullptr;
    return StaticEvaluation();
  }
  // Step 2. Stand pat.
  int16_t sp = StandPatScore(ttDraft, ttScore, ttFlag, ttSize);
  if (sp >= beta) {
    leafNodes++;
    nodeCount++;
    ReleasePath(*path);
    *path = nullptr;
    return sp;
  }
  if (sp > alpha) alpha = sp;
  int16_t best = sp;
  // Step 3. The moves that change the material, or every evasion.
  MoveList list;
  GenerateCaptures(list, true);  // the stand-pat score's no-legal-move test ran the pin pass here
  if (list.count == 0) {
    leafNodes++;
    nodeCount++;
    ReleasePath(*path);
    *path = nullptr;
    return sp;
  }
  if (transpo) PrefetchChildren(list);
  interiorNodes++;
  quiescenceNodes++;
  nodeCount++;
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
  // Step 5. The rest, best first from the heap.
  int n = list.count;
  OrderedMove *moves = RankedListHere();
  RankMoves(list.moves, n, moves, true);  // the quiescence search never changes the history
  for (int k = n / 2 - 1; k >= 1; k--) SiftDownByKey(moves, k, n - 1);
  for (int i = n - 1; i >= 0; i--) {
    if (i > 0) SiftDownByKey(moves, 0, i);
    Move m = moves[0].move;
    if (i > 0) moves[0] = moves[i];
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

// One move after the first at a full-width node: a null-window test above the best value and,
// when it beats it, a re-search whose line replaces the node's. Returns true when the move
// improved; *value receives its score.
static inline bool SearchLaterMove(const Move &m, int8_t depth, int16_t alpha, int16_t beta,
                                   int16_t bestValue, PathMove **path, int16_t *value) {
  MakeSearchMove(m);
  PathMove *line = nullptr;
  int16_t v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)(-alpha - 1), (int16_t)-alpha, &line);
  bool improved = false;
  if (v > bestValue && !stopSearch) {
    ReleasePath((*path)->next);
    (*path)->next = line;
    if (v < beta) v = (int16_t)-AlphaBeta((int8_t)(depth - 1), -INFINITE_SCORE, (int16_t)-v, &(*path)->next);
    improved = true;
  } else {
    ReleasePath(line);
  }
  UnmakeMove();
  *value = v;
  return improved;
}

// The full-width search of the position after a move: returns the score for the side to move
// and leaves its best line in *path.
int16_t AlphaBeta(int8_t depth, int16_t alpha, int16_t beta, PathMove **path) {
  // Step 1. Entry values.
  uint32_t n0 = nodeCount;
  int16_t alphaOrig = alpha;
  // Step 2. Draws, and lines at the bound.
  if (IsDrawn()) {
    leafNodes++;
    nodeCount = n0 + 1;
    NodeBudgetTest();
    return 0;
  }
  if (gamePly >= searchPlyLimit) {
    leafNodes++;
    nodeCount++;
    ReleasePath(*path);
    *path = nullptr;
    return StaticEvaluation();
  }
  // Step 3. Table probe.
  ProbeResult tt;
  tt.draft = -1;
  tt.score = 0;
  tt.flag = 0;
  tt.size = 0;
  if (transpo && ProbeTable(tt) && !UsableTableMove(tt)) {
    tt.draft = -1;
    tt.score = 0;
    tt.flag = 0;
    tt.size = 0;
  }
  // Step 4. Table cut-off.
  if (ttValue && tt.draft >= depth) {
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
    if (cut) {
      leafNodes++;
      nodeCount++;
      NodeBudgetTest();
      ReleasePath(*path);
      *path = NewPathMoveFor(tt.move);
      return tt.score;
    }
  }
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
  PollInput();
  if (stopSearch) return -INFINITE_SCORE;

  Move refMove = NO_MOVE, hashMove = NO_MOVE, bestMove = NO_MOVE;
  int16_t bestValue = 0;
  bool firstMove = true;
  bool cutoff = false;
  // Step 7. The refutation move: the best move here in the previous iteration.
  if (ref && *path && IsLegalMove((*path)->move)) {
    PathMove *head = *path;
    UnmarkQuiescenceMove(head);
    refMove = head->move;
    MakeSearchMove(refMove);
    int16_t v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)-beta, (int16_t)-alpha, &head->next);
    UnmakeMove();
    bestValue = v;
    bestMove = refMove;
    if (stopSearch) return -INFINITE_SCORE;
    if (v >= beta) cutoff = true;
    firstMove = false;
    if (v > alpha) alpha = v;
  } else {
    ReleasePath(*path);
    *path = nullptr;
  }
  // Step 8. The hash move, at depth - 1 without the check extension.
  if (!cutoff && ttMove && tt.draft >= 0 && !IsSameMove(tt.move, refMove)) {
    hashMove = tt.move;
    if (firstMove) {
      PathMove *head = NewPathMoveFor(hashMove);
      *path = head;
      MakeSearchMove(hashMove);
      int16_t v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)-beta, (int16_t)-alpha, &head->next);
      UnmakeMove();
      bestValue = v;
      WriteMoveText(hashMove, head->text);
      head->move = hashMove;
      bestMove = hashMove;
      if (stopSearch) return -INFINITE_SCORE;
      if (v >= beta) cutoff = true;
      firstMove = false;
      if (v > alpha) alpha = v;
    } else {
      int16_t v;
      bool improved = SearchLaterMove(hashMove, depth, alpha, beta, bestValue, path, &v);
      if (stopSearch) return -INFINITE_SCORE;
      if (improved) {
        bestValue = v;
        WriteMoveText(hashMove, (*path)->text);
        (*path)->move = hashMove;
        bestMove = hashMove;
        if (v >= beta) cutoff = true;
        if (v > alpha) alpha = v;
      }
    }
  }
  if (!cutoff) {
    // Step 9. Generate; no moves is mate or stalemate.
    MoveList list;
    GenerateMoves(list);
    if (list.count == 0) {
      leafNodes++;
      interiorNodes--;
      if (IsAttacked(kingSquare[sideToMove], sideToMove ^ 1))
        return (int16_t)((gamePly - startPly) - MATE_SCORE);
      return 0;
    }
    if (transpo) PrefetchChildren(list);
    // Step 10. The move loop, one ply deeper when in check.
    if (nrCheckers) depth = (int8_t)(depth + 1);
    int n = list.count;
    OrderedMove *moves = RankedListHere();
    // One ply above the quiescence search the children never reach a history update, so
    // the counts can go into the keys.
    bool fixedHistory = depth == 1;
    RankMoves(list.moves, n, moves, fixedHistory);
    if (fixedHistory) {
      for (int k = n / 2 - 1; k >= 1; k--) SiftDownByKey(moves, k, n - 1);
    } else {
      for (int k = n / 2 - 1; k >= 1; k--) SiftDown(moves, k, n - 1);
    }
    for (int i = n - 1; i >= 0; i--) {
      if (i > 0) {
        if (fixedHistory) SiftDownByKey(moves, 0, i);
        else SiftDown(moves, 0, i);
      }
      Move m = moves[0].move;
      if (i > 0) moves[0] = moves[i];
      if (IsSameMove(m, refMove) || IsSameMove(m, hashMove)) continue;
      int16_t v;
      bool improved;
      if (firstMove) {
        PathMove *head = NewPathMoveFor(m);
        *path = head;
        MakeSearchMove(m);
        v = (int16_t)-AlphaBeta((int8_t)(depth - 1), (int16_t)-beta, (int16_t)-alpha, &head->next);
        UnmakeMove();
        firstMove = false;
        bestValue = v;
        improved = true;
      } else {
        improved = SearchLaterMove(m, depth, alpha, beta, bestValue, path, &v);
        if (improved) bestValue = v;
      }
      if (stopSearch) {
        ReleaseMoveList(list);
        return -INFINITE_SCORE;
      }
      if (improved) {
        WriteMoveText(m, (*path)->text);
        (*path)->move = m;
        bestMove = m;
        if (v >= beta) break;
        if (v > alpha) alpha = v;
      }
    }
    // Step 11.
    ReleaseMoveList(list);
  }
  // Step 12. History.
  AddHistory(bestMove, depth);
  // Step 13. Table store.
  uint8_t flag = bestValue <= alphaOrig ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  if (transpo) StoreTable(depth, flag, bestValue, bestMove, nodeCount - n0);
  return bestValue;
}

// Moves root move i to the front of the list; its line moves with it.
static void MoveToFront(int i) {
  Move m = rootMoves.moves[i];
  PathMove *head = rootPaths[i];
  for (int j = i; j > 0; j--) {
    rootMoves.moves[j] = rootMoves.moves[j - 1];
    rootPaths[j] = rootPaths[j - 1];
  }
  rootMoves.moves[0] = m;
  rootPaths[0] = head;
}

// Puts the table's move for the root first when it passes the sanity test and is in the list.
static void ProbeRoot() {
  ProbeResult r;
  if (!ProbeTable(r)) return;
  if (!CheckHashMove(r.move, false) || !ttMove) return;
  for (int i = 0; i < rootMoves.count; i++) {
    if (IsSameMove(rootMoves.moves[i], r.move)) {
      Move m = rootMoves.moves[i];
      for (int j = i; j > 0; j--) rootMoves.moves[j] = rootMoves.moves[j - 1];
      rootMoves.moves[0] = m;
      return;
    }
  }
}

static void EndOfSearch(int d, Move &best, int16_t score) {
  // Step 1. Hand out the best move and release the root structures.
  best = rootMoves.moves[0];
  for (int i = 0; i < rootMoves.count; i++) {
    ReleasePath(rootPaths[i]);
    rootPaths[i] = nullptr;
  }
  ReleaseMoveList(rootMoves);
  // Step 2. Nodes really visited.
  nodeCount -= creditedNodes;
  if (showHashStats) PrintNodeLine();
  // Step 3. The root result goes into the table.
  if (transpo) {
    int draft = d - 1;
    if (draft > 31) draft = 31;
    StoreTable(draft, BOUND_EXACT, score, best, nodeCount + creditedNodes);
  }
  if (showHashStats && transpo) PrintTableLines();
  // A comment line for the interface, which reads lines starting "Error" as refusals of its
  // last move.
  if (illegalTtMoves) printf("# Error (illegal moves): %d\n", (int)illegalTtMoves);
  if (showHashStats) PrintGeneratorLine();
}

// Searches the current position by iterative deepening and returns the move to play (from 0
// when there is none) and its score; the position is unchanged afterwards.
void SearchBestMove(int8_t depthLimit, Move &best, int16_t &score) {
  // Start of the search.
  searchStartMs = NowMs();
  searchStartSecs = NowSecs();
  if (moveNowFlag) {
    moveNowFlag = 0;
    stopSearch = 1;
  } else {
    stopSearch = 0;
  }
  mateFoundInAnalysis = 0;
  engineSide = sideToMove;
  for (int i = 0; i < MAX_MOVES; i++) rootPaths[i] = nullptr;
  ResetSearchCounters();
  iterationElapsed = 0;
  pollCountdown = INPUT_POLL_INTERVAL;
  SetSearchPlyLimit();
  if (depthLimit == 0) {
    PrepareEvalTables();
    Quiesce(-INFINITE_SCORE, INFINITE_SCORE, &rootPaths[0], -2, 0, 0, 0);
    ReleasePath(rootPaths[0]);
    rootPaths[0] = nullptr;
    best = NO_MOVE;
    return;
  }
  startPly = gamePly;
  if (gamePly > MAX_START_PLY) {
    printf("Warning: startPly too big!\n");
    startPly = MAX_START_PLY;
  }
  int limit = depthLimit > MAX_DEPTH ? MAX_DEPTH : depthLimit;
  if (transpo) {
    if (!timeStamp) ClearOldEntries();
    if (showHashStats) printf("[%lu positions remaining in transposition table]\n", (unsigned long)CountFilledEntries());
  }
  ClearHistory();
  PrepareEvalTables();
  if (const char *fault = PositionFault()) {
    printf("Error (illegal position): %s\n", fault);
    engineSide = BLACK;
    forceMode = 1;
    best = NO_MOVE;
    return;
  }
  GenerateMoves(rootMoves);
  if (rootMoves.count == 0) {
    if (IsAttacked(kingSquare[sideToMove], sideToMove ^ 1)) {
      printf("[Morvala] Mate\n");
      printf("computer mates\n");
    } else {
      printf("[Morvala] Stalemate\n");
      printf("game is a draw\n");
    }
    engineSide = BLACK;
    forceMode = 1;
    best = NO_MOVE;
    return;
  }
  SortRootMoves(rootMoves.moves, rootMoves.count);
  if (transpo) ProbeRoot();
  for (int i = 0; i < rootMoves.count; i++) rootPaths[i] = NewPathMoveFor(rootMoves.moves[i]);

  // Iterations.
  int d = 1;
  while (d <= limit) {
    // Step 1. The root counts as a node of every iteration.
    nodeCount++;
    interiorNodes++;
    if (NodeBudgetTest()) break;
    // Step 2. Time.
    if (IsBudgetSpent() || (analyzeMode && IsInputWaiting())) {
      stopSearch = 1;
      break;
    }
    // Step 3. Every root move.
    for (int i = 0; i < rootMoves.count; i++) {
      MakeMove(rootMoves.moves[i]);
      if (i == 0) {
        int16_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        if (d >= 2) {
          alpha = (int16_t)(score - pieceValue[PAWN | WHITE]);
          beta = (int16_t)(score + pieceValue[PAWN | WHITE]);
        }
        int16_t v = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)-beta, (int16_t)-alpha, &rootPaths[0]->next);
        if (stopSearch) {
          if (d == 1) score = 0;
          PrintThinkingLine(d, score);
        } else if (alpha < v && v < beta) {
          score = v;
          PrintThinkingLine(d, score);
        } else if (v >= beta) {
          PrintThinkingLine(d, v);
          score = (int16_t)-AlphaBeta((int8_t)(d - 1), -INFINITE_SCORE, (int16_t)-v, &rootPaths[0]->next);
        } else {
          PrintThinkingLine(d, v);
          score = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)-v, INFINITE_SCORE, &rootPaths[0]->next);
        }
      } else {
        int16_t bestScore = score;
        int16_t v = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)(-bestScore - 1), (int16_t)-bestScore,
                                        &rootPaths[i]->next);
        if (v > bestScore && !stopSearch) {
          int16_t w = (int16_t)-AlphaBeta((int8_t)(d - 1), -INFINITE_SCORE, (int16_t)-v, &rootPaths[i]->next);
          // A re-search cut short by waiting input in analysis has no value to take over.
          if (!stopSearch) {
            score = w;
            MoveToFront(i);
          }
        }
      }
      UnmakeMove();
      if (stopSearch) break;
      if (score == MATE_SCORE - d) {
        if (analyzeMode) {
          mateFoundInAnalysis = 1;
        } else {
          printf("--> Shortest mate found, stop searching\n");
          stopSearch = 1;
          break;
        }
      }
    }
    // Steps 4 and 5. Time of the iteration, and the history bonus of the best root move.
    iterationElapsed = NowSecs() - searchStartSecs;
    AddHistory(rootMoves.moves[0], d < 16 ? d : 16);  // 2^d in 32 bits cut to 16: 0 from 16 on
    // Steps 6 to 8.
    if (!analyzeMode && score <= -MATE_BOUND) {
      printf("--> Best value loses, stop searching\n");
      break;
    }
    if (stopSearch) break;
    d++;
  }
  EndOfSearch(d, best, score);
}
