// The iterative-deepening driver: prepares a search from its request, runs one iteration after
// another over the root moves with an aspiration window, and hands out the best move.
#include "classic/search.h"

#include "board/clock.h"
#include "board/move_gen.h"
#include "classic/eval.h"
#include "classic/report.h"
#include "classic/tree.h"
#include "settings/settings.h"

SearchRequest searchRequest;
uint16_t startPly;
uint8_t stopSearch;
uint32_t nodeLimit = NO_NODE_LIMIT;
uint32_t nodeCount;
uint32_t creditedNodes;
uint32_t interiorNodes;
uint32_t leafNodes;
uint32_t quiescenceNodes;
int mateFoundInAnalysis;
MoveList rootMoves;
PathMove *rootPaths[MAX_MOVES];
Move expectedReply;
int8_t lastSearchDepth;
double searchStartSecs;
double iterationElapsed;
uint16_t searchPlyLimit = MAX_GAME_PLY - 2;

OrderedMove rankedMoves[MAX_SEARCH_PLY + 4][MAX_MOVES];
uint16_t searchRootPly;
uint32_t pollCountdown;

// Sets the counters of a search, with the table's and the generator's, to 0.
void ResetSearchCounters() {
  nodeCount = creditedNodes = interiorNodes = leafNodes = quiescenceNodes = 0;
  ResetTableCounters();
  ResetGeneratorCounters();
}

// The look every few thousand nodes: past the hard limit the search ends, and a search that
// watches the input ends when the stop test says so.
void PollClockAndInput() {
  pollCountdown = POLL_INTERVAL;
  if (IsHardLimitPassed(searchRequest.hardLimitMs)) stopSearch = 1;
  if (IsSearchStopAsked()) stopSearch = 1;
}

// A search to a fixed depth with nothing else asked for: no thinking lines, no time limit.
SearchRequest DepthOnlyRequest(int depth) {
  SearchRequest r = {};
  r.depth = (int8_t)depth;
  r.budgetMs = DEPTH_ONLY_BUDGET_MS;
  r.hardLimitMs = NO_HARD_LIMIT;
  return r;
}

// A line is bounded by the search's own depth and by the capacity of the per-ply histories.
void SetSearchPlyLimit() {
  searchRootPly = gamePly;
  int limit = gamePly + MAX_SEARCH_PLY;
  if (limit > MAX_GAME_PLY - 2) limit = MAX_GAME_PLY - 2;
  searchPlyLimit = (uint16_t)limit;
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

// Leaves only the request's search moves in the root list, in their order there; a list that
// names no legal move leaves every move.
static void KeepSearchMoves(const SearchRequest &request) {
  if (request.nrSearchMoves <= 0) return;
  int kept = 0;
  for (int i = 0; i < rootMoves.count; i++)
    for (int j = 0; j < request.nrSearchMoves; j++)
      if (IsSameMove(rootMoves.moves[i], request.searchMoves[j])) {
        rootMoves.moves[kept++] = rootMoves.moves[i];
        break;
      }
  if (kept > 0) rootMoves.count = kept;
}

// Puts the table's move for the root first when it passes the sanity test and is in the list.
static void ProbeRoot() {
  ProbeResult r;
  if (!ProbeTable(r, RootDistance())) return;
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
  // Step 1. Hand out the best move, the reply its line expects and the depth reached, and
  // release the root structures.
  best = rootMoves.moves[0];
  expectedReply = rootPaths[0]->next ? rootPaths[0]->next->move : NO_MOVE;
  lastSearchDepth = (int8_t)d;
  for (int i = 0; i < rootMoves.count; i++) {
    ReleasePath(rootPaths[i]);
    rootPaths[i] = nullptr;
  }
  ReleaseMoveList(rootMoves);
  // Step 2. Nodes really visited.
  nodeCount -= creditedNodes;
  if (showHashStats) ReportNodeLine();
  // Step 3. The root result goes into the table.
  if (transpo) {
    int draft = d - 1;
    if (draft > 31) draft = 31;
    StoreTable(draft, BOUND_EXACT, score, best, nodeCount + creditedNodes, RootDistance());
  }
  if (showHashStats && transpo) ReportTableLines();
  // A comment line for the interface, which reads lines starting "Error" as refusals of its
  // last move.
  if (illegalTtMoves) SearchMessage("# Error (illegal moves): %d", (int)illegalTtMoves);
  if (showHashStats) ReportGeneratorLine();
}

// The first root move in the aspiration window around the last score (the full window at
// depth 1), searched again in the window that failed; returns the new score.
static int16_t SearchFirstRootMove(int d, int16_t score) {
  int16_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
  if (d >= 2) {
    alpha = (int16_t)(score - pieceValue[PAWN | WHITE]);
    beta = (int16_t)(score + pieceValue[PAWN | WHITE]);
  }
  PathMove **line = &rootPaths[0]->next;
  int16_t v = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)-beta, (int16_t)-alpha, line);
  if (stopSearch) {
    if (d == 1) score = 0;
    ReportThinkingLine(d, score, LINE_EXACT);
  } else if (alpha < v && v < beta) {
    score = v;
    ReportThinkingLine(d, score, LINE_EXACT);
  } else {
    ReportThinkingLine(d, v, v >= beta ? LINE_LOWER : LINE_UPPER);
    if (v >= beta)
      score = (int16_t)-AlphaBeta((int8_t)(d - 1), -INFINITE_SCORE, (int16_t)-v, line);
    else
      score = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)-v, INFINITE_SCORE, line);
    if (!stopSearch) ReportThinkingLine(d, score, LINE_EXACT);  // the score the window failed to hold
  }
  return score;
}

