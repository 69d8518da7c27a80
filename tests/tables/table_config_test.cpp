// Table configuration as every new game prints and applies it: the defaults and settings block,
// the keep method the settings select, the size and index bits, and a table that starts empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "classic/transposition.h"
#include "settings/settings.h"
#include "support.h"

namespace {

// What one table initialisation prints for a table of 2^bits entries.
std::string TableBlock(int bits, const std::string &keep) {
  unsigned long entries = 1ul << bits;
  return "Choosing default transpo 1\n"
         "Choosing default ref 1\n"
         "Choosing default nrTtBits " +
         std::to_string(bits) +
         "\n"
         "Choosing default twoLevelTable 1\n"
         "Choosing default ttValue 1\n"
         "Choosing default ttMove 1\n"
         "Choosing default timeStamp 1\n"
         "Choosing default useFlag 1\n"
         "\nSettings\n"
         "--------\n"
         "Refutation table   : true\n"
         "Transposition table: true\n"
         "\nClearing entries with age 721 ply\n"
         "Keepmethod   : " +
         keep +
         "\n"
         "TwoLevelTable: true\n"
         "UseTtValue   : true\n"
         "UseTtMove    : true\n"
         "useFlag      : true\n"
         "timeStamp    : true\n"
         "Initializing transposition table (" +
         std::to_string(entries) + " entries * 20) --> " + std::to_string(entries * 20) +
         " bytes\n";
}

const char *const noSettings = "\nNo morvala.ini file found - setting internal default values.\n\n";

// The table values that in-process tests change, put back afterwards with a table of the size
// that was requested before.
// Puts the settings back and builds the table of the built-in configuration again.
struct TableState {
  ~TableState() {
    ResetSettings();
    testing::internal::CaptureStdout();
    InitTranspositionTable();
    testing::internal::GetCapturedStdout();
  }
};

std::string InitTable() {
  testing::internal::CaptureStdout();
  InitTranspositionTable();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(TableConfig, EveryNewPrintsTheDefaultBlockAndAFreshTable) {
  std::string out = RunEngine("xboard\nnew\nnew\nquit\n");
  std::string game =
      std::string(noSettings) + "\n" + TableBlock(19, "New");  // the reset writes "\n"
  EXPECT_EQ(out.substr(out.find("feature done=0\n") + 15),
            game + game + "\nmorvala terminating!\n");
}

TEST(TableConfig, KeepMethodFollowsTheFirstSwitchOfTheSettings) {
  // Order of precedence: New, Big1, BigAll, Deep, Old; New is on unless the file turns it off.
  struct Case {
    const char *ini;
    const char *keep;
  } cases[] = {
      {"* Use_New 0\n* Use_Deep 1\n", "Deep"},
      {"* Use_New 0\n* Use_Deep 1\n* Use_Old 1\n", "Deep"},
      {"* Use_New 0\n* Use_Old 1\n", "Old"},
      {"* Use_New 0\n* Use_Old 1\n* Use_BigAll 1\n* Use_Deep 1\n", "BigAll"},
      {"* Use_New 0\n* Use_BigAll 1\n* Use_Big1 1\n", "Big1"},
      {"* Use_Deep 1\n* Use_Old 1\n* Use_Big1 1\n", "New"},
      {"* Use_New 0\n", "New"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ini);
    std::string out = RunEngineWithSettings("xboard\nnew\nquit\n", c.ini);
    EXPECT_TRUE(Contains(out, "\nKeepmethod   : " + std::string(c.keep) + "\n")) << out;
  }
}

TEST(TableConfig, KeepMethodStaysWhenNoSwitchIsSet) {
  TableState saved;
  requestedTtBits = 16;
  useKeepNew = useKeepBig1 = useKeepBigAll = useKeepDeep = 0;
  useKeepOld = 1;
  InitTable();
  EXPECT_EQ(keepMethod, KEEP_OLD);
  useKeepOld = 0;
  EXPECT_TRUE(Contains(InitTable(), "\nKeepmethod   : Old\n"));
  EXPECT_EQ(keepMethod, KEEP_OLD);
}

TEST(TableConfig, SizeGivesTheEntriesAndTheIndexBitsOfOneLevel) {
  TableState saved;
  useKeepNew = 1;
  struct Case {
    int32_t requested;
    int bits;
  } cases[] = {{0, 19}, {16, 16}, {17, 17}, {20, 20}, {16 + 256, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.requested);
    requestedTtBits = c.requested;
    EXPECT_EQ(InitTable(), TableBlock(c.bits, "New"));
    EXPECT_EQ(nrTtBits, c.bits - 1);
    EXPECT_EQ(TableEntryCount(), 1u << c.bits);
  }
  // 2^31 entries cannot be counted: the size is refused and the default is allocated.
  requestedTtBits = 31;
  InitTable();
  EXPECT_EQ(nrTtBits, 18);
  EXPECT_EQ(TableEntryCount(), 1u << 19);
}

TEST(TableConfig, TooFewIndexBitsEndTheProgram) {
  TableState saved;
  requestedTtBits = 7;  // one level of 2^6 slots
  // The message goes to standard output; the dying process sends it to standard error instead.
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        InitTranspositionTable();
      },
      testing::ExitedWithCode(1), "\nERROR: nrTtBits must be at least 7\\.\n");
}

