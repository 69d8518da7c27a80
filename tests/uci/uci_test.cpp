// The UCI front end, driven over its standard input like a GUI: the handshake and the options,
// positions with every kind of move, every form of "go", the commands that come during a
// search, mate scores, positions without a move, and bad input answered with an info string by
// an engine that goes on working. Searches are bound by depth or nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "support.h"

namespace {

const int waitMs = 30000;  // milliseconds for each awaited line

const char *const styles[] = {"strong", "classic"};

// The option line that chooses a style.
std::string StyleLine(const std::string &style) { return "setoption name Style value " + style + "\n"; }

// A whole session: "uci", the lines, "quit"; returns what the engine wrote.
std::string Uci(const std::string &lines) { return RunEngine("uci\n" + lines + "quit\n"); }

// Every line of a UCI session is a UCI line: nothing else may reach the GUI.
void ExpectOnlyUci(const std::string &out) {
  static const std::regex uciLine("(id (name|author) .+|option name .+|uciok|readyok|info .+|bestmove .+)");
  for (const std::string &line : SplitLines(out)) EXPECT_TRUE(std::regex_match(line, uciLine)) << "[" << line << "]";
}

// The moves of the "bestmove" lines, in order.
std::vector<std::string> BestMoves(const std::string &out) {
  std::vector<std::string> moves;
  for (const std::string &line : LinesStartingWith(out, "bestmove ")) {
    std::istringstream words(line.substr(9));
    std::string move;
    words >> move;
    moves.push_back(move);
  }
  return moves;
}

// The info lines that are search lines (with a score), in order.
std::vector<std::string> ScoreLines(const std::string &out) {
  std::vector<std::string> lines;
  for (const std::string &line : LinesStartingWith(out, "info depth "))
    if (Contains(line, " score ")) lines.push_back(line);
  return lines;
}

// The position of a FEN ("startpos" for the initial one) after the moves of a blank-separated
// list in coordinates, set up in this process.
void SetUpUciLine(const std::string &fen, const std::string &moves) {
  InitBoardForTests();
  SetUpPosition(fen.c_str());
  std::istringstream words(moves);
  std::string m;
  while (words >> m) {
    Piece promotion = m.size() == 5 ? (m[4] == 'n' ? KNIGHT : m[4] == 'b' ? BISHOP : m[4] == 'r' ? ROOK : QUEEN) : QUEEN;
    Move move = FindMove(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), promotion);
    ASSERT_NE(move.from, 0) << m;
    MakeMove(move);
  }
}

// True when `move` (coordinates) is a legal move of the position set up.
bool IsLegalHere(const std::string &move) {
  MoveList list;
  GenerateMoves(list);
  bool found = false;
  for (int i = 0; i < list.count; i++) found = found || MoveCoordinates(list.moves[i]) == move;
  ReleaseMoveList(list);
  return found;
}

// The position command of a FEN and moves.
std::string PositionLine(const std::string &fen, const std::string &moves) {
  std::string line = fen == "startpos" ? "position startpos" : "position fen " + fen;
  return line + (moves.empty() ? "" : " moves " + moves) + "\n";
}

}  // namespace

// "uci" is answered with the name, the author, every option and "uciok"; "isready" with
// "readyok"; no banner, prompt or notice in the engine's own words reaches the GUI.
TEST(Uci, HandshakeNamesTheEngineAndItsOptionsAndNothingElse) {
  std::string out = Uci("isready\n");
  ExpectOnlyUci(out);
  std::vector<std::string> lines = SplitLines(out);
  ASSERT_GE(lines.size(), 4u) << out;
  EXPECT_EQ(lines[0], "id name MorVala 1.0");
  EXPECT_EQ(lines[1], "id author Dravik");
  size_t uciok = out.find("\nuciok\n"), readyok = out.find("\nreadyok\n");
  ASSERT_NE(uciok, std::string::npos) << out;
  EXPECT_LT(uciok, readyok) << out;
  EXPECT_EQ(out.find("\noption ", uciok), std::string::npos) << "options after uciok:\n" << out;
  for (const char *option : {"option name Hash type spin default 16 min 1 max 4096",
                             "option name Clear Hash type button",
                             "option name Style type combo default strong var classic var strong",
                             "option name Ponder type check default false",
                             "option name MultiPV type spin default 1 min 1 max 64",
                             "option name Move Overhead type spin default 30 min 0 max 5000"})
    EXPECT_EQ(CountLines(out, option), 1) << option << "\n" << out;
  EXPECT_FALSE(Contains(out, "MorVala chess engine")) << out;
}

