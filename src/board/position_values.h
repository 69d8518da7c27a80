// The values a position adds up as pieces come and go: material, piece-square tables and the
// capture and castling terms. The evaluation fills them; placement and make/unmake read them.
#pragma once

// includes
#include <cstdint>

#include "board/squares.h"

// constants
constexpr int32_t QUIET_CAPTURE_BONUS = 30;   // captureBonus until the first engine search
constexpr int32_t SEARCH_CAPTURE_BONUS = 80;  // captureBonus from the refresh before it on

// types
// One piece code's parts of a move's rank, the high half of an ordering key (search/ordering.h):
// a move other than a recapture ranks victim[captured] + promotion[promotion] - mover[mover],
// a recapture recapture[mover]. Refreshed whenever pieceValue is.
struct PieceRankTerms {
  uint32_t victim;     // type rank in bits 25-27, value biased by 65536 from bit 3
  uint32_t promotion;  // type rank in bits 28-30
  uint32_t mover;      // value from bit 3, less 7 - type rank
  uint32_t recapture;  // bit 31 and 7 - type rank
};

// global state
extern int16_t pieceValue[128];          // material value by piece code
extern int16_t evalTable[2][6][SQUARE_TABLE];     // [colour][pawn..king][square], rebuilt per search
extern int16_t *pieceSquares[128];       // evalTable row by piece code, null for non-pieces
extern int32_t captureBonus;             // taken from the victim's side at every capture
extern int32_t castlingIncentive;        // added for short castling, half for long castling
extern PieceRankTerms pieceRankTerms[128];  // by piece code, from pieceValue

// operations
void LinkPieceSquareRows();
void SetPieceRankTerms();
