// morvala-bench [DEPTH]: searches a fixed list of positions to a fixed depth with fixed keys
// and the default table size, each from an empty table, and prints the best move, score and
// nodes of each, then the node total (the search's signature), the speed and the time.
// morvala-bench --strong [DEPTH] [--threads N] [--eval-file FILE | --no-nnue]: the same for the
// strong style, each position from an empty table of STRONG_BENCH_MEGABYTES and fresh history,
// on N threads (default 1; more than one searches differently from run to run, so its total is
// no signature), with the embedded network, the network FILE (the embedded network's name
// chooses the embedded one) or, with --no-nnue, the hand-written evaluation.
// morvala-bench --epd FILE [--time S] [--depth D] [--strong]: searches every position of a test
// suite that has a best move (bm) or a move to avoid (am) and says which ones the search (of the
// strong style with --strong) solved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/clock.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/eval.h"
#include "classic/ordering.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "classic/transposition.h"
#include "engine/bench.h"
#include "engine/game.h"
#include "engine/network.h"
#include "engine/quiet_output.h"
#include "pgn_games.h"
#include "settings/settings.h"
#include "strong/nnue.h"
#include "strong/search.h"
#include "strong/threads.h"
#include "tool_start.h"

// constants
constexpr int EPD_LINE_SIZE = 4096;
constexpr int MAX_SUITE_MOVES = 8;  // moves of one bm or am operation
constexpr int REASON_SIZE = 160;    // why a line is malformed

// One position of a test suite as its line gives it: the id, the best moves and the moves to
// avoid, and the text of both operations for the report.
struct SuitePosition {
  char id[64];
  Move best[MAX_SUITE_MOVES];
  int nrBest;
  Move avoid[MAX_SUITE_MOVES];
  int nrAvoid;
  char expected[96];
};

// A move in standard algebraic notation, taken apart: "Nbxd7" is a knight from file b that
// captures on d7, "e8=Q" a pawn's promotion to a queen, "O-O" short castling. 0 stands for a part
// the text leaves out.
struct SanParts {
  Piece type;       // PAWN ... KING; 0 for castling
  uint8_t castling; // FLAG_SHORT_CASTLING or FLAG_LONG_CASTLING for castling, else 0
  int fromFile, fromRank;
  bool capture;
  Square to;
  Piece promotion;  // a piece type, or 0
};

static const char sanLetters[] = "NBRQK";
static const Piece sanTypes[] = {KNIGHT, BISHOP, ROOK, QUEEN, KING};

static int RunBench(int depth);
static Piece SanType(char c);
static bool ReadSanParts(const char *text, SanParts &parts);
static bool FitsSan(const Move &move, const SanParts &parts);
static const char *FindSuiteMove(const char *text, Move &found);
static bool IsInMoves(const Move &move, const Move *moves, int count);
static void AddExpected(SuitePosition &position, const char *text);
static bool ReadOperations(char *p, SuitePosition &position, char why[REASON_SIZE]);
static void SolveSuitePosition(const SuitePosition &position, int depth, int32_t milliseconds,
                               int &nrSolved);
static bool ReadSuiteLine(char *line, SuitePosition &position, char why[REASON_SIZE]);
static int RunSuite(const char *fileName, int depth, int32_t milliseconds);
static bool ReadSuiteArguments(int argc, char **argv, const char **fileName, int *depth,
                               int32_t *milliseconds);

// The fixed positions to `depth`, with the node total of all of them.
static int RunBench(int depth) {
  uint64_t total = 0;
  double start = BenchSeconds();
  for (int k = 0; k < nrBenchPositions; k++) {
    const BenchPosition &p = benchPositions[k];
    int console = SendOutputNowhere();  // the set-up and search chatter go nowhere
    if (!SetupFen(p.fen)) {
      SendOutputToConsole(console);
      printf("bad position %s\n", p.name);
      return 1;
    }
    ClearTranspositionTable();
    Move best;
    int16_t score = 0;
    SetTextView(sideToMove, false);
    SearchBestMove(DepthOnlyRequest(depth), best, score);
    SendOutputToConsole(console);
    char text[8];
    WriteMoveText(best, text);
    printf("%-14s best %s score %6d nodes %10lu\n", p.name, text, score, (unsigned long)nodeCount);
    total += nodeCount;
  }
  double elapsed = BenchSeconds() - start;
  printf("Nodes searched: %llu\n", (unsigned long long)total);
  printf("Nodes/second: %.0f\n", elapsed > 0 ? total / elapsed : 0.0);
  printf("Elapsed: %.3f s\n", elapsed);
  return 0;
}