// Any first line other than "uci" leaves the xboard loop in charge, with its banner first.
TEST(Uci, AnyOtherFirstLineKeepsTheXboardLoop) {
  std::string out = RunEngine("xboard\nprotover 2\nquit\n");
  EXPECT_TRUE(Contains(out, "MorVala chess engine")) << out;
  EXPECT_LT(out.find("MorVala chess engine"), out.find("feature done=1")) << out;
  EXPECT_FALSE(Contains(out, "uciok")) << out;
  EXPECT_TRUE(Contains(RunEngine("ucinewgame\nquit\n"), "MorVala chess engine"));
}

// The settings file's values show as the options' defaults, and its notices come as info
// strings after "uciok".
TEST(Uci, SettingsFileValuesAreTheOptionsDefaults) {
  std::string out = RunEngineWithSettings("uci\nquit\n", "* pawn_value 150\n* castling_incentive 40\n");
  ExpectOnlyUci(out);
  EXPECT_EQ(CountLines(out, "option name Pawn value type spin default 150 min 0 max 16000"), 1) << out;
  EXPECT_EQ(CountLines(out, "option name Castling incentive type spin default 40 min -16000 max 16000"), 1) << out;
  EXPECT_GT(out.find("info string [morvala] pawn value   = 150"), out.find("uciok")) << out;
}

// Every option of the "uci" answer is described in the README and in the manual page.
TEST(Uci, EveryOptionIsDescribedInTheReadmeAndTheManualPage) {
  std::string out = Uci("");
  auto read = [](const std::string &name) {
    std::ifstream in(std::string(MORVALA_SOURCE_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string readme = read("README.md"), manual = read("doc/morvala.6");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  const std::regex option("option name (.+) type .*");
  int count = 0;
  for (const std::string &line : LinesStartingWith(out, "option name ")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, option)) << line;
    std::string name = m[1].str();
    count++;
    EXPECT_TRUE(Contains(readme, "`" + name + "`")) << name << " is not in the README";
    EXPECT_TRUE(Contains(manual, "\\fB" + name + "\\fR")) << name << " is not in the manual page";
  }
  EXPECT_GE(count, 6);
}

// Moves of every kind in "position ... moves": castling, en passant (made and from a FEN's
// square), promotion and underpromotion. Each set-up is probed with "searchmoves" of a move
// that is legal only when the moves before it were played right, and of one that is legal only
// when they were not.
TEST(Uci, PositionsWithCastlingEnPassantAndPromotionInTheirMoves) {
  struct Case {
    const char *what, *fen, *moves;
    const char *legal;    // legal only in the right position: searched and played
    const char *illegal;  // legal only in a wrong one: refused by searchmoves
  } cases[] = {
      {"short castling moves the rook", "startpos", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5", "f1e1", "e1f1"},
      {"long castling of Black", "startpos", "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e2e3 e8c8 f1d3", "d8e8", "e8d8"},
      {"an en-passant capture takes the pawn", "startpos", "e2e4 a7a6 e4e5 d7d5 e5d6", "c7d6", "d5d4"},
      {"the en-passant square of a FEN", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "",
       "e5f6", "e5d6"},
      {"promotion to a queen", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q h7g6", "a8h1", "a7a8q"},
      {"promotion to a knight", "8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n h7g6", "a8c7", "a8h1"},
      {"a capture that promotes", "1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8r h8g7", "b8b1", "a7a8q"},
  };
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " (" + style + ")");
      SetUpUciLine(c.fen, c.moves);
      ASSERT_TRUE(IsLegalHere(c.legal));
      ASSERT_FALSE(IsLegalHere(c.illegal));
      std::string position = PositionLine(c.fen, c.moves);
      std::string out = Uci(StyleLine(style) + position + "go depth 2 searchmoves " + c.legal + "\n" + position +
                            "go depth 1 searchmoves " + c.illegal + "\n");
      ExpectOnlyUci(out);
      EXPECT_FALSE(Contains(out, "illegal move")) << out;
      std::vector<std::string> best = BestMoves(out);
      ASSERT_EQ(best.size(), 2u) << out;
      EXPECT_EQ(best[0], c.legal) << out;
      EXPECT_TRUE(Contains(out, std::string("info string searchmoves: ") + c.illegal + " left out")) << out;
      EXPECT_TRUE(IsLegalHere(best[1])) << out;
    }
}

// Every form of "go" that ends by itself ends with a legal best move, in both styles, and the
// depth and search-move limits hold.
TEST(Uci, EveryGoFormEndsWithALegalMove) {
  struct Case {
    const char *go;
    int lastDepth;       // the deepest info line, 0 when not fixed
    const char *played;  // the move that must come, or null
  } cases[] = {
      {"go depth 3", 3, nullptr},
      {"go nodes 3000", 0, nullptr},
      {"go movetime 100", 0, nullptr},
      {"go wtime 2000 btime 2000", 0, nullptr},
      {"go wtime 2000 btime 2000 winc 50 binc 50", 0, nullptr},
      {"go wtime 3000 btime 3000 movestogo 3", 0, nullptr},
      {"go btime 1 wtime 20 winc 0", 0, nullptr},
      {"go depth 2 searchmoves a2a3 h2h4", 2, nullptr},
      {"go depth 2 searchmoves h2h4", 2, "h2h4"},
  };
  const char *moves = "e2e4 c7c5 g1f3 d7d6";
  SetUpUciLine("startpos", moves);
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.go) + " (" + style + ")");
      std::string out = Uci(StyleLine(style) + PositionLine("startpos", moves) + c.go + "\n");
      ExpectOnlyUci(out);
      std::vector<std::string> best = BestMoves(out);
      ASSERT_EQ(best.size(), 1u) << out;
      EXPECT_TRUE(IsLegalHere(best[0])) << out;
      if (c.played) {
        EXPECT_EQ(best[0], c.played) << out;
      }
      if (c.lastDepth) {
        std::vector<std::string> lines = ScoreLines(out);
        ASSERT_FALSE(lines.empty()) << out;
        EXPECT_EQ(lines.back().rfind("info depth " + std::to_string(c.lastDepth) + " ", 0), 0u) << out;
        EXPECT_FALSE(Contains(out, "info depth " + std::to_string(c.lastDepth + 1) + " ")) << out;
      }
      if (Contains(c.go, "searchmoves a2a3 h2h4")) {
        EXPECT_TRUE(best[0] == "a2a3" || best[0] == "h2h4") << out;
      }
    }
}

