// The strong search's move ordering, in stages: the table move, the captures that do not lose
// material (most valuable victim, least valuable attacker), the two killers and the counter-move,
// the quiet moves by history, and the losing captures last. Quiet moves are generated only when
// the stages before them did not cut the node off. In check every evasion is ranked at once; the
// quiescence search takes the captures and queen promotions only.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// constants
enum PickStage : uint8_t {
  PICK_TABLE_MOVE,
  PICK_MAKE_CAPTURES,
  PICK_GOOD_CAPTURES,
  PICK_KILLER_1,
  PICK_KILLER_2,
  PICK_COUNTER_MOVE,
  PICK_MAKE_QUIETS,
  PICK_QUIETS,
  PICK_BAD_CAPTURES,
  PICK_EVASION_TABLE_MOVE,
  PICK_MAKE_EVASIONS,
  PICK_EVASIONS,
  PICK_QUIESCENCE_TABLE_MOVE,
  PICK_MAKE_QUIESCENCE_CAPTURES,
  PICK_QUIESCENCE_CAPTURES,
  PICK_DONE
};

// types
struct ScoredMove {
  Move move;
  int32_t score;
};

struct MovePicker {
  uint8_t stage;
  bool skipQuiets;           // the search prunes the quiet moves that are left
  Move tableMove;            // legal here, or from 0
  Move killers[2];
  Move counterMove;
  const int16_t (*history)[64];  // the side to move's history by from and to bit
  ScoredMove moves[MAX_MOVES];
  int count, next;
  Move badCaptures[MAX_MOVES];
  int nrBad, nextBad;
};

// operations
void InitMainPicker(MovePicker &picker, const Move &tableMove, const Move killers[2], const Move &counterMove,
                    const int16_t (*history)[64]);
void InitEvasionPicker(MovePicker &picker, const Move &tableMove, const int16_t (*history)[64]);
void InitQuiescencePicker(MovePicker &picker, const Move &tableMove);
bool NextMove(MovePicker &picker, Move &move);
bool IsQuiet(const Move &move);
