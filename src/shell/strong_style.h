// The choice of playing style in the shell: the search that finds the engine's moves (classic or
// strong), the Style option of the settings dialog, and the xboard side of the strong search.
#pragma once

// includes
#include <cstddef>

#include "search/search.h"
#include "search/strong/request.h"
#include "search/strong/table.h"

// operations
SearchOutcome SearchInStyle(const SearchRequest &request, Move &best, int16_t &score);
void PrintStyleFeature();
bool SetStyleOption(const char *text, size_t nameLength, size_t length);
StrongLimits ShellStrongLimits(const SearchRequest &request);
void PrintStrongThinkingLine(const StrongReport &report, bool whisper);
int ClassicScaleScore(int score);
void SetStrongThreads(int count);
size_t AllocateStrongTable(StrongTable &table, size_t megabytes);
int StrongThreadCount();
