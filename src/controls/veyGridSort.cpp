// The grid wrapper's current-row highlight and its sorting.
#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/FlexGrid.h"
#include "controls/ResourcePictures.h"
#include "controls/veyGrid.h"
#include "vb/VbError.h"

#include <functional>
#include <memory>

namespace controls {

namespace {

// The columns of a partial-amend row: the highlight splits the digits in the middle, the restore
// takes the first digit alone. A single digit names one column.
struct ColumnSpan {
    long first;
    long last;
};

// With 20 columns, 1012 splits in the middle into 10 to 12, while taking the first digit alone
// gives 1 to 12. A two-digit value such as 25 gives 2 to 5 either way.
ColumnSpan spanOf(long rowData, bool splitInMiddle, int cols)
{
    const QString digits = QString::number(rowData);
    // Half of a single digit's length is 0, so the minimum of 1 keeps that digit in the first
    // part.
    const qsizetype firstLength = splitInMiddle ? std::max<qsizetype>(digits.size() / 2, 1) : 1;
    const long first = digits.left(firstLength).toLong();
    const QString rest = digits.mid(firstLength);
    const long last = rest.isEmpty() ? first : rest.toLong();
    // Both ends are held to the last column: 5 to 9 in a grid of 7 columns becomes 5 to 6.
    return {std::min<long>(first, cols - 1), std::min<long>(last, cols - 1)};
}

} // namespace

// Moves the current cell to the row, selects the columns to be marked and colours that selection.
// A row outside the data rows is pulled to the nearest one.
void veyGrid::HighlightRow(long row)
{
    if (NoHighlight || NoReHighlight)
        return;
    FlexGrid &grid = *m_msFlexGrid;
    // Without data rows the clamp below would get a lower bound above its upper bound, which
    // std::clamp does not allow.
    if (grid.fixedRows() >= grid.rows()) {
        beep();
        return;
    }
    skipMoveRow(std::clamp<long>(row, grid.fixedRows(), grid.rows() - 1));
    if (PartialAmend) {
        // Read from the row after clamping, not from the argument. Zero means the row has no
        // columns to mark, so the current row has moved but nothing is coloured.
        const long rowData = grid.rowData(grid.row());
        if (rowData == 0)
            return;
        const ColumnSpan span = spanOf(rowData, true, grid.cols());
        // The column is set first and ColSel then stretches the selection from it; the colour
        // calls name no cell and work on what is selected.
        skipMoveCol(span.first);
        grid.setColSel(static_cast<int>(span.last));
    } else {
        skipMoveCol(grid.fixedCols());
        grid.setColSel(grid.cols() - 1);
    }
    // Only this branch touches the text colour, which is why UnHighlightRow resets it only under
    // UseGridColors.
    if (UseGridColors) {
        grid.setCellBackColor(grid.backColorSel());
        grid.setCellForeColor(grid.foreColorSel());
    } else {
        grid.setCellBackColor(links::highlightColour());
    }
}

// Leaves the current cell on the row it cleared, so a caller that needs the old position has to
// save it and go back. NoReHighlight is not asked here, so an old highlight can still be removed
// while new ones are held off.
void veyGrid::UnHighlightRow(long row)
{
    FlexGrid &grid = *m_msFlexGrid;
    // Unlike HighlightRow, a row out of range is ignored and not moved to the nearest valid one.
    if (NoHighlight || row < grid.fixedRows() || row > grid.rows() - 1)
        return;
    skipMoveRow(row);
    bool restored = false;
    if (!PartialAmend || grid.rowData(static_cast<int>(row)) != 0) {
        const ColumnSpan span = PartialAmend ? spanOf(grid.rowData(static_cast<int>(row)), false, grid.cols())
                                             : ColumnSpan{grid.fixedCols(), grid.cols() - 1};
        skipMoveCol(span.first);
        grid.setColSel(static_cast<int>(span.last));
        // Colour 0 takes away the cell's own colour, so the grid's general colour shows again.
        grid.setCellBackColor(0);
        restored = true;
    }
    if (restored && UseGridColors)
        grid.setCellForeColor(0);
    // The special colours come after the reset, which would otherwise wipe them out.
    if (grid.objectName() == QLatin1String("msgDSItems"))
        colourDSItemsRow(row);
    // A coloured line carries its colour as a number in the text of LineColourCol. If that text is
    // not a whole number, the row keeps the background it has at this point.
    if (ColouredLines && LineColourCol >= 0 && LineColourCol < grid.cols()) {
        bool ok = false;
        const long colour = grid.textMatrix(static_cast<int>(row), static_cast<int>(LineColourCol)).trimmed().toLong(&ok);
        if (ok)
            grid.setCellBackColor(colour);
    }
}

// The stock items' grid shows figures in the normal colour, headings of revenue in blue and the
// other lines greyed.
void veyGrid::colourDSItemsRow(long row)
{
    FlexGrid &grid = *m_msFlexGrid;
    const int r = static_cast<int>(row);
    const QString first = grid.cols() > 1 ? grid.textMatrix(r, 1) : QString();
    const QString second = grid.cols() > 2 ? grid.textMatrix(r, 2) : QString();
    // An empty first text does not count as a number, so a "REVENUES" line with nothing in column
    // 1 gets as far as the blue branch. Row data 5 gives the normal colour whatever the texts are.
    bool numeric = false;
    first.trimmed().toDouble(&numeric);
    if (numeric || grid.rowData(r) == 5)
        grid.setCellForeColor(grid.foreColor());
    else if (second == QLatin1String("REVENUES") && first.isEmpty())
        grid.setCellForeColor(kColBlue);
    else
        grid.setCellForeColor(kColGreyText);
}

void veyGrid::ResetHighlight()
{
    FlexGrid &grid = *m_msFlexGrid;
    // Saved because each UnHighlightRow call in the loop moves the current row.
    const int row = grid.row();
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        UnHighlightRow(r);
    skipMoveRow(row);
    // Only a visible grid that has the focus gets its highlight back. The focus flag is cleared
    // first so that the focus handler sees the grid as newly entered.
    if (formVisible() && isActiveControl()) {
        HighlightRow(grid.row());
        m_blnHasFocus = false;
        m_msFlexGrid_GotFocus();
    }
}

void veyGrid::placeSortArrow()
{
    FlexGrid &grid = *m_msFlexGrid;
    // The arrow goes to alignment 1 when the cell's text has 7, and to 7 otherwise, so the two do
    // not meet on 7.
    grid.setCellPictureAlignment(grid.cellAlignment() == 7 ? 1 : 7);
    // Reads the direction flag as it stands, so SortGrid has to flip it before it calls this.
    grid.setCellPicture(generalImage(m_blnSortAscending ? QStringLiteral("UpArrow") : QStringLiteral("DownArrow")));
}

// Each call reverses m_blnSortAscending and sorts by the new direction. With dataAlreadySorted the
// rows stay put and neither sort signal is raised, but the flag, the arrow and the current row
// still change.
void veyGrid::SortGrid(bool dataAlreadySorted)
{
    FlexGrid &grid = *m_msFlexGrid;
    const bool redraw = grid.redraw();
    grid.setRedraw(false);
    QWidget *form = grid.window();
    if (!NoMousePointer)
        form->setCursor(Qt::WaitCursor);
    // Pointer and painting come back when the sort ends, also when it fails.
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [&](void *) {
        // The pointer holds this only to be non-null, so that its deleter runs on every way out;
        // the object itself is not deleted.
        if (!NoMousePointer)
            form->unsetCursor();
        grid.setRedraw(redraw);
    });
    if (!dataAlreadySorted)
        emit SortChanging();
    // Must happen before the rows are reordered, as the highlight is found by row position. It
    // also moves the current column, which the next line sets back.
    UnHighlightRow(grid.row());
    skipMoveCol(m_lngCurrentCol);
    // The list holds pairs of clicked column and column to sort by: with "3","7" a click on column
    // 3 sorts by 7. The search stops at the first entry equal to the current column, and only an
    // entry in the first place of a pair redirects.
    if (m_sortLinks) {
        const QStringList &links = *m_sortLinks;
        for (qsizetype i = 0; i < links.size(); ++i) {
            bool ok = false;
            if (links[i].trimmed().toLong(&ok) != grid.col() || !ok)
                continue;
            if (i % 2 == 0 && i + 1 < links.size())
                skipMoveCol(links[i + 1].trimmed().toLong());
            break;
        }
    }
    // Compared with the current column after a link was followed, so the list must name the column
    // really sorted by.
    bool special = false;
    if (m_sortSpecial)
        for (const QString &column : *m_sortSpecial) {
            bool ok = false;
            special = special || (column.trimmed().toLong(&ok) == grid.col() && ok);
        }
    // Setting 1 goes with ascending and 2 with descending. The later tests override it: 9 for a
    // special column, then 0 when the data is already sorted, which wins over both.
    int setting = 0;
    if (m_blnSortAscending) {
        m_blnSortAscending = false;
        setting = 2;
    } else {
        m_blnSortAscending = true;
        setting = 1;
    }
    if (special)
        setting = 9;
    if (dataAlreadySorted)
        setting = 0;
    if (m_blnFixedSortCols && !special)
        KeepLinkedRowsOnSort(grid.col(), setting);
    else
        grid.setSort(setting);

