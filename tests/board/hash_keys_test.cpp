// The key generator against the C library's own 48-bit generator, the key tables, the
// uniqueness report and the key of the start position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/hash_keys.h"
#include "board/make_move.h"
#include "support.h"

// Every key in drawing order, as DrawKeys lists them.
static std::vector<HashKey *> KeysInDrawingOrder() {
  // These are addresses inside the global key tables, not copies, so a list taken once shows the
  // new values after a later DrawKeys; a test that needs the old values has to copy the keys
  // themselves.
  std::vector<HashKey *> keys;
  for (const KeySlot &slot : keySlots) keys.push_back(slot.key);
  return keys;
}

// The drawing order: per file a..h, per rank 1..8, the twelve piece keys (pawn White, pawn
// Black, knight White, ... king Black), then the file's en-passant key; after the files the
// side-to-move key and the castling keys White short, White long, Black short, Black long.
TEST(Keys, SlotsListEveryKeyOnceInDrawingOrder) {
  DrawKeys(0);
  // The set drops duplicates, so the list's length is checked as well: 6 tables * 2 colours * 64
  // squares + 8 en-passant + 1 side + 4 castling = 781. With the size and the set both equal, no
  // slot is repeated and none is missing.
  std::set<HashKey *> every;
  HashKey(*tables[6])[SQUARE_TABLE] = {pawnHashTable, knightHashTable, bishopHashTable,
                              rookHashTable, queenHashTable,  kingHashTable};
  for (auto table : tables)
    for (int colour : {WHITE, BLACK})
      for (int file = 1; file <= 8; file++)
        for (int rank = 1; rank <= 8; rank++) every.insert(&table[colour][MakeSquare(file, rank)]);
  for (int file = 1; file <= 8; file++) every.insert(&enPassantHashTable[file]);
  every.insert(&movedHash);
  for (int colour : {WHITE, BLACK})
    for (int side = 0; side < 2; side++) every.insert(&castlingHashTable[colour][side]);
  std::vector<HashKey *> keys = KeysInDrawingOrder();
  ASSERT_EQ(keys.size(), 781u);
  EXPECT_EQ(std::set<HashKey *>(keys.begin(), keys.end()), every);
  // One file takes 8 * 12 + 1 = 97 slots, so a piece key sits at (file - 1) * 97 + (rank - 1) * 12
  // + its place among the twelve. The Black king on h8 gives 7 * 97 + 7 * 12 + 11 = 774, and the
  // h-file's en-passant key follows at 775.
  struct Place {
    int slot;
    HashKey *key;
    const char *name;  // as the uniqueness report writes it
  } places[] = {
      {0, &pawnHashTable[WHITE][SquareNamed("a1")], "pawnHashTable[ White ][ a1 ]"},
      {1, &pawnHashTable[BLACK][SquareNamed("a1")], "pawnHashTable[ Black ][ a1 ]"},
      {2, &knightHashTable[WHITE][SquareNamed("a1")], "knightHashTable[ White ][ a1 ]"},
      {11, &kingHashTable[BLACK][SquareNamed("a1")], "kingHashTable[ Black ][ a1 ]"},
      {12, &pawnHashTable[WHITE][SquareNamed("a2")], "pawnHashTable[ White ][ a2 ]"},
      {96, &enPassantHashTable[1], "enPassantHashTable[ A ]"},
      {97, &pawnHashTable[WHITE][SquareNamed("b1")], "pawnHashTable[ White ][ b1 ]"},
      {774, &kingHashTable[BLACK][SquareNamed("h8")], "kingHashTable[ Black ][ h8 ]"},
      {775, &enPassantHashTable[8], "enPassantHashTable[ H ]"},
      {776, &movedHash, "movedHash"},
      {777, &castlingHashTable[WHITE][0], "castlingHashTable[ White ][ 0 ]"},
      {778, &castlingHashTable[WHITE][1], "castlingHashTable[ White ][ 1 ]"},
      {779, &castlingHashTable[BLACK][0], "castlingHashTable[ Black ][ 0 ]"},
      {780, &castlingHashTable[BLACK][1], "castlingHashTable[ Black ][ 1 ]"},
  };
  for (const Place &p : places) {
    const KeySlot &slot = keySlots[p.slot];
    EXPECT_EQ(slot.key, p.key) << "slot " << p.slot;
    // The printed name is rebuilt from the slot's parts; a null colour or an empty index leaves
    // out its bracket, which is how movedHash comes out bare.
    std::string name = slot.table;
    if (slot.colour) name += std::string("[ ") + slot.colour + " ]";
    if (slot.index[0]) name += std::string("[ ") + slot.index + " ]";
    EXPECT_EQ(name, p.name) << "slot " << p.slot;
  }
}

