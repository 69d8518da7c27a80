// The engine's input: whole command lines of any length, the lines read while a search runs and
// kept for the command loop, and the stop test that the search asks while it runs.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "search/search.h"
#include "shell/shell.h"

int searchAbandoned;

// Lines read while a search ran, in order, waiting for the command loop: the bytes from
// queueStart to queueEnd. `scannedTo` is where the stop test goes on looking.
static char queued[QUEUED_INPUT_SIZE];
static int queueStart, queueEnd, scannedTo;

static bool IsStandardInputReadable();
static int NextInputByte();
static bool IsLineWord(int at, const char *word);
static void DropQueuedLine(int at, int end);
static bool ScanQueuedLine(int at, int end);

static bool IsStandardInputReadable() {
  struct pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}

// Empties the queue of lines read during a search.
void ClearInputQueue() { queueStart = queueEnd = scannedTo = 0; }

// True when a byte waits in the queue.
bool IsLineQueued() { return queueStart < queueEnd; }

// True when a line (or the end) of standard input is waiting to be read, or a line read during
// a search waits in the queue.
bool IsInputWaiting() { return IsLineQueued() || IsStandardInputReadable(); }

// The next byte of input: from the queue while it holds any, else from standard input; EOF at
// the end of input.
static int NextInputByte() {
  if (queueStart < queueEnd) {
    int c = (unsigned char)queued[queueStart++];
    if (queueStart == queueEnd) ClearInputQueue();
    return c;
  }
  return getchar();
}

// Reads one whole line, with its line end, into line (INPUT_LINE_SIZE bytes); false at the end
// of input. A line longer than MAX_INPUT_LINE characters is read to its end, refused with one
// error line and skipped.
bool ReadInputLine(char *line) {
  for (;;) {
    int n = 0, c = NextInputByte();
    if (c == EOF) return false;
    long long length = 0;
    while (c != EOF) {
      if (n < MAX_INPUT_LINE + 1) line[n++] = (char)c;  // the line end finds room after the limit
      if (c == '\n') break;
      length++;
      c = NextInputByte();
    }
    line[n] = 0;
    if (length <= MAX_INPUT_LINE) return true;
    printf("Error (line too long): %lld characters\n", length);
  }
}

// The first word of the queued line that starts at `at` is `word`.
static bool IsLineWord(int at, const char *word) {
  while (at < queueEnd && (queued[at] == ' ' || queued[at] == '\t')) at++;
  int n = (int)strlen(word);
  if (at + n > queueEnd || memcmp(queued + at, word, n)) return false;
  char after = at + n < queueEnd ? queued[at + n] : '\n';
  return after == '\n' || after == ' ' || after == '\t' || after == '\r';
}

// Takes the queued line from `at` to `end` (past its line end) out of the queue.
static void DropQueuedLine(int at, int end) {
  memmove(queued + at, queued + end, queueEnd - end);
  queueEnd -= end - at;
  if (queueStart == queueEnd) ClearInputQueue();
}

// Commands that end the engine's own search at once without a move (no move may come after
// them), and then take effect.
static const char *const stopWords[] = {"force", "new",  "undo", "remove", "result",
                                        "edit",  "exit", "easy", "hard"};

// Obeys one line that came during the engine's own search: "?" (taken out) and "quit" end the
// search with its move, a stop word ends it without one, "post" and "nopost" change its
// thinking lines at once (taken out); every other line waits for the command loop. True when
// the search must end; false when the next line is to be looked at.
static bool ScanQueuedLine(int at, int end) {
  if (IsLineWord(at, "?")) {
    DropQueuedLine(at, end);
    return true;
  }
  if (IsLineWord(at, "post") || IsLineWord(at, "nopost")) {
    post = IsLineWord(at, "post");
    searchRequest.post = post != 0;
    DropQueuedLine(at, end);  // the next line now starts where this one did
    return false;
  }
  scannedTo = end;
  if (IsLineWord(at, "quit")) return true;
  for (const char *word : stopWords) {
    if (IsLineWord(at, word)) {
      searchAbandoned = 1;
      return true;
    }
  }
  return false;
}

// The shell's answer to the running search's "must I stop?". In analysis any waiting input ends
// the search. In a game the waiting input is read into the queue, a byte at a time while more is
// there, and each whole line not looked at yet is obeyed by ScanQueuedLine.
bool IsStopAsked() {
  if (analyzeMode) return IsInputWaiting();
  if (searchAbandoned) return true;
  while (queueEnd < QUEUED_INPUT_SIZE && IsStandardInputReadable()) {
    char c;
    if (read(0, &c, 1) != 1) break;
    queued[queueEnd++] = c;
  }
  for (;;) {
    const char *lineEnd = (const char *)memchr(queued + scannedTo, '\n', queueEnd - scannedTo);
    if (!lineEnd) return false;
    int end = (int)(lineEnd - queued) + 1;
    if (ScanQueuedLine(scannedTo, end)) return true;
  }
}

// A new search of the engine's own: the lines already queued are looked at again.
void StartStopTest() {
  searchAbandoned = 0;
  scannedTo = queueStart;
}
