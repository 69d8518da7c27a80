// The search: iterative deepening at the root over alpha-beta and the quiescence search, the
// request that says how a search runs, and the counters and flags it keeps while it runs.
// Folder classic/, the classic style: its search, evaluation, move order, table and clock
// policy, plain procedures over state each part owns. It includes only board/, tables/, settings/.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"
#include "board/scores.h"
#include "classic/path.h"

// constants
constexpr int MAX_DEPTH = 80;
constexpr int MAX_START_PLY = 455;
constexpr uint32_t NO_NODE_LIMIT = 0xFFFFFFFFu;

// types
// How a thinking line's score stands to the true score of its line.
enum LineBound { LINE_EXACT, LINE_LOWER, LINE_UPPER };

// One thinking line of a running search: iteration, score and the best root move's line.
struct ThinkingReport {
  int depth;
  int score;              // in the engine's units, from the side to move
  LineBound bound;        // a bound when the aspiration window failed
  int centiseconds;       // since the search started
  uint32_t nodes;         // credited subtree sizes included
  const PathMove *path;   // the best root move and its line, valid during the call
};

// The search's way out, the protocol's side of it: a thinking line whenever one is due, a
// message line (text without its line end), the root move the iteration starts on (its number
// from 1), and the stop test asked every few thousand nodes (and in analysis before every
// iteration): true ends the search at once. Any of them may be null.
struct SearchOutput {
  void (*thinkingLine)(void *context, const ThinkingReport &line);
  void (*message)(void *context, const char *text);
  void (*rootMove)(void *context, const Move &move, int number, int depth);
  bool (*shouldStop)(void *context);
  void *context;
};

// Everything a search depends on besides the position, the table and the settings.
struct SearchRequest {
  int8_t depth;       // iterations at most; 0 runs only the quiescence search of the position
  int32_t budgetMs;   // milliseconds after which no further iteration starts
  int32_t hardLimitMs;  // milliseconds after which the search ends at once; 0 for none
  bool post;          // thinking lines wanted
  bool analysis;      // no mate or lost-score stop, force-mode move texts
  bool ics;           // whisper thinking lines to the chess server
  bool editedBoard;   // the position was set up in edit mode: analysis marks a mate it finds
  bool moveNow;       // stop after the first root move
  int8_t firstDepth;  // iteration to start at (an analysis cut short resumes); 0 starts at 1
  const Move *searchMoves;  // only these root moves are searched, when nrSearchMoves > 0
  int nrSearchMoves;
  SearchOutput output;
};

// How a search ended.
enum SearchOutcome {
  SEARCH_MOVE,              // a move was found
  SEARCH_NO_DEPTH,          // depth 0: the quiescence search ran, no move
  SEARCH_ILLEGAL_POSITION,  // the position is impossible; reported, no move
  SEARCH_MATED,             // the side to move has no move and is in check
  SEARCH_STALEMATE,         // the side to move has no move and is not in check
};

// global state
extern SearchRequest searchRequest;  // the request of the running search (the last one after it)
extern uint16_t startPly;            // game ply of the search root, at most 455
extern uint8_t stopSearch;           // the running search must end
extern uint32_t nodeLimit;           // node budget; NO_NODE_LIMIT means none
extern uint32_t nodeCount;           // nodes counted, credited subtree sizes included
extern uint32_t creditedNodes;       // the part of nodeCount taken from stored subtree sizes
extern uint32_t interiorNodes;       // nodes that searched moves
extern uint32_t leafNodes;           // nodes that ended without searching moves
extern uint32_t quiescenceNodes;     // quiescence nodes that searched moves
extern int mateFoundInAnalysis;      // this analysis found the shortest mate
extern MoveList rootMoves;
extern PathMove *rootPaths[MAX_MOVES];
extern Move expectedReply;           // second move of the last search's principal path, or none
extern int8_t lastSearchDepth;       // iteration the last search ended in (one past the last done)
extern double searchStartSecs;
extern double iterationElapsed;      // seconds to the end of the last iteration
extern uint16_t searchPlyLimit;      // game ply at which a line is evaluated where it stands

// operations
SearchOutcome SearchBestMove(const SearchRequest &request, Move &best, int16_t &score);
// AlphaBeta and Quiesce call each other, and the root calls AlphaBeta: a loop by design.
int16_t AlphaBeta(int8_t depth, int16_t alpha, int16_t beta, PathMove **path);
int16_t Quiesce(int16_t alpha, int16_t beta, PathMove **path, int8_t ttDraft, int16_t ttScore,
                uint8_t ttFlag, uint32_t ttSize);
int16_t StandPatScore(int8_t ttDraft, int16_t ttScore, uint8_t ttFlag, uint32_t ttSize);
void SetSearchPlyLimit();
void ResetSearchCounters();
SearchRequest DepthOnlyRequest(int depth);
bool IsSearchStopAsked();
void SearchMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
