// The generators of the side to move: all legal moves, the captures and promotions of the
// quiescence search, the quiet moves, and the evasions of a check. Only legal moves are
// produced: pins restrict the pieces, king destinations are tested with the king lifted off the
// board, and the en-passant capture gets its own rank test. Beside them, the count of the full
// list without writing it, for the last ply of perft.
#include "board/move_gen.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/bitboards.h"
#include "board/move_list.h"
#include "board/move_rules.h"

thread_local constinit uint32_t movesGenerated;
thread_local constinit uint32_t generatorCalls;

// The eight line directions in the order a slider's moves are generated (diagonals first).
static constexpr int16_t generationSteps[8] = {17, 15, -15, -17, 16, -16, 1, -1};
static constexpr LineOrder generationOrder(generationSteps);

// The moves a piece's generator writes: the captures (with the promotions, for pawns), the
// quiet moves (neither capture nor promotion), or both.
enum GenerationKinds : int { GEN_CAPTURES = 1, GEN_QUIETS = 2, GEN_ALL = 3 };

// Writes one move at m and steps past it.
static inline void Add(Move *&m, Square from, Square to, Piece captured, Piece promotion,
                       uint8_t flags) {
  m->from = from;
  m->to = to;
  m->captured = captured;
  m->promotion = promotion;
  m->flags = flags;
  m++;
}

// The four promotions of one pawn move, queen first.
static inline void AddPromotions(Move *&m, Square from, Square to, Piece captured, int s) {
  uint8_t flags = captured ? (FLAG_CAPTURE | FLAG_PROMOTION) : FLAG_PROMOTION;
  Add(m, from, to, captured, (Piece)(s | QUEEN), flags);
  Add(m, from, to, captured, (Piece)(s | KNIGHT), flags);
  Add(m, from, to, captured, (Piece)(s | ROOK), flags);
  Add(m, from, to, captured, (Piece)(s | BISHOP), flags);
}

// Pawn captures (en passant included) of one pawn, subject to its pin.
static inline void PawnCaptures(Move *&m, Square a, int pin, int s) {
  Square ep = enPassantSquare[gamePly];
  for (int i = 0; i < 2; i++) {
    Square g = PawnCaptureTarget(a, i, pin, s);
    if (g == 0) continue;
    if (g == ep) {
      if (EnPassantKeepsKingCovered(a, g, s))
        Add(m, a, g, (Piece)((s ^ 1) | PAWN), 0, FLAG_EN_PASSANT | FLAG_CAPTURE);
    } else if (IsEnemy(board[g], s)) {
      if (OnPromotionRank(a, s))
        AddPromotions(m, a, g, board[g], s);
      else
        Add(m, a, g, board[g], 0, FLAG_CAPTURE);
    }
  }
}

// Pushes (single, double, promotions) and captures of one pawn of the KINDS asked for, subject
// to its pin; the captures are looked for only when a square the pawn attacks is in `targets`
// (the enemy pieces and the en-passant square).
template <int KINDS>
static inline void PawnMoves(Move *&m, Square a, int pin, int s, uint64_t targets) {
  if (pin == 0 || pin == 16 || pin == -16) {
    Square g = pawnPushes[s][a][0];
    if (board[g] == 0) {
      if (OnPromotionRank(a, s)) {
        if (KINDS & GEN_CAPTURES) AddPromotions(m, a, g, 0, s);
      } else if (KINDS & GEN_QUIETS) {
        Add(m, a, g, 0, 0, 0);
        Square d = pawnPushes[s][a][1];
        if (d && board[d] == 0) Add(m, a, d, 0, 0, FLAG_DOUBLE_STEP);
      }
    }
  }
  if ((KINDS & GEN_CAPTURES) && (pawnAttackerBits[s ^ 1][a] & targets)) PawnCaptures(m, a, pin, s);
}

// The moves of the KINDS asked for of an unpinned knight, in table order.
template <int KINDS>
static inline void KnightMoves(Move *&m, Square a, int s) {
  const Square *targets = knightTargets[a];
  for (int i = 0; i < 8 && targets[i]; i++) {
    Square t = targets[i];
    uint8_t cell = board[t];
    if (cell == 0) {
      if (KINDS & GEN_QUIETS) Add(m, a, t, 0, 0, 0);
    } else if ((KINDS & GEN_CAPTURES) && (cell & 1) != s) {
      Add(m, a, t, cell, 0, FLAG_CAPTURE);
    }
  }
}