// A node limit ends the search: the strong style looks at it every few thousand nodes.
TEST(Uci, NodeLimitEndsTheSearch) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    std::string out = Uci(StyleLine(style) + "position startpos\ngo nodes 5000\n");
    std::vector<std::string> lines = ScoreLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    unsigned long nodes = 0;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines.back(), m, std::regex(" nodes ([0-9]+) "))) << lines.back();
    nodes = std::stoul(m[1].str());
    EXPECT_LE(nodes, 5000u + 4096u) << out;
    EXPECT_EQ(BestMoves(out).size(), 1u) << out;
  }
}

// "go infinite" and "go ponder" never give their move before "stop" (or "ponderhit"), even
// when their search ends early (here at its depth limit); "isready" is answered meanwhile.
TEST(Uci, InfiniteAndPonderWaitForStopOrPonderHit) {
  struct Case {
    const char *go, *release;
  } cases[] = {
      {"go infinite depth 3", "stop"},
      {"go ponder depth 3", "stop"},
      {"go ponder depth 3", "ponderhit"},
  };
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.go) + " then " + c.release + " (" + style + ")");
      InteractiveEngine engine;
      ASSERT_TRUE(StartInteractiveEngine(engine));
      ASSERT_TRUE(SendToEngine(engine, "uci\n" + StyleLine(style) + "position startpos moves e2e4\n" + c.go + "\n"));
      ASSERT_TRUE(ReadEngineUntil(engine, "info depth 3 ", 0, waitMs)) << engine.output;
      size_t searched = engine.output.size();
      ASSERT_TRUE(SendToEngine(engine, "isready\n"));
      ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n", searched, waitMs)) << engine.output;
      EXPECT_FALSE(Contains(engine.output, "bestmove")) << engine.output;
      ASSERT_TRUE(SendToEngine(engine, std::string(c.release) + "\n"));
      ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", searched, waitMs)) << engine.output;
      SendToEngine(engine, "quit\n");
      FinishEngine(engine);
      ExpectOnlyUci(engine.output);
      EXPECT_EQ(BestMoves(engine.output).size(), 1u) << engine.output;
    }
}

// A pondering search without a depth limit searches until "ponderhit" and then ends on its
// clock, on one thread and on several (where the main thread must hear the ponder hit).
TEST(Uci, PonderHitPutsThePonderingSearchOnTheClockOnAnyNumberOfThreads) {
  for (const char *threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("Threads ") + threads);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, "uci\nsetoption name Threads value " + std::string(threads) +
                                         "\nposition startpos moves e2e4\ngo ponder wtime 4000 btime 4000\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "info depth 6 ", 0, waitMs)) << engine.output;
    size_t searched = engine.output.size();
    EXPECT_FALSE(Contains(engine.output, "bestmove")) << engine.output;
    ASSERT_TRUE(SendToEngine(engine, "ponderhit\n"));
    EXPECT_TRUE(ReadEngineUntil(engine, "bestmove ", searched, waitMs)) << engine.output;
    SendToEngine(engine, "stop\nquit\n");
    FinishEngine(engine);
    ExpectOnlyUci(engine.output);
  }
}

