// morvala-openings [--count N] [--plies N] [--seed S] [--lines N] [--depth D] [--margin CP]
//                  [--check-depth D] [--max-score CP]:
// balanced openings from the strong style's own play, as PGN on standard output. Each opening
// starts from the start position; every ply is a move chosen at random among the best LINES of a
// search to depth D (MultiPV) that score within MARGIN centipawns of the best. An opening is kept
// when a search to the check depth scores its last position within MAX-SCORE of 0 and no opening
// kept before ends in the same position. Openings are tried in turn, each with its own random
// numbers from the seed and its number, so the output depends only on the arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "pgn_games.h"
#include "strong/search.h"
#include "strong/table.h"
#include "strong/worker.h"
#include "tool_start.h"

// constants
constexpr const char *USAGE =
    "usage: morvala-openings [--count N] [--plies N] [--seed S] [--lines N] [--depth D] [--margin CP] "
    "[--check-depth D] [--max-score CP]\n";
constexpr int DEFAULT_COUNT = 100;
constexpr int DEFAULT_PLIES = 8;
constexpr int DEFAULT_LINES = 5;         // lines of the search that chooses a move
constexpr int DEFAULT_DEPTH = 10;        //   and its depth
constexpr int DEFAULT_MARGIN = 40;       // a line this far below the best may still be played
constexpr int DEFAULT_CHECK_DEPTH = 16;  // the search that judges an opening's last position
constexpr int DEFAULT_MAX_SCORE = 60;    // a last position scored further from 0 is dropped
constexpr int MAX_PLIES = 40;
constexpr int TRIES_PER_OPENING = 50;    // openings tried, per opening asked, before giving up
constexpr int TABLE_MEGABYTES = 16;

// types
// What a run is asked for.
struct OpeningRun {
  int count;
  int plies;
  uint64_t seed;
  int lines;
  int depth;
  int margin;
  int checkDepth;
  int maxScore;
};

// The first move and score of each line of the last iteration reported to a MultiPV search.
struct RootChoices {
  int depth;
  int nrLines;
  Move moves[MAX_MULTI_PV];
  int scores[MAX_MULTI_PV];
};

// The search state of the whole run, reused by every opening.
static StrongTable openingTable;
static SearchWorker *openingWorker;

static uint64_t NextRandom(uint64_t &state);
static void NoteLine(void *context, const StrongReport &report);
static StrongResult SearchBoard(int depth, int lines, RootChoices *choices);
static bool ChooseMove(const OpeningRun &run, uint64_t &random, Move &move);
static bool TryOpening(const OpeningRun &run, long number, std::string &moves, uint64_t &key, int &score);
static void PrintOpening(const OpeningRun &run, int number, const std::string &moves, int score);
static bool ReadArguments(int argc, char **argv, OpeningRun &run);

// The next number of a SplitMix64 sequence.
static uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The search's reporter: keeps the exact lines of the deepest iteration, by rank.
static void NoteLine(void *context, const StrongReport &report) {
  RootChoices &c = *(RootChoices *)context;
  if (report.bound != REPORT_EXACT || report.pvLength < 1 || report.multiPv < 1 || report.multiPv > MAX_MULTI_PV)
    return;
  if (report.depth > c.depth) {
    c.depth = report.depth;
    c.nrLines = 0;
  }
  if (report.depth < c.depth || report.multiPv != c.nrLines + 1) return;
  c.moves[c.nrLines] = report.pv[0];
  c.scores[c.nrLines++] = report.score;
}

// Searches the position on the board to `depth` for `lines` best lines, whose first moves and
// scores go to `choices` when given.
static StrongResult SearchBoard(int depth, int lines, RootChoices *choices) {
  StrongRequest request = {};
  request.limits.depth = depth;
  request.limits.multiPv = lines;
  if (choices) {
    *choices = {};
    request.output.iterationDone = NoteLine;
    request.output.context = choices;
  }
  return StrongSearch(request, openingTable, *openingWorker);
}

// Chooses the next move: one at random among the lines that score within the margin of the
// best. False when the side to move has no move.
static bool ChooseMove(const OpeningRun &run, uint64_t &random, Move &move) {
  RootChoices choices;
  SearchBoard(run.depth, run.lines, &choices);
  if (choices.nrLines == 0) return false;
  int near = 0;
  while (near < choices.nrLines && choices.scores[near] >= choices.scores[0] - run.margin) near++;
  move = choices.moves[NextRandom(random) % near];
  return true;
}

