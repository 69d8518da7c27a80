// morvala-openings: its openings are legal SAN games of the asked length from the start
// position, balanced by their check search and all ending in different positions; the same
// arguments give the same file; and the SAN writer it shares with the bench names moves as
// PGN does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "pgn_games.h"
#include "support.h"

namespace {

// One opening as the PGN gives it: its result tag, its FEN tag and its move text.
struct Opening {
  std::string result, fen, moves;
};

// Runs morvala-openings with shallow searches and `args`; returns its standard output and sets
// `status` to its exit status.
std::string RunOpenings(const std::string &args, int *status) {
  return RunCommand(std::string(MORVALA_OPENINGS_BINARY) + " --depth 3 --check-depth 5 " + args + " 2>/dev/null",
                    status);
}

// The games of a PGN text, read as the tools read an openings file.
std::vector<Opening> ReadOpenings(const std::string &pgn) {
  std::string dir = MakeTempDir();
  WriteFile(dir, "openings.pgn", pgn);
  FILE *in = fopen((dir + "/openings.pgn").c_str(), "r");
  EXPECT_NE(in, nullptr);
  std::vector<Opening> openings;
  Opening o;
  while (in && ReadPgnGame(in, o.result, o.fen, o.moves)) openings.push_back(o);
  if (in) fclose(in);
  return openings;
}

// The check scores of the annotator tags, in the order of the games.
std::vector<int> AnnotatedScores(const std::string &pgn) {
  std::vector<int> scores;
  for (const std::string &line : LinesStartingWith(pgn, "[Annotator ")) {
    size_t colon = line.rfind(": d");
    EXPECT_NE(colon, std::string::npos) << line;
    if (colon == std::string::npos) continue;
    scores.push_back(atoi(line.c_str() + line.find(' ', colon + 2) + 1));
  }
  return scores;
}

}  // namespace

TEST(Openings, WritesDistinctLegalBalancedOpeningsOfTheAskedLength) {
  int status = -1;
  std::string pgn = RunOpenings("--count 4 --plies 6 --seed 3 --max-score 70", &status);
  ASSERT_EQ(status, 0) << pgn;
  std::vector<Opening> openings = ReadOpenings(pgn);
  ASSERT_EQ(openings.size(), 4u) << pgn;
  EXPECT_EQ(CountLinesStartingWith(pgn, "[Event \"Opening "), 4);
  for (const char *tag : {"[Site \"?\"]", "[Date \"????.??.??\"]", "[White \"?\"]", "[Black \"?\"]"})
    EXPECT_EQ(CountLines(pgn, tag), 4) << tag;
  InitBoardForTests();
  std::set<std::string> ends;
  for (const Opening &o : openings) {
    EXPECT_EQ(o.result, "*");
    EXPECT_TRUE(o.fen.empty()) << "from the start position";
    SetUpPosition("startpos");
    std::istringstream words(o.moves);
    std::string word;
    int plies = 0;
    while (words >> word) {
      if (word == "*") continue;
      if (plies % 2 == 0 && word.back() == '.') {
        EXPECT_EQ(word, std::to_string(plies / 2 + 1) + ".") << o.moves;
        continue;
      }
      Move move;
      ASSERT_TRUE(FindSanMove(word.c_str(), move)) << word << " in " << o.moves;
      char san[SAN_SIZE];
      WriteSanMove(move, san);
      EXPECT_EQ(word, san) << "the SAN of the move, as PGN writes it, in " << o.moves;
      MakeMove(move);
      plies++;
    }
    EXPECT_EQ(plies, 6) << o.moves;
    char fen[FEN_SIZE];
    WriteFen(fen);
    std::istringstream fields(fen);
    std::string placement, side, castling, enPassant;
    fields >> placement >> side >> castling >> enPassant;
    ends.insert(placement + " " + side + " " + castling + " " + enPassant);
  }
  EXPECT_EQ(ends.size(), 4u) << "every opening ends in a position of its own";
  std::vector<int> scores = AnnotatedScores(pgn);
  ASSERT_EQ(scores.size(), 4u);
  for (int score : scores) EXPECT_LE(abs(score), 70);
}

TEST(Openings, RepeatsForTheSameArgumentsAndVariesWithTheSeed) {
  int a = -1, b = -1, c = -1;
  std::string first = RunOpenings("--count 3 --seed 11", &a), again = RunOpenings("--count 3 --seed 11", &b),
              other = RunOpenings("--count 3 --seed 12", &c);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 0);
  ASSERT_EQ(c, 0);
  EXPECT_EQ(ReadOpenings(first).size(), 3u);
  EXPECT_EQ(first, again);
  std::vector<Opening> mine = ReadOpenings(first), others = ReadOpenings(other);
  ASSERT_EQ(others.size(), 3u);
  bool differ = false;
  for (size_t i = 0; i < mine.size(); i++) differ |= mine[i].moves != others[i].moves;
  EXPECT_TRUE(differ) << "another seed plays other moves";
}

// With one line to choose from every try plays the same moves, so a second opening never comes.
TEST(Openings, FailsWhenTheOpeningsCannotDiffer) {
  int status = -1;
  std::string pgn = RunOpenings("--count 2 --plies 2 --lines 1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadOpenings(pgn).size(), 1u) << pgn;
}

TEST(Openings, RefusesBadArguments) {
  const char *const cases[] = {"--count 0", "--plies 0", "--plies 41", "--lines 0", "--margin -1",
                               "--max-score -5", "--bogus 1", "--count"};
  for (const char *args : cases) {
    int status = -1;
    std::string out = RunOpenings(args, &status);
    EXPECT_EQ(status, 2) << args;
    EXPECT_EQ(out, "") << args;
  }
}

// The SAN of moves that need more than a piece and a square: a file or rank telling two
// pieces apart, a capture by a pawn, en passant, castling, promotions and check or mate marks.
TEST(Openings, WritesTheSanOfAMove) {
  struct Case {
    const char *fen, *from, *to;
    Piece promotion;
    const char *san;
  } const cases[] = {
      {"startpos", "g1", "f3", QUEEN, "Nf3"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "g1", QUEEN, "O-O"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "c1", QUEEN, "O-O-O"},
      {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1", "d1", QUEEN, "Rad1"},
      {"4k3/8/8/8/8/R7/8/R3K3 w Q - 0 1", "a1", "a2", QUEEN, "R1a2"},
      {"4k3/8/8/8/8/2N1N3/8/4K3 w - - 0 1", "e3", "d5", QUEEN, "Ned5"},
      {"4k3/4N3/8/8/8/2N1N3/8/4K3 w - - 0 1", "e3", "d5", QUEEN, "Ne3d5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", QUEEN, "exd6"},
      {"7k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", QUEEN, "b8=Q+"},
      {"7k/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "b8", KNIGHT, "b8=N"},
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a8", QUEEN, "Ra8#"},
  };
  InitBoardForTests();
  for (const Case &c : cases) {
    SetUpPosition(c.fen);
    char san[SAN_SIZE];
    WriteSanMove(FindMove(c.from, c.to, c.promotion), san);
    EXPECT_STREQ(san, c.san) << c.fen << " " << c.from << c.to;
    Move found;
    EXPECT_TRUE(FindSanMove(san, found)) << san;
  }
}
