// The stages of the strong search's move ordering. The generators give legal moves only; moves
// kept from elsewhere (killers, counter-move) are tested for legality before they are handed out.
#include "strong/move_picker.h"

#include "board/bitboards.h"
#include "board/move_gen.h"
#include "strong/see.h"

constexpr int32_t PROMOTION_SCORE = 1 << 20;    // a queen promotion ranks above every capture
constexpr int32_t EVASION_CAPTURE_SCORE = 1 << 24;  // in check, captures before quiet moves

static const Move NONE = {0, 0, 0, 0, 0};

// True when the move neither captures nor promotes.
bool IsQuiet(const Move &m) { return !(m.flags & (FLAG_CAPTURE | FLAG_PROMOTION)); }

// The capture rank: most valuable victim first, least valuable attacker among equal victims.
static int32_t CaptureScore(const Move &m) {
  int32_t score = m.captured ? SEE_VALUE[TypeOf(m.captured)] * 8 - TypeOf(board[m.from]) : 0;
  if (m.promotion & QUEEN) score += PROMOTION_SCORE;
  return score;
}

// A picker that starts at `stage` with no kept moves and no history.
static void Reset(MovePicker &p, const Move &tableMove, uint8_t stage) {
  p.stage = stage;
  p.skipQuiets = false;
  p.quietChecks = false;
  p.tableMove = tableMove;
  p.killers[0] = p.killers[1] = p.counterMove = NONE;
  p.history = HistoryView{nullptr, {nullptr, nullptr}};
  p.count = p.next = p.nrBad = p.nextBad = p.nrSkipped = 0;
}

// The picker of a node not in check: every stage, with the node's killers and counter-move.
void InitMainPicker(MovePicker &p, const Move &tableMove, const Move killers[2], const Move &counterMove,
                    const HistoryView &history) {
  Reset(p, tableMove, PICK_TABLE_MOVE);
  p.killers[0] = killers[0];
  p.killers[1] = killers[1];
  p.counterMove = counterMove;
  p.history = history;
}

// The picker of a node in check: the table move, then every evasion by rank.
void InitEvasionPicker(MovePicker &p, const Move &tableMove, const HistoryView &history) {
  Reset(p, tableMove, PICK_EVASION_TABLE_MOVE);
  p.history = history;
}

// The quiescence search tries the table move only when it is a capture or a queen promotion;
// with quietChecks the quiet moves that check follow the captures.
void InitQuiescencePicker(MovePicker &p, const Move &tableMove, bool quietChecks) {
  bool tactical = tableMove.from && (tableMove.captured || (tableMove.promotion & QUEEN));
  Reset(p, tactical ? tableMove : NONE, PICK_QUIESCENCE_TABLE_MOVE);
  p.quietChecks = quietChecks;
}

// Copies the generated list into the picker, with the ranks `kind` gives: 0 captures (queen
// promotions included), 1 quiet moves (the killers and the counter-move dropped: they had their
// stages), 2 evasions, 3 quiet checks (in the generator's order). The table move is dropped from
// every list.
static void Fill(MovePicker &p, MoveList &list, int kind) {
  p.count = p.next = 0;
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    if (IsSameMove(m, p.tableMove)) continue;
    int32_t score;
    if (kind == 0) {
      score = CaptureScore(m);
    } else if (kind == 1) {
      if (IsSameMove(m, p.killers[0]) || IsSameMove(m, p.killers[1]) || IsSameMove(m, p.counterMove)) continue;
      score = QuietScore(p.history, m);
    } else if (kind == 2) {
      score = IsQuiet(m) ? QuietScore(p.history, m) : EVASION_CAPTURE_SCORE + CaptureScore(m);
    } else {
      if (!IsQuiet(m) || !GivesCheck(m)) continue;
      score = 0;
    }
    p.moves[p.count++] = ScoredMove{m, score};
  }
  ReleaseMoveList(list);
}

