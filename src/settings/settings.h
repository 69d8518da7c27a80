// The settings file "morvala.ini": its keys, their built-in values and the reader.
#pragma once

// includes
#include <cstdint>

// constants
constexpr int NR_KNOWN_KEYS = 32;  // the rows of the key table in settings.cpp
constexpr int MAX_KEY_LENGTH = 119;
constexpr int MAX_VALUE_LENGTH = 3999;
constexpr int MAX_THREADS_SETTING = 64;  // the most threads strong_threads gives the strong search
constexpr long MAX_SETTINGS_BYTES = 1L << 20;  // the settings file is read up to this size

// global state
extern int32_t bookthinker;           // "white"/"black" keep their plain meaning
extern int32_t useResignValue;        // the last value given for use_resign (1 built in)
extern int32_t useResign;             // resigning switched on
extern int32_t resignScore;           // resign below minus this score
extern int32_t resignCount;
extern int32_t configuredTimeAdjust;  // copied into timeAdjust at every game initialisation
extern int32_t middleValue[6];        // pawn, knight, bishop, rook, queen, king
extern int32_t endgameValue[6];
extern int32_t castlingIncentiveValue;
extern int32_t useDrawOfferValue;     // the last value given for use_draw_offer (1 built in)
extern int32_t useDrawOffer;
extern int32_t useInsufDraw;
extern int32_t useKeepNew, useKeepBig1, useKeepBigAll, useKeepDeep, useKeepOld;
extern int32_t showHashStats;
extern int32_t showMaterialDif;
extern int32_t requestedTtBits;       // table size exponent asked for; 0 means the default
extern int32_t hashSizeUnset;         // no switch or setting has chosen the size yet
extern int32_t strongPlay;            // 1: the strong style finds the moves, 0: the classic one
extern int32_t useBook;               // 1: book moves are played where the book has them
extern char bookFile[MAX_VALUE_LENGTH + 1];  // the book file chosen; "" for the default book
extern int32_t strongThreads;         // threads of the strong style's search, 1 .. MAX_THREADS_SETTING

// operations
void ResetSettings();
void ReadSettings(const char *fileName);
void ApplyKey(const char *key, const char *value);
int64_t DecimalValue(const char *text, const char **end);
int32_t SettingValue(const char *text);
int MemoryRowBits(int megabytes);
int HashBitsForSize(int megabytes);
