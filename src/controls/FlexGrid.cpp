/*
 * Draws a table grid whose leading rows and columns stay put while the rest scrolls, with sizes
 * and coordinates in twips at its interface and pixels inside. The table widget holds the cells;
 * three extra views on the same model (top band, left band, corner) lie over it, follow its scroll
 * bars and pass their mouse events back to it. The cursor and the far end of the selection are
 * kept as plain numbers beside Qt's current cell, and m_moving marks changes of the current cell
 * that the grid makes itself, so that currentChanged and scrollTo stand aside. Vertical scrolling
 * is steered to row edges, which rowEdge and the searches built on it work out. Row data, heights
 * and merge flags lie in vectors that setRows keeps as long as the row count, and sorting moves
 * them along with the cells.
 */
#include "controls/FlexGrid.h"

#include "controls/ControlSupport.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "vb/Variant.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

namespace controls {

namespace {

// Pixel sizes come from whole division by this: 240 twips give 16 pixels and 960 give 64.
constexpr int kTwipsPerPixel = 15;
constexpr int kDefaultRowHeightTw = 240;
constexpr int kDefaultColWidthTw = 960;
// These roles keep the settings as they were given, next to the Qt roles that do the drawing. The
// raw value can thus be read back even where the drawn one differs, as with the heading colour of
// a cell that has no colour of its own.
constexpr int kBackRole = Qt::UserRole + 1;
constexpr int kForeRole = Qt::UserRole + 2;
constexpr int kPictureAlignmentRole = Qt::UserRole + 3;
constexpr int kAlignmentRole = Qt::UserRole + 4;
constexpr int kAlignGeneral = 9;

// Flex-grid cell alignments (0 left top ... 8 right bottom, 9 general) as Qt alignments.
Qt::Alignment qtAlignment(int alignment)
{
    // The setting counts down each column of positions first, so the quotient by 3 picks the
    // horizontal part and the remainder the vertical one: 5 gives 1 and 2, centre bottom. Anything
    // outside 0 to 8, general alignment included, comes out as left centre.
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    if (alignment < 0 || alignment > 8)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return horizontal[alignment / 3] | vertical[alignment % 3];
}

int mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftState(Qt::KeyboardModifiers mods)
{
    // The keys add up as bits: Shift with Ctrl gives 3, all three give 7.
    return (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) | (mods & Qt::AltModifier ? 4 : 0);
}

// Draws a cell's picture where its picture alignment puts it, and no focus rectangle unless the
// grid asks for one.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(FlexGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills in the text and state from the model, so the changes below must come
        // after it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->focusRect() == 0)
            option->state &= ~QStyle::State_HasFocus;
        // General alignment (the default): numbers to the right, other texts to the left.
        const QVariant cellAlignment = index.data(kAlignmentRole);
        // This overrides the left alignment that setCellAlignment stores for the general setting,
        // because the side depends on the text: "12" goes right, "12 pcs" and blank text go left.
        if (!cellAlignment.isValid() || cellAlignment.toInt() == kAlignGeneral)
            option->displayAlignment = Qt::AlignVCenter |
                                       (vb::IsNumeric(vb::Variant(option->text)) && !option->text.trimmed().isEmpty()
                                            ? Qt::AlignRight
                                            : Qt::AlignLeft);
        const QVariant alignment = index.data(kPictureAlignmentRole);
        // A cell without a picture alignment keeps the decoration place the base class chose.
        if (!alignment.isValid())
            return;
        const int a = alignment.toInt();
        const bool centre = a >= 3 && a <= 5;
        option->decorationPosition = a >= 6 ? QStyleOptionViewItem::Right
                                     : centre ? QStyleOptionViewItem::Top
                                              : QStyleOptionViewItem::Left;
        option->decorationAlignment = qtAlignment(a);
    }

private:
    FlexGrid *m_grid;
};

// Row heights and column widths as the grid's own: 240 and 960 twips unless set. The minimum goes
// first, since a default below the minimum in force would be raised to it.
void useDefaultSizes(QTableView &view)
{
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(kDefaultRowHeightTw / kTwipsPerPixel);
    view.horizontalHeader()->setMinimumSectionSize(0);
    view.horizontalHeader()->setDefaultSectionSize(kDefaultColWidthTw / kTwipsPerPixel);
}

