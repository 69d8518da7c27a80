// The strong-style search. One worker holds everything a search changes besides the board and
// the table; the request brings the limits and the way out (reporter and stop test).
#include "strong/search.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "board/bitboards.h"
#include "board/clock.h"
#include "board/draw_rules.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "strong/evaluate.h"
#include "strong/move_picker.h"
#include "strong/see.h"
#include "strong/threads.h"

// The margins and limits of the pruning rules, each next to the rule's name.
constexpr int RAZOR_DEPTH = 2;                    // razoring: hopeless nodes drop to quiescence
constexpr int RAZOR_BASE = 300;                   //   the margin below alpha at depth 0
constexpr int RAZOR_PER_DEPTH = 200;              //   and per ply of depth
constexpr int REVERSE_FUTILITY_DEPTH = 8;         // reverse futility: far above beta, stand pat
constexpr int REVERSE_FUTILITY_MARGIN = 80;       //   per ply of depth
constexpr int NULL_MOVE_DEPTH = 3;                // null move: pass and still fail high
constexpr int NULL_MOVE_REDUCTION = 3;            //   base reduction
constexpr int NULL_MOVE_DEPTH_DIVISOR = 3;        //   one more ply per this many plies of depth
constexpr int NULL_MOVE_EVAL_DIVISOR = 200;       //   one more per this many centipawns above beta
constexpr int NULL_MOVE_VERIFY_DEPTH = 12;        //   from this depth a fail high is verified
constexpr int IIR_DEPTH = 4;                      // internal iterative reduction without a table move
constexpr int LATE_MOVE_PRUNING_DEPTH = 8;        // late-move pruning: enough quiet moves seen
constexpr int FUTILITY_DEPTH = 8;                 // futility: quiet moves cannot reach alpha
constexpr int FUTILITY_BASE = 90;
constexpr int FUTILITY_PER_DEPTH = 85;
constexpr int SEE_PRUNING_DEPTH = 8;              // exchange pruning of moves that lose material
constexpr int QUIET_SEE_MARGIN = 60;              //   quiet moves, per ply of depth
constexpr int CAPTURE_SEE_MARGIN = 25;            //   captures, per ply of depth squared
constexpr int SINGULAR_DEPTH = 8;                 // singular extension: only the table move holds
constexpr int SINGULAR_TABLE_DEPTH = 3;           //   the entry at most this much shallower
constexpr int SINGULAR_MARGIN = 2;                //   the others stay this much per ply below it
constexpr int LMR_DEPTH = 3;                      // late-move reductions from this depth on
constexpr int LMR_HISTORY_DIVISOR = 6000;         //   a ply less (more) per this much history
constexpr int DELTA_MARGIN = 200;                 // delta pruning in the quiescence search
constexpr int ASPIRATION_DEPTH = 5;               // aspiration windows from this iteration on
constexpr int ASPIRATION_WINDOW = 18;             //   first half-width
constexpr int MATE_STOP_MARGIN = 2;               // a mate in p plies ends the search at depth 2p + this
constexpr uint32_t POLL_NODES = 2048;             // nodes between looks at the clock and stop test
constexpr int BOUND_REPORT_MS = 2000;             // a failed root window is reported after this long

static int reductions[64][64];  // [depth][move number], filled by InitStrongSearch before any search

static const Move NONE = {0, 0, 0, 0, 0};
constexpr int EXCHANGE_UNKNOWN = INT32_MIN;       // a quiet move's exchange not worked out yet

// The node search and the quiescence search call each other: a loop by design.
static int Search(SearchWorker &w, int depth, int alpha, int beta, int ply, bool cutNode);
static int Quiesce(SearchWorker &w, int alpha, int beta, int ply, bool quietChecks);

// Fills the reduction table that every search reads: about 0.8 + ln(depth) ln(moves) / 2.3
// plies. The start-up runs it, before any search, so that no thread ever writes it.
void InitStrongSearch() {
  for (int d = 1; d < 64; d++)
    for (int m = 1; m < 64; m++) reductions[d][m] = (int)(0.8 + std::log(d) * std::log(m) / 2.3);
}

// Clears the history, killers, counter-moves and the pawn table (a new game), once no helper
// of the last search uses the worker any more.
void ClearWorker(SearchWorker &w) {
  WaitForHelperThreads();
  memset(w.history, 0, sizeof w.history);
  memset(w.counterMoves, 0, sizeof w.counterMoves);
  memset(w.continuation, 0, sizeof w.continuation);
  for (PlyState &s : w.stack) s.killers[0] = s.killers[1] = NONE;
  memset(&w.pawnTable, 0, sizeof w.pawnTable);  // an all-zero entry is right for no pawns
}

