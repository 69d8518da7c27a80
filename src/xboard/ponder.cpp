// Pondering under xboard ("hard" on, "easy" off): after its move the engine searches the
// position after the reply its principal line expects, on the opponent's time, and says so with
// "Hint: MOVE" before its thinking lines (which then leave that move out). While it ponders, the
// clock lines are taken in at once, "ping" is answered at once and "post"/"nopost" count at once;
// the expected reply (a ponder hit) puts the search on the engine's clock, the time pondered
// counting as time spent on the move; any other line ends the pondering and is then carried out.
// The move of a hit's search is kept for the engine's turn, which plays it without a new search.
#include <cstdio>
#include <cstring>

#include "board/clock.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/opening_book.h"
#include "engine/style.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"

int ponderWanted;

// The move the last search's principal path expects in the position whose key is kept with it.
static Move hintMove;
static HashKey hintKey;
static bool hintKept;

enum PonderState { PONDER_OFF, PONDER_WAITING, PONDER_HIT };
static PonderState ponderState;
static char guessText[6];      // the expected reply in coordinates
static int32_t ponderStartMs;  // the clock when the ponder search started
static HashKey ponderedKey;    // the position pondered on last: each position once
static bool pondered;
static bool interrupted;       // a line other than the expected reply ended the pondering

// The search of a ponder hit (or a ponder search that ended by itself): its position (after the
// expected reply) and what it found.
static struct {
  bool valid;
  HashKey key;
  Move best, reply;
  int16_t score;
  SearchOutcome outcome;
} kept;

bool IsPonderWaiting() { return ponderState == PONDER_WAITING; }

// Keeps `move` as the hint for the current position; a move without a from-square keeps none.
void KeepHint(const Move &move) {
  hintKept = move.from != 0;
  hintMove = move;
  hintKey = hashKeyHistory[gamePly];
}

// The reply the last search expects in the current position, when one is kept for it and is
// legal here.
bool ExpectedReply(Move &move) {
  if (!hintKept || !IsSameKey(hintKey, hashKeyHistory[gamePly]) || !IsLegalMove(hintMove)) return false;
  move = hintMove;
  return true;
}

// Answers "hint" with the book's heaviest move of the position where the book has one, else
// with the kept move when the position is still the one it was kept for and the move is legal
// there; otherwise prints nothing.
void PrintHint() {
  Move move;
  if (!BookHint(move) && !ExpectedReply(move)) return;
  char text[6];
  WriteXboardMove(move, text);
  printf("Hint: %s\n", text);
}

// Takes the clock of a "time" or "otim" line in at once (the command loop reads the line again
// later, which changes nothing more).
static void TakeClockLine(const char *line, bool own) {
  int64_t centiseconds;
  if (!NumberAfterFirstWord(line, &centiseconds)) return;
  if (own) SetBudgetFromClock(centiseconds, moveCount);
  else SetOpponentClock(centiseconds);
}

// The ponder hit: from now on the search runs on the engine's clock. The budget counts from
// the start of the ponder search (the time pondered is spent on this move); the hard limit
// counts from now, since the engine's clock only starts now.
static void PutOnTheClock() {
  int32_t spent = (int32_t)((uint32_t)NowMs() - (uint32_t)ponderStartMs);
  searchRequest.budgetMs = timeBudgetMs;
  searchRequest.hardLimitMs = hardLimitMs == NO_HARD_LIMIT ? NO_HARD_LIMIT : spent + hardLimitMs;
  ponderState = PONDER_HIT;
}

// Obeys one line that came while the engine ponders (see the top of the file). The expected
// reply and every line that ends the pondering stay for the command loop.
LineVerdict JudgePonderLine(const char *line, int length) {
  if (IsFirstWord(line, length, "time") || IsFirstWord(line, length, "otim")) {
    TakeClockLine(line, IsFirstWord(line, length, "time"));
    return LINE_KEEP;
  }
  if (IsFirstWord(line, length, "ping")) {
    int n = 0;
    if (sscanf(line, " ping %d", &n) == 1) printf("pong %d\n", n);
    fflush(stdout);
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "post") || IsFirstWord(line, length, "nopost")) {
    post = IsFirstWord(line, length, "post");
    searchRequest.post = post != 0;
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "?") || IsFirstWord(line, length, ".")) return LINE_DROP;  // not the engine's move
  if (IsFirstWord(line, length, guessText)) {
    PutOnTheClock();
    return LINE_KEEP;
  }
  interrupted = true;
  return LINE_KEEP_AND_STOP;
}

// True when the engine's turn may take the kept search: the position is the one it searched;
// the move, its score and the reply it expects are handed over.
bool TakePonderResult(Move &move, int16_t &score, SearchOutcome &outcome) {
  if (!kept.valid || !IsSameKey(kept.key, hashKeyHistory[gamePly]) || (kept.best.from && !IsLegalMove(kept.best)))
    return false;
  kept.valid = false;
  move = kept.best;
  score = kept.score;
  outcome = kept.outcome;
  expectedReply = kept.reply;
  return true;
}

// Whether the engine should ponder now: "hard", a game (not analysis nor force mode), the
// opponent to move, no input waiting, and an expected reply that is legal here and was not
// pondered on yet.
static bool ShouldPonder(Move &guess) {
  if (!ponderWanted || forceMode || analyzeMode || engineSide == sideToMove || IsInputWaiting()) return false;
  if (pondered && IsSameKey(ponderedKey, hashKeyHistory[gamePly])) return false;
  return ExpectedReply(guess) && gamePly + 1 < MAX_PLAYED_PLY;
}

// Ponders on the expected reply when the engine should (see ShouldPonder); returns whether it
// did. The board is as before afterwards.
bool PonderIfWanted() {
  Move guess;
  if (!ShouldPonder(guess)) return false;
  pondered = true;
  ponderedKey = hashKeyHistory[gamePly];
  kept.valid = false;
  WriteXboardMove(guess, guessText);
  if (post) printf("Hint: %s\n", guessText);
  fflush(stdout);
  MakeMove(guess);
  // The search has no limit of time until the hit; its depth limit (sd) holds.
  SearchRequest r = ShellSearchRequest(maxDepth);
  r.budgetMs = DEPTH_ONLY_BUDGET_MS;
  r.hardLimitMs = NO_HARD_LIMIT;
  r.moveNow = false;
  ponderState = PONDER_WAITING;
  interrupted = false;
  ponderStartMs = NowMs();
  Move best = {0, 0, 0, 0, 0};
  int16_t score = lastScore;
  SearchOutcome outcome = SearchInStyle(r, XboardStyleOutput(), best, score);
  bool hit = ponderState == PONDER_HIT;
  bool endedByItself = ponderState == PONDER_WAITING && !interrupted && !IsInputClosed();
  ponderState = PONDER_OFF;
  // A hit's search (unless a command abandoned it), or a search that ended by itself before
  // any line came, is kept for the position it searched.
  if ((hit || endedByItself) && !searchAbandoned) {
    kept.valid = true;
    kept.key = hashKeyHistory[gamePly];
    kept.best = best;
    kept.reply = expectedReply;
    kept.score = score;
    kept.outcome = outcome;
  }
  searchAbandoned = 0;  // the lines that ended the pondering wait in the queue
  UnmakeMove();
  return true;
}

// True while a ponder search waits for its hit: the strong style searches without a time plan
// until then.
bool IsPonderSearchWaiting() { return ponderState == PONDER_WAITING; }
