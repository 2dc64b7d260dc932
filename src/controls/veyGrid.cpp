/*
 * Binds a FlexGrid and turns its focus, key, mouse and cell-entered events into highlighting,
 * tagging, searching, sorting and tool tips. setClient has to come first: it makes the
 * connections, and the handlers then use the grid without testing for null. Grid events run
 * through guarded, which reports an exception and resets the state a broken-off handler leaves
 * behind. Cursor moves of the user end in m_msFlexGrid_EnterCell, which shifts the highlight; the
 * wrapper's own moves raise a flag that makes it stand aside. Handlers that stop the painting
 * first note whether a redraw lock was already held, and then leave that lock in force.
 */
#include "controls/veyGrid.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/FlexGrid.h"
#include "controls/ResourcePictures.h"
#include "controls/VeyTextBox.h"
#include "controls/modWndProc.h"
#include "vb/VbError.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace controls {

namespace {

constexpr int kF10 = 121;

long asNumber(const QString &text, bool *ok = nullptr) { return text.trimmed().toLong(ok); }

} // namespace

veyGrid::veyGrid(QObject *parent) : ControlWrapper(parent)
{
    m_blnSortAscending = true;
    NoF10 = false;
}

veyGrid::~veyGrid()
{
    m_veytxtSearchFilter.reset();
    // The grid may already be gone or may outlive the wrapper. A live one must lose its compare
    // function, which holds a plain pointer to this wrapper and, unlike the signal connections, is
    // not dropped by Qt.
    if (m_msFlexGrid) {
        m_msFlexGrid->setCompare({});
        UnhookMouseWheel(m_msFlexGrid);
    }
}

void veyGrid::guarded(const char *where, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        // The exception may have cut a handler off between raising and clearing this flag; left
        // raised, it would make the next cell entry pass without moving the highlight.
        m_blnSkipEnterCell = false;
        if (m_msFlexGrid && !m_blnWindowLocked)
            m_msFlexGrid->setUpdatesEnabled(true); // a failed handler leaves no grid unpainted
        links::reportHandlerError(QStringLiteral("veyGrid.") + QLatin1String(where), e);
    }
}

void veyGrid::setClient(QObject *control)
{
    // A null control fails the cast just as a wrong type does. Nothing has been changed at this
    // point, so the grid bound before stays in use.
    auto *grid = qobject_cast<FlexGrid *>(control);
    if (!grid)
        throw vb::VbError(kErrWrongType, QStringLiteral("veyGrid.Client"),
                          QStringLiteral("Client property must be of type MSFlexGrid."));
    // Otherwise events of the earlier grid would still run handlers that act on the new one, and
    // binding the same grid twice would run each handler twice.
    if (m_msFlexGrid)
        disconnect(m_msFlexGrid, nullptr, this, nullptr);
    m_msFlexGrid = grid;
    attach(grid);
    grid->setFocusRect(0);
    grid->setSelectionModeSetting(0);
    grid->setHighLight(0);
    grid->setFillStyle(1);
    // One blank element excludes no column. The list is replaced at each binding, so
    // ExcludeFromSort has to be assigned after the client.
    m_excludeFromSort = QStringList{QString()};
    HookMouseWheel(grid);
    m_cGridSearch.setSearchGrid(grid);
    connect(grid, &FlexGrid::enterCell, this, [this] { guarded("EnterCell", [this] { m_msFlexGrid_EnterCell(); }); });
    connect(grid, &FlexGrid::gridMouseDown, this, [this](int button, int, double x, double) {
        guarded("MouseDown", [&] { m_msFlexGrid_MouseDown(button, x); });
    });
    connect(grid, &FlexGrid::gridMouseMove, this, [this](int, int, double x, double y) {
        guarded("MouseMove", [&] { m_msFlexGrid_MouseMove(x, y); });
    });
    grid->setCompare([this](int row1, int row2) { return m_msFlexGrid_Compare(row1, row2); });
}

std::optional<QStringList> veyGrid::splitList(const QString &list)
{
    if (list.isEmpty())
        return QStringList();
    return list.split(QLatin1Char(','));
}

QString veyGrid::joinList(const std::optional<QStringList> &list)
{
    if (!list)
        throw vb::VbError(vb::err::TypeMismatch, QStringLiteral("veyGrid"), QStringLiteral("Type mismatch"));
    return list->join(QLatin1Char(','));
}

