// The search's output under xboard: thinking lines in xboard's form (plain, whispered to the
// chess server, or with the mate note of an analysis), the strong style's lines, message lines
// as they are, and the front end's stop test on the waiting input.
#pragma once

// includes
#include "classic/path.h"
#include "classic/search.h"
#include "engine/style.h"

// operations
SearchOutput XboardSearchOutput(bool watchInput);
StyleOutput XboardStyleOutput();
void PrintPath(const PathMove *chain);
void PrintStrongThinkingLine(const StrongReport &report, bool whisper);