    // Where the heading to the left has the same text, SwitchSortArrow puts the arrow on that
    // column.
    long arrowCol = m_lngCurrentCol;
    if (SwitchSortArrow && m_lngCurrentCol > 0 && headingText(m_lngCurrentCol - 1) == headingText(m_lngCurrentCol))
        --arrowCol;
    skipMoveCol(arrowCol);
    long groupStart = 0;
    // Asked after the move to the arrow column, because the answer depends on where the current
    // column already is.
    const bool merged = FindSortGroupStart(groupStart);
    if (merged)
        skipMoveCol(groupStart);
    skipMoveRow(SortRow);
    placeSortArrow();
    m_lngSortCol = merged ? groupStart : grid.col();

    m_blnSkipEnterCell = false;
    if (grid.fixedRows() < grid.rows()) {
        // The old highlight went with the sort: the first data row always takes it anew.
        m_blnForceReHighlight = true;
        m_lngCurrentRow = grid.fixedRows();
        grid.setRow(grid.fixedRows());
        // With MoveWithCurrentRowOnSort the handler waits until SortChange has been raised, so it
        // works on the row a receiver may have picked. Otherwise it runs before the signal.
        if (!MoveWithCurrentRowOnSort)
            m_msFlexGrid_EnterCell();
    }
    if (!dataAlreadySorted)
        emit SortChange(m_lngSortCol, m_blnSortAscending);
    if (MoveWithCurrentRowOnSort)
        m_msFlexGrid_EnterCell();
}