// Milliseconds since the search started, on the search's clock.
static inline int ElapsedMs(const SearchWorker &w) { return (int32_t)((uint32_t)NowMs() - (uint32_t)w.startMs); }

// Every few thousand nodes: the hard limit, the node limit and the stop test.
static void Poll(SearchWorker &w) {
  if (--w.pollCountdown) return;
  w.pollCountdown = POLL_NODES;
  const StrongRequest &r = *w.request;
  if (w.pondering && r.output.ponderHit && r.output.ponderHit(r.output.context)) w.pondering = false;
  if (w.plan.limited && !w.pondering && ElapsedMs(w) >= w.plan.hardMs) w.stopped = true;
  if (r.limits.nodes && w.nodes >= r.limits.nodes) w.stopped = true;
  if (r.output.shouldStop && r.output.shouldStop(r.output.context)) w.stopped = true;
}

// True when the root move is left out: it is not among the request's search moves, or it
// leads one of the lines already found at this depth.
static bool IsSkippedAtRoot(const SearchWorker &w, const Move &m) {
  const StrongLimits &limits = w.request->limits;
  for (int i = 0; i < w.nrRootSkipped; i++)
    if (IsSameMove(m, w.rootSkipped[i])) return true;
  if (limits.nrSearchMoves <= 0) return false;
  for (int i = 0; i < limits.nrSearchMoves; i++)
    if (IsSameMove(m, limits.searchMoves[i])) return false;
  return true;
}

// The bit numbers of a move's squares, the history tables' indices.
static inline int FromBit(const Move &m) { return __builtin_ctzll(squareBit[m.from]); }
static inline int ToBit(const Move &m) { return __builtin_ctzll(squareBit[m.to]); }

// A bounded history update: the bonus shrinks as the value nears HISTORY_MAX (gravity).
static inline void UpdateHistory(int16_t &h, int bonus) {
  int v = h + bonus - h * (bonus < 0 ? -bonus : bonus) / HISTORY_MAX;
  h = (int16_t)v;
}

// The earlier moves' continuation tables seen from ply: one and two plies back.
static inline HistoryView HistoryAt(SearchWorker &w, int ply) {
  HistoryView h = {w.history[sideToMove], {nullptr, nullptr}};
  if (ply >= 1) h.continuation[0] = w.stack[ply - 1].continuation;
  if (ply >= 2) h.continuation[1] = w.stack[ply - 2].continuation;
  return h;
}

// Moves the butterfly and continuation histories of a quiet move of the side to move at ply by
// a bonus (negative for a malus).
static void UpdateQuietHistory(SearchWorker &w, int ply, const Move &m, int bonus) {
  UpdateHistory(w.history[sideToMove][FromBit(m)][ToBit(m)], bonus);
  int piece = PieceIndex(board[m.from]), to = ToBit(m);
  for (int back = 1; back <= 2 && back <= ply; back++) {
    int16_t(*table)[64] = w.stack[ply - back].continuation;
    if (table) UpdateHistory(table[piece][to], bonus);
  }
}

// After a quiet move cut the node off: killers, counter-move and history (the quiet moves
// tried before it lose what it gains).
static void RewardQuiet(SearchWorker &w, int ply, int depth, const Move &best, const Move *tried, int nrTried) {
  PlyState &s = w.stack[ply];
  if (!IsSameMove(s.killers[0], best)) {
    s.killers[1] = s.killers[0];
    s.killers[0] = best;
  }
  if (ply > 0 && w.stack[ply - 1].move.from)
    w.counterMoves[w.stack[ply - 1].movedPiece][ToBit(w.stack[ply - 1].move)] = best;
  int bonus = depth * depth * 16 + depth * 32;
  if (bonus > 1600) bonus = 1600;
  UpdateQuietHistory(w, ply, best, bonus);
  for (int i = 0; i < nrTried; i++) UpdateQuietHistory(w, ply, tried[i], -bonus);
}

// The pruning spares no quiet move of the node that gives no check from now on: the picker holds
// them back.
static inline void SkipQuiets(SearchWorker &w, MovePicker &picker) {
  if (!picker.skipQuiets) w.quietCutoffs++;
  picker.skipQuiets = true;
}

// Makes a move of the search, keeping it on the stack.
static inline void MakeTreeMove(SearchWorker &w, int ply, const Move &m) {
  if (w.useNetwork) UpdateAccumulator(w.stack[ply].accumulator, w.stack[ply + 1].accumulator, m);
  w.stack[ply].move = m;
  w.stack[ply].movedPiece = board[m.from];
  w.stack[ply].continuation = w.continuation[PieceIndex(board[m.from])][ToBit(m)];
  w.stack[ply].nullMove = false;
  MakeMove(m);
  w.nodes++;
}

