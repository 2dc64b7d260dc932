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

    // True when a cell matches; row and col then name it. Next searches on from the last match,
    // back searches backwards from it (from the grid's current cell before any match: the caller
    // may have moved the cursor since, tagging moves it to the tag column); with neither the
    // search starts at the first cell. The option argument is accepted and not used.
    bool DoGridSearch(QString &text, long &row, long &col, const vb::Variant &option = {}, bool next = false,
                      bool back = false);

private:
    bool matches(const QString &cellText, const QString &wanted) const;

    QPointer<FlexGrid> m_grid;
    bool m_searchByRow = false;
    bool m_animalIDSearch = false;
    int m_lastRow = -1; // the last match, where a repeated search goes on from
    int m_lastCol = -1;
};

} // namespace controls