// Sets up the state as srand48 does, lowest word first: the constant 0x330E, then the low and the
// high half of the seed. Seed 1700000000 is 0x6553F100, so x[1] is 0xF100 and x[2] is 0x6553.
static void SeedOracle(unsigned short x[3], uint32_t seed) {
  x[0] = 0x330E;
  x[1] = (unsigned short)(seed & 0xFFFF);
  x[2] = (unsigned short)(seed >> 16);
}

// One key half as the engine forms it from a draw, but drawn from the C library's erand48.
static uint32_t OracleHalf(unsigned short x[3]) {
  uint32_t half;
  do {
    // A draw lies in [0, 1), so the truncated product is at most 0xFFFFFFFE. A zero is drawn
    // again, and that extra draw moves the sequence on, so the engine must repeat in the same way
    // to stay in step.
    half = (uint32_t)(int64_t)(erand48(x) * 4294967295.0);
  } while (half == 0);
  return half;
}

TEST(Keys, GeneratorReproducesTheCLibrarySequenceAndState) {
  static const uint32_t seeds[] = {0, 1, 1700000000u, 0xFFFFFFFFu};
  for (uint32_t seed : seeds) {
    unsigned short oracle[3];
    SeedOracle(oracle, seed);
    SeedRandom(seed);
    uint16_t state[3];
    RandomState(state);
    // Comparing the state before the first draw tells a seeding error from an error in the
    // generator's step.
    for (int w = 0; w < 3; w++) ASSERT_EQ(state[w], oracle[w]) << "seed " << seed << " word " << w;
    for (int n = 0; n < 20000; n++) {
      double expected = erand48(oracle);
      double drawn = DrawRandom();
      // Exact comparison of doubles is right here: erand48 returns its 48-bit state divided by
      // 2^48, which fits a double's 53-bit significand without rounding. ASSERT ends the test at
      // the first difference, since later draws would nearly all differ too.
      ASSERT_EQ(drawn, expected) << "seed " << seed << " draw " << n;
      RandomState(state);
      for (int w = 0; w < 3; w++)
        ASSERT_EQ(state[w], oracle[w]) << "seed " << seed << " draw " << n << " word " << w;
    }
  }
}

TEST(Keys, TablesAreFilledInDrawingOrderWithNonZeroHalves) {
  static const uint32_t seeds[] = {0, 1, 1700000000u};
  for (uint32_t seed : seeds) {
    DrawKeys(seed);
    unsigned short oracle[3];
    SeedOracle(oracle, seed);
    std::vector<HashKey *> keys = KeysInDrawingOrder();
    ASSERT_EQ(keys.size(), 781u);
    for (size_t i = 0; i < keys.size(); i++) {
      // The low half is drawn before the high one, and the oracle runs on from key to key without
      // reseeding. One draw too many or too few, or two slots exchanged, therefore shows up at the
      // first key affected.
      uint32_t low = OracleHalf(oracle);
      uint32_t high = OracleHalf(oracle);
      ASSERT_EQ(keys[i]->low, low) << "seed " << seed << " key " << i;
      ASSERT_EQ(keys[i]->high, high) << "seed " << seed << " key " << i;
      EXPECT_NE(keys[i]->low, 0u);
      EXPECT_NE(keys[i]->high, 0u);
      EXPECT_NE(keys[i]->low, 0xFFFFFFFFu);
      EXPECT_NE(keys[i]->high, 0xFFFFFFFFu);
    }
  }
  // The tables are global, so this leaves seed 0's keys behind for whatever runs next in the same
  // process.
  DrawKeys(0);
}

