// The position and its evaluation as text for a person at either front end: the board diagram
// with its FEN and key ("d"), and the strong style's evaluation with its terms ("eval").
#pragma once

// includes
#include <cstddef>

#include "strong/evaluate.h"

// constants
constexpr size_t DISPLAY_TEXT_SIZE = 2048;  // the text of either display fits, with its NUL

// types
// The strong style's view of the position on the board: the hand-written evaluation's terms
// (White's view) and its score, the network's score, and the static evaluation the search takes.
// Scores are centipawns from the side to move's point of view.
struct EvalReport {
  EvalTerms terms;
  int handScore;      // the terms blended by the phase and scaled towards a draw
  bool hasNetwork;    // a network is loaded
  bool networkInUse;  // and the search evaluates with it (Use NNUE)
  int networkScore;   // the network's output, when hasNetwork
  int staticEval;     // the network's score when it is in use, the hand-written one otherwise
};

// operations
void WritePositionDisplay(char text[DISPLAY_TEXT_SIZE]);
const char *EvaluateForReport(EvalReport &report);
void WriteEvalReport(const EvalReport &report, char text[DISPLAY_TEXT_SIZE]);
