#pragma once

#include "dao/Recordset.h"

#include <QStringView>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dao {

// A recordset's fields by name, without regard to case: an open-addressing table of field
// indexes keyed by the name folded for case. Writers name a row's fields one by one for every
// record they write, so a lookup hashes the name once, four characters at a step and without
// allocating, and compares it only with the fields folded alike: the field named exactly so
// wins, else the first named alike. The names' characters are kept in one block beside the
// slots, so that a lookup reads no field's own text.
class FieldNames {
public:
    // Indexes the fields' names in their order.
    void index(const std::vector<FieldInfo> &fields);
    // The field's index, or -1 when no field bears the name.
    int find(QStringView name) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t hash = foldedHash(name);
        const size_t mask = m_slots.size() - 1;
        // Mostly the first slot probed holds the field, named as asked.
        const Slot &first = m_slots[hash & mask];
        if (first.hash == hash && first.field >= 0 && sameText(nameOf(first), name))
            return first.field;
        return findFrom(hash, name);
    }

    // A hash of the name folded for case: names that QString::compare(..., Qt::CaseInsensitive)
    // finds equal hash alike (other names may too).
    static std::uint32_t foldedHash(QStringView name);
    // The two texts are the same, character for character.
    static bool sameText(QStringView a, QStringView b)
    {
        const qsizetype size = a.size();
        if (size != b.size())
            return false;
        const char16_t *x = a.utf16(), *y = b.utf16();
        qsizetype at = 0;
        for (; at + 4 <= size; at += 4) {
            std::uint64_t p, q;
            std::memcpy(&p, x + at, sizeof p);
            std::memcpy(&q, y + at, sizeof q);
            if (p != q)
                return false;
        }
        for (; at < size; ++at)
            if (x[at] != y[at])
                return false;
        return true;
    }

private:
    struct Slot {
        int field = -1; // -1: empty
        std::uint32_t hash = 0;
        std::uint32_t from = 0; // the name's place in m_text
        std::uint32_t size = 0;
    };
    QStringView nameOf(const Slot &slot) const { return QStringView(m_text.data() + slot.from, slot.size); }
    int findFrom(std::uint32_t hash, QStringView name) const;

    std::vector<Slot> m_slots; // a power of two, at least twice the fields
    std::vector<char16_t> m_text;
};

} // namespace dao