// The strong style's table and worker of the bench and the suite runs.
static StrongTable strongTable;
static SearchWorker strongWorker;
static bool suiteStrong;  // the suite is searched by the strong style


// Reads the arguments after --strong outside the suite mode: a depth, "--threads N", and
// "--eval-file FILE" or "--no-nnue", in any order; false when they are not usable.
static bool ReadStrongArguments(int argc, char **argv, int *depth, int *nrThreads, const char **evalFile, bool *handWritten) {
  for (int i = 2; i < argc; i++) {
    char *end;
    if (!strcmp(argv[i], "--no-nnue")) {
      *handWritten = true;
    } else if (!strcmp(argv[i], "--eval-file")) {
      if (i + 1 >= argc) return false;
      *evalFile = argv[++i];
    } else if (!strcmp(argv[i], "--threads")) {
      if (i + 1 >= argc) return false;
      long n = strtol(argv[++i], &end, 10);
      if (*end || n < 1 || n > MAX_SEARCH_THREADS) return false;
      *nrThreads = (int)n;
    } else {
      *depth = atoi(argv[i]);
    }
  }
  return true;
}

// The piece type of a SAN piece letter, or 0 for any other character.
static Piece SanType(char c) {
  for (int i = 0; i < 5; i++)
    if (sanLetters[i] == c) return sanTypes[i];
  return 0;
}

// Takes a SAN text apart; check and mate marks and annotations ("+", "#", "!", "?") at its end
// are left out. False when the text is no SAN move.
static bool ReadSanParts(const char *text, SanParts &parts) {
  parts = {};
  char san[SAN_SIZE + 4];
  size_t n = strlen(text);
  while (n > 0 && strchr("+#!?", text[n - 1])) n--;
  if (n == 0 || n > SAN_SIZE) return false;
  memcpy(san, text, n);
  san[n] = 0;
  // Step 1. Castling, with letters O or digits 0.
  if (!strcmp(san, "O-O") || !strcmp(san, "0-0")) parts.castling = FLAG_SHORT_CASTLING;
  if (!strcmp(san, "O-O-O") || !strcmp(san, "0-0-0")) parts.castling = FLAG_LONG_CASTLING;
  if (parts.castling) return true;
  // Step 2. The piece letter, none for a pawn.
  const char *p = san;
  parts.type = SanType(*p);
  if (parts.type) p++;
  else parts.type = PAWN;
  // Step 3. The promotion at the end: "=Q", or the bare letter after a pawn's destination.
  if (n >= 2 && san[n - 2] == '=') {
    parts.promotion = SanType(san[n - 1]);
    if (!parts.promotion) return false;
    n -= 2;
  } else if (parts.type == PAWN && n >= 3 && SanType(san[n - 1])) {
    parts.promotion = SanType(san[n - 1]);
    n -= 1;
  }
  if (parts.promotion == KING || (parts.promotion && parts.type != PAWN)) return false;
  // Step 4. The destination: the last two characters.
  if (n < 2 || (size_t)(p - san) > n - 2) return false;
  const char *to = san + n - 2;
  if (to[0] < 'a' || to[0] > 'h' || to[1] < '1' || to[1] > '8') return false;
  parts.to = MakeSquare(to[0] - 'a' + 1, to[1] - '0');
  // Step 5. Between them: a file, a rank, 'x', in this order and each at most once.
  if (p < to && *p >= 'a' && *p <= 'h') parts.fromFile = *p++ - 'a' + 1;
  if (p < to && *p >= '1' && *p <= '8') parts.fromRank = *p++ - '0';
  if (p < to && *p == 'x') {
    parts.capture = true;
    p++;
  }
  return p == to;
}

