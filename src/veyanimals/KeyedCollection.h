#pragma once

#include "vb/VbError.h"

#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace veyanimals {

// A collection of objects by text key (compared without letter case), enumerated in order of
// adding. Items are shared: Item hands out the object the collection holds, so changes made
// through it stay. Removing while enumerating is safe: the enumeration goes on with the items
// after the removed one, and adding appends to it.
//
// Most collections are an animal's few records, held by the hundred thousand in a large herd: an
// empty one is one pointer and a count, a small one is looked up by a scan of its keys' hashes,
// and only one past kScanUpTo items keeps a table of its slots by hash.
// A key as a collection files it. Nearly every key is a few plain letters and digits (a day
// number, an event's day and item, an ear tag, a line key): up to kInline of them are held in
// place, which spares a text of their own for each of the millions of records of a large herd;
// any other key is held as a text.
class FiledKey {
public:
    static constexpr int kInline = 23;

    explicit FiledKey(const QString &key)
    {
        if (key.size() <= kInline && isPlain(key)) {
            m_size = static_cast<std::uint8_t>(key.size());
            for (qsizetype i = 0; i < key.size(); ++i)
                m_bytes[i] = static_cast<char>(key.at(i).unicode());
        } else {
            m_size = kHeld;
            setHeld(new QString(key));
        }
    }
    FiledKey(const FiledKey &other) : FiledKey(other.text()) {}
    FiledKey(FiledKey &&other) noexcept : m_size(other.m_size)
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_size = 0; // the text, if any, moved with the bytes
    }
    FiledKey &operator=(const FiledKey &other)
    {
        if (this != &other)
            *this = FiledKey(other);
        return *this;
    }
    FiledKey &operator=(FiledKey &&other) noexcept
    {
        if (this != &other) {
            release();
            m_size = other.m_size;
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.m_size = 0;
        }
        return *this;
    }
    ~FiledKey() { release(); }

    QString text() const { return m_size == kHeld ? *held() : QString::fromLatin1(m_bytes, m_size); }
    // Whether the key, upper-cased, is that text (which is upper-cased already).
    bool foldsTo(const QString &folded) const
    {
        if (m_size == kHeld)
            return held()->toUpper() == folded;
        if (folded.size() != m_size)
            return false;
        for (int i = 0; i < m_size; ++i) {
            const char c = m_bytes[i];
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            if (folded.at(i).unicode() != static_cast<char16_t>(upper))
                return false;
        }
        return true;
    }

private:
    static constexpr std::uint8_t kHeld = 0xFF;
    // Plain ASCII upper-cases letter by letter, as the collection folds keys.
    static bool isPlain(const QString &key)
    {
        for (const QChar c : key)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    // A longer or wider key is a text of its own, its address kept in the first bytes.
    QString *held() const
    {
        QString *text = nullptr;
        std::memcpy(&text, m_bytes, sizeof text);
        return text;
    }
    void setHeld(QString *text) { std::memcpy(m_bytes, &text, sizeof text); }
    void release()
    {
        if (m_size == kHeld)
            delete held();
        m_size = 0;
    }

    char m_bytes[kInline] = {};
    std::uint8_t m_size = 0;
};
static_assert(sizeof(FiledKey) == 24);