// During a long search "isready" is answered at once, other lines wait for the search's end
// and are then handled in order, and "stop" ends it with a move.
TEST(Uci, IsreadyAndStopDuringASearch) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, "uci\n" + StyleLine(style) + "position startpos\ngo infinite\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "info depth 3 ", 0, waitMs)) << engine.output;
    size_t searching = engine.output.size();
    ASSERT_TRUE(SendToEngine(engine, "position startpos moves e2e4\nisready\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n", searching, waitMs)) << engine.output;
    EXPECT_FALSE(Contains(engine.output.substr(searching), "bestmove")) << engine.output.substr(searching);
    ASSERT_TRUE(SendToEngine(engine, "stop\ngo depth 1\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", searching, waitMs)) << engine.output;
    size_t first = engine.output.find("bestmove ", searching);
    ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", first + 1, waitMs)) << engine.output;
    SendToEngine(engine, "quit\n");
    FinishEngine(engine);
    ExpectOnlyUci(engine.output);
    std::vector<std::string> best = BestMoves(engine.output);
    ASSERT_EQ(best.size(), 2u) << engine.output;
    SetUpUciLine("startpos", "");
    EXPECT_TRUE(IsLegalHere(best[0])) << engine.output;
    SetUpUciLine("startpos", "e2e4");  // the position sent during the search counts for the next one
    EXPECT_TRUE(IsLegalHere(best[1])) << engine.output;
  }
}

// Mates are scored "mate N" for the side that mates and "mate -N" for the side that is mated,
// and "go mate N" finds the mate.
TEST(Uci, MateScoresInMoves) {
  struct Case {
    const char *fen, *go, *score, *played;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4", "score mate 1", "a1a8"},
      {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "go depth 4", "score mate 1", "a8a1"},
      {"K7/2k5/1q6/8/8/7P/8/8 w - - 0 1", "go depth 4", "score mate -1", "h3h4"},
      {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", "go depth 6", "score mate 2", nullptr},
      {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", "go mate 2", "score mate 2", nullptr},
  };
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.fen) + " " + c.go + " (" + style + ")");
      std::string out = Uci(StyleLine(style) + PositionLine(c.fen, "") + c.go + "\n");
      ExpectOnlyUci(out);
      std::vector<std::string> lines = ScoreLines(out);
      ASSERT_FALSE(lines.empty()) << out;
      EXPECT_TRUE(Contains(lines.back(), std::string(" ") + c.score + " ")) << out;
      if (c.played) {
        EXPECT_EQ(BestMoves(out), std::vector<std::string>{c.played}) << out;
      }
    }
}

// A position without a legal move gives "bestmove (none)" after a depth-0 line: mated or
// stalemated.
TEST(Uci, NoLegalMoveGivesBestmoveNone) {
  struct Case {
    const char *fen, *score;
  } cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "info depth 0 score mate 0"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
  };
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.fen) + " (" + style + ")");
      std::string out = Uci(StyleLine(style) + PositionLine(c.fen, "") + "go depth 3\ngo infinite\nstop\n");
      ExpectOnlyUci(out);
      EXPECT_EQ(CountLines(out, c.score), 2) << out;
      EXPECT_EQ(CountLines(out, "bestmove (none)"), 2) << out;
    }
}

// With a clock running, the only legal move is played at once in the strong style: one
// iteration, whatever the clock holds. Without a clock (a depth) the search runs as asked.
TEST(Uci, TheOnlyLegalMoveIsPlayedAtOnceOnAClock) {
  const std::string fen = "k7/8/8/8/8/8/6q1/K7 w - - 0 1";  // Kb1 alone
  struct Case {
    const char *go;
    bool oneIteration;
  } cases[] = {
      {"go wtime 60000 btime 60000", true},
      {"go wtime 600000 btime 600000 winc 5000 binc 5000 movestogo 40", true},
      {"go depth 6", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.go);
    std::string out = Uci(PositionLine(fen, "") + c.go + "\n");
    EXPECT_EQ(BestMoves(out), std::vector<std::string>{"a1b1"}) << out;
    std::vector<std::string> lines = ScoreLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.size() == 1 && lines[0].rfind("info depth 1 ", 0) == 0, c.oneIteration) << out;
  }
}

// A new game set up while the helper threads of the last search still wind down would change
// what they read: the front end lets them end first. Several rounds on three threads, each a
// search stopped at once, then a new game made stale and set up by "isready".
TEST(Uci, ANewGameWaitsForTheHelpersOfTheLastSearch) {
  std::string lines = "setoption name Threads value 3\n";
  for (int round = 0; round < 8; round++)
    lines += "position startpos moves e2e4\ngo infinite\nisready\nstop\nsetoption name Hash value 2\nucinewgame\nisready\n";
  std::string out = Uci(lines);
  EXPECT_EQ(BestMoves(out).size(), 8u) << out;
  EXPECT_EQ(CountLines(out, "readyok"), 16) << out;
  EXPECT_TRUE(Contains(out, "bestmove")) << out;
}