// Spaces around the number are ignored. Empty text does not read as a number, so genericCompare
// treats it as text.
bool readsAsNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    useDefaultSizes(*this);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolled by pixels so that a data row can stand exactly below the frozen headings whatever
    // their heights; every scroll ends with a data row there, and a scroll step is one row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kDefaultRowHeightTw / kTwipsPerPixel);
    horizontalScrollBar()->setSingleStep(kDefaultRowHeightTw / kTwipsPerPixel);
    QTableWidget::setWordWrap(false);
    setTabKeyNavigation(false); // Tab moves on to the next control
    // Must come before the frozen views are made, since makeFrozenView hands them this same
    // delegate.
    setItemDelegate(new CellDelegate(this));
    setMouseTracking(true);
    m_frozenTop = makeFrozenView();
    m_frozenLeft = makeFrozenView();
    m_frozenCorner = makeFrozenView(); // made last, so it lies over the other two
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozenTop->horizontalScrollBar(), &QScrollBar::setValue);
    // The left view works out its own, possibly smaller, range. Its maximum is raised before the
    // value is set, as a scroll bar cuts a value down to its maximum and the fixed columns would
    // then stop short of the data rows.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar *frozen = m_frozenLeft->verticalScrollBar();
        frozen->setMaximum(std::max(frozen->maximum(), verticalScrollBar()->maximum()));
        frozen->setValue(value);
    });
    // The top view may settle its range after the grid has already scrolled, so the grid's
    // position is applied again whenever that range changes.
    connect(m_frozenTop->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { m_frozenTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value()); });
    connect(m_frozenLeft->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // The grid may scroll a little past its last row (to stand a row below the headings);
        // the fixed columns go along.
        QScrollBar *frozen = m_frozenLeft->verticalScrollBar();
        // Raising the maximum emits rangeChanged again; on that second pass the two maxima agree
        // and the else branch sets the value.
        if (max < verticalScrollBar()->maximum())
            frozen->setMaximum(verticalScrollBar()->maximum());
        else
            frozen->setValue(verticalScrollBar()->value());
    });
    // actionTriggered comes after the slider position has been moved but before the value follows
    // it, which lets scrollToRowEdge correct the position in between.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &FlexGrid::scrollToRowEdge);
    // Keeps the top row up to date on every scroll, so that updateGeometries can restore it after
    // rows change size.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { m_topRowKept = firstRowFrom(value); });
    // Rows and columns come before the fixed counts, because those are cut down to what exists:
    // setFixedRows(1) on a grid without rows would give 0.
    setRows(2);
    setCols(2);
    setFixedRows(1);
    setFixedCols(1);
}

// The cursor belongs on a data cell: a grid starts on its first data cell, and a cursor that a
// change of the fixed rows or columns (or a grid that gains its first data rows) leaves on a
// heading cell moves to the first data cell there. Code may still put it on a heading cell.
void FlexGrid::keepCursorOffHeadings()
{
    // The cursor moves only if a data row exists. With one fixed row out of two, a cursor on row 0
    // goes to row 1; with one row in all it stays on 0.
    const int row = m_row < m_fixedRows && m_fixedRows < rowCount() ? m_fixedRows : m_row;
    const int col = m_col < m_fixedCols && m_fixedCols < columnCount() ? m_fixedCols : m_col;
    if (row == m_row && col == m_col)
        return;
    m_row = m_rowSel = row;
    m_col = m_colSel = col;
    // With m_moving set, currentChanged does not place the cursor a second time and the view does
    // not scroll. No enterCell is emitted for this move.
    m_moving = true;
    setCurrentCell(row, col);
    m_moving = false;
}

// Each frozen view shows the whole model and is merely sized down to its band, so cell texts and
// formats need no copying. Row heights, column widths, hidden states and spans belong to a view,
// not to the model, and have to be carried over by syncFrozenRow, syncFrozenCol and spanCells. The
// grid is the parent and destroys the views.
QTableView *FlexGrid::makeFrozenView()
{
    auto *view = new QTableView(this);
    view->setModel(model());
    view->setItemDelegate(itemDelegate());
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    useDefaultSizes(*view);
    view->setFrameShape(QFrame::NoFrame);
    // The keyboard stays with the grid when a heading is clicked.
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setAutoScroll(false);
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this); // the grid answers the mouse over its headings
    view->hide();
    return view;
}

// Height in pixels of the fixed rows that are shown. Scroll positions and hit tests take it as the
// line where the data rows begin.
int FlexGrid::frozenHeight() const
{
    int height = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        height += isRowHidden(r) ? 0 : rowHeight(r);
    return height;
}

int FlexGrid::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    return width;
}

