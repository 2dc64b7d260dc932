#pragma once

#include "vb/VbError.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace veyanimals {

// A key as a collection files it. Nearly every key is a few plain letters and digits (a day
// number, an event's day and item, an ear tag, a line key): up to kInline of them are held in
// place, which spares a text of their own for each of the millions of records of a large herd;
// any other key is held as a text. The size byte has a bit to spare, which the collection uses
// to mark a removed entry (an entry is then no larger than its key and its item).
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
    // A copy keeps the mark, as a copied collection keeps its removed entries.
    FiledKey(const FiledKey &other) : FiledKey(other.text()) { m_size |= other.m_size & kMark; }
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

    QString text() const { return isHeld() ? *held() : QString::fromLatin1(m_bytes, size()); }
    // Whether the key, upper-cased, is that text (which is upper-cased already).
    bool foldsTo(const QString &folded) const
    {
        if (isHeld())
            return held()->toUpper() == folded;
        const int length = size();
        if (folded.size() != length)
            return false;
        for (int i = 0; i < length; ++i)
            if (folded.at(i).unicode() != static_cast<char16_t>(upper(m_bytes[i])))
                return false;
        return true;
    }
    // The hash of the upper-cased key, as qHash gives it for the upper-cased text; a key held in
    // place is upper-cased on the stack (a collection's table is remade from its keys' hashes).
    std::uint32_t foldedHash() const
    {
        if (isHeld())
            return static_cast<std::uint32_t>(qHash(held()->toUpper(), 0));
        char16_t folded[kInline];
        const int length = size();
        for (int i = 0; i < length; ++i)
            folded[i] = static_cast<char16_t>(upper(m_bytes[i]));
        return static_cast<std::uint32_t>(qHash(QStringView(folded, length), 0));
    }

    bool marked() const { return (m_size & kMark) != 0; }
    void setMarked(bool marked) { m_size = static_cast<std::uint8_t>(marked ? m_size | kMark : m_size & ~kMark); }

private:
    static constexpr std::uint8_t kMark = 0x80;
    static constexpr std::uint8_t kHeld = 0x7F; // as a size: the key is a text of its own
    static_assert(kInline < kHeld);

    // Plain ASCII upper-cases letter by letter, as the collection folds keys.
    static bool isPlain(const QString &key)
    {
        for (const QChar c : key)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
    int size() const { return m_size & ~kMark; }
    bool isHeld() const { return size() == kHeld; }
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
        if (isHeld())
            delete held();
        m_size = 0;
    }

    char m_bytes[kInline];
    std::uint8_t m_size = 0; // the mark, and the count of bytes held in place or kHeld
};
static_assert(sizeof(FiledKey) == 24);

// A collection of objects by text key (compared without letter case), enumerated in order of
// adding. Items are shared: Item hands out the object the collection holds, so changes made
// through it stay. Removing while enumerating is safe: the enumeration goes on with the items
// after the removed one, and adding appends to it.
//
// Most collections are an animal's few records, held by the hundred thousand in a large herd
// (six holders per animal, and in a Merge an animal per event line): an empty one is one
// pointer, a small one is looked up by a scan of its keys, and only one past kScanUpTo items
// keeps a table of its slots by hash.
template <class T>
class KeyedCollection {
    // Entries are held in order of adding; a removed one stays as a dead slot (its key marked)
    // until enough of them gather (or an enumeration ends), so that removing and adding cost no
    // more than a look-up. An entry keeps no hash: a small collection compares keys, and a large
    // one keeps the hash's high bits in its table.
    struct Entry {
        FiledKey key;
        std::shared_ptr<T> item;
        bool live() const { return !key.marked(); }
        void kill() { key.setMarked(true); }
    };
    static_assert(sizeof(Entry) == 40);

    // Made on the first add. A table place is 0 when free; else the slot + 1 in its low
    // tableBits bits (a table has at least twice as many places as slots) and the hash's other
    // bits above, which rule out nearly every other key without reading its entry. The counts are
    // 32 bits wide: the table's places hold a slot in 32 bits already, and the layout changes
    // only when removals reach half the slots, so it would take billions of removals from one
    // collection to wrap it.
    struct Body {
        std::vector<Entry> entries;
        std::unique_ptr<std::uint32_t[]> table; // none while the collection is small
        std::uint32_t dead = 0;         // entries no longer live
        std::uint32_t layout = 0;       // counts the times the slots moved
        std::uint32_t enumerations = 0; // iterators standing on this body
        std::uint8_t tableBits = 0;     // the table has 2^tableBits places
        bool releasePending = false;    // dead entries still hold their items

