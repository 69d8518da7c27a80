// The "go" command of the UCI front end: its limits, the time of a move from the clocks, the
// search of the style in use with its info lines, the stop test that answers "isready", "stop"
// and "ponderhit" while it runs, and the best move.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/attacks.h"
#include "board/clock.h"
#include "board/make_move.h"
#include "board/move_legal.h"
#include "board/move_list.h"
#include "board/position_values.h"
#include "classic/report.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/strength.h"
#include "engine/style.h"
#include "settings/settings.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "strong/wdl.h"
#include "tables/book.h"
#include "uci/uci.h"

constexpr int CURRMOVE_AFTER_MS = 3000;   // "currmove" lines start this long into a search
constexpr int PV_TEXT_SIZE = 6 * STRONG_MAX_PLY + 8;

// What a "go" asked for; a zero field sets no limit of its kind.
struct GoLimits {
  int64_t time[2];       // [colour] the clocks, in milliseconds
  int64_t increment[2];
  bool hasTime[2];
  int movesToGo;
  int64_t moveTime;
  int depth;
  uint64_t nodes;
  int mate;
  bool infinite;
  bool ponder;
  Move searchMoves[MAX_MOVES];
  int nrSearchMoves;
};

// The values of the options that a search reads (the option table of uci.cpp sets them), and
// a "quit" that came during a search.
int32_t uciHashMb = 16;
int32_t uciMultiPv = 1;
int32_t uciMoveOverheadMs = 30;
int32_t uciStrongStyle = 1;
int32_t uciShowWdl = 0;
bool uciQuitAsked;

static GoLimits go;
static bool pondering;          // "go ponder" runs and no "ponderhit" came yet
static bool stopAsked;          // "stop" or "quit" came
static int32_t goStartMs;
static uint16_t goRootPly;  // the game ply of the position searched
static int32_t ponderBudgetMs;  // the classic search's limits from the clock, for "ponderhit"
static int32_t ponderHardMs;
static bool classicSearching;

static bool ReadGoNumber(char **words, int nrWords, int &i, int64_t low, int64_t high, int64_t *value);
static bool ReadGo(char **words, int nrWords);
static LineVerdict JudgeLineDuringSearch(const char *line, int length);
static bool IsStopWanted(void *context);
static void WriteScore(char *text, size_t size, int reported, bool bound, bool lower);

// The table and the workers (one per thread) of the strong style at the size of Hash, cleared when asked; while the
// classic style plays, the strong table is given back.
void PrepareUciStrongState(bool clear) {
  if (!uciStrongStyle) {
    FreeStrongState();
    return;
  }
  PrepareStrongState((size_t)uciHashMb, clear);  // a smaller table is said in one line
}

// Reads the number after words[i] into value, at most high (a larger one is taken as high);
// i moves past it. A missing number, a word that is none and a number below low are refused
// with an error line (false).
static bool ReadGoNumber(char **words, int nrWords, int &i, int64_t low, int64_t high, int64_t *value) {
  const char *name = words[i];
  if (i + 1 >= nrWords) {
    UciSend("info string Error (bad go limit): go %s: the number is missing; no search", name);
    return false;
  }
  const char *text = words[++i];
  const char *end;
  int64_t v = DecimalValue(text, &end);  // far beyond any limit it is held at 64 bits
  if (end == text || *end) {
    UciSend("info string Error (bad go limit): go %s: '%.40s' is no number; no search", name, text);
    return false;
  }
  if (v < low) {
    UciSend("info string Error (bad go limit): go %s: %.40s is below %lld; no search", name, text, (long long)low);
    return false;
  }
  *value = v > high ? high : v;
  return true;
}

