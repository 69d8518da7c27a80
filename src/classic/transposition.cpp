// Table configuration, the entry packing and the replacement rules of the keep methods. An
// index i has slot 1 at entry i and slot 2 at entry i + 2^nrTtBits.
#include "classic/transposition.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "board/fatal.h"
#include "board/move_gen.h"
#include "board/move_text.h"
#include "board/scores.h"
#include "settings/settings.h"

uint8_t transpo, ref, twoLevelTable, ttValue, ttMove, timeStamp, useFlag;
uint8_t nrTtBits;
uint8_t keepMethod = KEEP_NEW;
uint16_t entryAgeLimit;
char tableNotice[TABLE_NOTICE_SIZE];
TtEntry *transpositionTable;
uint32_t ttReads;
uint32_t ttHits;
uint32_t ttWrites;
uint32_t ttCollisions;
uint32_t illegalTtMoves;

static uint16_t tableAge;  // game ply of the running search's root: entries carry its low bits

static const char *const keepMethodNames[5] = {"New", "Old", "Deep", "Big1", "BigAll"};
static uint32_t allocatedEntries;
static uint64_t machineMemoryOverride;  // a test's machine size in bytes; 0 for the real machine
constexpr int64_t MAX_MACHINE_MEGABYTES = (int64_t)1 << 40;  // MORVALA_MACHINE_MB is held below this

static const char *TrueFalse(uint8_t v) { return v ? "true" : "false"; }

// The table-size exponent for a size in megabytes, as xboard's "memory" command gives it: the
// settings' size rows below 200, and from 200 on the largest table of 2^bits entries that fits in
// the size (never below the 23 of the row before it, at most MAX_TT_BITS).
int TableBitsForMemory(int64_t megabytes) {
  if (megabytes < 200) return MemoryRowBits(megabytes < 0 ? 0 : (int)megabytes);
  int bits = MemoryRowBits(199);
  while (bits < MAX_TT_BITS && ((int64_t)sizeof(TtEntry) << (bits + 1)) >> 20 <= megabytes) bits++;
  return bits;
}

// Takes the machine as one of `bytes` of memory from now on (0: the real machine again), so that
// a test sizes the tables for a small machine.
void SetMachineMemory(uint64_t bytes) { machineMemoryOverride = bytes; }

// The machine's memory in bytes: the size SetMachineMemory set, else MORVALA_MACHINE_MB
// megabytes when that is set, else the physical memory the system reports (no bound when it
// reports none).
uint64_t MachineMemory() {
  if (machineMemoryOverride) return machineMemoryOverride;
  const char *megabytes = getenv("MORVALA_MACHINE_MB");
  if (megabytes && *megabytes) {
    int64_t mb = DecimalValue(megabytes, nullptr);
    if (mb > 0) return (uint64_t)(mb < MAX_MACHINE_MEGABYTES ? mb : MAX_MACHINE_MEGABYTES) << 20;
  }
  long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return UINT64_MAX;
  return (uint64_t)pages * (uint64_t)pageBytes;
}

// The bytes that the tables of both styles may take together: a share of the machine's memory,
// so that clearing them never pushes the machine into swapping or out of memory.
uint64_t TableMemoryLimit() { return MachineMemory() / TABLE_MEMORY_SHARE; }

// Prints, and keeps in tableNotice, the one line that says a table got less than it asked for:
// more than the tables' share of the machine, or (`failed`) memory the system would not give.
void ReportSmallerTable(uint64_t wantedBytes, uint64_t usedBytes, bool failed) {
  char reason[96];
  if (failed)
    snprintf(reason, sizeof reason, "the memory could not be had");
  else
    snprintf(reason, sizeof reason, "the tables may take 1/%d of this machine's %llu MB", TABLE_MEMORY_SHARE,
             (unsigned long long)(MachineMemory() >> 20));
  snprintf(tableNotice, sizeof tableNotice, "Error (memory): no room for a table of %llu MB (%s); using %llu MB",
           (unsigned long long)(wantedBytes >> 20), reason, (unsigned long long)(usedBytes >> 20));
  printf("%s\n", tableNotice);
}

