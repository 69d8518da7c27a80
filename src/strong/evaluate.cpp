// The strong style's evaluation from the board's square sets: material and piece-square
// tables, pawn structure (cached in a pawn table) and passed pawns, bishop pair, mobility, rooks
// on files and the seventh, outposts, king safety and threats, each as a middle-game and endgame
// pair blended by the material phase and scaled towards a draw in the drawish endings.
#include "strong/evaluate.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboards.h"
#include "board/board.h"
#include "strong/attack_sets.h"

// The helpers are compiled into each version of the evaluation below (with and without the
// processor's bit count, with and without the trace), so they must be inlined there.
#define INLINE_ALWAYS inline __attribute__((always_inline))

// Adds weight `name`[i] `n` times to the score `s` of colour `c` and, in a traced evaluation,
// counts it in the trace (White's count minus Black's).
#define TERM(name, i, n) AddTerm<TRACE>(s, trace, ((const Score *)&(name))[i], IDX_##name + (i), (n), c)

// What one colour's pieces see, gathered before the terms that need both colours.
struct SideView {
  uint64_t pawns;
  uint64_t pawnAttacks;
  uint64_t kingZone;   // the king's square and its neighbours
  int kingBit;
  uint64_t attacks;       // every square a piece of the colour attacks, king and pawns included
  uint64_t minorAttacks;  // the squares its knights and bishops attack
  uint64_t rookAttacks;
  int kingUnits;          // attack units on the enemy king zone
  int kingAttackers;      // pieces that attack it
};

// The pawn table of a thread that evaluates without naming one (tests, tools, the classic
// shell's helpers): each thread has its own, so none is shared.
static thread_local PawnTable threadPawnTable;

template <bool TRACE>
static INLINE_ALWAYS void AddTerm(Score &s, EvalTrace *trace, Score weight, int index, int n, int c) {
  s += weight * n;
  if constexpr (TRACE) trace->coefficient[index] = (int16_t)(trace->coefficient[index] + (c == WHITE ? n : -n));
}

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

// The squares an enemy pawn could ever attack from in front of bit b of colour c: the
// neighbouring files ahead of it.
static inline uint64_t AttackSpan(int b, int c) { return AdjacentFiles(b % 8) & RanksAhead(b / 8, c); }

