// The engine's own move: the endgame notice, the material survey, the search, and the game
// policy (resigning, claiming and offering draws) before the move goes out.
#include <cstdio>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "classic/eval.h"
#include "classic/search.h"
#include "classic/time_control.h"
#include "engine/game.h"
#include "engine/input.h"
#include "engine/style.h"
#include "settings/settings.h"
#include "tables/book.h"
#include "xboard/xboard.h"
#include "xboard/xboard_output.h"


// Sends the engine's move in coordinates (the whisper keeps the move text), plays it and keeps
// `reply` as the hint of the position after it.
static void SendEngineMove(const Move &move, const Move &reply) {
  char coordinates[6];
  WriteXboardMove(move, coordinates);
  WriteMoveText(move, commandWord);
  printf("move %s\n", coordinates);
  if (icsMode) printf("tellics whisper kibitz %s\n", commandWord);
  moveCount++;
  MakeMove(move);
  KeepHint(reply);
}

// After a search without a move: a mate or stalemate at the root is announced, with the
// game's result unless the engine analyses, and then, as after an impossible position, the
// engine waits in force mode.
void EndWithoutMove(SearchOutcome outcome) {
  if (outcome == SEARCH_MATED) {
    printf("[Morvala] Mate\n");
    if (!analyzeMode) printf(sideToMove == WHITE ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
  } else if (outcome == SEARCH_STALEMATE) {
    printf("[Morvala] Stalemate\n");
    if (!analyzeMode) printf("1/2-1/2 {Stalemate}\n");
  }
  if (outcome != SEARCH_MOVE && outcome != SEARCH_NO_DEPTH) SetEngineMode(BLACK, 1);
}

// Plays one engine move, or ends the game by resigning or claiming a draw.
TurnResult EngineTurn() {
  // Step 1. Endgame notice, once per process.
  NoteEndgame();
  if (gamePly >= MAX_PLAYED_PLY) {  // the game record is full: no further move can be kept
    printf("Error (game too long): no move after ply %d\n", gamePly);
    SetEngineMode(engineSide, 1);
    return TURN_CONTINUE;
  }
  // Step 2. A book move goes out at once, without a search or the game policy after it.
  Move move;
  if (!analyzeMode && ChooseBookMove(move)) {
    SendEngineMove(move, Move{0, 0, 0, 0, 0});
    return TURN_CONTINUE;
  }
  // Step 3. Survey and search.
  if (moveCount > 0) MaterialSurvey();
  int16_t score = lastScore;
  SearchOutcome outcome;
  if (!TakePonderResult(move, score, outcome))  // a ponder hit searched this position already
    outcome = SearchInStyle(ShellSearchRequest(maxDepth), XboardStyleOutput(), move, score);
  // A command that came during the search ended it without a move; the command loop carries it
  // out before anything else, and the last score stays that of the last move.
  if (searchAbandoned) return TURN_CONTINUE;
  lastScore = score;
  // Step 4. No move: mate or stalemate, an impossible position, or no depth to search. The
  // engine then waits for the interface instead of starting the same search again.
  if (outcome != SEARCH_MOVE) {
    EndWithoutMove(outcome);
    SetEngineMode(engineSide, 1);
    return TURN_CONTINUE;
  }
  int s = lastScore;
  // Step 5. Resigning after a run of hopeless scores.
  if (useResign) {
    int R = resignScore;
    if (s < -R && hopelessCount >= resignCount) {
      hopelessCount = 0;
    } else if (s < -R) {
      printf("[morvala] score is %d | resign score is -%d\n", s, R);
      if (icsMode) printf("tellics whisper [morvala] score is %d | resign score is -%d\n", s, R);
      hopelessCount++;
      if (hopelessCount == 3) {
        printf("resign\n");
        if (icsMode) printf("tellics say I resign\n");
        SetEngineMode(BLACK, 1);
        return TURN_END_GAME;
      }
    } else {
      hopelessCount = 0;
    }
  }
  // Step 6. Neither side can mate: the claim ends the game, and the engine waits in force mode
  // for the interface's next game.
  if (insufficientMaterial) {
    printf("[Morvala] claiming draw (insufficiant material)\n");
    printf("1/2-1/2 {Insufficient material}\n");
    insufficientMaterial = 0;
    SetEngineMode(BLACK, 1);
    return TURN_CONTINUE;
  }
  // Step 7. Draw offers by the move-count schedule.
  if (useDrawOffer) {
    int c = moveCount;
    if ((c >= 240 && s <= 0) || drawOfferPending) {
      printf("\noffer draw\n");
      if (icsMode) printf("tellics say offer draw\n");
      drawOfferPending = (c == 300 || c == 320 || c == 340 || c == 360 || c == 380) ? 0 : 1;
    } else {
      drawOfferPending = 0;
    }
  }
  // Step 8. The move goes out and is played; the reply its principal path expects
  // becomes the hint.
  SendEngineMove(move, expectedReply);
  return TURN_CONTINUE;
}
