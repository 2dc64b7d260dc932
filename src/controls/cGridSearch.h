#pragma once

#include "vb/Variant.h"

#include <QPointer>
#include <QString>

namespace controls {

class FlexGrid;

// Searches the shown cells of a grid for a typed text; the matching rule is described in
// docs/grid-search.md.
class cGridSearch {
public:
    void setSearchGrid(FlexGrid *grid) { m_grid = grid; }
    FlexGrid *SearchGrid() const { return m_grid; }
    void setSearchByRow(bool value) { m_searchByRow = value; }
    bool SearchByRow() const { return m_searchByRow; }
    void setAnimalIDSearch(bool value) { m_animalIDSearch = value; }
    bool AnimalIDSearch() const { return m_animalIDSearch; }

    // True when a cell matches; row and col then name it. Next searches on from the grid's
    // current cell, back searches backwards from it; with neither the search starts at the first
    // cell. The option argument is accepted and not used.
    bool DoGridSearch(QString &text, long &row, long &col, const vb::Variant &option = {}, bool next = false,
                      bool back = false) const;

private:
    bool matches(const QString &cellText, const QString &wanted) const;

    QPointer<FlexGrid> m_grid;
    bool m_searchByRow = false;
    bool m_animalIDSearch = false;
};

} // namespace controls