// Lays the bands over the viewport, cut to its size when the headings are larger than the grid.
// The views are children of the grid, so the viewport's geometry serves them unchanged. Does
// nothing until the corner view, the last one made, exists.
void FlexGrid::placeFrozenViews()
{
    if (!m_frozenCorner)
        return;
    const QRect area = viewport()->geometry();
    const int height = std::min(frozenHeight(), area.height());
    const int width = std::min(frozenWidth(), area.width());
    m_frozenTop->setGeometry(area.x(), area.y(), area.width(), height);
    m_frozenLeft->setGeometry(area.x(), area.y(), width, area.height());
    m_frozenCorner->setGeometry(area.x(), area.y(), width, height);
    m_frozenTop->setVisible(height > 0);
    m_frozenLeft->setVisible(width > 0);
    m_frozenCorner->setVisible(height > 0 && width > 0);
    m_frozenTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_frozenLeft->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// Copies one row's height and hidden state from the grid to the frozen views that show it. The
// left band runs through all rows and needs every change, or its rows would no longer line up with
// the data.
void FlexGrid::syncFrozenRow(int row)
{
    if (!m_frozenCorner)
        return;
    const bool hidden = isRowHidden(row);
    // The left view has to be first in this list, since the loop breaks at the others for a data
    // row. With one fixed row, row 5 updates the left view alone and row 0 updates all three.
    for (QTableView *view : {m_frozenLeft, m_frozenTop, m_frozenCorner}) {
        if (view != m_frozenLeft && row >= m_fixedRows)
            break; // the top band shows only the fixed rows
        view->setRowHidden(row, hidden);
        if (!hidden)
            view->setRowHeight(row, rowHeight(row));
    }
    // A fixed row's height changes the size of the bands themselves.
    if (row < m_fixedRows)
        placeFrozenViews();
}

// The same as syncFrozenRow with the roles turned: here the top band runs through all columns and
// must come first in the list.
void FlexGrid::syncFrozenCol(int col)
{
    if (!m_frozenCorner)
        return;
    const bool hidden = isColumnHidden(col);
    for (QTableView *view : {m_frozenTop, m_frozenLeft, m_frozenCorner}) {
        if (view != m_frozenTop && col >= m_fixedCols)
            break; // the left band shows only the fixed columns
        view->setColumnHidden(col, hidden);
        if (!hidden)
            view->setColumnWidth(col, columnWidth(col));
    }
    if (col < m_fixedCols)
        placeFrozenViews();
}

// Spans are kept by each view, so all four are told. A count of 1 removes an earlier span.
void FlexGrid::spanCells(int row, int col, int count)
{
    setSpan(row, col, 1, count);
    for (QTableView *view : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        view->setSpan(row, col, 1, count);
}

void FlexGrid::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int scrolled = bar->value();
    // Both values are read before the base call, which may change the scroll bar; the valueChanged
    // handler would then overwrite m_topRowKept.
    const int top = m_topRowKept;
    QTableWidget::updateGeometries();
    // The last scroll position, too, has a data row just below the headings: the grid scrolls on
    // to the next such position past the end of its rows, or back to the one before. Rows shown,
    // hidden or resized keep the top row (or the next one shown) at the top, as far as the end allows.
    if (bar->maximum() > 0) {
        // With 16-pixel rows, one of them fixed, 11 rows in all and a viewport of 100, the base
        // class sets the maximum to 176 - 100 = 76. Row edges lie at 0, 16, 32 and so on, so the
        // maximum becomes 80 and row 6 can stand below the headings. If no edge follows, -1 comes
        // back and the edge before is taken.
        const int end = rowEdgeAtOrAfter(bar->maximum());
        bar->setMaximum(end >= bar->maximum() ? end : rowEdgeAtOrBefore(bar->maximum()));
    }
    // The kept row may be -1, or no longer a data row after rows were removed or fixed. Then the
    // old scroll position, taken back to a row edge, decides.
    const int edge = top >= m_fixedRows && top < rowCount() ? rowEdge(top) : rowEdgeAtOrBefore(scrolled);
    bar->setValue(std::min(edge, bar->maximum()));
    m_topRowKept = firstRowFrom(bar->value());
    placeFrozenViews();
}

// The scroll value at which the row stands directly below the headings: its place among all rows
// less the height of the headings. The first data row gives 0, and with 16-pixel rows and one
// heading row 6 gives 96 - 16 = 80. Past the last shown row the total length stands in for the
// row's place.
int FlexGrid::rowEdge(int row) const
{
    // A hidden row has no place of its own: it stands where the next shown row starts.
    while (row < rowCount() && isRowHidden(row))
        ++row;
    const int top = row < rowCount() ? verticalHeader()->sectionPosition(row) : verticalHeader()->length();
    return top - frozenHeight();
}

// The first shown data row whose edge is at or after a scroll position; -1 when there is none.
int FlexGrid::firstRowFrom(int scroll) const
{
    // Halving works because row edges never decrease from one row to the next; hidden rows merely
    // repeat the edge of the shown row after them.
    int low = m_fixedRows;
    int high = rowCount() - 1;
    int found = -1;
    while (low <= high) { // the first shown row whose edge is at or after the position
        const int middle = low + (high - low) / 2;
        if (rowEdge(middle) >= scroll) {
            found = middle;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    // The search may end on a hidden row, so it walks on to the next shown one. If only hidden
    // rows are left, the answer is -1.
    while (found >= 0 && found < rowCount() && isRowHidden(found))
        found = found + 1 < rowCount() ? found + 1 : -1;
    return found;
}

int FlexGrid::rowEdgeAtOrAfter(int scroll) const
{
    const int row = firstRowFrom(scroll);
    return row < 0 ? -1 : rowEdge(row);
}

// Returns the position itself when a row edge lies there, otherwise the edge of the nearest shown
// row before it: with edges every 16 pixels, 40 gives 32. When no data row lies before the
// position the result is 0, so unlike rowEdgeAtOrAfter it has no -1 for "none".
int FlexGrid::rowEdgeAtOrBefore(int scroll) const
{
    const int after = firstRowFrom(scroll);
    if (after >= 0 && rowEdge(after) == scroll)
        return scroll;
    int row = after < 0 ? rowCount() - 1 : after - 1;
    while (row >= m_fixedRows && isRowHidden(row))
        --row;
    return row < m_fixedRows ? 0 : rowEdge(row);
}

// Every scroll of the user's, by the wheel or the scroll bar, stops with a data row just below the
// headings: a step goes one row on or back, the other moves to the nearest row's edge.
void FlexGrid::scrollToRowEdge(int action)
{
    QScrollBar *bar = verticalScrollBar();
    const int now = bar->value();
    int target = bar->sliderPosition();
    if (action == QAbstractSlider::SliderSingleStepAdd) {
        // Starting one pixel beyond the present position keeps the search from finding the edge
        // the grid already stands on.
        target = rowEdgeAtOrAfter(now + 1);
    } else if (action == QAbstractSlider::SliderSingleStepSub) {
        target = now <= 0 ? 0 : rowEdgeAtOrBefore(now - 1);
    } else {
        const int before = rowEdgeAtOrBefore(target);
        const int after = rowEdgeAtOrAfter(target);
        // A tie goes to the earlier row. Between edges 32 and 48 a target of 40 settles on 32 and
        // 41 on 48.
        target = after < 0 || target - before <= after - target ? before : after;
    }
    // A step past the last row edge has found none and yields -1; the grid then goes to its end.
    if (target < 0)
        target = bar->maximum();
    bar->setSliderPosition(std::clamp(target, bar->minimum(), bar->maximum()));
}

void FlexGrid::wheelEvent(QWheelEvent *event)
{
    // A notch scrolls as many rows as the system's wheel lines, whatever their heights.
    m_wheelDelta += event->angleDelta().y();
    const int notches = m_wheelDelta / 120;
    // Fine-grained wheels and touchpads send parts of a notch, so the remainder is carried over:
    // two turns of 60 scroll once, on the second. Division rounds toward zero, which keeps a
    // negative remainder intact as well.
    m_wheelDelta -= notches * 120;
    if (event->angleDelta().y() == 0) {
        QTableWidget::wheelEvent(event);
        return;
    }
    const auto step = notches > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    // Each action passes through scrollToRowEdge and moves one shown row, so tall and low rows
    // count alike.
    for (int i = 0; i < std::abs(notches) * QApplication::wheelScrollLines(); ++i)
        verticalScrollBar()->triggerAction(step);
    event->accept();
}

void FlexGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Only the user's own moves bring the cursor into view: a move from code (Row, Col, a click
    // already on the cell) leaves the view where it is; TopRow and LeftCol scroll.
    if (!index.isValid() || m_moving)
        return;
    const int row = index.row();
    const int col = index.column();
    if (row >= m_fixedRows && !isRowHidden(row)) {
        // The part of the viewport under the headings does not count as visible, so the row's top
        // is measured against the height of the band.
        const int band = frozenHeight();
        const int top = rowViewportPosition(row);
        const int below = top + rowHeight(row) - viewport()->height();
        // The sum is the row's own edge: at scroll value 80, a row at viewport position 0 under a
        // 16-pixel band leads to 64.
        if (hint == PositionAtTop || top < band)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + top - band);
        else if (below > 0)
            verticalScrollBar()->setValue(
                rowEdgeAtOrAfter(verticalScrollBar()->value() + std::min(below, top - band)));
    }
    if (col >= m_fixedCols && !isColumnHidden(col)) {
        const int band = frozenWidth();
        const int left = columnViewportPosition(col);
        const int beyond = left + columnWidth(col) - viewport()->width();
        if (left < band)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - band);
        else if (beyond > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + std::min(beyond, left - band));
    }
}