// True when the move made from ply was a quiet move that loses material on its square (a
// sacrifice), asked at the node after it; the exchange is worked out there, once, unless the
// exchange pruning already did so before the move.
static inline bool WasSacrifice(SearchWorker &w, int ply) {
  PlyState &s = w.stack[ply];
  if (s.exchange == EXCHANGE_UNKNOWN) s.exchange = QuietMoveExchange(s.move);
  return s.exchange < 0;
}

// The static evaluation of the node at ply: the network's from the ply's accumulators when the
// search uses it, the hand-written one otherwise.
static inline int EvaluateNode(SearchWorker &w, int ply) {
  return StrongEvaluate(w.pawnTable, w.useNetwork ? &w.stack[ply].accumulator : nullptr);
}

// Puts the move before the child's line as this ply's line.
static inline void UpdatePv(SearchWorker &w, int ply, const Move &m) {
  PlyState &s = w.stack[ply];
  const PlyState &child = w.stack[ply + 1];
  s.pv[0] = m;
  int n = child.pvLength;
  if (n > STRONG_MAX_PLY - 1) n = STRONG_MAX_PLY - 1;
  memcpy(s.pv + 1, child.pv, n * sizeof(Move));
  s.pvLength = n + 1;
}

// The quiescence search: the static evaluation stands pat unless in check, then captures
// that can change the score, best first, and with quietChecks (its first ply) the quiet moves
// that check; in check every evasion. A first ply takes no table entry of a deeper one, which
// never looked at the quiet checks, and no node near the fifty-move draw takes one at all.
static int Quiesce(SearchWorker &w, int alpha, int beta, int ply, bool quietChecks) {
  // Step 1. Stop, draws (the horizon of the node search comes here first), ply bound and the
  // table.
  Poll(w);
  if (w.stopped) return 0;
  w.stack[ply].pvLength = 0;
  if (ply > w.selDepth) w.selDepth = ply;
  if (ply > 0 && IsDrawn(w.rootPly)) return 0;
  bool inCheck = IsInCheck();
  if (ply >= STRONG_MAX_PLY - 1) return inCheck ? 0 : EvaluateNode(w, ply);
  bool pvNode = beta - alpha > 1;
  quietChecks = quietChecks && !inCheck;
  int tableDepth = quietChecks ? 0 : -1;  // the first ply's entries say more than the deeper ones'
  uint64_t key = PositionKey();
  TableHit hit = ProbeStrongTable(*w.table, key, ply);
  if (hit.found && !pvNode && hit.depth >= tableDepth && FiftyMoveCount() < FIFTY_MOVE_NEAR &&
      (hit.bound == TT_BOUND_EXACT || (hit.bound == TT_BOUND_LOWER && hit.score >= beta) ||
       (hit.bound == TT_BOUND_UPPER && hit.score <= alpha)))
    return hit.score;
  // Step 2. Stand pat.
  int standPat = -SCORE_INFINITE, eval = SCORE_NONE;
  if (!inCheck) {
    eval = hit.found && hit.eval != SCORE_NONE ? hit.eval : EvaluateNode(w, ply);
    standPat = eval;
    if (standPat >= beta) {
      if (!hit.found) StoreStrongTable(*w.table, key, tableDepth, standPat, eval, TT_BOUND_LOWER, NONE, ply);
      return standPat;
    }
    if (standPat > alpha) alpha = standPat;
  }
  // Step 3. The moves.
  int alphaAtStart = alpha, best = standPat, nrMoves = 0;
  Move bestMove = NONE;
  MovePicker picker;
  if (inCheck)
    InitEvasionPicker(picker, hit.move, HistoryAt(w, ply));
  else
    InitQuiescencePicker(picker, hit.move, quietChecks);
  Move m;
  while (NextMove(picker, m)) {
    nrMoves++;
    if (!inCheck) {
      // Delta pruning: even winning the victim leaves the score below alpha (a quiet check may
      // still mate).
      if (m.captured && !m.promotion && standPat + SEE_VALUE[TypeOf(m.captured)] + DELTA_MARGIN <= alpha) continue;
      // Exchange pruning: the capture or the checking piece loses material.
      if (StaticExchange(m) < 0) continue;
    }
    MakeTreeMove(w, ply, m);
    int v = -Quiesce(w, -beta, -alpha, ply + 1, false);
    UnmakeMove();
    if (w.stopped) return 0;
    if (v > best) {
      best = v;
      if (v > alpha) {
        alpha = v;
        bestMove = m;
        UpdatePv(w, ply, m);
        if (v >= beta) break;
      }
    }
  }
  // Step 4. Mate, and the table.
  if (inCheck && nrMoves == 0) return -MATE_VALUE + ply;
  uint8_t bound = best >= beta ? TT_BOUND_LOWER : best > alphaAtStart ? TT_BOUND_EXACT : TT_BOUND_UPPER;
  StoreStrongTable(*w.table, key, tableDepth, best, eval, bound, bestMove, ply);
  return best;
}

