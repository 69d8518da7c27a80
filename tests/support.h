// Shared test helpers: running the engine binary with piped input or line by line, setting up
// the engine's global state with fixed keys for in-process tests, squares and moves by name,
// and picking lines out of the engine's output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "classic/search.h"

// Runs build's morvala with `input` on stdin in `workDir` (a fresh temporary directory when
// empty) and returns everything it wrote on stdout. The key seed is fixed through
// MORVALA_KEY_SEED so that searches repeat exactly.
std::string RunEngine(const std::string &input, const std::vector<std::string> &args = {},
                      const std::string &workDir = "", const std::string &seed = "1");

// RunEngine in a fresh temporary directory that holds `ini` as its morvala.ini (no file when
// `ini` is empty).
std::string RunEngineWithSettings(const std::string &input, const std::string &ini,
                                  const std::vector<std::string> &args = {});

// A session that starts with "xboard" and "new" and goes on with `lines`, with `ini` as the
// morvala.ini (none when empty); returns the engine's output.
std::string RunSession(const std::string &lines, const std::string &ini = "");

// Same for any program of the build (perft, bench); returns stdout.
std::string RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::string &input = "", const std::string &workDir = "");

// Runs a shell command line to its end; returns its standard output and sets `status` to its
// exit status (-1 when it did not exit by itself).
std::string RunCommand(const std::string &command, int *status);

// Memory figures of a process from /proc: a field in kilobytes ("VmRSS:", "VmHWM:"), and the
// resident memory in megabytes; -1 when they cannot be read.
long StatusKilobytes(pid_t pid, const std::string &field);
long ResidentMegabytes(pid_t pid);

// A new empty temporary directory, removed at process exit.
std::string MakeTempDir();

// Writes a file (for instance a morvala.ini) into a directory.
void WriteFile(const std::string &dir, const std::string &name, const std::string &text);

// An engine process that a test talks to line by line: its input, its output so far and its
// pid. Destroying it kills an engine that is still running and puts back the SIGPIPE handler.
struct InteractiveEngine {
  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string output;
  void (*savedPipeHandler)(int) = nullptr;
  InteractiveEngine() = default;
  InteractiveEngine(const InteractiveEngine &) = delete;
  InteractiveEngine &operator=(const InteractiveEngine &) = delete;
  ~InteractiveEngine();
};

// Starts build's morvala with `args` in `workDir` (a fresh temporary directory when empty),
// key seed 1, SIGPIPE ignored while it runs; false when it could not be started.
bool StartInteractiveEngine(InteractiveEngine &engine, const std::vector<std::string> &args = {},
                            const std::string &workDir = "");

// Writes `text` to the engine's input; false when not all of it could be written.
bool SendToEngine(InteractiveEngine &engine, const std::string &text);

// Reads the engine's output until `marker` stands in it at or after offset `from`; false when
// the engine closed its output or `timeoutMs` passed first.
bool ReadEngineUntil(InteractiveEngine &engine, const std::string &marker, size_t from = 0,
                     int timeoutMs = 60000);

// Ends the engine's input, collects the rest of its output and returns its wait status; an
// engine that does not end within `timeoutMs` is killed.
int FinishEngine(InteractiveEngine &engine, int timeoutMs = 60000);

// A position of the move-tree tests: a test name, its FEN, the depth its tree is walked to and
// the perft count of that depth.
struct TreeCase {
  const char *name;
  const char *fen;
  int depth;
  uint64_t leaves;
};

constexpr int NR_TREE_CASES = 6;

// The standard perft positions (start position, "Kiwipete", the rook endgame, promotions, a
// middle game), with depths at which each tree takes a few seconds at most under the sanitizers.
extern const TreeCase treeCases[NR_TREE_CASES];

// What a search in process gave: the move (from 0 when none), the score and the output.
struct SearchResult {
  Move move;
  int16_t score;
  SearchOutcome outcome;
  std::string output;
};

// The start-up of every game with fixed keys (seed 0) and no settings file, then an empty board.
void InitBoardForTests();

// Sets up a FEN ("startpos" for the start position) after InitBoardForTests; fails the test
// when the FEN is refused.
void SetUpPosition(const char *fen);

// SetUpPosition, then the piece-square tables of that position (PrepareEvalTables) with their
// output swallowed, so that the sums are the real ones.
void SetUpPositionWithTables(const char *fen);

// The whole engine as game initialisation leaves it (settings defaults, keys from seed 0,
// start position, a transposition table of 2^bits entries), with its output swallowed.
void InitEngineForTests(int bits = 16);

// Searches the position that is set up to a depth, outside force and analysis mode and without
// a time limit, with thinking lines on or off; `score` is what the score holds before the search.
SearchResult SearchSetUpPosition(int depth, int16_t score = 0, int thinkingLines = 1);

// Searches the position of a FEN to a depth from an empty table, with thinking lines on.
SearchResult SearchPosition(const char *fen, int depth, int16_t score = 0);

// The square of a name such as "e4".
Square SquareNamed(const char *name);

// The name of a square, such as "e4".
std::string SquareName(Square square);

// The coordinate text of a move: "e2e4", with the promotion letter for a promotion ("e7e8q";
// "?" and the code for a code that is no promotion piece).
std::string MoveCoordinates(const Move &move);

// The generated move of the side to move from one square to another; for a promotion the one
// to `promotion` (a piece type). Fails the test and returns an empty move when there is none.
Move FindMove(const char *from, const char *to, Piece promotion = QUEEN);

// Plays a space-separated line of moves ("e2e4 c7c5", queens for promotions) from the current
// position; fails the test and stops at a move that is not generated.
void PlayLine(const char *line);

// SetUpPosition, then PlayLine.
void SetUpLine(const char *fen, const char *line);

// Lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string &text);

// True when `text` contains `part`.
bool Contains(const std::string &text, const std::string &part);

// The lines of `text` that start with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix);

// The lines of `text` that start with one of `prefixes`, in order.
std::vector<std::string> LinesStartingWithAny(const std::string &text,
                                              const std::vector<std::string> &prefixes);

// How many lines of `text` start with `prefix`.
int CountLinesStartingWith(const std::string &text, const std::string &prefix);

// How many lines of `text` are exactly `line`.
int CountLines(const std::string &text, const std::string &line);

// True when the output ends with the exit counters "Allocated move lists: 0" and "Allocated
// path moves: 0" as its last two lines.
bool EndsWithExitCounters(const std::string &out);

// The table sizes (2^bits entries) that the games of one run chose, in order, from the engine's
// "Choosing default nrTtBits" lines.
std::vector<int> AllocatedTableBits(const std::string &out);

// One line per word of a blank-separated list: "e2e4 e7e5" gives "e2e4\ne7e5\n".
std::string WordLines(const std::string &words);

// Edit-mode lines that set up White's and Black's pieces, given as lists such as "Ka1 Pe7".
std::string EditLines(const std::string &white, const std::string &black);

// The xboard "feature option" lines of the strong style's network as a fresh engine offers
// them: Use NNUE checked and EvalFile naming the embedded network, or neither without one.
std::vector<std::string> NetworkFeatureLines();

// The FEN of a position's colour-flipped mirror: the ranks top to bottom with every piece's
// colour swapped, the other side to move, each castling right handed to the other colour and
// the en-passant square on the mirrored rank; the move counters stay.
std::string MirrorFen(const std::string &fen);
