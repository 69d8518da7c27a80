// morvala-bench --epd: a line per position and the count solved, the SAN of bm and am matched
// against the legal moves and written back for the move found, malformed lines reported with
// their numbers while the run goes on, the depth limit, and the arguments it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string dataDir = std::string(MORVALA_SOURCE_DIR) + "/tests/data/";

// Runs morvala-bench with `arguments` (a shell word list); returns its standard output and sets
// `status` to its exit status.
std::string RunBench(const std::string &arguments, int *status, const std::string &environment = "") {
  return RunCommand(environment + std::string(MORVALA_BENCH_BINARY) + " " + arguments + " 2>/dev/null",
                    status);
}

// A position's line taken apart: "mate in 1   bm Qxf7#   found Qxf7#   solved   0.01 s".
struct ResultLine {
  std::string id, expected, found;
  bool solved;
  double seconds;
};

// The position lines of an output (every line before "solved" that is no error line).
std::vector<ResultLine> ResultLines(const std::string &out) {
  std::vector<ResultLine> results;
  for (const std::string &line : SplitLines(out)) {
    if (line.rfind("Error", 0) == 0 || line.rfind("solved ", 0) == 0) continue;
    size_t found = line.find(" found ");
    size_t operations = line.find(" bm ") < found ? line.find(" bm ") : line.find(" am ");
    if (found == std::string::npos || operations == std::string::npos) {
      ADD_FAILURE() << "not a position line: " << line;
      continue;
    }
    ResultLine r;
    r.id = line.substr(0, line.find_last_not_of(' ', operations) + 1);
    r.expected = line.substr(operations + 1, line.find_last_not_of(' ', found) - operations);
    std::istringstream rest(line.substr(found + 7));
    std::string status;
    rest >> r.found >> status;
    bool notSolved = status == "not";
    if (notSolved) rest >> status;
    r.solved = !notSolved && status == "solved";
    r.seconds = -1;
    rest >> r.seconds;
    results.push_back(r);
  }
  return results;
}

// The SAN texts of the bm operation in an operations text ("bm e8=Q# e8=R#").
std::vector<std::string> BestMoves(const std::string &expected) {
  std::istringstream in(expected);
  std::vector<std::string> moves;
  std::string word;
  bool best = false;
  while (in >> word) {
    if (word == "bm" || word == "am") best = word == "bm";
    else if (best) moves.push_back(word);
  }
  return moves;
}

// Runs a fixture of tests/data at depth 2, whose `count` positions must all be solved without a
// malformed line; returns their lines.
std::vector<ResultLine> ResultsAllSolved(const std::string &fixture, size_t count) {
  int status = -1;
  std::string out = RunBench("--epd " + dataDir + fixture + " --depth 2", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<ResultLine> results = ResultLines(out);
  EXPECT_EQ(results.size(), count) << out;
  for (const ResultLine &r : results) EXPECT_TRUE(r.solved) << r.id << "\n" << out;
  EXPECT_EQ(SplitLines(out).back(), "solved " + std::to_string(count) + " of " + std::to_string(count));
  return results;
}

}  // namespace

TEST(EpdSuite, SmallSuiteSolvedAtDepthFourAndTheQuietMateMissedAtDepthTwo) {
  // At depth 2 the search does not yet see the mate after Kg6 and plays Kf7, from which the rook
  // mates only later.
  struct Case {
    int depth;
    const char *quietMateFound;
    bool quietMateSolved;
    const char *total;
  } cases[] = {{4, "Kg6", true, "solved 4 of 4"}, {2, "Kf7", false, "solved 3 of 4"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    int status = -1;
    std::string out = RunBench("--epd " + dataDir + "suite.epd --depth " + std::to_string(c.depth), &status);
    EXPECT_EQ(status, 1) << out;  // the malformed last line
    std::vector<ResultLine> results = ResultLines(out);
    ASSERT_EQ(results.size(), 4u) << out;
    const char *const ids[] = {"mate in 1", "quiet mate in 2", "knight fork", "no stalemate"};
    const char *const expected[] = {"bm Qxf7#", "bm Kg6", "bm Nc7+", "am Qb6"};
    const char *const found[] = {"Qxf7#", c.quietMateFound, "Nc7+", "Qb8#"};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(results[i].id, ids[i]);
      EXPECT_EQ(results[i].expected, expected[i]);
      EXPECT_EQ(results[i].found, found[i]);
      EXPECT_EQ(results[i].solved, i != 1 || c.quietMateSolved) << ids[i];
      EXPECT_GE(results[i].seconds, 0.0);
    }
    EXPECT_EQ(LinesStartingWith(out, "Error (bad EPD"),
              std::vector<std::string>{"Error (bad EPD, line 7): the position is refused"});
    EXPECT_EQ(SplitLines(out).back(), c.total);
  }
}

TEST(EpdSuite, TheStrongStyleSolvesTheSmallSuite) {
  int status = -1;
  std::string out = RunBench("--epd " + dataDir + "suite.epd --depth 6 --strong", &status);
  EXPECT_EQ(status, 1) << out;  // the malformed last line
  std::vector<ResultLine> results = ResultLines(out);
  ASSERT_EQ(results.size(), 4u) << out;
  for (const ResultLine &r : results) EXPECT_TRUE(r.solved) << r.id << " " << r.found;
  EXPECT_EQ(SplitLines(out).back(), "solved 4 of 4");
}