// The principal variation search of one node: `depth` plies still to go, `ply` plies below
// the root; cutNode marks a node expected to fail high.
static int Search(SearchWorker &w, int depth, int alpha, int beta, int ply, bool cutNode) {
  bool rootNode = ply == 0;
  bool pvNode = beta - alpha > 1;
  // Step 1. The horizon: the quiescence search takes over.
  if (depth <= 0) return Quiesce(w, alpha, beta, ply, true);
  Poll(w);
  if (w.stopped) return 0;
  PlyState &s = w.stack[ply];
  s.pvLength = 0;
  if (ply > w.selDepth) w.selDepth = ply;
  w.stack[ply + 1].killers[0] = w.stack[ply + 1].killers[1] = NONE;
  bool inCheck = IsInCheck();
  // Step 2. Draws, the ply bound and mate-distance pruning.
  if (!rootNode) {
    if (IsDrawn(w.rootPly)) return 0;  // the fifty-move rule, a repetition in the tree or a third one
    if (ply >= STRONG_MAX_PLY - 1) return inCheck ? 0 : EvaluateNode(w, ply);
    // Mate-distance pruning: no line from here beats a mate already found nearer the root.
    if (alpha < -MATE_VALUE + ply) alpha = -MATE_VALUE + ply;
    if (beta > MATE_VALUE - ply - 1) beta = MATE_VALUE - ply - 1;
    if (alpha >= beta) return alpha;
  }
  // Step 3. The table: a deep enough entry ends a node off the principal line, unless the
  // fifty-move draw is near: the entry's score may come from a count far from the limit.
  uint64_t key = PositionKey();
  TableHit hit = ProbeStrongTable(*w.table, key, ply);
  Move tableMove = rootNode && w.rootPvLength ? w.rootPv[0] : hit.move;
  bool excluding = s.excluded.from != 0;  // a singular-extension test of the table move
  bool nearFiftyMoveDraw = FiftyMoveCount() >= FIFTY_MOVE_NEAR;
  if (!pvNode && !excluding && !nearFiftyMoveDraw && hit.found && hit.depth >= depth &&
      (hit.bound == TT_BOUND_EXACT || (hit.bound == TT_BOUND_LOWER && hit.score >= beta) ||
       (hit.bound == TT_BOUND_UPPER && hit.score <= alpha)))
    return hit.score;
  // Step 4. The static evaluation, sharpened by the table's score where its bound allows.
  int eval = SCORE_NONE;
  bool improving = false;
  if (inCheck) {
    s.staticEval = SCORE_NONE;
  } else {
    s.staticEval = hit.found && hit.eval != SCORE_NONE ? hit.eval : EvaluateNode(w, ply);
    eval = s.staticEval;
    if (hit.found && ((hit.bound == TT_BOUND_LOWER && hit.score > eval) || (hit.bound == TT_BOUND_UPPER && hit.score < eval)))
      eval = hit.score;
    if (ply >= 2 && w.stack[ply - 2].staticEval != SCORE_NONE) improving = s.staticEval > w.stack[ply - 2].staticEval;
  }
  bool pieces = HasPiecesBesidesPawns(sideToMove);
  // The pruning before the moves claims scores against a bound; a bound that is a mate score
  // is left to the moves themselves, and so is a node near the fifty-move draw, which the
  // evaluation does not see coming.
  if (!pvNode && !inCheck && !excluding && !nearFiftyMoveDraw && beta > -MATE_SCORE_BOUND && beta < MATE_SCORE_BOUND) {
    // Step 5. Razoring: far below alpha near the horizon, only captures and checks can help.
    // Never with pawns alone, where a quiet pawn move may be all there is.
    if (depth <= RAZOR_DEPTH && pieces && eval + RAZOR_BASE + RAZOR_PER_DEPTH * depth < alpha) {
      int v = Quiesce(w, alpha - 1, alpha, ply, true);
      if (v < alpha) return v;
    }
    // Step 6. Reverse futility pruning: far above beta, a move will hardly lose it all. Not
    // right after the other side's sacrifice: the evaluation counts the piece offered as won,
    // and the offer may hide a threat it does not see (a quiet mate).
    if (depth <= REVERSE_FUTILITY_DEPTH && eval - REVERSE_FUTILITY_MARGIN * (depth - improving) >= beta &&
        eval < MATE_SCORE_BOUND && !WasSacrifice(w, ply - 1))
      return eval;
    // Step 7. Null-move pruning: passing still fails high. Never with pawns alone (zugzwang),
    // never twice in a row, and verified by a reduced search at great depths.
    if (depth >= NULL_MOVE_DEPTH && pieces && eval >= beta && s.staticEval >= beta && ply >= w.nullMoveMinPly &&
        !w.stack[ply - 1].nullMove && beta < MATE_SCORE_BOUND) {
      int r = NULL_MOVE_REDUCTION + depth / NULL_MOVE_DEPTH_DIVISOR;
      int extra = (eval - beta) / NULL_MOVE_EVAL_DIVISOR;
      r += extra < 3 ? extra : 3;
      s.move = NONE;
      s.continuation = nullptr;
      s.nullMove = true;
      s.exchange = 0;
      w.nullMovesTried++;
      if (w.useNetwork) w.stack[ply + 1].accumulator = s.accumulator;
      MakeNullMove();
      w.nodes++;
      int v = -Search(w, depth - r, -beta, -beta + 1, ply + 1, !cutNode);
      UnmakeNullMove();
      s.nullMove = false;
      if (w.stopped) return 0;
      if (v >= beta) {
        if (v >= MATE_SCORE_BOUND) v = beta;
        if (depth < NULL_MOVE_VERIFY_DEPTH) return v;
        w.nullMoveMinPly = ply + 3 * (depth - r) / 4;
        int verified = Search(w, depth - r, beta - 1, beta, ply, false);
        w.nullMoveMinPly = 0;
        if (verified >= beta) return v;
      }
    }
  }
  // Step 8. Internal iterative reduction: without a table move the node is searched a ply
  // shallower.
  if (depth >= IIR_DEPTH && !tableMove.from && (pvNode || cutNode) && !excluding) depth--;
  // Step 9. The moves, best first.
  Move counter = NONE;
  if (ply > 0 && w.stack[ply - 1].move.from)
    counter = w.counterMoves[w.stack[ply - 1].movedPiece][ToBit(w.stack[ply - 1].move)];
  MovePicker picker;
  HistoryView historyView = HistoryAt(w, ply);
  if (inCheck)
    InitEvasionPicker(picker, tableMove, historyView);
  else
    InitMainPicker(picker, tableMove, s.killers, counter, historyView);
  int alphaAtStart = alpha, best = -SCORE_INFINITE, nrMoves = 0, nrTried = 0;
  Move bestMove = NONE, m;
  Move triedQuiets[64];
  while (NextMove(picker, m)) {
    nrMoves += picker.nrSkipped;  // the moves the picker dropped count as the pruned moves they are
    picker.nrSkipped = 0;
    if (excluding && IsSameMove(m, s.excluded)) continue;
    if (rootNode && (w.nrRootSkipped || w.request->limits.nrSearchMoves) && IsSkippedAtRoot(w, m)) continue;
    nrMoves++;
    if (rootNode && w.request->output.rootMove) w.request->output.rootMove(w.request->output.context, m, nrMoves, depth);
    bool quiet = IsQuiet(m);
    bool check = GivesCheck(m);
    int historyScore = quiet ? QuietScore(historyView, m) : 0;
    int reduction = reductions[depth < 63 ? depth : 63][nrMoves < 63 ? nrMoves : 63];
    int exchange = EXCHANGE_UNKNOWN;  // the move's exchange, once the exchange pruning has asked
    // Step 10. Pruning of late and hopeless moves, once a move has kept the node from a mate
    // (never near the fifty-move draw).
    if (!rootNode && pieces && !nearFiftyMoveDraw && best > -MATE_SCORE_BOUND) {
      int lmrDepth = depth - 1 - reduction;
      if (lmrDepth < 0) lmrDepth = 0;
      // Both rules below hold for every later quiet move that gives no check once they hold for
      // one (the move count and alpha only grow, lmrDepth only shrinks), so the picker drops
      // those moves from then on without handing them out.
      if (quiet && !check) {
        // Late-move pruning: after enough moves the quiet ones that do not check are not tried.
        if (depth <= LATE_MOVE_PRUNING_DEPTH && nrMoves > (3 + depth * depth) / (2 - improving)) {
          SkipQuiets(w, picker);
          continue;
        }
        // Futility pruning: the evaluation is too far below alpha for a quiet move to help.
        if (!inCheck && lmrDepth <= FUTILITY_DEPTH && eval + FUTILITY_BASE + FUTILITY_PER_DEPTH * lmrDepth <= alpha) {
          SkipQuiets(w, picker);
          continue;
        }
      }
      // Exchange pruning: the move loses material beyond what the depth allows.
      if (depth <= SEE_PRUNING_DEPTH) {
        int margin = quiet ? -QUIET_SEE_MARGIN * lmrDepth : -CAPTURE_SEE_MARGIN * depth * depth;
        exchange = StaticExchange(m);
        if (exchange < margin) continue;
      }
    }
    // Step 11. Extensions: the table move when every other move stays well below its score
    // (singular; when even the others reach beta, the node is cut at once), and checks.
    int extension = check && ply < 2 * w.rootDepth ? 1 : 0;
    if (!rootNode && !excluding && depth >= SINGULAR_DEPTH && IsSameMove(m, tableMove) && hit.found &&
        (hit.bound & TT_BOUND_LOWER) && hit.depth >= depth - SINGULAR_TABLE_DEPTH && hit.score > -MATE_SCORE_BOUND &&
        hit.score < MATE_SCORE_BOUND) {
      int singularBeta = hit.score - SINGULAR_MARGIN * depth;
      s.excluded = m;
      int v = Search(w, (depth - 1) / 2, singularBeta - 1, singularBeta, ply, cutNode);
      s.excluded = NONE;
      if (w.stopped) return 0;
      if (v < singularBeta)
        extension = 1;
      else if (singularBeta >= beta)
        return singularBeta;
    }
    int newDepth = depth - 1 + (ply < 2 * w.rootDepth ? extension : 0);
    s.exchange = quiet ? exchange : 0;  // the child's sacrifice guard works out the rest
    MakeTreeMove(w, ply, m);
    int v;
    // Step 12. Late-move reductions with re-search, then the principal variation search:
    // later moves get a null window first and the full window only when they beat alpha.
    if (depth >= LMR_DEPTH && nrMoves > 1 + (pvNode ? 1 : 0) && quiet) {
      int r = reduction;
      if (pvNode) r--;
      if (cutNode) r++;
      if (!improving) r++;
      if (check) r--;
      r -= historyScore / LMR_HISTORY_DIVISOR;
      if (r < 0) r = 0;
      int reduced = newDepth - r;
      if (reduced < 1) reduced = 1;
      if (reduced > newDepth) reduced = newDepth;
      v = -Search(w, reduced, -alpha - 1, -alpha, ply + 1, true);
      if (v > alpha && reduced < newDepth) v = -Search(w, newDepth, -alpha - 1, -alpha, ply + 1, !cutNode);
    } else if (!pvNode || nrMoves > 1) {
      v = -Search(w, newDepth, -alpha - 1, -alpha, ply + 1, !cutNode);
    } else {
      v = alpha + 1;  // the first move of a principal node goes to the full window at once
    }
    if (pvNode && (nrMoves == 1 || v > alpha)) v = -Search(w, newDepth, -beta, -alpha, ply + 1, false);
    UnmakeMove();
    if (w.stopped) return 0;
    // Step 13. The best move so far.
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        alpha = v;
        UpdatePv(w, ply, m);
        if (rootNode) {
          memcpy(w.rootPv, s.pv, s.pvLength * sizeof(Move));
          w.rootPvLength = s.pvLength;
          w.rootScore = v;
        }
        if (v >= beta) {
          if (quiet) RewardQuiet(w, ply, depth, m, triedQuiets, nrTried);
          break;
        }
      }
    }
    if (quiet && nrTried < 64) triedQuiets[nrTried++] = m;
  }
  // Step 14. No move: mate or stalemate.
  if (nrMoves == 0) return excluding ? alpha : inCheck ? -MATE_VALUE + ply : 0;
  if (best == -SCORE_INFINITE) best = alpha;  // every move was pruned
  // Step 15. The table.
  uint8_t bound = best >= beta ? TT_BOUND_LOWER : best > alphaAtStart ? TT_BOUND_EXACT : TT_BOUND_UPPER;
  if (!excluding) StoreStrongTable(*w.table, key, depth, best, s.staticEval, bound, bestMove, ply);
  return best;
}

