// The grid wrapper's tagging of rows and its locking of the grid.
#include "controls/ControlSupport.h"
#include "controls/FlexGrid.h"
#include "controls/ResourcePictures.h"
#include "controls/veyGrid.h"
#include "vb/VbError.h"

#include <QApplication>

namespace controls {

namespace {

// Colours hold blue in the high byte and red in the low one, so 0xFFFF00 is full blue and green
// without red, which is cyan.
constexpr long kLockedGrey = 0xE0E0E0;
constexpr long kAmendCyan = 0xFFFF00;
constexpr int kCentreTop = 3;

QPixmap tagPicture(bool cross) { return generalImage(cross ? QStringLiteral("Cross") : QStringLiteral("Tick")); }

} // namespace

// Without force the tag is toggled; "Y" and "N" set a state and do nothing when the row already
// has it. Text, count, picture and signal change together, so TagCount keeps in step with the Y
// cells.
void veyGrid::TagCurCell(const std::optional<QString> &force, bool &noEvent)
{
    FlexGrid &grid = *m_msFlexGrid;
    const int row = grid.row();
    // Heading rows are never tagged; a cursor that code left on one refuses as a locked row does.
    if (row < grid.fixedRows() || grid.rowData(row) != 0) {
        beep();
        return;
    }
    m_blnSkipEnterCell = true;
    grid.setCol(static_cast<int>(TagCol));
    const bool tagged = grid.textMatrix(row, static_cast<int>(TagTextCol)) == QLatin1String("Y");
    bool tag = false;
    bool untag = false;
    if (!force) {
        tag = !tagged;
        untag = tagged;
    } else if (*force == QLatin1String("Y")) {
        tag = !tagged;
    } else if (*force == QLatin1String("N")) {
        untag = tagged;
    } else {
        // Cleared before the throw, or cell entry would stay suppressed after the error.
        m_blnSkipEnterCell = false;
        throw vb::VbError(11000, QStringLiteral("veyGrid"), QStringLiteral("Invalid Force Parameter in TagCurCell"));
    }
    if (tag) {
        // A TagMax of 0 or less means no limit. At the limit the row stays untagged with a beep,
        // and the method still runs to its end to clear the skip flag.
        if (TagMax > 0 && TagCount >= TagMax) {
            beep();
        } else {
            grid.setTextMatrix(row, static_cast<int>(TagTextCol), QStringLiteral("Y"));
            ++TagCount;
            grid.setCellPictureAlignment(kCentreTop);
            grid.setCellPicture(tagPicture(UseCrossOnTag));
            if (!noEvent)
                emit TagCell(row);
        }
    } else if (untag) {
        grid.setTextMatrix(row, static_cast<int>(TagTextCol), QStringLiteral("N"));
        --TagCount;
        // A tick and cross grid marks an untagged row with a cross; other grids show an empty
        // cell.
        grid.setCellPicture(m_tickCrossGrid ? tagPicture(true) : QPixmap());
        if (!noEvent)
            emit UnTagCell(row);
    }
    m_blnSkipEnterCell = false;
}

// Goes through the current row because TagCurCell works only there, so a locked or heading row is
// refused here as well. The row is put back afterwards, but the column is not.
void veyGrid::setRowTag(const QString &force, long row, bool noEvent)
{
    FlexGrid &grid = *m_msFlexGrid;
    const int saved = grid.row();
    skipMoveRow(row);
    TagCurCell(force, noEvent);
    skipMoveRow(saved);
}

void veyGrid::TagRow(long lngRowIn, bool blnNoEventRaiseIn) { setRowTag(QStringLiteral("Y"), lngRowIn, blnNoEventRaiseIn); }

void veyGrid::UnTagRow(long lngRowIn, bool blnNoEventRaiseIn)
{
    setRowTag(QStringLiteral("N"), lngRowIn, blnNoEventRaiseIn);
}

void veyGrid::tagEveryRow(const QString &force)
{
    if (!TagGrid)
        throw vb::VbError(11001, QStringLiteral("veyGrid - UnTagAll"), QStringLiteral("Grid is not taggable"));
    FlexGrid &grid = *m_msFlexGrid;
    const int saved = grid.row();
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        skipMoveRow(r);
        // A named variable is needed because TagCurCell takes the argument by reference. Being
        // false, it lets each changed row raise its own signal.
        bool noEvent = false;
        TagCurCell(force, noEvent);
    }
    skipMoveRow(saved);
}