void veyGrid::setSearchByRow(bool value)
{
    m_searchByRow = value;
    m_cGridSearch.setSearchByRow(value);
}

void veyGrid::setAnimalIDSearch(bool value)
{
    m_animalIDSearch = value;
    m_cGridSearch.setAnimalIDSearch(value);
}

void veyGrid::skipMoveRow(long row)
{
    // Raised before the move, because a cell entered by setRow is handled inside that call and
    // uses the flag up there.
    m_blnSkipEnterCell = true;
    m_msFlexGrid->setRow(static_cast<int>(row));
    m_blnSkipEnterCell = false; // also when the row did not change and no cell was entered
}

void veyGrid::skipMoveCol(long col)
{
    m_blnSkipEnterCell = true;
    m_msFlexGrid->setCol(static_cast<int>(col));
    m_blnSkipEnterCell = false;
}

QString veyGrid::headingText(long col) const
{
    return m_msFlexGrid->textMatrix(static_cast<int>(SortRow), static_cast<int>(col));
}

bool veyGrid::isActiveControl() const
{
    return m_msFlexGrid && m_msFlexGrid->window()->focusWidget() == m_msFlexGrid;
}

bool veyGrid::formVisible() const { return m_msFlexGrid && m_msFlexGrid->window()->isVisible(); }

void veyGrid::lockRedraw() { m_msFlexGrid->setUpdatesEnabled(false); }

void veyGrid::unlockRedraw()
{
    // Depends on m_blnWindowLocked having been read before the matching lockRedraw. If a lock was
    // already held then, updates stay off instead of painting in the middle of the outer work.
    if (!m_blnWindowLocked)
        m_msFlexGrid->setUpdatesEnabled(true);
}

bool veyGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtSearchFilter.data()) {
        if (event->type() == QEvent::FocusIn)
            emit OnGotFocus();
        return false;
    }
    return ControlWrapper::eventFilter(watched, event);
}

// --- focus -----------------------------------------------------------------------------------

void veyGrid::onGotFocus()
{
    guarded("GotFocus", [this] { m_msFlexGrid_GotFocus(); });
}

void veyGrid::m_msFlexGrid_GotFocus()
{
    FlexGrid &grid = *m_msFlexGrid;
    if (m_blnHasFocus)
        return;
    // Without data rows or columns there is nothing to highlight. m_blnHasFocus stays false, so
    // the next focus event tries again.
    if (grid.fixedRows() == grid.rows() || grid.cols() <= 0)
        return;
    // Noted before HighlightRow and restored after it, so the cursor ends in the user's column
    // whatever the highlighting does to it.
    m_lngCurrentCol = grid.col();
    if (grid.row() >= grid.fixedRows())
        HighlightRow(grid.row());
    skipMoveCol(m_lngCurrentCol);
    m_lngCurrentRow = grid.row();
    m_blnHasFocus = true;
    m_blnSkipEnterCell = false;
    grid.setRedraw(true);
    grid.viewport()->update();
    if (grid.rowHeightTw(grid.row()) == 0)
        links::sendKeysTo(QStringLiteral("{DOWN}"));
}

void veyGrid::onLostFocus()
{
    guarded("LostFocus", [this] { m_msFlexGrid_LostFocus(); });
}

void veyGrid::m_msFlexGrid_LostFocus()
{
    FlexGrid &grid = *m_msFlexGrid;
    m_strLastSearch.clear();
    // A locked grid keeps its highlight and its m_blnHasFocus; if that was set, the next focus
    // event returns at once. The last search is forgotten all the same.
    if (m_blnGridLocked)
        return;
    m_blnWindowLocked = links::redrawLocked();
    if (grid.fixedRows() == grid.rows())
        return;
    if (grid.row() >= grid.fixedRows() && !HighlightAlways) {
        const bool visible = formVisible();
        if (visible)
            lockRedraw();
        m_lngCurrentCol = grid.col();
        UnHighlightRow(m_lngCurrentRow);
        skipMoveCol(m_lngCurrentCol);
        if (visible)
            unlockRedraw();
    }
    m_blnHasFocus = false;
}

// --- keys ------------------------------------------------------------------------------------