// The moves of a slider along one direction: the empty squares, then an enemy piece, each when
// its kind is asked for.
template <int KINDS>
static inline void SlideMoves(Move *&m, Square a, int step, int s) {
  int t = a + step;
  while (board[t] == 0) {
    if (KINDS & GEN_QUIETS) Add(m, a, (Square)t, 0, 0, 0);
    t += step;
  }
  uint8_t cell = board[t];
  if ((KINDS & GEN_CAPTURES) && IsEnemy(cell, s)) Add(m, a, (Square)t, cell, 0, FLAG_CAPTURE);
}

// The moves of the KINDS asked for of a bishop, rook or queen, diagonals first, along the
// directions its pin allows. A slider whose neighbours along its lines are all its own pieces
// has none, and is passed over.
template <int KINDS>
static inline void SliderMoves(Move *&m, Square a, uint8_t piece, int pin, int s) {
  uint64_t lines = ((piece & (BISHOP | QUEEN)) ? diagonalBits[a] : 0) | ((piece & (ROOK | QUEEN)) ? orthogonalBits[a] : 0);
  if (!(kingBits[a] & lines & ~colourBits[s])) return;
  if (piece & (BISHOP | QUEEN)) {
    for (int i = 0; i < 4; i++)
      if (AllowedByPin(pin, diagonalSteps[i])) SlideMoves<KINDS>(m, a, diagonalSteps[i], s);
  }
  if (piece & (ROOK | QUEEN)) {
    for (int i = 0; i < 4; i++)
      if (AllowedByPin(pin, orthogonalSteps[i])) SlideMoves<KINDS>(m, a, orthogonalSteps[i], s);
  }
}

// The captures of a slider whose lines (`reach`) hold an enemy piece: only the lines that hold
// one are looked at, in generation order, and on each the first piece is the only candidate.
static inline void SliderCaptures(Move *&m, Square a, uint64_t reach, int pin, uint64_t enemies) {
  unsigned directions = LinesHolding(generationOrder, a, reach & enemies);
  uint64_t occupied = Occupied();
  for (; directions; directions &= directions - 1) {
    int j = __builtin_ctz(directions);
    if (!AllowedByPin(pin, generationSteps[j])) continue;
    int slot = generationOrder.slot[j];
    uint64_t first = NearestBit(lineBits[a][slot] & occupied, slot);
    if (first & enemies) {
      Square t = bitSquare[__builtin_ctzll(first)];
      Add(m, a, t, board[t], 0, FLAG_CAPTURE);
    }
  }
}

// King steps of the KINDS asked for (orthogonal directions first) to squares the other colour
// does not attack, the king's own square left out of the lines it could block; castling only when
// not in check and quiet moves are wanted (a line through the king to a square it crosses would
// be a check).
template <int KINDS>
static inline void KingMoves(Move *&m, int s) {
  Square k = kingSquare[s];
  uint64_t occupied = Occupied() ^ squareBit[k];
  for (int pass = 0; pass < 2; pass++) {
    const int16_t *steps = pass == 0 ? orthogonalSteps : diagonalSteps;
    for (int i = 0; i < 4; i++) {
      Square n = (Square)(k + steps[i]);
      uint8_t cell = board[n];
      if (cell == OFF_BOARD) continue;
      if (cell == 0) {
        if ((KINDS & GEN_QUIETS) && !IsAttackedThrough(n, s ^ 1, occupied)) Add(m, k, n, 0, 0, 0);
      } else if ((KINDS & GEN_CAPTURES) && (cell & 1) != s && !IsAttackedThrough(n, s ^ 1, occupied)) {
        Add(m, k, n, cell, 0, FLAG_CAPTURE);
      }
    }
  }
  if ((KINDS & GEN_QUIETS) && nrCheckers == 0) {
    if (CanCastleShort(s)) Add(m, k, castlingPlan.kingTo[s ? 0 : 2], 0, 0, FLAG_SHORT_CASTLING);
    if (CanCastleLong(s)) Add(m, k, castlingPlan.kingTo[s ? 1 : 3], 0, 0, FLAG_LONG_CASTLING);
  }
}

