// Standard output sent nowhere and back, on the descriptor level, so that the output of every
// part of the engine (printf or a stream) follows it.
#include "engine/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Sends what follows on standard output to the null device, after what was printed so far has
// gone out; returns the console's descriptor, which SendOutputToConsole gives back and closes.
int SendOutputNowhere() {
  fflush(stdout);
  int console = dup(1), nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, 1);
  close(nowhere);
  return console;
}

// Sends what follows on standard output to the console that SendOutputNowhere returned, after
// what was printed meanwhile has gone nowhere, and closes that descriptor.
void SendOutputToConsole(int console) {
  fflush(stdout);
  dup2(console, 1);
  close(console);
}
