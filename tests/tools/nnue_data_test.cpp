// The training records of the neural evaluation: a position packed from the board unpacks to
// the same pieces and side to move, the bytes lie where the format puts them, malformed records
// are told apart, and files take appended records and give them back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "nnue_data.h"
#include "support.h"

namespace {

// Positions with castling rights, en-passant squares, promotions near and few pieces: the
// record keeps only the pieces and the side to move.
const char *const fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/8/8/8/k7/6K1 b - - 12 70",
};

// The pieces on the board as records name them, in increasing square order.
std::vector<PackedPiece> BoardPieces() {
  std::vector<PackedPiece> pieces;
  for (int bit = 0; bit < 64; bit++) {
    Piece p = board[MakeSquare(bit % 8 + 1, bit / 8 + 1)];
    if (!p) continue;
    uint8_t kind = p & PAWN ? PACKED_PAWN : p & KNIGHT ? PACKED_KNIGHT : p & BISHOP ? PACKED_BISHOP
                 : p & ROOK ? PACKED_ROOK : p & QUEEN ? PACKED_QUEEN : PACKED_KING;
    pieces.push_back({(p & 1) == WHITE ? PACKED_WHITE : PACKED_BLACK, kind, (uint8_t)bit});
  }
  return pieces;
}

// The first two fields of a FEN: the placement and the side to move.
std::string PlacementAndSide(const std::string &fen) { return fen.substr(0, fen.find(' ', fen.find(' ') + 1)); }

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

TEST(NnueData, PackedPositionsUnpackToTheirPiecesAndSide) {
  InitBoardForTests();
  for (const char *fen : fens) {
    SetUpPosition(fen);
    PackedPosition p = PackPosition(-37, RESULT_DRAW);
    EXPECT_TRUE(IsWellFormedPosition(p)) << fen;
    EXPECT_EQ(p.sideToMove, sideToMove == WHITE ? PACKED_WHITE : PACKED_BLACK) << fen;
    EXPECT_EQ(p.score, -37);
    EXPECT_EQ(p.result, RESULT_DRAW);
    PackedPiece unpacked[PACKED_MAX_PIECES];
    int count = UnpackPosition(p, unpacked);
    std::vector<PackedPiece> expected = BoardPieces();
    ASSERT_EQ(count, (int)expected.size()) << fen;
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(unpacked[i].colour, expected[i].colour) << fen << " piece " << i;
      EXPECT_EQ(unpacked[i].kind, expected[i].kind) << fen << " piece " << i;
      EXPECT_EQ(unpacked[i].square, expected[i].square) << fen << " piece " << i;
    }
    // The FEN of the record has the placement and side of the original, and packs the same.
    std::string back = UnpackPosition(p);
    EXPECT_EQ(PlacementAndSide(back), PlacementAndSide(fen));
    SetUpPosition(back.c_str());
    PackedPosition again = PackPosition(-37, RESULT_DRAW);
    again.ply = p.ply;
    EXPECT_EQ(memcmp(&again, &p, sizeof p), 0) << fen;
  }
}

TEST(NnueData, RecordBytesLieWhereTheFormatPutsThem) {
  InitBoardForTests();
  SetUpPosition("startpos");
  PlayLine("g1f3 g8f6");
  PackedPosition p = PackPosition(-250, RESULT_WHITE_WON);
  EXPECT_EQ(p.ply, 2);
  std::string path = MakeTempDir() + "/one.mvd";
  ASSERT_TRUE(AppendPositions(path.c_str(), &p, 1));
  std::string bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), PACKED_POSITION_BYTES);
  const unsigned char occupancy[8] = {0xBF, 0xFF, 0x20, 0x00, 0x00, 0x20, 0xFF, 0xBF};  // g1, g8 empty; f3, f6 taken
  const unsigned char tail[8] = {0x06, 0xFF, 2, 0, 2, 0, 0, 0};  // score -250, White won, White to move, ply 2
  // The pieces in square order: a1 R, b1 N, c1 B, d1 Q, e1 K, f1 B, h1 R, the eight pawns, f3 N,
  // then f6 n, the eight pawns, a8 r, b8 n, c8 b, d8 q, e8 k, f8 b, h8 r.
  const uint8_t order[32] = {4, 2, 3, 5, 6, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                             10, 9, 9, 9, 9, 9, 9, 9, 9, 12, 10, 11, 13, 14, 11, 12};
  unsigned char pieces[16];
  for (int i = 0; i < 16; i++) pieces[i] = (unsigned char)(order[2 * i] | order[2 * i + 1] << 4);
  for (int i = 0; i < 8; i++) EXPECT_EQ((unsigned char)bytes[i], occupancy[i]) << "occupancy byte " << i;
  for (int i = 0; i < 16; i++) EXPECT_EQ((unsigned char)bytes[8 + i], pieces[i]) << "piece byte " << i;
  for (int i = 0; i < 8; i++) EXPECT_EQ((unsigned char)bytes[24 + i], tail[i]) << "byte " << 24 + i;
}