// Moves of one piece that land on square e (a capture of the checker or an interposition),
// for the knights and sliders; pawns are handled by their callers.
static inline void PieceMovesTo(Move *&m, Square e, int s, Piece captured, uint8_t flags) {
  if (knightBits[e] & PiecesOf(s, KNIGHT)) {
    const Square *targets = knightTargets[e];
    for (int i = 0; i < 8 && targets[i]; i++) {
      Square t = targets[i];
      if (board[t] == (s | KNIGHT) && pinDirection[t] == 0) Add(m, t, e, captured, 0, flags);
    }
  }
  uint64_t occupied = Occupied();
  uint64_t diagonal = PiecesOf(s, BISHOP) | PiecesOf(s, QUEEN);
  for (int i = 0; i < 4; i++) {
    int step = diagonalSteps[i];
    Square q = FirstOnLineIn(e, diagonalSlots[i], diagonal, occupied);
    if (q && AllowedByPin(pinDirection[q], step)) Add(m, q, e, captured, 0, flags);
  }
  uint64_t straight = PiecesOf(s, ROOK) | PiecesOf(s, QUEEN);
  for (int i = 0; i < 4; i++) {
    int step = orthogonalSteps[i];
    Square q = FirstOnLineIn(e, orthogonalSlots[i], straight, occupied);
    if (q && AllowedByPin(pinDirection[q], step)) Add(m, q, e, captured, 0, flags);
  }
}

// Pawn captures of the checker on c, en passant included.
static inline void PawnCapturesOfChecker(Move *&m, Square c, int s) {
  uint8_t victim = board[c];
  for (int i = 0; i < 2; i++) {
    Square f = (Square)pawnCaptures[s ^ 1][c][i];
    if (f == 0 || board[f] != (s | PAWN) || !AllowedByPin(pinDirection[f], c - f)) continue;
    if (OnPromotionRank(f, s))
      AddPromotions(m, f, c, victim, s);
    else
      Add(m, f, c, victim, 0, FLAG_CAPTURE);
  }
  Square behind = (Square)(s ? c + 16 : c - 16);
  if (enPassantSquare[gamePly] == behind) {
    static const int sides[2] = {1, -1};
    for (int i = 0; i < 2; i++) {
      Square f = (Square)(c + sides[i]);
      if (board[f] == (s | PAWN) && AllowedByPin(pinDirection[f], behind - f))
        Add(m, f, behind, (Piece)((s ^ 1) | PAWN), 0, FLAG_EN_PASSANT | FLAG_CAPTURE);
    }
  }
}

// Moves that block the line between the king and a checking slider on c.
static inline void Interpositions(Move *&m, Square c, int t, int s) {
  int back = s ? -16 : 16;
  for (Square e = (Square)(kingSquare[s] + t); e != c; e = (Square)(e + t)) {
    Square f = (Square)(e + back);
    uint8_t flags = 0;
    if (board[f] == 0 && RankOf(f) == (s ? 3 : 6)) {
      f = (Square)(f + back);
      flags = FLAG_DOUBLE_STEP;
    }
    if (board[f] == (s | PAWN)) {
      int pin = pinDirection[f];
      if (pin == 0 || pin == 16 || pin == -16) {
        if (OnPromotionRank(f, s))
          AddPromotions(m, f, e, 0, s);
        else
          Add(m, f, e, 0, 0, flags);
      }
    }
    PieceMovesTo(m, e, s, 0, 0);
  }
}

// The answers to a single check: capture the checker, block a slider's line, move the king.
static inline void Evasions(Move *&m, int s) {
  Square c = checkers[0].square;
  int t = checkers[0].step;
  PawnCapturesOfChecker(m, c, s);
  PieceMovesTo(m, c, s, board[c], FLAG_CAPTURE);
  if (t != 0 && kingSquare[s] + t != c) Interpositions(m, c, t, s);
  KingMoves<GEN_ALL>(m, s);
}

