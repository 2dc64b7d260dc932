/*
 * Looks up keys by hash while keeping them at numbered positions in the order they were added.
 * Keys, hashes and live marks are parallel lists sharing one position, and the slot table leads
 * from a hash to a position. Removing only marks a position dead, so the others keep their numbers
 * until compact closes the gaps and renumbers them.
 */
#include "vb/Dictionary.h"
#include "vb/Shortcuts.h"

#include <QHash>
#include <algorithm>

namespace vb {

namespace {
enum KeyKind { EmptyKey, NullKey, NumberKey, BooleanKey, DateKey, TextKey };
}

// Number types share one kind, so equal values meet whatever their type, while a date with serial
// 1 and the number 1 stay different keys. Text mode folds case here, so later comparisons can be
// exact.
DictionaryKey dictionaryKey(const Variant &key, CompareMode mode)
{
    DictionaryKey id;
    switch (key.type()) {
    case VarType::Empty: id.kind = EmptyKey; break;
    case VarType::Null: id.kind = NullKey; break;
    case VarType::Boolean:
        id.kind = BooleanKey;
        id.number = key.toDouble();
        break;
    case VarType::Date:
        id.kind = DateKey;
        id.number = key.toDate().serial;
        break;
    case VarType::String:
        id.kind = TextKey;
        id.text = mode == CompareMode::Text ? key.stringValue().toCaseFolded() : key.stringValue();
        break;
    default:
        id.kind = NumberKey;
        id.number = key.toDouble();
        break;
    }
    if (id.number == 0)
        id.number = 0; // one key for 0 and -0
    return id;
}

std::uint32_t dictionaryHash(const DictionaryKey &key)
{
    const std::size_t hash = qHashMulti(0, key.kind, key.number, key.text);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t DictionaryIndex::find(const DictionaryKey &key) const { return find(key, dictionaryHash(key)); }

std::size_t DictionaryIndex::find(const DictionaryKey &key, std::uint32_t hash) const
{
    if (liveCount() == 0)
        return npos;
    static const bool hashed = shortcutOn("keyed-table");
    if (!hashed) { // the long way, for a benchmark: every key compared
        for (std::size_t position = 0; position < m_keys.size(); ++position)
            if (m_live[position] && m_keys[position] == key)
                return position;
        return npos;
    }
    // Removed positions stay in the table until it is refilled, so the live mark must be checked;
    // the full key comparison comes last because it costs most.
    return m_table.find(hash, [&](std::size_t position) {
        return m_live[position] && m_hashes[position] == hash && m_keys[position] == key;
    });
}

bool DictionaryIndex::append(DictionaryKey key)
{
    const std::uint32_t hash = dictionaryHash(key);
    // A key already present is refused and nothing changes.
    if (find(key, hash) != npos)
        return false;
    // What may fail is made first, so that a failure leaves the index as it was.
    const bool grow = !m_table.roomFor(m_keys.size() + 1);
    SlotTable grown;
    if (grow)
        grown = SlotTable::withRoomFor(m_keys.size() + 1);
    // Doubling the capacity (8, 16, 32) spares a reallocation on each append, and the three
    // additions below then need no memory for the lists.
    const auto roomForOneMore = [](auto &list) {
        if (list.size() == list.capacity())
            list.reserve(std::max<std::size_t>(8, 2 * list.capacity()));
    };
    roomForOneMore(m_keys);
    roomForOneMore(m_hashes);
    roomForOneMore(m_live);
    m_keys.push_back(std::move(key));
    m_hashes.push_back(hash);
    m_live.push_back(true);
    if (grow) {
        // The new key is already in the lists, so refilling the larger table places it too.
        m_table = std::move(grown);
        placeAll();
    } else {
        m_table.place(hash, m_keys.size() - 1);
    }
    return true;
}

void DictionaryIndex::reserve(std::size_t positions)
{
    m_keys.reserve(positions);
    m_hashes.reserve(positions);
    m_live.reserve(positions);
    if (m_table.made() && m_table.roomFor(positions))
        return;
    // Never sized below the positions already held, even when fewer are asked for.
    m_table = SlotTable::withRoomFor(std::max(positions, m_keys.size()));
    placeAll();
}

// The position must be live, or it would be counted twice. True tells the caller that over half
// the positions are dead: of 4, the third removal gives 6 > 4.
bool DictionaryIndex::remove(std::size_t position)
{
    m_keys[position] = DictionaryKey();
    m_live[position] = false;
    ++m_removed;
    return m_removed * 2 > m_keys.size();
}

void DictionaryIndex::compact()
{
    std::size_t kept = 0;
    for (std::size_t at = 0; at < m_keys.size(); ++at) {
        if (!m_live[at])
            continue;
        // Keys only move down, so none still to be read is overwritten; the test avoids moving a
        // key onto itself.
        if (kept != at) {
            m_keys[kept] = std::move(m_keys[at]);
            m_hashes[kept] = m_hashes[at];
        }
        ++kept;
    }
    m_keys.resize(kept);
    m_hashes.resize(kept);
    m_live.assign(kept, true);
    m_removed = 0;
    // The table still holds the old positions and must be refilled; the stored hashes save working
    // them out again.
    placeAll();
}

void DictionaryIndex::clear()
{
    m_keys.clear();
    m_hashes.clear();
    m_live.clear();
    m_removed = 0;
    placeAll();
}

void DictionaryIndex::placeAll()
{
    if (!m_table.made())
        return;
    m_table.placeAll(
        m_keys.size(), [this](std::size_t position) { return bool(m_live[position]); },
        [this](std::size_t position) { return m_hashes[position]; });
}

} // namespace vb
