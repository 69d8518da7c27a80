// The search: iterative deepening at the root, alpha-beta below it, the quiescence search and
// the draw test, with the flags that steer how a search stops and reports.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"
#include "search/path.h"

// constants
constexpr int MAX_DEPTH = 80;
constexpr int MAX_START_PLY = 455;
constexpr int16_t INFINITE_SCORE = 16000;
constexpr int MATE_SCORE = 10000;
constexpr int MATE_BOUND = 9900;

// global state
extern int analyzeMode;            // analysis: no mate or lost-score stop, stop on waiting input
extern int moveNowFlag;            // the next search stops after its first root move
extern int post;                   // thinking lines wanted
extern int icsMode;                // whisper thinking lines to the chess server
extern int boardEdited;            // the position was set up in edit mode
extern int mateFoundInAnalysis;
extern MoveList rootMoves;
extern PathMove *rootPaths[MAX_MOVES];
extern double searchStartSecs;
extern double iterationElapsed;    // seconds to the end of the last iteration
extern uint16_t searchPlyLimit;    // game ply at which a line is evaluated where it stands

// operations
void SearchBestMove(int8_t depthLimit, Move &best, int16_t &score);
int16_t AlphaBeta(int8_t depth, int16_t alpha, int16_t beta, PathMove **path);
int16_t Quiesce(int16_t alpha, int16_t beta, PathMove **path, int8_t ttDraft, int16_t ttScore,
                uint8_t ttFlag, uint32_t ttSize);
int16_t StandPatScore(int8_t ttDraft, int16_t ttScore, uint8_t ttFlag, uint32_t ttSize);
int16_t StaticEvaluation();
bool IsDrawn();
void SetSearchPlyLimit();
