// The command loop: handshake, the memory command, unknown words and their errors, missing
// numbers, long lines, server chat, the side to move set by "white", "black" and "edit", and
// the clock commands with the budget they give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move_text.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/game.h"
#include "engine/style.h"
#include "settings/settings.h"
#include "strong/threads.h"
#include "support.h"
#include "xboard/xboard.h"

namespace {

const char *const handshakeReply = "feature done=0\n";
const char *const terminating = "\nmorvala terminating!\n";

// What the engine printed after its reply to "xboard" (empty when it never replied).
std::string AfterHandshake(const std::string &out) {
  size_t at = out.find(handshakeReply);
  return at == std::string::npos ? "" : out.substr(at + strlen(handshakeReply));
}

// Puts the shell, the clock and the settings back to their process-start values when a test
// that runs this process's command loop ends.
struct LoopState {
  ~LoopState() {
    ResetShellState();
    ResetClock();
    ResetSettings();
  }
};

// Runs this process's command loop in xboard mode with `input` as its standard input (no
// "new", no "quit": those would initialise a game here or end the test process) and returns
// what it printed.
std::string RunLoop(const std::string &input) {
  std::string path = MakeTempDir() + "/input.txt";
  std::ofstream(path, std::ios::binary) << input;
  analyzeMode = 0;
  xboardMode = 1;
  int savedInput = dup(0);
  if (!freopen(path.c_str(), "r", stdin)) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  testing::internal::CaptureStdout();
  CommandLoop();
  std::string out = testing::internal::GetCapturedStdout();
  dup2(savedInput, 0);
  close(savedInput);
  clearerr(stdin);
  return out;
}

}  // namespace

TEST(Protocol, HandshakeFeaturesAndPing) {
  std::string out = RunEngine("xboard\nprotover 2\nping 7\nquit\n");
  std::string features = std::string("feature colors=1\n") + "feature myname=\"MorVala " +
                         engineVersion + " by Dravik\"\n" +
                         "feature time=1\n"
                         "feature pause=0\n"
                         "feature sigint=0\n"
                         "feature sigterm=0\n"
                         "feature reuse=0\n"
                         "feature draw=1\n"
                         "feature random=0\n"
                         "feature variants=\"normal,fischerandom\"\n"
                         "feature setboard=0\n"
                         "feature ping=1\n"
                         "feature ics=1\n"
                         "feature memory=1\n"
                         "feature name=1\n"
                         "feature analyze=1\n"
                         "feature smp=1\n"
                         "feature option=\"Resign -check 0\"\n"
                         "feature option=\"Resign score -spin 90 1 999\"\n"
                         "feature option=\"Offer draws -check 0\"\n"
                         "feature option=\"Claim draw by insufficient material -check 0\"\n"
                         "feature option=\"Show statistics -check 0\"\n"
                         "feature option=\"Own book -check 1\"\n"
                         "feature option=\"UCI_LimitStrength -check 0\"\n"
                         "feature option=\"UCI_Elo -spin 1320 1320 2500\"\n"
                         "feature option=\"Skill Level -spin 20 0 20\"\n"
                         "feature option=\"Book file -file \"\n"
                         "feature option=\"Style -combo *classic /// strong\"\n";
  for (const std::string &line : NetworkFeatureLines()) features += line + "\n";
  features += "feature done=1\n";
  EXPECT_TRUE(Contains(out, "\n> feature done=0\n")) << out;
  EXPECT_EQ(AfterHandshake(out), features + "pong 7\n" + terminating);
}

