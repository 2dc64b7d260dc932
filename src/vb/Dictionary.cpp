#include "vb/Dictionary.h"

#include <QHash>
#include <algorithm>

namespace vb {

namespace {
enum KeyKind { EmptyKey, NullKey, NumberKey, BooleanKey, DateKey, TextKey };
}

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

namespace {
// The low half of a table place whose key was removed: look-ups probe past it.
constexpr std::uint32_t kGap = 0xFFFFFFFFu;
} // namespace

std::size_t DictionaryIndex::find(const DictionaryKey &key) const { return find(key, dictionaryHash(key)); }

std::size_t DictionaryIndex::find(const DictionaryKey &key, std::uint32_t hash) const
{
    if (liveCount() == 0)
        return npos;
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t at = hash & mask; m_table[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t held = m_table[at];
        const std::uint32_t low = static_cast<std::uint32_t>(held);
        if (low == kGap || static_cast<std::uint32_t>(held >> 32) != hash)
            continue;
        if (m_keys[low - 1] == key)
            return low - 1;
    }
    return npos;
}

bool DictionaryIndex::append(DictionaryKey key)
{
    const std::uint32_t hash = dictionaryHash(key);
    if (find(key, hash) != npos)
        return false;
    // What may fail is made first, so that a failure leaves the index as it was.
    const bool grow = 2 * (m_keys.size() + 1) > m_table.size();
    std::vector<std::uint64_t> table;
    if (grow)
        table.assign(std::max<std::size_t>(16, 2 * m_table.size()), 0);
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
        m_table = std::move(table);
        placeAll();
    } else {
        place(hash, m_keys.size() - 1);
    }
    return true;
}

void DictionaryIndex::reserve(std::size_t positions)
{
    m_keys.reserve(positions);
    m_hashes.reserve(positions);
    m_live.reserve(positions);
    std::size_t places = std::max<std::size_t>(16, m_table.size());
    while (places < 2 * positions)
        places *= 2;
    if (places != m_table.size()) {
        m_table.assign(places, 0);
        placeAll();
    }
}

bool DictionaryIndex::remove(std::size_t position)
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = m_hashes[position] & mask;
    while (static_cast<std::uint32_t>(m_table[at]) != position + 1)
        at = (at + 1) & mask;
    m_table[at] = (m_table[at] & ~std::uint64_t{0xFFFFFFFFu}) | kGap;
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
    std::fill(m_table.begin(), m_table.end(), std::uint64_t{0});
    placeAll();
}

void DictionaryIndex::clear()
{
    m_keys.clear();
    m_hashes.clear();
    m_live.clear();
    m_removed = 0;
    std::fill(m_table.begin(), m_table.end(), std::uint64_t{0});
}

void DictionaryIndex::place(std::uint32_t hash, std::size_t position)
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = hash & mask;
    while (m_table[at] != 0)
        at = (at + 1) & mask;
    m_table[at] = (std::uint64_t{hash} << 32) | static_cast<std::uint32_t>(position + 1);
}

void DictionaryIndex::placeAll()
{
    for (std::size_t position = 0; position < m_keys.size(); ++position)
        if (m_live[position])
            place(m_hashes[position], position);
}

} // namespace vb