// A move time beside a clock that holds less is held to the clock.
TEST(Uci, AMoveTimeBeyondTheClockIsHeldToIt) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, std::string("uci\n") + StyleLine(style) +
                                         "setoption name OwnBook value false\nposition startpos\n"
                                         "go movetime 18446744073709551616 wtime 300 btime 300\n"));
    EXPECT_TRUE(ReadEngineUntil(engine, "bestmove ", 0, 10000)) << engine.output;
    SendToEngine(engine, "quit\n");
    FinishEngine(engine);
  }
}

// A GUI that waits for "readyok" never pays for the table on its clock: the table of a new Hash
// is made and cleared (so its memory is in use) before "readyok", in either style.
TEST(Uci, TheTableIsMadeBeforeReadyok) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, "uci\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "uciok\n"));
    long before = ResidentMegabytes(engine.pid);
    ASSERT_TRUE(SendToEngine(engine, StyleLine(style) + "setoption name Hash value 256\nisready\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n"));
    long after = ResidentMegabytes(engine.pid);
    EXPECT_GE(after - before, 100) << before << " MB before, " << after << " MB after";
    ASSERT_TRUE(SendToEngine(engine, "quit\n"));
    EXPECT_EQ(FinishEngine(engine), 0);
  }
}

// Every line's moves can be played one after another from the position searched, in both
// styles, over a game of searches that share their tables: a line never goes on with a move
// stored for another position.
TEST(Uci, EveryPrincipalLineIsASequenceOfLegalMoves) {
  const char *const fens[] = {
      "startpos",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  for (const char *style : styles)
    for (const char *fen : fens) {
      SCOPED_TRACE(std::string(style) + " " + fen);
      InteractiveEngine engine;
      ASSERT_TRUE(StartInteractiveEngine(engine));
      ASSERT_TRUE(SendToEngine(engine, "uci\n" + StyleLine(style)));
      std::string game;  // the moves played so far
      int lines = 0;
      for (int ply = 0; ply < 16; ply++) {
        size_t from = engine.output.size();
        ASSERT_TRUE(SendToEngine(engine, PositionLine(fen, game) + "go depth 6\n"));
        ASSERT_TRUE(ReadEngineUntil(engine, "bestmove ", from, waitMs)) << engine.output;
        ASSERT_TRUE(ReadEngineUntil(engine, "\n", engine.output.find("bestmove ", from), waitMs));
        std::string out = engine.output.substr(from);
        for (const std::string &line : ScoreLines(out)) {
          size_t at = line.find(" pv ");
          if (at == std::string::npos) continue;
          lines++;
          std::istringstream words(line.substr(at + 4));
          std::string m, played = game;
          SetUpUciLine(fen, played);
          int length = 0;
          while (words >> m) {
            ASSERT_TRUE(IsLegalHere(m)) << m << " after '" << played << "' in " << line;
            SetUpUciLine(fen, played += (played.empty() ? "" : " ") + m);
            length++;
          }
          EXPECT_GT(length, 0) << line;
        }
        std::vector<std::string> best = BestMoves(out);
        ASSERT_EQ(best.size(), 1u) << out;
        if (best[0] == "(none)") break;
        game += (game.empty() ? "" : " ") + best[0];
      }
      EXPECT_GT(lines, 0);
      SendToEngine(engine, "quit\n");
      FinishEngine(engine);
    }
}

// MultiPV shows that many lines at each depth in the strong style, best first, each led by a
// different move; the classic style shows one.
TEST(Uci, MultiPvShowsThatManyLines) {
  std::string out = Uci("setoption name multipv value 3\nposition startpos\ngo depth 4\n");
  ExpectOnlyUci(out);
  for (int depth = 1; depth <= 4; depth++) {
    std::vector<std::string> firstMoves;
    std::vector<int> scores;
    for (const std::string &line : ScoreLines(out)) {
      std::smatch m;
      if (!std::regex_search(line, m, std::regex("^info depth " + std::to_string(depth) +
                                                 " seldepth [0-9]+ multipv ([0-9]) score cp (-?[0-9]+) .* pv ([a-h][1-8][a-h][1-8])")))
        continue;
      EXPECT_EQ(std::stoi(m[1].str()), (int)firstMoves.size() + 1) << line;
      scores.push_back(std::stoi(m[2].str()));
      firstMoves.push_back(m[3].str());
    }
    ASSERT_EQ(firstMoves.size(), 3u) << "depth " << depth << "\n" << out;
    EXPECT_NE(firstMoves[0], firstMoves[1]);
    EXPECT_NE(firstMoves[1], firstMoves[2]);
    EXPECT_NE(firstMoves[0], firstMoves[2]);
    EXPECT_GE(scores[0], scores[1]);
    EXPECT_GE(scores[1], scores[2]);
  }
  std::string classic = Uci(StyleLine("classic") + "setoption name MultiPV value 3\nposition startpos\ngo depth 3\n");
  EXPECT_FALSE(Contains(classic, " multipv 2 ")) << classic;
}

// Bad input of every kind is answered with an info string that says what was wrong, and the
// engine stays alive: "isready" after each line gets "readyok", and a search at the end plays.
TEST(Uci, BadInputIsRefusedWithAnInfoStringAndTheEngineGoesOn) {
  struct Case {
    std::string line, answer;  // the line sent, and a part of the info string it must get
  } cases[] = {
      {"foo bar", "unknown command: foo"},
      {"setoption name Nonsense value 3", "unknown option: Nonsense"},
      {"setoption name Hash value many", "option Hash: bad value 'many'"},
      {"setoption name Hash value 999999999999999999999", "option Hash: bad value"},
      {"setoption name MultiPV value 0", "option MultiPV: bad value '0'"},
      {"setoption name Style value fast", "option Style: bad value 'fast'"},
      {"setoption name Ponder value maybe", "option Ponder: bad value 'maybe'"},
      {"setoption name Hash", "option Hash: bad value ''"},
      {"setoption", "unknown option: (no name)"},
      {"position", "position needs startpos or fen"},
      {"position somewhere", "position needs startpos or fen"},
      {"position fen", "bad FEN (not four to six fields)"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra", "bad FEN (not four to six fields)"},
      {"position fen rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad FEN (unknown piece letter)"},
      {"position fen rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "bad FEN (rank of wrong length)"},
      {"position fen rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "bad FEN (a side without its king)"},
      {"position fen 4k3/8/8/8/8/8/8/4RK1K w - - 0 1", "bad FEN (a side with two kings)"},
      {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "bad FEN (the side not to move is in check)"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1", "bad FEN (castling rights)"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "bad FEN (en-passant square)"},
      {"position fen 4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "bad FEN (pawn on a back rank)"},
      {"position startpos moves e2e5", "illegal move e2e5 (not legal in this position)"},
      {"position startpos moves e7e5", "illegal move e7e5 (no piece of the side to move there)"},
      {"position startpos moves e2e4 e7e5 xyz", "illegal move xyz (not a move in coordinates)"},
      {"position startpos moves e2e4x", "illegal move e2e4x (not a promotion piece)"},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8", "illegal move a7a8 (a promotion needs its piece"},
      {"position startpos moves e2e4 e7e5 e1g1", "illegal move e1g1 (not legal in this position)"},
      {"position startpos junk", "position: 'moves' expected, not 'junk'"},
      {"go depth x nodes 1000", "Error (bad go limit): go depth: 'x' is no number; no search"},
      {"go nodes 1000 depth", "Error (bad go limit): go depth: the number is missing; no search"},
      {"go depth 1 frobnicate", "go: unknown word 'frobnicate'"},
      {"position startpos\ngo depth 1 searchmoves e2e5", "searchmoves: e2e5 left out (not legal in this position)"},
      {"go depth 1 wtime 99999999999999999999999 btime -99999999999999999999", ""},
      {"go depth 99999999999999999999 nodes 2000", ""},
      {std::string(70000, 'x'), "Error (line too long)"},
      {"\t  \t", ""},
  };
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(c.line.substr(0, 80) + " (" + style + ")");
      std::string out = Uci(StyleLine(style) + c.line + "\nisready\nposition startpos moves e2e4\ngo depth 1\n");
      ExpectOnlyUci(out);
      size_t readyok = out.find("\nreadyok\n");
      ASSERT_NE(readyok, std::string::npos) << out.substr(0, 2000);
      std::string answer = out.substr(0, readyok + 1);
      answer = std::regex_replace(answer.substr(answer.find("uciok\n")), std::regex("info string No morvala.ini[^\n]*\n"), "");
      if (!c.answer.empty()) {
        EXPECT_TRUE(Contains(answer, "info string " + c.answer)) << answer.substr(0, 2000);
      } else {
        EXPECT_FALSE(Contains(answer, "info string ")) << answer.substr(0, 2000);
      }
      std::vector<std::string> best = BestMoves(out);
      ASSERT_GE(best.size(), 1u) << out.substr(0, 2000);
      SetUpUciLine("startpos", "e2e4");
      EXPECT_TRUE(IsLegalHere(best.back())) << best.back();
    }
}

// A go with a limit that is missing, no number, negative, zero where zero means nothing, or
// beyond 64 bits below zero gets one error line and the null move "bestmove 0000" at once,
// without a search, so that a GUI never waits for a search that would not end; the engine then
// searches the next go as usual.
TEST(Uci, AMalformedGoLimitIsRefusedWithAnAnswerAtOnce) {
  struct Case {
    const char *go;
    const char *why;  // the error line after "go WORD: "
  } cases[] = {
      {"go depth", "depth: the number is missing"},
      {"go nodes", "nodes: the number is missing"},
      {"go mate", "mate: the number is missing"},
      {"go movetime", "movetime: the number is missing"},
      {"go wtime 1000 btime", "btime: the number is missing"},
      {"go infinite winc", "winc: the number is missing"},
      {"go movestogo", "movestogo: the number is missing"},
      {"go depth x", "depth: 'x' is no number"},
      {"go depth 3.5", "depth: '3.5' is no number"},
      {"go depth nodes 1000", "depth: 'nodes' is no number"},
      {"go nodes 1e5", "nodes: '1e5' is no number"},
      {"go movetime soon", "movetime: 'soon' is no number"},
      {"go wtime 10s btime 10000", "wtime: '10s' is no number"},
      {"go mate infinite", "mate: 'infinite' is no number"},
      {"go depth -1", "depth: -1 is below 1"},
      {"go nodes -5", "nodes: -5 is below 1"},
      {"go mate -3", "mate: -3 is below 1"},
      {"go movetime -100", "movetime: -100 is below 1"},
      {"go wtime 1000 btime 1000 winc -10", "winc: -10 is below 0"},
      {"go wtime 1000 btime 1000 binc -1", "binc: -1 is below 0"},
      {"go wtime 1000 btime 1000 movestogo -2", "movestogo: -2 is below 0"},
      {"go depth 0", "depth: 0 is below 1"},
      {"go nodes 0", "nodes: 0 is below 1"},
      {"go mate 0", "mate: 0 is below 1"},
      {"go movetime 0", "movetime: 0 is below 1"},
      {"go infinite depth 0", "depth: 0 is below 1"},
      {"go depth -99999999999999999999", "depth: -99999999999999999999 is below 1"},
      {"go nodes -18446744073709551617", "nodes: -18446744073709551617 is below 1"},
      {"go wtime 1000 btime 1000 winc -9223372036854775809", "winc: -9223372036854775809 is below 0"},
  };
  SetUpUciLine("startpos", "e2e4");
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.go) + " (" + style + ")");
      std::string out = Uci(StyleLine(style) + "position startpos\n" + c.go + "\nisready\n" +
                            PositionLine("startpos", "e2e4") + "go depth 1\n");
      ExpectOnlyUci(out);
      std::vector<std::string> lines = LinesStartingWithAny(out, {"info string Error", "bestmove", "readyok"});
      EXPECT_EQ(lines.size(), 4u) << out;
      if (lines.size() != 4u) continue;
      EXPECT_EQ(lines[0], std::string("info string Error (bad go limit): go ") + c.why + "; no search") << out;
      EXPECT_EQ(lines[1], "bestmove 0000") << out;
      EXPECT_EQ(lines[2], "readyok") << out;
      EXPECT_TRUE(IsLegalHere(BestMoves(out).back())) << out;
      EXPECT_FALSE(Contains(out.substr(0, out.find("\nreadyok\n")), "info depth ")) << "a search ran\n" << out;
    }
}

// A game as long as the record (more plies than the longest game the fifty-move rule allows)
// is set up to its end, and the engine answers for the side truly to move; a longer move list
// is refused whole with one line, and the previous position stays. The knights shuffle out and
// back, which no rule of a UCI move list forbids.
TEST(Uci, AGameAsLongAsTheRecordIsPlayedToItsEndAndALongerOneRefused) {
  static_assert(MAX_PLAYED_PLY >= 12000);
  const char *const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  struct Case {
    int plies;
    bool refused;
  } cases[] = {{MAX_PLAYED_PLY - 1, false}, {MAX_PLAYED_PLY, false}, {MAX_PLAYED_PLY + 1, true}};
  for (const char *style : styles)
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.plies) + " plies (" + style + ")");
      std::string moves;
      for (int i = 0; i < c.plies; i++) moves += std::string(i ? " " : "") + shuffle[i % 4];
      std::string out = Uci(StyleLine(style) + PositionLine("startpos", "e2e4") + PositionLine("startpos", moves) +
                            "go depth 1\n");
      ExpectOnlyUci(out);
      std::vector<std::string> errors = LinesStartingWithAny(out, {"info string Error", "info string illegal"});
      if (c.refused) {
        EXPECT_EQ(errors, std::vector<std::string>{"info string Error (game too long): " + std::to_string(c.plies) +
                                                   " moves, more than the " + std::to_string(MAX_PLAYED_PLY) +
                                                   " plies of the game record; the previous position stays"});
        SetUpUciLine("startpos", "e2e4");
      } else {
        EXPECT_EQ(errors, std::vector<std::string>{}) << out.substr(0, 2000);
        std::string last;  // the moves after the last return to the start position
        for (int i = c.plies - c.plies % 4; i < c.plies; i++) last += std::string(last.empty() ? "" : " ") + shuffle[i % 4];
        SetUpUciLine("startpos", last);
      }
      std::vector<std::string> best = BestMoves(out);
      ASSERT_EQ(best.size(), 1u) << out.substr(0, 2000);
      EXPECT_TRUE(IsLegalHere(best[0])) << best[0];
    }
}

