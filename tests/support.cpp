// Test helpers shared by the whole suite.
#include "engine/game.h"
#include "support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/path.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "settings/settings.h"
#include "strong/nnue.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"

// Directories MakeTempDir has handed out. The first entry also marks that the exit handler is
// registered.
static std::vector<std::string> tempDirs;

static void RemoveTempDirs() {
  for (const std::string &d : tempDirs) {
    std::string command = "rm -rf '" + d + "'";
    // A failed removal is ignored, as no test is left to report it.
    if (system(command.c_str()) != 0) {
    }
  }
}

std::string MakeTempDir() {
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/morvala-test-XXXXXX";
  char *dir = mkdtemp(pattern);
  // The fallback is not recorded in tempDirs, so the exit handler does not remove /tmp itself.
  if (!dir) return "/tmp";
  // The list is empty only before the first directory, so the handler is registered once; this
  // test has to come before the push_back.
  if (tempDirs.empty()) atexit(RemoveTempDirs);
  tempDirs.push_back(dir);
  return dir;
}

void WriteFile(const std::string &dir, const std::string &name, const std::string &text) {
  // Binary mode keeps the bytes of `text` as they are. The stream closes on return, so a program
  // started afterwards reads the whole file.
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << text;
}

// Starts `path` with `args` in `workDir` (the current directory when empty), its standard
// input and output on pipes, with MORVALA_KEY_SEED set to `seed` unless that is null. Returns
// the pid and the parent's ends of the pipes, or -1 when nothing was started.
static pid_t StartChild(const std::string &path, const std::vector<std::string> &args,
                        const std::string &workDir, const char *seed, int &toChild,
                        int &fromChild) {
  // Index 0 of each pipe is its read end and index 1 its write end: `in` runs from parent to
  // child, `out` from child to parent.
  int in[2], out[2];
  if (pipe(in) != 0) return -1;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  // The pointers borrow from `path` and `args`, which outlive the execv. The program gets its own
  // path as argument 0, and the null pointer ends the list.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // If the child kept this write end of its own input, it would not see the end of that input
    // after the parent closes its side.
    close(in[1]);
    close(out[0]);
    // The parent already has a pid here, so a failed chdir or execv shows as an end of output and
    // exit code 127, not as -1. A relative `path` is resolved from `workDir`, because the chdir
    // comes first.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    // Set after the fork, so the environment of the test process stays unchanged.
    if (seed) setenv("MORVALA_KEY_SEED", seed, 1);
    execv(path.c_str(), argv.data());
    // _exit and not exit: the child inherited the atexit handlers, and RemoveTempDirs would delete
    // directories that the tests still use.
    _exit(127);
  }
  close(in[0]);
  // With this write end left open in the parent, reading the child's output would not reach an
  // end.
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return -1;
  }
  toChild = in[1];
  fromChild = out[0];
  return pid;
}

// Runs a program to its end with `input` on its standard input; returns its standard output.
static std::string RunChild(const std::string &path, const std::vector<std::string> &args,
                            const std::string &input, const std::string &workDir,
                            const char *seed) {
  int toChild, fromChild;
  pid_t pid = StartChild(path, args, workDir, seed, toChild, fromChild);
  if (pid < 0) return "";
  // Write the input from a second process so that a large output cannot block the writer.
  pid_t writer = fork();
  if (writer == 0) {
    close(fromChild);
    size_t done = 0;
    while (done < input.size()) {
      // A pipe may take only part of the data, so the loop goes on from `done`. When the program
      // stops reading early, the SIGPIPE or the failed write ends this writer process and not the
      // tests.
      ssize_t n = write(toChild, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(toChild);
    // Skips the inherited exit handlers, as in StartChild.
    _exit(0);
  }
  // The program sees the end of its input only when the last write end is closed. If the parent
  // held this one during the read loop, a program that reads to the end would wait for input while
  // the parent waits for output.
  close(toChild);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fromChild, buffer, sizeof buffer)) > 0) output.append(buffer, (size_t)n);
  close(fromChild);
  int status;
  // Both processes are reaped; the statuses are dropped, so a caller judges a run by its output
  // alone.
  waitpid(pid, &status, 0);
  waitpid(writer, &status, 0);
  return output;
}

// The null seed leaves MORVALA_KEY_SEED as the test process has it.
std::string RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::string &input, const std::string &workDir) {
  return RunChild(path, args, input, workDir, nullptr);
}

std::string RunCommand(const std::string &command, int *status) {
  *status = -1;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose returns a wait status, not an exit code: a command that ends with `exit 3` sets
  // `status` to 3, while an end by signal leaves the -1 from above.
  int raw = pclose(pipe);
  if (WIFEXITED(raw)) *status = WEXITSTATUS(raw);
  return out;
}