// Drops the captures and promotions from the moves in [start, end) and returns the new end; the
// others keep their order.
static Move *KeepQuiets(Move *start, Move *end) {
  Move *kept = start;
  for (Move *m = start; m < end; m++)
    if (!(m->flags & (FLAG_CAPTURE | FLAG_PROMOTION))) *kept++ = *m;
  return kept;
}

// Sets the counters of the full generator to 0; the search counters' reset calls it.
void ResetGeneratorCounters() { movesGenerated = generatorCalls = 0; }

// The legal moves of the KINDS asked for, in the fixed generation order (in check the evasions of
// those kinds); false, with an empty list, for a position in check more than twice.
template <int KINDS>
static bool GenerateKinds(MoveList &list) {
  ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers > 2) {
    printf("Error (times in check): %d\n", nrCheckers);
    list.moves = nullptr;
    list.count = 0;
    return false;
  }
  Move *start = TakeBlock();
  Move *m = start;
  if (nrCheckers == 0) {
    uint64_t pawnTargets = colourBits[s ^ 1] | squareBit[enPassantSquare[gamePly]];
    for (int i = 0; i < nrPieces[s]; i++) {
      Square a = pieceList[s][i].square;
      uint8_t piece = pieceList[s][i].piece;
      int pin = pinDirection[a];
      if (piece & PAWN)
        PawnMoves<KINDS>(m, a, pin, s, pawnTargets);
      else if (piece & KNIGHT) {
        if (pin == 0) KnightMoves<KINDS>(m, a, s);
      } else if (piece & KING)
        KingMoves<KINDS>(m, s);
      else
        SliderMoves<KINDS>(m, a, piece, pin, s);
    }
  } else {
    if (nrCheckers == 1)
      Evasions(m, s);
    else
      KingMoves<GEN_ALL>(m, s);
    if (KINDS != GEN_ALL) m = KeepQuiets(start, m);
  }
  FinishList(list, start, m);
  return true;
}

// Generates the legal moves of the side to move in the fixed generation order. The caller owns
// the list and releases it with ReleaseMoveList.
void GenerateMoves(MoveList &list) {
  if (!GenerateKinds<GEN_ALL>(list)) return;
  generatorCalls++;
  movesGenerated += list.count;
}

// Generates the quiet moves of the side to move (neither captures nor promotions) in the order
// GenerateMoves gives them, in check the quiet evasions; with GenerateCaptures out of check they
// make up the legal moves. The caller owns the list.
void GenerateQuiets(MoveList &list) { GenerateKinds<GEN_QUIETS>(list); }

// Generates the evasions when in check, else the captures (en passant included) and the
// promotions of the side to move. The caller owns the list. A caller that has just run the pin
// pass on this same position (the no-legal-move test does) may say so and skip it.
void GenerateCaptures(MoveList &list, bool pinsKnown) {
  if (!pinsKnown) ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers > 2) {
    printf("Error (times in check): %d\n", nrCheckers);
    list.moves = nullptr;
    list.count = 0;
    return;
  }
  Move *start = TakeBlock();
  Move *m = start;
  if (nrCheckers == 0) {
    // A piece whose reach on an empty board holds no enemy piece (nor the en-passant square,
    // for a pawn) has no capture: it is passed over without looking at its moves.
    uint64_t enemies = colourBits[s ^ 1];
    // The pawns that can take something or stand on the square before promotion, in one step.
    uint64_t pawnTargets = enemies | squareBit[enPassantSquare[gamePly]];
    uint64_t activePawns = s ? ((pawnTargets >> 9) & ~FILE_H_BITS) | ((pawnTargets >> 7) & ~FILE_A_BITS) | RankBits(7)
                             : ((pawnTargets << 7) & ~FILE_H_BITS) | ((pawnTargets << 9) & ~FILE_A_BITS) | RankBits(2);
    for (int i = 0; i < nrPieces[s]; i++) {
      Square a = pieceList[s][i].square;
      uint8_t piece = pieceList[s][i].piece;
      if (piece & PAWN) {
        if (!(squareBit[a] & activePawns)) continue;
        int pin = pinDirection[a];
        if ((pin == 0 || pin == 16 || pin == -16) && OnPromotionRank(a, s)) {
          Square g = pawnPushes[s][a][0];
          if (board[g] == 0) AddPromotions(m, a, g, 0, s);
        }
        PawnCaptures(m, a, pin, s);
      } else if (piece & KNIGHT) {
        if (pinDirection[a] == 0 && (knightBits[a] & enemies)) KnightMoves<GEN_CAPTURES>(m, a, s);
      } else if (piece & KING) {
        if (kingBits[a] & enemies) KingMoves<GEN_CAPTURES>(m, s);
      } else {
        uint64_t reach = ((piece & (BISHOP | QUEEN)) ? diagonalBits[a] : 0) |
                         ((piece & (ROOK | QUEEN)) ? orthogonalBits[a] : 0);
        if (reach & enemies) SliderCaptures(m, a, reach, pinDirection[a], enemies);
      }
    }
  } else if (nrCheckers == 1) {
    Evasions(m, s);
  } else {
    KingMoves<GEN_ALL>(m, s);
  }
  FinishList(list, start, m);
}

