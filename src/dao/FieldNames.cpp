#include "dao/FieldNames.h"

#include <QChar>
#include <QVarLengthArray>
#include <algorithm>

namespace dao {

namespace {

constexpr std::uint64_t kHighBits = 0xff80ff80ff80ff80u; // a character past ASCII
constexpr std::uint64_t kCaseBits = 0x0020002000200020u; // ASCII letters fold to small letters
constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15u;

std::uint64_t mixIn(std::uint64_t hash, std::uint64_t word) { return (hash ^ word) * kMultiplier; }

// Up to four UTF-16 units from at, in the lanes of a word (the lanes past count zero).
std::uint64_t blockAt(const char16_t *at, qsizetype count)
{
    std::uint64_t block = 0;
    if (count >= 4) {
        std::memcpy(&block, at, sizeof block);
        return block;
    }
    for (qsizetype i = 0; i < count; ++i)
        block |= static_cast<std::uint64_t>(at[i]) << (16 * i);
    return block;
}

// A hash of a text already folded, ASCII units plain: its size and its first and last four
// units, each of ASCII with its small-letter bit set. Field names differ within those.
std::uint32_t plainHash(const char16_t *units, qsizetype size)
{
    const qsizetype count = std::min<qsizetype>(size, 4);
    const std::uint64_t lanes = count == 0 ? 0 : kCaseBits >> (16 * (4 - count)); // no shift by 64
    const std::uint64_t first = blockAt(units, count) | lanes;
    const std::uint64_t last = blockAt(units + size - count, count) | lanes;
    return static_cast<std::uint32_t>(mixIn(mixIn(mixIn(0, static_cast<std::uint64_t>(size)), first), last) >> 32);
}

} // namespace

// Names that compare equal without regard to case are the same once each unit is folded (a fold
// keeps a character's plane, so their sizes agree): a name whose hashed units are ASCII is
// hashed as it stands, any other is folded first, through the compare's own folding.
std::uint32_t FieldNames::foldedHash(QStringView name)
{
    const char16_t *units = name.utf16();
    const qsizetype size = name.size();
    const qsizetype count = std::min<qsizetype>(size, 4);
    if (!((blockAt(units, count) | blockAt(units + size - count, count)) & kHighBits))
        return plainHash(units, size);
    QVarLengthArray<char16_t, 64> folded;
    for (qsizetype at = 0; at < size;) {
        char32_t c = units[at++];
        if (QChar::isHighSurrogate(c) && at < size && QChar::isLowSurrogate(units[at]))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), units[at++]);
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar::highSurrogate(c));
            folded.append(QChar::lowSurrogate(c));
        } else {
            folded.append(c < 0x80 ? static_cast<char16_t>(c | 0x20) : static_cast<char16_t>(c));
        }
    }
    return plainHash(folded.constData(), folded.size());
}

void FieldNames::index(const std::vector<FieldInfo> &fields)
{
    size_t size = 8;
    while (size < 2 * fields.size())
        size *= 2;
    m_slots.assign(size, Slot{});
    m_text.clear();
    const size_t mask = size - 1;
    // In field order: fields named alike lie along one probe in that order, the first nearest.
    for (size_t f = 0; f < fields.size(); ++f) {
        const QString &name = fields[f].name;
        const std::uint32_t hash = foldedHash(name);
        size_t at = hash & mask;
        while (m_slots[at].field >= 0)
            at = (at + 1) & mask;
        m_slots[at] = {static_cast<int>(f), hash, static_cast<std::uint32_t>(m_text.size()),
                       static_cast<std::uint32_t>(name.size())};
        m_text.insert(m_text.end(), name.utf16(), name.utf16() + name.size());
    }
}

int FieldNames::findFrom(std::uint32_t hash, QStringView name) const
{
    const size_t mask = m_slots.size() - 1;
    int alike = -1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_slots[at];
        if (slot.field < 0)
            return alike;
        if (slot.hash != hash)
            continue;
        const QStringView candidate = nameOf(slot);
        if (sameText(candidate, name))
            return slot.field;
        if (alike < 0 && candidate.compare(name, Qt::CaseInsensitive) == 0)
            alike = slot.field;
    }
}

} // namespace dao
