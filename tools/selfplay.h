// The rules of the data generator's self-play games: how a game ends on the board (mate,
// stalemate, the fifty-move rule, threefold repetition, material too small to mate, the length
// cap) and how the search's scores adjudicate it early.
#pragma once

// constants
constexpr int GAME_GOES_ON = -1;            // no result yet
constexpr int RESIGN_SCORE = 1000;          // both sides see a score this far from 0 ...
constexpr int RESIGN_PLIES = 4;             //   this many plies in a row: the side ahead wins
constexpr int DRAW_SCORE = 10;              // scores this near 0 ...
constexpr int DRAW_PLIES = 12;              //   this many plies in a row ...
constexpr int DRAW_FROM_PLY = 80;           //   from this game ply on: a draw
constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int MAX_GAME_PLIES = 400;         // a game this long is a draw

// types
// The runs of scores an adjudication counts, from 0 at the start of a game: plies in a row with
// White far ahead (positive) or Black far ahead (negative), and plies in a row near equal.
struct Adjudication {
  int resignStreak;
  int drawStreak;
};

// operations
bool IsThreefold();
bool IsInsufficientMaterial();
int GameResultByRules();
int AdjudicateGame(Adjudication &adjudication, int whiteScore, int ply);
