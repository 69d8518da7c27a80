// The engine process from the outside: banner and notice, prompts, the ways it ends and its exit
// status, the table-size switches, and interrupts that change nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "support.h"

namespace {

// Everything the engine prints before it reads its first line.
std::string Banner() {
  // The text ends with the first prompt, so a test can append the engine's first reply directly to
  // it.
  return std::string("\nMorVala chess engine v") + engineVersion + "\n" +
         "------------------------------\n"
         "Released 20 December 2026\n"
         "Winboard protocol version 2, adapted 20 December 2026\n"
         "\n--------\n"
         "\nThis version of MorVala is Winboard only!.\n"
         "\nIt must be loaded into a Winboard compatible\n"
         "\nchess gui interface.\n\n"
         "Type 'quit' or 'exit' to terminate\n\n"
         "\n> ";
}

// Both counts must be zero, so a move list or path move still counted at the end of input fails
// the tests that expect this text.
const char *const exitCounters = "Allocated move lists: 0\nAllocated path moves: 0\n";
const char *const terminating = "\nmorvala terminating!\n";

// An engine process that the test talks to line by line.
struct Child {
  pid_t pid = -1;
  int toEngine = -1;
  int fromEngine = -1;
  std::string output;
  void (*savedPipeHandler)(int) = nullptr;
  Child() = default;
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  // A test that stopped early leaves its engine running; end it.
  ~Child() {
    if (pid <= 0) return;
    close(toEngine);
    close(fromEngine);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    signal(SIGPIPE, savedPipeHandler);
  }
};

void Spawn(Child &c, const std::vector<std::string> &args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  std::string dir = MakeTempDir();
  c.savedPipeHandler = signal(SIGPIPE, SIG_IGN);  // the engine may end before it reads all input
  c.pid = fork();
  if (c.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("MORVALA_KEY_SEED", "1", 1);
    std::vector<char *> argv{const_cast<char *>(MORVALA_BINARY)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(MORVALA_BINARY, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  c.toEngine = in[1];
  c.fromEngine = out[0];
}

void Send(Child &c, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(c.toEngine, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += (size_t)n;
  }
}

// Reads one piece of output; false when the engine has closed its output or stayed silent for
// 30 seconds.
bool ReadMore(Child &c) {
  pollfd p = {c.fromEngine, POLLIN, 0};
  if (poll(&p, 1, 30000) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(c.fromEngine, buffer, sizeof buffer);
  if (n <= 0) return false;
  c.output.append(buffer, (size_t)n);
  return true;
}

bool ReadUntil(Child &c, const std::string &marker) {
  while (!Contains(c.output, marker))
    if (!ReadMore(c)) return false;
  return true;
}

// Ends the engine's input, collects the rest of its output and returns its wait status.
int Finish(Child &c) {
  close(c.toEngine);
  while (ReadMore(c)) {
  }
  close(c.fromEngine);
  int status = -1;
  waitpid(c.pid, &status, 0);
  c.pid = -1;
  signal(SIGPIPE, c.savedPipeHandler);
  return status;
}

}  // namespace

TEST(Startup, EndOfInputBeforeAnyCommandPrintsBannerNoticeAndCounters) {
  // The whole output is compared. The counters follow the banner's closing prompt directly, and a
  // terminating line here would fail the test.
  EXPECT_EQ(RunEngine(""), Banner() + exitCounters);
}

TEST(Startup, PromptBeforeEveryReplyUntilXboard) {
  // Empty lines get no prompt; after "xboard" no line gets one.
  std::string out = RunEngine("ping 1\n\nping 2\nxboard\nping 3\n\nquit\n");
  // The banner's closing prompt stands before the first line is read, and each reply then brings
  // its own, including the one to "xboard" itself. Comparing the whole output also catches an
  // extra prompt for an empty line.
  EXPECT_EQ(out, Banner() + "\n> pong 1\n" + "\n> pong 2\n" + "\n> feature done=0\n" + "pong 3\n" +
                     terminating);
}

TEST(Startup, EveryWayOfEndingExitsWithStatusZero) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string tail;  // the output ends with this
    bool counters;     // the exit counters are printed
  } cases[] = {
      {"end of input", {}, "", exitCounters, true},
      {"end of input after moves", {}, "xboard\nnew\nforce\ne2e4\ne7e5\n", exitCounters, true},
      {"quit", {}, "xboard\nquit\nping 5\n", terminating, false},
      {"exit outside analysis", {}, "xboard\nexit\nping 5\n", terminating, false},
      {"quit in server mode",
       {},
       "xboard\nics chess.example\nquit\n",
       std::string(terminating) + "tellics say morvala terminating!\n",
       false},
      {"quit with ignored arguments", {"-x", "junk"}, "quit\n", terminating, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child child;
    Spawn(child, c.args);
    Send(child, c.input);
    int status = Finish(child);
    ASSERT_TRUE(WIFEXITED(status)) << child.output;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string &out = child.output;
    ASSERT_GE(out.size(), c.tail.size());
    EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail) << out;
    EXPECT_EQ(Contains(out, "Allocated move lists"), c.counters) << out;
    EXPECT_FALSE(Contains(out, "pong 5")) << out;
  }
}

TEST(Startup, InterruptsWhileWaitingOrSearchingChangeNothing) {
  Child child;
  Spawn(child, {});
  ASSERT_TRUE(ReadUntil(child, "terminate\n\n\n> ")) << child.output;
  kill(child.pid, SIGINT);
  Send(child, "xboard\nping 1\n");
  ASSERT_TRUE(ReadUntil(child, "pong 1\n")) << child.output;
  Send(child, "new\nsd 5\ngo\n");
  kill(child.pid, SIGINT);
  ASSERT_TRUE(ReadUntil(child, "\nmove ")) << child.output;
  kill(child.pid, SIGINT);
  Send(child, "ping 2\nquit\n");
  int status = Finish(child);
  ASSERT_TRUE(WIFEXITED(status)) << child.output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Contains(child.output, "pong 2\n" + std::string(terminating))) << child.output;
}

TEST(Startup, HashSwitchesChooseTheTableSize) {
  // A switch skips the argument after it; anything that is not exactly a switch is ignored.
  struct Case {
    std::vector<std::string> args;
    // The base-2 logarithm of the number of entries. Of several switches that count, the last
    // wins: in "-hash-3 -hash-6 -hash-12" the middle one is skipped, which leaves 18.
    int bits;
  } cases[] = {
      {{}, 19},
      {{"-hash-3"}, 16},
      {{"-hash-6"}, 17},
      {{"-hash-12"}, 18},
      {{"-hash-22"}, 20},
      {{"-hash-32"}, 19},
      {{"-hash-82"}, 22},
      {{"-hash-164"}, 23},
      {{"-hash-22", "-hash-3"}, 20},
      {{"-hash-3", "-hash-6", "-hash-12"}, 18},
      {{"junk", "-hash-82"}, 22},
      {{"-hash-3", "junk", "-hash-6"}, 17},
      {{"-hash-3x"}, 19},
      {{"hash-3"}, 19},
      {{"-HASH-3"}, 19},
  };
  for (const Case &c : cases) {
    std::string trace;
    for (const std::string &a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    std::string out = RunEngine("xboard\nnew\nquit\n", c.args);
    // For the default 19 bits this gives 524288 entries, and at 20 bytes each the line below must
    // report 10485760 bytes.
    unsigned long entries = 1ul << c.bits;
    EXPECT_TRUE(Contains(out, "\nChoosing default nrTtBits " + std::to_string(c.bits) + "\n"))
        << out;
    EXPECT_TRUE(Contains(out, "\nInitializing transposition table (" + std::to_string(entries) +
                                  " entries * 20) --> " + std::to_string(entries * 20) +
                                  " bytes\n"))
        << out;
  }
}
