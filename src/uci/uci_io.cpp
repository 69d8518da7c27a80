// The UCI front end's way in and out: the one way out to standard output, the notice file that
// takes every other line the engine prints and sends it on as "info string" lines, and moves in
// UCI's coordinates.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move_gen.h"
#include "engine/game.h"
#include "uci/uci.h"

// The way out: the process's standard output as it was at the start, and the notice file that
// standard output writes to meanwhile.
static FILE *uciOut;
static FILE *notices;
static bool holdingNotices;  // the notices wait until the answer to "uci" is out

static void ReadNotices(bool show);

// Sends one line to the GUI (the format without its line end), after the notices printed
// before it.
void UciSend(const char *format, ...) {
  if (!holdingNotices) ReadNotices(true);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(uciOut, format, arguments);
  va_end(arguments);
  fputc('\n', uciOut);
  fflush(uciOut);
}

// Sends one notice line as an "info string" line, without its blanks at either end; a blank
// line is not sent.
static void SendNotice(char *line) {
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = 0;
  const char *text = line + strspn(line, " \t");
  if (*text) fprintf(uciOut, "info string %s\n", text);
}

// Reads what the engine printed to standard output since the last look, and sends each line
// that is not blank as an "info string" line when `show`; the notice file is then empty again.
// The file is read through its descriptor, which standard output shares, so that no stream
// keeps a stale idea of its size.
static void ReadNotices(bool show) {
  if (!notices) return;
  int fd = fileno(notices);
  off_t size = lseek(fd, 0, SEEK_CUR);
  if (size <= 0) return;
  char line[1024], chunk[4096];
  size_t n = 0;
  for (off_t at = 0; at < size;) {
    ssize_t got = pread(fd, chunk, sizeof chunk, at);
    if (got <= 0) break;
    at += got;
    for (ssize_t i = 0; i < got; i++) {
      if (chunk[i] == '\n') {
        line[n] = 0;
        if (show) SendNotice(line);
        n = 0;
      } else if (n < sizeof line - 1) {
        line[n++] = chunk[i];  // a longer notice is cut at the end of the buffer
      }
    }
  }
  line[n] = 0;
  if (show && n) SendNotice(line);
  fflush(uciOut);
  if (ftruncate(fd, 0) != 0) {
  }
  lseek(fd, 0, SEEK_SET);
}

// The notices printed so far go out as "info string" lines.
void UciFlushNotices() { ReadNotices(true); }

// The notices of a process that ends (a fatal error among them) still reach the GUI.
static void FlushNoticesAtExit() { ReadNotices(true); }

// Standard output becomes the notice file; the GUI's output is a copy of the old one.
void StartUciOutput() {
  fflush(stdout);
  int out = dup(1);
  uciOut = out >= 0 ? fdopen(out, "w") : nullptr;
  notices = tmpfile();
  if (!uciOut || !notices) {
    uciOut = stdout;  // no second stream: the notices go out as they are
    notices = nullptr;
    return;
  }
  dup2(fileno(notices), 1);
  atexit(FlushNoticesAtExit);
}

// Writes a move in UCI's coordinates: "e2e4", "e7e8q", castling as the king's two-square step
// (with UCI_Chess960 as the king taking its own rook).
void WriteUciMove(const Move &move, char text[6]) { WriteCoordinates(move, text); }

// Finds the legal move of the side to move that `text` names in coordinates; returns null, or
// why there is none (the move is left as it was).
const char *ReadUciMove(const char *text, Move &move) {
  size_t n = strlen(text);
  if (n < 4 || n > 5 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a' ||
      text[2] > 'h' || text[3] < '1' || text[3] > '8')
    return "not a move in coordinates";
  int promotion = 0;
  if (n == 5) {
    const char *letters = "nbrq";
    const char *at = strchr(letters, text[4] | 0x20);
    if (!at || !text[4]) return "not a promotion piece";
    static const int pieces[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
    promotion = pieces[at - letters];
  }
  Square from = MakeSquare(text[0] - 'a' + 1, text[1] - '0'), to = MakeSquare(text[2] - 'a' + 1, text[3] - '0');
  if (!board[from] || (board[from] & 1) != sideToMove) return "no piece of the side to move there";
  MoveList list;
  GenerateMoves(list);
  const char *why = "not legal in this position";
  for (int i = 0; i < list.count; i++) {
    const Move &m = list.moves[i];
    if (m.from != from || CoordinateTarget(m) != to) continue;
    if (m.promotion && !promotion) why = "a promotion needs its piece (such as e7e8q)";
    else if (!m.promotion && promotion) why = "not a promotion";
    else if (!m.promotion || (m.promotion & promotion)) {
      move = m;
      why = nullptr;
      break;
    }
  }
  ReleaseMoveList(list);
  return why;
}

// Drops the notices printed so far.
void DropUciNotices() { ReadNotices(false); }

// Where the notice file ends now, for DropUciNoticesAfter.
long UciNoticeMark() { return notices ? (long)lseek(fileno(notices), 0, SEEK_CUR) : 0; }

// Drops the notices printed since `mark`, keeping those before it.
void DropUciNoticesAfter(long mark) {
  if (!notices) return;
  if (ftruncate(fileno(notices), mark) != 0 || lseek(fileno(notices), mark, SEEK_SET) != mark) ReadNotices(false);
}

// While held, a line sent leaves the notices waiting (the answer to "uci" goes out first).
void HoldUciNotices(bool hold) { holdingNotices = hold; }
