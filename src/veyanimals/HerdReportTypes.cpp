/*
 * Keeps the herd reports' figures by animal and by table cell, raising VB errors for bad keys or
 * subscripts. The dictionary holds its keys in a vector for insertion order and its arrays in a
 * hash for look-up, so both must change together. Field widths and positions both come from
 * kHdsumFields.
 */
#include "veyanimals/HerdReportTypes.h"

#include "vb/VbError.h"

namespace veyanimals {

void AnimalDictionary::add(std::int32_t key, AnimalFieldArray fields)
{
    // Tested before either container changes, so a refused duplicate leaves keys and arrays in
    // step.
    if (m_items.contains(key))
        throw vb::VbError(vb::err::DuplicateKey, QStringLiteral("AnimalDictionary"),
                          QStringLiteral("This key is already associated with an element of this collection"));
    m_keys.push_back(key);
    m_items.insert(key, std::move(fields));
}

const AnimalFieldArray &AnimalDictionary::item(std::int32_t key) const
{
    // The reference returned points into the hash; a later add or clear may invalidate it.
    const auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("AnimalDictionary"), QStringLiteral("Invalid procedure call or argument"));
    return *it;
}

void AnimalDictionary::clear()
{
    m_keys.clear();
    m_items.clear();
}

int hdsumFieldWidth(const QString &name)
{
    for (const HdsumField &field : kHdsumFields) {
        if (name == QLatin1String(field.name))
            return field.width;
    }
    return 0;
}

const AnimalFieldIndex &hdsumFieldIndex()
{
    // Built once, on the first call: RecordingDate maps to 0, CI to 38.
    static const AnimalFieldIndex index = [] {
        AnimalFieldIndex fields;
        for (std::size_t f = 0; f < kHdsumFields.size(); ++f)
            fields.insert(QLatin1String(kHdsumFields[f].name), static_cast<int>(f));
        return fields;
    }();
    return index;
}

double ContributionTable::value(int row, int column) const
{
    if (row < 1 || row > rowCount() || column < 1 || column > 9)
        throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("ContributionTable"), QStringLiteral("Subscript out of range"));
    return m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void ContributionTable::set(int row, int column, double value)
{
    // Checked before the casts, which would turn row 0 into a huge index; row 2, column 9 is
    // m_rows[1][8].
    if (row < 1 || row > rowCount() || column < 1 || column > 9)
        throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("ContributionTable"), QStringLiteral("Subscript out of range"));
    m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = value;
}

} // namespace veyanimals