TEST(Protocol, XboardSetUpSequenceGivesNoErrors) {
  // What xboard 4.9.1 sends before its first "go" when the engine plays White.
  const char *const session =
      "xboard\nprotover 2\naccepted myname\naccepted memory\naccepted exclude\n"
      "accepted setboard\naccepted xedit\naccepted ping\naccepted done\naccepted variants\n"
      "accepted done\nmemory 36\nnew\nrandom\nlevel 40 0:20 0\npost\nhard\neasy\nping 1\n"
      "force\nping 2\nmemory 36\nnew\nrandom\nlevel 40 0:20 0\npost\nhard\neasy\nping 3\n"
      "force\ncomputer\nblack\ntime 2000\notim 2000\nwhite\n";
  std::string out = RunEngine(session);
  EXPECT_EQ(LinesStartingWithAny(out, {"Error", "ERROR", "move ", "tellics"}).size(), 0u) << out;
  EXPECT_EQ(LinesStartingWith(out, "pong"),
            (std::vector<std::string>{"pong 1", "pong 2", "pong 3"}));
  EXPECT_EQ(LinesStartingWith(AfterHandshake(out), "feature").size(), 31u) << out;
  EXPECT_EQ(AllocatedTableBits(out), (std::vector<int>{19, 19})) << out;
  EXPECT_FALSE(Contains(AfterHandshake(out), "\n> ")) << out;
}

TEST(Protocol, MemorySizesMapToTableExponents) {
  // Each size is followed by "new", which allocates the table it asked for; from 200 on the
  // size gives the largest table that fits in it.
  struct Case {
    int megabytes;
    int bits;
  } cases[] = {
      {3, 16},  {4, 16},  {0, 16},   {-7, 16},  {5, 17},   {6, 17},   {9, 17},  {10, 18},  {16, 18},
      {17, 18}, {18, 20}, {22, 20},  {25, 20},  {26, 19},  {32, 19},  {40, 19}, {49, 19},  {50, 22},
      {84, 22}, {99, 22}, {100, 23}, {164, 23}, {199, 23}, {200, 23}, {3, 16},  {256, 23}, {20, 20},
  };
  std::string input = "xboard\n";
  std::vector<int> expected;
  for (const Case &c : cases) {
    input += "memory " + std::to_string(c.megabytes) + "\nnew\n";
    expected.push_back(c.bits);
  }
  EXPECT_EQ(AllocatedTableBits(RunEngine(input)), expected);
}

// From 200 megabytes on, the table of 2^bits 20-byte entries is the largest that fits in the
// size, never smaller than for a smaller size, and never beyond the largest size accepted.
TEST(Protocol, LargeMemorySizesGiveTheLargestTableThatFits) {
  const int64_t megabyte = 1 << 20;
  int previous = TableBitsForMemory(199);
  for (int64_t n = 200; n <= INT32_MAX; n = n < 70000 ? n + 1 : n * 2 + 1) {
    int bits = TableBitsForMemory((int)n);
    ASSERT_GE(bits, previous) << n;
    ASSERT_LE(bits, MAX_TT_BITS) << n;
    ASSERT_LE((int64_t)sizeof(TtEntry) << bits, n * megabyte) << n;
    if (bits < MAX_TT_BITS) {
      ASSERT_GT((int64_t)sizeof(TtEntry) << (bits + 1), n * megabyte) << n;
    }
    previous = bits;
  }
  EXPECT_EQ(TableBitsForMemory(256), 23);   // 160 MiB; 320 MiB would not fit
  EXPECT_EQ(TableBitsForMemory(1024), 25);  // 640 MiB
  EXPECT_EQ(TableBitsForMemory(INT32_MAX), MAX_TT_BITS);
}

TEST(Protocol, MemoryWaitsForTheNextNewAndYieldsToOtherChoices) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string ini;
    std::string input;
    std::vector<int> bits;
  } cases[] = {
      {"takes effect at the next new", {}, "", "new\nmemory 3\nping 1\nnew\n", {19, 16}},
      {"ignored after a switch", {"-hash-3"}, "", "memory 20\nnew\nmemory\nnew\n", {16, 16}},
      {"ignored after the settings chose",
       {},
       "* use_hashsize 12\n",
       "memory 3\nnew\nmemory 20\nnew\n",
       {18, 18}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = AfterHandshake(RunEngineWithSettings("xboard\n" + c.input, c.ini, c.args));
    EXPECT_EQ(AllocatedTableBits(out), c.bits) << out;
    EXPECT_EQ(LinesStartingWith(out, "Error").size(), 0u) << out;
  }
  // "memory" itself prints nothing: the line after the first table comes straight from ping.
  std::string out = AfterHandshake(RunEngine("xboard\nnew\nmemory 3\nping 1\n"));
  EXPECT_TRUE(Contains(out, " bytes\npong 1\n")) << out;
}

