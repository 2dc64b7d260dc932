// The grid wrapper's stored position: the current cell, the scroll position and the sort, found
// again by a key column after the form has refilled the grid.
#include "controls/FlexGrid.h"
#include "controls/veyGrid.h"
#include "vb/VbError.h"

#include <cmath>

namespace controls {

namespace {

// The whole-number value of a key cell; nothing when the cell does not read as a number.
std::optional<long> keyValue(const QString &text)
{
    // Keys are compared as rounded numbers, so "12" and "12.0" are the same key. An empty result
    // equals no stored key, so such a row cannot be found by mistake.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return std::lround(value);
}

// Accepts True and False in any case, or a number, where anything but 0 is true. Other text, the
// empty one included, is a type mismatch.
bool toBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("veyGrid.StoredState"), QStringLiteral("Type mismatch"));
    return value != 0;
}

long toWhole(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("veyGrid.StoredState"), QStringLiteral("Type mismatch"));
    // Halves round away from zero: "2.5" becomes 3.
    return std::lround(value);
}

QString booleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

// Keeps the position together with a key, so that the row can be found after a refill has moved
// it. A key column of -1 means there is no key and the position alone counts.
void veyGrid::StoreState(long lngUniqueIDColIn, long lNewKey)
{
    const FlexGrid &grid = *m_msFlexGrid;
    m_blnStateStored = true;
    m_lngStoredRow = grid.row();
    m_lngStoredCol = grid.col();
    m_lngStoredTopRow = grid.topRow();
    m_lngStoredLeftCol = grid.leftCol();
    m_strStoredSort = GetSortString();
    if (lngUniqueIDColIn == -1) {
        m_lngStoredKeyCol = grid.col();
        m_lngStoredKey = 0;
        m_blnStoredByPosition = true;
        return;
    }
    m_lngStoredKeyCol = lngUniqueIDColIn;
    m_blnStoredByPosition = false;
    // A key given by the caller replaces the one in the current row, so that the restore can look
    // for a different row.
    if (lNewKey != 0) {
        m_lngStoredKey = lNewKey;
    } else if (grid.row() < grid.fixedRows()) {
        // A heading cell holds no key, so its text is not read as one.
        m_lngStoredKey = 0;
    } else {
        const auto key = keyValue(grid.textMatrix(grid.row(), static_cast<int>(lngUniqueIDColIn)));
        if (!key)
            throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("veyGrid.StoreState"), QStringLiteral("Type mismatch"));
        m_lngStoredKey = *key;
    }
}

// Nine fields, but the sort holds a comma of its own, so a text such as
// "True,5,2,1,0,3,ASC,0,1042,False" splits into ten parts. setStoredState depends on this order.
QString veyGrid::StoredState() const
{
    QStringList fields = {booleanText(m_blnStateStored), QString::number(m_lngStoredRow), QString::number(m_lngStoredCol),
                          QString::number(m_lngStoredTopRow), QString::number(m_lngStoredLeftCol), m_strStoredSort,
                          QString::number(m_lngStoredKeyCol), QString::number(m_lngStoredKey),
                          booleanText(m_blnStoredByPosition)};
    return fields.join(QLatin1Char(','));
}

void veyGrid::setStoredState(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Parts are counted from 1; asking for one past the end throws.
    const auto part = [&](int number) {
        if (number > parts.size())
            throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("veyGrid.StoredState"), QStringLiteral("Subscript out of range"));
        return parts.at(number - 1);
    };
    m_blnStateStored = toBoolean(part(1));
    m_lngStoredRow = toWhole(part(2));
    m_lngStoredCol = toWhole(part(3));
    m_lngStoredTopRow = toWhole(part(4));
    m_lngStoredLeftCol = toWhole(part(5));
    // The sort string was cut at its own comma and is joined again here.
    m_strStoredSort = part(6) + QLatin1Char(',') + part(7);
    m_lngStoredKeyCol = toWhole(part(8));
    m_lngStoredKey = toWhole(part(9));
    // The tenth part may be missing; the state then counts as stored by key.
    m_blnStoredByPosition = parts.size() >= 10 && toBoolean(part(10));
}

// A grid with heading rows only keeps its current row.
void veyGrid::applyDefaultRow(bool lastRow)
{
    FlexGrid &grid = *m_msFlexGrid;
    if (grid.fixedRows() < grid.rows())
        grid.setRow(lastRow ? grid.rows() - 1 : grid.fixedRows());
}

// With blnFindOnly the row and column are restored but the stored sort is not applied.
bool veyGrid::SetToStoredState(bool blnFindOnly, bool blnDefaultLastRow)
{
    return restore(blnFindOnly, blnDefaultLastRow, !blnFindOnly, true);
}

