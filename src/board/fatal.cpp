// The fatal-error exit shared by every subsystem.
#include "board/fatal.h"

#include <cstdio>
#include <cstdlib>

// Prints "ERROR: " and the message as one line on standard output, flushed, and ends the
// program with a failure status, so that a script or interface that started it sees the fault.
void FatalError(const char *message) {
  printf("ERROR: %s\n", message);
  fflush(stdout);
  exit(EXIT_FAILURE);
}