// The fixed rows are searched by their own heights, because rowAt would name the data row that has
// scrolled underneath them. Below the headings rowAt answers, with -1 where there is no row.
int FlexGrid::rowAtPixel(int y) const
{
    if (y >= 0 && y < frozenHeight()) {
        int bottom = 0;
        for (int r = 0; r < m_fixedRows; ++r) {
            bottom += isRowHidden(r) ? 0 : rowHeight(r);
            if (y < bottom)
                return r;
        }
    }
    return rowAt(y);
}

int FlexGrid::colAtPixel(int x) const
{
    if (x >= 0 && x < frozenWidth()) {
        int right = 0;
        for (int c = 0; c < m_fixedCols; ++c) {
            right += isColumnHidden(c) ? 0 : columnWidth(c);
            if (x < right)
                return c;
        }
    }
    return columnAt(x);
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool frozen = m_frozenCorner && (watched == m_frozenTop->viewport() || watched == m_frozenLeft->viewport() ||
                                           watched == m_frozenCorner->viewport());
    if (!frozen)
        return QTableWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // The frozen views lie on the viewport's corner, so their points are the viewport's.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The point goes from the frozen view to the grid and from there to the viewport, the
        // coordinates that pressAt and mouseMoveEvent work in.
        const QPointF at = static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint()) - viewport()->pos();
        QMouseEvent copy(mouse->type(), at, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                         mouse->modifiers());
        // The handlers are called directly with the translated copy. A release over the headings
        // is consumed without further action.
        if (event->type() == QEvent::MouseMove)
            mouseMoveEvent(&copy);
        else if (event->type() != QEvent::MouseButtonRelease)
            pressAt(&copy);
        return true;
    }
    case QEvent::Wheel:
    case QEvent::ToolTip:
        // Passed on to the viewport, so the wheel scrolls the data rows over the headings too.
        QApplication::sendEvent(viewport(), event);
        return true;
    default:
        return false;
    }
}

// Guards the direct indexing of the row vectors: -1 and rowCount() itself are refused by an
// exception before anything is read or changed.
void FlexGrid::checkRow(int row) const
{
    if (row < 0 || row >= rowCount())
        throw vb::VbError(30009, QStringLiteral("MSFlexGrid"), QStringLiteral("Invalid Row value"));
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= columnCount())
        throw vb::VbError(30010, QStringLiteral("MSFlexGrid"), QStringLiteral("Invalid Col value"));
}

void FlexGrid::setRows(int rows)
{
    // Taken before the count changes. A grid that goes from one row, which is fixed, to five has
    // just gained its first data rows, and the cursor then moves from row 0 to row 1.
    const bool hadDataRows = m_fixedRows < rowCount();
    setRowCount(std::max(rows, 0));
    // The vectors follow the row count here, which the code that indexes them relies on. Rows that
    // remain keep their values and new ones get the defaults.
    m_rowData.resize(static_cast<size_t>(rowCount()), 0);
    m_rowHeights.resize(static_cast<size_t>(rowCount()), kDefaultRowHeightTw);
    m_mergeRows.resize(static_cast<size_t>(rowCount()), false);
    m_fixedRows = std::min(m_fixedRows, rowCount());
    // With no rows left the cursor numbers rest at 0 rather than -1, so code that uses them still
    // has to go through checkRow.
    m_row = std::clamp(m_row, 0, std::max(rowCount() - 1, 0));
    m_rowSel = std::clamp(m_rowSel, 0, std::max(rowCount() - 1, 0));
    styleFixedCells();
    placeFrozenViews();
    if (!hadDataRows)
        keepCursorOffHeadings();
}

