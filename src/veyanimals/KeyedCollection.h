#pragma once

#include "dao/Shortcuts.h"
#include "vb/SlotTable.h"
#include "vb/VbError.h"

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace veyanimals {

// Keys are compared without letter case, as upper-casing both would compare them. Nearly every
// key is a few plain letters and digits (a day number, an event's day and item, an ear tag, a
// line key): up to kInline of them are held in place, upper-cased, as bytes a look-up compares
// eight at a time; any other key is held as a text and compared as upper-cased texts.
namespace keys {
constexpr int kInline = 23;
// The bytes in place and, in the last, the size (or kHeld: a text of its own, its address in
// the first bytes). Past the size the bytes are zero, so equal keys have equal words.
using Bytes = std::array<unsigned char, kInline + 1>;
constexpr int kSizeAt = kInline;
constexpr unsigned char kHeld = 0x7F;
constexpr unsigned char kLower = 0x80; // in a byte: the letter was lower-case; in the size: a mark
static_assert(kInline < kHeld);

// The text upper-cased into the bytes, each lower-case letter marked when asked (to give the key
// back as it came); false, and the bytes untouched, for a text not held in place.
inline bool fold(const QString &text, Bytes &bytes, bool markLower)
{
    if (text.size() > kInline)
        return false;
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    bytes.fill(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.at(i).unicode());
        bytes[static_cast<std::size_t>(i)] =
            c >= 'a' && c <= 'z' ? static_cast<unsigned char>((c - 'a' + 'A') | (markLower ? kLower : 0)) : c;
    }
    bytes[kSizeAt] = static_cast<unsigned char>(text.size());
    return true;
}

// Whether two keys held in place are the same upper-cased (marks aside): three words compared.
inline bool sameFolded(const Bytes &a, const Bytes &b)
{
    constexpr std::uint64_t kUnmarked = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t differ = 0;
    for (std::size_t at = 0; at < a.size(); at += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        differ |= (x ^ y) & kUnmarked;
    }
    return differ == 0;
}

// The hash of the upper-cased key, as qHash gives it for the upper-cased text.
inline std::uint32_t hashOf(const Bytes &bytes)
{
    char16_t text[kInline];
    const int size = bytes[kSizeAt] & ~kLower;
    for (int i = 0; i < size; ++i)
        text[i] = static_cast<char16_t>(bytes[static_cast<std::size_t>(i)] & ~kLower);
    return static_cast<std::uint32_t>(qHash(QStringView(text, size), 0));
}
inline std::uint32_t hashOf(const QString &folded)
{
    return static_cast<std::uint32_t>(qHash(folded, 0));
}
} // namespace keys

// A key as a look-up seeks it: upper-cased once for every key it is compared with; a plain key
// without a text of its own.
class SoughtKey {
public:
    explicit SoughtKey(const QString &key)
    {
        if (!keys::fold(key, m_bytes, false)) {
            m_folded = key.toUpper();
            m_inPlace = keys::fold(m_folded, m_bytes, false); // a wide key may upper-case to a plain one
        }
    }
    // Whether a key held in place can be this one.
    bool inPlace() const { return m_inPlace; }
    const keys::Bytes &bytes() const { return m_bytes; }
    const QString &folded() const
    {
        if (m_folded.isNull())
            m_folded = QString::fromLatin1(reinterpret_cast<const char *>(m_bytes.data()), m_bytes[keys::kSizeAt]);
        return m_folded;
    }
    std::uint32_t hash() const { return m_inPlace ? keys::hashOf(m_bytes) : keys::hashOf(m_folded); }

private:
    keys::Bytes m_bytes{};
    bool m_inPlace = true;
    mutable QString m_folded; // made when a key held as a text is compared
};

// A key as a collection files it. The size byte has a bit to spare, which the collection uses to
// mark a removed entry (an entry is then no larger than its key and its item).
class FiledKey {
public:
    static constexpr int kInline = keys::kInline;