// Restores the row alone, with neither sort nor column.
bool veyGrid::SetToStoredSortRow(bool blnDefaultLastRow) { return restore(true, blnDefaultLastRow, false, false); }

// Tries the old row number first, then searches for the key, then falls back to the default row.
// The unnamed first argument has no effect.
bool veyGrid::restore(bool, bool blnDefaultLastRow, bool restoreSort, bool setColumn)
{
    FlexGrid &grid = *m_msFlexGrid;
    bool result = false;
    const bool redraw = grid.redraw();
    // Painting is switched on for the scrolling whatever it was; the callers below put the saved
    // setting back afterwards.
    const auto scrollBack = [&] {
        grid.setRedraw(true);
        grid.setTopRow(static_cast<int>(m_lngStoredTopRow));
        grid.setLeftCol(static_cast<int>(m_lngStoredLeftCol));
    };
    const auto keyAt = [&](long row) { return keyValue(grid.textMatrix(static_cast<int>(row), static_cast<int>(m_lngStoredKeyCol))); };
    try {
        if (!m_blnStateStored) {
            applyDefaultRow(blnDefaultLastRow);
        } else {
            // The sort comes first because it moves rows, and the checks below compare row
            // numbers. A lone comma is what setStoredState builds from two empty parts and means
            // no sort.
            if (restoreSort && m_strStoredSort.trimmed() != QLatin1String(","))
                ApplySortString(m_strStoredSort, false);
            // The grid has shrunk below the stored row. The last row is taken, and the result
            // stays false because the stored row was not found.
            if (m_lngStoredRow > grid.rows() - 1) {
                grid.setRow(grid.rows() - 1);
            } else if (keyAt(m_lngStoredRow) == m_lngStoredKey) { // the row has not moved
                grid.setRow(static_cast<int>(m_lngStoredRow));
                if (setColumn)
                    grid.setCol(static_cast<int>(m_lngStoredCol));
                scrollBack();
                grid.setRedraw(redraw);
                result = true;
            } else {
                long found = -1;
                // Without a key the old row number is used again, and the key column field holds
                // the column that was current when the state was stored.
                if (m_blnStoredByPosition) {
                    found = m_lngStoredRow;
                    grid.setCol(static_cast<int>(m_lngStoredKeyCol));
                    grid.setLeftCol(grid.col());
                } else {
                    // The search runs upwards from the last row, so of several rows with the same
                    // key the lowest one is taken. Heading rows are not searched.
                    for (long r = grid.rows() - 1; r >= grid.fixedRows() && found < 0; --r)
                        if (keyAt(r) == m_lngStoredKey)
                            found = r;
                }
                if (found >= 0) {
                    // A stored position can lie on a heading row, and is then moved to the first
                    // data row.
                    grid.setRow(static_cast<int>(std::max<long>(found, grid.fixedRows())));
                    result = true;
                } else {
                    applyDefaultRow(blnDefaultLastRow);
                }
                scrollBack();
                // The old scroll position may no longer show the row that was found, so the grid
                // is scrolled to the current cell where needed.
                if (!grid.rowIsVisible(grid.row()))
                    grid.setTopRow(grid.row());
                if (!grid.colIsVisible(grid.col()))
                    grid.setLeftCol(grid.col());
                grid.setRedraw(redraw);
            }
        }
    } catch (const std::exception &) {
        // A restore that fails falls back to the default row; the answer is what it was.
        try {
            // A second failure is swallowed too, so the highlight is still rebuilt and the stored
            // state used up.
            applyDefaultRow(blnDefaultLastRow);
        } catch (const std::exception &) {
        }
    }
    ResetHighlight();
    // The state serves once: another restore without a new StoreState only goes to the default
    // row.
    m_blnStateStored = false;
    return result;
}

// Takes the picture from each cell of the sort row except the given column; a number that is no
// column, such as -1, clears them all. The current cell is moved and not put back, with cell entry
// suppressed meanwhile.
void veyGrid::ClearSortColArrow(long lngSortColIn)
{
    FlexGrid &grid = *m_msFlexGrid;
    m_blnSkipEnterCell = true;
    if (grid.rows() > 0) {
        grid.setRow(static_cast<int>(SortRow));
        for (int c = 0; c < grid.cols(); ++c) {
            if (c == lngSortColIn)
                continue;
            grid.setCol(c);
            grid.setCellPicture(QPixmap());
        }
    }
    m_blnSkipEnterCell = false;
}

} // namespace controls
