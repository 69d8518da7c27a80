// The clock the searches read: the wall clock, or a test's clock that moves on by a fixed step at
// every reading.
#pragma once

// includes
#include <cstdint>

// operations
int32_t NowMs();
double NowSecs();
void UseFakeClock(int32_t startMs, int32_t msPerReading);
void UseWallClock();