void FlexGrid::setCols(int cols)
{
    const bool hadDataCols = m_fixedCols < columnCount();
    setColumnCount(std::max(cols, 0));
    m_colWidths.resize(static_cast<size_t>(columnCount()), kDefaultColWidthTw);
    m_fixedCols = std::min(m_fixedCols, columnCount());
    m_col = std::clamp(m_col, 0, std::max(columnCount() - 1, 0));
    m_colSel = std::clamp(m_colSel, 0, std::max(columnCount() - 1, 0));
    styleFixedCells();
    placeFrozenViews();
    if (!hadDataCols)
        keepCursorOffHeadings();
}

void FlexGrid::setFixedRows(int rows)
{
    m_fixedRows = std::clamp(rows, 0, rowCount());
    styleFixedCells();
    // Rows that have just become fixed may have been resized as data rows, when their heights went
    // to the left view alone; the top and corner views receive them now.
    for (int r = 0; r < m_fixedRows; ++r)
        syncFrozenRow(r);
    placeFrozenViews();
    keepCursorOffHeadings();
}

void FlexGrid::setFixedCols(int cols)
{
    m_fixedCols = std::clamp(cols, 0, columnCount());
    styleFixedCells();
    for (int c = 0; c < m_fixedCols; ++c)
        syncFrozenCol(c);
    placeFrozenViews();
    keepCursorOffHeadings();
}

// Goes over the items that exist and sets flags and heading colour after the fixed counts or the
// grid's size changed. A cell with a colour of its own keeps it. Cells without an item are styled
// by cell() once they get one.
void FlexGrid::styleFixedCells()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *item = QTableWidget::item(r, c)) {
                const bool fixed = r < m_fixedRows || c < m_fixedCols;
                item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (item->data(kBackRole).toLongLong() == 0)
                    item->setData(Qt::BackgroundRole, fixed ? QVariant(toQColor(this, kColButtonFace)) : QVariant());
            }
}

// Gives the cell's item, making it on first use, with the same flags and colour that
// styleFixedCells would set. The table owns the item after setItem. Throws if the row or column is
// out of range.
QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    checkRow(row);
    checkCol(col);
    QTableWidgetItem *item = QTableWidget::item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        const bool fixed = row < m_fixedRows || col < m_fixedCols;
        item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (fixed)
            item->setData(Qt::BackgroundRole, toQColor(this, kColButtonFace));
        setItem(row, col, item);
    }
    return item;
}

// The reading counterpart of cell(): it creates nothing and returns null for a cell that has no
// item yet, which callers turn into their default.
const QTableWidgetItem *FlexGrid::cellAt(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    return QTableWidget::item(row, col);
}

QString FlexGrid::textMatrix(int row, int col) const
{
    const QTableWidgetItem *item = cellAt(row, col);
    return item ? item->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    cell(row, col)->setText(text);
    // Equal neighbouring texts decide which cells are joined, so a new text can make or break a
    // span anywhere in its row.
    if (m_mergeCells != 0 && mergeRow(row))
        mergeRowCells(row);
}

long FlexGrid::rowData(int row) const
{
    checkRow(row);
    return m_rowData[static_cast<size_t>(row)];
}

void FlexGrid::setRowData(int row, long value)
{
    checkRow(row);
    m_rowData[static_cast<size_t>(row)] = value;
}

int FlexGrid::rowHeightTw(int row) const
{
    checkRow(row);
    return m_rowHeights[static_cast<size_t>(row)];
}

// The twips are stored as given, so 250 reads back as 250 although the row is drawn at 16 pixels.
// Zero or less hides the row and is stored as 0; small heights such as 10 twips still get one
// pixel.
void FlexGrid::setRowHeightTw(int row, int twips)
{
    checkRow(row);
    m_rowHeights[static_cast<size_t>(row)] = std::max(twips, 0);
    setRowHidden(row, twips <= 0);
    if (twips > 0)
        setRowHeight(row, std::max(1, twips / kTwipsPerPixel));
    syncFrozenRow(row);
}

int FlexGrid::colWidthTw(int col) const
{
    checkCol(col);
    return isColumnHidden(col) ? 0 : m_colWidths[static_cast<size_t>(col)];
}

// Works as setRowHeightTw does, for a column: zero or less hides it, and the twips are stored
// beside the rounded pixels.
void FlexGrid::setColWidthTw(int col, int twips)
{
    checkCol(col);
    m_colWidths[static_cast<size_t>(col)] = std::max(twips, 0);
    setColumnHidden(col, twips <= 0);
    if (twips > 0)
        setColumnWidth(col, std::max(1, twips / kTwipsPerPixel));
    syncFrozenCol(col);
}

// Sets the cursor and collapses the selection onto it. With byUser the table's current cell is
// already in place; otherwise it is set here, under m_moving so that currentChanged does not call
// back and the view does not scroll. enterCell is emitted last and only if the cell differs, so
// its handler finds the new cursor.
void FlexGrid::placeCursor(int row, int col, bool byUser)
{
    const bool changed = row != m_row || col != m_col;
    m_row = row;
    m_col = col;
    m_rowSel = row;
    m_colSel = col;
    if (!byUser) {
        m_moving = true;
        setCurrentCell(row, col);
        m_moving = false;
    }
    if (changed)
        emit enterCell();
}

