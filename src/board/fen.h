// Setting up a position from a FEN text, checked whole, with the reason of a refusal.
#pragma once

// operations
bool SetupFen(const char *fen, const char **reason = nullptr);
