// The game being played, as both front ends keep it: the engine's colour and force mode, the
// depth limit and the plies made, the material survey with its verdicts, and the start-up of a
// process and of every new game.
// Folder engine/, the engine layer both front ends use: the game, the input lines, the style in
// force and its search, the book in play, the table and thread sizes. It knows no protocol.
#pragma once

// includes
#include <cstdint>

#include "board/board.h"

// global state
extern const char *const engineVersion;
extern int32_t chosenStyle;                 // --style or the Style option, over strong_play: 1 strong, 0 classic, -1 none
extern int emptyMoveGrace;                  // an empty move line is forgiven once per game
extern int8_t maxDepth;                     // the depth limit of the engine's searches
extern int32_t moveCount;                   // plies made through the front end since the last new game
extern uint8_t engineSide;                  // colour the engine plays
extern int forceMode;                       // the engine does not move by itself
extern int drawOfferPending;                // a draw offer waits to be made (drawish material, or the policy)
extern int insufficientMaterial;            // the survey found that neither side can mate

// operations
void HandleArguments(int argc, char **argv);
void InstallInterruptHandler();
uint32_t KeySeed();
void ResetPosition();
void ResetGameState();
void InitialiseGame(uint32_t seed, const char *settingsFile);
void SetEngineMode(uint8_t side, int force);
void WriteCoordinates(const Move &move, char text[6]);
void NoteEndgame();
void MaterialSurvey();
