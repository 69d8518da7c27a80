// The strong style's evaluation from the board's square sets: material and piece-square
// tables, pawn structure and passed pawns, bishop pair, mobility, rooks on open files and king
// safety, each as a middle-game and endgame pair blended by the material phase.
#include "eval/strong/evaluate.h"

#include <cstdlib>

#include "board/bitboards.h"
#include "board/board.h"
#include "eval/strong/attack_sets.h"

// The helpers are compiled into each version of the evaluation below (with and without the
// processor's bit count), so they must be inlined there.
#define INLINE_ALWAYS inline __attribute__((always_inline))

// What one colour's pieces see, gathered before the terms that need both colours.
struct SideView {
  uint64_t pawns;
  uint64_t pawnAttacks;
  uint64_t kingZone;   // the king's square and its neighbours
  int kingBit;
  uint64_t attacks;       // every square a piece of the colour attacks, king and pawns included
  uint64_t minorAttacks;  // the squares its knights and bishops attack
  uint64_t rookAttacks;
};

// The squares of a file (0 = a .. 7 = h).
static inline uint64_t FileBits(int file) { return FILE_A_BITS << file; }

// The files next to a file (0 = a .. 7 = h).
static inline uint64_t AdjacentFiles(int file) {
  return (file > 0 ? FileBits(file - 1) : 0) | (file < 7 ? FileBits(file + 1) : 0);
}

// The ranks in front of rank r (0 .. 7) as colour c moves.
static inline uint64_t RanksAhead(int r, int c) {
  if (c == WHITE) return r >= 7 ? 0 : ~0ull << (8 * (r + 1));
  return r <= 0 ? 0 : (1ull << (8 * r)) - 1;
}

// The rank of bit b counted from colour c's side: 0 is its first rank.
static inline int RelativeRank(int b, int c) { return c == WHITE ? b / 8 : 7 - b / 8; }

// The row of a piece-square table for colour c: the tables are written from White's side with
// rank 8 first, so White's a1 (bit 0) reads row 56 and Black's a8 (bit 56) reads row 56 too.
static inline int TableIndex(int b, int c) { return c == WHITE ? b ^ 56 : b; }

// The king distance between two bit numbers.
static inline int Distance(int a, int b) {
  int df = abs(a % 8 - b % 8), dr = abs(a / 8 - b / 8);
  return df > dr ? df : dr;
}

