// The one way out for conditions the engine cannot go on from, such as memory that cannot be had.
#pragma once

// operations
[[noreturn]] void FatalError(const char *message);
