// Legal move generation on hand-made positions: generation order, promotions, en passant and
// its rank pin, castling through attacked squares, evasions, pins, the capture generator, the
// quiet generator and the no-legal-move test.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_gen.h"
#include "support.h"

// "e7e8q/32": squares, promotion letter, "x" and the captured code, "/" and the flags.
static std::string MoveName(const Move &m) {
  // Has to run while the mover is still the side to move, since the colour bit of the promotion
  // piece is checked against sideToMove. Captured pieces appear as plain codes with the colour in
  // the lowest bit, so a Black pawn reads x2 and a White one x3.
  std::string text = MoveCoordinates(m);
  if (m.promotion && (m.promotion & 1) != sideToMove) text += "(wrong colour)";
  if (m.captured) text += "x" + std::to_string(m.captured);
  if (m.flags) text += "/" + std::to_string(m.flags);
  return text;
}

// Keeps the list's order and puts one blank between moves, none at the ends. An empty list gives
// an empty text, which the tests rely on to recognise mate and stalemate.
static std::string ListText(const MoveList &list) {
  std::string text;
  for (int i = 0; i < list.count; i++) text += (i ? " " : "") + MoveName(list.moves[i]);
  return text;
}

// The lists a test asks for: the full list, the capture list, the quiet list.
enum ListKind { FULL_LIST, CAPTURE_LIST, QUIET_LIST };

// The text of a generated list; the list has no storage exactly when it is empty.
static std::string GeneratedList(ListKind kind) {
  MoveList list;
  if (kind == CAPTURE_LIST) {
    GenerateCaptures(list);
  } else if (kind == QUIET_LIST) {
    GenerateQuiets(list);
  } else {
    GenerateMoves(list);
  }
  // The text is built before the release, because the moves are gone afterwards. The release
  // itself matters to the callers, which expect moveListsAllocated to be back at 0.
  std::string text = ListText(list);
  EXPECT_EQ(list.moves == nullptr, list.count == 0);
  ReleaseMoveList(list);
  return text;
}

static std::string FullList() { return GeneratedList(FULL_LIST); }
static std::string CaptureList() { return GeneratedList(CAPTURE_LIST); }
static std::string QuietList() { return GeneratedList(QUIET_LIST); }

// The full list without its captures and promotions, in its order.
static std::string QuietPartOfFullList() {
  // Filters by flag bits, so en passant (24 = 16 + 8) drops out through its capture bit, while
  // double steps (1) and castling (4) stay. It runs the full generator and therefore raises
  // generatorCalls, so a caller checking that counter must do so first.
  MoveList list;
  GenerateMoves(list);
  std::string text;
  for (int i = 0; i < list.count; i++)
    if (!(list.moves[i].flags & (FLAG_CAPTURE | FLAG_PROMOTION))) text += (text.empty() ? "" : " ") + MoveName(list.moves[i]);
  ReleaseMoveList(list);
  return text;
}

// The moves of a list text, sorted.
static std::vector<std::string> SortedMoves(const std::string &text) {
  // Reading word by word skips surplus blanks, so two list texts can be joined with a blank even
  // when one of them is empty.
  std::vector<std::string> moves;
  std::istringstream words(text);
  for (std::string w; words >> w;) moves.push_back(w);
  std::sort(moves.begin(), moves.end());
  return moves;
}

struct ListCase {
  const char *what;
  const char *fen;
  const char *line;  // moves played first
  // The exact text expected, order included. Null is used in the quiet-list test alone and skips
  // the comparison with a fixed text.
  const char *moves;
};

