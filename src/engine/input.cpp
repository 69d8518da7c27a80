// The engine's input: whole command lines of any length, the lines read while a search runs and
// kept for the command loop, and the stop test that the search asks while it runs.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/clock.h"
#include "board/fatal.h"
#include "engine/input.h"
#include "settings/settings.h"

char inputLine[INPUT_LINE_SIZE];
static int32_t lineReadMs;  // the clock when the last line was read whole
int searchAbandoned;

// Lines read while a search ran, in order, waiting for the command loop: the bytes from
// queueStart to queueEnd of a buffer of queueCapacity bytes, which grows so that every line
// that came fits whole. `scannedTo` is where the stop test goes on looking; the last
// `tailLength` bytes are a line whose end has not come yet.
static char *queued;
static int queueCapacity, queueStart, queueEnd, scannedTo, tailLength;
static bool inputClosed;        // a search met the end of standard input
static bool skippingLongLine;   // the rest of a line longer than MAX_INPUT_LINE is being dropped
static long long skippedLength; // the characters of that line so far
// Bytes a search took from standard input that are not in the queue yet: chunkAt to chunkEnd.
static char chunk[INPUT_CHUNK_SIZE];
static int chunkAt, chunkEnd;

static bool IsStandardInputReadable();
static int NextInputByte();
static void MakeQueueRoom(int bytes);
static void DropQueuedLine(int at, int end);
static bool QueueByte(char c);
static bool QueueWaitingLine();

static bool IsStandardInputReadable() {
  struct pollfd fd = {0, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}

// Empties the queue of lines read during a search.
void ClearInputQueue() { queueStart = queueEnd = scannedTo = tailLength = 0; }

// True when a byte read during a search waits in the queue or after it.
bool IsLineQueued() { return queueStart < queueEnd || chunkAt < chunkEnd; }

// True when a line (or the end) of standard input is waiting to be read, or a line read during
// a search waits in the queue.
bool IsInputWaiting() { return IsLineQueued() || IsStandardInputReadable(); }

// The next byte of input: from the queue while it holds any, then the bytes a search read
// after it, else from standard input; EOF at the end of input.
static int NextInputByte() {
  if (queueStart < queueEnd) {
    int c = (unsigned char)queued[queueStart++];
    if (queueStart == queueEnd) ClearInputQueue();
    return c;
  }
  if (chunkAt < chunkEnd) return (unsigned char)chunk[chunkAt++];
  return getchar();
}

// Reads one whole line, with its line end, into line (INPUT_LINE_SIZE bytes); false at the end
// of input. A line longer than MAX_INPUT_LINE characters is read to its end, refused with one
// error line and skipped.
bool ReadInputLine(char *line) {
  for (;;) {
    int n = 0;
    long long length = 0;
    if (skippingLongLine && queueStart == queueEnd) {  // the rest of a line a search began to skip
      n = MAX_INPUT_LINE + 1;
      length = skippedLength;
      skippingLongLine = false;
    }
    int c = NextInputByte();
    if (c == EOF && length == 0) return false;
    while (c != EOF) {
      if (n < MAX_INPUT_LINE + 1) line[n++] = (char)c;  // the line end finds room after the limit
      if (c == '\n') break;
      length++;
      c = NextInputByte();
    }
    line[n] = 0;
    lineReadMs = NowMs();
    if (length <= MAX_INPUT_LINE) return true;
    printf("Error (line too long): %lld characters\n", length);
  }
}

// The clock reading when ReadInputLine last gave a line: the arrival of a command, from which
// the time of the move it asks for counts.
int32_t LastLineReadMs() { return lineReadMs; }

// The line of `length` characters (its line end included) starts with the word `word`.
bool IsFirstWord(const char *line, int length, const char *word) {
  int at = 0;
  while (at < length && (line[at] == ' ' || line[at] == '\t')) at++;
  int n = (int)strlen(word);
  if (at + n > length || memcmp(line + at, word, n)) return false;
  char after = at + n < length ? line[at + n] : '\n';
  return after == '\n' || after == ' ' || after == '\t' || after == '\r';
}

// Makes room for `bytes` more at the end of the queue: the bytes already read by the command
// loop go first, then the buffer grows. Memory that cannot be had ends the process.
static void MakeQueueRoom(int bytes) {
  if (queueEnd + bytes <= queueCapacity) return;
  if (queueStart > 0) {
    memmove(queued, queued + queueStart, queueEnd - queueStart);
    queueEnd -= queueStart;
    scannedTo = scannedTo > queueStart ? scannedTo - queueStart : 0;
    queueStart = 0;
    if (queueEnd + bytes <= queueCapacity) return;
  }
  long long capacity = queueCapacity ? queueCapacity : QUEUED_INPUT_SIZE;
  while (capacity < (long long)queueEnd + bytes) capacity *= 2;
  char *grown = capacity <= MAX_QUEUED_INPUT ? (char *)realloc(queued, capacity) : nullptr;
  if (!grown) FatalError("no memory for the input that came during a search");
  queued = grown;
  queueCapacity = (int)capacity;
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

// Puts one byte that came during a search at the end of the queue; true when it ended a line.
// A line that grows beyond MAX_INPUT_LINE characters leaves the queue and is skipped to its
// end, where it is refused with one error line that gives its length; the lines around it stay.
static bool QueueByte(char c) {
  if (skippingLongLine) {
    if (c != '\n') {
      skippedLength++;
      return false;
    }
    skippingLongLine = false;
    printf("Error (line too long): %lld characters\n", skippedLength);
    return true;
  }
  if (c != '\n' && tailLength == MAX_INPUT_LINE) {
    queueEnd -= tailLength;
    tailLength = 0;
    if (queueStart == queueEnd) ClearInputQueue();
    skippingLongLine = true;
    skippedLength = MAX_INPUT_LINE + 1;
    return false;
  }
  MakeQueueRoom(1);
  queued[queueEnd++] = c;
  tailLength = c == '\n' ? 0 : tailLength + 1;
  return c == '\n';
}

// Moves the waiting input into the queue up to the end of its next line, so that each line is
// judged before a later one is refused; true when a line ended, false when the waiting input
// ran out first. The end of input is noted.
static bool QueueWaitingLine() {
  for (;;) {
    if (chunkAt == chunkEnd) {
      if (!IsStandardInputReadable()) return false;
      ssize_t got = read(0, chunk, sizeof chunk);
      if (got <= 0) {
        inputClosed = true;
        return false;
      }
      chunkAt = 0;
      chunkEnd = (int)got;
    }
    if (QueueByte(chunk[chunkAt++])) return true;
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
  for (;;) {
    while (scannedTo < queueEnd) {
      const char *lineEnd = (const char *)memchr(queued + scannedTo, '\n', queueEnd - scannedTo);
      if (!lineEnd) break;
      int at = scannedTo, end = (int)(lineEnd - queued) + 1;
      LineVerdict verdict = judge(queued + at, end - at);
      if (verdict == LINE_DROP || verdict == LINE_DROP_AND_STOP)
        DropQueuedLine(at, end);  // the next line now starts where this one did
      else
        scannedTo = end;
      if (verdict == LINE_KEEP_AND_STOP || verdict == LINE_DROP_AND_STOP) return true;
    }
    if (!QueueWaitingLine()) return false;
  }
}

// Puts a line (with its line end) at the end of the queue, where the command loop reads it
// next.
void KeepInputLine(const char *line) {
  int n = (int)strlen(line);
  if (n == 0) return;
  MakeQueueRoom(n);
  memcpy(queued + queueEnd, line, n);
  queueEnd += n;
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
