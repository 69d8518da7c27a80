// morvala-datagen --out FILE [--threads N] [--nodes N] [--games N] [--positions N] [--hours H]
//                 [--random-plies N] [--openings FILE.pgn] [--seed S] [--hash MB]
//                 [--eval-file FILE | --no-nnue]:
// the neural evaluation's training data from games of the strong style against itself, one game
// per thread at a time, evaluating with the embedded network, another network file or (with
// --no-nnue) the hand-written evaluation. Every move is searched to a node count; the quiet positions of each
// finished game (not in check, the best move neither a capture nor a promotion, no mate score,
// not among the first plies after the start) are appended to FILE as records of tools/nnue_data.h
// with the search score and the game's result. Game k of a run with seed S is the same game on
// any number of threads, so one thread repeats the file byte for byte.
#include <signal.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_list.h"
#include "nnue_data.h"
#include "pgn_games.h"
#include "selfplay.h"
#include "strong/search.h"
#include "strong/see.h"
#include "strong/threads.h"
#include "tool_start.h"

// constants
constexpr const char *USAGE =
    "usage: morvala-datagen --out FILE [--threads N] [--nodes N] [--games N] [--positions N] [--hours H] "
    "[--random-plies N] [--openings FILE.pgn] [--seed S] [--hash MB] [--eval-file FILE | --no-nnue]\n";
constexpr int DEFAULT_RANDOM_PLIES = 8;
constexpr uint64_t DEFAULT_NODES = 5000;
constexpr int DEFAULT_HASH_MB = 16;         // each thread's own table
constexpr int START_CHECK_DEPTH = 6;        // the search that judges a start position
constexpr int START_MAX_SCORE = 300;        // a start further from equal is played no game from
constexpr int START_TRIES = 1000;           // random starts tried before a game gives up
constexpr int SKIPPED_PLIES = 8;            // plies after the start that give no record
constexpr int PROGRESS_MS = 5000;           // between progress lines
constexpr int WAIT_MS = 100;                // the main thread's look at the threads and the clock
constexpr int GAME_STOPPED = -2;            // what PlayGame returns besides a result
constexpr int GAME_SKIPPED = -3;

// types
// What all game threads share: the run's settings, the next game to play, the counters of the
// progress line and the output file with its lock.
struct Run {
  const char *outPath;
  uint64_t nodes;
  int randomPlies;
  uint64_t seed;
  int hashMb;
  long maxGames;          // 0: no limit
  long maxPositions;      // 0: no limit
  std::vector<std::string> openings;  // the move texts of each opening game
  std::atomic<long> nextGame;
  std::atomic<long> games;
  std::atomic<long> positions;
  std::atomic<long> outcomes[3];      // by result: Black won, draw, White won
  std::atomic<long> skipped;          // games without a start near equal
  std::atomic<int> threadsRunning;
  std::atomic<bool> failed;           // the file could not be written
  std::mutex fileLock;
};

// One game thread's own search state.
struct GameThread {
  Run *run;
  StrongTable table;
  SearchWorker *worker;
  uint64_t random;        // the state of the game's random numbers
};

// SIGINT, SIGTERM or the end of the run; lock-free, so the signal handler may set it.
static std::atomic<bool> stopAsked;
static_assert(std::atomic<bool>::is_always_lock_free);

static void AskStop(int signal);
static bool IsStopAsked(void *context);
static uint64_t NextRandom(uint64_t &state);
static bool ReadOpenings(const char *path, std::vector<std::string> &openings);
static bool PlayOpening(const std::string &moves);
static bool PlayRandomPlies(GameThread &t, int plies);
static StrongResult SearchMove(GameThread &t, int depth, uint64_t nodes);
static bool SetUpStart(GameThread &t, long game);
static int PlayGame(GameThread &t, long game, std::vector<PackedPosition> &records);
static void RunGames(Run *run);
static std::string DurationText(double seconds);
static void PrintProgress(Run &run, double elapsed, double limitSeconds, bool last);

// Asks every thread to stop at once, its game unfinished (the signal handler).
static void AskStop(int) { stopAsked = true; }

// The search's stop test: the run is ending.
static bool IsStopAsked(void *) { return stopAsked; }

