// The UCI front end: the command loop and its options (uci.cpp), the "go" command with the
// searches of both styles under it (uci_go.cpp), and the way in and out (uci_io.cpp).
// Folder uci/, a front end: protocol words in, calls of the engine layer (engine/) and the
// styles, protocol words out. Nothing but main.cpp includes it, and it never includes xboard/.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"
#include "engine/input.h"

// constants
constexpr int UCI_MAX_WORDS = INPUT_LINE_SIZE / 2 + 1;  // words of one command line at most
constexpr int MIN_UCI_TABLE_BITS = 16;  // the classic table while the strong style plays

// global state
extern int32_t uciHashMb;          // Hash: the table of the style in use, in megabytes
extern int32_t uciMultiPv;         // MultiPV: best lines the strong style shows
extern int32_t uciMoveOverheadMs;  // Move Overhead: kept back from the clock for the move's way out
extern int32_t uciStrongStyle;     // Style: 1 strong, 0 classic
extern int32_t uciShowWdl;         // UCI_ShowWDL: the strong style's info lines carry "wdl W D L"
extern bool uciQuitAsked;          // a "quit" (or the end of input) came during a search

// operations
int UciLoop();
void StartUciOutput();
void DropUciNotices();
long UciNoticeMark();
void DropUciNoticesAfter(long mark);
void HoldUciNotices(bool hold);
void UciSend(const char *format, ...) __attribute__((format(printf, 1, 2)));
void UciFlushNotices();
const char *ReadUciMove(const char *text, Move &move);
void WriteUciMove(const Move &move, char text[6]);
void UciGo(char **words, int nrWords);
void StartUciStopTest();
bool IsUciStopWanted();
void PrepareUciStrongState(bool clear);