// Tells the reporter the root's line: its score, exact or a bound, as the line of rank
// `multiPv`.
static void ReportLine(SearchWorker &w, int depth, int score, ReportBound bound, int multiPv) {
  const StrongOutput &out = w.request->output;
  if (!out.iterationDone) return;
  StrongReport report = {depth, w.selDepth, score, ElapsedMs(w), w.nodes, w.rootPv, w.rootPvLength, multiPv, bound};
  out.iterationDone(out.context, report);
}

// One of the best lines of a search asked for several, kept from one iteration to the next.
struct RootLine {
  Move pv[STRONG_MAX_PLY];
  int length;
  int score;   // the line's root score
  int window;  // the iteration's value: the centre of the line's next aspiration window
};

// The worker's root line becomes the kept line, with its iteration value.
static void KeepLine(const SearchWorker &w, RootLine &line, int window) {
  memcpy(line.pv, w.rootPv, w.rootPvLength * sizeof(Move));
  line.length = w.rootPvLength;
  line.score = w.rootScore;
  line.window = window;
}

// The kept line becomes the worker's root line, searched first again.
static void LoadLine(SearchWorker &w, const RootLine &line) {
  memcpy(w.rootPv, line.pv, line.length * sizeof(Move));
  w.rootPvLength = line.length;
  w.rootScore = line.score;
}

