// Piece values by phase and settings, the refresh before a search, and the per-search build of
// the twelve piece-square tables from the source tables.
#include "classic/eval.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/position_values.h"
#include "classic/eval_tables.h"
#include "settings/settings.h"

int32_t halfPawn;
int bishopPairBonus = 1;
int pawnValuesDoubled;
int32_t middlePieceValue[6];
int32_t endgamePieceValue[6];
int endgameFlag;
int16_t pawnTableMiddle[SQUARE_TABLE];
int16_t pawnTableEnd[SQUARE_TABLE];
int16_t knightTable[SQUARE_TABLE];
int16_t bishopTableMiddle[SQUARE_TABLE];
int16_t bishopTableEnd[SQUARE_TABLE];
int16_t rookTableMiddle[SQUARE_TABLE];
int16_t rookTableEnd[SQUARE_TABLE];
int16_t queenTableMiddle[SQUARE_TABLE];
int16_t queenTableEnd[SQUARE_TABLE];
int16_t kingTableMiddle[SQUARE_TABLE];
int16_t kingTableEnd[SQUARE_TABLE];

static int16_t *const sourceTables[11] = {
    pawnTableMiddle, pawnTableEnd,  knightTable,      bishopTableMiddle,
    bishopTableEnd,  rookTableMiddle, rookTableEnd,   queenTableMiddle,
    queenTableEnd,   kingTableMiddle, kingTableEnd};

// Spreads the listed source data over the square numbering; non-board entries are 0.
void InitSourceTables() {
  for (int t = 0; t < 11; t++) {
    memset(sourceTables[t], 0, SQUARE_TABLE * sizeof(int16_t));
    for (int rank = 1; rank <= 8; rank++)
      for (int file = 1; file <= 8; file++)
        sourceTables[t][MakeSquare(file, rank)] = sourceRanks[t][rank - 1][file - 1];
  }
}

// The evaluation of a new process: middle-game phase, the bishop-pair bonus on, pawns not yet
// doubled, the quiet capture bonus, and the piece values taken from the settings.
void ResetEvalState() {
  endgameFlag = 0;
  bishopPairBonus = 1;
  pawnValuesDoubled = 0;
  captureBonus = QUIET_CAPTURE_BONUS;
  InitSourceTables();
  TakePieceValues();
  SetPieceValues();
}

// Copies the settings' piece values into the evaluation's own; pawns stay doubled once they
// have been doubled in this process.
void TakePieceValues() {
  for (int i = 0; i < 6; i++) {
    middlePieceValue[i] = middleValue[i];
    endgamePieceValue[i] = endgameValue[i];
  }
  if (pawnValuesDoubled) {
    middlePieceValue[0] *= 2;
    endgamePieceValue[0] *= 2;
  }
}