void veyGrid::TagAll() { tagEveryRow(QStringLiteral("Y")); }

void veyGrid::UnTagAll() { tagEveryRow(QStringLiteral("N")); }

// Rebuilds the count and pictures from the texts in TagTextCol, for a grid whose cells were filled
// directly. TagMax is not applied, and one TagsUpdated replaces the signals for single rows.
void veyGrid::UpdateTags()
{
    FlexGrid &grid = *m_msFlexGrid;
    if (grid.rows() < 2)
        return;
    const int saved = grid.row();
    TagCount = 0;
    if (TagTextCol > grid.cols() - 1)
        return;
    skipMoveCol(TagCol);
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        skipMoveRow(r);
        // Rows with data 3 get no picture and are not counted, even if their text is Y.
        if (grid.rowData(r) == 3)
            continue;
        grid.setCellPictureAlignment(kCentreTop);
        QPixmap picture;
        if (grid.textMatrix(r, static_cast<int>(TagTextCol)) == QLatin1String("Y")) {
            ++TagCount;
            picture = tagPicture(UseCrossOnTag);
        } else {
            // Anything but Y, an empty cell included, is written as N, so later tests meet only
            // the two values.
            grid.setTextMatrix(r, static_cast<int>(TagTextCol), QStringLiteral("N"));
            if (m_tickCrossGrid)
                picture = tagPicture(true);
        }
        grid.setCellPicture(picture);
        // Any text in the tag cell is not to be seen.
        const long back = grid.cellBackColor();
        // Text in the colour of its background is invisible. A cell colour of 0 means the cell has
        // none of its own, so the grid's is used.
        grid.setCellForeColor(back != 0 ? back : grid.backColor());
    }
    skipMoveRow(saved);
    emit TagsUpdated(TagCount);
}

// Greys and disables the grid once the pending window events have run.
void veyGrid::greyGrid()
{
    FlexGrid &grid = *m_msFlexGrid;
    // Events already waiting are handled while the grid is still enabled and in its old colour.
    QApplication::processEvents();
    grid.setBackColor(kLockedGrey);
    grid.setEnabled(false);
}

void veyGrid::LockGridForItemAmend(bool blnNoHighlight)
{
    FlexGrid &grid = *m_msFlexGrid;
    greyGrid();
    if (!blnNoHighlight && grid.cols() > 0) {
        const int col = grid.col();
        skipMoveCol(0);
        // The row selection is drawn back to the current row so that exactly one row, over its
        // full width, turns cyan.
        grid.setRowSel(grid.row());
        grid.setColSel(grid.cols() - 1);
        grid.setCellBackColor(kAmendCyan);
        skipMoveCol(col);
    }
    grid.viewport()->update();
    m_blnGridLocked = true;
}

void veyGrid::LockGrid()
{
    FlexGrid &grid = *m_msFlexGrid;
    greyGrid();
    // Each row is coloured as well because a cell with its own colour would not show the grid's
    // new background.
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        skipMoveRow(r);
        skipMoveCol(0);
        grid.setColSel(grid.cols() - 1);
        grid.setCellBackColor(kLockedGrey);
    }
    grid.viewport()->update();
    m_blnGridLocked = true;
}

// With blnAllRows every data row is repainted, the counterpart of LockGrid. Otherwise only the
// current row is cleared, which is the one LockGridForItemAmend marks, and only while the grid is
// not the active control.
void veyGrid::UnLockGrid(bool blnAllRows)
{
    FlexGrid &grid = *m_msFlexGrid;
    grid.setBackColor(kColWindowBackground);
    if (blnAllRows) {
        for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
            skipMoveRow(r);
            skipMoveCol(0);
            grid.setColSel(grid.cols() - 1);
            grid.setCellBackColor(kColWindowBackground);
        }
    } else if (!isActiveControl() && grid.cols() > 0) {
        skipMoveCol(0);
        grid.setRowSel(grid.row());
        grid.setColSel(grid.cols() - 1);
        // Here 0 removes the row's own colour, whereas the loop above gives each cell the window
        // colour outright.
        grid.setCellBackColor(0);
    }
    grid.setEnabled(true);
    m_blnGridLocked = false;
}

} // namespace controls