void veyGrid::onKeyDown(int &keyCode, int shiftState)
{
    guarded("KeyDown", [&] {
        // Tab is dealt with here and not in the key press handling. A search grid drops the text
        // typed so far; other grids collect the tab as a character, and barCodeMatch trims it off
        // at the end of a short code.
        if (keyCode == vk::Tab) { // the tab character of the key press
            if (SearchGrid)
                m_strTypedKeys.clear();
            else
                m_strTypedKeys += QLatin1Char('\t');
            return;
        }
        m_msFlexGrid_KeyDown(keyCode, shiftState);
    });
}

void veyGrid::m_msFlexGrid_KeyDown(int &keyCode, int &shiftState)
{
    constexpr int keyN = 78, keyS = 83;
    if (!SearchGrid || !NextPrevSearch || (keyCode != keyN && keyCode != keyS) || shiftState != shift::Ctrl)
        return;
    long row = 0;
    long col = 0;
    if (m_cGridSearch.DoGridSearch(m_strLastSearch, row, col, {}, keyCode == keyN, false)) {
        m_blnWindowLocked = links::redrawLocked();
        lockRedraw();
        // The row being left is toggled before the cursor moves, and showFound then toggles the
        // found one. In an animal ID search the first is toggled only if it reads "Y" and the
        // second only if it does not, so the tag moves along with the search.
        const QString tag = m_msFlexGrid->textMatrix(m_msFlexGrid->row(), static_cast<int>(TagTextCol));
        if (TagGrid && (!m_animalIDSearch || tag == QLatin1String("Y")))
            toggleTag();
        showFound(row, col);
        unlockRedraw();
    } else {
        beep();
    }
    keyCode = 0;
    shiftState = 0;
}

// Makes a found cell the current cell and the top row, and tags its row when the grid tags.
void veyGrid::showFound(long row, long col)
{
    FlexGrid &grid = *m_msFlexGrid;
    // A plain setRow, not skipMoveRow, so that the cell-entered handling can bring the highlight
    // along. toggleTag takes no row, so the cursor has to be in place before it is called.
    grid.setRow(static_cast<int>(row));
    grid.setTopRow(static_cast<int>(row));
    grid.setCol(static_cast<int>(col));
    const QString tag = grid.textMatrix(static_cast<int>(row), static_cast<int>(TagTextCol));
    if (TagGrid && (!m_animalIDSearch || tag != QLatin1String("Y")))
        toggleTag();
}

void veyGrid::onKeyPress(int &charCode)
{
    guarded("KeyPress", [&] { m_msFlexGrid_KeyPress(charCode); });
}

void veyGrid::m_msFlexGrid_KeyPress(int &keyAscii)
{
    FlexGrid &grid = *m_msFlexGrid;
    m_blnWindowLocked = links::redrawLocked();
    switch (keyAscii) {
    // Both keys toggle; neither forces the tag on or off. In a grid without tagging they are
    // dropped and do not join the typed text.
    case '+':
    case '-':
        if (!TagGrid)
            return;
        lockRedraw();
        skipMoveCol(TagCol);
        toggleTag();
        if (grid.row() < grid.rows() - 1)
            grid.setRow(grid.row() + 1);
        unlockRedraw();
        m_strTypedKeys.clear();
        return;
    // In a search grid these must not fall into the default branch, which would clear the very
    // text that m_msFlexGrid_KeyDown searches for again.
    case 14: // Ctrl+N and Ctrl+S repeat the search in a search grid
    case 19:
        if (!SearchGrid)
            m_strTypedKeys += QChar(keyAscii);
        return;
    case 13:
        // Zeroed before the matching starts, so the caller sees the key as used even if
        // enterPressed fails.
        keyAscii = 0;
        enterPressed();
        return;
    case 8: // takes back the last character collected
        m_strLastSearch.clear();
        m_strTypedKeys.chop(1);
        return;
    default:
        m_strLastSearch.clear();
        m_strTypedKeys += QChar(keyAscii);
        return;
    }
}

