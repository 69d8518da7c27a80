// The square-set tables and the check that the sets agree with the cells.
#include "board/bitboards.h"

#include <cstring>

thread_local constinit uint64_t pieceBits[128];
thread_local constinit uint64_t colourBits[2];
uint64_t squareBit[SQUARE_TABLE];
Square bitSquare[64];
uint64_t lineBits[SQUARE_TABLE][LINE_SLOTS];
uint64_t rayBits[64][LINE_SLOTS];
uint64_t diagonalBits[SQUARE_TABLE];
uint64_t orthogonalBits[SQUARE_TABLE];
uint64_t knightBits[SQUARE_TABLE];
uint64_t kingBits[SQUARE_TABLE];
uint64_t pawnAttackerBits[2][SQUARE_TABLE];
uint64_t betweenBits[64][64];

static bool OnBoard(int s) { return s > 0 && s < SQUARE_TABLE && (s & 15) >= 1 && (s & 15) <= 8 && s >= A1 && s <= H8; }

// Fills the fixed tables; the geometry comes from the square numbering alone.
void BuildBitTables() {
  memset(squareBit, 0, sizeof squareBit);
  memset(lineBits, 0, sizeof lineBits);
  memset(diagonalBits, 0, sizeof diagonalBits);
  memset(orthogonalBits, 0, sizeof orthogonalBits);
  memset(knightBits, 0, sizeof knightBits);
  memset(kingBits, 0, sizeof kingBits);
  memset(pawnAttackerBits, 0, sizeof pawnAttackerBits);
  memset(betweenBits, 0, sizeof betweenBits);
  for (int s = 0; s < SQUARE_TABLE; s++) {
    if (!OnBoard(s)) continue;
    int i = (RankOf((Square)s) - 1) * 8 + FileOf((Square)s) - 1;
    squareBit[s] = 1ull << i;
    bitSquare[i] = (Square)s;
  }
  for (int s = 0; s < SQUARE_TABLE; s++) {
    if (!OnBoard(s)) continue;
    int from = __builtin_ctzll(squareBit[s]);
    for (int k = 0; k < LINE_SLOTS; k++) {
      int step = lineSlotSteps[k];
      for (int t = s + step; OnBoard(t); t += step) {
        betweenBits[from][__builtin_ctzll(squareBit[t])] = lineBits[s][k];  // the squares passed so far
        lineBits[s][k] |= squareBit[t];
      }
      rayBits[from][k] = lineBits[s][k];
      bool diagonal = step == 17 || step == 15 || step == -15 || step == -17;
      (diagonal ? diagonalBits : orthogonalBits)[s] |= lineBits[s][k];
      if (OnBoard(s + step)) kingBits[s] |= squareBit[s + step];
    }
    for (int k = 0; k < 8; k++)
      if (OnBoard(s + knightSteps[k])) knightBits[s] |= squareBit[s + knightSteps[k]];
    // A white pawn attacks s from s - 15 and s - 17, a black one from s + 15 and s + 17.
    for (int d = 15; d <= 17; d += 2) {
      if (OnBoard(s - d)) pawnAttackerBits[WHITE][s] |= squareBit[s - d];
      if (OnBoard(s + d)) pawnAttackerBits[BLACK][s] |= squareBit[s + d];
    }
  }
}

// True when every set holds exactly the squares of its pieces on the cells.
bool BitsMatchBoard() {
  uint64_t pieces[128] = {};
  uint64_t colours[2] = {0, 0};
  for (int s = 0; s < SQUARE_TABLE; s++) {
    uint8_t cell = board[s];
    if (!squareBit[s] || cell == 0) continue;
    if (cell >= 128) return false;
    pieces[cell] |= squareBit[s];
    colours[cell & 1] |= squareBit[s];
  }
  return memcmp(pieces, pieceBits, sizeof pieces) == 0 && colours[0] == colourBits[0] &&
         colours[1] == colourBits[1];
}
