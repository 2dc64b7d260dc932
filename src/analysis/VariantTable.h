#pragma once

#include "vb/Variant.h"

#include <vector>

namespace analysis {

// A two-dimensional array of Variants indexed from 1 in both dimensions, as the engine's results
// and herd tables are. A table that was never dimensioned has no rows; any index outside the
// bounds raises the runtime's "Subscript out of range" (9).
class VariantTable {
public:
    VariantTable() = default;
    VariantTable(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isDimensioned() const { return m_rows > 0 && m_columns > 0; }

    vb::Variant &operator()(int row, int column);
    const vb::Variant &operator()(int row, int column) const;

private:
    std::size_t index(int row, int column) const;

    int m_rows = 0;
    int m_columns = 0;
    std::vector<vb::Variant> m_cells;
};

} // namespace analysis