std::string RunEngine(const std::string &input, const std::vector<std::string> &args,
                      const std::string &workDir, const std::string &seed) {
  std::string dir = workDir.empty() ? MakeTempDir() : workDir;
  return RunChild(MORVALA_BINARY, args, input, dir, seed.c_str());
}

std::string RunEngineWithSettings(const std::string &input, const std::string &ini,
                                  const std::vector<std::string> &args) {
  std::string dir = MakeTempDir();
  if (!ini.empty()) WriteFile(dir, "morvala.ini", ini);
  // `dir` is not empty here, so RunEngine uses it and makes no second directory.
  return RunEngine(input, args, dir);
}

std::string RunSession(const std::string &lines, const std::string &ini) {
  return RunEngineWithSettings("xboard\nnew\n" + lines, ini);
}

InteractiveEngine::~InteractiveEngine() {
  // The pid is -1 after a failed start and after FinishEngine; in both cases the descriptors and
  // the signal handler are already dealt with.
  if (pid <= 0) return;
  close(toEngine);
  close(fromEngine);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  signal(SIGPIPE, savedPipeHandler);
}

bool StartInteractiveEngine(InteractiveEngine &engine, const std::vector<std::string> &args,
                            const std::string &workDir) {
  std::string dir = workDir.empty() ? MakeTempDir() : workDir;
  // The engine may end before it reads all its input; a write after that must not end the tests.
  void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
  engine.pid = StartChild(MORVALA_BINARY, args, dir, "1", engine.toEngine, engine.fromEngine);
  if (engine.pid < 0) {
    // The destructor skips an engine without a pid, so the handler has to be put back here.
    signal(SIGPIPE, previous);
    return false;
  }
  engine.savedPipeHandler = previous;
  return true;
}

bool SendToEngine(InteractiveEngine &engine, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(engine.toEngine, text.data() + done, text.size() - done);
    // With SIGPIPE ignored, writing to an engine that has ended returns -1 and is reported as
    // false.
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// Waits at most until `end` for output and appends what comes; false at the end of the output
// or when the time is up.
static bool ReadMore(InteractiveEngine &engine, std::chrono::steady_clock::time_point end) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {engine.fromEngine, POLLIN, 0};
    // Waits in slices of at most a second, which also keeps the value within an int: with 2500 ms
    // left it polls for about 1000, 1000 and 500 ms. A closed pipe also makes poll return, and the
    // read below then gives 0.
    int ready = poll(&p, 1, (int)std::min<long long>(left.count(), 1000));
    if (ready < 0) return false;
    if (ready == 0) continue;
    char buffer[4096];
    ssize_t n = read(engine.fromEngine, buffer, sizeof buffer);
    if (n <= 0) return false;
    engine.output.append(buffer, (size_t)n);
    return true;
  }
}

bool ReadEngineUntil(InteractiveEngine &engine, const std::string &marker, size_t from,
                     int timeoutMs) {
  // One deadline covers the whole wait; new output does not extend it. The search runs over all
  // output collected so far, so a marker split between two reads is found, and one that is already
  // there needs no read. Passing the earlier output size as `from` skips older matches.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (engine.output.find(marker, from) == std::string::npos)
    if (!ReadMore(engine, end)) return false;
  return true;
}

int FinishEngine(InteractiveEngine &engine, int timeoutMs) {
  if (engine.pid <= 0) return -1;
  close(engine.toEngine);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Draining the pipe lets the engine finish; one with much left to print would otherwise block on
  // a full pipe.
  while (ReadMore(engine, end)) {
  }
  // ReadMore returns false both at the end of the output and on a timeout; the clock tells the two
  // apart.
  if (std::chrono::steady_clock::now() >= end) kill(engine.pid, SIGKILL);  // still running
  close(engine.fromEngine);
  // A raw wait status: exit code 3 comes back as 768 on Linux, so callers need WIFEXITED and
  // WEXITSTATUS.
  int status = -1;
  waitpid(engine.pid, &status, 0);
  // Marks the engine as finished, so that the destructor and a second FinishEngine do nothing.
  engine.pid = -1;
  signal(SIGPIPE, engine.savedPipeHandler);
  return status;
}