// The words of a "go" line into `go`; false at the first limit that is refused. Unknown words
// get an info string each and are passed over.
static bool ReadGo(char **words, int nrWords) {
  static const char *const keywords[] = {"wtime", "btime",  "winc",     "binc",     "movestogo",  "movetime",
                                         "depth", "nodes", "mate",     "infinite", "ponder", "searchmoves"};
  memset(&go, 0, sizeof go);
  for (int i = 1; i < nrWords; i++) {
    const char *w = words[i];
    int64_t v;
    if (!strcmp(w, "wtime") || !strcmp(w, "btime")) {  // a clock may have run out: any number
      int side = w[0] == 'w' ? WHITE : BLACK;
      if (!ReadGoNumber(words, nrWords, i, INT64_MIN, MAX_CLOCK_MS, &v)) return false;
      go.time[side] = v < 0 ? 0 : v;  // a clock that ran out: no time left
      go.hasTime[side] = true;
    } else if (!strcmp(w, "winc") || !strcmp(w, "binc")) {
      if (!ReadGoNumber(words, nrWords, i, 0, MAX_CLOCK_MS, &v)) return false;
      go.increment[w[0] == 'w' ? WHITE : BLACK] = v;
    } else if (!strcmp(w, "movestogo")) {  // 0: no count given
      if (!ReadGoNumber(words, nrWords, i, 0, MAX_MOVES_TO_GO, &v)) return false;
      go.movesToGo = (int)v;
    } else if (!strcmp(w, "movetime")) {
      if (!ReadGoNumber(words, nrWords, i, 1, MAX_CLOCK_MS, &v)) return false;
      go.moveTime = v;
    } else if (!strcmp(w, "depth")) {
      if (!ReadGoNumber(words, nrWords, i, 1, STRONG_MAX_DEPTH, &v)) return false;
      go.depth = (int)v;
    } else if (!strcmp(w, "nodes")) {
      if (!ReadGoNumber(words, nrWords, i, 1, (int64_t)1 << 50, &v)) return false;
      go.nodes = (uint64_t)v;
    } else if (!strcmp(w, "mate")) {
      if (!ReadGoNumber(words, nrWords, i, 1, STRONG_MAX_DEPTH, &v)) return false;
      go.mate = (int)v;
    } else if (!strcmp(w, "infinite")) {
      go.infinite = true;
    } else if (!strcmp(w, "ponder")) {
      go.ponder = true;
    } else if (!strcmp(w, "searchmoves")) {
      // The moves up to the next keyword; one that is not legal is named and left out.
      for (; i + 1 < nrWords; i++) {
        bool keyword = false;
        for (const char *k : keywords) keyword = keyword || !strcmp(words[i + 1], k);
        if (keyword) break;
        Move m;
        if (const char *why = ReadUciMove(words[i + 1], m))
          UciSend("info string searchmoves: %.20s left out (%s)", words[i + 1], why);
        else if (go.nrSearchMoves < MAX_MOVES)
          go.searchMoves[go.nrSearchMoves++] = m;
      }
      if (go.nrSearchMoves == 0) UciSend("info string searchmoves names no legal move: every move is searched");
    } else {
      UciSend("info string go: unknown word '%.40s'", w);
    }
  }
  return true;
}

// A score for an info line: "cp N", or "mate N" (negative when the side to move is mated), from
// the protocols' reported form (PROTOCOL_MATE + N for a mate in N moves), with its bound.
static void WriteScore(char *text, size_t size, int reported, bool bound, bool lower) {
  const char *kind = !bound ? "" : lower ? " lowerbound" : " upperbound";
  if (reported >= PROTOCOL_MATE)
    snprintf(text, size, "mate %d%s", reported - PROTOCOL_MATE, kind);
  else if (reported <= -PROTOCOL_MATE)
    snprintf(text, size, "mate -%d%s", -reported - PROTOCOL_MATE, kind);
  else
    snprintf(text, size, "cp %d%s", reported, kind);
}

// Nodes per second of `nodes` in `ms` milliseconds; 0 before the first millisecond.
static unsigned long long NodesPerSecond(uint64_t nodes, int64_t ms) {
  return ms > 0 ? (unsigned long long)(nodes * 1000 / (uint64_t)ms) : 0;
}

// The longest start of a line that can be played move after move from the position `at`, as pv
// text. The line is played on a thread of its own, on that thread's own board, so that the
// search that reports it keeps its board exactly as it is. Moves are matched by their squares
// and promotion (a line's move may carry search marks in its flags).
struct LineCheck {
  const PositionRecord *at;
  const Move *moves;
  int count;
  char *pv;
};