// Counting the full list: the same rules applied to square sets, each piece's destinations
// counted at once.

// The squares a slider on bit b reaches along one whole line, the slot `up` raising the bit
// number and `down` lowering it: the empty squares and the first piece each way. The nearest
// blocker below is taken as one bit (bit 0 when there is none); subtracting it from the
// blockers above flips every bit from it up to the nearest blocker above, both included.
static inline uint64_t LineReach(int b, int up, int down, uint64_t occupied) {
  uint64_t above = rayBits[b][up], below = rayBits[b][down];
  uint64_t upper = above & occupied;
  uint64_t nearestBelow = 0x8000000000000000ull >> __builtin_clzll((below & occupied) | 1);
  return (above | below) & (upper ^ (upper - nearestBelow));
}

// The squares a slider on bit b reaches along the diagonals, and along the ranks and files.
static inline uint64_t DiagonalReach(int b, uint64_t occupied) {
  return LineReach(b, 0, 7, occupied) | LineReach(b, 2, 5, occupied);
}

static inline uint64_t StraightReach(int b, uint64_t occupied) {
  return LineReach(b, 1, 6, occupied) | LineReach(b, 3, 4, occupied);
}

// The number of moves of the sliders of s to squares of `allowed` (own pieces left out by the
// caller), a pinned one kept to its pin line. A queen's two kinds of line reach disjoint sets, so
// they are counted apart.
static inline int SliderMoveCount(int s, uint64_t occupied, uint64_t allowed, uint64_t pinned) {
  Square k = kingSquare[s];
  int n = 0;
  for (uint64_t b = PiecesOf(s, BISHOP) | PiecesOf(s, QUEEN); b; b &= b - 1) {
    uint64_t reach = DiagonalReach(__builtin_ctzll(b), occupied) & allowed;
    if (b & (0 - b) & pinned) reach &= PinLine(k, bitSquare[__builtin_ctzll(b)]);
    n += __builtin_popcountll(reach);
  }
  for (uint64_t b = PiecesOf(s, ROOK) | PiecesOf(s, QUEEN); b; b &= b - 1) {
    uint64_t reach = StraightReach(__builtin_ctzll(b), occupied) & allowed;
    if (b & (0 - b) & pinned) reach &= PinLine(k, bitSquare[__builtin_ctzll(b)]);
    n += __builtin_popcountll(reach);
  }
  return n;
}

// The number of pushes, double steps and captures of `enemies` by the pawns of s in `pawns` that
// land in `allowed`, a promotion counted four times; en passant is counted apart.
static inline int PawnMoveCount(uint64_t pawns, int s, uint64_t empty, uint64_t enemies, uint64_t allowed) {
  uint64_t single = Forward(pawns, s) & empty;
  uint64_t twice = Forward(single & RankBits(s ? 3 : 6), s) & empty & allowed;
  uint64_t west = PawnAttacksWest(pawns, s) & enemies & allowed;
  uint64_t east = PawnAttacksEast(pawns, s) & enemies & allowed;
  single &= allowed;
  uint64_t last = RankBits(s ? 8 : 1);
  int n = __builtin_popcountll(single) + __builtin_popcountll(twice) + __builtin_popcountll(west) +
          __builtin_popcountll(east);
  return n + 3 * (__builtin_popcountll(single & last) + __builtin_popcountll(west & last) + __builtin_popcountll(east & last));
}