// Each count is for exactly the given depth: the start position has 20 moves at depth 1, 400 lines
// at depth 2 and 8902 at depth 3.
const TreeCase treeCases[NR_TREE_CASES] = {
    {"StartPosition", "startpos", 3, 8902},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"RookEndgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"PromotionByCapture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
    {"MiddleGame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2, 1845},
};

void InitBoardForTests() {
  // GoogleTest allows one stdout capture at a time, so this helper and the others that capture
  // must not be called while a test is capturing.
  testing::internal::CaptureStdout();
  InitialiseGame(0, nullptr);
  ResetBoard();  // board tests start from an empty board
  testing::internal::GetCapturedStdout();
}

void SetUpPosition(const char *fen) {
  if (!strcmp(fen, "startpos")) {
    ResetBoard();
    SetupStartPosition();
    return;
  }
  const char *refusal = nullptr;
  bool ok = SetupFen(fen, &refusal);
  // ASSERT_TRUE returns from this function only. A caller goes on after a refused FEN unless it
  // checks for the fatal failure itself.
  ASSERT_TRUE(ok) << fen << ": " << refusal;
}

void SetUpPositionWithTables(const char *fen) {
  SetUpPosition(fen);
  testing::internal::CaptureStdout();
  PrepareEvalTables();
  testing::internal::GetCapturedStdout();
}

void InitEngineForTests(int bits) {
  testing::internal::CaptureStdout();
  // Has to be set before InitialiseGame runs, so that the start-up finds the requested size.
  requestedTtBits = bits;
  InitialiseGame(0, nullptr);
  PrepareEvalTables();
  SetEngineMode(BLACK, 0);
  testing::internal::GetCapturedStdout();
}

SearchResult SearchSetUpPosition(int depth, int16_t score, int thinkingLines) {
  SearchRequest request = DepthOnlyRequest(depth);
  request.post = thinkingLines != 0;
  request.output = XboardSearchOutput(false);
  SetTextView(sideToMove, false);
  SearchResult r;
  // The score is passed in and out: SearchBestMove starts with this value and may replace it.
  r.score = score;
  testing::internal::CaptureStdout();
  r.outcome = SearchBestMove(request, r.move, r.score);
  r.output = testing::internal::GetCapturedStdout();
  return r;
}

SearchResult SearchPosition(const char *fen, int depth, int16_t score) {
  // This leaves the start position on the board, so the FEN has to be set up after it.
  InitEngineForTests(16);
  SetUpPosition(fen);
  return SearchSetUpPosition(depth, score);
}

// Files and ranks count from 1: "e4" becomes MakeSquare(5, 4). The name is not checked.
Square SquareNamed(const char *name) { return MakeSquare(name[0] - 'a' + 1, name[1] - '0'); }

std::string SquareName(Square square) {
  char name[3];
  WriteSquareName(square, name);
  return name;
}

std::string MoveCoordinates(const Move &move) {
  std::string text = SquareName(move.from) + SquareName(move.to);
  if (move.promotion) {
    // Tested by bit and not by equality, so a code that carries further bits, such as the low bit
    // FindMove masks off, still gives its letter.
    if (move.promotion & QUEEN) text += 'q';
    else if (move.promotion & KNIGHT) text += 'n';
    else if (move.promotion & ROOK) text += 'r';
    else if (move.promotion & BISHOP) text += 'b';
    else text += "?" + std::to_string(move.promotion);
  }
  return text;
}

Move FindMove(const char *from, const char *to, Piece promotion) {
  MoveList list;
  GenerateMoves(list);
  Move found = {0, 0, 0, 0, 0};
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    // An ordinary move ignores `promotion`, so the default QUEEN does no harm. For a promotion,
    // the low bit of the code is cleared before it is compared with the piece type.
    if (m.from == SquareNamed(from) && m.to == SquareNamed(to) &&
        (!m.promotion || (m.promotion & ~1) == promotion))
      found = m;
  }
  // `found` is a copy and stays valid after the release. The release comes before the check, so a
  // missing move does not leave the list allocated.
  ReleaseMoveList(list);
  EXPECT_NE(found.from, 0) << "no move " << from << "-" << to;
  return found;
}

void PlayLine(const char *line) {
  std::string rest = line;
  while (rest.size() >= 4) {
    std::string from = rest.substr(0, 2), to = rest.substr(2, 2);
    Move m = FindMove(from.c_str(), to.c_str());
    // FindMove has already recorded the failure.
    if (m.from == 0) return;
    MakeMove(m);
    // Each move takes four characters and a separator: "e2e4 c7c5" leaves "c7c5", then nothing. A
    // promotion letter in the line would shift all later moves.
    rest = rest.size() > 5 ? rest.substr(5) : "";
  }
}

void SetUpLine(const char *fen, const char *line) {
  SetUpPosition(fen);
  // Failures inside PlayLine then name the line and the FEN.
  SCOPED_TRACE(std::string("playing ") + line + " from " + fen);
  PlayLine(line);
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Steps over the line end, so "a\n\nb\n" gives "a", "" and "b", with no empty line for the
    // final line end.
    start = end + 1;
  }
  return lines;
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix) {
  return LinesStartingWithAny(text, {prefix});
}

