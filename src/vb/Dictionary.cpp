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

std::size_t DictionaryIndex::find(const DictionaryKey &key) const
{
    if (m_keys.empty())
        return npos;
    const std::uint32_t hash = dictionaryHash(key);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t at = hash & mask; m_table[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t held = m_table[at];
        const std::size_t position = static_cast<std::uint32_t>(held) - 1;
        if (static_cast<std::uint32_t>(held >> 32) == hash && m_keys[position] == key)
            return position;
    }
    return npos;
}

bool DictionaryIndex::append(DictionaryKey key)
{
    if (find(key) != npos)
        return false;
    const std::uint32_t hash = dictionaryHash(key);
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
    m_keys.push_back(std::move(key));
    m_hashes.push_back(hash);
    if (grow) {
        m_table = std::move(table);
        placeAll();
    } else {
        place(hash, m_keys.size() - 1);
    }
    return true;
}

void DictionaryIndex::erase(std::size_t position)
{
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(position));
    m_hashes.erase(m_hashes.begin() + static_cast<std::ptrdiff_t>(position));
    std::fill(m_table.begin(), m_table.end(), std::uint64_t{0});
    placeAll();
}

void DictionaryIndex::clear()
{
    m_keys.clear();
    m_hashes.clear();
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
        place(m_hashes[position], position);
}

} // namespace vb
