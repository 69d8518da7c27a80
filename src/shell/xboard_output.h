// The search's output under xboard: thinking lines in xboard's form (plain, whispered to the
// chess server, or with the mate note of an analysis), message lines as they are, and the
// shell's stop test on the waiting input.
#pragma once

// includes
#include "classic/path.h"
#include "classic/search.h"

// operations
SearchOutput XboardSearchOutput(bool watchInput);
void PrintPath(const PathMove *chain);