TEST(MoveGen, FullListsComeInGenerationOrder) {
  // The missing en-passant moves are the subtle cases. With the king on e5, a rook on a5 and pawns
  // on c5 and d5, d5xc6 takes both pawns off the rank at once and opens it to the rook. Two pieces
  // stand between king and rook, so neither counts as pinned and the move needs a test of its own.
  // With a bishop on a5 the rank is no danger and the move is expected.
  static const ListCase cases[] = {
      {"start position: knights, then pawns a to h", "startpos", "",
       "b1c3 b1a3 g1h3 g1f3 a2a3 a2a4/1 b2b3 b2b4/1 c2c3 c2c4/1 d2d3 d2d4/1 e2e3 e2e4/1 f2f3 "
       "f2f4/1 g2g3 g2g4/1 h2h3 h2h4/1"},
      {"promotions come as queen, knight, rook, bishop", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "",
       "a1a2 a1b1 a1b2 e7e8q/32 e7e8n/32 e7e8r/32 e7e8b/32"},
      {"a pawn on a7 pushes and takes the rook on b8, promoting", "1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "",
       "a1a2 a7a8q/32 a7a8n/32 a7a8r/32 a7a8b/32 a7b8qx16/48 a7b8nx16/48 a7b8rx16/48 a7b8bx16/48"},
      {"en passant after the double step d7-d5", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5",
       "e1e2 e1f1 e1d1 e1f2 e1d2 e5e6 e5d6x2/24"},
      {"en passant that empties the king's rank towards a rook is missing",
       "4k3/2p5/8/r2PK3/8/8/8/8 b - - 0 1", "c7c5", "e5e6 e5e4 e5f5 e5f6 e5d6 e5f4 d5d6"},
      {"the same towards a rook on the h-file", "3k4/5p2/8/3KP2r/8/8/8/8 b - - 0 1", "f7f5",
       "d5d6 d5d4 d5c5 d5e6 d5c6 d5c4 e5e6"},
      {"the same with a bishop on a5 is generated", "4k3/2p5/8/b2PK3/8/8/8/8 b - - 0 1", "c7c5",
       "e5e6 e5e4 e5f5 e5f6 e5d6 e5f4 d5d6 d5c6x2/24"},
      {"no short castling while a rook covers f1", "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "",
       "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1 e1e2 e1d1 e1d2"},
      {"long castling while only b1 is attacked", "4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", "",
       "a1a2 a1a3x4/16 a1b1 a1c1 a1d1 e1e2 e1f1 e1d1 e1f2 e1d2 e1c1/4"},
      {"check by a knight: captures of the knight, then king moves",
       "4k3/8/8/8/8/R2n4/4P3/1B2K2R w K - 0 1", "", "e2d3x4/16 b1d3x4/16 a3d3x4/16 e1f1 e1d1 e1d2"},
      {"check along a rank: interpositions with a double and a single step, then king moves",
       "8/8/8/8/K6r/3P4/2P5/7k w - - 0 1", "", "c2c4/1 d3d4 a4a5 a4a3 a4b5 a4b3"},
      {"check by a bishop: captures, interpositions in order from the king, king moves",
       "4k3/1R6/8/8/1b6/P7/2P5/1N2K3 w - - 0 1", "",
       "a3b4x8/16 b7b4x8/16 b1d2 c2c3 b1c3 e1e2 e1f1 e1d1 e1f2"},
      {"double check: king moves only, no castling", "4r2k/8/8/7B/8/5n2/8/R3K2R w KQ - 0 1", "",
       "e1f1 e1d1 e1f2"},
      {"a rook pinned on the file moves along it only", "4r2k/8/8/b7/8/8/3NR3/4K3 w - - 0 1", "",
       "e2e3 e2e4 e2e5 e2e6 e2e7 e2e8x16/16 e1f1 e1d1 e1f2"},
      {"a pinned knight and a bishop pinned on a file have no moves",
       "4r2k/8/8/b7/8/8/3NB3/4K3 w - - 0 1", "", "e1f1 e1d1 e1f2"},
      {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", ""},
      {"stalemate", "k7/8/1Q6/8/8/8/8/4K3 b - - 0 1", "", ""},
  };
  InitBoardForTests();
  for (const ListCase &c : cases) {
    SetUpLine(c.fen, c.line);
    // Both counters run on from case to case, so the checks compare with the values before the
    // call. Mate and stalemate still count as one call but add no moves.
    uint32_t calls = generatorCalls, generated = movesGenerated;
    std::string moves = FullList();
    EXPECT_EQ(moves, c.moves) << c.what;
    EXPECT_EQ(generatorCalls, calls + 1) << c.what;
    // Moves are separated by single blanks, so there is one more move than blanks; the empty text
    // needs its own branch or it would count as one move.
    int count = moves.empty() ? 0 : 1 + (int)std::count(moves.begin(), moves.end(), ' ');
    EXPECT_EQ(movesGenerated, generated + (uint32_t)count) << c.what;
    EXPECT_EQ(moveListsAllocated, 0) << c.what;
  }
}

// The reset at the start of a search clears the generator's counters with the search's own.
TEST(MoveGen, SearchCounterResetClearsTheGeneratorCounters) {
  InitBoardForTests();
  SetUpPosition("startpos");
  std::string moves = FullList();
  ASSERT_FALSE(moves.empty());
  ASSERT_GT(generatorCalls, 0u);
  // The start position has 20 legal moves. At least 20 is asked for, not exactly 20, because
  // earlier calls may already have added to the counter.
  ASSERT_GE(movesGenerated, 20u);
  ResetGeneratorCounters();
  EXPECT_EQ(generatorCalls, 0u);
  EXPECT_EQ(movesGenerated, 0u);
}

struct PinCase {
  const char *what;
  const char *fen;
  const char *square;  // a piece of the side to move
  // The step from the king towards the pinner, or 0 for a free piece. One rank up is 16 and one
  // file to the right is 1.
  int pin;
};

TEST(MoveGen, PinsAreTheStepFromTheKing) {
  // Diagonal steps combine the two: from e1 through d2 to a5 is 16 - 1 = 15, and from e8 through
  // f7 to h5 is -16 + 1 = -15. A queen on d1 pinned from a1 gives -1. The zero cases cover the
  // ways a line fails to pin: a second piece on it, a slider that does not move that way, or a
  // piece of the same side at its end.
  static const PinCase cases[] = {
      {"bishop on e2 pinned by a rook on e8", "4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", 16},
      {"knight on d2 pinned by a bishop on a5", "4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", "d2", 15},
      {"Black knight on f7 pinned by a queen on h5", "4k3/5n2/8/7Q/8/8/8/4K3 b - - 0 1", "f7", -15},
      {"queen on d1 pinned along the rank by a rook on a1", "4k3/8/8/8/8/8/8/r2QK3 w - - 0 1", "d1", -1},
      {"two pieces between king and rook: the first is free", "4r2k/8/8/8/4B3/8/4N3/4K3 w - - 0 1", "e2", 0},
      {"two pieces between king and rook: the second is free", "4r2k/8/8/8/4B3/8/4N3/4K3 w - - 0 1", "e4", 0},
      {"a rook does not pin along a diagonal", "4k3/8/8/r7/8/8/3N4/4K3 w - - 0 1", "d2", 0},
      {"an own piece behind does not pin", "4k3/8/8/B7/8/8/3N4/4K3 w - - 0 1", "d2", 0},
  };
  InitBoardForTests();
  for (const PinCase &c : cases) {
    SetUpPosition(c.fen);
    ComputePinsAndChecks();
    EXPECT_EQ(pinDirection[SquareNamed(c.square)], c.pin) << c.what;
    EXPECT_EQ(nrCheckers, 0) << c.what;
  }
}

// The order and the step of each entry are fixed here. A slider carries the step from the king
// towards it, 16 from e1 to e8, and a knight has 0 because no square lies between it and the king
// where a piece could interpose.
TEST(MoveGen, CheckersAreListedSlidersFirst) {
  InitBoardForTests();
  SetUpPosition("4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1");
  ComputePinsAndChecks();
  ASSERT_EQ(nrCheckers, 2);
  EXPECT_EQ(checkers[0].square, SquareNamed("e8"));
  EXPECT_EQ(checkers[0].step, 16);
  EXPECT_EQ(checkers[1].square, SquareNamed("f3"));
  EXPECT_EQ(checkers[1].step, 0);

  // Three checkers only arise in set-up positions: reported, no moves, and the counters of the
  // full generator stay as they were.
  SetUpPosition("4r2k/8/8/8/1b6/3n4/8/4K3 w - - 0 1");
  uint32_t calls = generatorCalls, generated = movesGenerated;
  testing::internal::CaptureStdout();
  MoveList full, captures;
  // Each of the three calls finds the three checkers by itself and prints one line, hence the same
  // line three times in the captured output. The lists come back without storage, so there is
  // nothing to release.
  GenerateMoves(full);
  GenerateCaptures(captures);
  bool none = HasNoLegalMove();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Error (times in check): 3\nError (times in check): 3\nError (times in check): 3\n");
  EXPECT_EQ(full.count, 0);
  EXPECT_EQ(full.moves, nullptr);
  EXPECT_EQ(captures.count, 0);
  EXPECT_EQ(captures.moves, nullptr);
  EXPECT_TRUE(none);
  EXPECT_EQ(nrCheckers, 3);
  // Unlike checkmate, which still counts as a call of the full generator, a position with three
  // checkers leaves both counters alone.
  EXPECT_EQ(generatorCalls, calls);
  EXPECT_EQ(movesGenerated, generated);
  EXPECT_EQ(moveListsAllocated, 0);
}

// Out of check the list is limited to captures and promotions. In check it holds all evasions, so
// the two check cases expect the same text as the full list does for those positions.
TEST(MoveGen, CaptureListHoldsCapturesAndPromotionsOrAllEvasions) {
  // The pinned queen on e2 could reach the pawns on d3 and f3 but may not leave the file, so e2e8
  // is all that remains. In the king's case the knight on d1 is undefended, while the bishop on f1
  // is covered by the rook on f8.
  static const ListCase cases[] = {
      {"start position: nothing to take", "startpos", "", ""},
      {"promotions by pushing come before promotions by capturing", "k6r/6P1/8/8/8/8/8/K7 w - - 0 1",
       "", "g7g8q/32 g7g8n/32 g7g8r/32 g7g8b/32 g7h8qx16/48 g7h8nx16/48 g7h8rx16/48 g7h8bx16/48"},
      {"a queen pinned on the file takes the pinner and nothing on the diagonals",
       "4r2k/8/8/8/8/3p1p2/4Q3/4K3 w - - 0 1", "", "e2e8x16/16"},
      {"the king takes an undefended piece but not a defended one", "4kr2/8/8/8/8/8/8/3nKb2 w - - 0 1",
       "", "e1d1x4/16"},
      {"en passant is a capture", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5", "e5d6x2/24"},
      {"in check the list holds every evasion, quiet ones included", "8/8/8/8/K6r/3P4/2P5/7k w - - 0 1",
       "", "c2c4/1 d3d4 a4a5 a4a3 a4b5 a4b3"},
      {"in double check the quiet king moves too", "4r2k/8/8/7B/8/5n2/8/R3K2R w KQ - 0 1", "",
       "e1f1 e1d1 e1f2"},
  };
  InitBoardForTests();
  for (const ListCase &c : cases) {
    SetUpLine(c.fen, c.line);
    uint32_t calls = generatorCalls;
    EXPECT_EQ(CaptureList(), c.moves) << c.what;
    EXPECT_EQ(generatorCalls, calls) << c.what << ": the capture generator is not counted";
    EXPECT_EQ(moveListsAllocated, 0) << c.what;
  }
}

TEST(MoveGen, QuietListHoldsTheMovesThatNeitherCaptureNorPromote) {
  // The moves of a null list are not fixed here, only the properties below.
  static const ListCase cases[] = {
      {"start position: every move is quiet", "startpos", "",
       "b1c3 b1a3 g1h3 g1f3 a2a3 a2a4/1 b2b3 b2b4/1 c2c3 c2c4/1 d2d3 d2d4/1 e2e3 e2e4/1 f2f3 "
       "f2f4/1 g2g3 g2g4/1 h2h3 h2h4/1"},
      {"promotions by a push are no quiet moves", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "", "a1a2 a1b1 a1b2"},
      {"nor promotions by a capture", "1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "", "a1a2"},
      {"en passant is no quiet move", "4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5",
       "e1e2 e1f1 e1d1 e1f2 e1d2 e5e6"},
      {"long castling while only b1 is attacked", "4k3/8/8/8/8/n7/8/R3K3 w Q - 0 1", "",
       "a1a2 a1b1 a1c1 a1d1 e1e2 e1f1 e1d1 e1f2 e1d2 e1c1/4"},
      {"a rook pinned on the file moves along it only", "4r2k/8/8/b7/8/8/3NR3/4K3 w - - 0 1", "",
       "e2e3 e2e4 e2e5 e2e6 e2e7 e1f1 e1d1 e1f2"},
      {"check by a knight: the king's steps", "4k3/8/8/8/8/R2n4/4P3/1B2K2R w K - 0 1", "",
       "e1f1 e1d1 e1d2"},
      {"check by a bishop: interpositions, then the king's steps", "4k3/1R6/8/8/1b6/P7/2P5/1N2K3 w - - 0 1",
       "", "b1d2 c2c3 b1c3 e1e2 e1f1 e1d1 e1f2"},
      {"double check: the king's steps", "4r2k/8/8/7B/8/5n2/8/R3K2R w KQ - 0 1", "", "e1f1 e1d1 e1f2"},
      {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", ""},
      {"Kiwipete, both castlings and quiet checks", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "", nullptr},
      {"Kiwipete, Black to move", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", "",
       nullptr},
      {"promotions both ways on b-file and g-file", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
       "", nullptr},
      {"a promotion by capture and a pinned knight", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "",
       nullptr},
      {"en passant on f6", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "", nullptr},
      {"rook endgame with pawns", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", nullptr},
      {"in check by a queen: the king steps away or takes it", "4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1", "", "e1f1"},
  };
  InitBoardForTests();
  for (const ListCase &c : cases) {
    SCOPED_TRACE(c.what);
    SetUpLine(c.fen, c.line);
    // Compared right after QuietList, before QuietPartOfFullList and FullList run the counted
    // generator and raise the number.
    uint32_t calls = generatorCalls;
    std::string quiets = QuietList();
    if (c.moves) {
      EXPECT_EQ(quiets, c.moves);
    }
    EXPECT_EQ(generatorCalls, calls) << "the quiet generator is not counted";
    // In check or not, the quiet part of the full list in its order; out of check, the captures
    // and promotions make up the rest of it, every move once.
    EXPECT_EQ(quiets, QuietPartOfFullList());
    // The generators above have set nrCheckers for this position. In check the capture list
    // already contains the quiet evasions, so joining it with the quiet list would name those
    // moves twice and the comparison would fail.
    if (nrCheckers == 0) {
      // Sorted because the full list mixes the two kinds: a rook's capture a1a3 stands between its
      // quiet moves a1a2 and a1b1. Repeated moves are kept by the sort, so a move found in both
      // lists shows up as a difference.
      EXPECT_EQ(SortedMoves(quiets + " " + CaptureList()), SortedMoves(FullList()));
    }
    EXPECT_EQ(moveListsAllocated, 0);
  }
}

struct NoMoveCase {
  const char *what;
  const char *fen;
  bool noMove;
  // The number of checkers that HasNoLegalMove should leave in nrCheckers; it tells mate from
  // stalemate when no move exists.
  int checkers;
};

TEST(MoveGen, NoLegalMoveTestAgreesWithTheGenerator) {
  // Most cases leave a single way out, so a test that forgets one kind of move would report mate
  // or stalemate. With the king on a4 and a rook on h4, c2-c4 is the one block. With the king on
  // a7 and a rook on h7, the pawn on c5 is two ranks short of c7, and a double step from there
  // must not be counted. The last two differ by the bishop on f1, which defends the queen on g2.
  static const NoMoveCase cases[] = {
      {"start position", "startpos", false, 0},
      {"checkmate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, 1},
      {"stalemate", "k7/8/1Q6/8/8/8/8/4K3 b - - 0 1", true, 0},
      {"only en passant, king on another rank", "K7/2k5/1b2n3/3pP3/8/8/8/8 w - d6 0 1", false, 0},
      {"only en passant, king on the rank behind a pawn", "8/2n5/2k1b3/K1ppP3/8/2n5/8/8 w - d6 0 1",
       false, 0},
      {"only a double step blocks the check", "7k/8/pp6/8/K6r/8/2Pn4/2b5 w - - 0 1", false, 1},
      {"a pawn on the fifth rank cannot block on the seventh", "7r/K6r/8/2P5/1nn5/8/8/7k w - - 0 1",
       true, 1},
      {"only the king's capture of the checker", "7k/8/8/8/8/8/6q1/7K w - - 0 1", false, 1},
      {"the checker defended: mate", "7k/8/8/8/8/8/6q1/5b1K w - - 0 1", true, 1},
  };
  InitBoardForTests();
  for (const NoMoveCase &c : cases) {
    SetUpPosition(c.fen);
    EXPECT_EQ(HasNoLegalMove(), c.noMove) << c.what;
    // Checked before FullList, which works out the checkers anew and would hide a wrong value left
    // by HasNoLegalMove.
    EXPECT_EQ(nrCheckers, c.checkers) << c.what;
    std::string moves = FullList();
    EXPECT_EQ(moves.empty(), c.noMove) << c.what << ": " << moves;
  }
}

// Edit mode can leave a colour without a king. With its only pawn blocked it has no move, and
// the tests must not look at the squares around a king it does not have.
TEST(MoveGen, ColourWithoutAKingAndNoMoves) {
  InitBoardForTests();
  ResetBoard();
  // MakeSquare takes file, then rank, both from 1, so the White pawn goes to e4 and the Black one
  // to e5 in front of it. Nothing stands on d5 or f5, so it has no capture either. The Black king
  // on h8 could move, so the results below hold for White to move.
  ASSERT_TRUE(PlacePiece(WHITE | PAWN, MakeSquare(5, 4)));
  ASSERT_TRUE(PlacePiece(BLACK | PAWN, MakeSquare(5, 5)));
  ASSERT_TRUE(PlacePiece(BLACK | KING, MakeSquare(8, 8)));
  EXPECT_TRUE(HasNoLegalMove());
  // Without a king there is nothing to attack, so the number of checkers must be 0, not a value
  // left from another position.
  EXPECT_EQ(nrCheckers, 0);
  EXPECT_EQ(FullList(), "");
  EXPECT_EQ(CountLegalMoves(), 0);
  MoveList captures;
  GenerateCaptures(captures);
  EXPECT_EQ(captures.count, 0);
  ReleaseMoveList(captures);
  EXPECT_TRUE(BoardIsConsistent());
}
