// Shared test helpers: running the engine binary with piped input, and setting up the engine's
// global state with fixed keys for in-process tests.
#pragma once

#include <string>
#include <vector>

// Runs build's morvala with `input` on stdin in `workDir` (a fresh temporary directory when
// empty) and returns everything it wrote on stdout. The key seed is fixed through
// MORVALA_KEY_SEED so that searches repeat exactly.
std::string RunEngine(const std::string &input, const std::vector<std::string> &args = {},
                      const std::string &workDir = "", const std::string &seed = "1");

// Same for any program of the build (perft, bench); returns stdout.
std::string RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::string &input = "", const std::string &workDir = "");

// A new empty temporary directory, removed at process exit.
std::string MakeTempDir();

// Writes a file (for instance a morvala.ini) into a directory.
void WriteFile(const std::string &dir, const std::string &name, const std::string &text);

// Board tables, fixed keys (seed 0), source tables and piece values, without the table.
void InitBoardForTests();

// Sets up a FEN ("startpos" for the start position) after InitBoardForTests; fails the test
// when the FEN is refused.
void SetUpPosition(const char *fen);

// The whole engine as game initialisation leaves it (settings defaults, keys from seed 0,
// start position, a transposition table of 2^bits entries), with its output swallowed.
void InitEngineForTests(int bits = 16);

// Lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string &text);

// True when `text` contains `part`.
bool Contains(const std::string &text, const std::string &part);
