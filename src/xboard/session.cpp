// The xboard session's own values: the banner a new process greets with, and every value of the
// front end back to where a new process starts.
#include <cstdio>

#include "engine/game.h"
#include "engine/input.h"
#include "xboard/options.h"
#include "xboard/xboard.h"

char commandWord[INPUT_LINE_SIZE];
int xboardMode;
int gameInitialised;
int16_t lastScore;
int hopelessCount;
int analysisPending;
int analyzeMode;
int moveNowFlag;
int post = 1;
int icsMode;
int boardEdited;

void PrintBanner() {
  printf("\nMorVala chess engine v%s\n", engineVersion);
  printf("------------------------------\n");
  printf("Released 20 December 2026\n");
  printf("Winboard protocol version 2, adapted 20 December 2026\n");
  printf("\n--------\n");
  printf("\nThis version of MorVala speaks xboard (Winboard) and UCI.\n");
  printf("\nIt must be loaded into an xboard or UCI compatible\n");
  printf("\nchess gui interface.\n\n");
  printf("Type 'quit' or 'exit' to terminate\n\n");
  printf("\n> ");
}

// Every shell value back to where a new process starts: the modes, the game values and the
// policy counters.
void ResetShellState() {
  xboardMode = 0;
  gameInitialised = 0;
  analyzeMode = 0;
  analysisPending = 0;
  moveNowFlag = 0;
  post = 1;
  icsMode = 0;
  boardEdited = 0;
  ClearInputQueue();
  ForgetChosenOptions();
  searchAbandoned = 0;
  lastScore = 0;
  hopelessCount = 0;
  drawOfferPending = 0;
  insufficientMaterial = 0;
  SetEngineMode(BLACK, 0);
  ResetGameState();
}