// True when a legal move of the side to move is the one the SAN parts describe.
static bool FitsSan(const Move &move, const SanParts &parts) {
  uint8_t castling = move.flags & (FLAG_SHORT_CASTLING | FLAG_LONG_CASTLING);
  if (parts.castling || castling) return parts.castling == castling;
  if ((board[move.from] & ~1) != parts.type || move.to != parts.to) return false;
  if (parts.fromFile && FileOf(move.from) != parts.fromFile) return false;
  if (parts.fromRank && RankOf(move.from) != parts.fromRank) return false;
  if (parts.capture && !(move.flags & FLAG_CAPTURE)) return false;
  return (move.promotion & ~1) == parts.promotion;
}

// Finds the one legal move of the side to move that a SAN text names; null, or why there is
// none ("no legal move", "more than one move").
static const char *FindSuiteMove(const char *text, Move &found) {
  SanParts parts;
  if (!ReadSanParts(text, parts)) return "not a move in SAN";
  MoveList list;
  GenerateMoves(list);
  int fits = 0;
  for (int i = 0; i < list.count; i++) {
    if (!FitsSan(list.moves[i], parts)) continue;
    found = list.moves[i];
    fits++;
  }
  ReleaseMoveList(list);
  if (fits == 0) return "no legal move";
  if (fits > 1) return "more than one legal move";
  return nullptr;
}

// True when a move is one of `count` moves.
static bool IsInMoves(const Move &move, const Move *moves, int count) {
  for (int i = 0; i < count; i++)
    if (IsSameMove(move, moves[i])) return true;
  return false;
}

// Appends text to the position's report of its operations.
static void AddExpected(SuitePosition &position, const char *text) {
  size_t n = strlen(position.expected);
  snprintf(position.expected + n, sizeof position.expected - n, "%s%s", n ? " " : "", text);
}