// Orders the first n lines by score, best first; equal scores keep their order.
static void SortLines(RootLine *lines, int n) {
  for (int i = 1; i < n; i++)
    for (int j = i; j > 0 && lines[j].score > lines[j - 1].score; j--) {
      RootLine t = lines[j];
      lines[j] = lines[j - 1];
      lines[j - 1] = t;
    }
}

// One iteration at the root in an aspiration window around the last score, widened on the side
// that fails until the score falls inside. A failed window of a long search is reported as a
// bound of the first line.
static int SearchIteration(SearchWorker &w, int depth, int last, int multiPv) {
  int delta = ASPIRATION_WINDOW;
  int alpha = -SCORE_INFINITE, beta = SCORE_INFINITE;
  if (depth >= ASPIRATION_DEPTH && last > -MATE_SCORE_BOUND && last < MATE_SCORE_BOUND) {
    alpha = last - delta;
    beta = last + delta;
  }
  for (;;) {
    int v = Search(w, depth, alpha, beta, 0, false);
    if (w.stopped) return v;
    if ((v <= alpha || v >= beta) && multiPv == 1 && w.request->output.iterationDone && ElapsedMs(w) >= BOUND_REPORT_MS)
      ReportLine(w, depth, v, v <= alpha ? REPORT_UPPER : REPORT_LOWER, 1);
    if (v <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = v - delta > -SCORE_INFINITE ? v - delta : -SCORE_INFINITE;
    } else if (v >= beta) {
      beta = v + delta < SCORE_INFINITE ? v + delta : SCORE_INFINITE;
    } else {
      return v;
    }
    delta += delta / 2;
    if (delta > 600) {
      alpha = -SCORE_INFINITE;
      beta = SCORE_INFINITE;
    }
  }
}

