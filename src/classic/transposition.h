// The transposition table: configuration and allocation, the 20-byte entry, probe and store
// under the five keep methods, the hash-move sanity test and the occupancy figures.
#pragma once

// includes
#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "board/scores.h"

// constants
constexpr int MIN_TT_BITS = 7;
constexpr int DEFAULT_TT_BITS = 19;
constexpr int MAX_TT_BITS = 30;  // 2^30 entries of 20 bytes is the largest size accepted
constexpr int STORED_SCORE_BIAS = INFINITE_SCORE;  // added to a stored score: -INFINITE_SCORE is 0
constexpr int TABLE_MEMORY_SHARE = 2;  // the tables together take at most 1/2 of the machine's memory
constexpr int TABLE_NOTICE_SIZE = 256;

constexpr uint8_t BOUND_EXACT = 1;
constexpr uint8_t BOUND_UPPER = 2;
constexpr uint8_t BOUND_LOWER = 3;

// types
enum KeepMethod : uint8_t { KEEP_NEW = 0, KEEP_OLD = 1, KEEP_DEEP = 2, KEEP_BIG1 = 3, KEEP_BIGALL = 4 };

struct TtEntry {
  uint32_t lockAndInfo;   // bits 0-1 bound, 2-6 draft, nrTtBits.. the key's low bits above the index
  uint32_t keyHigh;
  uint32_t moveAndValue;  // 0-14 score + STORED_SCORE_BIAS, 15-17 kind, 18-19 promotion, 20-25 to, 26-31 from
  uint32_t subtreeSize;
  uint8_t timeStamp;      // low 8 bits of the storing search's root ply
};

struct ProbeResult {
  int8_t draft;           // -1 for a miss
  uint8_t flag;
  int16_t score;
  uint32_t size;
  Move move;
};

// global state
extern uint8_t transpo, ref, twoLevelTable, ttValue, ttMove, timeStamp, useFlag;
extern uint8_t nrTtBits;          // index bits of one level once allocated
extern uint8_t keepMethod;
extern uint16_t entryAgeLimit;
extern TtEntry *transpositionTable;
extern uint32_t ttReads;          // slots read by probes in this search
extern uint32_t ttHits;
extern uint32_t ttWrites;
extern uint32_t ttCollisions;     // stores that met another position's entry
extern uint32_t illegalTtMoves;   // stored moves that failed the sanity or legality test
extern char tableNotice[TABLE_NOTICE_SIZE];  // the last line that said a table is smaller than asked

// operations
int TableBitsForMemory(int64_t megabytes);
void SetMachineMemory(uint64_t bytes);
uint64_t MachineMemory();
uint64_t TableMemoryLimit();
void ReportSmallerTable(uint64_t wantedBytes, uint64_t usedBytes, bool failed);
void InitTranspositionTable();
void PrintTableDefaults(uint8_t transpoDefault, uint8_t refDefault, uint8_t bits,
                        uint8_t twoLevelDefault, uint8_t valueDefault, uint8_t moveDefault,
                        uint8_t stampDefault, uint8_t flagDefault);
void PrintTableSettings();
bool AllocateTranspositionTable();
void ResetTableCounters();
void AgeTable(uint16_t rootPly);
bool ProbeTable(ProbeResult &result, int distance);
bool ProbeTableBound(ProbeResult &result, int distance);
void StoreTable(int draft, uint8_t flag, int score, const Move &move, uint32_t size, int distance);
bool CheckHashMove(const Move &move, bool reportTwice);
bool IsUsableTableMove(const Move &move);
bool IsOldEntry(const TtEntry &entry, uint32_t ply);
void ClearOldEntries();
uint32_t CountFilledEntries();
double FilledPercent();
int SampledFillPermille();
uint32_t ExpectedCollisions(uint32_t n);
uint32_t TableEntryCount();
void ClearTranspositionTable();

// Starts loading one cache line. The empty volatile statement keeps the compiler from treating
// a helper made only of prefetches as free of effects and dropping every call to it.
inline void PrefetchLine(const void *address) {
  __builtin_prefetch(address);
  asm volatile("" : : "r"(address));
}

// Starts loading the slots of a key's low half into the cache ahead of its probe: the start of
// both slots, and with wholeEntries also their last bytes (a 20-byte entry can straddle two
// cache lines).
inline void PrefetchSlots(uint32_t low, bool wholeEntries) {
  const char *first = (const char *)&transpositionTable[low & ((1u << nrTtBits) - 1)];
  const char *second = first + sizeof(TtEntry) * ((size_t)1 << nrTtBits);
  PrefetchLine(first);
  PrefetchLine(second);
  // Both slots sit at the same offset within their cache lines (a level spans a whole number of
  // lines), so one test tells whether both straddle.
  if (wholeEntries && ((uintptr_t)first & 63) > 64 - sizeof(TtEntry)) {
    PrefetchLine(first + sizeof(TtEntry) - 1);
    PrefetchLine(second + sizeof(TtEntry) - 1);
  }
}