template <class T>
class KeyedCollection {
    // Entries are held in order of adding; a removed one stays as a dead slot until enough of
    // them gather (or an enumeration ends), so that removing and adding cost no more than a look-up.
    struct Entry {
        FiledKey key;
        std::shared_ptr<T> item;
        std::uint32_t hash = 0; // of the folded key
        bool live = true;
    };
    struct Body {
        std::vector<Entry> entries;
        // Open addressing by the entries' hashes: slot + 1, 0 for a free place; empty while the
        // collection is small. Dead slots stay in it until the slots move.
        std::vector<std::uint32_t> table;
        std::size_t dead = 0;        // entries no longer live
        std::uint64_t layout = 0;    // counts the times the slots moved
        bool releasePending = false; // dead entries still hold their items
    };
    static constexpr std::size_t kScanUpTo = 8;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

public:
    KeyedCollection() = default;
    // A copy holds the same items under the same keys.
    KeyedCollection(const KeyedCollection &other)
        : m_body(other.m_body ? std::make_unique<Body>(*other.m_body) : nullptr)
    {
    }
    KeyedCollection &operator=(const KeyedCollection &other)
    {
        if (this != &other)
            m_body = other.m_body ? std::make_unique<Body>(*other.m_body) : nullptr;
        return *this;
    }
    KeyedCollection(KeyedCollection &&other) noexcept : m_body(std::move(other.m_body)) {}
    KeyedCollection &operator=(KeyedCollection &&other) noexcept
    {
        m_body = std::move(other.m_body);
        return *this;
    }
    ~KeyedCollection() = default;

    int count() const { return m_body ? static_cast<int>(m_body->entries.size() - m_body->dead) : 0; }
    bool Exists(const QString &key) const { return slotOf(fold(key)) != kNone; }

    // 5 when the key is missing, as the language's collections answer.
    T &Item(const QString &key) const { return *ItemObject(key); }
    std::shared_ptr<T> ItemObject(const QString &key) const
    {
        const std::size_t slot = slotOf(fold(key));
        if (slot == kNone)
            vb::raiseStandard(vb::err::InvalidCall);
        return m_body->entries[slot].item;
    }

    // The item under the key; nullptr when there is none.
    T *Find(const QString &key) const
    {
        const std::size_t slot = slotOf(fold(key));
        return slot == kNone ? nullptr : m_body->entries[slot].item.get();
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
        const std::size_t slot = slotOf(fold(key));
        if (slot == kNone)
            vb::raiseStandard(vb::err::InvalidCall);
        Entry &entry = m_body->entries[slot];
        entry.live = false;
        if (m_enumerations > 0)
            m_body->releasePending = true; // an enumeration may stand on it
        else
            entry.item.reset();
        ++m_body->dead;
        compact();
    }

    void Clear()
    {
        if (!m_body)
            return;
        for (auto &entry : m_body->entries)
            entry.live = false;
        m_body->dead = m_body->entries.size();
        m_body->releasePending = m_enumerations > 0;
        compact();
    }