// The next number of a SplitMix64 sequence.
static uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Reads the move texts of every game of a PGN file that starts from the start position (no FEN
// header). Returns false when the file cannot be read or holds no such game.
static bool ReadOpenings(const char *path, std::vector<std::string> &openings) {
  FILE *in = fopen(path, "r");
  if (!in) return false;
  std::string result, fen, moves;
  while (ReadPgnGame(in, result, fen, moves))
    if (fen.empty()) openings.push_back(moves);
  fclose(in);
  return !openings.empty();
}

// Plays the SAN moves of an opening from the start position. Returns false at a move that is
// not legal or not understood.
static bool PlayOpening(const std::string &moves) {
  std::string text = moves;
  char *rest = nullptr;
  for (char *token = strtok_r(&text[0], " \t", &rest); token; token = strtok_r(nullptr, " \t", &rest)) {
    if (isdigit((unsigned char)token[0]) || token[0] == '$' || token[0] == '*') continue;  // numbers, results, NAGs
    Move move;
    if (!FindSanMove(token, move)) return false;
    MakeMove(move);
  }
  return true;
}

// Plays `plies` legal moves chosen at random. Returns false when a position on the way has none.
static bool PlayRandomPlies(GameThread &t, int plies) {
  for (int i = 0; i < plies; i++) {
    MoveList list;
    GenerateMoves(list);
    if (list.count == 0) return false;
    Move move = list.moves[NextRandom(t.random) % list.count];
    ReleaseMoveList(list);
    MakeMove(move);
  }
  return true;
}

// Searches the position on the board to a depth or a node count (0: no limit of that kind),
// stopping early when the run ends.
static StrongResult SearchMove(GameThread &t, int depth, uint64_t nodes) {
  StrongRequest request = {};
  request.limits.depth = depth;
  request.limits.nodes = nodes;
  request.output.shouldStop = IsStopAsked;
  return StrongSearch(request, t.table, *t.worker);
}

// Sets up the start of game `game`: its opening (the openings in turn) or the start position,
// then the random plies, until the side to move has a move and a shallow search finds the
// position near enough to equal. Returns false when no such start turns up (an opening not
// understood, or one too far from equal without random plies to vary it) or the run ends.
static bool SetUpStart(GameThread &t, long game) {
  const Run &run = *t.run;
  for (int attempt = 0; attempt < START_TRIES && !stopAsked; attempt++) {
    ResetBoard();
    SetupStartPosition();
    if (!run.openings.empty() && !PlayOpening(run.openings[game % run.openings.size()])) return false;
    if (!PlayRandomPlies(t, run.randomPlies) || CountLegalMoves() == 0) continue;
    StrongResult check = SearchMove(t, START_CHECK_DEPTH, 0);
    if (abs(check.score) <= START_MAX_SCORE) return !stopAsked;
    if (run.randomPlies == 0) return false;  // the same start would come again
  }
  return false;
}

// Plays game `game` from its start to its end and puts its records, with the result, into
// `records`. Returns the result (RESULT_*), GAME_SKIPPED when no start was found, or
// GAME_STOPPED when the run ended first (the records are then of no use).
static int PlayGame(GameThread &t, long game, std::vector<PackedPosition> &records) {
  const Run &run = *t.run;
  records.clear();
  t.random = run.seed * 0x2545F4914F6CDD1Dull + (uint64_t)game;
  NextRandom(t.random);
  ClearStrongTable(t.table);
  ClearWorker(*t.worker);
  if (!SetUpStart(t, game)) return stopAsked ? GAME_STOPPED : GAME_SKIPPED;
  int startPly = gamePly, result = GAME_GOES_ON;
  Adjudication adjudication = {0, 0};
  for (;;) {
    // Step 1. The game's end by the rules.
    result = GameResultByRules();
    if (result != GAME_GOES_ON) break;
    // Step 2. The move, and the position's record when it is quiet.
    StrongResult found = SearchMove(t, 0, run.nodes);
    if (stopAsked) return GAME_STOPPED;
    int whiteScore = sideToMove == WHITE ? found.score : -found.score;
    bool quiet = !(found.best.flags & (FLAG_CAPTURE | FLAG_PROMOTION)) && !IsInCheck() &&
                 abs(found.score) < MATE_SCORE_BOUND;
    if (gamePly - startPly >= SKIPPED_PLIES && quiet) records.push_back(PackPosition(whiteScore, RESULT_DRAW));
    // Step 3. Adjudication: both sides far ahead for one of them, or near equal late on.
    result = AdjudicateGame(adjudication, whiteScore, gamePly);
    if (result != GAME_GOES_ON) break;
    MakeMove(found.best);
  }
  for (PackedPosition &p : records) p.result = (uint8_t)result;
  return result;
}

// A game thread: its own table and worker, then games until the run has played enough or is
// asked to stop, each game's records appended as soon as it is over.
static void RunGames(Run *run) {
  GameThread t = {};
  t.run = run;
  t.worker = new SearchWorker();
  if (!ResizeStrongTable(t.table, (size_t)run->hashMb)) {
    fprintf(stderr, "morvala-datagen: no memory for a table of %d MB\n", run->hashMb);
    run->failed = true;
    stopAsked = true;
  }
  std::vector<PackedPosition> records;
  while (!stopAsked) {
    long game = run->nextGame++;
    if (run->maxGames && game >= run->maxGames) break;
    int result = PlayGame(t, game, records);
    if (result == GAME_STOPPED) break;
    if (result == GAME_SKIPPED) {
      run->skipped++;
      continue;
    }
    std::lock_guard<std::mutex> lock(run->fileLock);
    if (run->failed) break;
    if (!records.empty() && !AppendPositions(run->outPath, records.data(), records.size())) {
      fprintf(stderr, "morvala-datagen: cannot write %s\n", run->outPath);
      run->failed = true;
      stopAsked = true;
      break;
    }
    run->games++;
    run->outcomes[result]++;
    long positions = run->positions += (long)records.size();
    if (run->maxPositions && positions >= run->maxPositions) stopAsked = true;
  }
  FreeStrongTable(t.table);
  delete t.worker;
  FreeMoveBlocks();
  run->threadsRunning--;
}

// A duration as hours, minutes and seconds ("1:05:09").
static std::string DurationText(double seconds) {
  long s = seconds > 0 ? (long)seconds : 0;
  char text[32];
  snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// A progress line on standard error: games with their results, positions and their rate, and the
// time left when the run has a time or position limit.
static void PrintProgress(Run &run, double elapsed, double limitSeconds, bool last) {
  long games = run.games, positions = run.positions;
  double rate = elapsed > 0 ? positions / elapsed : 0;
  std::string left;
  double remaining = -1;
  if (limitSeconds > 0) remaining = limitSeconds - elapsed;
  if (run.maxPositions && rate > 0) {
    double byPositions = (run.maxPositions - positions) / rate;
    if (remaining < 0 || byPositions < remaining) remaining = byPositions;
  }
  if (remaining >= 0 && !last) left = ", " + DurationText(remaining) + " left";
  if (last) left = ", done, " + std::to_string((long)run.skipped) + " games without a start";
  fprintf(stderr, "morvala-datagen: %ld games (+%ld =%ld -%ld), %ld positions, %.0f positions/s, %s elapsed%s\n",
          games, (long)run.outcomes[RESULT_WHITE_WON], (long)run.outcomes[RESULT_DRAW],
          (long)run.outcomes[RESULT_BLACK_WON], positions, rate, DurationText(elapsed).c_str(), left.c_str());
}

int main(int argc, char **argv) {
  Run run;
  run.outPath = nullptr;
  run.nodes = DEFAULT_NODES;
  run.randomPlies = -1;
  run.seed = 1;
  run.hashMb = DEFAULT_HASH_MB;
  run.maxGames = run.maxPositions = 0;
  int threads = 1;
  double hours = 0;
  const char *openingsPath = nullptr, *evalFile = nullptr;
  bool handWritten = false;
  for (int i = 1; i < argc; i++) {
    bool more = i + 1 < argc;
    if (!strcmp(argv[i], "--out") && more) run.outPath = argv[++i];
    else if (!strcmp(argv[i], "--threads") && more) threads = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--nodes") && more) run.nodes = strtoull(argv[++i], nullptr, 10);
    else if (!strcmp(argv[i], "--games") && more) run.maxGames = atol(argv[++i]);
    else if (!strcmp(argv[i], "--positions") && more) run.maxPositions = atol(argv[++i]);
    else if (!strcmp(argv[i], "--hours") && more) hours = atof(argv[++i]);
    else if (!strcmp(argv[i], "--random-plies") && more) run.randomPlies = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--openings") && more) openingsPath = argv[++i];
    else if (!strcmp(argv[i], "--seed") && more) run.seed = strtoull(argv[++i], nullptr, 10);
    else if (!strcmp(argv[i], "--hash") && more) run.hashMb = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--eval-file") && more) evalFile = argv[++i];
    else if (!strcmp(argv[i], "--no-nnue")) handWritten = true;
    else {
      fputs(USAGE, stderr);
      return 2;
    }
  }
  if (!run.outPath || threads < 1 || threads > MAX_SEARCH_THREADS || run.nodes < 1 || run.maxGames < 0 ||
      run.maxPositions < 0 || hours < 0 || run.hashMb < 1 || (evalFile && handWritten)) {
    fputs(USAGE, stderr);
    return 2;
  }
  StartEngineQuietly();
  if (!ChooseToolEvaluation("morvala-datagen", evalFile, handWritten)) return 1;
  if (openingsPath && !ReadOpenings(openingsPath, run.openings)) {
    fprintf(stderr, "morvala-datagen: no openings read from %s\n", openingsPath);
    return 1;
  }
  if (run.randomPlies < 0) run.randomPlies = run.openings.empty() ? DEFAULT_RANDOM_PLIES : 0;

  // Step 1. The search's shared tables are built once here, before any thread searches, so that
  // no two threads build them at once.
  StrongTable first = {};
  ResizeStrongTable(first, 1);
  PrepareStrongSearch(first);
  FreeStrongTable(first);
  struct sigaction action = {};
  action.sa_handler = AskStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  // Step 2. The game threads, watched until they are done or the time is up.
  run.nextGame = 0;
  run.games = run.positions = 0;
  for (auto &count : run.outcomes) count = 0;
  run.skipped = 0;
  run.threadsRunning = threads;
  run.failed = false;
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; i++) pool.emplace_back(RunGames, &run);
  auto start = std::chrono::steady_clock::now();
  double limitSeconds = hours * 3600, nextProgress = PROGRESS_MS / 1000.0;
  while (run.threadsRunning > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_MS));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (limitSeconds > 0 && elapsed >= limitSeconds) stopAsked = true;
    if (elapsed >= nextProgress) {
      PrintProgress(run, elapsed, limitSeconds, false);
      nextProgress += PROGRESS_MS / 1000.0;
    }
  }
  for (std::thread &thread : pool) thread.join();
  PrintProgress(run, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), limitSeconds,
                true);
  return run.failed ? 1 : 0;
}