// A refused move keeps the position reached before it: Black's reply is searched there.
TEST(Uci, AnIllegalMoveKeepsThePositionBeforeIt) {
  std::string out = Uci("position startpos moves e2e4 e7e5 g1f3 e8e6 d2d4\ngo depth 1 searchmoves b8c6\n");
  EXPECT_TRUE(Contains(out, "info string illegal move e8e6")) << out;
  EXPECT_EQ(BestMoves(out), std::vector<std::string>{"b8c6"}) << out;
}

// Option names ignore letter case and may have blanks; Clear Hash and ucinewgame leave the
// engine searching as before: the same search twice gives the same nodes.
TEST(Uci, OptionsByAnyCaseAndNewGamesRepeatTheSearch) {
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    std::string search = "position startpos moves d2d4\ngo depth 5\n";
    std::string out = Uci(StyleLine(style) + "setoption name move OVERHEAD value 100\nsetoption name hash value 8\n" +
                          "ucinewgame\n" + search + "setoption name Clear Hash\nucinewgame\n" + search);
    ExpectOnlyUci(out);
    EXPECT_FALSE(Contains(out, "bad value")) << out;
    EXPECT_FALSE(Contains(out, "unknown option")) << out;
    std::vector<std::string> lines;
    for (const std::string &line : ScoreLines(out))
      if (line.rfind("info depth 5 ", 0) == 0) lines.push_back(std::regex_replace(line, std::regex(" (nps|time) [0-9]+"), ""));
    ASSERT_GE(lines.size(), 2u) << out;
    EXPECT_EQ(lines.front(), lines.back()) << out;
  }
}

