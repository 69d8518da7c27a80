// The material survey before the engine's searches: the piece-count report and the drawish
// material that makes the engine offer a draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

// One piece type of the report: the two count lines and the verdict with its rule length.
struct ReportPart {
  const char *white, *black, *verdict;
  size_t rule;
};

// The 25 report lines for five parts, each verdict between two rules of underscores.
static std::vector<std::string> ReportLines(const ReportPart (&parts)[5]) {
  std::vector<std::string> lines;
  for (const ReportPart &p : parts) {
    lines.push_back(p.white);
    lines.push_back(p.black);
    lines.push_back(std::string(p.rule, '_'));
    lines.push_back(p.verdict);
    lines.push_back(std::string(p.rule, '_'));
  }
  return lines;
}

// The report lines of the first survey in the output, from the white pawn count on.
static std::vector<std::string> FirstReport(const std::string &out) {
  std::vector<std::string> lines = SplitLines(out);
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].compare(0, 18, "no of white pawns ") == 0)
      return std::vector<std::string>(lines.begin() + (long)i,
                                      lines.begin() + (long)std::min(lines.size(), i + 25));
  return {};
}

TEST(MaterialSurvey, ReportShowsCountsAndVerdictsFramedByRules) {
  static const ReportPart start[5] = {
      {"no of white pawns   on board is 8", "no of black pawns   on board is 8",
       "white & black have equal no of pawns", 36},
      {"no of white knights on board is 2", "no of black knights on board is 2",
       "white & black have equal no of knights", 38},
      {"no of white bishops on board is 2", "no of black bishops on board is 2",
       "white & black have equal no of bishops", 38},
      {"no of white rooks   on board is 2", "no of black rooks   on board is 2",
       "white & black have equal no of rooks", 36},
      {"no of white queens  on board is 1", "no of black queens  on board is 1",
       "white & black have equal no of queens", 37},
  };
  static const ReportPart uneven[5] = {
      {"no of white pawns   on board is 2", "no of black pawns   on board is 1",
       "white has more pawns than black", 31},
      {"no of white knights on board is 0", "no of black knights on board is 2",
       "black has more knights than white", 33},
      {"no of white bishops on board is 1", "no of black bishops on board is 1",
       "white & black have equal no of bishops", 38},
      {"no of white rooks   on board is 1", "no of black rooks   on board is 0",
       "white has more rooks than black", 31},
      {"no of white queens  on board is 0", "no of black queens  on board is 1",
       "black has more queens than white", 32},
  };
  const std::string ini = "*show_material_dif 1\n";
  std::string out = RunSession("sd 1\ne2e4\n", ini);
  EXPECT_EQ(FirstReport(out), ReportLines(start)) << out;
  out =
      RunSession(EditLines("Kg1 Pa2 Pb2 Rh1 Bf1", "Kg8 Pa7 Nb8 Nc8 Qd8 Be8") + "sd 1\nb2b3\n", ini);
  EXPECT_EQ(FirstReport(out), ReportLines(uneven)) << out;
}

// The report comes before every engine search but the first of the game, and only when the
// settings ask for it. Here the engine plays White and searches three times.
TEST(MaterialSurvey, RunsBeforeEverySearchButTheFirst) {
  struct Case {
    const char *ini;
    int reports;
  };
  static const Case cases[] = {
      {"*show_material_dif 1\n", 2}, {"", 0}, {"*show_material_dif 0\n", 0}};
  for (const Case &c : cases) {
    std::string out = RunSession("sd 1\ngo\ne7e5\nb8c6\n", c.ini);
    EXPECT_EQ(CountLinesStartingWith(out, "move "), 3) << out;
    EXPECT_EQ(CountLines(out, "no of white pawns   on board is 8"), c.reports) << c.ini << out;
    EXPECT_EQ(CountLines(out, "white & black have equal no of queens"), c.reports) << c.ini;
  }
}

// Two pieces besides the kings make the material drawish when they are both rooks, White's
// rook and Black's bishop, or two knights; the engine (Black) then offers a draw with its move.
TEST(MaterialSurvey, DrawishMaterialMakesTheEngineOfferADraw) {
  struct Case {
    const char *white, *black;
    bool offer;
  };
  static const Case cases[] = {
      {"Ka1 Rc1", "Kh8 Rh7", true},      {"Ka1 Rc1", "Kh8 Bh7", true},
      {"Ka1 Bc1", "Kh8 Rh7", false},     {"Ka1 Nc1 Nd1", "Kh8", true},
      {"Ka1", "Kh8 Nf6 Ng6", true},      {"Ka1 Nc1 Pd2", "Kh8", false},
      {"Ka1 Rc1 Rd1", "Kh8 Rh7", false},
  };
  for (const Case &c : cases) {
    std::string out =
        RunSession(EditLines(c.white, c.black) + "sd 1\na1a2\n", "*use_draw_offer 1\n");
    std::string where = std::string(c.white) + " / " + c.black;
    EXPECT_EQ(Contains(out, "\noffer draw\nmove "), c.offer) << where << "\n" << out;
    EXPECT_EQ(CountLines(out, "offer draw"), c.offer ? 1 : 0) << where;
  }
}