void veyGrid::enterPressed()
{
    if (!AllowBarCodeMatch && !SearchGrid) {
        if (!NoReturnTab)
            links::sendKeysTo(QStringLiteral("{TAB}"));
        return;
    }
    if (m_strTypedKeys.isEmpty()) {
        links::sendKeysTo(QStringLiteral("{TAB}"));
        return;
    }
    m_lngPreviousRow = m_msFlexGrid->row();
    // Bar codes go first, and the grid search runs only when no row matched. With both options on,
    // a text found by neither beeps once.
    const bool matched = AllowBarCodeMatch && barCodeMatch();
    if (!matched && SearchGrid) {
        long row = 0;
        long col = 0;
        if (m_cGridSearch.DoGridSearch(m_strTypedKeys, row, col)) {
            lockRedraw();
            // Saved before the typed keys are cleared below, so that Ctrl+N and Ctrl+S have a text
            // to repeat.
            m_strLastSearch = m_strTypedKeys;
            showFound(row, col);
            unlockRedraw();
        } else {
            beep();
        }
    } else if (!matched) {
        beep();
    }
    m_strTypedKeys.clear();
}

bool veyGrid::barCodeMatch()
{
    FlexGrid &grid = *m_msFlexGrid;
    // Cut to 14 characters first, then upper-cased and trimmed: "ab12 " becomes "AB12" and matches
    // a cell holding " ab12". The cell text is not cut, and the topmost matching row wins.
    const QString wanted = m_strTypedKeys.left(14).toUpper().trimmed();
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (grid.textMatrix(r, static_cast<int>(BarCodeMatchCol)).trimmed().toUpper() != wanted)
            continue;
        lockRedraw();
        grid.setCol(static_cast<int>(TagCol));
        grid.setRow(r);
        toggleTag();
        unlockRedraw();
        return true;
    }
    return false;
}

bool veyGrid::onOtherEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int keyCode = vbKeyCode(static_cast<QKeyEvent *>(event));
        guarded("KeyUp", [&] { m_msFlexGrid_KeyUp(keyCode); });
    }
    return false;
}

void veyGrid::m_msFlexGrid_KeyUp(int keyCode)
{
    if (keyCode != kF10 || NoF10 || !TagGrid)
        return;
    m_blnWindowLocked = links::redrawLocked();
    lockRedraw();
    QWidget *form = m_msFlexGrid->window();
    form->setCursor(Qt::WaitCursor);
    if (TagCount != 0)
        UnTagAll();
    else
        TagAll();
    unlockRedraw();
    form->unsetCursor();
}

// --- mouse -----------------------------------------------------------------------------------

void veyGrid::m_msFlexGrid_MouseDown(int button, double x)
{
    FlexGrid &grid = *m_msFlexGrid;
    m_lastMouseDownCol = GetGridColumn(x, grid);
    m_lngCurrentCol = grid.mouseCol();
    // Read before the handler takes its own lock; read later, that lock would pass for an outer
    // one and would not be released.
    m_blnWindowLocked = links::redrawLocked();
    links::lockWindowRedraw(&grid);
    // The lock goes when the handler ends, also when it fails.
    const std::unique_ptr<void, std::function<void(void *)>> release(this, [this](void *) {
        // unique_ptr runs its deleter only for a non-null pointer. The wrapper's address merely
        // meets that condition; nothing is deleted.
        if (!m_blnWindowLocked)
            links::lockWindowRedraw(nullptr);
    });
    if (button == 1) {
        if (grid.mouseRow() == SortRow) {
            sortRowClicked(grid.mouseCol());
        } else if (TagGrid) {
            const int row = grid.row();
            if (grid.col() == TagCol)
                toggleTag();
            if (grid.row() != row && SetRowOnMouseTag)
                grid.setRow(row);
        }
    }
}

