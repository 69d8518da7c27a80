// morvala-dataset: the quiet positions of finished games, each labelled with its result, none in
// check, none before a capture or after the opening plies asked to be skipped, none twice; the
// games it cannot read are counted.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "strong/see.h"
#include "support.h"

namespace {

const std::string games = std::string(MORVALA_SOURCE_DIR) + "/tests/data/dataset_games.pgn";

}  // namespace

TEST(Dataset, KeepsTheQuietPositionsOfFinishedGamesWithTheirResults) {
  int status = -1;
  std::string out = RunCommand(std::string(MORVALA_DATASET_BINARY) + " " + games + " 0 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> lines = SplitLines(out);
  InitBoardForTests();
  std::set<std::string> seen;
  int won = 0, lost = 0;
  for (const std::string &line : lines) {
    size_t bracket = line.find(" [");
    ASSERT_NE(bracket, std::string::npos) << line;
    std::string fen = line.substr(0, bracket), label = line.substr(bracket + 1);
    EXPECT_TRUE(seen.insert(fen).second) << "twice: " << fen;
    SetUpPosition(fen.c_str());
    EXPECT_FALSE(IsInCheck()) << fen;
    if (label == "[1.0]") won++;
    else if (label == "[0.0]") lost++;
    else EXPECT_EQ(label, "[0.5]") << "the unfinished and the illegal game give nothing: " << line;
  }
  EXPECT_EQ(lost, 3) << "the positions before 1...e5, 2.g4 and 2...Qh4# (the start position came with the first game)";
  EXPECT_GT(won, 10);
  EXPECT_LT(won, 27) << "the positions before captures and checks are left out";
  // Nothing is kept before 4.Bxc6 (a capture) nor before 2...g6 (in check).
  EXPECT_EQ(seen.count("r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1"), 0u);
  EXPECT_EQ(seen.count("r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1"), 1u) << "3...a6 is quiet";
  EXPECT_EQ(seen.count("rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 1"), 0u) << "in check";
}

TEST(Dataset, SkipsTheOpeningPliesAndCountsGamesItCannotRead) {
  int status = -1;
  std::string all = RunCommand(std::string(MORVALA_DATASET_BINARY) + " " + games + " 0 2>&1 >/dev/null", &status);
  EXPECT_NE(all.find("1 games with a move not understood"), std::string::npos) << all;
  std::string skipped = RunCommand(std::string(MORVALA_DATASET_BINARY) + " " + games + " 20 2>/dev/null", &status);
  for (const std::string &line : SplitLines(skipped)) EXPECT_EQ(line.substr(line.size() - 5), "[1.0]") << "only the long game is left: " << line;
  EXPECT_LT(SplitLines(skipped).size(), SplitLines(RunCommand(std::string(MORVALA_DATASET_BINARY) + " " + games + " 0 2>/dev/null", &status)).size());
}