TEST(Protocol, UnknownWordsAreErrorsOnlyOnceAMoveWasMade) {
  // Words with a letter that cannot occur in a move are not moves; before the first move
  // they are dropped without a reply.
  std::string out = AfterHandshake(RunEngine(
      "xboard\nfoo\nusermove e2e4\nnew\nforce\nfoo\nPing 1\ne2e4\nfoo\nusermove e2e4\nPing 1\n"
      "whispered x\nheardkibitz x\nheardshout x\nheardsshout x\nrating 2100 1900\neasy\nhard\n"
      "accepted x\nrejected x\ncomputer\nrandom\npost\nnopost\nhello world\nquit\n"));
  EXPECT_EQ(
      LinesStartingWith(out, "Error"),
      (std::vector<std::string>{"Error (unknown command): foo", "Error (unknown command): usermove",
                                "Error (unknown command): Ping", "Error (unknown command): hello"}))
      << out;
}

TEST(Protocol, OnlyTheNormalVariantIsAccepted) {
  std::string out = AfterHandshake(RunEngine("xboard\nvariant normal\nvariant suicide\nping 1\n"));
  EXPECT_EQ(out, std::string("Error (unsupported variant):suicide\npong 1\n") +
                     "Allocated move lists: 0\nAllocated path moves: 0\n");
}