TEST(TableConfig, NoEntrySurvivesANewTable) {
  TableState saved;
  InitEngineForTests(10);
  AgeTable(gamePly);
  const Move move = {MakeSquare(7, 1), MakeSquare(6, 3), 0, 0, 0};
  // Two positions with the same index fill both levels.
  const HashKey keys[2] = {{0x00000123u, 1u}, {0x7FFFF123u, 2u}};
  for (const HashKey &k : keys) {
    hashKeyHistory[gamePly] = k;
    StoreTable(4, BOUND_EXACT, 25, move, 100, 0);
  }
  ProbeResult result;
  for (const HashKey &k : keys) {
    hashKeyHistory[gamePly] = k;
    EXPECT_TRUE(ProbeTable(result, 0));
  }
  requestedTtBits = 10;
  InitTable();
  for (const HashKey &k : keys) {
    hashKeyHistory[gamePly] = k;
    EXPECT_FALSE(ProbeTable(result, 0));
  }
  EXPECT_EQ(CountFilledEntries(), 0u);
}

// One mapping from megabytes to the table-size exponent serves xboard's "memory" command and
// the sizes that the settings file and the start-up switches accept (and refuse: 0), at and
// around every step of it.
TEST(TableConfig, MegabytesMapToOneExponentForEveryWayOfAsking) {
  struct Case {
    int megabytes;
    int memoryBits;    // TableBitsForMemory
    int acceptedBits;  // HashBitsForSize: use_hashsize and -hash-N
  } cases[] = {
      {-7, 16, 0},  {0, 16, 0},   {3, 16, 16},   {4, 16, 0},   {5, 17, 0},     {6, 17, 17},
      {9, 17, 0},   {10, 18, 0},  {12, 18, 18},  {17, 18, 0},  {18, 20, 0},    {22, 20, 20},
      {25, 20, 0},  {26, 19, 0},  {32, 19, 19},  {49, 19, 0},  {50, 22, 0},    {82, 22, 22},
      {84, 22, 0},  {99, 22, 0},  {100, 23, 0},  {164, 23, 23}, {199, 23, 0},  {200, 23, 0},
      {319, 23, 0}, {320, 24, 0}, {1024, 25, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TableBitsForMemory(c.megabytes), c.memoryBits) << c.megabytes;
    EXPECT_EQ(MemoryRowBits(c.megabytes), c.megabytes < 200 ? c.memoryBits : 0) << c.megabytes;
    EXPECT_EQ(HashBitsForSize(c.megabytes), c.acceptedBits) << c.megabytes;
  }
}

// A table larger than the tables' share of the machine (half its memory) is cut to the largest
// size within it, and one line says so; a table within it is allocated as asked, in silence.
TEST(TableConfig, TableStaysWithinTheMachinesShare) {
  TableState saved;
  struct Case {
    uint64_t machineMb;
    int32_t requested;
    int bits;
    const char *notice;  // "" for none
  } cases[] = {
      {128, 25, 21,
       "Error (memory): no room for a table of 640 MB (the tables may take 1/2 of this machine's 128 MB); "
       "using 40 MB"},
      {128, 22, 21,
       "Error (memory): no room for a table of 80 MB (the tables may take 1/2 of this machine's 128 MB); "
       "using 40 MB"},
      {128, 21, 21, ""},
      {1024, 24, 24, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.requested);
    SetMachineMemory(c.machineMb << 20);
    requestedTtBits = c.requested;
    std::string out = InitTable();
    EXPECT_EQ(TableEntryCount(), 1u << c.bits);
    EXPECT_EQ(nrTtBits, c.bits - 1);
    EXPECT_EQ(AllocatedTableBits(out), std::vector<int>{c.bits}) << out;
    EXPECT_EQ(LinesStartingWith(out, "Error"), *c.notice ? std::vector<std::string>{c.notice}
                                                        : std::vector<std::string>{})
        << out;
    EXPECT_EQ(std::string(tableNotice), c.notice);
  }
  SetMachineMemory(0);
}

// "memory" beyond the machine under xboard, and Hash beyond it under UCI, give the largest table
// within the machine's share, with one line that says so, and the game goes on. The machine is
// taken as one of 128 MB; the sanitizer's largest allocation is capped as well, so that a table
// beyond the machine fails at once instead of being cleared.
TEST(TableConfig, MemoryBeyondTheMachineGivesTheLargestTableWithin) {
  struct Case {
    const char *name, *input, *line;
  } cases[] = {
      {"xboard memory", "xboard\nmemory 100000\nnew\nsd 1\ngo\nping 1\nquit\n",
       "Error (memory): no room for a table of 20480 MB (the tables may take 1/2 of this machine's 128 MB); "
       "using 40 MB"},
      {"UCI Hash, classic", "uci\nsetoption name Style value classic\nsetoption name Hash value 4096\n"
       "go depth 1\nisready\nquit\n",
       "info string Error (memory): no room for a table of 2560 MB (the tables may take 1/2 of this machine's "
       "128 MB); using 40 MB"},
      // The strong table takes what the classic table (1.25 MB while the strong style plays)
      // leaves of the share.
      {"UCI Hash, strong", "uci\nsetoption name Hash value 4096\ngo depth 1\nisready\nquit\n",
       "info string Error (memory): no room for a table of 4096 MB (the tables may take 1/2 of this machine's "
       "128 MB); using 62 MB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = MakeTempDir();
    WriteFile(dir, "input.txt", c.input);
    std::string command = "cd " + dir +
                          " && ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024 "
                          "MORVALA_MACHINE_MB=128 MORVALA_KEY_SEED=1 " MORVALA_BINARY " < input.txt 2>&1";
    int status;
    std::string out = RunCommand(command, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(CountLines(out, c.line), 1) << out;
    EXPECT_TRUE(Contains(out, "\npong 1\n") || Contains(out, "\nreadyok\n")) << out;
    EXPECT_TRUE(Contains(out, "move ")) << out;
  }
}