// Switches every feature on, picks the size and keep method, allocates a cleared table and
// prints the configuration. The size is the one asked for, or the largest below it that fits the
// tables' share of the machine and the memory the system gives; a smaller table is said in one
// line. Runs at every game initialisation.
void InitTranspositionTable() {
  transpo = ref = twoLevelTable = ttValue = ttMove = useFlag = timeStamp = 1;
  int b = requestedTtBits & 255;
  if (b == 0) b = DEFAULT_TT_BITS;
  if (b > MAX_TT_BITS) {  // 2^31 entries cannot be counted; keep the default instead
    printf("ERROR: table size 2^%d not supported, using 2^%d entries\n", b, DEFAULT_TT_BITS);
    b = DEFAULT_TT_BITS;
  }
  int wanted = b;
  while (b > MIN_TT_BITS + 1 && ((uint64_t)sizeof(TtEntry) << b) > TableMemoryLimit()) b--;
  nrTtBits = (uint8_t)b;
  bool failed = !AllocateTranspositionTable();
  b = nrTtBits;
  entryAgeLimit = 720;
  if (useKeepNew) keepMethod = KEEP_NEW;
  else if (useKeepBig1) keepMethod = KEEP_BIG1;
  else if (useKeepBigAll) keepMethod = KEEP_BIGALL;
  else if (useKeepDeep) keepMethod = KEEP_DEEP;
  else if (useKeepOld) keepMethod = KEEP_OLD;
  PrintTableDefaults(1, 1, (uint8_t)b, 1, 1, 1, 1, 1);
  PrintTableSettings();
  unsigned long entries = 1ul << b;
  printf("Initializing transposition table (%lu entries * %d)", entries, (int)sizeof(TtEntry));
  printf(" --> %lu bytes", entries * sizeof(TtEntry));
  printf("\n");
  tableNotice[0] = 0;
  if (b < wanted) ReportSmallerTable((uint64_t)sizeof(TtEntry) << wanted, (uint64_t)sizeof(TtEntry) << b, failed);
  nrTtBits = (uint8_t)(b - 1);
  if (nrTtBits < MIN_TT_BITS) {
    char message[64];
    snprintf(message, sizeof message, "nrTtBits must be at least %d.", MIN_TT_BITS);
    printf("\n");
    FatalError(message);
  }
}

void PrintTableDefaults(uint8_t transpoDefault, uint8_t refDefault, uint8_t bits,
                        uint8_t twoLevelDefault, uint8_t valueDefault, uint8_t moveDefault,
                        uint8_t stampDefault, uint8_t flagDefault) {
  printf("Choosing default transpo %d\n", transpoDefault);
  printf("Choosing default ref %d\n", refDefault);
  printf("Choosing default nrTtBits %d\n", bits);
  printf("Choosing default twoLevelTable %d\n", twoLevelDefault);
  printf("Choosing default ttValue %d\n", valueDefault);
  printf("Choosing default ttMove %d\n", moveDefault);
  printf("Choosing default timeStamp %d\n", stampDefault);
  printf("Choosing default useFlag %d\n", flagDefault);
}

void PrintTableSettings() {
  printf("\nSettings\n");
  printf("--------\n");
  printf("Refutation table   : %s\n", TrueFalse(ref));
  printf("Transposition table: %s\n", TrueFalse(transpo));
  if (!transpo) return;
  printf("\nClearing entries with age %d ply\n", entryAgeLimit + 1);
  printf("Keepmethod   : %s\n", keepMethodNames[keepMethod]);
  printf("TwoLevelTable: %s\n", TrueFalse(twoLevelTable));
  printf("UseTtValue   : %s\n", TrueFalse(ttValue));
  printf("UseTtMove    : %s\n", TrueFalse(ttMove));
  printf("useFlag      : %s\n", TrueFalse(useFlag));
  printf("timeStamp    : %s\n", TrueFalse(timeStamp));
}