TEST(Keys, SameSeedDrawsSameKeysAndAnotherSeedDiffers) {
  DrawKeys(1234);
  std::vector<HashKey> first;
  // Copies the values, because the next DrawKeys overwrites the tables the pointers lead to.
  for (HashKey *k : KeysInDrawingOrder()) first.push_back(*k);
  DrawKeys(1235);
  std::vector<HashKey *> keys = KeysInDrawingOrder();
  int equal = 0;
  // Counts only keys that match in the same slot; a key that turned up in a different slot would
  // not be noticed.
  for (size_t i = 0; i < keys.size(); i++) equal += IsSameKey(*keys[i], first[i]);
  EXPECT_EQ(equal, 0) << "keys of seed 1235 repeat keys of seed 1234";
  // Returning to the first seed after another one shows that a draw depends on its seed alone,
  // with nothing carried over from the draw before.
  DrawKeys(1234);
  for (size_t i = 0; i < keys.size(); i++) {
    EXPECT_EQ(keys[i]->low, first[i].low) << "key " << i;
    EXPECT_EQ(keys[i]->high, first[i].high) << "key " << i;
  }
  DrawKeys(0);
}

TEST(Keys, UniquenessCheckIsSilentForFreshKeys) {
  static const uint32_t seeds[] = {0, 1, 1700000000u};
  for (uint32_t seed : seeds) {
    DrawKeys(seed);
    testing::internal::CaptureStdout();
    CheckKeys();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "seed " << seed;
  }
  DrawKeys(0);
}

struct ForcedKey {
  const char *what;
  HashKey *target;
  const HashKey *source;  // null: the target is set to zero in both halves
  const char *messages;   // the whole report, in checking order
};

// A collision names both keys, the one checked first leading. The order is that of the slots
// except for castling, where both short keys come before the long ones: Black short (slot 779) is
// reported before White long (slot 778).
TEST(Keys, UniquenessCheckReportsEveryCollidingKeyInCheckingOrder) {
  static const ForcedKey cases[] = {
      {"pawn key copied onto another pawn key", &pawnHashTable[BLACK][SquareNamed("e4")],
       &pawnHashTable[WHITE][SquareNamed("a1")],
       "ERROR: pawnHashTable[ White ][ a1 ] not unique\n"
       "ERROR: pawnHashTable[ Black ][ e4 ] not unique\n"},
      {"knight key of h8 copied onto the c-file en-passant key", &enPassantHashTable[3],
       &knightHashTable[BLACK][SquareNamed("h8")],
       "ERROR: enPassantHashTable[ C ] not unique\n"
       "ERROR: knightHashTable[ Black ][ h8 ] not unique\n"},
      {"king key copied onto a queen key of an earlier file",
       &queenHashTable[BLACK][SquareNamed("d8")], &kingHashTable[WHITE][SquareNamed("e1")],
       "ERROR: queenHashTable[ Black ][ d8 ] not unique\n"
       "ERROR: kingHashTable[ White ][ e1 ] not unique\n"},
      {"rook key copied onto a bishop key of the same square",
       &bishopHashTable[WHITE][SquareNamed("f6")], &rookHashTable[BLACK][SquareNamed("f6")],
       "ERROR: bishopHashTable[ White ][ f6 ] not unique\n"
       "ERROR: rookHashTable[ Black ][ f6 ] not unique\n"},
      {"castling key copied onto the side-to-move key", &movedHash, &castlingHashTable[WHITE][1],
       "ERROR: movedHash not unique\n"
       "ERROR: castlingHashTable[ White ][ 1 ] not unique\n"},
      {"castling keys are checked short before long", &castlingHashTable[BLACK][0],
       &castlingHashTable[WHITE][1],
       "ERROR: castlingHashTable[ Black ][ 0 ] not unique\n"
       "ERROR: castlingHashTable[ White ][ 1 ] not unique\n"},
      {"a zero key is reported alone", &bishopHashTable[WHITE][SquareNamed("c1")], nullptr,
       "ERROR: bishopHashTable[ White ][ c1 ] not unique\n"},
  };
  for (const ForcedKey &c : cases) {
    // Drawing afresh removes the key forced by the previous case. The source is read through its
    // pointer only after this, so the copy matches the key now in the table.
    DrawKeys(0);
    *c.target = c.source ? *c.source : HashKey{0, 0};
    testing::internal::CaptureStdout();
    CheckKeys();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.messages) << c.what;
  }
  DrawKeys(0);
}

