// The draw rules both styles apply inside a search: the fifty-move rule and repetition.
#pragma once

// operations
bool IsDrawn(int rootPly);
