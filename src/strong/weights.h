// The weights of the strong style's evaluation, each a middle-game and an endgame value in
// centipawns packed by S(mg, eg), in the order of weight_list.h, where each is described.
// This file is written by morvala-tune (tools/tune.cpp). These were
// fitted to 271188 quiet positions of 3320 games of the strong style against itself at 0/1+0.01 (tools/make_dataset.sh, seed 1, stopped after 39 minutes), with K 1.2598, 300 iterations of Adam at rate 0.50 and a
// pull of 1e-06 towards the starting weights: the mean squared error of the results went from 0.077061 to 0.075706.

#pragma once

// includes
#include <cstdint>

// types
// A middle-game and an endgame value in one int: the endgame half in the high 16 bits, the
// middle-game half (sign-extended) in the low ones, so that sums of pairs add both halves at once.
// S(10, -20) is -20 * 65536 + 10; its low half reads back 10, and adding 0x8000 before the shift
// gives -20 back.
typedef int32_t Score;

// operations
constexpr Score S(int mg, int eg) { return (Score)((uint32_t)eg << 16) + mg; }
constexpr int MgOf(Score s) { return (int16_t)(uint16_t)(uint32_t)s; }
constexpr int EgOf(Score s) { return (int16_t)(uint16_t)((uint32_t)(s + 0x8000) >> 16); }

// constants
// Material, pawn .. queen (the king has none).
constexpr Score PIECE_VALUE[5] = {S(79, 94), S(331, 302), S(346, 322), S(470, 540), S(980, 990)};
// Piece-square tables from White's side, rank 8 first (the first row is a8 .. h8).
constexpr Score PAWN_SQUARES[64] = {
    S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0),
    S(40, 60), S(40, 60), S(40, 55), S(45, 50), S(45, 50), S(40, 55), S(40, 60), S(40, 60),
    S(11, 30), S(12, 30), S(20, 25), S(28, 20), S(28, 20), S(20, 25), S(12, 30), S(10, 29),
    S(3, 16), S(6, 12), S(11, 7), S(23, 4), S(23, 5), S(9, 7), S(5, 12), S(2, 14),
    S(0, 6), S(2, 6), S(6, 1), S(18, 0), S(18, -1), S(5, 2), S(-1, 3), S(-2, 5),
    S(-3, -2), S(-2, 2), S(-3, 0), S(5, 0), S(4, 0), S(-6, 2), S(-2, 0), S(-1, -1),
    S(-1, 3), S(1, 2), S(1, 2), S(-16, 4), S(-15, 4), S(10, 3), S(9, 4), S(-2, 3),
    S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(0, 0)};
constexpr Score KNIGHT_SQUARES[64] = {
    S(-80, -50), S(-40, -35), S(-30, -25), S(-25, -20), S(-25, -20), S(-30, -25), S(-40, -35), S(-80, -50),
    S(-35, -30), S(-15, -15), S(5, -5), S(10, 0), S(10, 0), S(5, -5), S(-15, -15), S(-35, -30),
    S(-20, -20), S(5, -5), S(20, 5), S(25, 10), S(25, 10), S(20, 5), S(5, -5), S(-20, -20),
    S(-15, -15), S(8, 0), S(20, 10), S(28, 15), S(27, 15), S(20, 10), S(8, 0), S(-15, -15),
    S(-15, -15), S(5, 0), S(16, 10), S(19, 14), S(20, 15), S(16, 10), S(5, 0), S(-15, -15),
    S(-22, -20), S(0, -5), S(10, 0), S(13, 8), S(12, 8), S(11, 0), S(0, -5), S(-22, -20),
    S(-30, -30), S(-15, -15), S(0, -5), S(5, 0), S(5, 0), S(0, -5), S(-15, -15), S(-30, -30),
    S(-60, -45), S(-24, -35), S(-20, -25), S(-18, -20), S(-18, -20), S(-20, -25), S(-25, -35), S(-60, -45)};