TEST(Protocol, SdPrintsTheDepthAndLetsDepthDecide) {
  std::string out = AfterHandshake(RunEngine("xboard\nsd 6\nquit\n"));
  EXPECT_EQ(out, std::string("\ndepth set to 6\n") + terminating);

  LoopState saved;
  timeBudgetMs = 0;
  out = RunLoop("sd 6\n");
  EXPECT_EQ(maxDepth, 6);
  EXPECT_EQ(timeBudgetMs, 33554432);
  // A depth outside 1 to 80 is held within them, so that a search always has a depth; the
  // message shows the depth in force.
  struct Case {
    const char *line;
    int depth;
  } cases[] = {
      {"sd 0\n", 1},   {"sd -3\n", 1},  {"sd 1\n", 1},   {"sd 80\n", 80},
      {"sd 81\n", 80}, {"sd 128\n", 80}, {"sd 256\n", 80}, {"sd 300\n", 80},
      {"sd 512\n", 80}, {"sd 99999999999999999999\n", 80}, {"sd -99999999999\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    out = RunLoop(c.line);
    EXPECT_EQ(out, "\ndepth set to " + std::to_string(c.depth) + "\n");
    EXPECT_EQ(maxDepth, c.depth);
  }
}

// A number beyond 32 bits is read whole and held at the bound of what its command takes, never
// cut to its low bits: "memory 4294967396" once gave the 100 MB row, "memory 2147483648" the
// smallest table, "cores 4294967297" one thread and "sd 4294967298" depth 2.
TEST(Protocol, NumbersBeyondThirtyTwoBitsAreHeldNotCut) {
  LoopState saved;
  struct Case {
    const char *input, *out;
    int (*value)();
    int expected;
  } cases[] = {
      {"memory 4294967396\n", "", [] { return (int)requestedTtBits; }, MAX_TT_BITS},
      {"memory 2147483648\n", "", [] { return (int)requestedTtBits; }, MAX_TT_BITS},
      {"memory 99999999999\n", "", [] { return (int)requestedTtBits; }, MAX_TT_BITS},
      {"memory -4294967000\n", "", [] { return (int)requestedTtBits; }, 16},
      {"cores 4294967297\n", "", [] { return StrongThreadCount(); }, MAX_SEARCH_THREADS},
      {"sd 4294967298\n", "\ndepth set to 80\n", [] { return (int)maxDepth; }, MAX_DEPTH},
      {"ping 4294967297\n", "pong 4294967297\n", nullptr, 0},
      {"ping -99999999999999999999\n", "pong -9223372036854775808\n", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    ResetSettings();
    EXPECT_EQ(RunLoop(c.input), c.out);
    if (c.value) {
      EXPECT_EQ(c.value(), c.expected);
    }
  }
}

TEST(Protocol, MissingNumbersAreReportedAndLeaveTheirTargets) {
  LoopState saved;
  timeBudgetMs = 1234;
  maxDepth = 33;
  levelMoves = 17;
  otimUnits = 55;
  timeUnits = 66;
  movesFactor = 77;
  timeAdjust = 88;
  requestedTtBits = 18;
  hashSizeUnset = 1;
  moveCount = 0;
  std::string out = RunLoop(
      "sd\nsd x\nst\nst soon\ntime\ntime abc\nlevel\nlevel x 5 0\n"
      "ping\nmemory\nmemory lots\notim\n");
  EXPECT_EQ(out,
            "Error (missing number): sd\n"
            "Error (missing number): sd\n"
            "Error (missing number): st\n"
            "Error (missing number): st\n"
            "Error (missing number): time\n"
            "Error (missing number): time\n"
            "Error (missing number): level\n"
            "Error (missing number): level\n"
            "Error (missing number): ping\n"
            "Error (missing number): memory\n"
            "Error (missing number): memory\n"
            "Error (missing number): otim\n");
  EXPECT_EQ(timeBudgetMs, 1234);
  EXPECT_EQ(maxDepth, 33);
  EXPECT_EQ(levelMoves, 17);
  EXPECT_EQ(otimUnits, 55);
  EXPECT_EQ(timeUnits, 66);
  EXPECT_EQ(movesFactor, 77);
  EXPECT_EQ(timeAdjust, 88);
  EXPECT_EQ(requestedTtBits, 18);
}

TEST(Protocol, ALineIsOneCommandHoweverLong) {
  const std::string longWord(20000, 'z');
  const std::string comment = "#" + std::string(300, ' ') + "a comment that ends in quit";
  struct Case {
    const char *name;
    std::string lines;  // sent after a game start and one move
    std::vector<std::string> replies;
  } cases[] = {
      {"blanks after the command", "ping 1" + std::string(300, ' ') + "\nping 2\n", {"pong 1", "pong 2"}},
      {"a long word gets one refusal", longWord + "\nping 3\n",
       {"Error (unknown command): " + longWord, "pong 3"}},
      {"a comment ending in quit", comment + "\nping 4\n", {"Error (unknown command): #", "pong 4"}},
      {"the longest line", "ping 5" + std::string(65536 - 6, ' ') + "\nping 6\n", {"pong 5", "pong 6"}},
      {"a line beyond the limit is refused and skipped",
       "ping 7" + std::string(65537 - 6, ' ') + "\nping 8\n",
       {"Error (line too long): 65537 characters", "pong 8"}},
      {"a line far beyond the limit", std::string(300000, 'q') + "\nping 9\n",
       {"Error (line too long): 300000 characters", "pong 9"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunEngine("xboard\nnew\nforce\ne2e4\n" + c.lines + "quit\n");
    EXPECT_EQ(LinesStartingWithAny(out, {"pong", "Error"}), c.replies);
    EXPECT_TRUE(Contains(out, "\nmorvala terminating!\n"));
  }
  // Before "xboard" a long line gets one prompt.
  std::string out = RunEngine("ping 1" + std::string(300, ' ') + "\nping 2\nquit\n");
  EXPECT_TRUE(Contains(out, "terminate\n\n\n> pong 1\n\n> pong 2\n\n> \nmorvala terminating!\n")) << out;
}

// "black" and "white" put their colour on move with the side-to-move key, as if the position
// had been set up with that side to move; an en-passant square is set aside while the other
// side is on move and comes back with its own side.
TEST(Protocol, WhiteAndBlackSetTheSideToMove) {
  const char *const epWhite = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
  const char *const epBlack = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3";
  struct Case {
    const char *fen, *lines, *result;
  } cases[] = {
      {"startpos", "black\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
      {"startpos", "black\nwhite\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "white\n", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {epWhite, "black\n", epBlack},
      {epWhite, "black\nwhite\n", epWhite},
      {epWhite, "white\n", epWhite},
  };
  LoopState saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " / " + c.lines);
    InitEngineForTests();
    SetUpPosition(c.fen);
    gameInitialised = 1;
    RunLoop(c.lines);
    HashKey key = hashKeyHistory[gamePly];
    uint8_t side = sideToMove, rights = castlingRights[gamePly];
    uint16_t ep = enPassantSquare[gamePly];
    SetUpPosition(c.result);
    EXPECT_TRUE(IsSameKey(key, hashKeyHistory[gamePly]));
    EXPECT_EQ(side, sideToMove);
    EXPECT_EQ(rights, castlingRights[gamePly]);
    EXPECT_EQ(ep, enPassantSquare[gamePly]);
  }
}

// Through the protocol: after "black" only Black's moves are accepted, and an engine told to
// play White waits for Black's move; xboard's "black", "time", "otim", "white", "go" makes it
// play White's first move.
TEST(Protocol, WhiteAndBlackDecideWhoseMoveIsNext) {
  std::string out = RunSession("force\nblack\ne2e4\ne7e5\nwhite\ne2e4\nundo 2\n");
  EXPECT_EQ(LinesStartingWithAny(out, {"Error", "Illegal"}),
            std::vector<std::string>{"Illegal move (ambiguous move): e2e4"});
  EXPECT_EQ(LinesStartingWith(out, "Undoing"),
            (std::vector<std::string>{"Undoing move 2. e2-e4 ", "Undoing move 1... e7-e5 "}));

  out = RunSession("sd 1\nblack\nping 1\ne7e5\nping 2\n");
  std::vector<std::string> moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  EXPECT_TRUE(moves[0][6] == '1' || moves[0][6] == '2') << moves[0];  // a White move
  EXPECT_LT(out.find("pong 1\n"), out.find("\nmove ")) << out;
  EXPECT_LT(out.find("\nmove "), out.find("pong 2\n")) << out;

  out = RunSession("sd 1\nforce\ncomputer\nblack\ntime 2000\notim 2000\nwhite\ngo\nping 3\n");
  moves = LinesStartingWith(out, "move ");
  ASSERT_EQ(moves.size(), 1u) << out;
  EXPECT_TRUE(moves[0][6] == '1' || moves[0][6] == '2') << moves[0];
  EXPECT_TRUE(LinesStartingWithAny(out, {"Error", "Illegal"}).empty()) << out;
}

// After edit's ".", kings and rooks on their home squares carry castling rights with their
// keys, there is no en-passant square, and the side to move is the one before the edit: the
// position equals the same position set up from its FEN.
TEST(Protocol, EditGivesTheRightsAndKeyOfTheSamePosition) {
  struct Case {
    uint8_t side;
    const char *lines, *fen;
  } cases[] = {
      {WHITE, "#\nRa1\nKe1\nRh1\nc\nRa8\nKe8\nRh8\n.\n", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {BLACK, "#\nKe1\nRh1\nRa2\nc\nKe8\nRa8\nRh7\n.\n", "r3k3/7r/8/8/8/8/R7/4K2R b Kq - 0 1"},
      {WHITE, "#\nKd1\nRa1\nRh1\nc\nKe8\nRb8\nRh8\n.\n", "1r2k2r/8/8/8/8/8/8/R2K3R w k - 0 1"},
      {WHITE, "#\nKe1\nc\nRa1\nKe8\nPe7\n.\n", "4k3/4p3/8/8/8/8/8/r3K3 w - - 0 1"},
  };
  LoopState saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    InitEngineForTests();
    SetUpLine("startpos", c.side == BLACK ? "e2e4" : "e2e4 e7e5");  // an en-passant square too
    gameInitialised = 1;
    RunLoop(std::string("edit\n") + c.lines);
    HashKey key = hashKeyHistory[gamePly];
    uint8_t side = sideToMove, rights = castlingRights[gamePly];
    uint16_t ep = enPassantSquare[gamePly], ply = gamePly;
    EXPECT_TRUE(BoardIsConsistent());
    SetUpPosition(c.fen);
    EXPECT_TRUE(IsSameKey(key, hashKeyHistory[gamePly]));
    EXPECT_EQ(side, sideToMove);
    EXPECT_EQ(rights, castlingRights[gamePly]);
    EXPECT_EQ(ep, enPassantSquare[gamePly]);
    EXPECT_EQ(ply, 0);
  }
}

TEST(Protocol, ChatLinesFollowServerMode) {
  const std::string declined =
      "\ndraw offer declined!\nMorVala is still optimistic about it's chances\nto win!\n";
  const std::string declinedTells =
      "tellics say draw offer declined!\ntellics say still optimistic about my chances\n";
  struct Case {
    const char *input;
    std::string reply;  // everything printed between the handshake and "quit"
  } cases[] = {
      {"draw\n", declined},
      {"ics chess.example\ndraw\n", declined + declinedTells},
      {"ics\ndraw\n", declined + declinedTells},
      {"ics -\ndraw\n", declined},
      {"ics chess.example\nics -\ndraw\n", declined},
      {"name Fred Bloggs\n", "opponent's name is Fred\n"},
      {"ics chess.example\nname Fred Bloggs\n",
       "opponent's name is Fred\ntellics say Morvala is playing Fred\n"},
      {"told hello there\n", "tellics kibitz hello there\n\ntellics draw\n"},
      {"ics chess.example\ntold hello there\n", "tellics kibitz hello there\n\ntellics draw\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    std::string out = AfterHandshake(RunEngine(std::string("xboard\n") + c.input + "quit\n"));
    EXPECT_EQ(out.substr(0, c.reply.size()), c.reply);
    EXPECT_EQ(out.substr(c.reply.size()).rfind(terminating, 0), 0u) << out;
  }
  // A new game greets the server, and only the server.
  const char *const thanks = " bytes\ntellics say Thanks for playing me!\n";
  EXPECT_TRUE(Contains(RunEngine("xboard\nics chess.example\nnew\n"), thanks));
  EXPECT_FALSE(Contains(RunEngine("xboard\nics chess.example\nics -\nnew\n"), "Thanks"));
}

TEST(Protocol, DrawOfferIsAcceptedWhenLostOrWhenADrawIsPending) {
  struct Case {
    int16_t score;
    int pending;
    int ics;
    std::string reply;
  } cases[] = {
      {-300, 0, 0, "\noffer draw\n"},
      {-1000, 0, 0, "\noffer draw\n"},
      {-300, 0, 1, "\noffer draw\ntellics say offer draw\n"},
      {0, 1, 0, "\noffer draw\n"},
      {-299, 0, 0,
       "\ndraw offer declined!\nMorVala is still optimistic about it's chances\nto win!\n"},
      {500, 0, 0,
       "\ndraw offer declined!\nMorVala is still optimistic about it's chances\nto win!\n"},
  };
  LoopState saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.score);
    lastScore = c.score;
    drawOfferPending = c.pending;
    icsMode = c.ics;
    EXPECT_EQ(RunLoop("draw\n"), c.reply);
  }
}

TEST(TimeControl, WorkedBudgetsOfAFortyMoveControl) {
  // Equal clocks, adjustment 60; the rows follow each other as in one game.
  LoopState saved;
  timeAdjust = 60;
  levelMoves = 40;
  movesFactor = 0;
  struct Case {
    int32_t clock;
    int32_t moves;
    int32_t factor;
    int32_t adjust;
    int32_t budget;
  } cases[] = {
      {30000, 0, 80, 60, 7000},  {28000, 10, 70, 60, 6066}, {18000, 39, 41, 60, 3030},
      {18000, 40, 41, 70, 3330}, {12000, 60, 41, 70, 2220},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clock);
    SetOpponentClock(c.clock);
    SetBudgetFromClock(c.clock, c.moves);
    EXPECT_EQ(leadBonus, 0);
    EXPECT_EQ(movesFactor, c.factor);
    EXPECT_EQ(timeAdjust, c.adjust);
    EXPECT_EQ(timeBudgetMs, c.budget);
  }
}

TEST(TimeControl, LeadOverTheOpponentAndUnusualClocks) {
  LoopState saved;
  struct Case {
    const char *name;
    int32_t opponent;  // -1: no otim since process start
    int32_t clock;
    int32_t moves;
    int32_t lead;
    int32_t factor;
    int32_t budget;
  } cases[] = {
      {"ahead by 6000", 24000, 30000, 0, 7, 87, 7700},
      {"no opponent clock", -1, 30000, 0, 35, 115, 10500},
      {"behind on the clock", 30000, 24000, 0, 0, 80, 5600},
      {"sd then small clocks", 500, 500, 0, 0, 80, 116},
      {"a clock that has run out counts as empty", 0, -600, 0, 0, 80, 0},
      {"a product beyond 32 bits", 20000000, 20000000, 0, 0, 80, 4666666},
      {"first clock after the control", 30000, 30000, 45, 0, 0, 3000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetClock();
    if (c.opponent >= 0) SetOpponentClock(c.opponent);
    SetBudgetFromClock(c.clock, c.moves);
    EXPECT_EQ(leadBonus, c.lead);
    EXPECT_EQ(movesFactor, c.factor);
    EXPECT_EQ(timeBudgetMs, c.budget);
  }
}

TEST(TimeControl, ClockCommandsSetTheBudget) {
  LoopState saved;
  struct Case {
    const char *lines;
    int32_t budget;
    int32_t level;
    int32_t otim;
  } cases[] = {
      {"st 5\n", 5000, 40, 0},
      {"st 5\notim 30000\ntime 30000\n", 5000, 40, 5000},  // st holds against the clock
      {"st 5\nlevel 40 5 0\notim 30000\ntime 30000\n", 7000, 40, 5000},  // until a level
      {"sd 6\notim 500\ntime 500\n", 116, 40, 83},
      {"otim 24000\ntime 30000\nst 2\n", 2000, 40, 4000},
      {"level 17 5 0\nlevel 0 5 0\n", 0, 40, 0},
      {"level 30 5 0\notim 30000\ntime 30000\n", 6000, 30, 5000},
      {"level 40 0:20 0\notim 2000\ntime 2000\n", 466, 40, 333},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    ResetClock();
    moveCount = 0;
    RunLoop(c.lines);
    EXPECT_EQ(timeBudgetMs, c.budget);
    EXPECT_EQ(levelMoves, c.level);
    EXPECT_EQ(otimUnits, c.otim);
  }
}

// The increment of "level" is read in seconds with any fraction, as tournament managers send it
// for controls such as 10 s + 0.1 s, and kept in milliseconds; nonsense gives none.
TEST(TimeControl, LevelReadsAFractionalIncrement) {
  LoopState saved;
  struct Case {
    const char *line;
    int32_t incrementMs;
  } cases[] = {
      {"level 0 0:10 0.1\n", 100},   {"level 0 1 2\n", 2000},         {"level 40 5 0\n", 0},
      {"level 0 0:30 0.25\n", 250},  {"level 0 1 -3\n", 0},           {"level 0 1 nan\n", 0},
      {"level 0 1 1e300\n", (int32_t)MAX_CLOCK_MS}, {"level 0 1\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ResetClock();
    RunLoop(c.line);
    EXPECT_EQ(levelIncrementMs, c.incrementMs);
  }
}