// Takes the best-ranked move left out of the picker's moves; false when none is left.
static bool TakeBest(MovePicker &p, Move &move) {
  if (p.next >= p.count) return false;
  int best = p.next;
  for (int i = p.next + 1; i < p.count; i++)
    if (p.moves[i].score > p.moves[best].score) best = i;
  ScoredMove chosen = p.moves[best];
  p.moves[best] = p.moves[p.next];
  p.moves[p.next++] = chosen;
  move = chosen.move;
  return true;
}

// A kept quiet move that may be played here: legal, quiet, not the table move.
static bool IsPlayableQuiet(const MovePicker &p, const Move &m) {
  return m.from && IsQuiet(m) && !IsSameMove(m, p.tableMove) && IsLegalMove(m);
}

// True when the search prunes the quiet moves left and this one is quiet and gives no check (the
// pruning spares checks): it is dropped and counted.
static bool IsDropped(MovePicker &p, const Move &m) {
  if (!p.skipQuiets || !IsQuiet(m) || GivesCheck(m)) return false;
  p.nrSkipped++;
  return true;
}

// Hands out the next move of the node in stage order; false when every move has been given.
bool NextMove(MovePicker &p, Move &move) {
  for (;;) {
    switch (p.stage) {
      case PICK_TABLE_MOVE:
      case PICK_EVASION_TABLE_MOVE:
      case PICK_QUIESCENCE_TABLE_MOVE:
        p.stage++;
        if (p.tableMove.from) {
          move = p.tableMove;
          return true;
        }
        break;
      case PICK_MAKE_CAPTURES:
      case PICK_MAKE_QUIESCENCE_CAPTURES: {
        MoveList list;
        GenerateCaptures(list);
        Fill(p, list, 0);
        p.stage++;
        break;
      }
      case PICK_GOOD_CAPTURES:
        while (TakeBest(p, move)) {
          bool underPromotion = move.promotion && !(move.promotion & QUEEN);
          if (underPromotion || (move.captured && StaticExchange(move) < 0)) {
            p.badCaptures[p.nrBad++] = move;
            continue;
          }
          return true;
        }
        p.stage++;
        break;
      case PICK_KILLER_1:
      case PICK_KILLER_2: {
        const Move &k = p.killers[p.stage - PICK_KILLER_1];
        p.stage++;
        if (IsPlayableQuiet(p, k) && !IsDropped(p, k)) {
          move = k;
          return true;
        }
        break;
      }
      case PICK_COUNTER_MOVE:
        p.stage++;
        if (!IsSameMove(p.counterMove, p.killers[0]) && !IsSameMove(p.counterMove, p.killers[1]) &&
            IsPlayableQuiet(p, p.counterMove) && !IsDropped(p, p.counterMove)) {
          move = p.counterMove;
          return true;
        }
        break;
      case PICK_MAKE_QUIETS: {
        p.stage++;
        MoveList list;
        GenerateQuiets(list);
        Fill(p, list, 1);
        break;
      }
      case PICK_QUIETS:
        while (TakeBest(p, move))
          if (!IsDropped(p, move)) return true;
        p.stage++;
        break;
      case PICK_BAD_CAPTURES:
        if (p.nextBad < p.nrBad) {
          move = p.badCaptures[p.nextBad++];
          return true;
        }
        p.stage = PICK_DONE;
        break;
      case PICK_MAKE_EVASIONS:
      case PICK_MAKE_QUIET_CHECKS: {
        MoveList list;
        GenerateMoves(list);
        Fill(p, list, p.stage == PICK_MAKE_EVASIONS ? 2 : 3);
        p.stage++;
        break;
      }
      case PICK_EVASIONS:
      case PICK_QUIESCENCE_CAPTURES:
      case PICK_QUIET_CHECKS:
        if (TakeBest(p, move)) {
          if (p.stage == PICK_QUIESCENCE_CAPTURES && move.promotion && !(move.promotion & QUEEN)) break;
          if (IsDropped(p, move)) break;
          return true;
        }
        p.stage = p.stage == PICK_QUIESCENCE_CAPTURES && p.quietChecks ? PICK_MAKE_QUIET_CHECKS : PICK_DONE;
        break;
      default:
        return false;
    }
  }
}