void FlexGrid::setRow(int row)
{
    checkRow(row);
    // placeCursor collapses both ends of the selection, so the column end is put back. With the
    // cursor at (1, 1) and the end at (3, 4), setRow(2) leaves the cursor at (2, 1) and the end at
    // (2, 4).
    const int colSel = m_colSel;
    placeCursor(row, m_col, false);
    m_colSel = colSel;
}

void FlexGrid::setCol(int col)
{
    checkCol(col);
    const int rowSel = m_rowSel;
    placeCursor(m_row, col, false);
    m_rowSel = rowSel;
}

// Moves the far end of the selection and leaves the cursor alone, so set it after the row: setRow
// would draw it back to the cursor.
void FlexGrid::setRowSel(int row)
{
    checkRow(row);
    m_rowSel = row;
}

void FlexGrid::setColSel(int col)
{
    checkCol(col);
    m_colSel = col;
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
    if (m_moving || !current.isValid())
        return;
    // The user cannot enter the heading cells: a key aimed at them (Ctrl+Home, Home, Page Up, Up at
    // the top) lands on the first data cell shown, which comes into view as the user's own move.
    const int row = current.row() < m_fixedRows ? firstShownDataRow() : current.row();
    const int col = current.column() < m_fixedCols ? firstShownDataCol() : current.column();
    if (row != current.row() || col != current.column()) {
        // setCurrentCell comes back into this method, where m_moving ends the inner call at once.
        // The same flag holds back scrolling, hence the explicit scrollTo afterwards.
        m_moving = true;
        setCurrentCell(row, col);
        m_moving = false;
        scrollTo(currentIndex());
    }
    placeCursor(row, col, true);
}

// If all data rows are hidden this is the first of them all the same; without data rows it is the
// last heading row, and -1 in an empty grid.
int FlexGrid::firstShownDataRow() const
{
    for (int r = m_fixedRows; r < rowCount(); ++r)
        if (!isRowHidden(r))
            return r;
    return std::min(m_fixedRows, rowCount() - 1);
}

int FlexGrid::firstShownDataCol() const
{
    for (int c = m_fixedCols; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return std::min(m_fixedCols, columnCount() - 1);
}

// The far end may lie above or left of the cursor, so the corners are put in order: cursor row 5
// with end row 2 gives rows 2 to 5, both included.
FlexGrid::Range FlexGrid::selection() const
{
    return {std::min(m_row, m_rowSel), std::min(m_col, m_colSel), std::max(m_row, m_rowSel), std::max(m_col, m_colSel)};
}

// The cells that a formatting property applies to: the whole selection under fill style 1,
// otherwise the cursor's cell alone.
FlexGrid::Range FlexGrid::fillRange() const
{
    return m_fillStyle == 1 ? selection() : Range{m_row, m_col, m_row, m_col};
}

// Goes through cell(), so cells without an item get one and can carry a format before they have
// any text.
void FlexGrid::forEachCell(const Range &range, const std::function<void(QTableWidgetItem *)> &action)
{
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c)
            action(cell(r, c));
}

long FlexGrid::cellBackColor() const
{
    const QTableWidgetItem *item = cellAt(m_row, m_col);
    return item ? static_cast<long>(item->data(kBackRole).toLongLong()) : 0;
}

void FlexGrid::setCellBackColor(long colour)
{
    forEachCell(fillRange(), [&](QTableWidgetItem *item) {
        // The colour is kept as given, apart from the brush that is drawn. 0 means no colour of
        // its own: styleFixedCells tests for it, and the cell falls back to the heading colour or
        // the view's background.
        item->setData(kBackRole, static_cast<qlonglong>(colour));
        const bool fixed = item->row() < m_fixedRows || item->column() < m_fixedCols;
        if (colour != 0)
            item->setData(Qt::BackgroundRole, toQColor(this, colour));
        else
            item->setData(Qt::BackgroundRole, fixed ? QVariant(toQColor(this, kColButtonFace)) : QVariant());
    });
}

long FlexGrid::cellForeColor() const
{
    const QTableWidgetItem *item = cellAt(m_row, m_col);
    return item ? static_cast<long>(item->data(kForeRole).toLongLong()) : 0;
}

void FlexGrid::setCellForeColor(long colour)
{
    forEachCell(fillRange(), [&](QTableWidgetItem *item) {
        item->setData(kForeRole, static_cast<qlonglong>(colour));
        item->setData(Qt::ForegroundRole, colour != 0 ? QVariant(toQColor(this, colour)) : QVariant());
    });
}

QPixmap FlexGrid::cellPicture() const
{
    const QTableWidgetItem *item = cellAt(m_row, m_col);
    return item ? item->data(Qt::DecorationRole).value<QPixmap>() : QPixmap();
}

void FlexGrid::setCellPicture(const QPixmap &picture)
{
    forEachCell(fillRange(), [&](QTableWidgetItem *item) {
        // A null picture clears the role, so the cell is drawn without a decoration.
        item->setData(Qt::DecorationRole, picture.isNull() ? QVariant() : QVariant(picture));
    });
}

int FlexGrid::cellPictureAlignment() const
{
    const QTableWidgetItem *item = cellAt(m_row, m_col);
    return item && item->data(kPictureAlignmentRole).isValid() ? item->data(kPictureAlignmentRole).toInt() : 0;
}

void FlexGrid::setCellPictureAlignment(int alignment)
{
    forEachCell(fillRange(), [&](QTableWidgetItem *item) { item->setData(kPictureAlignmentRole, alignment); });
}

