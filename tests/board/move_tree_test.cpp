// Cross-checks over small move trees from the standard perft positions: the capture generator
// against the full list and the no-legal-move test at every node, make/unmake restoring every
// part of the position after every move, and the single-move legality test near the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "support.h"

// "e2e4(c0 p0 f1)": squares, then the captured piece, promotion and flags as numbers.
static std::string MoveName(const Move &m) {
  return SquareName(m.from) + SquareName(m.to) + "(c" + std::to_string(m.captured) + " p" +
         std::to_string(m.promotion) + " f" + std::to_string(m.flags) + ")";
}

// Everything make and unmake touch, copied before a move is made.
struct Snapshot {
  uint8_t board[BOARD_CELLS];
  PieceEntry list[2][MAX_PIECES];
  uint8_t nrPieces[2];
  uint8_t index[SQUARE_TABLE];
  Square kingSquare[2];
  int32_t materialSum[2];
  uint16_t pieceSquareSum[2];
  HashKey key;
  uint8_t rights;
  uint16_t enPassant;
  int16_t lastIrreversible;
  uint8_t side;
  uint16_t ply;
  Square lastMoveTo;
};

static void Take(Snapshot &s) {
  memcpy(s.board, board, sizeof s.board);
  memcpy(s.list, pieceList, sizeof s.list);
  memcpy(s.nrPieces, nrPieces, sizeof s.nrPieces);
  memcpy(s.index, pieceListIndex, sizeof s.index);
  memcpy(s.kingSquare, kingSquare, sizeof s.kingSquare);
  memcpy(s.materialSum, materialSum, sizeof s.materialSum);
  memcpy(s.pieceSquareSum, pieceSquareSum, sizeof s.pieceSquareSum);
  s.key = hashKeyHistory[gamePly];
  s.rights = castlingRights[gamePly];
  s.enPassant = enPassantSquare[gamePly];
  s.lastIrreversible = lastIrreversiblePly[gamePly];
  s.side = sideToMove;
  s.ply = gamePly;
  s.lastMoveTo = lastMoveTo;
}

// The first difference between the position and a snapshot, or "" when there is none. After
// a subtree the lists may come back in another order (each captured piece returns at the end
// of its list), so they can be compared as sets.
static std::string Difference(const Snapshot &s, bool listsAsSets) {
  if (memcmp(s.board, board, sizeof s.board)) return "board";
  for (int c = 0; c < 2; c++) {
    if (s.nrPieces[c] != nrPieces[c]) return "nrPieces of colour " + std::to_string(c);
    // As a set: with the board equal and the same count, it is enough that every piece on the
    // board is found through its square's index (checked below).
    if (listsAsSets) continue;
    for (int i = 0; i < nrPieces[c]; i++)
      if (s.list[c][i].square != pieceList[c][i].square || s.list[c][i].piece != pieceList[c][i].piece)
        return "piece list entry " + std::to_string(i) + " of colour " + std::to_string(c);
  }
  for (int q = 0; q < SQUARE_TABLE; q++) {
    uint8_t cell = board[q];
    if (cell == 0 || cell == OFF_BOARD) continue;
    int c = cell & 1;
    const PieceEntry &e = pieceList[c][pieceListIndex[q]];
    if (pieceListIndex[q] >= nrPieces[c] || e.square != q || e.piece != cell ||
        (!listsAsSets && s.index[q] != pieceListIndex[q]))
      return "pieceListIndex of " + SquareName((Square)q);
  }
  if (memcmp(s.kingSquare, kingSquare, sizeof s.kingSquare)) return "kingSquare";
  if (memcmp(s.materialSum, materialSum, sizeof s.materialSum)) return "materialSum";
  if (memcmp(s.pieceSquareSum, pieceSquareSum, sizeof s.pieceSquareSum)) return "pieceSquareSum";
  if (s.ply != gamePly) return "gamePly";
  if (!IsSameKey(s.key, hashKeyHistory[gamePly])) return "hash key";
  if (s.rights != castlingRights[gamePly]) return "castling rights";
  if (s.enPassant != enPassantSquare[gamePly]) return "en-passant square";
  if (s.lastIrreversible != lastIrreversiblePly[gamePly]) return "lastIrreversiblePly";
  if (s.side != sideToMove) return "sideToMove";
  if (s.lastMoveTo != lastMoveTo) return "lastMoveTo";
  return "";
}

struct Walk {
  std::vector<Move> path;
  int failures = 0;
  uint64_t leaves = 0;
};

static void Fail(Walk &w, const std::string &what) {
  if (++w.failures > 12) return;  // enough to find the fault; keep the log short
  std::string line;
  for (const Move &m : w.path) line += MoveName(m) + " ";
  ADD_FAILURE() << what << " after [" << line << "]";
}

