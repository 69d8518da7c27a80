// The clock the searches read: the wall clock in milliseconds, or a test's clock that moves on by
// a fixed step at every reading.
#include "board/clock.h"

#include <sys/time.h>

#include <cstdint>

// A test's clock: every reading moves it on by a fixed step, so a search sees time pass at a
// rate the test chooses.
static bool fakeClock;
static int64_t fakeNowMs;
static int32_t fakeStepMs;

// Milliseconds (seconds * 1000 + milliseconds of the wall clock, or the test's clock), modulo 2^32.
int32_t NowMs() {
  if (fakeClock) {
    fakeNowMs += fakeStepMs;
    return (int32_t)(uint32_t)fakeNowMs;
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (int32_t)((uint32_t)tv.tv_sec * 1000u + (uint32_t)(tv.tv_usec / 1000));
}

double NowSecs() {
  if (fakeClock) return (double)fakeNowMs / 1000.0;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (double)tv.tv_sec + (double)(tv.tv_usec / 1000) / 1000.0;
}

// From now on the clock starts at startMs and every reading moves it on by msPerReading.
void UseFakeClock(int32_t startMs, int32_t msPerReading) {
  fakeClock = true;
  fakeNowMs = startMs;
  fakeStepMs = msPerReading;
}

void UseWallClock() { fakeClock = false; }
