#pragma once

// What became of each line of a file a reader was given. A line is kept (stored, or handed to the
// commit), named (in the notes or the refusal: rejected, passed over, merged into another line's
// record), or passed over by the format's own rule (a blank line, a heading, a comment). A line
// none of these is one the reader dropped without a word: the fuzz targets and the readers' tests
// hold every reader to leaving none. A reader fills it only when its caller gives one, so a run
// pays one test of a pointer a line.

#include "vb/VbError.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace import::readers {

class LineAccount {
public:
    // Ordered: a line given two fates keeps the later in this order (a kept line that also has a
    // note stays kept).
    enum class Fate : std::uint8_t { None, ByRule, Named, Kept };

    LineAccount() = default;
    // For a file of that many lines (1 to lines); a mark past them is counted as out of range.
    explicit LineAccount(qsizetype lines) : m_fates(static_cast<std::size_t>(lines), Fate::None) {}
    // As many lines as the file's bytes hold, counted apart from the readers' own splitting: the
    // byte-order marks its decoding drops are no line (textStart); CR, CR LF and LF each end one;
    // a last line without an end is one.
    static LineAccount forBytes(QByteArrayView bytes);

    void kept(std::int32_t lineNumber) { mark(lineNumber, Fate::Kept); }
    void named(std::int32_t lineNumber) { mark(lineNumber, Fate::Named); }
    void byRule(std::int32_t lineNumber) { mark(lineNumber, Fate::ByRule); }
    // A line kept, then given up for a later line's record: named.
    void retracted(std::int32_t lineNumber)
    {
        if (lineNumber >= 1 && lineNumber <= size())
            m_fates[static_cast<std::size_t>(lineNumber - 1)] = Fate::Named;
        else
            m_outside = true;
    }
    // Every line from first to last (1-based, both included) so passed over: what follows a
    // refusal is never looked at.
    void namedFrom(std::int32_t first, std::int32_t last);
    // A read refused whole stores nothing: its refusal names every line, those it had kept too
    // (a line passed over by the format's rule stays so).
    void refusedWhole();

    qsizetype size() const { return static_cast<qsizetype>(m_fates.size()); }
    Fate fate(std::int32_t lineNumber) const;
    // The first line with no fate; nothing when every line has one.
    std::optional<std::int32_t> firstUnaccounted() const;
    // A mark for a line the file does not have (0, negative, or past the last).
    bool markedOutside() const { return m_outside; }

private:
    void mark(std::int32_t lineNumber, Fate fate);

    std::vector<Fate> m_fates;
    bool m_outside = false;
};

// Marks on an account the caller may not have given.
inline void keptLine(LineAccount *account, std::int32_t lineNumber)
{
    if (account)
        account->kept(lineNumber);
}
inline void namedLine(LineAccount *account, std::int32_t lineNumber)
{
    if (account)
        account->named(lineNumber);
}
inline void lineByRule(LineAccount *account, std::int32_t lineNumber)
{
    if (account)
        account->byRule(lineNumber);
}
inline void refusedWhole(LineAccount *account)
{
    if (account)
        account->refusedWhole();
}

// The read run; where an error ends it (the run's refusal), every line is named, those kept before
// it too, for a refused read stores nothing, and the error goes on.
template <typename Read>
decltype(auto) refusedWholeOnError(LineAccount *account, Read &&read)
{
    try {
        return std::forward<Read>(read)();
    } catch (const vb::VbError &) {
        refusedWhole(account);
        throw;
    }
}

} // namespace import::readers
