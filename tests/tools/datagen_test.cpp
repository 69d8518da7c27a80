// morvala-datagen: a short run writes well-formed records of legal quiet positions, each game's
// records with the one result, repeats byte for byte with the same seed, appends to an existing
// file, and stops on a signal with whole records only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "nnue_data.h"
#include "strong/see.h"
#include "support.h"

namespace {

// Runs morvala-datagen with `args` for 2 games on 1 thread at 500 nodes into `out`; returns its
// exit status and its standard error in `log`.
int RunDatagen(const std::string &args, const std::string &out, std::string *log = nullptr) {
  int status = -1;
  std::string err = RunCommand(std::string(MORVALA_DATAGEN_BINARY) + " --games 2 --threads 1 --nodes 500 " + args +
                                   " --out " + out + " 2>&1",
                               &status);
  if (log) *log = err;
  return status;
}

std::vector<PackedPosition> ReadAll(const std::string &path) {
  std::vector<PackedPosition> positions;
  EXPECT_TRUE(ReadPositions(path.c_str(), positions)) << path;
  return positions;
}

bool SameRecords(const std::vector<PackedPosition> &a, const std::vector<PackedPosition> &b, size_t from = 0) {
  if (a.size() < from + b.size()) return false;
  return memcmp(a.data() + from, b.data(), b.size() * sizeof(PackedPosition)) == 0;
}

// The records of a file cut into games: a game's plies rise, the next game starts lower.
std::vector<std::vector<PackedPosition>> SplitGames(const std::vector<PackedPosition> &records) {
  std::vector<std::vector<PackedPosition>> games;
  for (size_t i = 0; i < records.size(); i++) {
    if (i == 0 || records[i].ply <= records[i - 1].ply) games.emplace_back();
    games.back().push_back(records[i]);
  }
  return games;
}

bool SameGame(const std::vector<PackedPosition> &a, const std::vector<PackedPosition> &b) {
  return a.size() == b.size() && SameRecords(a, b);
}

}  // namespace

TEST(Datagen, WritesLegalQuietPositionsWithOneResultPerGame) {
  std::string dir = MakeTempDir(), path = dir + "/a.mvd", log;
  ASSERT_EQ(RunDatagen("--seed 5", path, &log), 0) << log;
  EXPECT_NE(log.find("2 games"), std::string::npos) << log;
  std::vector<PackedPosition> records = ReadAll(path);
  ASSERT_GT(records.size(), 20u);
  InitBoardForTests();
  int games = 0;
  for (size_t i = 0; i < records.size(); i++) {
    const PackedPosition &p = records[i];
    ASSERT_TRUE(IsWellFormedPosition(p)) << "record " << i;
    // A game's records come in rising plies, from ply 16 on (8 random plies, 8 more skipped).
    bool first = i == 0 || p.ply <= records[i - 1].ply;
    if (first) {
      games++;
      EXPECT_GE(p.ply, 16) << "record " << i;
    } else {
      EXPECT_EQ(p.result, records[i - 1].result) << "record " << i << " in the same game";
    }
    EXPECT_LE(p.result, RESULT_WHITE_WON);
    PackedPiece pieces[PACKED_MAX_PIECES];
    int count = UnpackPosition(p, pieces), kings[2] = {0, 0};
    for (int k = 0; k < count; k++) {
      if (pieces[k].kind == PACKED_KING) kings[pieces[k].colour]++;
      bool onBackRank = pieces[k].square < 8 || pieces[k].square >= 56;
      EXPECT_FALSE(pieces[k].kind == PACKED_PAWN && onBackRank) << "record " << i;
    }
    EXPECT_EQ(kings[PACKED_WHITE], 1) << "record " << i;
    EXPECT_EQ(kings[PACKED_BLACK], 1) << "record " << i;
    // The position sets up (so the side not to move is not in check) and is quiet: no check.
    std::string fen = UnpackPosition(p);
    const char *refusal = nullptr;
    ASSERT_TRUE(SetupFen(fen.c_str(), &refusal)) << fen << ": " << refusal;
    EXPECT_FALSE(IsInCheck()) << fen;
    EXPECT_LT(p.score > 0 ? p.score : -p.score, 10000) << "no mate score: " << fen;
    // The last record of a won game: the score, from White's side, favours the winner.
    bool last = i + 1 == records.size() || records[i + 1].ply <= p.ply;
    if (last && p.result != RESULT_DRAW) {
      EXPECT_EQ(p.score > 0, p.result == RESULT_WHITE_WON) << fen;
    }
  }
  EXPECT_EQ(games, 2);
}

TEST(Datagen, RepeatsWithTheSameSeedAndAppendsToTheFile) {
  std::string dir = MakeTempDir(), a = dir + "/a.mvd", b = dir + "/b.mvd", c = dir + "/c.mvd", d = dir + "/d.mvd";
  ASSERT_EQ(RunDatagen("--seed 9", a), 0);
  ASSERT_EQ(RunDatagen("--seed 9", a), 0);  // appended
  ASSERT_EQ(RunDatagen("--seed 9", b), 0);
  ASSERT_EQ(RunDatagen("--seed 10", c), 0);
  std::vector<PackedPosition> twice = ReadAll(a), once = ReadAll(b), other = ReadAll(c);
  ASSERT_FALSE(once.empty());
  ASSERT_EQ(twice.size(), 2 * once.size());
  EXPECT_TRUE(SameRecords(twice, once, 0));
  EXPECT_TRUE(SameRecords(twice, once, once.size()));
  EXPECT_FALSE(other.size() == once.size() && SameRecords(other, once)) << "another seed plays other games";
  // On two threads the same two games, in either order.
  ASSERT_EQ(RunDatagen("--seed 9 --threads 2", d), 0);
  std::vector<std::vector<PackedPosition>> games = SplitGames(once), parallel = SplitGames(ReadAll(d));
  ASSERT_EQ(games.size(), 2u);
  ASSERT_EQ(parallel.size(), 2u);
  bool swapped = !SameGame(parallel[0], games[0]);
  EXPECT_TRUE(SameGame(parallel[swapped], games[0]));
  EXPECT_TRUE(SameGame(parallel[!swapped], games[1]));
}