// A block for a table of `bytes`, or null when the memory cannot be had. A table of 2 MB or
// more is laid on 2 MB boundaries and offered to the kernel for large pages: every probe lands
// on a random page, and with 4 KB pages most probes would also miss the address translation cache.
static TtEntry *AllocateEntries(size_t bytes) {
  constexpr size_t LARGE_PAGE = (size_t)2 << 20;
  if (bytes < LARGE_PAGE) return (TtEntry *)malloc(bytes);
  TtEntry *entries = (TtEntry *)aligned_alloc(LARGE_PAGE, (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE);
#ifdef MADV_HUGEPAGE
  if (entries) madvise(entries, bytes, MADV_HUGEPAGE);
#endif
  return entries;
}

// Releases an earlier table and allocates 2^nrTtBits entries with every slot empty; where the
// memory cannot be had, half as many, and so on down to 2^(MIN_TT_BITS + 1) (nrTtBits then
// says the size taken, and the result is false). Without even that the program ends.
bool AllocateTranspositionTable() {
  free(transpositionTable);
  transpositionTable = nullptr;
  allocatedEntries = 0;
  bool whole = true;
  size_t entries, bytes;
  for (;;) {
    entries = (size_t)1 << nrTtBits;
    bytes = entries * sizeof(TtEntry);
    transpositionTable = AllocateEntries(bytes);
    if (transpositionTable) break;
    if (nrTtBits <= MIN_TT_BITS + 1) {
      char message[80];
      snprintf(message, sizeof message, "out of memory for a transposition table of %zu bytes", bytes);
      FatalError(message);
    }
    nrTtBits--;
    whole = false;
  }
  for (size_t i = 0; i < entries; i++) transpositionTable[i].lockAndInfo = 0;
  allocatedEntries = (uint32_t)entries;
  return whole;
}

uint32_t TableEntryCount() { return allocatedEntries; }

static inline bool Matches(const TtEntry &e, const HashKey &key) {
  return (e.lockAndInfo & 3) && e.keyHigh == key.high && (e.lockAndInfo >> nrTtBits) == (key.low >> nrTtBits);
}

// Sets the table's counters of a search to 0.
void ResetTableCounters() { ttReads = ttHits = ttWrites = ttCollisions = illegalTtMoves = 0; }

// The root ply of the search that stores from now on: new entries are stamped with it, and
// entries too far behind it count as old.
void AgeTable(uint16_t rootPly) { tableAge = rootPly; }

// Mate scores are stored as distances from the position and read back as distances from the
// root; `distance` is the position's distance from the search root.
static inline void DecodeBound(const TtEntry &e, ProbeResult &r, int d) {
  r.draft = (int8_t)((e.lockAndInfo >> 2) & 31);
  r.flag = (uint8_t)(e.lockAndInfo & 3);
  r.size = e.subtreeSize;
  int score = (int)(e.moveAndValue & 0x7FFF) - STORED_SCORE_BIAS;
  if (score >= MATE_BOUND) score -= d;
  else if (score <= -MATE_BOUND) score += d;
  r.score = (int16_t)score;
}

// The stored move, its victim read from the board of the probing position.
static inline void DecodeMove(const TtEntry &e, Move &m) {
  uint32_t w = e.moveAndValue;
  m.from = numberToSquare[(w >> 26) & 63];
  m.to = numberToSquare[(w >> 20) & 63];
  m.flags = kindToFlags[(w >> 15) & 7];
  m.promotion = (m.flags & FLAG_PROMOTION)
                    ? (Piece)(sideToMove | promotionNumberToType[(w >> 18) & 3]) : (Piece)0;
  if (m.flags & FLAG_CAPTURE)
    m.captured = (m.flags & FLAG_EN_PASSANT) ? (Piece)((sideToMove ^ 1) | PAWN) : board[m.to];
  else
    m.captured = 0;
}

// The entry of the current position, counting the slots read and the hit; null for a miss.
static inline const TtEntry *FindEntry() {
  const HashKey &key = hashKeyHistory[gamePly];
  uint32_t i = key.low & ((1u << nrTtBits) - 1);
  ttReads++;
  const TtEntry &first = transpositionTable[i];
  if ((first.lockAndInfo & 3) == 0) return nullptr;
  if (Matches(first, key)) {
    ttHits++;
    return &first;
  }
  if (!twoLevelTable) return nullptr;
  ttReads++;
  const TtEntry &second = transpositionTable[i + (1u << nrTtBits)];
  if (Matches(second, key)) {
    ttHits++;
    return &second;
  }
  return nullptr;
}

// Looks the current position up, `distance` plies below the search root; a hit fills the result
// with its decoded fields.
bool ProbeTable(ProbeResult &result, int distance) {
  const TtEntry *e = FindEntry();
  if (!e) return false;
  DecodeBound(*e, result, distance);
  DecodeMove(*e, result.move);
  return true;
}

// The same probe for a caller that uses no stored move: a hit fills every field but the move.
bool ProbeTableBound(ProbeResult &result, int distance) {
  const TtEntry *e = FindEntry();
  if (!e) return false;
  DecodeBound(*e, result, distance);
  return true;
}

bool IsOldEntry(const TtEntry &entry, uint32_t ply) {
  return (uint32_t)entryAgeLimit + entry.timeStamp < ply;
}

// Stores a search result for the current position, `distance` plies below the search root,
// under the keep method in force.
void StoreTable(int draft, uint8_t flag, int score, const Move &move, uint32_t size, int distance) {
  ttWrites++;
  const HashKey &key = hashKeyHistory[gamePly];
  uint32_t i = key.low & ((1u << nrTtBits) - 1);
  if (score >= MATE_BOUND) score += distance;
  else if (score <= -MATE_BOUND) score -= distance;
  if (draft > 31) draft = 31;
  if (draft < 0) draft = 0;
  TtEntry e;
  e.lockAndInfo = (key.low & ~((1u << nrTtBits) - 1)) | ((uint32_t)draft << 2) | flag;
  e.keyHigh = key.high;
  e.moveAndValue = (uint32_t)squareToNumber[move.from] << 26 | (uint32_t)squareToNumber[move.to] << 20 |
                   (uint32_t)pieceToPromotionNumber[move.promotion & 127] << 18 |
                   (uint32_t)flagsToKind[move.flags & 63] << 15 | (uint32_t)((score + STORED_SCORE_BIAS) & 0x7FFF);
  e.subtreeSize = size;
  e.timeStamp = (uint8_t)(tableAge & 255);
  TtEntry &first = transpositionTable[i];
  if ((first.lockAndInfo & 3) == 0 || Matches(first, key)) {
    first = e;
    return;
  }
  uint32_t oldDraft = (first.lockAndInfo >> 2) & 31;
  if (twoLevelTable) {
    TtEntry &second = transpositionTable[i + (1u << nrTtBits)];
    if (timeStamp && IsOldEntry(first, tableAge)) {
      second = first;
      first = e;
      return;
    }
    ttCollisions++;
    bool takeFirst = false;
    if (keepMethod == KEEP_DEEP) takeFirst = (uint32_t)draft >= oldDraft;
    else if (keepMethod == KEEP_BIG1 || keepMethod == KEEP_BIGALL) takeFirst = size >= first.subtreeSize;
    if (takeFirst) {
      second = first;
      first = e;
    } else {
      second = e;
    }
    return;
  }
  if (timeStamp && IsOldEntry(first, tableAge)) {
    first = e;
    return;
  }
  ttCollisions++;
  if (useFlag && flag == BOUND_EXACT && (first.lockAndInfo & 3) != BOUND_EXACT) {
    first = e;
    return;
  }
  bool replace = false;
  switch (keepMethod) {
    case KEEP_NEW: replace = true; break;
    case KEEP_DEEP: replace = (uint32_t)draft >= oldDraft; break;
    case KEEP_BIG1:
    case KEEP_BIGALL: replace = size >= first.subtreeSize; break;
    default: replace = false; break;
  }
  if (replace) first = e;
}

// The sanity test of a stored move: an own piece on its from-square, and a to-square that
// fits its capture flag. A failing move is reported (once at the root, twice in the tree) and
// counted.
bool CheckHashMove(const Move &m, bool reportTwice) {
  uint8_t from = board[m.from];
  uint8_t to = board[m.to];
  bool valid = from != 0 && from != OFF_BOARD && (from & 1) == sideToMove;
  if (valid) {
    if (m.flags & FLAG_CAPTURE) {
      if (m.flags & FLAG_EN_PASSANT) valid = to == 0;
      else valid = to != 0 && to != OFF_BOARD && (to & 1) != sideToMove;
    } else {
      valid = to == 0;
    }
  }
  if (!valid) {
    char text[8];
    WriteMoveText(m, text);
    // '#' marks both lines as comments for the interface: a line that starts "Illegal move"
    // or "Error (Illegal move)" would read as a claim that the opponent's last move was illegal.
    printf("# Illegal move: %s\n", text);
    if (reportTwice) printf("# Error (Illegal move): %s\n", text);
    illegalTtMoves++;
  }
  return valid;
}

// A stored move is used only when it passes the sanity test and is legal here: after a key
// collision a move can pass the first and still not fit the position.
bool IsUsableTableMove(const Move &move) {
  if (!CheckHashMove(move, true)) return false;
  if (!IsLegalMove(move)) {
    illegalTtMoves++;
    return false;
  }
  return true;
}

// Empties every occupied entry, in both levels, that has grown old at the current game ply.
void ClearOldEntries() {
  uint32_t n = allocatedEntries;
  for (uint32_t i = 0; i < n; i++) {
    TtEntry &e = transpositionTable[i];
    if ((e.lockAndInfo & 3) && IsOldEntry(e, gamePly)) e.lockAndInfo = 0;
  }
}

uint32_t CountFilledEntries() {
  uint32_t n = twoLevelTable ? allocatedEntries : allocatedEntries / 2;
  uint32_t filled = 0;
  for (uint32_t i = 0; i < n; i++) filled += (transpositionTable[i].lockAndInfo & 3) != 0;
  return filled;
}

// The filled share of the table in permille, from its first thousand slots at most: cheap
// enough for every thinking line.
int SampledFillPermille() {
  uint32_t n = twoLevelTable ? allocatedEntries : allocatedEntries / 2;
  if (n > 1000) n = 1000;
  if (n == 0) return 0;
  uint32_t filled = 0;
  for (uint32_t i = 0; i < n; i++) filled += (transpositionTable[i].lockAndInfo & 3) != 0;
  return (int)(filled * 1000 / n);
}

double FilledPercent() {
  uint32_t n = twoLevelTable ? allocatedEntries : allocatedEntries / 2;
  return n ? CountFilledEntries() * 100.0 / n : 0.0;
}

// Expected number of insertions that land on a taken slot when n insertions fall at random
// into the table's slots.
uint32_t ExpectedCollisions(uint32_t n) {
  double c = (double)(1u << nrTtBits) * (twoLevelTable ? 2 : 1);
  double expected = n - c * (1.0 - exp(-(double)n / c));
  return expected > 0 ? (uint32_t)expected : 0;
}

// Empties every slot of the table in use (tools start each position from an empty table).
void ClearTranspositionTable() {
  for (uint32_t i = 0; i < allocatedEntries; i++) transpositionTable[i].lockAndInfo = 0;
}
