// The engine's input: whole command lines of any length, the lines read while a search runs and
// kept for the command loop, and the stop test that the search asks while it runs.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"

int searchAbandoned;

// Lines read while a search ran, in order, waiting for the command loop: the bytes from
// queueStart to queueEnd. `scannedTo` is where the stop test goes on looking.
static char queued[QUEUED_INPUT_SIZE];
static int queueStart, queueEnd, scannedTo;
static bool inputClosed;       // a search met the end of standard input
static bool skippingLongLine;  // the rest of a line too long for the queue is being dropped

static bool IsStandardInputReadable();
static int NextInputByte();
static void DropQueuedLine(int at, int end);
static void ReadWaitingBytes();
static LineVerdict JudgeXboardLine(const char *line, int length);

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

// The line of `length` characters (its line end included) starts with the word `word`.
bool IsFirstWord(const char *line, int length, const char *word) {
  int at = 0;
  while (at < length && (line[at] == ' ' || line[at] == '\t')) at++;
  int n = (int)strlen(word);
  if (at + n > length || memcmp(line + at, word, n)) return false;
  char after = at + n < length ? line[at + n] : '\n';
  return after == '\n' || after == ' ' || after == '\t' || after == '\r';
}

// The decimal number after the first word of a line ("time 6000" gives 6000), held within 64
// bits (DecimalValue); false, leaving the value, when the second word does not start with one.
bool NumberAfterFirstWord(const char *line, int64_t *value) {
  const char *blanks = " \t\r\n\f\v";
  const char *at = line + strspn(line, blanks);
  at += strcspn(at, blanks);
  const char *end;
  int64_t v = DecimalValue(at, &end);
  if (end == at) return false;
  *value = v;
  return true;
}

// Takes the queued line from `at` to `end` (past its line end) out of the queue.
static void DropQueuedLine(int at, int end) {
  memmove(queued + at, queued + end, queueEnd - end);
  queueEnd -= end - at;
  if (queueStart == queueEnd) ClearInputQueue();
}

// Reads the waiting input into the queue, a byte at a time while more is there. The end of
// input is noted; the rest of a line that does not fit into the queue is dropped with an error
// line, so that the lines after it can still be read.
static void ReadWaitingBytes() {
  while (IsStandardInputReadable()) {
    if (queueEnd == QUEUED_INPUT_SIZE) {
      if (memchr(queued + scannedTo, '\n', queueEnd - scannedTo)) return;  // whole lines wait first
      printf("Error (line too long): more than %d characters\n", queueEnd - scannedTo);
      queueEnd = scannedTo;
      skippingLongLine = true;
    }
    char c;
    if (read(0, &c, 1) != 1) {
      inputClosed = true;
      return;
    }
    if (skippingLongLine) {
      skippingLongLine = c != '\n';
      continue;
    }
    queued[queueEnd++] = c;
  }
}

// True once the end of standard input was met while a search read it.
bool IsInputClosed() { return inputClosed; }

// True when input (or its end) comes within the given milliseconds.
bool IsInputComing(int milliseconds) {
  struct pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, milliseconds) > 0;
}

// Waits until input (or its end) is there to be read.
void WaitForInput() {
  struct pollfd fd = {0, POLLIN, 0};
  poll(&fd, 1, -1);
}

// Reads the waiting input into the queue and hands each whole line not looked at yet to
// `judge`, which keeps it for later or takes it out, and may end the search. True when a line
// asked for the end of the search.
bool ScanWaitingLines(LineVerdict (*judge)(const char *line, int length)) {
  ReadWaitingBytes();
  for (;;) {
    const char *lineEnd = (const char *)memchr(queued + scannedTo, '\n', queueEnd - scannedTo);
    if (!lineEnd) return false;
    int at = scannedTo, end = (int)(lineEnd - queued) + 1;
    LineVerdict verdict = judge(queued + at, end - at);
    if (verdict == LINE_DROP || verdict == LINE_DROP_AND_STOP)
      DropQueuedLine(at, end);  // the next line now starts where this one did
    else
      scannedTo = end;
    if (verdict == LINE_KEEP_AND_STOP || verdict == LINE_DROP_AND_STOP) return true;
  }
}

// Puts a line (with its line end) at the end of the queue, where the command loop reads it
// next; a line that does not fit is dropped.
void KeepInputLine(const char *line) {
  int n = (int)strlen(line);
  if (queueEnd + n > QUEUED_INPUT_SIZE) return;
  memcpy(queued + queueEnd, line, n);
  queueEnd += n;
}

// Commands that end the engine's own search at once without a move (no move may come after
// them), and then take effect.
static const char *const stopWords[] = {"force", "new",  "undo", "remove", "result",
                                        "edit",  "exit", "easy", "hard"};

// Obeys one line that came during the engine's own search: "?" (taken out) and "quit" end the
// search with its move, a stop word ends it without one, "post" and "nopost" change its
// thinking lines at once (taken out); every other line waits for the command loop.
static LineVerdict JudgeXboardLine(const char *line, int length) {
  if (IsFirstWord(line, length, "?")) return LINE_DROP_AND_STOP;
  if (IsFirstWord(line, length, "post") || IsFirstWord(line, length, "nopost")) {
    post = IsFirstWord(line, length, "post");
    searchRequest.post = post != 0;
    return LINE_DROP;
  }
  if (IsFirstWord(line, length, "quit")) return LINE_KEEP_AND_STOP;
  for (const char *word : stopWords) {
    if (IsFirstWord(line, length, word)) {
      searchAbandoned = 1;
      return LINE_KEEP_AND_STOP;
    }
  }
  return LINE_KEEP;
}

// The shell's answer to the running search's "must I stop?". In analysis any waiting input ends
// the search. In a game the waiting input is read into the queue and each whole line not looked
// at yet is obeyed by JudgeXboardLine (by JudgePonderLine while the engine ponders).
bool IsStopAsked() {
  if (analyzeMode) return IsInputWaiting();
  if (searchAbandoned) return true;
  if (IsPonderWaiting()) return ScanWaitingLines(JudgePonderLine);
  return ScanWaitingLines(JudgeXboardLine);
}

// A new search of the engine's own: the lines already queued are looked at again.
void StartStopTest() {
  searchAbandoned = 0;
  scannedTo = queueStart;
}

// Reads up to the first command line that is not blank (blank ones are dropped): true when it
// is "uci", and the UCI front end takes over; otherwise the line goes back to the queue, where
// the xboard loop reads it first. False at the end of input as well.
bool IsFirstCommandUci() {
  static char line[INPUT_LINE_SIZE];
  while (ReadInputLine(line)) {
    if (!line[strspn(line, " \t\r\n")]) continue;
    if (IsFirstWord(line, (int)strlen(line), "uci")) return true;
    KeepInputLine(line);
    return false;
  }
  return false;
}
