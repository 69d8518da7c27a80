// Move ordering: the tree's heaps against the root's sort over small move trees, recaptures
// first, history counts between moves that rank equal otherwise, and the history bonus.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "support.h"

namespace {

// The plies of a tree walk below its position, and failures seen so far.
struct OrderWalk {
  const char *fen;
  std::vector<Move> path;
  int failures = 0;
  int nodes = 0;
};

void Fail(OrderWalk &w, const std::string &what) {
  if (++w.failures > 8) return;  // enough to find the fault; keep the log short
  std::string line;
  for (const Move &m : w.path) line += MoveCoordinates(m) + " ";
  ADD_FAILURE() << what << " after [" << line << "] from " << w.fen;
}

// Counts from a fixed seed: a quarter are 0, so that moves tie on history and the piece-square
// gain decides, the rest spread over the whole 16 bits.
void FillHistory(uint32_t seed) {
  std::mt19937 random(seed);
  for (int c = 0; c < 2; c++)
    for (int from = 0; from < SQUARE_TABLE; from++)
      for (int to = 0; to < SQUARE_TABLE; to++) {
        uint32_t r = random();
        historyTable[c][from][to] = (r & 3) == 0 ? 0 : (uint16_t)(r >> 16);
      }
}

// The moves of a list in the order the tree's heap hands them out, ranked as AlphaBeta and
// Quiesce rank them (byKey: the history counts in the keys).
std::vector<Move> HeapOrder(const MoveList &list, bool byKey) {
  static OrderedMove ranked[MAX_MOVES];
  RankMoves(list.moves, list.count, ranked, byKey);
  BuildMoveHeap(ranked, list.count, byKey);
  std::vector<Move> order;
  int remaining = list.count;
  while (remaining > 0) order.push_back(PopBestMove(ranked, remaining, byKey));
  return order;
}

std::vector<Move> RootOrder(const MoveList &list) {
  std::vector<Move> order(list.moves, list.moves + list.count);
  SortRootMoves(order.data(), list.count);
  return order;
}

std::vector<std::string> Names(const std::vector<Move> &moves) {
  std::vector<std::string> names;
  for (const Move &m : moves) names.push_back(MoveCoordinates(m));
  return names;
}

// Both heaps hand out every move once, and at each place a move that ranks equal to the root
// sort's move there; the root sort puts no move before one that belongs in front of it.
void CheckHeapsAgainstRootSort(OrderWalk &w, const MoveList &list, const char *kind) {
  std::vector<Move> root = RootOrder(list);
  for (size_t i = 0; i + 1 < root.size(); i++)
    if (CompareMoves(root[i], root[i + 1]) == 1)
      Fail(w, std::string("root sort of the ") + kind + " puts " + MoveCoordinates(root[i]) + " before " +
                  MoveCoordinates(root[i + 1]));
  std::vector<std::string> generated = Names(root);
  std::sort(generated.begin(), generated.end());
  for (bool byKey : {false, true}) {
    std::vector<Move> heap = HeapOrder(list, byKey);
    std::vector<std::string> handedOut = Names(heap);
    std::sort(handedOut.begin(), handedOut.end());
    std::string variant = std::string(kind) + (byKey ? ", history in the keys" : ", history read live");
    if (handedOut != generated) {
      Fail(w, "heap of the " + variant + " does not hand out each move once");
      continue;
    }
    for (size_t i = 0; i < heap.size(); i++)
      if (CompareMoves(heap[i], root[i]) != 0) {
        Fail(w, "heap of the " + variant + " hands out " + MoveCoordinates(heap[i]) + " at place " +
                    std::to_string(i) + " where the root sort has " + MoveCoordinates(root[i]));
        break;
      }
  }
}

// Moves to the last move's destination come before all others, the cheaper recapturer first.
void CheckRecapturesFirst(OrderWalk &w, const std::vector<Move> &order, const char *kind) {
  bool othersStarted = false;
  uint8_t lastMover = 0;
  for (const Move &m : order) {
    uint8_t mover = board[m.from] & ~1;
    if (m.to != lastMoveTo) {
      othersStarted = true;
    } else if (othersStarted) {
      Fail(w, std::string(kind) + " puts the recapture " + MoveCoordinates(m) + " after another move");
      return;
    } else if (mover < lastMover) {
      Fail(w, std::string(kind) + " puts the recapture " + MoveCoordinates(m) + " after a dearer recapturer");
      return;
    } else {
      lastMover = mover;
    }
  }
}

void VisitOrderTree(OrderWalk &w, int depth) {
  w.nodes++;
  MoveList full, captures;
  GenerateMoves(full);
  GenerateCaptures(captures);
  CheckHeapsAgainstRootSort(w, full, "full list");
  CheckHeapsAgainstRootSort(w, captures, "capture list");
  if (!w.path.empty()) {
    CheckRecapturesFirst(w, RootOrder(full), "root sort");
    CheckRecapturesFirst(w, HeapOrder(full, false), "heap");
    CheckRecapturesFirst(w, HeapOrder(captures, true), "heap of the captures");
  }
  ReleaseMoveList(captures);
  if (depth > 0) {
    for (int i = 0; i < full.count; i++) {
      w.path.push_back(full.moves[i]);
      MakeMove(full.moves[i]);
      VisitOrderTree(w, depth - 1);
      UnmakeMove();
      w.path.pop_back();
    }
  }
  ReleaseMoveList(full);
}

}  // namespace

