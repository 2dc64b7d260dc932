/*
 * Stores the table row by row in one vector, where both accessors reach a cell through the same
 * bounds check.
 */
#include "analysis/VariantTable.h"

#include "vb/VbError.h"

namespace analysis {

// A negative size counts as 0.
VariantTable::VariantTable(int rows, int columns)
    : m_rows(rows < 0 ? 0 : rows), m_columns(columns < 0 ? 0 : columns),
      m_cells(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns))
{
}

std::size_t VariantTable::index(int row, int column) const
{
    if (row < 1 || row > m_rows || column < 1 || column > m_columns)
        throw vb::VbError(vb::err::SubscriptRange, QString(), QStringLiteral("Subscript out of range"));
    // With 19 columns, row 2 column 3 is element 1 * 19 + 2 = 21.
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(m_columns)
           + static_cast<std::size_t>(column - 1);
}

vb::Variant &VariantTable::operator()(int row, int column)
{
    return m_cells[index(row, column)];
}

const vb::Variant &VariantTable::operator()(int row, int column) const
{
    return m_cells[index(row, column)];
}

} // namespace analysis
