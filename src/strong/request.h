// What a strong-style search is asked and what it hands back: the limits it runs under, the
// reporter it tells its iterations to and the stop test it polls, so that it knows no protocol.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// constants
constexpr int STRONG_MAX_PLY = 128;     // deepest line below the root, quiescence included
constexpr int STRONG_MAX_DEPTH = 100;   // iterations at most
constexpr int SCORE_INFINITE = 32001;
constexpr int SCORE_NONE = 32002;       // no static evaluation known
constexpr int MATE_VALUE = 32000;       // mate at the root; a mate at ply p scores MATE_VALUE - p
constexpr int MATE_SCORE_BOUND = MATE_VALUE - STRONG_MAX_PLY;  // scores beyond it are mates
constexpr int REPORTED_MATE = 100000;   // mate in N moves is reported as REPORTED_MATE + N
constexpr int MAX_MULTI_PV = 64;        // best lines a search may be asked for

// types
// The limits of one search; a zero field sets no limit of its kind.
struct StrongLimits {
  int depth;             // iterations at most; 0 means STRONG_MAX_DEPTH
  uint64_t nodes;        // nodes at most
  bool clock;            // timeLeftMs, incrementMs and movesToGo hold the clock
  int64_t timeLeftMs;    // the own clock
  int64_t incrementMs;   // added after every move
  int movesToGo;         // moves to the next time control; 0 for the rest of the game
  int64_t moveTimeMs;    // exact time for this move
  int64_t overheadMs;    // kept back from the clock and the move time for the move's way out
  bool fromStart;        // the move's time counts from startMs (the arrival of the command that
  int32_t startMs;       //   asked for it), not from the start of the search
  bool infinite;         // until the stop test says so
  int mate;              // ends once a mate in this many moves or fewer is found
  bool ponder;           // no time limit until the ponder-hit test says so, then the clock
  int multiPv;           // best lines searched and reported, 0 or 1 for one
  const Move *searchMoves;  // only these root moves are searched, when nrSearchMoves > 0
  int nrSearchMoves;
  bool weakened;         // a strength level below the full one (strong/skill.h) chooses the move:
  int skill;             //   its skill in hundredths of a level,
  uint64_t seed;         //   and the seed of its choice among the best lines
};

// How a reported score stands to the true score of its line.
enum ReportBound { REPORT_EXACT, REPORT_LOWER, REPORT_UPPER };

// One finished iteration.
struct StrongReport {
  int depth;
  int selDepth;          // deepest ply reached
  int score;             // centipawns from the side to move; mates as MATE_VALUE - plies
  int64_t elapsedMs;
  uint64_t nodes;
  const Move *pv;        // the principal line, valid during the call
  int pvLength;
  int multiPv;           // the line's rank among the best lines, from 1
  ReportBound bound;     // a bound when the aspiration window failed at the root
};

// The search's outputs: `iterationDone` after every finished iteration (once per line), and
// for a window that failed at the root after a while; `shouldStop` polled every few thousand
// nodes (true ends the search); `rootMove` before each root move (numbered from 1);
// `ponderHit` polled while the search ponders (true puts it on the clock). Any may be null.
struct StrongOutput {
  void (*iterationDone)(void *context, const StrongReport &report);
  bool (*shouldStop)(void *context);
  void *context;
  void (*rootMove)(void *context, const Move &move, int number, int depth);
  bool (*ponderHit)(void *context);
};

struct StrongRequest {
  StrongLimits limits;
  StrongOutput output;
};

// What a search found: from 0 in `best` when the position has no legal move.
struct StrongResult {
  Move best;
  Move ponder;           // the expected reply, from 0 when the line has none
  int score;
  int depth;             // the last finished iteration
  uint64_t nodes;
};

// operations
// The score as thinking lines show it: centipawns, a mate in N moves as REPORTED_MATE + N and
// being mated in N moves as -REPORTED_MATE - N.
inline int ReportedScore(int score) {
  if (score >= MATE_SCORE_BOUND) return REPORTED_MATE + (MATE_VALUE - score + 1) / 2;
  if (score <= -MATE_SCORE_BOUND) return -REPORTED_MATE - (MATE_VALUE + score) / 2;
  return score;
}