// A later root move: a null-window test above the best score and, when it beats it, a full
// re-search that makes it the new first move.
static int16_t SearchLaterRootMove(int d, int i, int16_t score) {
  int16_t v = (int16_t)-AlphaBeta((int8_t)(d - 1), (int16_t)(-score - 1), (int16_t)-score, &rootPaths[i]->next);
  if (v > score && !stopSearch) {
    int16_t w = (int16_t)-AlphaBeta((int8_t)(d - 1), -INFINITE_SCORE, (int16_t)-v, &rootPaths[i]->next);
    // A re-search cut short by waiting input in analysis has no value to take over.
    if (!stopSearch) {
      score = w;
      MoveToFront(i);
      ReportThinkingLine(d, score, LINE_EXACT);  // the iteration's new best move, before it ends
    }
  }
  return score;
}

// One iteration over every root move; false when the search must end after it.
static bool RunIteration(int d, int16_t &score) {
  // Step 1. The root counts as a node of every iteration.
  nodeCount++;
  interiorNodes++;
  if (NodeBudgetTest()) return false;
  // Step 2. Time.
  if (IsBudgetSpent(searchRequest.budgetMs) || IsHardLimitPassed(searchRequest.hardLimitMs) ||
      (searchRequest.analysis && IsSearchStopAsked())) {
    stopSearch = 1;
    return false;
  }
  // Step 3. Every root move.
  for (int i = 0; i < rootMoves.count; i++) {
    ReportRootMove(rootMoves.moves[i], i + 1, d);
    MakeMove(rootMoves.moves[i]);
    score = i == 0 ? SearchFirstRootMove(d, score) : SearchLaterRootMove(d, i, score);
    UnmakeMove();
    if (stopSearch) break;
    if (score == MATE_SCORE - d) {
      if (searchRequest.analysis) {
        mateFoundInAnalysis = 1;
      } else {
        SearchMessage("--> Shortest mate found, stop searching");
        stopSearch = 1;
        break;
      }
    }
  }
  // Steps 4 and 5. Time of the iteration, and the history bonus of the best root move.
  iterationElapsed = NowSecs() - searchStartSecs;
  AddHistory(rootMoves.moves[0], d < 16 ? d : 16);  // 2^d in 32 bits cut to 16: 0 from 16 on
  // Steps 6 to 8.
  if (!searchRequest.analysis && score <= -MATE_BOUND) {
    SearchMessage("--> Best value loses, stop searching");
    return false;
  }
  return !stopSearch;
}

// Clears what a search starts from: the stop flag (set at once for a move-now request), the
// counters, the lines and the ply bound.
static void StartSearch(const SearchRequest &request) {
  searchRequest = request;
  searchStartMs = NowMs();
  searchStartSecs = NowSecs();
  stopSearch = request.moveNow ? 1 : 0;
  mateFoundInAnalysis = 0;
  for (int i = 0; i < MAX_MOVES; i++) rootPaths[i] = nullptr;
  ResetSearchCounters();
  iterationElapsed = 0;
  pollCountdown = POLL_INTERVAL;
  SetSearchPlyLimit();
}

// Searches the current position by iterative deepening and returns how the search ended; with
// SEARCH_MOVE, best is the move to play and score its score (`score` also holds the last
// search's score on entry). The position is unchanged afterwards.
SearchOutcome SearchBestMove(const SearchRequest &request, Move &best, int16_t &score) {
  StartSearch(request);
  best = NO_MOVE;
  if (request.depth == 0) {
    PrepareEvalTables();
    Quiesce(-INFINITE_SCORE, INFINITE_SCORE, &rootPaths[0], -2, 0, 0, 0);
    ReleasePath(rootPaths[0]);
    rootPaths[0] = nullptr;
    return SEARCH_NO_DEPTH;
  }
  startPly = gamePly;
  if (gamePly > MAX_START_PLY) {
    SearchMessage("Warning: startPly too big!");
    startPly = MAX_START_PLY;
  }
  AgeTable(startPly);
  int limit = request.depth > MAX_DEPTH ? MAX_DEPTH : request.depth;
  if (transpo) {
    if (!timeStamp) ClearOldEntries();
    if (showHashStats) SearchMessage("[%lu positions remaining in transposition table]", (unsigned long)CountFilledEntries());
  }
  ClearHistory();
  PrepareEvalTables();
  if (const char *fault = PositionFault()) {
    SearchMessage("Error (illegal position): %s", fault);
    return SEARCH_ILLEGAL_POSITION;
  }
  GenerateMoves(rootMoves);
  KeepSearchMoves(request);
  if (rootMoves.count == 0) return IsAttacked(kingSquare[sideToMove], sideToMove ^ 1) ? SEARCH_MATED : SEARCH_STALEMATE;
  SortRootMoves(rootMoves.moves, rootMoves.count);
  if (transpo) ProbeRoot();
  for (int i = 0; i < rootMoves.count; i++) rootPaths[i] = NewPathMoveFor(rootMoves.moves[i]);
  int d = request.firstDepth > 1 ? request.firstDepth : 1;
  while (d <= limit && RunIteration(d, score)) d++;
  EndOfSearch(d, best, score);
  return SEARCH_MOVE;
}
