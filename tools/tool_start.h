// The start-up that the stand-alone tools share: settings and game initialised as the engine
// does it, with its start-up chatter sent nowhere.
#pragma once

// includes
#include <cstdio>

#include "engine/game.h"
#include "engine/network.h"
#include "engine/quiet_output.h"
#include "settings/settings.h"
#include "strong/nnue.h"

// operations
// Initialises settings, tables and the game, keeping standard output free of their messages.
inline void StartEngineQuietly() {
  int console = SendOutputNowhere();  // start-up chatter goes nowhere
  ResetSettings();
  InitialiseGame(0, nullptr);
  SendOutputToConsole(console);
}

// Puts the strong style's evaluation of a tool in use after StartEngineQuietly: the network file
// `evalFile` when given, the hand-written evaluation with `handWritten`, else the embedded
// network (the engine's default). False, with the reason on standard error, when the file is
// refused.
inline bool ChooseToolEvaluation(const char *tool, const char *evalFile, bool handWritten) {
  if (handWritten) useNnue = 0;
  if (!evalFile) return true;
  char error[NNUE_NAME_SIZE + 256];
  if (!LoadEvalFile(evalFile, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", tool, error);
    return false;
  }
  useNnue = 1;
  return true;
}