// Material and piece-square tables of colour c.
static INLINE_ALWAYS Score MaterialOf(int c) {
  static const Score *const tables[6] = {PAWN_SQUARES, KNIGHT_SQUARES, BISHOP_SQUARES,
                                         ROOK_SQUARES, QUEEN_SQUARES,  KING_SQUARES};
  static const uint8_t kinds[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  Score s = 0;
  for (int t = 0; t < 6; t++) {
    for (uint64_t b = PiecesOf(c, kinds[t]); b; b &= b - 1) {
      int i = __builtin_ctzll(b);
      s += tables[t][TableIndex(i, c)];
      if (t < 5) s += PIECE_VALUE[t];
    }
  }
  return s;
}

// Pawn structure and passed pawns of colour c against the other colour's pawns and king.
static INLINE_ALWAYS Score PawnsOf(int c, const SideView &own, const SideView &enemy) {
  Score s = 0;
  for (uint64_t b = own.pawns; b; b &= b - 1) {
    int i = __builtin_ctzll(b);
    int file = i % 8, rank = RelativeRank(i, c);
    uint64_t ahead = RanksAhead(i / 8, c);
    uint64_t sameFile = FileBits(file), beside = AdjacentFiles(file);
    if (own.pawns & sameFile & ahead) s += DOUBLED_PAWN;
    if (!(own.pawns & beside)) {
      s += ISOLATED_PAWN;
    } else {
      uint64_t bit = 1ull << i;
      uint64_t rankBits = 0xFFull << (8 * (i / 8));
      if ((own.pawns & beside & rankBits) || (own.pawnAttacks & bit)) {
        s += CONNECTED_PAWN;
      } else {
        int stop = c == WHITE ? i + 8 : i - 8;
        uint64_t level = ~ahead;  // the pawn's rank and the ranks behind it
        if (!(own.pawns & beside & level) && (enemy.pawnAttacks & (1ull << stop))) s += BACKWARD_PAWN;
      }
    }
    if (enemy.pawns & (sameFile | beside) & ahead) continue;
    // A passed pawn.
    s += PASSED_PAWN[rank];
    uint64_t path = sameFile & ahead;
    if (!(path & (colourBits[0] | colourBits[1]))) s += PASSED_FREE_PATH[rank];
    int stop = c == WHITE ? i + 8 : i - 8;
    int kingTerm = (PASSED_ENEMY_KING_DISTANCE * Distance(enemy.kingBit, stop) -
                    PASSED_OWN_KING_DISTANCE * Distance(own.kingBit, stop)) * (rank - 1);
    s += S(0, kingTerm);
  }
  return s;
}

// Bishop pair, mobility, rooks on files and the attacks on the enemy king zone of colour c;
// adds the king-attack units to *units and the number of attacking pieces to *attackers.
static INLINE_ALWAYS Score PiecesOfSide(int c, SideView &own, const SideView &enemy, int *units, int *attackers) {
  Score s = 0;
  uint64_t occupied = colourBits[0] | colourBits[1];
  uint64_t area = ~colourBits[c] & ~enemy.pawnAttacks;
  if (__builtin_popcountll(PiecesOf(c, BISHOP)) >= 2) s += BISHOP_PAIR;
  static const uint8_t kinds[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
  for (int t = 0; t < 4; t++) {
    for (uint64_t b = PiecesOf(c, kinds[t]); b; b &= b - 1) {
      int i = __builtin_ctzll(b);
      uint64_t reach = t == 0 ? KnightAttacks(i)
                     : t == 1 ? BishopAttacks(i, occupied)
                     : t == 2 ? RookAttacks(i, occupied)
                              : BishopAttacks(i, occupied) | RookAttacks(i, occupied);
      s += MOBILITY[t] * (__builtin_popcountll(reach & area) - MOBILITY_BASE[t]);
      own.attacks |= reach;
      if (t < 2) own.minorAttacks |= reach;
      if (t == 2) own.rookAttacks |= reach;
      if (uint64_t hits = reach & enemy.kingZone) {
        *units += KING_ATTACK_WEIGHT[t] * __builtin_popcountll(hits);
        (*attackers)++;
      }
      if (t == 2) {
        uint64_t file = FileBits(i % 8);
        if (!(own.pawns & file)) s += (enemy.pawns & file) ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
      }
    }
  }
  return s;
}

// The threats of colour c on the other colour's pieces, the attack sets of both being complete.
static INLINE_ALWAYS Score ThreatsOf(int c, const SideView &own, const SideView &enemy) {
  int o = c ^ 1;
  uint64_t pieces = PiecesOf(o, KNIGHT) | PiecesOf(o, BISHOP) | PiecesOf(o, ROOK) | PiecesOf(o, QUEEN);
  uint64_t majors = PiecesOf(o, ROOK) | PiecesOf(o, QUEEN);
  return THREAT_BY_PAWN * __builtin_popcountll(pieces & own.pawnAttacks) +
         THREAT_BY_MINOR * __builtin_popcountll(majors & own.minorAttacks) +
         THREAT_BY_ROOK * __builtin_popcountll(PiecesOf(o, QUEEN) & own.rookAttacks) +
         HANGING_PIECE * __builtin_popcountll(pieces & own.attacks & ~enemy.attacks);
}

// The pawn shelter in front of colour c's king.
static INLINE_ALWAYS Score ShelterOf(int c, const SideView &own) {
  Score s = 0;
  int kf = own.kingBit % 8, kr = own.kingBit / 8;
  uint64_t front = RanksAhead(kr, c) & ~RanksAhead(c == WHITE ? kr + 2 : kr - 2, c);
  for (int f = kf - 1; f <= kf + 1; f++) {
    if (f < 0 || f > 7) continue;
    uint64_t file = FileBits(f);
    if (!(own.pawns & file))
      s += SHELTER_OPEN_FILE + SHELTER_MISSING;
    else if (!(own.pawns & file & front))
      s += SHELTER_MISSING;
  }
  return s;
}

// The king-danger cost of `units` of attack by `attackers` pieces, as a pair.
static INLINE_ALWAYS Score KingDanger(int units, int attackers) {
  if (attackers < 2) return 0;
  int mg = units * units / KING_DANGER_DIVISOR;
  if (mg > KING_DANGER_MAX) mg = KING_DANGER_MAX;
  return S(-mg, -units * KING_DANGER_ENDGAME);
}

// The pawns, pawn attacks and king zone of colour c; the piece attacks are added later.
static INLINE_ALWAYS SideView ViewOf(int c) {
  SideView v;
  v.pawns = PiecesOf(c, PAWN);
  v.pawnAttacks = PawnAttacks(v.pawns, c);
  v.kingBit = kingSquare[c] ? BitOf(kingSquare[c]) : 0;
  v.kingZone = kingSquare[c] ? KingAttacks(v.kingBit) | (1ull << v.kingBit) : 0;
  v.attacks = v.pawnAttacks | (kingSquare[c] ? KingAttacks(v.kingBit) : 0);
  v.minorAttacks = v.rookAttacks = 0;
  return v;
}

// The material of colour c's pieces other than pawns, in middle-game values.
static INLINE_ALWAYS int PieceMaterialOf(int c) {
  return __builtin_popcountll(PiecesOf(c, KNIGHT)) * MgOf(PIECE_VALUE[1]) +
         __builtin_popcountll(PiecesOf(c, BISHOP)) * MgOf(PIECE_VALUE[2]) +
         __builtin_popcountll(PiecesOf(c, ROOK)) * MgOf(PIECE_VALUE[3]) +
         __builtin_popcountll(PiecesOf(c, QUEEN)) * MgOf(PIECE_VALUE[4]);
}

// Evaluates the position on the board for the side to move and fills the terms (White's view).
__attribute__((target_clones("popcnt", "default")))  // HACK: the processor's bit count where it has one
int StrongEvaluateWithTerms(EvalTerms &terms) {
  SideView white = ViewOf(WHITE), black = ViewOf(BLACK);
  // Step 1. Material and piece-square tables.
  terms.material = MaterialOf(WHITE) - MaterialOf(BLACK);
  // Step 2. Pawn structure and passed pawns.
  terms.pawns = PawnsOf(WHITE, white, black) - PawnsOf(BLACK, black, white);
  // Step 3. Pieces, with the attacks on the other king.
  int whiteUnits = 0, whiteAttackers = 0, blackUnits = 0, blackAttackers = 0;
  terms.pieces = PiecesOfSide(WHITE, white, black, &whiteUnits, &whiteAttackers) -
                 PiecesOfSide(BLACK, black, white, &blackUnits, &blackAttackers);
  // Step 4. King safety: the danger a king is in and its shelter.
  terms.king = KingDanger(blackUnits, blackAttackers) - KingDanger(whiteUnits, whiteAttackers) +
               ShelterOf(WHITE, white) - ShelterOf(BLACK, black);
  // Step 5. Threats.
  terms.threats = ThreatsOf(WHITE, white, black) - ThreatsOf(BLACK, black, white);
  // Step 6. The phase blend.
  int phase = 0;
  static const uint8_t kinds[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
  for (int t = 0; t < 4; t++)
    phase += PHASE_WEIGHT[t + 1] * __builtin_popcountll(PiecesOf(WHITE, kinds[t]) | PiecesOf(BLACK, kinds[t]));
  if (phase > FULL_PHASE) phase = FULL_PHASE;
  terms.phase = phase;
  Score total = terms.material + terms.pawns + terms.pieces + terms.king + terms.threats;
  total += sideToMove == WHITE ? TEMPO : -TEMPO;
  int score = (MgOf(total) * phase + EgOf(total) * (FULL_PHASE - phase)) / FULL_PHASE;
  // Step 7. Endings without pawns for the stronger side need a clear material lead.
  int strong = score > 0 ? WHITE : BLACK;
  if (!PiecesOf(strong, PAWN) && PieceMaterialOf(strong) - PieceMaterialOf(strong ^ 1) <= NO_PAWN_WIN_MARGIN)
    score /= NO_PAWN_DRAW_DIVISOR;
  return sideToMove == WHITE ? score : -score;
}

// Evaluates the position on the board for the side to move.
int StrongEvaluate() {
  EvalTerms terms;
  return StrongEvaluateWithTerms(terms);
}