constexpr Score BISHOP_SQUARES[64] = {
    S(-20, -15), S(-10, -10), S(-10, -10), S(-10, -8), S(-10, -8), S(-10, -10), S(-10, -10), S(-20, -15),
    S(-10, -10), S(0, -4), S(0, -2), S(0, 0), S(0, 0), S(0, -2), S(0, -4), S(-10, -10),
    S(-8, -6), S(4, 0), S(8, 2), S(10, 4), S(10, 4), S(8, 2), S(4, 0), S(-8, -6),
    S(-6, -6), S(6, 0), S(8, 4), S(14, 7), S(14, 6), S(8, 4), S(6, 0), S(-6, -6),
    S(-6, -6), S(8, 0), S(10, 4), S(14, 6), S(15, 6), S(9, 4), S(8, 0), S(-6, -6),
    S(-6, -8), S(10, -2), S(11, 2), S(7, 2), S(8, 2), S(10, 2), S(10, -2), S(-6, -8),
    S(-6, -10), S(13, -4), S(6, -4), S(3, -2), S(4, -3), S(6, -4), S(13, -4), S(-6, -10),
    S(-20, -15), S(-8, -10), S(-12, -10), S(-10, -8), S(-10, -8), S(-12, -10), S(-8, -10), S(-20, -15)};
constexpr Score ROOK_SQUARES[64] = {
    S(10, 8), S(10, 8), S(12, 8), S(14, 6), S(14, 6), S(12, 8), S(10, 8), S(10, 8),
    S(20, 10), S(24, 10), S(26, 10), S(28, 8), S(28, 8), S(26, 10), S(24, 10), S(20, 10),
    S(-4, 4), S(2, 4), S(4, 5), S(6, 2), S(6, 2), S(4, 4), S(2, 4), S(-4, 4),
    S(-10, 2), S(-4, 2), S(0, 2), S(2, 0), S(2, 0), S(0, 2), S(-4, 2), S(-10, 2),
    S(-14, 0), S(-8, 0), S(-4, 0), S(0, 0), S(0, 0), S(-4, 0), S(-8, 0), S(-14, 0),
    S(-16, -2), S(-8, -2), S(-4, -2), S(-2, -2), S(-3, -3), S(-4, -2), S(-8, -2), S(-16, -2),
    S(-18, -4), S(-8, -4), S(-4, -4), S(0, -4), S(0, -4), S(-4, -4), S(-8, -4), S(-18, -4),
    S(-5, -6), S(-4, -3), S(3, 0), S(6, -3), S(7, -3), S(4, 0), S(-4, -2), S(-5, -6)};
constexpr Score QUEEN_SQUARES[64] = {
    S(-15, -15), S(-8, -8), S(-6, -6), S(-4, -4), S(-4, -4), S(-6, -6), S(-8, -8), S(-15, -15),
    S(-10, -8), S(-12, 0), S(-4, 4), S(0, 6), S(0, 6), S(-4, 4), S(-12, 0), S(-10, -8),
    S(-6, -6), S(-2, 4), S(2, 8), S(4, 10), S(4, 10), S(2, 8), S(-2, 4), S(-6, -6),
    S(-6, -4), S(-2, 6), S(2, 10), S(2, 14), S(2, 14), S(2, 10), S(-2, 6), S(-6, -4),
    S(-4, -4), S(0, 6), S(3, 10), S(2, 14), S(2, 14), S(2, 10), S(0, 6), S(-4, -4),
    S(-6, -6), S(2, 2), S(4, 6), S(2, 6), S(2, 6), S(4, 6), S(2, 2), S(-6, -6),
    S(-8, -10), S(1, -4), S(4, -4), S(3, -2), S(4, -2), S(4, -4), S(0, -4), S(-8, -10),
    S(-15, -15), S(-10, -12), S(-6, -10), S(2, -8), S(2, -8), S(-6, -10), S(-10, -12), S(-15, -15)};