// Makes ready what every thread of one search reads: the table's new generation. Runs once per
// search, before its threads start.
void PrepareStrongSearch(StrongTable &table) {
  assert(reductions[63][63] > 0);  // InitStrongSearch has run
  AgeStrongTable(table);
}

// Searches the position on the board by iterative deepening and returns the best move found,
// with the reply it expects; the board is as before afterwards. The position must have a legal
// move.
StrongResult StrongSearch(const StrongRequest &request, StrongTable &table, SearchWorker &w) {
  PrepareStrongSearch(table);
  w.helperIndex = 0;
  return SearchFromRoot(request, table, w);
}

// The worker's state at the start of a search under `request` on `table`: counters and limits
// afresh, the time plan, the histories halved, the killers cleared.
static void StartRootSearch(SearchWorker &w, const StrongRequest &request, StrongTable &table) {
  w.request = &request;
  w.table = &table;
  w.nodes = w.nullMovesTried = w.quietCutoffs = 0;
  w.selDepth = 0;
  w.stopped = false;
  w.pollCountdown = POLL_NODES;
  w.nullMoveMinPly = 0;
  w.rootPly = gamePly;
  w.rootPvLength = 0;
  w.rootScore = 0;
  w.startMs = request.limits.fromStart ? request.limits.startMs : NowMs();
  w.plan = PlanTime(request.limits);
  w.pondering = request.limits.ponder;
  w.nrRootSkipped = 0;
  for (auto &side : w.history)
    for (auto &from : side)
      for (int16_t &h : from) h = (int16_t)(h / 2);
  for (auto &earlier : w.continuation)
    for (auto &square : earlier)
      for (auto &piece : square)
        for (int16_t &h : piece) h = (int16_t)(h / 2);
  w.stack[0].nullMove = false;
  w.useNetwork = IsNnueInUse();
  if (w.useNetwork) RefreshAccumulator(w.stack[0].accumulator);
  for (PlyState &s : w.stack) s.killers[0] = s.killers[1] = s.excluded = NONE;
}

// One iteration over the lines asked for (MultiPV): each line in turn, without the first moves
// of the lines before it, then the lines best first with the best one loaded. A line cut short
// ends the iteration. Returns the lines done and sets `value` to the best line's window value.
static int SearchLines(SearchWorker &w, int depth, RootLine *lines, int nrLines, int score, int &value) {
  int v = 0, done = 0;
  for (int k = 0; k < nrLines; k++) {
    w.nrRootSkipped = k;
    if (nrLines > 1) LoadLine(w, lines[k]);
    v = SearchIteration(w, depth, nrLines > 1 ? lines[k].window : score, k + 1);
    if (w.stopped && (depth > 1 || k > 0)) break;
    if (w.rootPvLength == 0) break;
    if (nrLines > 1) KeepLine(w, lines[k], v);
    w.rootSkipped[k] = w.rootPv[0];
    done++;
    if (w.stopped) break;
  }
  w.nrRootSkipped = 0;
  if (nrLines > 1 && done > 0) {
    SortLines(lines, done);
    for (int k = 0; k < done; k++) w.rootSkipped[k] = lines[k].pv[0];
    LoadLine(w, lines[0]);
    v = lines[0].window;
  }
  value = v;
  return done;
}

