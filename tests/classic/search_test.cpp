// The search in process: mates with their scores, draws inside the tree, the root list order
// after "?" or a spent budget, clean-up of lines and lists, and table moves that do not fit the
// position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/draw_rules.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/ordering.h"
#include "classic/path.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "classic/tree.h"
#include "engine/game.h"
#include "support.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"

TEST(Search, FindsMatesWithTheirMateScores) {
  struct Case {
    const char *fen;
    const char *move;
    int score;
  };
  static const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 9999},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 9997},
      {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", "c5c6", 9995},
  };
  for (const Case &c : cases) {
    SearchResult r = SearchPosition(c.fen, 8);
    EXPECT_EQ(r.score, c.score) << c.fen;
    EXPECT_EQ(MoveCoordinates(r.move), c.move) << c.fen;
    EXPECT_TRUE(Contains(r.output, "--> Shortest mate found, stop searching\n")) << r.output;
  }
}

TEST(Search, LostPositionStopsAfterTheIterationThatSeesTheMate) {
  // Black to move is mated next move whatever it does.
  SearchResult r = SearchPosition("k7/8/1K6/8/8/8/8/6R1 b - - 0 1", 6);
  EXPECT_LE(r.score, -9900);
  EXPECT_TRUE(Contains(r.output, "--> Best value loses, stop searching\n")) << r.output;
}

TEST(Search, MateAndStalemateAtTheRootReturnNoMove) {
  struct Case {
    const char *fen;
    SearchOutcome outcome;
    const char *lines;
  };
  static const Case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", SEARCH_MATED,
       "[Morvala] Mate\n0-1 {Black mates}\n"},
      {"k7/8/1Q6/8/8/8/8/4K3 b - - 0 1", SEARCH_STALEMATE,
       "[Morvala] Stalemate\n1/2-1/2 {Stalemate}\n"},
  };
  for (const Case &c : cases) {
    SearchResult r = SearchPosition(c.fen, 4, 123);
    EXPECT_EQ(r.move.from, 0) << c.fen;
    EXPECT_EQ(r.score, 123) << "the score is left alone";
    // The shell announces the result and waits in force mode.
    SetEngineMode(WHITE, 0);
    testing::internal::CaptureStdout();
    EndWithoutMove(r.outcome);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.lines);
    EXPECT_EQ(forceMode, 1);
    EXPECT_EQ(engineSide, BLACK);
  }
}

// A king in check by three pieces has no move, but no game leads there: the search refuses the
// position as impossible instead of calling it mate, for either side to move.
TEST(Search, MoreThanTwoCheckersAreRefusedAndNeverMate) {
  for (const char *fen : {"4r2k/8/8/8/1b6/3n4/8/4K3 w - - 0 1", "4k3/8/3N4/8/B7/8/8/4RK2 b - - 0 1"}) {
    SearchResult r = SearchPosition(fen, 4, 123);
    EXPECT_EQ(r.outcome, SEARCH_ILLEGAL_POSITION) << fen;
    EXPECT_EQ(r.move.from, 0) << fen;
    EXPECT_EQ(r.score, 123) << "the score is left alone";
    EXPECT_EQ(LinesStartingWith(r.output, "Error"),
              std::vector<std::string>{
                  "Error (illegal position): the side to move is in check by more than two pieces"})
        << fen << "\n" << r.output;
  }
}

TEST(Search, RepetitionScoresZeroWithoutProbingTheTable) {
  InitEngineForTests(16);
  SetUpPosition("startpos");
  startPly = 0;
  SetSearchPlyLimit();
  PlayLine("g1f3 g8f6 f3g1 f6g8");
  ASSERT_EQ(gamePly, 4);
  ResetSearchCounters();
  PathMove *line = nullptr;
  EXPECT_EQ(AlphaBeta(3, -16000, 16000, &line), 0);
  EXPECT_EQ(leafNodes, 1u);
  EXPECT_EQ(ttReads, 0u);
  EXPECT_EQ(line, nullptr);
}

TEST(Search, FiftyMoveRuleDrawsAfterHundredQuietPlies) {
  // White is a rook up and has a pawn move that starts a new count, so a real search does not
  // score 0 here.
  for (int plies : {99, 100}) {
    InitEngineForTests(16);
    SetUpPosition("4k3/8/8/8/8/8/P7/R3K3 w - - 0 1");
    HashKey key = hashKeyHistory[0];
    for (int p = 0; p < plies; p++) {
      hashKeyHistory[p] = HashKey{(uint32_t)p + 1, 0xABCDEFu};  // no earlier position repeats
      lastIrreversiblePly[p] = 0;
      enPassantSquare[p] = NO_EN_PASSANT;
      castlingRights[p] = 0;
    }
    gamePly = (uint16_t)plies;
    movesRecorded = (uint16_t)plies;
    hashKeyHistory[plies] = key;
    lastIrreversiblePly[plies] = 0;
    enPassantSquare[plies] = NO_EN_PASSANT;
    castlingRights[plies] = 0;
    startPly = gamePly;
    SetSearchPlyLimit();
    ResetSearchCounters();
    PathMove *line = nullptr;
    testing::internal::CaptureStdout();
    int16_t v = AlphaBeta(2, -16000, 16000, &line);
    testing::internal::GetCapturedStdout();
    ReleasePath(line);
    EXPECT_EQ(IsDrawn(searchRootPly), plies == 100);
    if (plies == 100) {
      EXPECT_EQ(v, 0);
      EXPECT_EQ(leafNodes, 1u);
    } else {
      EXPECT_GT(v, 300) << "99 plies are not yet a draw";
    }
  }
}