TEST(Ordering, TreeHeapsHandOutMovesInTheRootSortsOrderOverSmallTrees) {
  // Two plies below each position, so that many nodes follow a capture and hold recaptures.
  for (const TreeCase &c : treeCases) {
    InitBoardForTests();
    SetUpPositionWithTables(c.fen);
    FillHistory(20240517);
    OrderWalk w;
    w.fen = c.fen;
    VisitOrderTree(w, 2);
    EXPECT_EQ(w.failures, 0) << c.fen;
    EXPECT_GT(w.nodes, 100) << c.fen;
    EXPECT_EQ(moveListsAllocated, 0) << c.fen;
  }
}

TEST(Ordering, TreeHeapsFollowThePieceValuesAsTheyChange) {
  // The keys take the exchange balance from terms set with the piece values, the root sort from
  // pieceValue itself: each value state must give both the same order. The knight worth more
  // than the bishop, and the bishop pair bonus gone, turn round which minor piece's capture of
  // a pawn goes first.
  struct Case {
    const char *what;
    int endgame, bishopPair;
    int32_t knight;  // middle-game knight value, 0 to keep the settings' value
  };
  static const Case cases[] = {
      {"middle game, bishop pair", 0, 1, 0},
      {"middle game, no bishop pair", 0, 0, 0},
      {"middle game, dear knight", 0, 1, 520},
      {"endgame, no bishop pair", 1, 0, 0},
  };
  static const char *const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
  };
  for (const Case &c : cases) {
    for (const char *fen : fens) {
      InitBoardForTests();
      endgameFlag = c.endgame;
      bishopPairBonus = c.bishopPair;
      if (c.knight) middlePieceValue[1] = c.knight;
      SetPieceValues();
      SetUpPositionWithTables(fen);
      FillHistory(20240518);
      OrderWalk w;
      w.fen = fen;
      VisitOrderTree(w, 1);
      EXPECT_EQ(w.failures, 0) << c.what << ", " << fen;
      EXPECT_EQ(moveListsAllocated, 0) << c.what << ", " << fen;
    }
  }
  ResetEvalState();  // the phase, the bonus and the settings' values again for later tests
}