// Fills pieceValue for the current phase from the evaluation's values; both colours of a type
// share a value. Also refreshes the move ordering's rank terms and takes over the castling
// incentive of the settings.
void SetPieceValues() {
  halfPawn = middlePieceValue[0] / 2;
  memset(pieceValue, 0, sizeof pieceValue);
  const int32_t *values = endgameFlag ? endgamePieceValue : middlePieceValue;
  static const int codes[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  for (int i = 0; i < 6; i++) {
    int32_t v = values[i];
    if (codes[i] == BISHOP && bishopPairBonus) v += halfPawn;
    pieceValue[codes[i]] = pieceValue[codes[i] | 1] = (int16_t)v;
  }
  SetPieceRankTerms();
  castlingIncentive = castlingIncentiveValue;
}

// The refresh before an engine search: doubles the pawn values once when one pawn is left,
// ends the bishop-pair bonus when the engine's side has fewer than two bishops, raises the
// capture bonus and sets the piece values again.
void RefreshEvalState(uint8_t engineColour) {
  int pawns = 0, bishops[2] = {0, 0};
  for (int rank = 1; rank <= 8; rank++) {
    for (int file = 1; file <= 8; file++) {
      uint8_t cell = board[MakeSquare(file, rank)];
      if (cell & PAWN) pawns++;
      if (cell & BISHOP) bishops[cell & 1]++;
    }
  }
  if (!pawnValuesDoubled && pawns == 1) {
    pawnValuesDoubled = 1;
    middlePieceValue[0] *= 2;
    endgamePieceValue[0] *= 2;
  }
  if (bishopPairBonus && bishops[engineColour & 1] < 2) bishopPairBonus = 0;
  captureBonus = SEARCH_CAPTURE_BONUS;
  SetPieceValues();
}

// Rebuilds the twelve per-search tables for the current phase, then the piece-square sums.
// White reads each source table at the square itself, Black at the square mirrored top to
// bottom, so both sides see the same board: a Black knight on g8 is worth what a White one is
// on g1, and a Black pawn on e5 (96 on e4 in the middle-game table, plus 6 * 5 for its rank)
// the 126 of a White pawn on e4 (96, plus 54 - 6 * 4).
void PrepareEvalTables() {
  static const int16_t *const middleSources[6] = {pawnTableMiddle,  knightTable,     bishopTableMiddle,
                                                  rookTableMiddle, queenTableMiddle, kingTableMiddle};
  static const int16_t *const endSources[6] = {pawnTableEnd,  knightTable,   bishopTableEnd,
                                               rookTableEnd, queenTableEnd, kingTableEnd};
  const int16_t *const *sources = endgameFlag ? endSources : middleSources;
  memset(evalTable, 0, sizeof evalTable);
  for (int rank = 1; rank <= 8; rank++) {
    for (int file = 1; file <= 8; file++) {
      Square q = MakeSquare(file, rank), mirrored = MakeSquare(file, 9 - rank);
      for (int t = 0; t < 6; t++) {
        evalTable[WHITE][t][q] = sources[t][q];
        evalTable[BLACK][t][q] = sources[t][mirrored];
      }
      // The pawns' rank terms: worth more the less they have advanced in the middle game, the more
      // they have in the endgame; each colour counts the ranks from its own side.
      int whiteRankTerm = endgameFlag ? 6 * rank : 54 - 6 * rank;
      int blackRankTerm = endgameFlag ? 54 - 6 * rank : 6 * rank;
      evalTable[WHITE][0][q] = (int16_t)(evalTable[WHITE][0][q] + whiteRankTerm);
      evalTable[BLACK][0][q] = (int16_t)(evalTable[BLACK][0][q] + blackRankTerm);
    }
  }
  SumPieceSquares();
}

// Material and piece-square difference for the side to move, as a signed 16-bit score.
int16_t StaticEvaluation() {
  int c = sideToMove, o = c ^ 1;
  return (int16_t)(pieceSquareSum[c] + materialSum[c] - pieceSquareSum[o] - materialSum[o]);
}

// Returns the per-search table of a piece's lowest type bit for a colour; reports a code
// without a type bit and returns null.
int16_t *GetEvalTable(int piece, int colour) {
  for (int t = 0; t < 6; t++)
    if (piece & (2 << t)) return evalTable[colour & 1][t];
  printf("ERROR: wrong piece %d in GetEvalTable\n", piece);
  return nullptr;
}

// The piece-square sum and the material of a colour's pieces, from its piece list.
static void SumOf(int colour, uint16_t &squares, int32_t &material) {
  squares = 0;
  material = 0;
  for (int i = 0; i < nrPieces[colour]; i++) {
    Piece piece = pieceList[colour][i].piece;
    material += pieceValue[piece];
    int16_t *table = GetEvalTable(piece, colour);
    if (table) squares = (uint16_t)(squares + table[pieceList[colour][i].square]);
  }
}

// Recomputes both piece-square sums (without the castling and capture terms, which only make and
// unmake carry) and both material sums from the piece lists, so that both follow the piece
// values in force after a change of phase, pawn or bishop values. Writes an empty line between
// the two colours.
void SumPieceSquares() {
  SumOf(WHITE, pieceSquareSum[WHITE], materialSum[WHITE]);
  printf("\n");
  SumOf(BLACK, pieceSquareSum[BLACK], materialSum[BLACK]);
}

// The source tables are used as listed: rescaling them here would divide them again on every
// placement and refresh and wipe them before the first search, so nothing is changed.
void NormaliseEvalTables() {}
