// Test helpers shared by the whole suite.
#include "support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "board/board.h"
#include "board/fen.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/path.h"
#include "settings/settings.h"
#include "tables/transposition.h"

static std::vector<std::string> tempDirs;

static void RemoveTempDirs() {
  for (const std::string &d : tempDirs) {
    std::string command = "rm -rf '" + d + "'";
    if (system(command.c_str()) != 0) {
    }
  }
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/morvala-test-XXXXXX";
  char *dir = mkdtemp(pattern);
  if (!dir) return "/tmp";
  if (tempDirs.empty()) atexit(RemoveTempDirs);
  tempDirs.push_back(dir);
  return dir;
}

void WriteFile(const std::string &dir, const std::string &name, const std::string &text) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out << text;
}

std::string RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::string &input, const std::string &workDir) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  // Write the input from a second process so that a large output cannot block the writer.
  pid_t writer = fork();
  if (writer == 0) {
    close(fromChild[0]);
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(toChild[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(toChild[1]);
    _exit(0);
  }
  close(toChild[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0) output.append(buffer, (size_t)n);
  close(fromChild[0]);
  int status;
  waitpid(pid, &status, 0);
  waitpid(writer, &status, 0);
  return output;
}

std::string RunEngine(const std::string &input, const std::vector<std::string> &args,
                      const std::string &workDir, const std::string &seed) {
  std::string dir = workDir.empty() ? MakeTempDir() : workDir;
  setenv("MORVALA_KEY_SEED", seed.c_str(), 1);
  std::string out = RunProgram(MORVALA_BINARY, args, input, dir);
  unsetenv("MORVALA_KEY_SEED");
  return out;
}

void InitBoardForTests() {
  InitBoardForTools(0);
  InitSourceTables();
  SetPieceValues();
}

void SetUpPosition(const char *fen) {
  if (!strcmp(fen, "startpos")) {
    ResetBoard();
    SetupStartPosition();
    return;
  }
  testing::internal::CaptureStdout();
  bool ok = SetupFen(fen);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << fen << ": " << out;
}

void InitEngineForTests(int bits) {
  testing::internal::CaptureStdout();
  InitBoardForTests();
  requestedTtBits = bits;
  InitTranspositionTable();
  ResetBoard();
  SetupStartPosition();
  ClearHistory();
  PrepareEvalTables();
  engineSide = BLACK;
  forceMode = 0;
  testing::internal::GetCapturedStdout();
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}