TEST(Ordering, RecapturesGoFirstCheapestRecapturerFirst) {
  // White's pawn has just taken on d5. Black's knight could take the queen on g4, but the three
  // recaptures come first: pawn, knight, queen.
  InitBoardForTests();
  SetUpPositionWithTables("3qk3/8/2p2n2/3p4/4P1Q1/8/8/4K3 w - - 0 1");
  PlayLine("e4d5");
  ClearHistory();
  MoveList list;
  GenerateMoves(list);
  std::vector<std::string> expected = {"c6d5", "f6d5", "d8d5", "f6g4"};
  std::vector<std::vector<Move>> orders = {RootOrder(list), HeapOrder(list, false), HeapOrder(list, true)};
  ReleaseMoveList(list);
  for (const std::vector<Move> &order : orders) {
    ASSERT_GE(order.size(), 4u);
    std::vector<std::string> first = Names(std::vector<Move>(order.begin(), order.begin() + 4));
    EXPECT_EQ(first, expected);
  }
}

TEST(Ordering, HigherHistoryCountGoesFirstAmongMovesOtherwiseEqual) {
  // The four knight moves of the start position differ only in history and piece-square gain:
  // without counts the centre moves lead, with counts the higher count leads, then the centre.
  struct Case {
    uint16_t h3, a3;
    std::vector<std::string> knightOrder;
  };
  static const Case cases[] = {
      {0, 0, {"b1c3", "g1f3", "b1a3", "g1h3"}},
      {5, 3, {"g1h3", "b1a3", "b1c3", "g1f3"}},
      {40000, 40001, {"b1a3", "g1h3", "b1c3", "g1f3"}},
  };
  InitBoardForTests();
  SetUpPositionWithTables("startpos");
  for (const Case &c : cases) {
    ClearHistory();
    historyTable[WHITE][SquareNamed("g1")][SquareNamed("h3")] = c.h3;
    historyTable[WHITE][SquareNamed("b1")][SquareNamed("a3")] = c.a3;
    MoveList list;
    GenerateMoves(list);
    std::vector<std::vector<Move>> orders = {RootOrder(list), HeapOrder(list, false), HeapOrder(list, true)};
    ReleaseMoveList(list);
    for (size_t k = 0; k < orders.size(); k++) {
      std::vector<std::string> knights;
      for (const Move &m : orders[k])
        if (board[m.from] & KNIGHT) knights.push_back(MoveCoordinates(m));
      // The two centre moves gain the same, and so do the two edge moves: the order within a
      // pair of equal moves is open.
      if (knights.size() == 4) {
        std::sort(knights.begin() + 2, knights.end());
        if (c.h3 == c.a3) std::sort(knights.begin(), knights.begin() + 2);
      }
      EXPECT_EQ(knights, c.knightOrder) << "counts " << c.h3 << " and " << c.a3 << ", order " << k;
    }
  }
}

TEST(Ordering, HistoryBonusIsTwoToTheDepthCutToSixteenBits) {
  struct Case {
    int depth;
    uint16_t bonus;
  };
  static const Case cases[] = {{0, 1},  {1, 2},   {2, 4},  {5, 32}, {10, 1024}, {15, 32768},
                               {16, 0}, {20, 0}, {31, 0}, {32, 1}, {37, 32}};
  InitBoardForTests();
  SetUpPositionWithTables("startpos");
  Move quiet = FindMove("g1", "f3");
  for (const Case &c : cases) {
    ClearHistory();
    AddHistory(quiet, c.depth);
    EXPECT_EQ(historyTable[WHITE][quiet.from][quiet.to], c.bonus) << "depth " << c.depth;
    EXPECT_EQ(historyTable[BLACK][quiet.from][quiet.to], 0) << "depth " << c.depth;
  }
  // Bonuses add up and wrap at 16 bits.
  ClearHistory();
  AddHistory(quiet, 3);
  AddHistory(quiet, 4);
  EXPECT_EQ(historyTable[WHITE][quiet.from][quiet.to], 24);
  AddHistory(quiet, 15);
  AddHistory(quiet, 15);
  EXPECT_EQ(historyTable[WHITE][quiet.from][quiet.to], 24);
  // A capture earns nothing.
  SetUpPositionWithTables("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  ClearHistory();
  Move capture = FindMove("e4", "d5");
  AddHistory(capture, 4);
  EXPECT_EQ(historyTable[WHITE][capture.from][capture.to], 0);
}