    explicit FiledKey(const QString &key)
    {
        if (!keys::fold(key, m_bytes, true)) {
            m_bytes[keys::kSizeAt] = keys::kHeld;
            setHeld(new QString(key));
        }
    }
    // A copy keeps the mark, as a copied collection keeps its removed entries.
    FiledKey(const FiledKey &other) : FiledKey(other.text()) { m_bytes[keys::kSizeAt] |= other.marks(); }
    FiledKey(FiledKey &&other) noexcept : m_bytes(other.m_bytes)
    {
        other.m_bytes[keys::kSizeAt] = 0; // the text, if any, moved with the bytes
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
            m_bytes = other.m_bytes;
            other.m_bytes[keys::kSizeAt] = 0;
        }
        return *this;
    }
    ~FiledKey() { release(); }

    QString text() const
    {
        if (isHeld())
            return *held();
        char text[kInline];
        for (int i = 0; i < size(); ++i) {
            const unsigned char c = m_bytes[static_cast<std::size_t>(i)];
            text[i] = static_cast<char>(c & keys::kLower ? (c & ~keys::kLower) - 'A' + 'a' : c);
        }
        return QString::fromLatin1(text, size());
    }
    bool matches(const SoughtKey &sought) const
    {
        if (isHeld())
            return held()->toUpper() == sought.folded();
        return sought.inPlace() && keys::sameFolded(m_bytes, sought.bytes());
    }
    // What a table is made from: the hash a look-up computes for the key.
    std::uint32_t foldedHash() const { return isHeld() ? keys::hashOf(held()->toUpper()) : keys::hashOf(m_bytes); }

    bool marked() const { return marks() != 0; }
    void setMarked(bool marked)
    {
        unsigned char &size = m_bytes[keys::kSizeAt];
        size = static_cast<unsigned char>(marked ? size | keys::kLower : size & ~keys::kLower);
    }