// A search that runs for more than a few seconds names the root move it is on and its number.
TEST(Uci, ALongSearchNamesTheRootMoveItSearches) {
  const std::regex currmove("info depth ([0-9]+) currmove ([a-h][1-8][a-h][1-8][qrbn]?) currmovenumber ([0-9]+)");
  SetUpUciLine("startpos", "");
  for (const char *style : styles) {
    SCOPED_TRACE(style);
    InteractiveEngine engine;
    ASSERT_TRUE(StartInteractiveEngine(engine));
    ASSERT_TRUE(SendToEngine(engine, "uci\n" + StyleLine(style) + "position startpos\ngo infinite\n"));
    ASSERT_TRUE(ReadEngineUntil(engine, " currmovenumber ", 0, waitMs)) << engine.output.substr(0, 2000);
    ASSERT_TRUE(ReadEngineUntil(engine, "\n", engine.output.find(" currmovenumber "), waitMs));
    SendToEngine(engine, "stop\nquit\n");
    FinishEngine(engine);
    ExpectOnlyUci(engine.output);
    int seen = 0;
    for (const std::string &line : LinesStartingWith(engine.output, "info depth ")) {
      std::smatch m;
      if (!std::regex_match(line, m, currmove)) continue;
      seen++;
      EXPECT_TRUE(IsLegalHere(m[2].str())) << line;
      EXPECT_GE(std::stoi(m[3].str()), 1) << line;
      EXPECT_LE(std::stoi(m[3].str()), 20) << line;
    }
    EXPECT_GE(seen, 1) << engine.output.substr(0, 2000);
  }
}

