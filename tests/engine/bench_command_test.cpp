// The engine's own bench on the command line ("morvala bench"), as test frameworks run engines:
// the strong style's bench positions, the node total the bench tool finds, and the closing line
// "N nodes M nps" they parse.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support.h"

namespace {

// The number after `label` in the output, or -1.
long long NumberAfter(const std::string &out, const std::string &label) {
  size_t at = out.find(label);
  return at == std::string::npos ? -1 : std::stoll(out.substr(at + label.size()));
}

}  // namespace

TEST(BenchCommand, SearchesTheBenchPositionsAndEndsWithNodesAndNps) {
  for (const char *depth : {"5", "7"}) {
    SCOPED_TRACE(depth);
    int status = -1, toolStatus = -1;
    std::string out = RunCommand(std::string(MORVALA_BINARY) + " bench " + depth, &status);
    std::string tool = RunCommand(std::string(MORVALA_BENCH_BINARY) + " --strong " + depth, &toolStatus);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(toolStatus, 0) << tool;
    std::vector<std::string> lines = SplitLines(out);
    ASSERT_FALSE(lines.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, std::regex("([0-9]+) nodes ([0-9]+) nps"))) << out;
    long long nodes = std::stoll(m[1]);
    EXPECT_GT(nodes, 0);
    EXPECT_EQ(nodes, NumberAfter(tool, "Nodes searched: ")) << "the bench tool's total";
    EXPECT_EQ(NumberAfter(out, "Nodes searched: "), nodes);
    EXPECT_EQ(CountLinesStartingWith(out, "kiwipete "), 1) << out;
    EXPECT_EQ(out.find("morvala.ini"), std::string::npos) << "no start-up chatter: " << out;
  }
}

TEST(BenchCommand, RefusesArgumentsItCannotUse) {
  for (const char *args : {"bench 0", "bench 81", "bench 5 0", "bench 5 1 extra", "bench deep"}) {
    int status = -1;
    std::string out = RunCommand(std::string(MORVALA_BINARY) + " " + args + " 2>&1", &status);
    EXPECT_EQ(status, 2) << args << ": " << out;
    EXPECT_EQ(out, "usage: morvala bench [DEPTH [THREADS]]\n") << args;
  }
}