int FlexGrid::cellAlignment() const
{
    const QTableWidgetItem *item = cellAt(m_row, m_col);
    return item && item->data(kAlignmentRole).isValid() ? item->data(kAlignmentRole).toInt() : kAlignGeneral;
}

void FlexGrid::setCellAlignment(int alignment)
{
    forEachCell(fillRange(), [&](QTableWidgetItem *item) {
        // The raw setting is stored beside the Qt alignment because the delegate needs to
        // recognise the general one, and so that it can be read back.
        item->setData(kAlignmentRole, alignment);
        item->setTextAlignment(qtAlignment(alignment));
    });
}

void FlexGrid::setBackColor(long colour)
{
    m_backColor = colour;
    setBackColour(this, colour);
}

// The row at the first pixel below the headings. Where there is none, rowAt gives -1 and the first
// data row's number is returned.
int FlexGrid::topRow() const
{
    const int first = rowAt(frozenHeight());
    return first < m_fixedRows ? m_fixedRows : first;
}

void FlexGrid::setTopRow(int row)
{
    if (rowCount() == 0)
        return;
    row = std::clamp(row, 0, rowCount() - 1);
    if (row <= m_fixedRows)
        verticalScrollBar()->setValue(0);
    else
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rowViewportPosition(row) - frozenHeight());
}

int FlexGrid::leftCol() const
{
    const int first = columnAt(frozenWidth());
    return first < m_fixedCols ? m_fixedCols : first;
}

void FlexGrid::setLeftCol(int col)
{
    if (columnCount() == 0)
        return;
    col = std::clamp(col, 0, columnCount() - 1);
    if (col <= m_fixedCols)
        horizontalScrollBar()->setValue(0);
    else
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + columnViewportPosition(col) - frozenWidth());
}

bool FlexGrid::rowIsVisible(int row) const
{
    if (row < 0 || row >= rowCount() || isRowHidden(row))
        return false;
    if (row < m_fixedRows)
        return rowAtPixel(viewport()->height() - 1) > row || frozenHeight() <= viewport()->height();
    const int top = rowViewportPosition(row);
    // A data row counts as visible only when the whole of it lies between the headings and the
    // lower border.
    return top >= frozenHeight() && top + rowHeight(row) <= viewport()->height();
}

bool FlexGrid::colIsVisible(int col) const
{
    if (col < 0 || col >= columnCount() || isColumnHidden(col))
        return false;
    if (col < m_fixedCols)
        return colAtPixel(viewport()->width() - 1) > col || frozenWidth() <= viewport()->width();
    const int left = columnViewportPosition(col);
    return left >= frozenWidth() && left + columnWidth(col) <= viewport()->width();
}

void FlexGrid::setRedraw(bool on)
{
    m_redraw = on;
    // The frozen views paint themselves and have to be held and released together with the grid.
    // On release each is repainted once, to show what changed in the meantime.
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{this, m_frozenTop, m_frozenLeft, m_frozenCorner}) {
        view->viewport()->setUpdatesEnabled(on);
        if (on)
            view->viewport()->update();
    }
}