// A change of Style gives the table of the style left back before the other style's table is
// made: going from the strong style at Hash 256 (256 MB, all of it written when cleared) to the
// classic one (a table of 160 MB) never holds both, so the peak stays where the strong table put
// it. The peak is the kernel's count of the pages written, so it does not depend on timing.
TEST(Uci, StyleChangeGivesTheOldTableBackBeforeMakingTheNew) {
  InteractiveEngine engine;
  ASSERT_TRUE(StartInteractiveEngine(engine));
  SendToEngine(engine, "uci\nsetoption name Hash value 256\nposition startpos\nisready\n");
  ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n", 0, waitMs)) << engine.output;
  long strongPeak = StatusKilobytes(engine.pid, "VmHWM:");
  ASSERT_GT(strongPeak, 256 * 1024) << "the strong table is written when it is cleared";
  size_t from = engine.output.size();
  SendToEngine(engine, StyleLine("classic") + "position startpos\nisready\n");
  ASSERT_TRUE(ReadEngineUntil(engine, "readyok\n", from, waitMs)) << engine.output;
  long classicPeak = StatusKilobytes(engine.pid, "VmHWM:");
  EXPECT_LT(classicPeak - strongPeak, 80 * 1024) << "both tables were held at once";
  SendToEngine(engine, "go depth 1\nquit\n");
  FinishEngine(engine, waitMs);
  EXPECT_EQ(BestMoves(engine.output).size(), 1u) << engine.output;
  EXPECT_TRUE(LinesStartingWith(engine.output, "info string Error").empty()) << engine.output;
}
