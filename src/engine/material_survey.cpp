// Counting the pieces before a search: the optional report, dead-drawn and drawish material,
// and the refresh of the evaluation values.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "classic/eval.h"
#include "engine/game.h"
#include "settings/settings.h"

// The endgame begins once a side's material, its king's value included, is at most this.
constexpr int32_t ENDGAME_MATERIAL = 5000;

static const char *const underscoreRule = "_______________________________________\n";

static void Rule(size_t length) {
  for (size_t i = 0; i < length; i++) putchar('_');
  putchar('\n');
}

static void Verdict(const char *text) {
  size_t length = strlen(text) - 1;  // without its line end
  Rule(length);
  printf("%s", text);
  Rule(length);
}

void MaterialSurvey() {
  // Step 1. Counts per colour of pawns, knights, bishops, rooks and queens.
  static const uint8_t types[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  int count[2][5] = {};
  int total = 0;
  for (int rank = 1; rank <= 8; rank++) {
    for (int file = 1; file <= 8; file++) {
      uint8_t cell = board[MakeSquare(file, rank)];
      for (int t = 0; t < 5; t++) {
        if (cell & types[t]) {
          count[cell & 1][t]++;
          total++;
        }
      }
    }
  }
  // Step 2. The report.
  if (showMaterialDif) {
    static const char *const names[5] = {"pawns  ", "knights", "bishops", "rooks  ", "queens "};
    static const char *const plain[5] = {"pawns", "knights", "bishops", "rooks", "queens"};
    for (int t = 0; t < 5; t++) {
      printf("no of white %s on board is %d\n", names[t], count[WHITE][t]);
      printf("no of black %s on board is %d\n", names[t], count[BLACK][t]);
      char text[64];
      if (count[WHITE][t] > count[BLACK][t])
        snprintf(text, sizeof text, "white has more %s than black\n", plain[t]);
      else if (count[WHITE][t] < count[BLACK][t])
        snprintf(text, sizeof text, "black has more %s than white\n", plain[t]);
      else
        snprintf(text, sizeof text, "white & black have equal no of %s\n", plain[t]);
      Verdict(text);
    }
  }
  // Step 3. Neither side can mate.
  if (useInsufDraw && endgameFlag) {
    if (total == 0) insufficientMaterial = 1;
    if (total == 1 && (count[WHITE][1] + count[BLACK][1] + count[WHITE][2] + count[BLACK][2]) == 1)
      insufficientMaterial = 1;
  }
  // Step 4. Drawish material.
  if (total == 2) {
    int rooks = count[WHITE][3] + count[BLACK][3];
    int knights = count[WHITE][1] + count[BLACK][1];
    if (rooks == 2 || count[WHITE][3] + count[BLACK][2] == 2 || knights == 2) drawOfferPending = 1;
  }
  // Steps 5 and 6. The evaluation values follow the material.
  RefreshEvalState(engineSide);
  NormaliseEvalTables();
}

// The classic evaluation's endgame phase begins, with its notice, once a side's material is
// low enough; it lasts for the rest of the process.
void NoteEndgame() {
  if (!endgameFlag && (materialSum[WHITE] <= ENDGAME_MATERIAL || materialSum[BLACK] <= ENDGAME_MATERIAL)) {
    printf("%s", underscoreRule);
    printf("\n[morVala] endgame reached\n");
    printf("[morvala] activating endgame evaluation\n");
    printf("%s", underscoreRule);
    endgameFlag = 1;
  }
}
