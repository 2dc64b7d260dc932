#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vb {

// The hashed half of a collection that keeps its entries in order of adding (the herd model's
// keyed collections, the scripting dictionary): each entry's position found by its key's hash.
// The entries are the owner's; a removed one stays at its position, dead, until the owner closes
// the gaps up and places its entries again, so that removing costs no more than a look-up.
//
// Open addressing, at most half full: a place is 0 when free, else the position + 1 in the low
// `bits` bits and the hash's other bits above, which rule out nearly every other key without
// reading its entry. The place count's exponent is kept in the first word of the places, so
// that a table is one pointer (none until the owner first places an entry).
class SlotTable {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    SlotTable() = default;
    SlotTable(const SlotTable &other)
    {
        if (other.m_words) {
            m_words = std::make_unique<std::uint32_t[]>(other.places() + 1);
            std::copy(other.m_words.get(), other.m_words.get() + other.places() + 1, m_words.get());
        }
    }
    SlotTable &operator=(const SlotTable &other)
    {
        if (this != &other)
            *this = SlotTable(other);
        return *this;
    }
    SlotTable(SlotTable &&) noexcept = default;
    SlotTable &operator=(SlotTable &&) noexcept = default;
    ~SlotTable() = default;

    // An empty table with room for that many positions (none kept for none), at least 16 places.
    static SlotTable withRoomFor(std::size_t positions)
    {
        SlotTable table;
        std::uint32_t bits = 4;
        while ((std::size_t{1} << bits) < 2 * positions)
            ++bits;
        table.m_words = std::make_unique<std::uint32_t[]>((std::size_t{1} << bits) + 1);
        table.m_words[0] = bits;
        return table;
    }

    bool made() const { return m_words != nullptr; }
    std::size_t places() const { return m_words ? std::size_t{1} << m_words[0] : 0; }
    // Whether the table can place that many positions and stay half full.
    bool roomFor(std::size_t positions) const { return 2 * positions <= places(); }

    // The first position with that hash that the owner's test takes; npos when none does.
    template <class Matches>
    std::size_t find(std::uint32_t hash, Matches matches) const
    {
        if (!m_words)
            return npos;
        const std::uint32_t *table = m_words.get() + 1;
        const std::uint32_t mask = static_cast<std::uint32_t>(places() - 1);
        for (std::uint32_t at = hash & mask; table[at] != 0; at = (at + 1) & mask) {
            const std::uint32_t held = table[at];
            if ((held & ~mask) == (hash & ~mask) && matches(std::size_t{(held & mask) - 1}))
                return (held & mask) - 1;
        }
        return npos;
    }

    // The position placed under its hash (the table has room for it).
    void place(std::uint32_t hash, std::size_t position)
    {
        std::uint32_t *table = m_words.get() + 1;
        const std::uint32_t mask = static_cast<std::uint32_t>(places() - 1);
        std::uint32_t at = hash & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = (hash & ~mask) | static_cast<std::uint32_t>(position + 1);
    }

    // Every place freed, then the first `positions` positions placed that the owner keeps, each
    // under the hash it gives.
    template <class Live, class HashOf>
    void placeAll(std::size_t positions, Live live, HashOf hashOf)
    {
        std::fill(m_words.get() + 1, m_words.get() + 1 + places(), std::uint32_t{0});
        for (std::size_t position = 0; position < positions; ++position)
            if (live(position))
                place(hashOf(position), position);
    }

    void reset() { m_words.reset(); }

private:
    std::unique_ptr<std::uint32_t[]> m_words; // the exponent, then the places
};
static_assert(sizeof(SlotTable) == sizeof(void *));

} // namespace vb