std::vector<std::string> LinesStartingWithAny(const std::string &text,
                                              const std::vector<std::string> &prefixes) {
  std::vector<std::string> found;
  for (const std::string &line : SplitLines(text))
    for (const std::string &p : prefixes)
      if (line.compare(0, p.size(), p) == 0) {
        found.push_back(line);
        // A line that matches several prefixes is listed once.
        break;
      }
  return found;
}

int CountLinesStartingWith(const std::string &text, const std::string &prefix) {
  return (int)LinesStartingWith(text, prefix).size();
}

int CountLines(const std::string &text, const std::string &line) {
  int n = 0;
  for (const std::string &l : SplitLines(text)) n += l == line;
  return n;
}

bool EndsWithExitCounters(const std::string &out) {
  std::vector<std::string> lines = SplitLines(out);
  // The size test comes first, since the unsigned index would wrap around on fewer than two lines.
  return lines.size() >= 2 && lines[lines.size() - 2] == "Allocated move lists: 0" &&
         lines[lines.size() - 1] == "Allocated path moves: 0";
}

std::vector<int> AllocatedTableBits(const std::string &out) {
  const std::string prefix = "Choosing default nrTtBits ";
  std::vector<int> bits;
  // stoi reads the digits after the prefix and ignores what follows them; it throws when there is
  // no number.
  for (const std::string &line : LinesStartingWith(out, prefix))
    bits.push_back(std::stoi(line.substr(prefix.size())));
  return bits;
}

std::string WordLines(const std::string &words) {
  std::istringstream in(words);
  std::string text, word;
  while (in >> word) text += word + "\n";
  return text;
}

std::string EditLines(const std::string &white, const std::string &black) {
  // In xboard's edit mode "#" clears the board, "c" switches the colour and "." leaves the mode.
  // "Ka1" and "Ke8" give "edit\n#\nKa1\nc\nKe8\n.\n".
  return "edit\n#\n" + WordLines(white) + "c\n" + WordLines(black) + ".\n";
}

// The other colour's letter of a piece: 'N' for 'n' and back; digits and '/' stay.
static char OtherColourLetter(char c) {
  // The casts matter because the cctype functions are undefined for negative char values.
  if (std::islower((unsigned char)c)) return (char)std::toupper((unsigned char)c);
  return (char)std::tolower((unsigned char)c);
}

// The FEN of a position's colour-flipped mirror: the ranks top to bottom with every piece's
// colour swapped, the other side to move, each castling right handed to the other colour
// (K to k, Q to q) and the en-passant square on the mirrored rank; the move counters stay.
// "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1" becomes
// "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1".
std::string MirrorFen(const std::string &fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, passant, counters;
  in >> placement >> side >> castling >> passant;
  // Takes the rest of the line with its leading blank, which is why the return line adds no blank
  // before `counters`.
  std::getline(in, counters);
  // Step 1. The ranks in reverse order, each with its colours swapped.
  std::string mirrored;
  std::istringstream ranks(placement);
  for (std::string rank; std::getline(ranks, rank, '/');) {
    for (char &c : rank) c = OtherColourLetter(c);
    // Putting each rank in front of the earlier ones reverses their order.
    mirrored = mirrored.empty() ? rank : rank + "/" + mirrored;
  }
  // Step 2. The rights in their usual order, White's first.
  std::string rights;
  // A right is kept when the other colour had it: "Kq" gives "Qk".
  for (char right : std::string("KQkq"))
    if (castling.find(OtherColourLetter(right)) != std::string::npos) rights += right;
  if (rights.empty()) rights = "-";
  // Step 3. The en-passant square on the rank that mirrors its own: e3 and e6 trade places.
  if (passant != "-") passant[1] = (char)('0' + 9 - (passant[1] - '0'));
  return mirrored + " " + (side == "w" ? "b" : "w") + " " + rights + " " + passant + counters;
}

std::vector<std::string> NetworkFeatureLines() {
  return {std::string("feature option=\"Use NNUE -check 1\""),
          std::string("feature option=\"EvalFile -file ") + EmbeddedNnueName() + "\""};
}

// A memory figure of a process in kilobytes from /proc, by its field name ("VmRSS:" the
// resident memory, "VmHWM:" its peak); -1 when it cannot be read.
long StatusKilobytes(pid_t pid, const std::string &field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // With "VmRSS:" as the field, a line such as "VmRSS:  2048 kB" gives 2048: stol skips the blanks
  // and stops before the unit. If the process is gone, the file does not open and the result is
  // -1.
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// The resident memory of a process in megabytes; -1 when it cannot be read.
long ResidentMegabytes(pid_t pid) {
  long kilobytes = StatusKilobytes(pid, "VmRSS:");
  // The division rounds down, so 2047 kB counts as 1 MB.
  return kilobytes < 0 ? -1 : kilobytes / 1024;
}
