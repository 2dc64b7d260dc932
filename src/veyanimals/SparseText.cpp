#include "veyanimals/SparseText.h"

namespace veyanimals {

namespace {

// Far more distinct short texts than any herd's codes, few enough that a full pool (with its
// table, about 0.5 MB) costs nothing to speak of.
constexpr int kProcessPoolCapacity = 4096;

// A short text's code units side by side: with its length, the text itself.
std::uint64_t packedUnits(QStringView text)
{
    std::uint64_t units = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        units |= std::uint64_t(text.at(i).unicode()) << (16 * i);
    return units;
}

std::size_t poolSlotCount(int capacity)
{
    std::size_t count = 16;
    while (count < 2 * static_cast<std::size_t>(capacity))
        count *= 2;
    return count;
}

} // namespace

struct ShortTextPool::Entry {
    std::uint64_t units;
    qsizetype length;
    QString text;
};

ShortTextPool::ShortTextPool(int capacity)
    : m_capacity(capacity), m_mask(poolSlotCount(capacity) - 1),
      m_slots(std::make_unique<std::unique_ptr<const Entry>[]>(m_mask + 1))
{
}

ShortTextPool::~ShortTextPool() = default;

ShortTextPool &ShortTextPool::process()
{
    static ShortTextPool *const pool = new ShortTextPool(kProcessPoolCapacity);
    return *pool;
}

const QString *ShortTextPool::shared(QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0 || length > kLongest)
        return nullptr;
    const std::uint64_t units = packedUnits(text);
    std::size_t at = ((units + std::uint64_t(length)) * 0x9E3779B97F4A7C15ULL >> 32) & m_mask;
    // A text is found before the first free slot from its own (no entry ever goes), and is
    // added in that slot; the table is never more than half full, so the walk ends.
    for (;; at = (at + 1) & m_mask) {
        const Entry *entry = m_slots[at].get();
        if (!entry) {
            if (m_size >= m_capacity)
                return nullptr;
            m_slots[at] = std::make_unique<const Entry>(Entry{units, length, text.toString()});
            ++m_size;
            return &m_slots[at]->text;
        }
        if (entry->units == units && entry->length == length)
            return &entry->text;
    }
}

std::uintptr_t SparseText::copiedBits() const
{
    if (const QString *own = owned())
        return reinterpret_cast<std::uintptr_t>(new QString(*own));
    return m_bits;
}

void SparseText::assign(const QString &text)
{
    if (text.isEmpty()) {
        release();
        return;
    }
    if (text.size() <= ShortTextPool::kLongest) {
        if (const QString *shared = ShortTextPool::process().shared(text)) {
            // text may be the one this held: it is not read again.
            release();
            m_bits = reinterpret_cast<std::uintptr_t>(shared) | kPooled;
            return;
        }
    }
    if (QString *own = owned())
        *own = text;
    else
        m_bits = reinterpret_cast<std::uintptr_t>(new QString(text));
}

} // namespace veyanimals