TEST(EpdSuite, SanOfTheMoveFoundIsOneOfTheBestMovesWrittenTheSameWay) {
  // Castling, a capture, promotions, a knight told apart by file and by rank, en passant; the
  // avoided knight is the one the search does not play, so a mix-up of the two knights shows.
  for (const ResultLine &r : ResultsAllSolved("san.epd", 9)) {
    std::vector<std::string> best = BestMoves(r.expected);
    if (!best.empty()) {
      EXPECT_NE(std::find(best.begin(), best.end(), r.found), best.end()) << r.id;
    }
  }
}

TEST(EpdSuite, SanMatcherTakesTheLooserForms) {
  // Castling with digits, no marks, annotations, no 'x', no '=', the whole origin square.
  ResultsAllSolved("san_forms.epd", 7);
}

TEST(EpdSuite, MalformedLinesAreReportedWithTheirNumbersAndTheRunGoesOn) {
  int status = -1;
  std::string out = RunBench("--epd " + dataDir + "san_errors.epd --depth 2", &status);
  EXPECT_EQ(status, 1) << out;
  std::vector<std::string> expected = {
      "Error (bad EPD, line 3): bm Nf7#: more than one legal move",
      "Error (bad EPD, line 4): bm Nc7: no legal move",
      "Error (bad EPD, line 5): bm O-O-O: no legal move",
      "Error (bad EPD, line 6): bm f8: no legal move",
      "Error (bad EPD, line 7): bm e8=K: not a move in SAN",
      "Error (bad EPD, line 8): bm e9=Q: not a move in SAN",
      "Error (bad EPD, line 9): bm without a move",
      "Error (bad EPD, line 10): id: a quoted operand without its closing quote",
      "Error (bad EPD, line 11): fewer than four position fields",
      "Error (bad EPD, line 12): the position is refused",
      "Error (bad EPD, line 13): the side to move has no legal move",
  };
  EXPECT_EQ(LinesStartingWith(out, "Error (bad EPD"), expected) << out;
  EXPECT_EQ(LinesStartingWith(out, "Error (bad FEN, missing rank)").size(), 1u) << out;
  std::vector<ResultLine> results = ResultLines(out);
  ASSERT_EQ(results.size(), 1u) << out;
  EXPECT_EQ(results[0].id, "good");
  EXPECT_EQ(SplitLines(out).back(), "solved 1 of 1");
}

TEST(EpdSuite, AvoidedMoveFoundOrBestMoveMissedIsNotSolved) {
  // A line without bm or am is passed over; one with neither an id is named after its line.
  std::string dir = MakeTempDir();
  WriteFile(dir, "own.epd",
            "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - am Qxf7#;\n"
            "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; am Qxf7#;\n"
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm h4 a4; id \"start\";\n"
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - c0 \"no moves\"; id \"none\";\n"
            "\n");
  int status = -1;
  std::string out = RunBench("--epd " + dir + "/own.epd --depth 3", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<ResultLine> results = ResultLines(out);
  ASSERT_EQ(results.size(), 3u) << out;
  EXPECT_EQ(results[0].id, "line 1");
  EXPECT_EQ(results[0].expected, "am Qxf7#");
  EXPECT_EQ(results[1].expected, "bm Qxf7# am Qxf7#");
  EXPECT_EQ(results[2].expected, "bm h4 a4");
  for (const ResultLine &r : results) EXPECT_FALSE(r.solved) << r.id << "\n" << out;
  EXPECT_EQ(results[0].found, "Qxf7#");
  EXPECT_EQ(SplitLines(out).back(), "solved 0 of 3");
}

TEST(EpdSuite, UnusableArgumentsOrFileEndWithStatusTwo) {
  const std::string suite = dataDir + "suite.epd";
  for (const std::string &arguments :
       {std::string("--epd"), "--epd " + suite + " --depth 0", "--epd " + suite + " --depth 81",
        "--epd " + suite + " --depth 3x", "--epd " + suite + " --time 0",
        "--epd " + suite + " --time x", "--epd " + suite + " --time", "--epd " + suite + " --fast 1",
        std::string("--depth 3 --epd")}) {
    SCOPED_TRACE(arguments);
    int status = -1;
    EXPECT_EQ(RunBench(arguments, &status), "");
    EXPECT_EQ(status, 2);
  }
  int status = -1;
  EXPECT_EQ(RunBench("--epd /nonexistent/suite.epd", &status),
            "Error (cannot read the EPD file): /nonexistent/suite.epd\n");
  EXPECT_EQ(status, 2);
}

TEST(EpdSuite, TimeLimitRunsEveryPosition) {
  // Without a depth limit only the time ends each search. The search's clock is the tool's
  // test clock, a millisecond further at every reading, so the 50 ms come after a fixed number
  // of nodes whatever the machine.
  int status = -1;
  std::string out = RunBench("--epd " + dataDir + "suite.epd --time 0.05", &status, "MORVALA_CLOCK_STEP_MS=1 ");
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(ResultLines(out).size(), 4u) << out;
  EXPECT_EQ(SplitLines(out).back().substr(0, 7), "solved ") << out;
}
