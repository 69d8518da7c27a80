// The engine shell: process start-up, the protocol command loop, the engine's turn with its
// game policy, move input, board editing and undo, and the material survey.
#pragma once

// includes
#include <cstdint>

#include "search/search.h"

// constants
constexpr int MAX_INPUT_LINE = 65536;                 // characters of a command line at most
constexpr int INPUT_LINE_SIZE = MAX_INPUT_LINE + 2;    // a line with its line end and a NUL
constexpr int INPUT_WORD_SIZE = 256;                   // a word taken from a line, with its NUL
constexpr int QUEUED_INPUT_SIZE = 2 * INPUT_LINE_SIZE; // bytes of input read while a search ran
constexpr int BANNER_WAIT_MS = 500;                   // the first line may take this long before the banner
extern const char *const engineVersion;

// types
enum TurnResult { TURN_CONTINUE, TURN_END_GAME };

// What a front end's stop test makes of a line that came during a search: kept for the
// command loop or taken out, and whether the search must end.
enum LineVerdict { LINE_KEEP, LINE_DROP, LINE_KEEP_AND_STOP, LINE_DROP_AND_STOP };

// global state
extern char inputLine[INPUT_LINE_SIZE];     // the current input line as read
extern char commandWord[INPUT_LINE_SIZE];   // its first word; the engine's move text after a turn
extern int xboardMode;                      // no prompt is printed
extern int gameInitialised;
extern int emptyMoveGrace;
extern int8_t maxDepth;
extern int32_t moveCount;                   // plies made through the shell since the last new game
extern int16_t lastScore;                   // score of the last search, engine's point of view
extern int hopelessCount;
extern int drawOfferPending;
extern int insufficientMaterial;
extern int analysisPending;                 // analysis resumes once the input is quiet
extern uint8_t engineSide;                  // colour the engine plays
extern int forceMode;                       // the engine does not move by itself
extern int analyzeMode;                     // analysis: searches run until input waits
extern int moveNowFlag;                     // "?" came: the next search stops after its first root move
extern int post;                            // thinking lines wanted
extern int icsMode;                         // whisper thinking lines to the chess server
extern int boardEdited;                     // the position was set up in edit mode
extern int searchAbandoned;                 // a command ended the engine's search without a move
extern int ponderWanted;                    // "hard": the engine ponders on the opponent's time

// operations
void HandleArguments(int argc, char **argv);
void InstallInterruptHandler();
void PrintBanner();
void InitialiseGame(uint32_t seed, const char *settingsFile);
void ResetShellState();
void ResetPosition();
uint32_t KeySeed();
void CommandLoop();
void SetEngineMode(uint8_t side, int force);
SearchRequest ShellSearchRequest(int depth);
void WriteCoordinates(const Move &move, char text[6]);
void KeepHint(const Move &move);
void PrintHint();
bool ExpectedReply(Move &move);
bool PonderIfWanted();
bool IsPonderWaiting();
bool IsPonderSearchWaiting();
LineVerdict JudgePonderLine(const char *line, int length);
bool TakePonderResult(Move &move, int16_t &score, SearchOutcome &outcome);
void EndWithoutMove(SearchOutcome outcome);
void NoteEndgame();
TurnResult EngineTurn();
void PlayInputMove(char *word);
void EditMode();
void SetSideToMove(uint8_t side);
bool PlacePieceText(const char *text);
void Undo(const char *argument);
void MaterialSurvey();
bool ReadInputLine(char *line);
bool IsInputWaiting();
bool IsLineQueued();
void ClearInputQueue();
void StartStopTest();
bool IsStopAsked();
bool IsFirstWord(const char *line, int length, const char *word);
bool NumberAfterFirstWord(const char *line, int64_t *value);
bool ScanWaitingLines(LineVerdict (*judge)(const char *line, int length));
bool IsInputClosed();
void WaitForInput();
void KeepInputLine(const char *line);
bool IsFirstCommandUci();
bool IsInputComing(int milliseconds);