TEST(Keys, KeyTableLookupByPieceCode) {
  DrawKeys(0);
  // Colour is carried by the WHITE bit: a bare piece code such as KNIGHT selects Black's half of
  // the table.
  EXPECT_EQ(GetHashTable(PAWN | WHITE), pawnHashTable[WHITE]);
  EXPECT_EQ(GetHashTable(KNIGHT), knightHashTable[BLACK]);
  EXPECT_EQ(GetHashTable(ROOK | WHITE), rookHashTable[WHITE]);
  EXPECT_EQ(GetHashTable(KING), kingHashTable[BLACK]);
  // Codes that name no piece must give null and one error line each, with the code in decimal.
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetHashTable(1), nullptr);
  EXPECT_EQ(GetHashTable(128), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: wrong piece 1 in GetHashTable\nERROR: wrong piece 128 in GetHashTable\n");
}

TEST(Keys, StartPositionKeyIsItsPiecesAndCastlingRights) {
  InitBoardForTests();
  SetUpPosition("startpos");
  // Rank 8 first, as a diagram of the start position.
  static const char *const ranks[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                       "........", "........", "PPPPPPPP", "RNBQKBNR"};
  // XOR does not depend on order, so the key can be summed from zero in diagram order whatever
  // order the engine placed its pieces in.
  HashKey expected = {0, 0};
  int pieces = 0;
  for (int r = 0; r < 8; r++) {
    for (int file = 1; file <= 8; file++) {
      char letter = ranks[r][file - 1];
      if (letter == '.') continue;
      int colour = letter < 'a' ? WHITE : BLACK;
      HashKey(*table)[SQUARE_TABLE] = nullptr;
      // Setting bit 0x20 turns a capital into its small letter ('P' 0x50 becomes 'p' 0x70), so one
      // case serves both colours.
      switch (letter | 0x20) {
        case 'p': table = pawnHashTable; break;
        case 'n': table = knightHashTable; break;
        case 'b': table = bishopHashTable; break;
        case 'r': table = rookHashTable; break;
        case 'q': table = queenHashTable; break;
        case 'k': table = kingHashTable; break;
      }
      // Row 0 of the diagram is rank 8, hence 8 - r.
      XorKey(expected, table[colour][MakeSquare(file, 8 - r)]);
      pieces++;
    }
  }
  // Guards the diagram itself: a mistyped row would otherwise look like a wrong engine key.
  ASSERT_EQ(pieces, 32);
  XorKey(expected, castlingHashTable[WHITE][0]);
  XorKey(expected, castlingHashTable[WHITE][1]);
  XorKey(expected, castlingHashTable[BLACK][0]);
  XorKey(expected, castlingHashTable[BLACK][1]);
  // Neither movedHash nor an en-passant key is in the sum, so a position with White to move and no
  // en-passant square must contribute nothing for them.
  EXPECT_TRUE(IsSameKey(hashKeyHistory[gamePly], expected));

  // Knights out and back: each ply toggles the side key and moves one knight key.
  struct Step {
    const char *from, *to;
    int colour;
  };
  static const Step steps[] = {
      {"g1", "f3", WHITE}, {"g8", "f6", BLACK}, {"f3", "g1", WHITE}, {"f6", "g8", BLACK}};
  HashKey running = expected;
  for (const Step &s : steps) {
    Move m = FindMove(s.from, s.to);
    ASSERT_NE(m.from, 0) << s.from << "-" << s.to;
    MakeMove(m);
    // The same XOR removes the knight from its old square and, on the next line, adds it on the
    // new one.
    XorKey(running, knightHashTable[s.colour][SquareNamed(s.from)]);
    XorKey(running, knightHashTable[s.colour][SquareNamed(s.to)]);
    XorKey(running, movedHash);
    EXPECT_TRUE(IsSameKey(hashKeyHistory[gamePly], running)) << "after " << s.from << "-" << s.to;
  }
  EXPECT_EQ(gamePly, 4);
  EXPECT_EQ(sideToMove, WHITE);
  // After four plies each knight key and movedHash has been applied an even number of times, so
  // everything cancels and the start key returns. At ply 2 the side key has cancelled as well, but
  // both knights are still out, so that key must differ.
  EXPECT_TRUE(IsSameKey(hashKeyHistory[4], expected));
  EXPECT_TRUE(IsSameKey(hashKeyHistory[0], expected));
  EXPECT_FALSE(IsSameKey(hashKeyHistory[2], expected));
}
