#include "GuiTestSupport.h"

#include "controls/FlexGrid.h"

#include <QScrollBar>
#include <QWheelEvent>

using namespace controls;

namespace {
class FlexGridTest : public GuiTest {};
} // namespace

TEST_F(FlexGridTest, CursorSelectionAndCellProperties)
{
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(5);
    int entered = 0;
    QObject::connect(&grid, &FlexGrid::enterCell, [&] { ++entered; });
    grid.setRow(2);
    grid.setCol(3);
    grid.setCol(3); // no move, no event
    EXPECT_EQ(entered, 2);
    expectVbError([&] { grid.setRow(5); }, 30009, QStringLiteral("MSFlexGrid"));

    // FillStyle 1 paints the whole selection; 0 only the current cell.
    grid.setRow(1);
    grid.setCol(1);
    grid.setRowSel(2);
    grid.setColSel(3);
    grid.setFillStyle(1);
    grid.setCellBackColor(0xFF);
    grid.setFillStyle(0);
    grid.setCellForeColor(0xFF00);
    grid.setRow(2);
    grid.setCol(3);
    EXPECT_EQ(grid.cellBackColor(), 0xFF);
    EXPECT_EQ(grid.cellForeColor(), 0);
    grid.setRow(1);
    grid.setCol(1);
    EXPECT_EQ(grid.cellForeColor(), 0xFF00);

    // Clip reads and writes the selection, cells by tabs and rows by carriage returns.
    grid.setRowSel(2);
    grid.setColSel(2);
    grid.setClip(QStringLiteral("a\tb\rc\td\te"));
    EXPECT_EQ(grid.clip(), QStringLiteral("a\tb\rc\td"));
    EXPECT_EQ(grid.textMatrix(2, 3), QString());

    grid.setRowHeightTw(3, 0);
    EXPECT_TRUE(grid.isRowHidden(3));
    EXPECT_EQ(grid.rowHeightTw(3), 0);
    grid.setRowHeightTw(3, 250);
    EXPECT_EQ(grid.rowHeightTw(3), 250);
    EXPECT_FALSE(grid.isRowHidden(3));
}

TEST_F(FlexGridTest, SortMovesWholeRows)
{
    struct Case {
        int setting;
        int keyLeft, keyRight;
        QStringList order; // column 1 after the sort
    };
    const Case cases[] = {
        {1, 1, 1, {"9", "10", "apple", "Banana"}}, // numbers as numbers, then text ignoring case
        {2, 1, 1, {"Banana", "apple", "10", "9"}},
        {1, 2, 3, {"9", "Banana", "apple", "10"}}, // keys from left to right
        {0, 1, 1, {"Banana", "10", "9", "apple"}},
    };
    for (const Case &c : cases) {
        FlexGrid grid;
        grid.setCols(4);
        grid.setRows(5);
        const char *rows[][3] = {{"Banana", "1", "x"}, {"10", "2", "b"}, {"9", "1", "a"}, {"apple", "1", "y"}};
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 3; ++k)
                grid.setTextMatrix(r + 1, k + 1, QString::fromLatin1(rows[r][k]));
            grid.setRowData(r + 1, r + 1);
        }
        grid.setCol(c.keyLeft);
        grid.setColSel(c.keyRight);
        grid.setSort(c.setting);
        QStringList order;
        for (int r = 1; r < 5; ++r) {
            order << grid.textMatrix(r, 1);
            // Row data travels with its row.
            EXPECT_EQ(grid.rowData(r), QStringList({"Banana", "10", "9", "apple"}).indexOf(grid.textMatrix(r, 1)) + 1);
        }
        EXPECT_EQ(order, c.order) << c.setting << " " << c.keyLeft;
    }
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(4);
    grid.setTextMatrix(1, 1, QStringLiteral("b"));
    grid.setTextMatrix(2, 1, QStringLiteral("c"));
    grid.setTextMatrix(3, 1, QStringLiteral("a"));
    grid.setCompare([&](int r1, int r2) { return grid.textMatrix(r1, 1) > grid.textMatrix(r2, 1) ? -1 : 1; });
    grid.setCol(1);
    grid.setSort(9);
    EXPECT_EQ(grid.textMatrix(1, 1) + grid.textMatrix(2, 1) + grid.textMatrix(3, 1), QStringLiteral("cba"));
}