constexpr Score KING_SQUARES[64] = {
    S(-60, -70), S(-60, -40), S(-60, -30), S(-70, -25), S(-70, -25), S(-60, -30), S(-60, -40), S(-60, -70),
    S(-50, -30), S(-50, -5), S(-55, 0), S(-65, 5), S(-65, 5), S(-55, 0), S(-50, -5), S(-50, -30),
    S(-45, -20), S(-45, 5), S(-50, 15), S(-60, 20), S(-60, 20), S(-50, 15), S(-45, 5), S(-45, -20),
    S(-40, -20), S(-40, 5), S(-45, 18), S(-55, 25), S(-55, 25), S(-45, 18), S(-40, 5), S(-40, -20),
    S(-30, -25), S(-35, 0), S(-40, 14), S(-45, 20), S(-45, 20), S(-40, 14), S(-35, 0), S(-30, -25),
    S(-15, -30), S(-20, -8), S(-25, 5), S(-30, 10), S(-30, 10), S(-25, 5), S(-20, -8), S(-15, -30),
    S(10, -40), S(10, -20), S(-8, -8), S(-20, -4), S(-20, -5), S(-8, -8), S(10, -20), S(11, -40),
    S(20, -60), S(31, -40), S(10, -30), S(-12, -30), S(2, -30), S(-8, -30), S(34, -39), S(21, -60)};
// Two bishops of one colour.
constexpr Score BISHOP_PAIR = S(30, 51);
// A pawn with an own pawn in front on its file.
constexpr Score DOUBLED_PAWN = S(-6, -19);
// A pawn without own pawns on the neighbouring files.
constexpr Score ISOLATED_PAWN = S(-11, -10);
// Its neighbours have gone past it and an enemy pawn holds its stop square.
constexpr Score BACKWARD_PAWN = S(-8, -11);
// An own pawn beside it, by rank.
constexpr Score PHALANX_PAWN[8] = {S(0, 0), S(1, 1), S(4, 1), S(10, 4), S(15, 13), S(24, 24), S(40, 40), S(0, 0)};
// Defended by an own pawn, by rank.
constexpr Score SUPPORTED_PAWN[8] = {S(0, 0), S(4, 2), S(10, 6), S(8, 3), S(11, 8), S(20, 19), S(30, 30), S(0, 0)};
// A passed pawn, by rank.
constexpr Score PASSED_PAWN[8] = {S(0, 0), S(0, 8), S(2, 12), S(7, 21), S(22, 39), S(40, 69), S(70, 114), S(0, 0)};
// A passed pawn whose path to the last rank is empty, by rank.
constexpr Score PASSED_FREE_PATH[8] = {S(0, 0), S(0, 2), S(0, 4), S(2, 8), S(6, 16), S(10, 29), S(15, 50), S(0, 0)};
// A passed pawn defended by an own pawn, by rank.
constexpr Score PASSED_SUPPORTED[8] = {S(0, 0), S(0, 2), S(0, 4), S(1, 5), S(4, 9), S(8, 16), S(12, 24), S(0, 0)};
// Per square of the enemy king's distance to the passer's stop square, by rank.
constexpr Score PASSED_ENEMY_KING[8] = {S(0, 0), S(0, 0), S(-1, 2), S(-1, 8), S(1, 12), S(2, 17), S(1, 20), S(0, 24)};
// Per square of the own king's distance to the passer's stop square, by rank.
constexpr Score PASSED_OWN_KING[8] = {S(0, 0), S(0, 0), S(-1, -2), S(-2, -6), S(-2, -11), S(1, -13), S(1, -14), S(0, -12)};
// A free passer outside the enemy king's square when the enemy has only pawns.
constexpr Score PASSED_UNSTOPPABLE = S(0, 200);
// Mobility: by the number of safe squares a piece attacks.
constexpr Score KNIGHT_MOBILITY[9] = {
    S(-16, -16), S(-12, -12), S(-8, -8), S(-3, -4), S(0, 1), S(5, 5), S(8, 8), S(11, 11),
    S(16, 15)};