// The number of king steps of s to squares the other colour does not attack, the king lifted off
// the lines it could block.
static inline int KingStepCount(int s, uint64_t occupied) {
  Square k = kingSquare[s];
  uint64_t through = occupied ^ squareBit[k];
  int n = 0;
  for (uint64_t t = kingBits[k] & ~colourBits[s]; t; t &= t - 1)
    n += !IsAttackedThrough(bitSquare[__builtin_ctzll(t)], s ^ 1, through);
  return n;
}

// The number of en-passant captures when not in check: the pawns that attack the square, each
// subject to its pin and to the rank test.
static inline int EnPassantCount(int s, Square k, uint64_t pinned) {
  Square ep = enPassantSquare[gamePly];
  int n = 0;
  for (uint64_t f = pawnAttackerBits[s][ep] & PiecesOf(s, PAWN); f; f &= f - 1) {
    Square a = bitSquare[__builtin_ctzll(f)];
    if ((squareBit[a] & pinned) && !(squareBit[ep] & PinLine(k, a))) continue;
    n += EnPassantKeepsKingCovered(a, ep, s);
  }
  return n;
}

// The length of the list GenerateMoves would give in this position, without writing it; leaves
// the pin and check tables filled as the generator does. A pinned piece cannot answer a check
// (it stays on a line through its king that meets the checker's line only at the king), so the
// evasions are counted for the free pieces only.
int CountLegalMoves() {
  ComputePinsAndChecks();
  int s = sideToMove;
  if (nrCheckers > 2) {
    printf("Error (times in check): %d\n", nrCheckers);
    return 0;
  }
  Square k = kingSquare[s];
  uint64_t own = colourBits[s], occupied = Occupied(), empty = ~occupied;
  uint64_t enemies = colourBits[s ^ 1] & ~squareBit[enPassantSquare[gamePly]];
  uint64_t pinned = pinnedBits;
  uint64_t pawns = PiecesOf(s, PAWN);
  int n = 0;
  if (nrCheckers == 0) {
    // 1. Knights and sliders: their destinations less the own pieces, along the pin line when
    // pinned.
    for (uint64_t b = PiecesOf(s, KNIGHT) & ~pinned; b; b &= b - 1)
      n += __builtin_popcountll(knightBits[bitSquare[__builtin_ctzll(b)]] & ~own);
    n += SliderMoveCount(s, occupied, ~own, pinned);
    // 2. Pawns: the free ones as one set, each pinned one along its line, then en passant.
    n += PawnMoveCount(pawns & ~pinned, s, empty, enemies, ~0ull);
    for (uint64_t b = pawns & pinned; b; b &= b - 1) {
      Square a = bitSquare[__builtin_ctzll(b)];
      n += PawnMoveCount(b & (0 - b), s, empty, enemies, PinLine(k, a));
    }
    n += EnPassantCount(s, k, pinned);
    // 3. The king, and castling (a colour without a king has neither).
    if (k) n += KingStepCount(s, occupied) + CanCastleShort(s) + CanCastleLong(s);
  } else if (nrCheckers == 1) {
    // 1. The free pieces that take the checker or, for a slider's check, block its line.
    Square c = checkers[0].square;
    uint64_t targets = squareBit[c];
    if (checkers[0].step) targets |= betweenBits[__builtin_ctzll(squareBit[k])][__builtin_ctzll(squareBit[c])];
    for (uint64_t b = PiecesOf(s, KNIGHT) & ~pinned; b; b &= b - 1)
      n += __builtin_popcountll(knightBits[bitSquare[__builtin_ctzll(b)]] & targets);
    n += SliderMoveCount(s, occupied, targets, pinned);
    n += PawnMoveCount(pawns & ~pinned, s, empty, enemies, targets);
    // 2. En passant takes a checking pawn that has just made its double step.
    Square behind = (Square)(s ? c + 16 : c - 16);
    if (enPassantSquare[gamePly] == behind) n += __builtin_popcountll(pawnAttackerBits[s][behind] & pawns & ~pinned);
    // 3. The king.
    n += KingStepCount(s, occupied);
  } else {
    n = KingStepCount(s, occupied);
  }
  return n;
}