// Compares two rows by the given columns from left to right; the first column that differs
// decides. Two numbers are compared by value, so "9" comes before "10"; if either is not a number
// both are compared as text without regard to case. The result is -1, 0 or 1.
int FlexGrid::genericCompare(int row1, int row2, int left, int right) const
{
    for (int c = left; c <= right; ++c) {
        const QString a = textMatrix(row1, c);
        const QString b = textMatrix(row2, c);
        double x = 0;
        double y = 0;
        int order = 0;
        if (readsAsNumber(a, x) && readsAsNumber(b, y))
            order = x < y ? -1 : (x > y ? 1 : 0);
        else
            order = a.compare(b, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

// Settings 1 and 2 sort upward and downward by the selected columns, 9 by the m_compare callback;
// other values, or 9 without a callback, do nothing.
void FlexGrid::setSort(int setting)
{
    if (setting != 1 && setting != 2 && setting != 9)
        return;
    if (setting == 9 && !m_compare)
        return;
    int top = m_fixedRows;
    int bottom = rowCount() - 1;
    // A selection over several rows limits the sort to them, less any heading rows. A selection
    // within one row sorts all data rows.
    if (m_row != m_rowSel) {
        top = std::max(std::min(m_row, m_rowSel), m_fixedRows);
        bottom = std::max(m_row, m_rowSel);
    }
    if (bottom <= top)
        return;
    const Range keys = selection();
    std::vector<int> order(static_cast<size_t>(bottom - top + 1));
    // The sort works on row numbers. If rows 1 to 3 hold 30, 10 and 20, sorting upward turns 1, 2,
    // 3 into 2, 3, 1.
    std::iota(order.begin(), order.end(), top);
    // The rows are compared where they stand; they move only once the order is known.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (setting == 9)
            return m_compare(a, b) < 0;
        const int result = genericCompare(a, b, keys.left, keys.right);
        // Downward tests for a greater result instead of reversing the list, so equal rows keep
        // their order in both directions.
        return setting == 1 ? result < 0 : result > 0;
    });
    applyRowOrder(top, order);
}

// Entry i of the order names the old row that goes to row top + i. The order must hold each row of
// the block exactly once, since every row in it is emptied and then filled again.
void FlexGrid::applyRowOrder(int top, const std::vector<int> &order)
{
    struct RowCopy {
        std::vector<QTableWidgetItem *> items;
        long data;
        int height;
        bool merge;
    };
    std::vector<RowCopy> copies;
    copies.reserve(order.size());
    for (const int r : order) {
        RowCopy copy{{}, m_rowData[static_cast<size_t>(r)], m_rowHeights[static_cast<size_t>(r)],
                     m_mergeRows[static_cast<size_t>(r)]};
        // takeItem hands the items over to this method. All rows are lifted out before the first
        // is put back, because setItem into a row still to be moved would replace its cells.
        for (int c = 0; c < columnCount(); ++c)
            copy.items.push_back(takeItem(r, c));
        copies.push_back(std::move(copy));
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        const int r = top + static_cast<int>(i);
        // A cell that had no item is skipped; its new place is already empty.
        for (int c = 0; c < columnCount(); ++c)
            if (copies[i].items[static_cast<size_t>(c)])
                setItem(r, c, copies[i].items[static_cast<size_t>(c)]);
        m_rowData[static_cast<size_t>(r)] = copies[i].data;
        m_mergeRows[static_cast<size_t>(r)] = copies[i].merge;
        // Goes through the setter so that hidden rows stay hidden at their new place and the
        // frozen views take over the height.
        setRowHeightTw(r, copies[i].height);
    }
}

// Tabs separate the cells and carriage returns the rows, with none after the last. setClip reads
// the same form.
QString FlexGrid::clip() const
{
    const Range range = selection();
    QStringList lines;
    for (int r = range.top; r <= range.bottom; ++r) {
        QStringList cells;
        for (int c = range.left; c <= range.right; ++c)
            cells << textMatrix(r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\r'));
}

void FlexGrid::setClip(const QString &text)
{
    const Range range = selection();
    const QStringList lines = text.split(QLatin1Char('\r'));
    // Text beyond the selection is dropped, and cells the text does not reach keep their contents.
    // Empty text still splits into one empty cell, so it clears the first selected cell.
    for (int i = 0; i < lines.size() && range.top + i <= range.bottom; ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && range.left + j <= range.right; ++j)
            setTextMatrix(range.top + i, range.left + j, cells[j]);
    }
}

bool FlexGrid::mergeRow(int row) const
{
    checkRow(row);
    return m_mergeRows[static_cast<size_t>(row)];
}

void FlexGrid::setMergeRow(int row, bool merge)
{
    checkRow(row);
    m_mergeRows[static_cast<size_t>(row)] = merge;
    mergeRowCells(row);
}

void FlexGrid::setMergeCells(int setting)
{
    m_mergeCells = setting;
    for (int r = 0; r < rowCount(); ++r)
        mergeRowCells(r);
}

// Joins runs of neighbouring cells with the same text, heading cells included. The texts A, A, B
// give a span of two and a single cell; empty cells are not joined. The row is used without a
// check, so callers must pass a valid one.
void FlexGrid::mergeRowCells(int row)
{
    const bool merging = m_mergeCells != 0 && m_mergeRows[static_cast<size_t>(row)];
    int c = 0;
    while (c < columnCount()) {
        int end = c + 1;
        const QString text = textMatrix(row, c);
        if (merging && !text.isEmpty())
            while (end < columnCount() && textMatrix(row, end) == text)
                ++end;
        // A single cell is touched only if it still has a span from before, which the count of 1
        // then removes. With merging off, every run has length 1 and all old spans of the row go
        // this way.
        if (end - c > 1 || columnSpan(row, c) > 1)
            spanCells(row, c, end - c);
        c = end;
    }
}

// Twips are cut down to whole pixels first: 250 becomes pixel 16, which is the first data row
// under a 16-pixel heading if the grid is not scrolled.
int FlexGrid::rowAtTw(double y) const { return rowAtPixel(static_cast<int>(y / kTwipsPerPixel)); }

int FlexGrid::colAtTw(double x) const { return colAtPixel(static_cast<int>(x / kTwipsPerPixel)); }

void FlexGrid::mousePressEvent(QMouseEvent *event) { pressAt(event); }

void FlexGrid::pressAt(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Recorded before any signal goes out, so handlers can ask which cell is under the mouse.
    m_mouseRow = rowAtPixel(at.y());
    m_mouseCol = colAtPixel(at.x());
    // Only the left button on a data cell moves the cursor; a press on a heading, or outside the
    // cells where the row or column is -1, is just reported.
    if (event->button() == Qt::LeftButton && m_mouseRow >= m_fixedRows && m_mouseCol >= m_fixedCols) {
        // The flag keeps the view from scrolling to a partly shown cell and keeps currentChanged
        // from placing the cursor. placeCursor does that next, so enterCell precedes
        // gridMouseDown.
        m_moving = true;
        setCurrentCell(m_mouseRow, m_mouseCol);
        m_moving = false;
        placeCursor(m_mouseRow, m_mouseCol, true);
    }
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    // The position is reported in twips, so pixel 10 becomes 150.
    emit gridMouseDown(mouseButton(event->button()), shiftState(event->modifiers()), at.x() * double(kTwipsPerPixel),
                       at.y() * double(kTwipsPerPixel));
    event->accept();
}

// The second press of a double click is handled like the first, and gridMouseDown is emitted
// again.
void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event) { pressAt(event); }

void FlexGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    m_mouseRow = rowAtPixel(at.y());
    m_mouseCol = colAtPixel(at.x());
    emit gridMouseMove(mouseButton(event->button()), shiftState(event->modifiers()), at.x() * double(kTwipsPerPixel),
                       at.y() * double(kTwipsPerPixel));
}

int GetGridColumn(double x, const FlexGrid &grid) { return grid.colAtTw(x); }

int GetGridRow(double y, const FlexGrid &grid) { return grid.rowAtTw(y); }

} // namespace controls