TEST(Datagen, RefusesBadArguments) {
  std::string dir = MakeTempDir();
  const char *const cases[] = {"", "--threads 0", "--nodes 0", "--hours -1", "--bogus 1", "--threads"};
  for (const char *args : cases) {
    int status = -1;
    std::string out = std::string(args).empty() ? "" : " --out " + dir + "/x.mvd";
    RunCommand(std::string(MORVALA_DATAGEN_BINARY) + " " + args + out + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2) << args;
  }
  int status = -1;
  RunCommand(std::string(MORVALA_DATAGEN_BINARY) + " --openings " + dir + "/none.pgn --out " + dir + "/x.mvd 2>/dev/null",
             &status);
  EXPECT_EQ(status, 1) << "openings that cannot be read";
  EXPECT_EQ(CountPositions((dir + "/x.mvd").c_str()), -1) << "nothing written";
}

TEST(Datagen, PlaysFromTheOpeningsOfAFile) {
  std::string dir = MakeTempDir(), path = dir + "/o.mvd", log;
  WriteFile(dir, "two.pgn", "[Event \"one\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n[Event \"two\"]\n[Result \"*\"]\n\n1. d4 d5 *\n\n");
  ASSERT_EQ(RunDatagen("--openings " + dir + "/two.pgn --seed 3", path, &log), 0) << log;
  std::vector<PackedPosition> records = ReadAll(path);
  ASSERT_FALSE(records.empty());
  // Two plies of opening and no random plies after them: records from ply 10 on, and the first
  // game's first record before ply 16, where eight random plies would have put it.
  EXPECT_GE(records[0].ply, 10);
  EXPECT_LT(records[0].ply, 16);
  for (const PackedPosition &p : records) EXPECT_GE(p.ply, 10);
}

TEST(Datagen, StopsOnceThePositionsAreWritten) {
  std::string dir = MakeTempDir(), path = dir + "/p.mvd", log;
  ASSERT_EQ(RunDatagen("--positions 1 --seed 5", path, &log), 0) << log;
  EXPECT_NE(log.find("1 games"), std::string::npos) << log;
  std::vector<PackedPosition> records = ReadAll(path);
  ASSERT_FALSE(records.empty());
  for (size_t i = 1; i < records.size(); i++) EXPECT_GT(records[i].ply, records[i - 1].ply) << "one game only";
}

// A signal ends the run between whole records: the games done are in the file, nothing else.
TEST(Datagen, StopsOnASignalWithWholeRecords) {
  for (const char *signal : {"INT", "TERM"}) {
    std::string dir = MakeTempDir(), path = dir + "/s.mvd";
    int status = -1;
    // The signal comes once a game is in the file (or after a minute at most).
    std::string out = RunCommand(std::string(MORVALA_DATAGEN_BINARY) + " --threads 2 --nodes 500 --hours 1 --out " + path +
                                     " 2>&1 & pid=$!; i=0; while [ ! -s " + path +
                                     " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; sleep 1; kill -" + signal +
                                     " $pid; wait $pid; echo status $?",
                                 &status);
    EXPECT_NE(out.find("status 0"), std::string::npos) << signal << ": " << out;
    EXPECT_NE(out.find(", done"), std::string::npos) << signal << ": " << out;
    long size = CountPositions(path.c_str());
    std::string bytes = RunCommand("stat -c %s " + path, &status);
    ASSERT_EQ(status, 0) << signal << ": no file";
    EXPECT_EQ(std::stol(bytes) % (long)PACKED_POSITION_BYTES, 0) << signal;
    std::vector<PackedPosition> records = ReadAll(path);
    EXPECT_EQ((long)records.size(), size);
    for (const PackedPosition &p : records) EXPECT_TRUE(IsWellFormedPosition(p));
  }
}

// The games evaluate with the embedded network by default, with the hand-written evaluation
// under --no-nnue (other scores, other games), and a network file that is refused ends the run
// before any game, with the reason.
TEST(Datagen, PlaysWithTheEvaluationAskedFor) {
  std::string dir = MakeTempDir(), net = dir + "/n.mvd", hand = dir + "/h.mvd", bad = dir + "/bad.nnue", log;
  WriteFile(dir, "bad.nnue", "not a network");
  ASSERT_EQ(RunDatagen("--seed 3", net), 0);
  ASSERT_EQ(RunDatagen("--seed 3 --no-nnue", hand, &log), 0) << log;
  std::vector<PackedPosition> withNetwork = ReadAll(net), handWritten = ReadAll(hand);
  ASSERT_FALSE(withNetwork.empty());
  ASSERT_FALSE(handWritten.empty());
  EXPECT_FALSE(withNetwork.size() == handWritten.size() && SameRecords(withNetwork, handWritten));
  std::string out = dir + "/never.mvd";
  EXPECT_EQ(RunDatagen("--seed 3 --eval-file " + bad, out, &log), 1) << log;
  EXPECT_NE(log.find("morvala-datagen: "), std::string::npos) << log;
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no game was played";
  EXPECT_NE(RunDatagen("--seed 3 --no-nnue --eval-file " + bad, out, &log), 0) << "one evaluation or the other";
}