// Reports the `done` lines of an iteration, best first, and leaves the best one loaded.
static void ReportLines(SearchWorker &w, int depth, RootLine *lines, int nrLines, int done) {
  if (nrLines == 1) {
    ReportLine(w, depth, w.rootScore, REPORT_EXACT, 1);
    return;
  }
  for (int k = 0; k < done; k++) {
    LoadLine(w, lines[k]);
    ReportLine(w, depth, lines[k].score, REPORT_EXACT, k + 1);
  }
  LoadLine(w, lines[0]);
}

// StrongSearch on a table already prepared for this search (one thread of several).
StrongResult SearchFromRoot(const StrongRequest &request, StrongTable &table, SearchWorker &w) {
  // Step 1. The worker's state of this search.
  StartRootSearch(w, request, table);
  int maxDepth = request.limits.depth > 0 && request.limits.depth < STRONG_MAX_DEPTH ? request.limits.depth : STRONG_MAX_DEPTH;
  StrongResult result = {NONE, NONE, 0, 0, 0};
  // Step 2. A first move at once, in case the search ends before an iteration does, and the
  // lines asked for: one per root move searched at most.
  MoveList list;
  GenerateMoves(list);
  if (list.count == 0) return result;
  int nrSearched = 0;
  for (int i = 0; i < list.count; i++)
    if (!IsSkippedAtRoot(w, list.moves[i]) && nrSearched++ == 0) result.best = list.moves[i];
  ReleaseMoveList(list);
  if (nrSearched == 0) return result;  // the search moves name no legal move
  if (nrSearched == 1 && w.plan.limited && !w.plan.exact && !w.pondering) maxDepth = 1;  // the only move, at once
  int nrLines = request.limits.multiPv > 1 ? request.limits.multiPv : 1;
  if (nrLines > MAX_MULTI_PV) nrLines = MAX_MULTI_PV;
  if (nrLines > nrSearched) nrLines = nrSearched;
  RootLine lines[MAX_MULTI_PV];  // used with more than one line only
  for (int k = 0; k < nrLines; k++) lines[k].length = lines[k].score = lines[k].window = 0;
  // Step 3. The iterations, each line reported; the soft budget decides whether another starts.
  SearchTrend trend = {0, 0, 0};
  int score = 0;
  Move lastBest = NONE;
  for (int depth = 1; depth <= maxDepth; depth++) {
    if (HelperSkipsDepth(w.helperIndex, depth)) continue;
    w.rootDepth = depth;
    int v = 0;
    int done = SearchLines(w, depth, lines, nrLines, score, v);
    if (done == 0) break;
    int previous = score;
    score = v;
    result.depth = depth;
    result.score = w.rootScore;
    ReportLines(w, depth, lines, nrLines, done);
    if (w.stopped || done < nrLines) break;
    // Step 4. The trend of the best move and the score.
    bool changed = !IsSameMove(w.rootPv[0], lastBest);
    trend.stableIterations = changed ? 0 : trend.stableIterations + 1;
    trend.bestMoveChanges = trend.bestMoveChanges / 2 + (changed && depth > 1 ? 2 : 0);
    trend.scoreDrop = depth > 1 ? previous - score : 0;
    lastBest = w.rootPv[0];
    if (w.plan.limited && !w.pondering && ElapsedMs(w) >= ScaledSoftMs(w.plan, trend)) break;
    // A mate found is kept once the depth is well beyond its distance (the reductions may have
    // hidden a shorter one before).
    if (score >= MATE_SCORE_BOUND && 2 * (MATE_VALUE - score) + MATE_STOP_MARGIN <= depth && !request.limits.infinite)
      break;
    // The mate asked for ("go mate N"): a mate in N moves or fewer.
    if (request.limits.mate > 0 && w.rootScore >= MATE_SCORE_BOUND && (MATE_VALUE - w.rootScore + 1) / 2 <= request.limits.mate)
      break;
  }
  // Step 5. The result: the best line's first two moves.
  if (w.rootPvLength > 0) {
    result.best = w.rootPv[0];
    result.ponder = w.rootPvLength > 1 ? w.rootPv[1] : NONE;
    result.score = w.rootScore;
  }
  result.nodes = w.nodes;
  return result;
}
