#pragma once

#include "vb/VbError.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace veyanimals {

// A collection of objects by text key (compared without letter case), enumerated in order of
// adding. Items are shared: Item hands out the object the collection holds, so changes made
// through it stay. Removing while enumerating is safe: the enumeration goes on with the items
// after the removed one, and adding appends to it.
template <class T>
class KeyedCollection {
    // Entries are held in order of adding; a removed one stays as a dead slot until enough of
    // them gather (or an enumeration ends), so that removing and adding cost no more than a look-up.
    struct Entry {
        QString key;
        std::shared_ptr<T> item;
        bool live = true;
    };

public:
    int count() const { return static_cast<int>(m_index.size()); }
    bool Exists(const QString &key) const { return m_index.contains(fold(key)); }

    // 5 when the key is missing, as the language's collections answer.
    T &Item(const QString &key) const { return *ItemObject(key); }
    std::shared_ptr<T> ItemObject(const QString &key) const
    {
        const auto found = m_index.constFind(fold(key));
        if (found == m_index.constEnd())
            vb::raiseStandard(vb::err::InvalidCall);
        return m_entries[found.value()].item;
    }

    // The item under the key; nullptr when there is none.
    T *Find(const QString &key) const
    {
        const auto found = m_index.constFind(fold(key));
        return found == m_index.constEnd() ? nullptr : m_entries[found.value()].item.get();
    }

    // 457 when the key is taken.
    T &Add(std::shared_ptr<T> item, const QString &key)
    {
        T *filed = TryAdd(std::move(item), key);
        if (!filed)
            vb::raiseStandard(vb::err::DuplicateKey);
        return *filed;
    }

    void Remove(const QString &key)
    {
        const auto found = m_index.find(fold(key));
        if (found == m_index.end())
            vb::raiseStandard(vb::err::InvalidCall);
        Entry &entry = m_entries[found.value()];
        entry.live = false;
        if (m_enumerations > 0)
            m_releasePending = true; // an enumeration may stand on it
        else
            entry.item.reset();
        ++m_dead;
        m_index.erase(found);
        compact();
    }

    void Clear()
    {
        for (auto &entry : m_entries)
            entry.live = false;
        m_dead = m_entries.size();
        m_releasePending = m_enumerations > 0;
        m_index.clear();
        compact();
    }

    // The key an item was added under, in order of adding.
    std::vector<QString> Keys() const
    {
        std::vector<QString> keys;
        keys.reserve(m_index.size());
        for (const auto &entry : m_entries)
            if (entry.live)
                keys.push_back(entry.key);
        return keys;
    }

    // Enumeration in order of adding; the end is a sentinel, so items added during an
    // enumeration are reached too.
    class iterator {
    public:
        explicit iterator(const KeyedCollection *owner = nullptr) : m_owner(owner)
        {
            if (m_owner) {
                ++m_owner->m_enumerations;
                skipRemoved();
            }
        }
        iterator(const iterator &other) : m_owner(other.m_owner), m_position(other.m_position)
        {
            if (m_owner)
                ++m_owner->m_enumerations;
        }
        iterator &operator=(const iterator &) = delete;
        ~iterator()
        {
            if (m_owner && --m_owner->m_enumerations == 0)
                const_cast<KeyedCollection *>(m_owner)->compact();
        }
        T &operator*() const { return *m_owner->m_entries[m_position].item; }
        T *operator->() const { return m_owner->m_entries[m_position].item.get(); }
        // A copy: an item added during the enumeration may move the entries.
        QString key() const { return m_owner->m_entries[m_position].key; }
        iterator &operator++()
        {
            ++m_position;
            skipRemoved();
            return *this;
        }
        bool atEnd() const { return !m_owner || m_position >= m_owner->m_entries.size(); }
        bool operator==(const iterator &other) const
        {
            if (atEnd() || other.atEnd())
                return atEnd() == other.atEnd();
            return m_owner == other.m_owner && m_position == other.m_position;
        }
        bool operator!=(const iterator &other) const { return !(*this == other); }

    private:
        void skipRemoved()
        {
            const auto &entries = m_owner->m_entries;
            while (m_position < entries.size() && !entries[m_position].live)
                ++m_position;
        }
        const KeyedCollection *m_owner;
        std::size_t m_position = 0;
    };

    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

    // Files the item unless the key is taken (one look-up; nothing raised): the item filed, else
    // nullptr and the collection as it was.
    T *TryAdd(std::shared_ptr<T> item, const QString &key)
    {
        // The slot is made, or found taken (the size is unchanged) and left as it was.
        const qsizetype before = m_index.size();
        std::size_t &slot = m_index[fold(key)];
        if (m_index.size() == before)
            return nullptr;
        slot = m_entries.size();
        m_entries.push_back(Entry{key, std::move(item)});
        return m_entries.back().item.get();
    }

    // Room for that many items in all, for a filler that knows how many will come.
    void reserve(std::size_t items)
    {
        if (items == 0)
            return; // an index made to size zero would still be made
        m_entries.reserve(items + m_dead);
        m_index.reserve(static_cast<qsizetype>(items));
    }

protected:
    // For an index kept beside the collection: the slots in order of adding, removed ones
    // included (not live), and a number that changes whenever slots move or go.
    std::size_t slotCount() const { return m_entries.size(); }
    bool slotLive(std::size_t slot) const { return m_entries[slot].live; }
    T &slotItem(std::size_t slot) const { return *m_entries[slot].item; }
    const QString &slotKey(std::size_t slot) const { return m_entries[slot].key; }
    std::uint64_t slotLayout() const { return m_layout; }

private:
    static QString fold(const QString &key) { return key.toUpper(); }

    // Outside an enumeration: the items removed during one are let go, and the dead slots are
    // dropped once they are half of all (the live ones then take their new places in the index).
    void compact()
    {
        if (m_enumerations > 0 || m_dead == 0)
            return;
        if (m_dead * 2 < m_entries.size()) {
            if (m_releasePending)
                for (auto &entry : m_entries)
                    if (!entry.live)
                        entry.item.reset();
            m_releasePending = false;
            return;
        }
        std::erase_if(m_entries, [](const Entry &entry) { return !entry.live; });
        ++m_layout;
        m_dead = 0;
        m_releasePending = false;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index[fold(m_entries[i].key)] = i;
    }

    std::vector<Entry> m_entries;
    QHash<QString, std::size_t> m_index; // position in m_entries
    std::size_t m_dead = 0;              // entries no longer live
    bool m_releasePending = false;       // dead entries still hold their items
    mutable int m_enumerations = 0;
    std::uint64_t m_layout = 0; // counts the times the slots moved
};

} // namespace veyanimals