// Reads the operations after the four position fields ("bm Qxf7#; id \"mate 1\";") in the
// position set up from them: the moves of bm and am, each the one legal move its SAN names, and
// the id; other operations are skipped. False, with the reason in `why`, for a malformed one.
static bool ReadOperations(char *p, SuitePosition &position, char why[REASON_SIZE]) {
  for (;;) {
    // Step 1. The name of the operation.
    p += strspn(p, " \t");
    if (!*p) return true;
    char *name = p;
    p += strspn(p, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    if (p == name || (*p && !strchr(" \t;", *p))) {
      snprintf(why, REASON_SIZE, "an operation must start with its name, not with \"%.20s\"", name);
      return false;
    }
    char nameEnd = *p;
    *p = 0;
    bool isBest = !strcmp(name, "bm"), isAvoid = !strcmp(name, "am"), isId = !strcmp(name, "id");
    if (nameEnd) p++;
    if (isBest || isAvoid) AddExpected(position, name);
    // Step 2. Its operands up to ';' or the end of the line; a quoted one may hold blanks.
    int nrOperands = 0;
    while (nameEnd != ';') {
      p += strspn(p, " \t");
      if (!*p || *p == ';') {
        if (*p) p++;
        break;
      }
      char *operand = p;
      if (*p == '"') {
        operand = ++p;
        p = strchr(p, '"');
        if (!p) {
          snprintf(why, REASON_SIZE, "%s: a quoted operand without its closing quote", name);
          return false;
        }
        *p++ = 0;
      } else {
        p += strcspn(p, " \t;");
        char end = *p;
        *p = 0;
        if (end) p++;
        if (end == ';') nameEnd = ';';
      }
      nrOperands++;
      if (isId && nrOperands == 1) snprintf(position.id, sizeof position.id, "%s", operand);
      if (!isBest && !isAvoid) continue;
      // Step 3. A move of bm or am.
      Move *moves = isBest ? position.best : position.avoid;
      int &count = isBest ? position.nrBest : position.nrAvoid;
      Move move;
      if (const char *fault = FindSuiteMove(operand, move)) {
        snprintf(why, REASON_SIZE, "%s %s: %s", name, operand, fault);
        return false;
      }
      if (count == MAX_SUITE_MOVES) {
        snprintf(why, REASON_SIZE, "%s: more than %d moves", name, MAX_SUITE_MOVES);
        return false;
      }
      moves[count++] = move;
      AddExpected(position, operand);
    }
    if ((isBest || isAvoid) && nrOperands == 0) {
      snprintf(why, REASON_SIZE, "%s without a move", name);
      return false;
    }
  }
}

// Searches a position of the suite and prints its line: the id, the operations, the move found,
// whether it is a best move and none to avoid, and the time the search took.
static void SolveSuitePosition(const SuitePosition &position, int depth, int32_t milliseconds,
                               int &nrSolved) {
  int console = SendOutputNowhere();  // the search's chatter goes nowhere
  ClearTranspositionTable();
  SetTextView(sideToMove, false);
  SearchRequest request = DepthOnlyRequest(depth);
  if (milliseconds) request.budgetMs = request.hardLimitMs = milliseconds;
  Move best;
  int16_t score = 0;
  double start = BenchSeconds();
  SearchOutcome outcome;
  if (suiteStrong) {
    if (!strongTable.buckets) ResizeStrongTable(strongTable, STRONG_BENCH_MEGABYTES);
    ClearStrongTable(strongTable);
    ClearWorker(strongWorker);
    StrongRequest strong = {};
    strong.limits.depth = depth;
    strong.limits.moveTimeMs = milliseconds;
    best = StrongSearch(strong, strongTable, strongWorker).best;
    outcome = SEARCH_MOVE;
  } else {
    outcome = SearchBestMove(request, best, score);
  }
  double seconds = BenchSeconds() - start;
  char san[SAN_SIZE] = "-";
  bool solved = outcome == SEARCH_MOVE;
  if (solved) {
    WriteSanMove(best, san);
    if (position.nrBest && !IsInMoves(best, position.best, position.nrBest)) solved = false;
    if (IsInMoves(best, position.avoid, position.nrAvoid)) solved = false;
  }
  SendOutputToConsole(console);
  printf("%-20s %-24s found %-9s %-10s %7.2f s\n", position.id, position.expected, san,
         solved ? "solved" : "not solved", seconds);
  if (solved) nrSolved++;
}

// Sets up the position of a suite line from its four position fields (a FEN without move
// counters) and reads its operations. False, with the reason in `why`, for a malformed line.
static bool ReadSuiteLine(char *line, SuitePosition &position, char why[REASON_SIZE]) {
  char fields[4][80];
  int used = 0;
  if (sscanf(line, "%79s %79s %79s %79s%n", fields[0], fields[1], fields[2], fields[3], &used) < 4) {
    snprintf(why, REASON_SIZE, "fewer than four position fields");
    return false;
  }
  char fen[4 * 80 + 4];
  snprintf(fen, sizeof fen, "%s %s %s %s", fields[0], fields[1], fields[2], fields[3]);
  const char *refusal = nullptr;
  if (!SetupFen(fen, &refusal)) {
    printf("Error (bad FEN, %s): %s\n", refusal, fen);
    snprintf(why, REASON_SIZE, "the position is refused");
    return false;
  }
  if (const char *fault = PositionFault()) {
    snprintf(why, REASON_SIZE, "%s", fault);
    return false;
  }
  if (HasNoLegalMove()) {
    snprintf(why, REASON_SIZE, "the side to move has no legal move");
    return false;
  }
  return ReadOperations(line + used, position, why);
}

// Runs every position of an EPD file that has a bm or am operation and prints the count solved;
// blank lines and lines that start with '#' are passed over. A malformed line gets an error
// line with its number and is passed over too. Returns the exit status: 0, 1 when a line was
// malformed, 2 when the file cannot be read.
static int RunSuite(const char *fileName, int depth, int32_t milliseconds) {
  FILE *file = fopen(fileName, "r");
  if (!file) {
    printf("Error (cannot read the EPD file): %s\n", fileName);
    return 2;
  }
  static char line[EPD_LINE_SIZE];
  int lineNumber = 0, nrRun = 0, nrSolved = 0, nrRefused = 0;
  while (fgets(line, sizeof line, file)) {
    lineNumber++;
    char why[REASON_SIZE] = "";
    size_t n = strcspn(line, "\r\n");
    bool tooLong = !line[n] && !feof(file);
    if (tooLong) {  // the rest of the line goes unread
      for (int c = fgetc(file); c != EOF && c != '\n'; c = fgetc(file)) {
      }
      snprintf(why, sizeof why, "longer than %d characters", EPD_LINE_SIZE - 2);
    }
    line[n] = 0;
    char *text = line + strspn(line, " \t");
    if (!tooLong && (!*text || *text == '#')) continue;
    SuitePosition position = {};
    snprintf(position.id, sizeof position.id, "line %d", lineNumber);
    if (tooLong || !ReadSuiteLine(text, position, why)) {
      printf("Error (bad EPD, line %d): %s\n", lineNumber, why);
      nrRefused++;
      continue;
    }
    if (position.nrBest + position.nrAvoid == 0) continue;
    nrRun++;
    SolveSuitePosition(position, depth, milliseconds, nrSolved);
  }
  fclose(file);
  printf("solved %d of %d\n", nrSolved, nrRun);
  return nrRefused ? 1 : 0;
}

// Reads the arguments of the test-suite mode; false when they are not usable.
static bool ReadSuiteArguments(int argc, char **argv, const char **fileName, int *depth,
                               int32_t *milliseconds) {
  bool depthGiven = false;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--strong")) {  // the only word without a value
      suiteStrong = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    char *end;
    if (!strcmp(argv[i], "--epd")) {
      *fileName = argv[++i];
    } else if (!strcmp(argv[i], "--depth")) {
      long d = strtol(argv[++i], &end, 10);
      if (*end || d < 1 || d > MAX_DEPTH) return false;
      *depth = (int)d;
      depthGiven = true;
    } else if (!strcmp(argv[i], "--time")) {
      double s = strtod(argv[++i], &end);
      if (*end || !(s > 0) || s > DEPTH_ONLY_BUDGET_MS / 1000) return false;
      *milliseconds = (int32_t)(s * 1000 + 0.5);
      if (*milliseconds < 1) *milliseconds = 1;
    } else {
      return false;
    }
  }
  if (*milliseconds && !depthGiven) *depth = MAX_DEPTH;
  return *fileName != nullptr;
}