static uint64_t Packed(const Move &m) {
  return (uint64_t)m.from << 40 | (uint64_t)m.to << 24 | (uint64_t)m.captured << 16 |
         (uint64_t)m.promotion << 8 | m.flags;
}

// The generated moves of a node, packed and sorted for quick membership tests.
typedef std::vector<uint64_t> MoveSet;

static MoveSet SetOf(const MoveList &list) {
  MoveSet set;
  for (int i = 0; i < list.count; i++) set.push_back(Packed(list.moves[i]));
  std::sort(set.begin(), set.end());
  return set;
}

static void CheckLegality(Walk &w, const MoveSet &list, const Move &m) {
  bool expected = std::binary_search(list.begin(), list.end(), Packed(m));
  if (IsLegalMove(m) != expected)
    Fail(w, "IsLegalMove(" + MoveName(m) + ") is " + (expected ? "false" : "true"));
}

// Moves near the generated ones: every field changed in turn. IsLegalMove must accept exactly
// those that are in the list.
static void CheckNeighbours(Walk &w, const MoveList &list, const MoveSet &set) {
  int s = sideToMove, o = s ^ 1;
  static const uint8_t flagSet[8] = {0, 1, 2, 4, 24, 16, 32, 48};
  const Piece capturedSet[4] = {0, (Piece)(o | PAWN), (Piece)(o | QUEEN), (Piece)(s | PAWN)};
  const Piece promotionSet[6] = {0, (Piece)(s | QUEEN), (Piece)(s | KNIGHT), (Piece)(o | QUEEN),
                                 (Piece)(s | KING), (Piece)(s | PAWN)};
  static const int shifts[4] = {1, -1, 16, -16};
  for (int i = 0; i < list.count; i++) {
    const Move m = list.moves[i];
    if (!IsLegalMove(m)) Fail(w, "IsLegalMove(" + MoveName(m) + ") is false for a generated move");
    for (uint8_t f : flagSet) {
      Move v = m;
      v.flags = f;
      if (f != m.flags) CheckLegality(w, set, v);
    }
    for (Piece c : capturedSet) {
      Move v = m;
      v.captured = c;
      if (c != m.captured) CheckLegality(w, set, v);
    }
    for (Piece p : promotionSet) {
      Move v = m;
      v.promotion = p;
      if (p != m.promotion) CheckLegality(w, set, v);
    }
    for (int d : shifts) {
      Move v = m;
      v.to = (Square)(m.to + d);
      CheckLegality(w, set, v);
      uint8_t cell = v.to < SQUARE_TABLE ? board[v.to] : OFF_BOARD;
      v.captured = cell != OFF_BOARD && cell != 0 && (cell & 1) == o ? cell : 0;
      v.flags = (uint8_t)((v.captured ? 16 : 0) | (m.promotion ? 32 : 0));
      CheckLegality(w, set, v);
      v = m;
      v.from = (Square)(m.from + d);
      CheckLegality(w, set, v);
    }
  }
}

// Every piece of the side to move to every board square, with the fields a move there would
// carry (promotion to a queen from the last rank but one, en passant onto the en-passant
// square, castling by the king's two squares).
static void CheckSweep(Walk &w, const MoveSet &set) {
  int s = sideToMove, o = s ^ 1;
  for (int i = 0; i < nrPieces[s]; i++) {
    Square from = pieceList[s][i].square;
    Piece piece = pieceList[s][i].piece;
    for (int rank = 1; rank <= 8; rank++) {
      for (int file = 1; file <= 8; file++) {
        Square to = MakeSquare(file, rank);
        uint8_t cell = board[to];
        Move m = {from, to, (Piece)(cell && (cell & 1) == o ? cell : 0), 0, 0};
        m.flags = m.captured ? 16 : 0;
        if ((piece & PAWN) && (rank == 8 || rank == 1)) {
          m.promotion = (Piece)(s | QUEEN);
          m.flags |= 32;
        }
        if ((piece & PAWN) && to == enPassantSquare[gamePly]) {
          m.captured = (Piece)(o | PAWN);
          m.flags = 24;
        }
        if ((piece & PAWN) && to - from == (s ? 32 : -32)) m.flags = 1;
        if ((piece & KING) && to - from == 2) m.flags = 2;
        if ((piece & KING) && from - to == 2) m.flags = 4;
        CheckLegality(w, set, m);
      }
    }
  }
}