static void WriteLegalStart(LineCheck *check) {
  LoadPosition(*check->at);
  size_t n = 0;
  check->pv[0] = 0;
  for (int i = 0; i < check->count; i++) {
    char text[6];
    Move legal;
    WriteUciMove(check->moves[i], text);
    if (ReadUciMove(text, legal)) break;
    n += snprintf(check->pv + n, PV_TEXT_SIZE - n, "%s%s", n ? " " : "", text);
    MakeMove(legal);
  }
  FreeMoveBlocks();
}

static void WriteLegalLine(const Move *moves, int count, char pv[PV_TEXT_SIZE]) {
  static PositionRecord here;
  SavePosition(here);
  LineCheck check = {&here, moves, count, pv};
  std::thread checker(WriteLegalStart, &check);
  checker.join();
}

// The classic search's thinking line as an info line, its moves as far as they are legal. The
// search reports with its root move made: that move stands, the rest is checked from there.
static void SendClassicLine(void *, const ThinkingReport &line) {
  char score[40], pv[PV_TEXT_SIZE] = "";
  WriteScore(score, sizeof score, ProtocolScore(line.score, pieceValue[PAWN | WHITE]), line.bound != LINE_EXACT,
             line.bound == LINE_LOWER);
  size_t n = 0;
  int count = 0;
  Move moves[STRONG_MAX_PLY];
  const PathMove *p = line.path;
  if (p && gamePly == goRootPly + 1) {
    WriteUciMove(p->move, pv);
    n = strlen(pv);
    p = p->next;
  }
  for (; p && count < STRONG_MAX_PLY; p = p->next) moves[count++] = p->move;
  char rest[PV_TEXT_SIZE];
  WriteLegalLine(moves, count, rest);
  if (*rest) snprintf(pv + n, sizeof pv - n, "%s%s", n ? " " : "", rest);
  int64_t ms = (int64_t)line.centiseconds * 10;
  uint32_t nodes = line.nodes - creditedNodes;  // the nodes visited, without the table's subtree sizes
  UciSend("info depth %d score %s nodes %lu nps %llu hashfull %d time %lld pv %s", line.depth, score,
          (unsigned long)nodes, NodesPerSecond(nodes, ms), SampledFillPermille(), (long long)ms, pv);
}

static void SendSearchMessage(void *, const char *text) { UciSend("info string %s", text); }

// "currmove" once the search has run a while.
static void SendRootMove(void *, const Move &move, int number, int depth) {
  if ((int32_t)((uint32_t)NowMs() - (uint32_t)goStartMs) < CURRMOVE_AFTER_MS) return;
  char text[6];
  WriteUciMove(move, text);
  UciSend("info depth %d currmove %s currmovenumber %d", depth, text, number);
}

// The strong search's line as an info line, its moves as far as they are legal, with the
// chances of its score after the score when UCI_ShowWDL is on.
static void SendStrongLine(void *, const StrongReport &report) {
  char score[64], pv[PV_TEXT_SIZE] = "";
  WriteScore(score, sizeof score, ReportedScore(report.score), report.bound != REPORT_EXACT,
             report.bound == REPORT_LOWER);
  if (uciShowWdl) {  // the chances of the score with the material at the root, where the search reports
    WdlChances wdl = WdlFromScore(report.score, BoardMaterial());
    size_t n = strlen(score);
    snprintf(score + n, sizeof score - n, " wdl %d %d %d", wdl.win, wdl.draw, wdl.loss);
  }
  WriteLegalLine(report.pv, report.pvLength, pv);
  UciSend("info depth %d seldepth %d multipv %d score %s nodes %llu nps %llu hashfull %d time %lld pv %s",
          report.depth, report.selDepth, report.multiPv, score, (unsigned long long)report.nodes,
          NodesPerSecond(report.nodes, report.elapsedMs), StrongTableFullness(StrongStyleTable()), (long long)report.elapsedMs,
          pv);
}