TEST(Search, MoveNowAndSpentBudgetPlayTheFirstOrderedRootMove) {
  const char *fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
  InitEngineForTests(16);
  SetUpPositionWithTables(fen);
  MoveList list;
  GenerateMoves(list);
  ClearHistory();
  lastMoveTo = 0;
  SortRootMoves(list.moves, list.count);
  Move first = list.moves[0];
  ReleaseMoveList(list);

  InitEngineForTests(16);
  SetUpPosition(fen);
  SearchRequest request = DepthOnlyRequest(10);
  request.output = XboardSearchOutput(false);
  request.post = true;
  request.moveNow = true;
  Move move;
  int16_t score = 77;
  testing::internal::CaptureStdout();
  SearchBestMove(request, move, score);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(IsSameMove(move, first));
  EXPECT_EQ(score, 0) << "a move-now search scores 0";
  EXPECT_EQ(SplitLines(out).size(), 2u) << "one empty line, one thinking line at depth 1:\n" << out;
  EXPECT_TRUE(Contains(out, "\n 1 0 ")) << out;

  InitEngineForTests(16);
  SetUpPosition(fen);
  request = DepthOnlyRequest(10);
  request.output = XboardSearchOutput(false);
  request.budgetMs = 0;
  score = 77;
  testing::internal::CaptureStdout();
  SearchBestMove(request, move, score);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(IsSameMove(move, first));
  EXPECT_EQ(score, 77) << "no iteration ran";
  EXPECT_EQ(nodeCount, 1u);
  EXPECT_EQ(interiorNodes, 1u);
  EXPECT_EQ(leafNodes, 0u);
  EXPECT_EQ(quiescenceNodes, 0u);
}

TEST(Search, ReleasesEveryLineAndListItAllocated) {
  static const char *fens[] = {
      "startpos",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  for (const char *fen : fens) {
    InitEngineForTests(16);
    SetUpPosition(fen);
    uint16_t paths = pathMovesAllocated, lists = moveListsAllocated;
    HashKey key = hashKeyHistory[gamePly];
    uint8_t before[BOARD_CELLS];
    memcpy(before, board, sizeof board);
    Move move = SearchSetUpPosition(4).move;
    EXPECT_EQ(pathMovesAllocated, paths) << fen;
    EXPECT_EQ(moveListsAllocated, lists) << fen;
    EXPECT_EQ(memcmp(before, board, sizeof board), 0) << fen;
    EXPECT_TRUE(IsSameKey(key, hashKeyHistory[gamePly])) << fen;
    EXPECT_TRUE(IsLegalMove(move)) << fen;
  }
}

TEST(Search, SameSearchTwiceGivesTheSameNodeCount) {
  const char *fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  SearchResult a = SearchPosition(fen, 4);
  uint32_t nodes = nodeCount;
  SearchResult b = SearchPosition(fen, 4);
  EXPECT_EQ(nodeCount, nodes);
  EXPECT_TRUE(IsSameMove(a.move, b.move));
  EXPECT_EQ(a.score, b.score);
}

TEST(Search, TableMovesThatDoNotFitThePositionNeverReachMakeMove) {
  // White has neither castling rights nor a rook on h1, and a bishop stands on f1: a castling
  // move taken from a colliding entry would wreck the position. Such entries are planted for the
  // root and for every position after one White move.
  const char *fen = "4k3/pppppppp/8/8/8/8/PPPPPPPP/4KB2 w - - 0 1";
  InitEngineForTests(16);
  SetUpPosition(fen);
  Move castle = {E1, G1, 0, 0, FLAG_SHORT_CASTLING};
  Move pawnJump = {MakeSquare(1, 2), MakeSquare(1, 5), 0, 0, 0};  // passes the sanity test, but no piece moves like that
  StoreTable(0, BOUND_UPPER, 0, castle, 1, 0);
  MoveList list;
  GenerateMoves(list);
  for (int i = 0; i < list.count; i++) {
    MakeMove(list.moves[i]);
    Move blackCastle = {E8, G8, 0, 0, FLAG_SHORT_CASTLING};
    StoreTable(0, BOUND_UPPER, 0, i % 2 ? blackCastle : Move{MakeSquare(1, 7), MakeSquare(1, 4), 0, 0, 0}, 1, 1);
    UnmakeMove();
  }
  ReleaseMoveList(list);
  EXPECT_FALSE(IsLegalMove(castle));
  EXPECT_FALSE(IsLegalMove(pawnJump));

  uint8_t before[BOARD_CELLS];
  memcpy(before, board, sizeof board);
  HashKey key = hashKeyHistory[gamePly];
  int32_t material[2] = {materialSum[0], materialSum[1]};
  SearchResult r = SearchSetUpPosition(3, 0, 0);  // no thinking lines
  EXPECT_EQ(memcmp(before, board, sizeof board), 0);
  EXPECT_TRUE(IsSameKey(key, hashKeyHistory[gamePly]));
  EXPECT_EQ(materialSum[0], material[0]);
  EXPECT_EQ(materialSum[1], material[1]);
  EXPECT_TRUE(BoardIsConsistent());
  EXPECT_TRUE(IsLegalMove(r.move));
  EXPECT_GT(illegalTtMoves, 0u);
  EXPECT_TRUE(Contains(r.output, "# Error (illegal moves): ")) << r.output;
}