void veyGrid::sortRowClicked(long clicked)
{
    FlexGrid &grid = *m_msFlexGrid;
    emit OldRowOnSort(m_lngPreviousRow);
    if (!AllowSort) {
        m_msFlexGrid_EnterCell();
        return;
    }
    if (m_excludeFromSort)
        for (const QString &element : *m_excludeFromSort) {
            bool ok = false;
            // asNumber gives 0 for text such as "x", so without the ok test such an element would
            // exclude column 0.
            if (!element.trimmed().isEmpty() && asNumber(element, &ok) == clicked && ok)
                return;
        }
    if (clicked < 0)
        return;
    // Of two neighbours with the same heading the left one sorts: with "Name" above columns 3 and
    // 4, a click on 4 counts as a click on 3.
    if (SwitchSortArrow && clicked > 0 && headingText(clicked) == headingText(clicked - 1))
        --clicked;
    if (clicked != m_lngSortCol) {
        bool sameHeading = false;
        // Columns under one merged heading look like a single column. Going from one of them to
        // another leaves the direction flag alone, so the sort reverses as it does on a second
        // click.
        if (grid.mergeRow(static_cast<int>(SortRow)) && grid.mergeCells() != 0 &&
            headingText(m_lngSortCol) == headingText(clicked)) {
            if (clicked < grid.cols() - 1 && headingText(clicked) == headingText(clicked + 1))
                sameHeading = true;
            else if (clicked > 0 && headingText(clicked) == headingText(clicked - 1))
                sameHeading = true;
        }
        if (!sameHeading)
            m_blnSortAscending = false; // the sort flips it: a new column sorts ascending
        // Takes the arrow off the old sort column. setCellPicture is given no row or column, so
        // the cursor must first go to the sort row and the arrow's column, and afterwards to the
        // clicked one.
        m_blnSkipEnterCell = true;
        UnHighlightRow(grid.row());
        skipMoveRow(SortRow);
        long arrowCol = m_lngSortCol;
        if (SwitchSortArrow && m_lngSortCol > 0 && headingText(m_lngSortCol) == headingText(m_lngSortCol - 1))
            --arrowCol;
        skipMoveCol(arrowCol);
        // When a group is found, its first column replaces the one chosen above as the place of
        // the arrow.
        long groupStart = 0;
        if (FindSortGroupStart(groupStart))
            skipMoveCol(groupStart);
        grid.setCellPicture(QPixmap());
        skipMoveCol(clicked);
    }
    SortGrid(false);
}

// --- cell entered ----------------------------------------------------------------------------

void veyGrid::m_msFlexGrid_EnterCell()
{
    FlexGrid &grid = *m_msFlexGrid;
    if (IgnoreEnterCell || !formVisible())
        return;
    if (!HighlightAlways && !isActiveControl())
        return;
    // Every step tests its bounds, so no grid call of this handling can fail.
    if (grid.row() == m_lngCurrentRow)
        m_blnSkipEnterCell = true;
    // Overrules both the same-row test and a skip asked for by the wrapper, for one entry.
    if (m_blnForceReHighlight) {
        m_blnForceReHighlight = false;
        m_blnSkipEnterCell = false;
    }
    if (m_blnSkipEnterCell) {
        // A skip lasts for one entry, and the column limits below still apply to it.
        m_blnSkipEnterCell = false;
    } else {
        m_lngPreviousRow = m_lngCurrentRow;
        const long newRow = grid.row();
        m_lngCurrentCol = grid.col();
        if (newRow > grid.fixedRows() - 1) {
            // The old row is cleared while m_lngCurrentRow still names it; updated earlier, its
            // highlight would stay behind. Entering a fixed row skips all this, so the last data
            // row stays highlighted.
            UnHighlightRow(m_lngCurrentRow);
            skipMoveCol(m_lngCurrentCol);
            HighlightRow(newRow);
            skipMoveCol(m_lngCurrentCol);
            m_blnSkipEnterCell = false;
            m_lngCurrentRow = grid.row();
        }
    }
    if (PartialAmend && !NoAutoColMove && isActiveControl())
        keepInAmendableColumns();
}

void veyGrid::keepInAmendableColumns()
{
    FlexGrid &grid = *m_msFlexGrid;
    // The first digit is the first amendable column and the other digits are the last one: 312
    // allows columns 3 to 12. A single digit or a negative number sets no limit, and the cursor is
    // not moved to a limit beyond the grid.
    const QString digits = QString::number(grid.rowData(grid.row()));
    if (digits.size() >= 2 && digits.at(0).isDigit()) {
        const long first = digits.left(1).toLong();
        const long last = digits.mid(1).toLong();
        if (grid.col() > last && last < grid.cols())
            skipMoveCol(last);
        else if (grid.col() < first && first < grid.cols())
            skipMoveCol(first);
    }
    if (!grid.colIsVisible(grid.col())) {
        if (grid.leftCol() > grid.col()) {
            grid.setLeftCol(grid.col());
        } else {
            // Scrolls right one column at a time until the column after the current one shows. The
            // count ends the loop even if that column never becomes visible.
            for (int i = 0; i < grid.cols() - grid.col(); ++i) {
                if (grid.colIsVisible(grid.col() + 1))
                    break;
                if (grid.leftCol() >= grid.fixedCols() - 1 && grid.leftCol() < grid.cols() - 1)
                    grid.setLeftCol(grid.leftCol() + 1);
            }
        }
    }
    m_blnSkipEnterCell = false;
}