// Plays opening `number` from the start position: its SAN text goes to `moves`, its last
// position's key to `key` and the check search's score (side to move) to `score`. False when
// it ends early (mate or stalemate) or its last position is not balanced.
static bool TryOpening(const OpeningRun &run, long number, std::string &moves, uint64_t &key, int &score) {
  uint64_t random = run.seed * 0x2545F4914F6CDD1Dull + (uint64_t)number;
  NextRandom(random);
  ClearStrongTable(openingTable);
  ClearWorker(*openingWorker);
  ResetBoard();
  SetupStartPosition();
  moves.clear();
  for (int ply = 0; ply < run.plies; ply++) {
    Move move;
    if (!ChooseMove(run, random, move)) return false;
    char san[SAN_SIZE], text[SAN_SIZE + 24];  // a move number, its dot and blanks too
    WriteSanMove(move, san);
    if (ply % 2 == 0) snprintf(text, sizeof text, "%s%d. %s", ply ? " " : "", ply / 2 + 1, san);
    else snprintf(text, sizeof text, " %s", san);
    moves += text;
    MakeMove(move);
  }
  if (CountLegalMoves() == 0) return false;
  key = PositionKey();
  score = SearchBoard(run.checkDepth, 1, nullptr).score;
  return abs(score) <= run.maxScore;
}

// Writes one opening as a PGN game with the tags cutechess-cli and the tools read; the
// annotator tag names the command that made it and the check search's score.
static void PrintOpening(const OpeningRun &run, int number, const std::string &moves, int score) {
  printf("[Event \"Opening %d\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"%d\"]\n", number, number);
  printf("[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n");
  printf("[Annotator \"morvala-openings --count %d --plies %d --seed %llu --lines %d --depth %d --margin %d "
         "--check-depth %d --max-score %d: d%d %d cp, side to move\"]\n\n",
         run.count, run.plies, (unsigned long long)run.seed, run.lines, run.depth, run.margin, run.checkDepth,
         run.maxScore, run.checkDepth, score);
  printf("%s *\n\n", moves.c_str());
}

// Reads the arguments into `run`, with the defaults for those not given. False on a word not
// understood or a value out of range.
static bool ReadArguments(int argc, char **argv, OpeningRun &run) {
  run = {DEFAULT_COUNT, DEFAULT_PLIES, 1, DEFAULT_LINES, DEFAULT_DEPTH, DEFAULT_MARGIN, DEFAULT_CHECK_DEPTH,
         DEFAULT_MAX_SCORE};
  for (int i = 1; i < argc; i++) {
    if (i + 1 >= argc) return false;
    const char *name = argv[i], *value = argv[++i];
    if (!strcmp(name, "--count")) run.count = atoi(value);
    else if (!strcmp(name, "--plies")) run.plies = atoi(value);
    else if (!strcmp(name, "--seed")) run.seed = strtoull(value, nullptr, 10);
    else if (!strcmp(name, "--lines")) run.lines = atoi(value);
    else if (!strcmp(name, "--depth")) run.depth = atoi(value);
    else if (!strcmp(name, "--margin")) run.margin = atoi(value);
    else if (!strcmp(name, "--check-depth")) run.checkDepth = atoi(value);
    else if (!strcmp(name, "--max-score")) run.maxScore = atoi(value);
    else return false;
  }
  return run.count >= 1 && run.plies >= 1 && run.plies <= MAX_PLIES && run.lines >= 1 &&
         run.lines <= MAX_MULTI_PV && run.depth >= 1 && run.depth <= STRONG_MAX_DEPTH && run.margin >= 0 &&
         run.checkDepth >= 1 && run.checkDepth <= STRONG_MAX_DEPTH && run.maxScore >= 0;
}

int main(int argc, char **argv) {
  OpeningRun run;
  if (!ReadArguments(argc, argv, run)) {
    fputs(USAGE, stderr);
    return 2;
  }
  StartEngineQuietly();
  ResizeStrongTable(openingTable, TABLE_MEGABYTES);
  openingWorker = new SearchWorker();
  std::vector<uint64_t> keys;
  std::string moves;
  long tries = (long)run.count * TRIES_PER_OPENING;
  for (long number = 0; number < tries && (int)keys.size() < run.count; number++) {
    uint64_t key;
    int score;
    if (!TryOpening(run, number, moves, key, score)) continue;
    bool seen = false;
    for (uint64_t k : keys) seen |= k == key;
    if (seen) continue;
    keys.push_back(key);
    PrintOpening(run, (int)keys.size(), moves, score);
    fflush(stdout);
  }
  FreeStrongTable(openingTable);
  delete openingWorker;
  if ((int)keys.size() < run.count) {
    fprintf(stderr, "morvala-openings: %d of %d openings found in %ld tries\n", (int)keys.size(), run.count, tries);
    return 1;
  }
  return 0;
}
