// The engine's input for both front ends: whole command lines of any length, the lines read
// while a search runs and kept for the command loop, and the scan of those lines that a front
// end's stop test makes.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int MAX_INPUT_LINE = 65536;                 // characters of a command line at most
constexpr int INPUT_LINE_SIZE = MAX_INPUT_LINE + 2;    // a line with its line end and a NUL
constexpr int INPUT_WORD_SIZE = 256;                   // a word taken from a line, with its NUL
constexpr int QUEUED_INPUT_SIZE = 2 * INPUT_LINE_SIZE; // bytes of input read while a search ran, at first
constexpr int MAX_QUEUED_INPUT = 1 << 30;              // bytes the queue of such input may grow to
constexpr int INPUT_CHUNK_SIZE = 4096;                 // bytes taken from standard input at once during a search

// types
// What a front end's stop test makes of a line that came during a search: kept for the
// command loop or taken out, and whether the search must end.
enum LineVerdict { LINE_KEEP, LINE_DROP, LINE_KEEP_AND_STOP, LINE_DROP_AND_STOP };

// global state
extern char inputLine[INPUT_LINE_SIZE];     // the current input line as read
extern int searchAbandoned;                 // a command ended the engine's search without a move

// operations
bool ReadInputLine(char *line);
int32_t LastLineReadMs();
bool IsInputWaiting();
bool IsLineQueued();
void ClearInputQueue();
void StartStopTest();
bool IsFirstWord(const char *line, int length, const char *word);
bool NumberAfterFirstWord(const char *line, int64_t *value);
bool ScanWaitingLines(LineVerdict (*judge)(const char *line, int length));
bool IsInputClosed();
void WaitForInput();
void KeepInputLine(const char *line);
bool IsFirstCommandUci();
bool IsInputComing(int milliseconds);
