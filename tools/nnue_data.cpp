// Packing the board's position into a training record and back, and the record files: read
// whole or in part, counted, appended to.
#include "nnue_data.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/board.h"

static_assert(std::endian::native == std::endian::little, "records are written as they lie in memory");

static uint8_t NibbleAt(const PackedPosition &position, int index);
static char PieceLetter(uint8_t colour, uint8_t kind);

// constants
constexpr int PACKED_COLOUR_SHIFT = 3;
constexpr uint8_t PACKED_KIND_MASK = 7;
constexpr size_t READ_CHUNK = 4096;  // records read at a time

// The nibble of piece `index` (from 0) of a record.
static uint8_t NibbleAt(const PackedPosition &position, int index) {
  uint8_t byte = position.pieces[index / 2];
  return index % 2 ? byte >> 4 : byte & 15;
}

// The FEN letter of a piece of the record: upper case for White.
static char PieceLetter(uint8_t colour, uint8_t kind) {
  static const char letters[] = " pnbrqk";
  char letter = letters[kind];
  return colour == PACKED_WHITE ? (char)(letter - 'a' + 'A') : letter;
}

// Packs the position on the board with a score from White's point of view (clamped to 16 bits),
// the game's result (RESULT_*) and the board's game ply.
PackedPosition PackPosition(int whiteScore, uint8_t result) {
  PackedPosition p;
  memset(&p, 0, sizeof p);
  int count = 0;
  for (int bit = 0; bit < 64; bit++) {
    Piece piece = board[MakeSquare(bit % 8 + 1, bit / 8 + 1)];
    if (!piece || count == PACKED_MAX_PIECES) continue;
    uint8_t kind = (uint8_t)__builtin_ctz(piece & ~1);  // PAWN (2) is kind 1, ..., KING (64) kind 6
    uint8_t colour = (piece & 1) == WHITE ? PACKED_WHITE : PACKED_BLACK;
    uint8_t nibble = (uint8_t)(colour << PACKED_COLOUR_SHIFT | kind);
    p.pieces[count / 2] |= (uint8_t)(count % 2 ? nibble << 4 : nibble);
    p.occupancy |= 1ull << bit;
    count++;
  }
  p.score = (int16_t)(whiteScore > INT16_MAX ? INT16_MAX : whiteScore < INT16_MIN ? INT16_MIN : whiteScore);
  p.result = result;
  p.sideToMove = sideToMove == WHITE ? PACKED_WHITE : PACKED_BLACK;
  p.ply = gamePly;
  return p;
}

// Writes the pieces of a record into `pieces` in increasing square order and returns how many.
int UnpackPosition(const PackedPosition &position, PackedPiece pieces[PACKED_MAX_PIECES]) {
  int count = 0;
  for (uint64_t bits = position.occupancy; bits && count < PACKED_MAX_PIECES; bits &= bits - 1) {
    uint8_t nibble = NibbleAt(position, count);
    pieces[count].colour = nibble >> PACKED_COLOUR_SHIFT;
    pieces[count].kind = nibble & PACKED_KIND_MASK;
    pieces[count].square = (uint8_t)__builtin_ctzll(bits);
    count++;
  }
  return count;
}

// The FEN of a record: its pieces and side to move, no castling rights nor en-passant square
// (the record keeps neither), counters "0 1".
std::string UnpackPosition(const PackedPosition &position) {
  PackedPiece pieces[PACKED_MAX_PIECES];
  int count = UnpackPosition(position, pieces);
  char squares[64];
  memset(squares, 0, sizeof squares);
  for (int i = 0; i < count; i++) squares[pieces[i].square] = PieceLetter(pieces[i].colour, pieces[i].kind);
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      char letter = squares[rank * 8 + file];
      if (!letter) {
        empty++;
        continue;
      }
      if (empty) fen += (char)('0' + empty);
      empty = 0;
      fen += letter;
    }
    if (empty) fen += (char)('0' + empty);
    if (rank > 0) fen += '/';
  }
  fen += position.sideToMove == PACKED_WHITE ? " w - - 0 1" : " b - - 0 1";
  return fen;
}

// True when a record is well formed: at most 32 pieces, each a colour and kind of the format,
// the unused nibbles 0, the result and side to move in range and the reserved bytes 0. Says
// nothing about whether the position is legal.
bool IsWellFormedPosition(const PackedPosition &position) {
  int count = __builtin_popcountll(position.occupancy);
  if (count > PACKED_MAX_PIECES) return false;
  for (int i = 0; i < PACKED_MAX_PIECES; i++) {
    uint8_t nibble = NibbleAt(position, i), kind = nibble & PACKED_KIND_MASK;
    if (i >= count ? nibble != 0 : kind < PACKED_PAWN || kind > PACKED_KING) return false;
  }
  return position.result <= RESULT_WHITE_WON && position.sideToMove <= PACKED_BLACK && position.reserved == 0;
}

// Adds up to `count` records of a file to `positions`, from record `first` on; a piece of a
// record at the end (a file being written) is left out. Returns false when the file cannot be read.
bool ReadPositions(const char *path, std::vector<PackedPosition> &positions, size_t first, size_t count) {
  FILE *in = fopen(path, "rb");
  if (!in) return false;
  bool ok = fseek(in, (long)(first * PACKED_POSITION_BYTES), SEEK_SET) == 0;
  while (ok && count > 0) {
    size_t want = count < READ_CHUNK ? count : READ_CHUNK, had = positions.size();
    positions.resize(had + want);
    size_t got = fread(&positions[had], PACKED_POSITION_BYTES, want, in);
    positions.resize(had + got);
    count -= got;
    if (got < want) break;
  }
  ok = ok && !ferror(in);
  fclose(in);
  return ok;
}

// The number of whole records in a file, or -1 when it cannot be read.
long CountPositions(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return -1;
  long size = fseek(in, 0, SEEK_END) == 0 ? ftell(in) : -1;
  fclose(in);
  return size < 0 ? -1 : size / (long)PACKED_POSITION_BYTES;
}

// Appends `count` records to a file, made when missing, and closes it again. Returns false when
// it cannot be written whole.
bool AppendPositions(const char *path, const PackedPosition *positions, size_t count) {
  FILE *out = fopen(path, "ab");
  if (!out) return false;
  bool ok = fwrite(positions, PACKED_POSITION_BYTES, count, out) == count;
  return fclose(out) == 0 && ok;
}
