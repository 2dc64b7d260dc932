#pragma once

// The check every reader's fuzz target makes of what the reader did with the input's lines: each
// line, counted apart from the reader's own splitting, was kept, named or passed over by the
// format's rule, and no mark names a line the input does not have.

#include "import/readers/LineAccount.h"

inline void requireEveryLineAccounted(const import::readers::LineAccount &account)
{
    if (account.firstUnaccounted() || account.markedOutside())
        __builtin_trap(); // a line dropped without a word, or a mark for a line the file lacks
}