constexpr Score BISHOP_MOBILITY[14] = {
    S(-30, -30), S(-25, -25), S(-20, -20), S(-13, -15), S(-9, -10), S(-5, -5), S(1, 1), S(5, 6),
    S(9, 10), S(15, 15), S(20, 20), S(25, 25), S(30, 30), S(35, 35)};
constexpr Score ROOK_MOBILITY[15] = {
    S(-14, -28), S(-12, -24), S(-10, -20), S(-8, -16), S(-8, -12), S(-4, -8), S(-2, -4), S(0, 0),
    S(2, 4), S(4, 9), S(6, 13), S(8, 16), S(10, 20), S(12, 24), S(14, 27)};
constexpr Score QUEEN_MOBILITY[28] = {
    S(-13, -26), S(-12, -24), S(-11, -22), S(-11, -20), S(-10, -18), S(-8, -16), S(-7, -14), S(-6, -12),
    S(-5, -10), S(-4, -8), S(-3, -6), S(-2, -4), S(-1, -2), S(0, 0), S(1, 2), S(2, 4),
    S(3, 6), S(4, 8), S(5, 10), S(6, 12), S(7, 14), S(8, 16), S(9, 18), S(10, 20),
    S(11, 22), S(12, 24), S(13, 26), S(14, 28)};
// A rook on a file without pawns.
constexpr Score ROOK_OPEN_FILE = S(24, 8);
// A rook on a file with enemy pawns only.
constexpr Score ROOK_HALF_OPEN_FILE = S(14, 7);
// A rook on the seventh rank with the enemy king on the eighth or pawns on the seventh.
constexpr Score ROOK_ON_SEVENTH = S(9, 19);
// A knight on ranks 4 to 6, defended by a pawn, that no enemy pawn can chase.
constexpr Score KNIGHT_OUTPOST = S(21, 10);
// A bishop on such a square.
constexpr Score BISHOP_OUTPOST = S(11, 6);
// King danger by the attack units on the king zone (two attackers at least).
constexpr Score KING_DANGER[40] = {
    S(0, 0), S(0, -1), S(0, -2), S(-1, -3), S(-2, -4), S(-3, -5), S(-4, -6), S(-6, -7),
    S(-8, -8), S(-10, -9), S(-12, -10), S(-15, -11), S(-18, -12), S(-21, -13), S(-24, -14), S(-28, -15),
    S(-32, -16), S(-36, -17), S(-40, -18), S(-45, -19), S(-50, -20), S(-55, -21), S(-60, -22), S(-66, -23),
    S(-72, -24), S(-78, -25), S(-84, -26), S(-91, -27), S(-98, -28), S(-105, -29), S(-112, -30), S(-120, -31),
    S(-128, -32), S(-136, -33), S(-144, -34), S(-153, -35), S(-162, -36), S(-171, -37), S(-180, -38), S(-190, -39)};
// Per file of the king and its neighbours: no own pawn one or two ranks in front.
constexpr Score SHELTER_MISSING = S(-13, 3);
// Per such file without an own pawn at all.
constexpr Score SHELTER_OPEN_FILE = S(-9, 2);
// Per such file, the nearest enemy pawn by its rank counted from the king's side.
constexpr Score PAWN_STORM[8] = {S(0, 0), S(0, 0), S(-4, 1), S(-9, 2), S(-4, 2), S(-2, 0), S(-2, -1), S(0, 0)};
// A knight, bishop, rook or queen attacked by a pawn.
constexpr Score THREAT_BY_PAWN = S(45, 35);
// A rook or queen attacked by a knight or bishop.
constexpr Score THREAT_BY_MINOR = S(30, 25);
// A queen attacked by a rook.
constexpr Score THREAT_BY_ROOK = S(35, 25);
// A piece attacked and not defended.
constexpr Score HANGING_PIECE = S(24, 19);
// The side to move.
constexpr Score TEMPO = S(11, 5);