        Body() = default;
        // A copy keeps the slots as they are (an index kept beside is copied with it), but is
        // not enumerated: it holds no removed item.
        Body(const Body &other)
            : entries(other.entries), dead(other.dead), layout(other.layout), tableBits(other.tableBits)
        {
            if (other.releasePending)
                for (auto &entry : entries)
                    if (!entry.live())
                        entry.item.reset();
            if (other.table) {
                table = std::make_unique<std::uint32_t[]>(places());
                std::memcpy(table.get(), other.table.get(), places() * sizeof(std::uint32_t));
            }
        }
        Body &operator=(const Body &) = delete;

        std::size_t places() const { return std::size_t{1} << tableBits; }
        // What the other holds, moved here; the other is left empty and its layout changed.
        void takeContents(Body &other)
        {
            entries = std::move(other.entries);
            other.entries.clear();
            table = std::move(other.table);
            tableBits = std::exchange(other.tableBits, 0);
            dead = std::exchange(other.dead, 0);
            releasePending = std::exchange(other.releasePending, false);
            layout = other.layout++;
        }
    };
    static_assert(sizeof(Body) <= 48);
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
            replaceBody(other.m_body ? std::make_unique<Body>(*other.m_body) : nullptr);
        return *this;
    }
    KeyedCollection(KeyedCollection &&other) noexcept : m_body(takeBody(other)) {}
    KeyedCollection &operator=(KeyedCollection &&other) noexcept
    {
        if (this != &other)
            replaceBody(takeBody(other));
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
        Body &body = *m_body;
        Entry &entry = body.entries[slot];
        entry.kill();
        if (body.enumerations > 0)
            body.releasePending = true; // an enumeration may stand on it
        else
            entry.item.reset();
        ++body.dead;
        compact(body);
    }

    void Clear()
    {
        if (!m_body)
            return;
        Body &body = *m_body;
        for (auto &entry : body.entries)
            entry.kill();
        body.dead = static_cast<std::uint32_t>(body.entries.size());
        body.releasePending = body.enumerations > 0;
        compact(body);
    }

    // The key an item was added under, in order of adding.
    std::vector<QString> Keys() const
    {
        std::vector<QString> keys;
        keys.reserve(static_cast<std::size_t>(count()));
        if (m_body)
            for (const auto &entry : m_body->entries)
                if (entry.live())
                    keys.push_back(entry.key.text());
        return keys;
    }

    // Enumeration in order of adding; the end is a sentinel, so items added during an
    // enumeration are reached too. An iterator counts itself on the body it walks (so that a
    // removal leaves the items it may stand on), from the first time it finds one: an empty
    // collection has none until its first add. A body counted on stays with its collection (an
    // assignment or a move hands over what it holds instead), so the count is always let go on
    // the body that was raised.
    class iterator {
    public:
        explicit iterator(const KeyedCollection *owner = nullptr) : m_owner(owner) { skipRemoved(); }
        iterator(const iterator &other) : m_owner(other.m_owner), m_counted(other.m_counted), m_position(other.m_position)
        {
            if (m_counted)
                ++m_counted->enumerations;
        }
        iterator &operator=(const iterator &) = delete;
        ~iterator()
        {
            if (m_counted && --m_counted->enumerations == 0)
                compact(*m_counted);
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
        bool atEnd() const
        {
            if (!m_owner)
                return true;
            if (!m_counted && m_owner->m_body) {
                m_counted = m_owner->m_body.get();
                ++m_counted->enumerations;
            }
            return m_position >= m_owner->slotCount();
        }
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
        mutable Body *m_counted = nullptr;
        std::size_t m_position = 0;
    };

    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

    // Files the item unless the key is taken (one look-up; nothing raised): the item filed, else
    // nullptr and the collection as it was.
    T *TryAdd(std::shared_ptr<T> item, const QString &key)
    {
        const QString folded = fold(key);
        const std::uint32_t hash = hashFor(folded);
        if (slotOf(folded, hash) != kNone)
            return nullptr;
        Body &body = made();
        body.entries.push_back(Entry{FiledKey(key), std::move(item)});
        const std::size_t slot = body.entries.size() - 1;
        if (body.table && 2 * body.entries.size() <= body.places())
            place(body, slot, hash);
        else if (body.table || body.entries.size() - body.dead > kScanUpTo)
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
    bool slotLive(std::size_t slot) const { return m_body->entries[slot].live(); }
    T &slotItem(std::size_t slot) const { return *m_body->entries[slot].item; }
    QString slotKey(std::size_t slot) const { return m_body->entries[slot].key.text(); }
    std::uint64_t slotLayout() const { return m_body ? m_body->layout : 0; }

private:
    static QString fold(const QString &key) { return key.toUpper(); }
    static std::uint32_t hashOf(const QString &folded) { return static_cast<std::uint32_t>(qHash(folded, 0)); }
    // The hash only a table needs.
    std::uint32_t hashFor(const QString &folded) const { return m_body && m_body->table ? hashOf(folded) : 0; }

    Body &made()
    {
        if (!m_body)
            m_body = std::make_unique<Body>();
        return *m_body;
    }

    // The body the other held, for this collection: a body an enumeration stands on stays
    // where it is, and hands over what it holds instead.
    static std::unique_ptr<Body> takeBody(KeyedCollection &other)
    {
        if (!other.m_body || other.m_body->enumerations == 0)
            return std::move(other.m_body);
        auto taken = std::make_unique<Body>();
        taken->takeContents(*other.m_body);
        return taken;
    }
    // This collection's body given up for that one, but for a body an enumeration stands on,
    // which takes that one's contents (under a layout new to both, for an index kept beside).
    void replaceBody(std::unique_ptr<Body> body)
    {
        if (!m_body || m_body->enumerations == 0) {
            m_body = std::move(body);
            return;
        }
        const std::uint32_t layout = std::max(m_body->layout, body ? body->layout : 0) + 1;
        Body given;
        given.takeContents(*m_body); // let go when this returns
        if (body)
            m_body->takeContents(*body);
        m_body->layout = layout;
    }

    std::size_t slotOf(const QString &folded) const { return slotOf(folded, hashFor(folded)); }
    std::size_t slotOf(const QString &folded, std::uint32_t hash) const
    {
        if (!m_body)
            return kNone;
        const auto &entries = m_body->entries;
        const auto matches = [&](std::size_t slot) {
            const Entry &entry = entries[slot];
            return entry.live() && entry.key.foldsTo(folded);
        };
        if (!m_body->table) {
            for (std::size_t slot = 0; slot < entries.size(); ++slot)
                if (matches(slot))
                    return slot;
            return kNone;
        }
        const std::uint32_t *table = m_body->table.get();
        const std::uint32_t mask = static_cast<std::uint32_t>(m_body->places() - 1);
        for (std::uint32_t at = hash & mask; table[at] != 0; at = (at + 1) & mask) {
            const std::uint32_t held = table[at];
            if ((held & ~mask) == (hash & ~mask) && matches((held & mask) - 1))
                return (held & mask) - 1;
        }
        return kNone;
    }

    static void place(Body &body, std::size_t slot, std::uint32_t hash)
    {
        std::uint32_t *table = body.table.get();
        const std::uint32_t mask = static_cast<std::uint32_t>(body.places() - 1);
        std::uint32_t at = hash & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = (hash & ~mask) | static_cast<std::uint32_t>(slot + 1);
    }

    // The table made anew for at least that many slots (and all there are), at most half full.
    static void rebuildTable(Body &body, std::size_t wanted)
    {
        wanted = std::max(wanted, body.entries.size());
        std::uint8_t bits = 4;
        while ((std::size_t{1} << bits) < 2 * wanted)
            ++bits;
        body.tableBits = bits;
        body.table = std::make_unique<std::uint32_t[]>(body.places());
        for (std::size_t slot = 0; slot < body.entries.size(); ++slot)
            if (body.entries[slot].live())
                place(body, slot, body.entries[slot].key.foldedHash());
    }

    // Outside an enumeration: the items removed during one are let go, and the dead slots are
    // dropped once they are half of all (the live ones then take their new places in the table).
    static void compact(Body &body)
    {
        if (body.enumerations > 0 || body.dead == 0)
            return;
        if (body.dead * std::size_t{2} < body.entries.size()) {
            if (body.releasePending)
                for (auto &entry : body.entries)
                    if (!entry.live())
                        entry.item.reset();
            body.releasePending = false;
            return;
        }
        std::erase_if(body.entries, [](const Entry &entry) { return !entry.live(); });
        ++body.layout;
        body.dead = 0;
        body.releasePending = false;
        if (body.entries.size() > kScanUpTo) {
            rebuildTable(body, body.entries.size());
        } else {
            body.table.reset();
            body.tableBits = 0;
        }
    }

    std::unique_ptr<Body> m_body; // none until the first item (or a reserve)
};
static_assert(sizeof(KeyedCollection<int>) == 8);

} // namespace veyanimals
