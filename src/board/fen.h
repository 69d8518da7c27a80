// Setting up a position from a FEN text, for tests and tools.
#pragma once

// operations
bool SetupFen(const char *fen);