// A line that came during the search: "isready" is answered at once, "stop" ends the search,
// "ponderhit" puts a pondering search on the clock (all three taken out); "quit" ends the
// search and stays for the loop, like every other line.
static LineVerdict JudgeLineDuringSearch(const char *line, int length) {
  if (IsFirstWord(line, length, "isready")) {
    UciSend("readyok");
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "stop")) {
    stopAsked = true;
    return LINE_DROP_AND_STOP;
  }
  if (IsFirstWord(line, length, "ponderhit")) {
    if (pondering && classicSearching) {
      searchRequest.budgetMs = ponderBudgetMs;  // the time since "go" counts
      searchRequest.hardLimitMs = ponderHardMs;
    }
    pondering = false;
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "quit")) {
    stopAsked = uciQuitAsked = true;
    return LINE_KEEP_AND_STOP;
  }
  return LINE_KEEP;
}

// The stop test of both styles: the lines that came, and the end of input (which ends the
// process after the move).
static bool IsStopWanted(void *) {
  if (stopAsked) return true;
  if (ScanWaitingLines(JudgeLineDuringSearch)) return true;
  if (IsInputClosed()) stopAsked = uciQuitAsked = true;
  return stopAsked;
}

// Readies the stop test for a search or a "go perft" count: the queued lines are looked at
// again, and nothing has asked to stop yet.
void StartUciStopTest() {
  StartStopTest();
  stopAsked = false;
  pondering = false;
}

// The stop test of a "go perft" count: the lines that came are judged as during a search;
// true once "stop" or "quit" came or the input ended.
bool IsUciStopWanted() { return IsStopWanted(nullptr); }

// The strong search's ponder hit: polled while it ponders.
static bool IsPonderHit(void *) { return !pondering; }

// After a search of "go infinite", or of "go ponder" before its "ponderhit", the best move
// waits for "stop" (and a pondering search's move for "ponderhit" as well).
static void WaitForStop() {
  while (!stopAsked && (go.infinite || pondering)) {
    if (ScanWaitingLines(JudgeLineDuringSearch)) break;
    if (IsInputClosed()) {
      stopAsked = uciQuitAsked = true;
      break;
    }
    if (!go.infinite && !pondering) break;
    WaitForInput();
  }
}

// The limits of the side to move's clock: milliseconds before no further iteration starts
// (budget) and after which the search ends (hard), the clock less Move Overhead. A move time
// is both; without either there are none.
static void ClassicTimeLimits(int32_t &budget, int32_t &hard) {
  int side = sideToMove;
  if (go.moveTime > 0) {  // never beyond the clock, when one is given as well
    int64_t t = (go.hasTime[side] && go.time[side] < go.moveTime ? go.time[side] : go.moveTime) - uciMoveOverheadMs;
    budget = hard = (int32_t)(t < 1 ? 1 : t > DEPTH_ONLY_BUDGET_MS ? DEPTH_ONLY_BUDGET_MS : t);
  } else if (go.hasTime[side] && !go.infinite) {
    SetClockLimits(go.time[side] - uciMoveOverheadMs, go.increment[side], go.movesToGo, &budget, &hard);
  } else {
    budget = DEPTH_ONLY_BUDGET_MS;
    hard = NO_HARD_LIMIT;
  }
}

// The classic search of the position under the "go" limits; the move from 0 when none.
static void SearchClassic(Move &best, Move &ponder) {
  SetEngineMode(sideToMove, 0);  // the evaluation takes the side to move's part
  NoteEndgame();
  MaterialSurvey();
  SearchRequest r = {};
  r.depth = (int8_t)(go.depth > 0 && go.depth < MAX_DEPTH ? go.depth : MAX_DEPTH);
  if (go.mate > 0 && 2 * go.mate - 1 < r.depth) r.depth = (int8_t)(2 * go.mate - 1);  // the plies of the mate
  ClassicTimeLimits(r.budgetMs, r.hardLimitMs);
  if (go.ponder) {
    ponderBudgetMs = r.budgetMs;
    ponderHardMs = r.hardLimitMs;
    r.budgetMs = DEPTH_ONLY_BUDGET_MS;
    r.hardLimitMs = NO_HARD_LIMIT;
  }
  r.post = true;
  r.searchMoves = go.searchMoves;
  r.nrSearchMoves = go.nrSearchMoves;
  r.output = {SendClassicLine, SendSearchMessage, SendRootMove, IsStopWanted, nullptr};
  nodeLimit = go.nodes ? (uint32_t)(go.nodes < NO_NODE_LIMIT - 1 ? go.nodes : NO_NODE_LIMIT - 1) : NO_NODE_LIMIT;
  classicSearching = true;
  int16_t score = 0;
  SearchOutcome outcome = SearchBestMove(r, best, score);
  classicSearching = false;
  nodeLimit = NO_NODE_LIMIT;
  ponder = outcome == SEARCH_MOVE ? expectedReply : Move{0, 0, 0, 0, 0};
  if (outcome != SEARCH_MOVE) best = Move{0, 0, 0, 0, 0};
}