// Material and piece-square tables of colour c.
template <bool TRACE>
static INLINE_ALWAYS Score MaterialOf(int c, EvalTrace *trace) {
  Score s = 0;
  for (uint64_t b = PiecesOf(c, PAWN); b; b &= b - 1) TERM(PAWN_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  for (uint64_t b = PiecesOf(c, KNIGHT); b; b &= b - 1) TERM(KNIGHT_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  for (uint64_t b = PiecesOf(c, BISHOP); b; b &= b - 1) TERM(BISHOP_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  for (uint64_t b = PiecesOf(c, ROOK); b; b &= b - 1) TERM(ROOK_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  for (uint64_t b = PiecesOf(c, QUEEN); b; b &= b - 1) TERM(QUEEN_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  for (uint64_t b = PiecesOf(c, KING); b; b &= b - 1) TERM(KING_SQUARES, TableIndex(__builtin_ctzll(b), c), 1);
  static const uint8_t kinds[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  for (int t = 0; t < 5; t++) TERM(PIECE_VALUE, t, __builtin_popcountll(PiecesOf(c, kinds[t])));
  return s;
}

// The pawn structure of colour c that depends on the pawns alone: doubled, isolated, backward,
// phalanx and supported pawns, and the passed pawns by rank and support. Adds c's passed pawns to
// *passed.
template <bool TRACE>
static INLINE_ALWAYS Score PawnStructureOf(int c, const SideView &own, const SideView &enemy, uint64_t *passed,
                                           EvalTrace *trace) {
  Score s = 0;
  for (uint64_t b = own.pawns; b; b &= b - 1) {
    int i = __builtin_ctzll(b);
    int file = i % 8, rank = RelativeRank(i, c);
    uint64_t bit = 1ull << i, ahead = RanksAhead(i / 8, c);
    uint64_t sameFile = FileBits(file), beside = AdjacentFiles(file);
    uint64_t rankBits = 0xFFull << (8 * (i / 8));
    bool supported = (own.pawnAttacks & bit) != 0;
    if (own.pawns & sameFile & ahead) TERM(DOUBLED_PAWN, 0, 1);
    if (!(own.pawns & beside)) {
      TERM(ISOLATED_PAWN, 0, 1);
    } else {
      if (own.pawns & beside & rankBits) TERM(PHALANX_PAWN, rank, 1);
      if (supported) TERM(SUPPORTED_PAWN, rank, 1);
      int stop = c == WHITE ? i + 8 : i - 8;
      if (!supported && !(own.pawns & beside & ~ahead) && (enemy.pawnAttacks & (1ull << stop))) TERM(BACKWARD_PAWN, 0, 1);
    }
    if (enemy.pawns & (sameFile | beside) & ahead) continue;
    *passed |= bit;
    TERM(PASSED_PAWN, rank, 1);
    if (supported) TERM(PASSED_SUPPORTED, rank, 1);
  }
  return s;
}

// The pawn structure of both colours (White's view) with the passed pawns, from the pawn table
// unless the evaluation is traced (then always computed, so that the trace sees every term).
template <bool TRACE>
static INLINE_ALWAYS Score PawnStructure(const SideView &white, const SideView &black, PawnTable &table,
                                         uint64_t *passed, EvalTrace *trace) {
  PawnEntry *entry = nullptr;
  if constexpr (!TRACE) {
    uint64_t key = (white.pawns * 0x9E3779B97F4A7C15ull) ^ (black.pawns * 0xC2B2AE3D27D4EB4Full);
    entry = &table.entries[(key >> 40) & (PAWN_TABLE_ENTRIES - 1)];
    if (entry->whitePawns == white.pawns && entry->blackPawns == black.pawns) {
      *passed = entry->passed;
      return entry->score;
    }
  }
  *passed = 0;
  Score s = PawnStructureOf<TRACE>(WHITE, white, black, passed, trace) -
            PawnStructureOf<TRACE>(BLACK, black, white, passed, trace);
  if constexpr (!TRACE) {
    entry->whitePawns = white.pawns;
    entry->blackPawns = black.pawns;
    entry->passed = *passed;
    entry->score = s;
  }
  return s;
}

// The passed pawns of colour c (in `passed`) against the pieces on the board: a free path, the
// kings' distances to the stop square and the rule of the square when the enemy has only pawns.
template <bool TRACE>
static INLINE_ALWAYS Score PassersOf(int c, uint64_t passed, const SideView &own, const SideView &enemy,
                                     EvalTrace *trace) {
  Score s = 0;
  uint64_t occupied = colourBits[0] | colourBits[1];
  int o = c ^ 1;
  bool enemyHasPieces = (colourBits[o] & ~PiecesOf(o, PAWN) & ~PiecesOf(o, KING)) != 0;
  for (uint64_t b = passed & own.pawns; b; b &= b - 1) {
    int i = __builtin_ctzll(b);
    int rank = RelativeRank(i, c);
    uint64_t path = FileBits(i % 8) & RanksAhead(i / 8, c);
    int stop = c == WHITE ? i + 8 : i - 8;
    TERM(PASSED_ENEMY_KING, rank, Distance(enemy.kingBit, stop));
    TERM(PASSED_OWN_KING, rank, Distance(own.kingBit, stop));
    if (path & occupied) continue;
    TERM(PASSED_FREE_PATH, rank, 1);
    // The rule of the square: the enemy king cannot reach the promotion square in time.
    if (enemyHasPieces) continue;
    int promotion = c == WHITE ? 56 + i % 8 : i % 8;
    int pawnMoves = 7 - (rank == 1 ? 2 : rank);
    int kingMoves = Distance(enemy.kingBit, promotion) - (sideToMove == o ? 1 : 0);
    if (kingMoves > pawnMoves) TERM(PASSED_UNSTOPPABLE, 0, 1);
  }
  return s;
}

// Bishop pair, mobility, rooks on files and the seventh, outposts and the attacks on the enemy
// king zone of colour c (kept in own.kingUnits and own.kingAttackers).
template <bool TRACE>
static INLINE_ALWAYS Score PiecesOfSide(int c, SideView &own, const SideView &enemy, EvalTrace *trace) {
  Score s = 0;
  uint64_t occupied = colourBits[0] | colourBits[1];
  uint64_t area = ~colourBits[c] & ~enemy.pawnAttacks;
  if (__builtin_popcountll(PiecesOf(c, BISHOP)) >= 2) TERM(BISHOP_PAIR, 0, 1);
  static const uint8_t kinds[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
  for (int t = 0; t < 4; t++) {
    for (uint64_t b = PiecesOf(c, kinds[t]); b; b &= b - 1) {
      int i = __builtin_ctzll(b);
      uint64_t reach = t == 0 ? KnightAttacks(i)
                     : t == 1 ? BishopAttacks(i, occupied)
                     : t == 2 ? RookAttacks(i, occupied)
                              : BishopAttacks(i, occupied) | RookAttacks(i, occupied);
      int mobility = __builtin_popcountll(reach & area);
      own.attacks |= reach;
      if (uint64_t hits = reach & enemy.kingZone) {
        own.kingUnits += KING_ATTACK_WEIGHT[t] * __builtin_popcountll(hits);
        own.kingAttackers++;
      }
      int rank = RelativeRank(i, c);
      bool outpost = rank >= 3 && rank <= 5 && (own.pawnAttacks & (1ull << i)) && !(enemy.pawns & AttackSpan(i, c));
      if (t == 0) {
        TERM(KNIGHT_MOBILITY, mobility, 1);
        own.minorAttacks |= reach;
        if (outpost) TERM(KNIGHT_OUTPOST, 0, 1);
      } else if (t == 1) {
        TERM(BISHOP_MOBILITY, mobility, 1);
        own.minorAttacks |= reach;
        if (outpost) TERM(BISHOP_OUTPOST, 0, 1);
      } else if (t == 2) {
        TERM(ROOK_MOBILITY, mobility, 1);
        own.rookAttacks |= reach;
        uint64_t file = FileBits(i % 8);
        if (!(own.pawns & file)) {
          if (enemy.pawns & file) TERM(ROOK_HALF_OPEN_FILE, 0, 1);
          else TERM(ROOK_OPEN_FILE, 0, 1);
        }
        uint64_t seventh = RankBits(c == WHITE ? 7 : 2), eighth = RankBits(c == WHITE ? 8 : 1);
        if (rank == 6 && ((enemy.pawns & seventh) || ((1ull << enemy.kingBit) & eighth))) TERM(ROOK_ON_SEVENTH, 0, 1);
      } else {
        TERM(QUEEN_MOBILITY, mobility, 1);
      }
    }
  }
  return s;
}

// The threats of colour c on the other colour's pieces, the attack sets of both being complete.
template <bool TRACE>
static INLINE_ALWAYS Score ThreatsOf(int c, const SideView &own, const SideView &enemy, EvalTrace *trace) {
  Score s = 0;
  int o = c ^ 1;
  uint64_t pieces = PiecesOf(o, KNIGHT) | PiecesOf(o, BISHOP) | PiecesOf(o, ROOK) | PiecesOf(o, QUEEN);
  uint64_t majors = PiecesOf(o, ROOK) | PiecesOf(o, QUEEN);
  TERM(THREAT_BY_PAWN, 0, __builtin_popcountll(pieces & own.pawnAttacks));
  TERM(THREAT_BY_MINOR, 0, __builtin_popcountll(majors & own.minorAttacks));
  TERM(THREAT_BY_ROOK, 0, __builtin_popcountll(PiecesOf(o, QUEEN) & own.rookAttacks));
  TERM(HANGING_PIECE, 0, __builtin_popcountll(pieces & own.attacks & ~enemy.attacks));
  return s;
}

// The safety of colour c's king: the danger from the enemy's attacks on its zone, its pawn
// shelter, open files beside it and the enemy pawns storming at it.
template <bool TRACE>
static INLINE_ALWAYS Score KingSafetyOf(int c, const SideView &own, const SideView &enemy, EvalTrace *trace) {
  Score s = 0;
  if (enemy.kingAttackers >= 2) {
    int units = enemy.kingUnits < KING_DANGER_UNITS - 1 ? enemy.kingUnits : KING_DANGER_UNITS - 1;
    TERM(KING_DANGER, units, 1);
  }
  int kf = own.kingBit % 8, kr = own.kingBit / 8;
  uint64_t ahead = RanksAhead(kr, c);
  uint64_t front = ahead & ~RanksAhead(c == WHITE ? kr + 2 : kr - 2, c);
  for (int f = kf - 1; f <= kf + 1; f++) {
    if (f < 0 || f > 7) continue;
    uint64_t file = FileBits(f);
    if (!(own.pawns & file)) {
      TERM(SHELTER_OPEN_FILE, 0, 1);
      TERM(SHELTER_MISSING, 0, 1);
    } else if (!(own.pawns & file & front)) {
      TERM(SHELTER_MISSING, 0, 1);
    }
    uint64_t storm = enemy.pawns & file & ahead;
    if (storm) {
      int nearest = c == WHITE ? __builtin_ctzll(storm) : 63 - __builtin_clzll(storm);
      TERM(PAWN_STORM, RelativeRank(nearest, c), 1);
    }
  }
  return s;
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
  v.kingUnits = v.kingAttackers = 0;
  return v;
}

// The material of colour c's pieces other than pawns, in middle-game values.
static INLINE_ALWAYS int PieceMaterialOf(int c) {
  return __builtin_popcountll(PiecesOf(c, KNIGHT)) * MgOf(PIECE_VALUE[1]) +
         __builtin_popcountll(PiecesOf(c, BISHOP)) * MgOf(PIECE_VALUE[2]) +
         __builtin_popcountll(PiecesOf(c, ROOK)) * MgOf(PIECE_VALUE[3]) +
         __builtin_popcountll(PiecesOf(c, QUEEN)) * MgOf(PIECE_VALUE[4]);
}

// How far towards a draw the ending is, in 128ths, when colour `strong` is ahead: no mating
// material, a pawnless side without a clear lead, a lone rook pawn (with or without the bishop
// of the wrong colour) that the defending king stops in the corner, and opposite bishops.
static INLINE_ALWAYS int DrawScale(int strong) {
  int weak = strong ^ 1;
  uint64_t strongPawns = PiecesOf(strong, PAWN);
  uint64_t knights = PiecesOf(strong, KNIGHT), bishops = PiecesOf(strong, BISHOP);
  uint64_t majors = PiecesOf(strong, ROOK) | PiecesOf(strong, QUEEN);
  int pieceMaterial = PieceMaterialOf(strong);
  if (!strongPawns) {
    if (pieceMaterial <= MgOf(PIECE_VALUE[2])) return 0;  // a minor piece at most
    if (!majors && !bishops && __builtin_popcountll(knights) == 2 && colourBits[weak] == PiecesOf(weak, KING))
      return 0;  // two knights cannot force mate
    if (pieceMaterial - PieceMaterialOf(weak) <= NO_PAWN_WIN_MARGIN) return SCALE_NO_PAWN;
    return SCALE_FULL;
  }
  // Rook pawns on one file, the defending king in front of them.
  uint64_t rookFile = (strongPawns & ~FILE_A_BITS) == 0 ? FILE_A_BITS : (strongPawns & ~FILE_H_BITS) == 0 ? FILE_H_BITS : 0;
  if (rookFile && !knights && !majors && __builtin_popcountll(bishops) <= 1) {
    int corner = (rookFile == FILE_A_BITS ? 0 : 7) + (strong == WHITE ? 56 : 0);
    bool wrongBishop = !bishops || (((bishops & 0xAA55AA55AA55AA55ull) != 0) != (((1ull << corner) & 0xAA55AA55AA55AA55ull) != 0));
    int weakKing = kingSquare[weak] ? BitOf(kingSquare[weak]) : 0;
    if (wrongBishop && Distance(weakKing, corner) <= 1) return 0;
  }
  // Opposite-coloured bishops and nothing else but pawns.
  uint64_t weakBishops = PiecesOf(weak, BISHOP);
  uint64_t others = knights | majors | PiecesOf(weak, KNIGHT) | PiecesOf(weak, ROOK) | PiecesOf(weak, QUEEN);
  if (!others && __builtin_popcountll(bishops) == 1 && __builtin_popcountll(weakBishops) == 1) {
    constexpr uint64_t DARK = 0xAA55AA55AA55AA55ull;
    if (((bishops & DARK) != 0) != ((weakBishops & DARK) != 0)) return SCALE_OPPOSITE_BISHOPS;
  }
  return SCALE_FULL;
}

// Evaluates the position on the board for the side to move: fills the terms (White's view) and,
// when TRACE, the trace of every weight used.
template <bool TRACE>
static INLINE_ALWAYS int Evaluate(EvalTerms &terms, PawnTable &pawnTable, EvalTrace *trace) {
  if constexpr (TRACE) memset(trace, 0, sizeof *trace);
  SideView white = ViewOf(WHITE), black = ViewOf(BLACK);
  // Step 1. Material and piece-square tables.
  terms.material = MaterialOf<TRACE>(WHITE, trace) - MaterialOf<TRACE>(BLACK, trace);
  // Step 2. Pawn structure from the pawn table, and the passed pawns against the pieces.
  uint64_t passed;
  terms.pawns = PawnStructure<TRACE>(white, black, pawnTable, &passed, trace);
  terms.pawns += PassersOf<TRACE>(WHITE, passed, white, black, trace) - PassersOf<TRACE>(BLACK, passed, black, white, trace);
  // Step 3. Pieces, with the attacks on the other king.
  terms.pieces = PiecesOfSide<TRACE>(WHITE, white, black, trace) - PiecesOfSide<TRACE>(BLACK, black, white, trace);
  // Step 4. King safety.
  terms.king = KingSafetyOf<TRACE>(WHITE, white, black, trace) - KingSafetyOf<TRACE>(BLACK, black, white, trace);
  // Step 5. Threats.
  terms.threats = ThreatsOf<TRACE>(WHITE, white, black, trace) - ThreatsOf<TRACE>(BLACK, black, white, trace);
  // Step 6. The tempo and the phase blend.
  Score total = terms.material + terms.pawns + terms.pieces + terms.king + terms.threats;
  {
    Score s = 0;
    int c = sideToMove;
    TERM(TEMPO, 0, 1);
    terms.tempo = c == WHITE ? s : -s;
    total += terms.tempo;
  }
  int phase = 0;
  static const uint8_t kinds[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
  for (int t = 0; t < 4; t++)
    phase += PHASE_WEIGHT[t + 1] * __builtin_popcountll(PiecesOf(WHITE, kinds[t]) | PiecesOf(BLACK, kinds[t]));
  if (phase > FULL_PHASE) phase = FULL_PHASE;
  terms.phase = phase;
  int score = (MgOf(total) * phase + EgOf(total) * (FULL_PHASE - phase)) / FULL_PHASE;
  // Step 7. Scaling towards a draw for the side that is ahead.
  terms.scale = DrawScale(score > 0 ? WHITE : BLACK);
  score = score * terms.scale / SCALE_FULL;
  if constexpr (TRACE) {
    trace->phase = phase;
    trace->scale = terms.scale;
  }
  return sideToMove == WHITE ? score : -score;
}

// Evaluates the position on the board for the side to move with the given pawn table and fills
// the terms (White's view).
int StrongEvaluateWithTerms(EvalTerms &terms, PawnTable &pawnTable) {
  return Evaluate<false>(terms, pawnTable, nullptr);
}

// The same with the calling thread's own pawn table.
int StrongEvaluateWithTerms(EvalTerms &terms) { return StrongEvaluateWithTerms(terms, threadPawnTable); }

// Evaluates the position on the board for the side to move with the given pawn table.
int StrongEvaluate(PawnTable &pawnTable) {
  EvalTerms terms;
  return StrongEvaluateWithTerms(terms, pawnTable);
}

// The evaluation of a search node for the side to move: the network's from the node's
// accumulators when they are given, the hand-written one with the pawn table otherwise.
int StrongEvaluate(PawnTable &pawnTable, const NnueAccumulator *accumulator) {
  if (accumulator) return NnueEvaluate(*accumulator);
  return StrongEvaluate(pawnTable);
}

// Evaluates the position on the board for the side to move with the calling thread's pawn table.
int StrongEvaluate() {
  EvalTerms terms;
  return StrongEvaluateWithTerms(terms, threadPawnTable);
}

// Evaluates the position on the board for the side to move without the pawn table and fills the
// trace of the weights it used, for the tuner.
int StrongEvaluateTraced(EvalTrace &trace) {
  EvalTerms terms;
  return Evaluate<true>(terms, threadPawnTable, &trace);
}

// Empties a pawn table (every entry then stands for the placement without pawns, which is right).
void ClearPawnTable(PawnTable &pawnTable) { memset(&pawnTable, 0, sizeof pawnTable); }
