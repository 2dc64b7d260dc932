#pragma once

// The checks every reader's fuzz target makes of what the reader did with the input's lines: each
// line, counted apart from the reader's own splitting, was kept, named or passed over by the
// format's rule; each line named has a note saying why; no mark names a line the input does not
// have; and a read refused whole keeps no line, for it stores nothing.

#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"

#include <cstdint>
#include <set>

// The lines the notes of a read name, each with a reason.
using NotedLines = std::set<std::int32_t>;

inline void addNotedLines(NotedLines &noted, const import::readers::ReaderRejects &notes)
{
    for (const import::readers::ReaderReject &note : notes) {
        if (note.reason.isEmpty())
            __builtin_trap(); // a note that says nothing
        noted.insert(note.lineNumber);
    }
}

inline NotedLines notedLines(const import::readers::ReaderRejects &notes)
{
    NotedLines noted;
    addNotedLines(noted, notes);
    return noted;
}

// Every line has a fate.
inline void requireEveryLineHasAFate(const import::readers::LineAccount &account)
{
    if (account.firstUnaccounted() || account.markedOutside())
        __builtin_trap(); // a line dropped without a word, or a mark for a line the file lacks
}

// Every line has a fate, and each named one a note.
inline void requireEveryLineAccounted(const import::readers::LineAccount &account, const NotedLines &noted)
{
    requireEveryLineHasAFate(account);
    for (std::int32_t line = 1; line <= account.size(); ++line)
        if (account.fate(line) == import::readers::LineAccount::Fate::Named && !noted.count(line))
            __builtin_trap(); // a line named with no note saying why
}

// A read that ended refused (an error the run ends with) stores nothing: the refusal names the
// file, so every line is named or passed over by the format's rule, and none counts kept.
inline void requireRefusedReadAccounted(const import::readers::LineAccount &account)
{
    if (account.markedOutside())
        __builtin_trap();
    for (std::int32_t line = 1; line <= account.size(); ++line) {
        const auto fate = account.fate(line);
        if (fate == import::readers::LineAccount::Fate::Kept || fate == import::readers::LineAccount::Fate::None)
            __builtin_trap(); // a line of a refused read counted kept, or with no fate
    }
}