// Field values every generated move must have.
static void CheckFields(Walk &w, const MoveList &list) {
  int s = sideToMove, o = s ^ 1;
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    Piece expected = (m.flags & 8) ? (Piece)(o | PAWN) : board[m.to];
    bool kindKnown = m.flags == 0 || m.flags == 1 || m.flags == 2 || m.flags == 4 || m.flags == 24 ||
                     m.flags == 16 || m.flags == 32 || m.flags == 48;
    bool promotionOk = (m.flags & 32) ? ((m.promotion & 1) == s && (m.promotion & (QUEEN | KNIGHT | ROOK | BISHOP)))
                                      : m.promotion == 0;
    if (m.captured != expected || !kindKnown || !promotionOk || ((m.flags & 16) != 0) != (m.captured != 0) ||
        (board[m.from] & 1) != s)
      Fail(w, "generated move with inconsistent fields " + MoveName(m));
  }
}

static void Visit(Walk &w, int depth, int sweepDepth) {
  MoveList full, captures;
  GenerateMoves(full);
  int inCheck = nrCheckers;
  if (HasNoLegalMove() != (full.count == 0))
    Fail(w, "HasNoLegalMove() disagrees with a list of " + std::to_string(full.count) + " moves");
  GenerateCaptures(captures);
  // The capture list must be the full list filtered, in the same order (no copies: this runs
  // at every leaf).
  bool same = true;
  int j = 0;
  for (int i = 0; same && i < full.count; i++) {
    if (!inCheck && !(full.moves[i].flags & (16 | 32))) continue;
    same = j < captures.count && IsSameMove(captures.moves[j], full.moves[i]);
    j++;
  }
  same = same && j == captures.count;
  if (!same) {
    std::vector<std::string> a, b;
    for (int i = 0; i < captures.count; i++) a.push_back(MoveName(captures.moves[i]));
    for (int i = 0; i < full.count; i++)
      if (inCheck || (full.moves[i].flags & (16 | 32))) b.push_back(MoveName(full.moves[i]));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Fail(w, std::string("capture list ") + (a == b ? "holds the right moves in another order" : "differs") +
                " from the full list " + (inCheck ? "(in check)" : "(captures and promotions)"));
  }
  ReleaseMoveList(captures);
  if (depth == 0) {
    w.leaves++;
    ReleaseMoveList(full);
    return;
  }
  CheckFields(w, full);
  // The legality probes cost most; the last ply before the leaves goes without them.
  if (depth >= 2) {
    MoveSet set = SetOf(full);
    CheckNeighbours(w, full, set);
    if (depth >= sweepDepth) CheckSweep(w, set);
  }

  for (int i = 0; i < full.count; i++) {
    const Move m = full.moves[i];
    Snapshot before;
    Take(before);
    w.path.push_back(m);
    MakeMove(m);
    if (!BoardIsConsistent()) Fail(w, "BoardIsConsistent() false after MakeMove");
    if (depth == 1) Visit(w, 0, sweepDepth);  // a leaf makes no moves, so nothing is reordered
    UnmakeMove();
    if (!BoardIsConsistent()) Fail(w, "BoardIsConsistent() false after UnmakeMove");
    // A captured piece leaves its place to the last piece of its list and comes back at the
    // end: the two entries change places.
    Snapshot expected = before;
    if (m.captured) {
      int o = sideToMove ^ 1;
      Square v = (m.flags & 8) ? (Square)(m.to + (sideToMove == WHITE ? -16 : 16)) : m.to;
      int at = before.index[v], last = before.nrPieces[o] - 1;
      std::swap(expected.list[o][at], expected.list[o][last]);
      expected.index[expected.list[o][at].square] = (uint8_t)at;
      expected.index[v] = (uint8_t)last;
    }
    std::string diff = Difference(expected, false);
    if (!diff.empty()) Fail(w, "UnmakeMove left a different " + diff);
    if (depth > 1) {
      // Again with the subtree in between; captures down there may reorder both lists.
      MakeMove(m);
      Visit(w, depth - 1, sweepDepth);
      UnmakeMove();
      diff = Difference(before, true);
      if (!diff.empty()) Fail(w, "UnmakeMove after a subtree left a different " + diff);
    }
    w.path.pop_back();
  }
  ReleaseMoveList(full);
}

static void PrintTo(const TreeCase &c, std::ostream *os) { *os << c.fen << " depth " << c.depth; }

class StandardPosition : public testing::TestWithParam<TreeCase> {};

TEST_P(StandardPosition, GeneratorsLegalityAndUnmakeAgreeAtEveryNode) {
  const TreeCase &c = GetParam();
  InitBoardForTests();
  SetUpPositionWithTables(c.fen);  // real piece-square values, so the sums are worth comparing
  Walk w;
  Visit(w, c.depth, c.depth - 1);
  EXPECT_EQ(w.failures, 0) << c.fen;
  EXPECT_EQ(w.leaves, c.leaves) << c.fen;
  EXPECT_EQ(moveListsAllocated, 0) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(MoveGenTree, StandardPosition, testing::ValuesIn(treeCases),
                         [](const testing::TestParamInfo<TreeCase> &p) { return std::string(p.param.name); });
