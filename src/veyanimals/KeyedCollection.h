#pragma once

#include "vb/VbError.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace veyanimals {

// A collection of objects by text key (compared without letter case), enumerated in order of
// adding. Items are shared: Item hands out the object the collection holds, so changes made
// through it stay. Removing while enumerating is safe: the enumeration goes on with the items
// after the removed one, and adding appends to it.
template <class T>
class KeyedCollection {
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
        return found.value()->item;
    }

    // 457 when the key is taken.
    T &Add(std::shared_ptr<T> item, const QString &key)
    {
        auto entry = std::make_shared<Entry>(Entry{key, std::move(item)});
        // One look-up: the slot is made, or found taken (the size is unchanged) and left as it was.
        const qsizetype before = m_index.size();
        std::shared_ptr<Entry> &slot = m_index[fold(key)];
        if (m_index.size() == before)
            vb::raiseStandard(vb::err::DuplicateKey);
        slot = entry;
        m_entries.push_back(std::move(entry));
        return *m_entries.back()->item;
    }

    void Remove(const QString &key)
    {
        const auto found = m_index.find(fold(key));
        if (found == m_index.end())
            vb::raiseStandard(vb::err::InvalidCall);
        found.value()->live = false;
        m_index.erase(found);
        compact();
    }

    void Clear()
    {
        for (auto &entry : m_entries)
            entry->live = false;
        m_index.clear();
        compact();
    }

    // The key an item was added under, in order of adding.
    std::vector<QString> Keys() const
    {
        std::vector<QString> keys;
        for (const auto &entry : m_entries)
            if (entry->live)
                keys.push_back(entry->key);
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
        T &operator*() const { return *m_owner->m_entries[m_position]->item; }
        T *operator->() const { return m_owner->m_entries[m_position]->item.get(); }
        const QString &key() const { return m_owner->m_entries[m_position]->key; }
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
            while (m_position < m_owner->m_entries.size() && !m_owner->m_entries[m_position]->live)
                ++m_position;
        }
        const KeyedCollection *m_owner;
        std::size_t m_position = 0;
    };

    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

private:
    static QString fold(const QString &key) { return key.toUpper(); }
    void compact()
    {
        if (m_enumerations > 0)
            return;
        std::erase_if(m_entries, [](const std::shared_ptr<Entry> &entry) { return !entry->live; });
    }

    std::vector<std::shared_ptr<Entry>> m_entries;
    QHash<QString, std::shared_ptr<Entry>> m_index;
    mutable int m_enumerations = 0;
};

} // namespace veyanimals