TEST_F(FlexGridTest, ANewGridStartsOnItsFirstDataCell)
{
    FlexGrid grid;
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.col(), 1);
    grid.setRows(6);
    grid.setCols(4);
    grid.setFixedRows(2); // the cursor on a row that became a heading moves below the headings
    EXPECT_EQ(grid.row(), 2);
    grid.setFixedRows(1);
    EXPECT_EQ(grid.row(), 2);
    grid.setRow(0); // code may still put it on a heading
    EXPECT_EQ(grid.row(), 0);

    FlexGrid empty; // headings only, then rows: the cursor goes to the first of them
    empty.setRows(1);
    empty.setRow(0);
    empty.setRows(5);
    EXPECT_EQ(empty.row(), 1);
}

TEST_F(FlexGridTest, GeneralAlignmentPutsNumbersRight)
{
    QWidget form;
    form.resize(400, 200);
    auto *grid = new FlexGrid(&form);
    grid->setGeometry(0, 0, 400, 200);
    grid->setRows(4);
    grid->setCols(2);
    grid->setColWidthTw(1, 3000);
    grid->setTextMatrix(1, 1, QStringLiteral("12345"));
    grid->setTextMatrix(2, 1, QStringLiteral("abcde"));
    grid->setTextMatrix(3, 1, QStringLiteral("1,234.50"));
    form.show();
    QApplication::processEvents();
    // The inked columns of a cell: where its text lies.
    const auto inked = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1)).adjusted(2, 2, -2, -2);
        const QImage image = grid->viewport()->grab(cell).toImage();
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    const int half = grid->columnWidth(1) / 2;
    EXPECT_GT(inked(1).first, half);
    EXPECT_GT(inked(3).first, half);
    EXPECT_LT(inked(2).second, half);
    EXPECT_GE(inked(2).second, 0);
}

// A grid alone (no wrapper turning the wheel into scroll steps), with a fixed column and hidden
// rows: the wheel, the scroll bar and rows hidden while scrolled all leave a data row just below
// the heading.
TEST_F(FlexGridTest, HiddenRowsAndTheWheelKeepARowBelowTheHeading)
{
    QWidget form;
    form.resize(420, 260);
    auto *grid = new FlexGrid(&form);
    grid->setGeometry(0, 0, 400, 200);
    grid->setCols(3);
    grid->setRows(61);
    for (int r = 1; r < grid->rows(); ++r) {
        grid->setTextMatrix(r, 0, QString::number(1000 + r));
        grid->setRowHeightTw(r, 330);
    }
    for (int r = 50; r < 55; ++r)
        grid->setRowHeightTw(r, 0);
    form.show();
    QApplication::processEvents();
    const auto atTheHeading = [&] {
        return grid->rowViewportPosition(grid->topRow()) == grid->rowHeight(0) && !grid->isRowHidden(grid->topRow());
    };
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setSliderPosition(bar->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(atTheHeading());
    EXPECT_TRUE(grid->rowIsVisible(60));
    // The fixed column scrolls along, also past the last row's natural end.
    const auto fixedColumnInStep = [&] {
        const QPoint below(5, grid->rowViewportPosition(grid->topRow() + 1) + 1); // just inside a row
        QWidget *under = grid->childAt(grid->viewport()->pos() + below);
        auto *view = under ? qobject_cast<QTableView *>(under->parentWidget()) : nullptr;
        return view && view != grid && view->rowAt(below.y()) == grid->rowAt(below.y());
    };
    EXPECT_TRUE(fixedColumnInStep());

    grid->setTopRow(20);
    const QPoint inside = grid->viewport()->rect().center();
    QWheelEvent wheel(inside, grid->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(grid->topRow(), 20 + QApplication::wheelScrollLines());
    EXPECT_TRUE(atTheHeading());

    // Rows hidden above and at the top while scrolled: the view stays on a row's edge.
    const int top = grid->topRow();
    for (const int r : {10, 11, top})
        grid->setRowHeightTw(r, 0);
    QApplication::processEvents();
    EXPECT_TRUE(atTheHeading());
    EXPECT_EQ(grid->topRow(), top + 1);
    EXPECT_TRUE(fixedColumnInStep());
}