// --- custom sort order -----------------------------------------------------------------------

int veyGrid::m_msFlexGrid_Compare(int row1, int row2) const
{
    // The texts come from the current column, so the cursor must stay in the sorted column while a
    // sort runs.
    const FlexGrid &grid = *m_msFlexGrid;
    const QString t1 = grid.textMatrix(row1, grid.col());
    const QString t2 = grid.textMatrix(row2, grid.col());
    // The head (all but the last character) decides first, in the sort's direction; the last
    // character and the tie-break columns always ascend. An empty text has an empty head and end.
    const QString head1 = t1.left(std::max<qsizetype>(t1.size() - 1, 0));
    const QString head2 = t2.left(std::max<qsizetype>(t2.size() - 1, 0));
    const QString last1 = t1.right(t1.isEmpty() ? 0 : 1);
    const QString last2 = t2.right(t2.isEmpty() ? 0 : 1);
    int result = 0;
    // Descending, 5A, 5B and 7A come out as 7A, 5A, 5B: head 7 precedes head 5, then A precedes B
    // despite the direction. Ascending, 9 precedes 10, because its head is empty and sorts before
    // the head 1.
    if (head1 != head2)
        result = (head1 < head2) == m_blnSortAscending ? -1 : 1;
    else if (last1 != last2)
        result = last1 < last2 ? -1 : 1;
    // Tie-break columns are compared as whole texts in list order until one differs. Elements that
    // are not a column of this grid are passed over.
    if (result == 0 && !SortSpecialSubCol.isEmpty()) {
        for (const QString &column : SortSpecialSubCol.split(QLatin1Char(','))) {
            bool ok = false;
            const int c = static_cast<int>(asNumber(column, &ok));
            if (!ok || c < 0 || c >= grid.cols())
                continue;
            const QString a = grid.textMatrix(row1, c);
            const QString b = grid.textMatrix(row2, c);
            result = a > b ? 1 : (a < b ? -1 : 0);
            if (result != 0)
                break;
        }
    }
    return result;
}

// --- cell tool tips --------------------------------------------------------------------------

void veyGrid::m_msFlexGrid_MouseMove(double x, double y)
{
    FlexGrid &grid = *m_msFlexGrid;
    if (grid.wordWrap())
        return;
    long col = GetGridColumn(x, grid);
    const long row = GetGridRow(y, grid);
    if (row < grid.fixedRows() || row < 0 || col < 0) {
        grid.setToolTip(QString());
        return;
    }
    bool switched = false;
    if (m_toolTipSwitch) {
        const QStringList &pairs = *m_toolTipSwitch;
        // The first element equal to the column decides. With "3,7,5,9" the mouse over column 3
        // shows the text of column 7, while column 7 itself is found at the odd index 1, ends the
        // loop and shows its own text.
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            bool ok = false;
            if (asNumber(pairs[i], &ok) != col || !ok)
                continue;
            if (i % 2 == 0 && i + 1 < pairs.size()) { // a source column: show its partner
                col = asNumber(pairs[i + 1]);
                switched = true;
            }
            break;
        }
    }
    // Tested after the switch, since a partner column comes from the list and may lie beyond the
    // grid.
    if (col >= grid.cols()) {
        grid.setToolTip(QString());
        return;
    }
    const QString text = grid.textMatrix(static_cast<int>(row), static_cast<int>(col)).trimmed();
    if (switched) {
        grid.setToolTip(text);
        return;
    }
    // A column's own text gets a tip only if it does not fit: at a column width of 1000, a text
    // 950 wide gets one and a text 880 wide does not. A partner's text was shown above whatever
    // its width.
    const bool tooWide = measureTextWidth(grid.font(), text) > grid.colWidthTw(static_cast<int>(col)) - 100;
    grid.setToolTip(tooWide ? text : QString());
}

} // namespace controls