// The strong search of the position under the "go" limits: the clock less Move Overhead (taken
// off once, by the time plan), counted from the arrival of "go", and the lines of MultiPV.
static void SearchStrong(Move &best, Move &ponder) {
  PrepareUciStrongState(false);
  StrongLimits l = {};
  int side = sideToMove;
  l.depth = go.depth;
  l.nodes = go.nodes;
  l.mate = go.mate;
  l.infinite = go.infinite;
  l.ponder = go.ponder;
  l.multiPv = uciMultiPv;
  l.searchMoves = go.searchMoves;
  l.nrSearchMoves = go.nrSearchMoves;
  l.overheadMs = uciMoveOverheadMs;
  l.fromStart = true;
  l.startMs = goStartMs;
  if (go.moveTime > 0) {  // never beyond the clock, when one is given as well
    l.moveTimeMs = go.hasTime[side] && go.time[side] < go.moveTime ? (go.time[side] > 1 ? go.time[side] : 1) : go.moveTime;
  } else if (go.hasTime[side] && !go.infinite) {
    l.clock = true;
    l.timeLeftMs = go.time[side] > 1 ? go.time[side] : 1;
    l.incrementMs = go.increment[side];
    l.movesToGo = go.movesToGo;
  }
  ApplyStrength(l);
  StrongRequest request = {l, {SendStrongLine, IsStopWanted, nullptr, SendRootMove, IsPonderHit}};
  StrongResult result = StrongSearchOnThreads(request, StrongStyleTable(), StrongStyleWorkers(), StrongThreadCount());
  best = result.best;
  ponder = result.ponder;
}

// Whether this "go" may take a book move: a move of the game (on a clock, a move time or no
// limit at all), not an analysis (infinite, a depth, nodes, a mate or search moves) nor a ponder
// search.
static bool IsBookTurn() {
  return !go.infinite && !go.ponder && !go.depth && !go.nodes && !go.mate && !go.nrSearchMoves;
}

// "go": the limits, the search of the style in use, the wait that "infinite" and "ponder" ask
// for, and "bestmove M [ponder P]" ("bestmove (none)" without a legal move). A go with a limit
// that is refused is answered at once with the null move "bestmove 0000", without a search.
void UciGo(char **words, int nrWords) {
  if (!ReadGo(words, nrWords)) {
    UciSend("bestmove 0000");
    return;
  }
  StartUciStopTest();
  pondering = go.ponder;
  goStartMs = LastLineReadMs();  // the move's time runs from the arrival of "go"
  goRootPly = gamePly;
  Move best = {0, 0, 0, 0, 0}, ponder = best;
  if (HasNoLegalMove()) {
    bool mated = IsAttacked(kingSquare[sideToMove], sideToMove ^ 1);
    UciSend("info depth 0 score %s", mated ? "mate 0" : "cp 0");
  } else if (IsBookTurn() && ChooseBookMove(best)) {
    UciSend("info string book move");
  } else if (uciStrongStyle) {
    SearchStrong(best, ponder);
  } else {
    SearchClassic(best, ponder);
  }
  WaitForStop();
  UciFlushNotices();
  if (!best.from) {
    UciSend("bestmove (none)");
    return;
  }
  char bestText[6], ponderText[6];
  WriteUciMove(best, bestText);
  bool ponderLegal = false;
  if (ponder.from) {
    MakeMove(best);
    ponderLegal = IsLegalMove(ponder);
    UnmakeMove();
  }
  if (ponderLegal) {
    WriteUciMove(ponder, ponderText);
    UciSend("bestmove %s ponder %s", bestText, ponderText);
  } else {
    UciSend("bestmove %s", bestText);
  }
}
