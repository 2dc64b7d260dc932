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
      m_slots(std::make_unique<std::atomic<const Entry *>[]>(m_mask + 1))
{
}

ShortTextPool::~ShortTextPool()
{
    for (std::size_t i = 0; i <= m_mask; ++i)
        delete m_slots[i].load(std::memory_order_relaxed);
}

ShortTextPool &ShortTextPool::process()
{
    static ShortTextPool *const pool = new ShortTextPool(kProcessPoolCapacity);
    return *pool;
}

bool ShortTextPool::reserve()
{
    if (m_size.load(std::memory_order_relaxed) >= m_capacity)
        return false;
    if (m_size.fetch_add(1, std::memory_order_relaxed) < m_capacity)
        return true;
    m_size.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

const QString *ShortTextPool::shared(QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0 || length > kLongest)
        return nullptr;
    const std::uint64_t units = packedUnits(text);
    std::size_t at = ((units + std::uint64_t(length)) * 0x9E3779B97F4A7C15ULL >> 32) & m_mask;
    std::unique_ptr<Entry> made;
    // A text is found before the first free slot from its own (no entry ever goes), and is
    // added in that slot; the table is never more than half full, so the walk ends.
    for (;; at = (at + 1) & m_mask) {
        const Entry *entry = m_slots[at].load(std::memory_order_acquire);
        if (!entry) {
            if (!made) {
                if (!reserve())
                    return nullptr;
                made.reset(new Entry{units, length, text.toString()});
            }
            if (m_slots[at].compare_exchange_strong(entry, made.get(), std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
                return &made.release()->text;
            // Another thread took the slot first; entry is now its text, which may be this one.
        }
        if (entry->units == units && entry->length == length) {
            if (made)
                m_size.fetch_sub(1, std::memory_order_relaxed);
            return &entry->text;
        }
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