// Finds the first of the neighbouring columns that share the current heading. With headings Name,
// Total, Total, Total and current column 3 it gives 1.
bool veyGrid::FindSortGroupStart(long &startCol) const
{
    const FlexGrid &grid = *m_msFlexGrid;
    if (!grid.mergeRow(static_cast<int>(SortRow)) || grid.mergeCells() == 0 || m_lngCurrentCol < 0 ||
        m_lngCurrentCol >= grid.cols())
        return false;
    const QString heading = headingText(m_lngCurrentCol);
    long c = m_lngCurrentCol - 1;
    while (c >= 0 && headingText(c) == heading)
        --c;
    // The current column is already the start, so no move is needed; startCol is left untouched,
    // as on the other false return.
    if (c + 1 == grid.col())
        return false;
    startCol = c + 1;
    return true;
}

void veyGrid::SetFixedSortColumns(long lngSortColIn, long lngNumSubColsIn)
{
    m_lngFixedSortCols.clear();
    // The bound is inclusive: column 4 with 2 sub-columns gives 4, 5 and 6. A negative count is
    // taken as 0, so the list holds at least the column itself.
    for (long i = 0; i <= std::max(lngNumSubColsIn, 0L); ++i)
        m_lngFixedSortCols.push_back(lngSortColIn + i);
    m_blnFixedSortCols = lngNumSubColsIn > 0;
}

void veyGrid::KeepLinkedRowsOnSort(long sortCol, int setting)
{
    FlexGrid &grid = *m_msFlexGrid;
    if (grid.fixedRows() >= grid.rows())
        return;
    const auto inGrid = [&](long col) { return std::min<long>(col, grid.cols() - 1); };
    // The key column takes a copy of the sort column; the sub-columns break its ties.
    skipMoveCol(sortCol);
    // Selects the sort column from the first to the last data row, so that clip hands over all its
    // texts at once. The paste then overwrites whatever the key column held.
    skipMoveRow(grid.fixedRows());
    grid.setRowSel(grid.rows() - 1);
    const QString sortTexts = grid.clip();
    skipMoveCol(inGrid(m_lngFixedSortCols.front()));
    grid.setClip(sortTexts);
    // Selects from the key column to the last sub-column, because the sort takes its columns from
    // the selection.
    skipMoveCol(inGrid(m_lngFixedSortCols.front()));
    grid.setColSel(static_cast<int>(inGrid(m_lngFixedSortCols.back())));
    grid.setSort(setting);
}

void veyGrid::ApplySortString(const QString &sort, bool dataAlreadySorted)
{
    const QStringList parts = sort.split(QLatin1Char(','));
    bool ok = false;
    const long col = parts.first().trimmed().toLong(&ok);
    if (!ok)
        throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("veyGrid.SortColumn"), QStringLiteral("Type mismatch"));
    m_lngSortCol = col;
    // "3,DESC" sets the flag to true here and SortGrid turns it to false, giving setting 2. Any
    // second part other than exactly DESC, or none, ends ascending.
    skipMoveCol(col);
    // Set to the opposite of the wanted direction: the sort flips it.
    m_blnSortAscending = parts.size() > 1 && parts.at(1) == QLatin1String("DESC");
    m_lngCurrentCol = col;
    SortGrid(dataAlreadySorted);
}

// Writes the form that ApplySortString reads. The text contains a comma itself, which matters
// where it is stored among other comma-separated fields.
QString veyGrid::GetSortString() const
{
    return QString::number(m_lngSortCol) + (m_blnSortAscending ? QStringLiteral(",ASC") : QStringLiteral(",DESC"));
}

// Moves the arrow to another heading in row 0 without sorting or changing the direction, then
// returns to the cell that was current.
void veyGrid::SwapSortColumn(long newCol)
{
    FlexGrid &grid = *m_msFlexGrid;
    const int row = grid.row();
    const int col = grid.col();
    skipMoveRow(0);
    skipMoveCol(m_lngSortCol);
    grid.setCellPicture(QPixmap());
    skipMoveCol(newCol);
    placeSortArrow();
    m_lngSortCol = grid.col();
    skipMoveRow(row);
    skipMoveCol(col);
}

} // namespace controls
