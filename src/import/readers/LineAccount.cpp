/*
 * Keeps one fate for each line of a file, so that a line nobody accounted for can be found. The
 * number of lines is fixed when the account is made, marks then raise a line's fate, and
 * firstUnaccounted reports the first line left without one. Line numbers start at 1 and are stored
 * one lower.
 */
#include "import/readers/LineAccount.h"

#include "import/readers/TextLines.h"

#include <algorithm>

namespace import::readers {

LineAccount LineAccount::forBytes(QByteArrayView bytes)
{
    qsizetype at = textStart(bytes).at, lines = 0;
    while (at < bytes.size()) {
        ++lines;
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n')
            ++at;
        // CR LF is stepped over as one end, so it does not count an extra empty line.
        if (at < bytes.size())
            at += bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    }
    return LineAccount(lines);
}

void LineAccount::mark(std::int32_t lineNumber, Fate fate)
{
    if (lineNumber < 1 || lineNumber > size()) {
        m_outside = true;
        return;
    }
    Fate &held = m_fates[static_cast<std::size_t>(lineNumber - 1)];
    held = std::max(held, fate);
}

void LineAccount::namedFrom(std::int32_t first, std::int32_t last)
{
    // The range is clipped to the file, so one reaching past it does not set m_outside as a single
    // mark would.
    for (std::int32_t line = std::max(first, 1); line <= last && line <= size(); ++line)
        named(line);
}

void LineAccount::refusedWhole()
{
    // Written directly, since mark would leave a kept line as Kept.
    for (Fate &held : m_fates)
        if (held != Fate::ByRule)
            held = Fate::Named;
}

LineAccount::Fate LineAccount::fate(std::int32_t lineNumber) const
{
    if (lineNumber < 1 || lineNumber > size())
        return Fate::None;
    return m_fates[static_cast<std::size_t>(lineNumber - 1)];
}

std::optional<std::int32_t> LineAccount::firstUnaccounted() const
{
    const auto none = std::find(m_fates.begin(), m_fates.end(), Fate::None);
    if (none == m_fates.end())
        return std::nullopt;
    return static_cast<std::int32_t>(none - m_fates.begin()) + 1;
}

} // namespace import::readers
