// The state one strong-style search owns: the per-ply stack, the killers, the history and
// counter-move tables, the node count and the clock of the search. Nothing of it is global, so
// that several searches run side by side, one worker each, over one shared table (threads.h).
#pragma once

// includes
#include <cstdint>

#include "board/board.h"
#include "strong/evaluate.h"
#include "strong/nnue.h"
#include "strong/request.h"
#include "strong/table.h"
#include "strong/time_manager.h"

// constants
constexpr int HISTORY_MAX = 16384;  // history values stay within +-HISTORY_MAX

// types
// One ply of the line being searched.
struct PlyState {
  NnueAccumulator accumulator;  // the network's hidden layer of this ply's position, when in use
  int staticEval;       // SCORE_NONE when in check
  Move move;            // the move made from this ply; from 0 for a null move
  Piece movedPiece;
  int16_t (*continuation)[64];  // the continuation table of the move made from here; null for none
  bool nullMove;        // the move made from this ply was a null move
  int exchange;         // the quiet move made from here: its exchange value once asked for (a
                        // sacrifice when negative); 0 for any other move
  Move killers[2];      // quiet moves that cut this ply off lately
  Move excluded;        // the move a singular-extension test leaves out here; from 0 for none
  int pvLength;
  Move pv[STRONG_MAX_PLY];
};

struct SearchWorker {
  PlyState stack[STRONG_MAX_PLY + 2];
  int16_t history[2][64][64];       // [side][from bit][to bit], bounded by HISTORY_MAX
  Move counterMoves[128][64];       // [previous mover][previous to bit]: the reply that refuted it
  int16_t continuation[12][64][12][64];  // [earlier piece][its to bit][piece][to bit]
  uint64_t nodes;
  uint64_t nullMovesTried;
  uint64_t quietCutoffs;            // nodes whose remaining quiet moves the pruning dropped at once
  int selDepth;
  int rootDepth;
  int nullMoveMinPly;               // the null move waits below this ply (zugzwang verification)
  uint16_t rootPly;
  bool stopped;
  uint32_t pollCountdown;
  int32_t startMs;
  TimePlan plan;
  const StrongRequest *request;
  StrongTable *table;
  Move rootPv[STRONG_MAX_PLY];      // the best line of the root found so far
  int rootPvLength;
  int rootScore;
  Move rootSkipped[MAX_MULTI_PV];   // root moves left out (the lines already found at this depth)
  int nrRootSkipped;
  bool pondering;                   // the time plan waits for the ponder hit
  bool useNetwork;                  // this search evaluates with the network (the accumulators are kept)
  PawnTable pawnTable;              // this search's pawn structures, cleared with the worker
  int helperIndex;                  // 0: the search that decides; 1..: a helper thread beside it
};

// operations
void ClearWorker(SearchWorker &worker);
