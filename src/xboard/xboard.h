// The xboard front end: the protocol command loop, the engine's turn with its game policy, move
// input, board editing and undo, pondering, the options dialog and the thinking lines.
// Folder xboard/, a front end: protocol words in, calls of the engine layer (engine/) and the
// styles, protocol words out. Nothing but main.cpp includes it, and it never includes uci/.
#pragma once

// includes
#include <cstdint>

#include "classic/search.h"
#include "engine/input.h"

// constants
constexpr int BANNER_WAIT_MS = 500;                   // the first line may take this long before the banner

// types
enum TurnResult { TURN_CONTINUE, TURN_END_GAME };

// global state
extern char commandWord[INPUT_LINE_SIZE];   // its first word; the engine's move text after a turn
extern int xboardMode;                      // no prompt is printed
extern int gameInitialised;
extern int16_t lastScore;                   // score of the last search, engine's point of view
extern int hopelessCount;
extern int analysisPending;                 // analysis resumes once the input is quiet
extern int analyzeMode;                     // analysis: searches run until input waits
extern int moveNowFlag;                     // "?" came: the next search stops after its first root move
extern int post;                            // thinking lines wanted
extern int icsMode;                         // whisper thinking lines to the chess server
extern int boardEdited;                     // the position was set up in edit mode
extern int ponderWanted;                    // "hard": the engine ponders on the opponent's time

// operations
void PrintBanner();
void ResetShellState();
void CommandLoop();
SearchRequest ShellSearchRequest(int depth);
void KeepHint(const Move &move);
void PrintHint();
bool ExpectedReply(Move &move);
bool PonderIfWanted();
bool IsPonderWaiting();
bool IsPonderSearchWaiting();
LineVerdict JudgePonderLine(const char *line, int length);
bool TakePonderResult(Move &move, int16_t &score, SearchOutcome &outcome);
void EndWithoutMove(SearchOutcome outcome);
TurnResult EngineTurn();
void PlayInputMove(char *word);
void WriteXboardMove(const Move &move, char text[6]);
void EditMode();
void SetSideToMove(uint8_t side);
bool PlacePieceText(const char *text);
void Undo(const char *argument);
bool IsStopAsked();
bool PrintBookMoves();
