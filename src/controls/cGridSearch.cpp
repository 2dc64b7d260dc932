/*
 * Finds typed text in the visible cells of a grid and remembers where it was found. DoGridSearch
 * lists the shown cells in search order, picks a starting place and a direction, and tests each
 * cell with matches until one fits. The remembered match survives a failed search, so repeated
 * searches go on from it.
 */
#include "controls/cGridSearch.h"

#include "controls/FlexGrid.h"

#include <vector>

namespace controls {

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

} // namespace

// Expects wanted trimmed and not empty. With the identity search on, "123" fits "UK 300 123": the
// cell's digits are "300123", which end with it.
bool cGridSearch::matches(const QString &cellText, const QString &wanted) const
{
    const QString cell = cellText.trimmed();
    if (cell.startsWith(wanted, Qt::CaseInsensitive))
        return true;
    // Identities are often known by their last digits only.
    return m_animalIDSearch && allDigits(wanted) && digitsOf(cell).endsWith(wanted);
}

bool cGridSearch::DoGridSearch(QString &text, long &row, long &col, const vb::Variant &, bool next, bool back)
{
    const QString wanted = text.trimmed();
    if (!m_grid || wanted.isEmpty())
        return false;
    const FlexGrid &grid = *m_grid;
    // The shown cells of the data rows, in search order.
    std::vector<std::pair<int, int>> cells;
    // Rows or columns of zero size are hidden and left out; fixed rows are skipped too, but fixed
    // columns are searched.
    const auto shownRow = [&](int r) { return grid.rowHeightTw(r) > 0; };
    const auto shownCol = [&](int c) { return grid.colWidthTw(c) > 0; };
    if (m_searchByRow) {
        for (int r = grid.fixedRows(); r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c)
                if (shownRow(r) && shownCol(c))
                    cells.emplace_back(r, c);
    } else {
        for (int c = 0; c < grid.cols(); ++c)
            for (int r = grid.fixedRows(); r < grid.rows(); ++r)
                if (shownRow(r) && shownCol(c))
                    cells.emplace_back(r, c);
    }
    const auto count = static_cast<long>(cells.size());
    long start = 0;
    int step = 1;
    if (next || back) {
        // The grid may have shrunk since the last match, so a place now outside it gives way to
        // the current cell.
        const bool hasLast = m_lastRow >= 0 && m_lastRow < grid.rows() && m_lastCol >= 0 && m_lastCol < grid.cols();
        const std::pair<int, int> from = hasLast ? std::make_pair(m_lastRow, m_lastCol) : std::make_pair(grid.row(), grid.col());
        long current = -1;
        for (long i = 0; i < count; ++i)
            if (cells[static_cast<size_t>(i)] == from)
                current = i;
        // There is no wrapping: going back from the first cell starts at -1 and ends the loop at
        // once. A starting cell that is not listed leaves current at -1, so forward starts at 0
        // and back at the last cell.
        start = back ? current - 1 : current + 1;
        step = back ? -1 : 1;
        if (current < 0 && back)
            start = count - 1;
    }
    for (long i = start; i >= 0 && i < count; i += step) {
        const auto [r, c] = cells[static_cast<size_t>(i)];
        if (matches(grid.textMatrix(r, c), wanted)) {
            row = r;
            col = c;
            m_lastRow = r;
            m_lastCol = c;
            return true;
        }
    }
    return false;
}

} // namespace controls
