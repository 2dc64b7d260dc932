#pragma once

#include "vb/SlotTable.h"
#include "vb/Variant.h"
#include "vb/VbError.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace vb {

enum class CompareMode {
    Binary = 0, // keys compared exactly
    Text = 1,   // text keys compared without regard to letter case
};

// The identity of a key: numbers of any kind are one key when their values are equal (5 as a
// 16-bit or a 32-bit whole number or a double); a text "5" is another key, as are a date and a
// Boolean. In text mode, texts that differ only in letter case are one key.
struct DictionaryKey {
    int kind = 0;
    double number = 0;
    QString text;
    bool operator==(const DictionaryKey &) const = default;
};
DictionaryKey dictionaryKey(const Variant &key, CompareMode mode);
std::uint32_t dictionaryHash(const DictionaryKey &key);

// The positions of a dictionary's keys, found by hash (a vb::SlotTable; a look-up reads a key
// only where the hashes agree). A removed key leaves a gap at its position, which look-ups pass
// over, until the gaps are half of all; then the positions close up (`compact`, done by the owner
// with its entries). So removing is as cheap as adding, however large the dictionary.
class DictionaryIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t size() const { return m_keys.size(); } // positions, gaps included
    std::size_t liveCount() const { return m_keys.size() - m_removed; }
    bool live(std::size_t position) const { return m_live[position]; }
    std::size_t find(const DictionaryKey &key) const;
    // False, and nothing changed, when the key is there already.
    bool append(DictionaryKey key);
    // Room for that many positions, so that adding up to them lays the table out no more.
    void reserve(std::size_t positions);
    // The key at that position gone; true when the gaps are now worth closing up.
    bool remove(std::size_t position);
    // The gaps closed up, the positions after each moving down.
    void compact();
    void clear();

private:
    std::size_t find(const DictionaryKey &key, std::uint32_t hash) const;
    void placeAll();

    std::vector<DictionaryKey> m_keys;
    std::vector<std::uint32_t> m_hashes; // each key's, for laying the table out again
    std::vector<bool> m_live;
    SlotTable m_table;
    std::size_t m_removed = 0;
};

// A keyed collection that keeps its entries in the order they were added (iteration, Keys and Items
// follow it), as the scripting dictionary does. Items may be of any copyable type.
template <class T = Variant>
class Dictionary {
public:
    struct Entry {
        Variant key;
        T item;
    };

    explicit Dictionary(CompareMode mode = CompareMode::Binary) : m_mode(mode) {}

    CompareMode compareMode() const { return m_mode; }
    // The mode can change only while the dictionary is empty (error 5 otherwise).
    void setCompareMode(CompareMode mode)
    {
        if (count() != 0)
            raiseStandard(err::InvalidCall);
        m_mode = mode;
    }

    int count() const { return static_cast<int>(m_index.liveCount()); }
    // Room for that many keys added (removed ones included): a large dictionary filled at once
    // is not copied and laid out again as it grows.
    void reserve(std::size_t keys)
    {
        m_entries.reserve(keys);
        m_index.reserve(keys);
    }
    bool exists(const Variant &key) const { return positionOf(key) != DictionaryIndex::npos; }

    // Raises error 457 when the key is already there.
    void add(const Variant &key, T item)
    {
        if (!m_index.append(dictionaryKey(key, m_mode)))
            raiseStandard(err::DuplicateKey);
        try {
            m_entries.push_back(Entry{key, std::move(item)});
        } catch (...) {
            m_index.remove(m_index.size() - 1);
            m_entries.resize(m_index.size()); // the gap the failed entry leaves
            throw;
        }
    }

    // The item of a key; a key not there is added with an empty item first, as reading Item does.
    T &item(const Variant &key)
    {
        const std::size_t found = positionOf(key);
        if (found != DictionaryIndex::npos)
            return m_entries[found].item;
        add(key, T{});
        return m_entries.back().item;
    }
    // Adds the key or replaces its item, as assigning Item does.
    void setItem(const Variant &key, T value) { item(key) = std::move(value); }
    // Look-up that never adds: nullptr when the key is not there.
    const T *find(const Variant &key) const
    {
        const std::size_t found = positionOf(key);
        return found == DictionaryIndex::npos ? nullptr : &m_entries[found].item;
    }
    T *find(const Variant &key)
    {
        const std::size_t found = positionOf(key);
        return found == DictionaryIndex::npos ? nullptr : &m_entries[found].item;
    }

    // Raises error 32811 when the key is not there.
    void remove(const Variant &key)
    {
        const std::size_t position = positionOf(key);
        if (position == DictionaryIndex::npos)
            raiseStandard(err::ElementNotFound);
        m_entries[position] = Entry{}; // what it held goes now
        if (m_index.remove(position)) {
            std::size_t kept = 0;
            for (std::size_t at = 0; at < m_entries.size(); ++at) {
                if (!m_index.live(at))
                    continue;
                if (kept != at) // an item moved onto itself may be left empty
                    m_entries[kept] = std::move(m_entries[at]);
                ++kept;
            }
            m_entries.resize(kept);
            m_index.compact();
        }
    }
    void removeAll()
    {
        m_entries.clear();
        m_index.clear();
    }

    QList<Variant> keys() const
    {
        QList<Variant> result;
        result.reserve(count());
        for (const Entry &entry : *this)
            result.append(entry.key);
        return result;
    }
    QList<T> items() const
    {
        QList<T> result;
        result.reserve(count());
        for (const Entry &entry : *this)
            result.append(entry.item);
        return result;
    }

    // The items in the order they were added, moved out; the dictionary is left empty, its keys
    // and their index let go.
    std::vector<T> takeItems()
    {
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(count()));
        for (Entry &entry : *this)
            result.push_back(std::move(entry.item));
        removeAll();
        m_entries.shrink_to_fit();
        m_index = DictionaryIndex();
        return result;
    }

    // Entries in the order they were added, past the gaps removed ones left.
    template <class Owner, class E>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = E *;
        using reference = E &;

        Iterator() = default;
        Iterator(Owner *owner, std::size_t at) : m_owner(owner), m_at(at) { skipGaps(); }
        reference operator*() const { return m_owner->m_entries[m_at]; }
        pointer operator->() const { return &m_owner->m_entries[m_at]; }
        Iterator &operator++()
        {
            ++m_at;
            skipGaps();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const Iterator &other) const { return m_at == other.m_at; }

    private:
        void skipGaps()
        {
            while (m_at < m_owner->m_entries.size() && !m_owner->m_index.live(m_at))
                ++m_at;
        }
        Owner *m_owner = nullptr;
        std::size_t m_at = 0;
    };
    using iterator = Iterator<Dictionary, Entry>;
    using const_iterator = Iterator<const Dictionary, const Entry>;

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_entries.size()); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_entries.size()); }

private:
    std::size_t positionOf(const Variant &key) const { return m_index.find(dictionaryKey(key, m_mode)); }

    CompareMode m_mode;
    std::vector<Entry> m_entries;
    DictionaryIndex m_index;
};

} // namespace vb
