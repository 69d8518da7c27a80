// The start-up that the stand-alone tools share: settings and game initialised as the engine
// does it, with its start-up chatter sent nowhere.
#pragma once

// includes
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/game.h"
#include "settings/settings.h"

// operations
// Initialises settings, tables and the game, keeping standard output free of their messages.
inline void StartEngineQuietly() {
  fflush(stdout);
  int console = dup(1);
  int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 1);  // start-up chatter goes nowhere
  ResetSettings();
  InitialiseGame(0, nullptr);
  fflush(stdout);
  dup2(console, 1);
  close(quiet);
  close(console);
}
