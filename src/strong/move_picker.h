// The strong search's move ordering, in stages: the table move, the captures that do not lose
// material (most valuable victim, least valuable attacker), the two killers and the counter-move,
// the quiet moves by history, and the losing captures last. Quiet moves are generated only when
// the stages before them did not cut the node off. Once the search's pruning says skipQuiets,
// the quiet moves that give no check are dropped without being handed out. In check every
// evasion is ranked at once; the quiescence search takes the captures and queen promotions, and
// at its first ply the quiet moves that check after them.
#pragma once

// includes
#include <cstdint>

#include "board/bitboards.h"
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
  PICK_MAKE_QUIET_CHECKS,
  PICK_QUIET_CHECKS,
  PICK_DONE
};

// types
// The history tables a quiet move is ranked by: the side to move's table by from and to bit,
// and the continuation tables (by the piece and destination of a move after a given earlier
// move) of the previous move and of the move before it, null where there is none.
struct HistoryView {
  const int16_t (*butterfly)[64];
  const int16_t (*continuation[2])[64];
};

struct ScoredMove {
  Move move;
  int32_t score;
};

struct MovePicker {
  uint8_t stage;
  bool skipQuiets;           // the search prunes the quiet moves left that give no check: from
                             // now on none of them comes (killers, counter-move, evasions too)
  int nrSkipped;             // such moves dropped since the search last took the count
  bool quietChecks;          // the quiescence search ends with the quiet checks
  Move tableMove;            // legal here, or from 0
  Move killers[2];
  Move counterMove;
  HistoryView history;
  ScoredMove moves[MAX_MOVES];
  int count, next;
  Move badCaptures[MAX_MOVES];
  int nrBad, nextBad;
};

// operations
// The piece number of the continuation tables: White's pawn .. king 0 .. 5, Black's 6 .. 11.
inline int PieceIndex(Piece piece) { return (piece & 1 ? 0 : 6) + __builtin_ctz(piece & ~1u) - 1; }

// The history rank of a quiet move of the side to move: its three tables added.
inline int QuietScore(const HistoryView &h, const Move &m) {
  int from = __builtin_ctzll(squareBit[m.from]), to = __builtin_ctzll(squareBit[m.to]);
  int piece = PieceIndex(board[m.from]);
  int score = h.butterfly[from][to];
  for (const int16_t(*table)[64] : h.continuation)
    if (table) score += table[piece][to];
  return score;
}

void InitMainPicker(MovePicker &picker, const Move &tableMove, const Move killers[2], const Move &counterMove,
                    const HistoryView &history);
void InitEvasionPicker(MovePicker &picker, const Move &tableMove, const HistoryView &history);
void InitQuiescencePicker(MovePicker &picker, const Move &tableMove, bool quietChecks);
bool NextMove(MovePicker &picker, Move &move);
bool IsQuiet(const Move &move);