int main(int argc, char **argv) {
  // MORVALA_CLOCK_STEP_MS=N: the search's clock starts at 0 and moves N ms on at every reading,
  // so that a time limit ends a search after a repeatable number of nodes (tests).
  if (const char *step = getenv("MORVALA_CLOCK_STEP_MS")) UseFakeClock(0, atoi(step));
  bool suite = false, strong = argc > 1 && !strcmp(argv[1], "--strong");
  for (int i = 1; i < argc; i++)
    if (!strcmp(argv[i], "--epd")) suite = true;
  const char *fileName = nullptr;
  int depth = argc > 1 ? atoi(argv[1]) : 7;
  int nrThreads = 1;
  bool usable = true, handWritten = false;
  const char *evalFile = nullptr;
  if (strong && !suite) {
    depth = STRONG_BENCH_DEPTH;
    usable = ReadStrongArguments(argc, argv, &depth, &nrThreads, &evalFile, &handWritten);
  }
  if (depth < 1 || depth > 80) depth = strong ? STRONG_BENCH_DEPTH : 7;
  int32_t milliseconds = 0;
  if (suite) usable = ReadSuiteArguments(argc, argv, &fileName, &depth, &milliseconds);
  if (!usable) {
    fprintf(stderr, "usage: morvala-bench [DEPTH]\n"
                    "       morvala-bench --strong [DEPTH] [--threads N] [--eval-file FILE | --no-nnue]\n"
                    "       morvala-bench --epd FILE [--time SECONDS] [--depth DEPTH] [--strong]\n");
    return 2;
  }
  StartEngineQuietly();
  if (!ChooseToolEvaluation("morvala-bench", evalFile, handWritten)) return 1;
  if (strong && !suite) return RunStrongBench(depth, nrThreads).ok ? 0 : 1;
  return suite ? RunSuite(fileName, depth, milliseconds) : RunBench(depth);
}