TEST(NnueData, MalformedRecordsAreToldApart) {
  InitBoardForTests();
  SetUpPosition("8/8/8/8/8/8/k7/6K1 b - - 0 1");
  const PackedPosition good = PackPosition(0, RESULT_DRAW);
  ASSERT_TRUE(IsWellFormedPosition(good));
  struct Fault {
    const char *what;
    void (*spoil)(PackedPosition &p);
  } faults[] = {
      {"result 3", [](PackedPosition &p) { p.result = 3; }},
      {"side 2", [](PackedPosition &p) { p.sideToMove = 2; }},
      {"reserved bytes", [](PackedPosition &p) { p.reserved = 1; }},
      {"a piece of kind 0", [](PackedPosition &p) { p.pieces[0] = 0x60; }},
      {"a piece of kind 7", [](PackedPosition &p) { p.pieces[0] = 0x6F; }},
      {"a nibble past the pieces", [](PackedPosition &p) { p.pieces[1] = 0x01; }},
      {"a square without a nibble", [](PackedPosition &p) { p.occupancy |= 1; }},
      {"more than 32 pieces", [](PackedPosition &p) { p.occupancy = ~0ull; }},
  };
  for (const Fault &f : faults) {
    PackedPosition p = good;
    f.spoil(p);
    EXPECT_FALSE(IsWellFormedPosition(p)) << f.what;
  }
}

TEST(NnueData, FilesTakeAppendedRecordsAndGiveThemBackWhole) {
  InitBoardForTests();
  std::vector<PackedPosition> written;
  for (const char *fen : fens) {
    SetUpPosition(fen);
    written.push_back(PackPosition((int)written.size() * 100 - 300, (uint8_t)(written.size() % 3)));
  }
  std::string path = MakeTempDir() + "/data.mvd";
  EXPECT_EQ(CountPositions(path.c_str()), -1);
  std::vector<PackedPosition> read;
  EXPECT_FALSE(ReadPositions(path.c_str(), read));
  ASSERT_TRUE(AppendPositions(path.c_str(), written.data(), 4));
  ASSERT_TRUE(AppendPositions(path.c_str(), written.data() + 4, written.size() - 4));
  EXPECT_EQ(CountPositions(path.c_str()), (long)written.size());
  ASSERT_TRUE(ReadPositions(path.c_str(), read));
  ASSERT_EQ(read.size(), written.size());
  EXPECT_EQ(memcmp(read.data(), written.data(), written.size() * sizeof(PackedPosition)), 0);
  // A part: from record 5 on, more asked than there is; added after what the vector held.
  ASSERT_TRUE(ReadPositions(path.c_str(), read, 5, 100));
  ASSERT_EQ(read.size(), written.size() + 2);
  EXPECT_EQ(memcmp(&read[written.size()], &written[5], 2 * sizeof(PackedPosition)), 0);
  // A record cut short at the end (a file being written) is not read.
  std::ofstream(path, std::ios::binary | std::ios::app) << "12345";
  EXPECT_EQ(CountPositions(path.c_str()), (long)written.size());
  read.clear();
  ASSERT_TRUE(ReadPositions(path.c_str(), read));
  EXPECT_EQ(read.size(), written.size());
}