private:
    unsigned char marks() const { return m_bytes[keys::kSizeAt] & keys::kLower; }
    int size() const { return m_bytes[keys::kSizeAt] & ~keys::kLower; }
    bool isHeld() const { return size() == keys::kHeld; }
    QString *held() const
    {
        QString *text = nullptr;
        std::memcpy(&text, m_bytes.data(), sizeof text);
        return text;
    }
    void setHeld(QString *text) { std::memcpy(m_bytes.data(), &text, sizeof text); }
    void release()
    {
        if (isHeld())
            delete held();
        m_bytes[keys::kSizeAt] = 0;
    }

    keys::Bytes m_bytes{};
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

    // The entries in order of adding: an array with 32-bit counts where a vector keeps two more
    // pointers, so that a body fits the allocator's 48-byte chunks (a body is made for nearly
    // every animal's record holder). The counts are as wide as the table's slots.
    class Entries {
    public:
        Entries() = default;
        Entries(const Entries &other)
        {
            reserve(other.m_size);
            std::uninitialized_copy(other.begin(), other.end(), m_data);
            m_size = other.m_size;
        }
        Entries(Entries &&other) noexcept
            : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
              m_capacity(std::exchange(other.m_capacity, 0))
        {
        }
        Entries &operator=(const Entries &) = delete;
        Entries &operator=(Entries &&other) noexcept
        {
            if (this != &other) {
                letGo();
                m_data = std::exchange(other.m_data, nullptr);
                m_size = std::exchange(other.m_size, 0);
                m_capacity = std::exchange(other.m_capacity, 0);
            }
            return *this;
        }
        ~Entries() { letGo(); }

        std::size_t size() const { return m_size; }
        Entry &operator[](std::size_t at) { return m_data[at]; }
        const Entry &operator[](std::size_t at) const { return m_data[at]; }
        Entry &back() { return m_data[m_size - 1]; }
        Entry *begin() { return m_data; }
        Entry *end() { return m_data + m_size; }
        const Entry *begin() const { return m_data; }
        const Entry *end() const { return m_data + m_size; }

        void reserve(std::size_t wanted)
        {
            if (wanted <= m_capacity)
                return;
            Entry *fresh = std::allocator<Entry>().allocate(wanted);
            std::uninitialized_move(begin(), end(), fresh);
            std::destroy(begin(), end());
            if (m_data)
                std::allocator<Entry>().deallocate(m_data, m_capacity);
            m_data = fresh;
            m_capacity = static_cast<std::uint32_t>(wanted);
        }
        void push_back(Entry &&entry)
        {
            if (m_size == m_capacity)
                reserve(m_capacity == 0 ? 1 : 2 * std::size_t{m_capacity});
            new (m_data + m_size) Entry(std::move(entry));
            ++m_size;
        }
        // The entries the test keeps, in their order (the room stays).
        template <class Keep>
        void keepIf(Keep keep)
        {
            Entry *kept = begin();
            for (Entry *at = begin(); at != end(); ++at) {
                if (!keep(*at))
                    continue;
                if (kept != at)
                    *kept = std::move(*at);
                ++kept;
            }
            std::destroy(kept, end());
            m_size = static_cast<std::uint32_t>(kept - begin());
        }
        void clear()
        {
            std::destroy(begin(), end());
            m_size = 0;
        }

    private:
        void letGo()
        {
            clear();
            if (m_data)
                std::allocator<Entry>().deallocate(m_data, m_capacity);
            m_data = nullptr;
            m_capacity = 0;
        }

        Entry *m_data = nullptr;
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity = 0;
    };

    // Made on the first add. The slots are found by hash through a vb::SlotTable once the
    // collection is past kScanUpTo items. The counts are 32 bits wide: the table's places hold a
    // slot in 32 bits already, and the layout changes only when removals reach half the slots,
    // so it would take billions of removals from one collection to wrap it.
    struct Body {
        Entries entries;
        vb::SlotTable table;            // none while the collection is small
        std::uint32_t dead = 0;         // entries no longer live
        std::uint32_t layout = 0;       // counts the times the slots moved
        std::uint32_t enumerations = 0; // iterators standing on this body
        bool releasePending = false;    // dead entries still hold their items

        Body() = default;
        // A copy keeps the slots as they are (an index kept beside is copied with it), but is
        // not enumerated: it holds no removed item.
        Body(const Body &other) : entries(other.entries), table(other.table), dead(other.dead), layout(other.layout)
        {
            if (other.releasePending)
                for (auto &entry : entries)
                    if (!entry.live())
                        entry.item.reset();
        }
        Body &operator=(const Body &) = delete;
        // What the other holds, moved here; the other is left empty and its layout changed.
        void takeContents(Body &other)
        {
            entries = std::move(other.entries);
            other.entries.clear();
            table = std::exchange(other.table, vb::SlotTable());
            dead = std::exchange(other.dead, 0);
            releasePending = std::exchange(other.releasePending, false);
            layout = other.layout++;
        }
    };
    static_assert(sizeof(Body) <= 40);
    static constexpr std::size_t kScanUpTo = 8;
    // kScanUpTo, or no bound when a benchmark runs without the table.
    static std::size_t scanUpTo()
    {
        static const std::size_t bound = dao::shortcutOn("keyed-table") ? kScanUpTo : static_cast<std::size_t>(-1);
        return bound;
    }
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
        const SoughtKey sought(key);
        const std::uint32_t hash = hashFor(sought);
        if (slotOf(sought, hash) != kNone)
            return nullptr;
        Body &body = made();
        body.entries.push_back(Entry{FiledKey(key), std::move(item)});
        const std::size_t slot = body.entries.size() - 1;
        if (body.table.made() && body.table.roomFor(body.entries.size()))
            body.table.place(hash, slot);
        else if (body.table.made() || body.entries.size() - body.dead > scanUpTo())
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
        if (items > scanUpTo())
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
    static SoughtKey fold(const QString &key) { return SoughtKey(key); }
    // The hash only a table needs.
    std::uint32_t hashFor(const SoughtKey &sought) const { return m_body && m_body->table.made() ? sought.hash() : 0; }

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

    std::size_t slotOf(const SoughtKey &sought) const { return slotOf(sought, hashFor(sought)); }
    std::size_t slotOf(const SoughtKey &sought, std::uint32_t hash) const
    {
        if (!m_body)
            return kNone;
        const auto &entries = m_body->entries;
        const auto matches = [&](std::size_t slot) {
            const Entry &entry = entries[slot];
            return entry.live() && entry.key.matches(sought);
        };
        if (!m_body->table.made()) {
            for (std::size_t slot = 0; slot < entries.size(); ++slot)
                if (matches(slot))
                    return slot;
            return kNone;
        }
        return m_body->table.find(hash, matches);
    }

    // The table made anew for at least that many slots (and all there are), at most half full.
    static void rebuildTable(Body &body, std::size_t wanted)
    {
        const auto &entries = body.entries;
        body.table = vb::SlotTable::withRoomFor(std::max(wanted, entries.size()));
        body.table.placeAll(
            entries.size(), [&](std::size_t slot) { return entries[slot].live(); },
            [&](std::size_t slot) { return entries[slot].key.foldedHash(); });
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
        body.entries.keepIf([](const Entry &entry) { return entry.live(); });
        ++body.layout;
        body.dead = 0;
        body.releasePending = false;
        if (body.entries.size() > scanUpTo()) {
            rebuildTable(body, body.entries.size());
        } else {
            body.table.reset();
        }
    }

    std::unique_ptr<Body> m_body; // none until the first item (or a reserve)
};
static_assert(sizeof(KeyedCollection<int>) == 8);

} // namespace veyanimals