    // The key an item was added under, in order of adding.
    std::vector<QString> Keys() const
    {
        std::vector<QString> keys;
        keys.reserve(static_cast<std::size_t>(count()));
        if (m_body)
            for (const auto &entry : m_body->entries)
                if (entry.live)
                    keys.push_back(entry.key.text());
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
        T &operator*() const { return *entry().item; }
        T *operator->() const { return entry().item.get(); }
        // A copy: an item added during the enumeration may move the entries.
        QString key() const { return entry().key.text(); }
        iterator &operator++()
        {
            ++m_position;
            skipRemoved();
            return *this;
        }
        bool atEnd() const { return !m_owner || m_position >= m_owner->slotCount(); }
        bool operator==(const iterator &other) const
        {
            if (atEnd() || other.atEnd())
                return atEnd() == other.atEnd();
            return m_owner == other.m_owner && m_position == other.m_position;
        }
        bool operator!=(const iterator &other) const { return !(*this == other); }

    private:
        const Entry &entry() const { return m_owner->m_body->entries[m_position]; }
        void skipRemoved()
        {
            while (!atEnd() && !m_owner->slotLive(m_position))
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
        const QString folded = fold(key);
        const auto hash = hashOf(folded);
        if (slotOf(folded, hash) != kNone)
            return nullptr;
        Body &body = made();
        body.entries.push_back(Entry{FiledKey(key), std::move(item), hash});
        const std::size_t slot = body.entries.size() - 1;
        if (!body.table.empty() && 2 * body.entries.size() <= body.table.size())
            place(body, slot);
        else if (!body.table.empty() || body.entries.size() - body.dead > kScanUpTo)
            rebuildTable(body, body.entries.size());
        return body.entries.back().item.get();
    }

    // Room for that many items in all, for a filler that knows how many will come.
    void reserve(std::size_t items)
    {
        if (items == 0)
            return; // an empty collection stays without a body
        Body &body = made();
        body.entries.reserve(items + body.dead);
        if (items > kScanUpTo)
            rebuildTable(body, items + body.dead);
    }

protected:
    // For an index kept beside the collection: the slots in order of adding, removed ones
    // included (not live), and a number that changes whenever slots move or go.
    std::size_t slotCount() const { return m_body ? m_body->entries.size() : 0; }
    bool slotLive(std::size_t slot) const { return m_body->entries[slot].live; }
    T &slotItem(std::size_t slot) const { return *m_body->entries[slot].item; }
    QString slotKey(std::size_t slot) const { return m_body->entries[slot].key.text(); }
    std::uint64_t slotLayout() const { return m_body ? m_body->layout : 0; }

private:
    static QString fold(const QString &key) { return key.toUpper(); }
    static std::uint32_t hashOf(const QString &folded) { return static_cast<std::uint32_t>(qHash(folded, 0)); }

    Body &made()
    {
        if (!m_body)
            m_body = std::make_unique<Body>();
        return *m_body;
    }

    std::size_t slotOf(const QString &folded) const { return slotOf(folded, hashOf(folded)); }
    std::size_t slotOf(const QString &folded, std::uint32_t hash) const
    {
        if (!m_body)
            return kNone;
        const auto &entries = m_body->entries;
        const auto matches = [&](std::size_t slot) {
            const Entry &entry = entries[slot];
            return entry.hash == hash && entry.live && entry.key.foldsTo(folded);
        };
        const auto &table = m_body->table;
        if (table.empty()) {
            for (std::size_t slot = 0; slot < entries.size(); ++slot)
                if (matches(slot))
                    return slot;
            return kNone;
        }
        const std::size_t mask = table.size() - 1;
        for (std::size_t at = hash & mask; table[at] != 0; at = (at + 1) & mask)
            if (matches(table[at] - 1))
                return table[at] - 1;
        return kNone;
    }

    static void place(Body &body, std::size_t slot)
    {
        const std::size_t mask = body.table.size() - 1;
        std::size_t at = body.entries[slot].hash & mask;
        while (body.table[at] != 0)
            at = (at + 1) & mask;
        body.table[at] = static_cast<std::uint32_t>(slot + 1);
    }

    // The table made anew for at least that many slots, at most half full.
    static void rebuildTable(Body &body, std::size_t wanted)
    {
        std::size_t size = 16;
        while (size < 2 * wanted)
            size *= 2;
        body.table.assign(size, 0);
        for (std::size_t slot = 0; slot < body.entries.size(); ++slot)
            if (body.entries[slot].live)
                place(body, slot);
    }

    // Outside an enumeration: the items removed during one are let go, and the dead slots are
    // dropped once they are half of all (the live ones then take their new places in the table).
    void compact()
    {
        if (m_enumerations > 0 || !m_body || m_body->dead == 0)
            return;
        Body &body = *m_body;
        if (body.dead * 2 < body.entries.size()) {
            if (body.releasePending)
                for (auto &entry : body.entries)
                    if (!entry.live)
                        entry.item.reset();
            body.releasePending = false;
            return;
        }
        std::erase_if(body.entries, [](const Entry &entry) { return !entry.live; });
        ++body.layout;
        body.dead = 0;
        body.releasePending = false;
        if (body.entries.size() > kScanUpTo)
            rebuildTable(body, body.entries.size());
        else
            body.table = {};
    }

    std::unique_ptr<Body> m_body; // none until the first item (or a reserve)
    mutable int m_enumerations = 0;
};

} // namespace veyanimals
