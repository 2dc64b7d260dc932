/*
 * Drives a veyGrid wrapper bound to a FlexGrid through real mouse, key and wheel events and checks
 * what a user would see: row order, pictures, colours, tags, focus and scroll position. Each test
 * builds a shown form whose constructor fills the grid, binds the wrapper, applies the test's
 * options and gives the grid the focus, in that order. Helpers on the form then click cells by row
 * and column and read results back from the grid's items. Beeps and message prompts come from the
 * GuiTest fixture, so tests that count beeps over several steps set the counter to zero in
 * between.
 */
#include "GuiTestSupport.h"

#include "controls/FlexGrid.h"
#include "controls/ResourcePictures.h"
#include "controls/veyGrid.h"
#include "vb/VbError.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

using namespace controls;

namespace {

// A shown form with a list grid (one heading row) and a text box after it.
class GridForm {
public:
    // The grid is filled before it is bound, and the options run after binding, because setClient
    // drops list options set earlier, as BindingSetsTheGridUpAndKeepsTheOptions checks. An option
    // that must act on a bound grid therefore belongs in the callback. With no callback the empty
    // std::function is skipped.
    GridForm(const std::vector<QStringList> &rows, const std::function<void(veyGrid &)> &options = {})
    {
        form.resize(900, 600);
        grid = new FlexGrid(&form);
        grid->setObjectName(QStringLiteral("msgList"));
        grid->setGeometry(0, 40, 800, 500);
        next = new QLineEdit(&form);
        next->move(0, 560);
        // The first row fixes the column count; with no rows at all the grid still gets two
        // columns. Later rows may be shorter, since value(c) gives an empty string past their end,
        // but cells beyond this count are dropped.
        const int cols = rows.empty() ? 2 : static_cast<int>(rows.front().size());
        grid->setCols(cols);
        // One row more than the data, for the heading in row 0; data row r of the vector therefore
        // lands in grid row r + 1.
        grid->setRows(static_cast<int>(rows.size()) + 1);
        grid->setFixedRows(1);
        grid->setFixedCols(0);
        for (int c = 0; c < cols; ++c)
            grid->setTextMatrix(0, c, QStringLiteral("H%1").arg(c));
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < cols; ++c)
                grid->setTextMatrix(static_cast<int>(r) + 1, c, rows[r].value(c));
        wrapper.setClient(grid);
        if (options)
            options(wrapper);
        form.show();
        // Keyboard focus goes to a widget of the active window, so the form is made active before
        // the grid asks for the focus. Without this the tests on keys and highlights would depend
        // on the window system.
        QApplication::setActiveWindow(&form);
        grid->setFocus();
        QApplication::processEvents();
    }
    // Reads the data rows from top to bottom and leaves out the headings, so an expected list has
    // one entry for each data row, hidden rows included.
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = grid->fixedRows(); r < grid->rows(); ++r)
            texts << grid->textMatrix(r, c);
        return texts;
    }
    // In viewport pixels, and it follows scrolling: a row that is scrolled away gives a point
    // outside the viewport or under the headings. Scroll the row into view before clicking it.
    QPoint cellCentre(int row, int col) const
    {
        return {grid->columnViewportPosition(col) + grid->columnWidth(col) / 2,
                grid->rowViewportPosition(row) + grid->rowHeight(row) / 2};
    }
    void click(int row, int col) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(row, col)); }
    void type(const QString &keys) { QTest::keyClicks(grid, keys); }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(grid, key, mods); }
    bool highlighted(int row) const
    {
        const QTableWidgetItem *item = grid->item(row, grid->cols() - 1);
        return item && item->data(Qt::BackgroundRole).value<QColor>() == QColor(0xFF, 0xFF, 0x80);
    }
    // Identifies a picture by its pixmap's cacheKey, to be compared with image(). A cell with no
    // item or no picture gives 0, because a null pixmap has the key 0.
    qint64 picture(int row, int col) const
    {
        const QTableWidgetItem *item = grid->item(row, col);
        return item ? item->data(Qt::DecorationRole).value<QPixmap>().cacheKey() : 0;
    }
    // The default column 1 matches the TagTextCol = 1 that the tagging tests set. For row 0 it
    // returns the heading text, such as "H1", which lets a test see whether a heading was tagged.
    QString tag(int row, int tagTextCol = 1) const { return grid->textMatrix(row, tagTextCol); }
    bool movedOn() { return focusMovedTo(next); }

    // The form owns the grid and the text box as child widgets, so the two raw pointers must not
    // be deleted here. The wrapper is declared last and so is destroyed first, while the grid it
    // is bound to still exists.
    QWidget form;
    FlexGrid *grid = nullptr;
    QLineEdit *next = nullptr;
    veyGrid wrapper;
};

// Splits each text at "|" and pads it with empty cells up to cols. "a" with cols 2 gives "a" and
// "", while "||cow" with cols 3 puts cow in column 2. A text with more parts than cols keeps them
// all.
std::vector<QStringList> rowsOf(std::initializer_list<const char *> texts, int cols = 3)
{
    std::vector<QStringList> rows;
    for (const char *t : texts) {
        QStringList row = QString::fromUtf8(t).split(QLatin1Char('|'));
        while (row.size() < cols)
            row << QString();
        rows.push_back(row);
    }
    return rows;
}

// Equal keys mean both pixmaps share the same data, so a comparison with picture() holds for
// copies of the pixmap generalImage returns, not for another pixmap that merely looks alike.
qint64 image(const char *key) { return generalImage(QString::fromLatin1(key)).cacheKey(); }

class GridWrapper : public GuiTest {};

} // namespace

// Follows one wrapper from unbound to bound. Before binding, a widget that is not a grid is
// refused and client() stays null, and reading SortLinks raises an error, though SortColumn
// already answers with its default. Binding then puts its own values into the grid's settings.
TEST_F(GridWrapper, BindingSetsTheGridUpAndKeepsTheOptions)
{
    veyGrid fresh;
    EXPECT_EQ(fresh.SortColumn(), QStringLiteral("0,ASC"));
    fresh.setExcludeFromSort(QStringLiteral("2,5"));
    QLineEdit box;
    expectVbError([&] { fresh.setClient(&box); }, -2147221503, QStringLiteral("veyGrid.Client"));
    EXPECT_EQ(fresh.client(), nullptr);
    expectVbError([&] { (void)fresh.SortLinks(); }, 13, QStringLiteral("veyGrid"));

    FlexGrid grid;
    fresh.setClient(&grid);
    EXPECT_EQ(grid.focusRect(), 0);
    EXPECT_EQ(grid.selectionModeSetting(), 0);
    EXPECT_EQ(grid.highLight(), 0);
    EXPECT_EQ(grid.fillStyle(), 1);
    EXPECT_EQ(fresh.ExcludeFromSort(), QString()); // a list set before binding is lost
    struct ListOption {
        std::function<void(const QString &)> set;
        std::function<QString()> get;
    };
    const ListOption lists[] = {
        {[&](const QString &t) { fresh.setExcludeFromSort(t); }, [&] { return fresh.ExcludeFromSort(); }},
        {[&](const QString &t) { fresh.setSortLinks(t); }, [&] { return fresh.SortLinks(); }},
        {[&](const QString &t) { fresh.setSortSpecial(t); }, [&] { return fresh.SortSpecial(); }},
        {[&](const QString &t) { fresh.setToolTipSwitch(t); }, [&] { return fresh.ToolTipSwitch(); }},
    };
    // The lists must read back character for character, so the blank in front and the empty entry
    // of " 2,,5" have to survive. This rules out a getter that rebuilds the text from parsed
    // numbers.
    for (const ListOption &option : lists)
        for (const QString &text : {QStringLiteral("1,4,2,5"), QString(), QStringLiteral(" 2,,5")}) {
            option.set(text);
            EXPECT_EQ(option.get(), text);
        }
    fresh.setTickCrossGrid(true);
    EXPECT_TRUE(fresh.TagGrid);
    fresh.setTickCrossGrid(false);
    EXPECT_FALSE(fresh.TagGrid);
    fresh.setSearchByRow(true);
    EXPECT_TRUE(fresh.gridSearch().SearchByRow());
}

// A first click on a heading sorts ascending, a second on the same heading reverses it, and a
// click on another heading starts ascending again. Each sort puts the cursor on the first data row
// and takes the highlight with it, away from row 3 that was clicked before.
TEST_F(GridWrapper, HeadingClicksSortWithArrows)
{
    GridForm f(rowsOf({"b|x|30|", "a|y|4|", "c|z|200|"}, 4), [](veyGrid &w) { w.AllowSort = true; });
    QStringList sorts;
    // A bool passed to arg() prints as 1 or 0, so "2 1" means column 2 ascending and "2 0" column
    // 2 descending.
    QObject::connect(&f.wrapper, &veyGrid::SortChange, [&](long col, bool asc) {
        sorts << QStringLiteral("%1 %2").arg(col).arg(asc);
    });
    f.click(3, 1);
    ASSERT_TRUE(f.highlighted(3));
    f.click(0, 2);
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("2,ASC"));
    EXPECT_EQ(f.column(2), (QStringList{"4", "30", "200"})); // numbers as numbers
    EXPECT_EQ(f.picture(0, 2), image("UpArrow"));
    EXPECT_EQ(f.grid->row(), 1);
    EXPECT_TRUE(f.highlighted(1));
    EXPECT_FALSE(f.highlighted(3));
    f.click(0, 2);
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("2,DESC"));
    EXPECT_EQ(f.column(2), (QStringList{"200", "30", "4"}));
    EXPECT_EQ(f.picture(0, 2), image("DownArrow"));
    f.click(0, 0);
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("0,ASC"));
    EXPECT_EQ(f.picture(0, 2), 0); // the old arrow goes
    EXPECT_EQ(sorts, (QStringList{"2 1", "2 0", "0 1"}));

    // Excluded headings only report the old row; linked columns sort by their partner.
    int oldRows = 0;
    QObject::connect(&f.wrapper, &veyGrid::OldRowOnSort, [&](long) { ++oldRows; });
    f.wrapper.setExcludeFromSort(QStringLiteral("1"));
    f.click(0, 1);
    EXPECT_EQ(oldRows, 1);
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("0,ASC"));
    // The arrow and SortColumn keep to the heading that was asked for, column 0, even though its
    // link names column 2.
    f.wrapper.setSortLinks(QStringLiteral("0,2"));
    f.wrapper.setSortColumn(QStringLiteral("0,DESC"));
    EXPECT_EQ(f.column(2), (QStringList{"200", "30", "4"}));
    EXPECT_EQ(f.picture(0, 0), image("DownArrow"));
    // The direction is matched by case: lower-case "desc" is not taken as descending, and the sort
    // reads back as ASC.
    f.wrapper.setSortColumn(QStringLiteral("2,desc"));
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("2,ASC"));
}

// Shows that a special column is not sorted by plain text order, and that a descending sort turns
// round only part of the key.
TEST_F(GridWrapper, SpecialSortComparesTheHeadFirst)
{
    struct Case {
        const char *sort;
        std::vector<const char *> rows; // "text|tie-break"
        QStringList order;
    };
    // The expected orders fit a head made of everything but the last character. AB and AC share
    // the head A and come before ABZ, whose head is AB, where plain text order would put ABZ
    // second. Descending reverses the heads alone: C1 comes first, but B1 still precedes B2. On
    // equal texts the sub-column also stays ascending, so A1|a precedes A1|b.
    const Case cases[] = {
        {"0,ASC", {"ABZ|", "AC|", "AB|"}, {"AB", "AC", "ABZ"}},
        {"0,DESC", {"B2|", "B1|", "C1|"}, {"C1", "B1", "B2"}},
        {"0,DESC", {"A1|b", "A1|a", "B1|z"}, {"B1|z", "A1|a", "A1|b"}},
    };
    for (const Case &c : cases) {
        std::vector<QStringList> rows;
        for (const char *r : c.rows)
            rows.push_back(QString::fromUtf8(r).split(QLatin1Char('|')));
        GridForm f(rows, [](veyGrid &w) {
            w.setSortSpecial(QStringLiteral("0"));
            w.SortSpecialSubCol = QStringLiteral("1");
            w.SetFixedSortColumns(1, 1); // a special column ignores the fixed sort
        });
        f.wrapper.setSortColumn(QString::fromUtf8(c.sort));
        QStringList order;
        // When the expected entries contain "|", both columns are joined for the comparison,
        // because column 0 alone could not tell the two A1 rows apart.
        for (int r = 1; r < f.grid->rows(); ++r)
            order << (c.order.first().contains(QLatin1Char('|')) ? f.grid->textMatrix(r, 0) + "|" + f.grid->textMatrix(r, 1)
                                                                 : f.grid->textMatrix(r, 0));
        EXPECT_EQ(order, c.order) << c.sort;
    }
}

// The four rows read B2x, A9y, B1z and A1w in columns 3, 21 and 22. Sorted by the letter and then
// by column 21 they become A1w, A9y, B1z, B2x, which gives 1, 9, 1, 2 in column 21. The copy in
// column 20 stays behind after the sort, while SortColumn goes on naming column 3.
TEST_F(GridWrapper, FixedSortColumnsKeyOnTheCopyAndItsSubColumns)
{
    // Columns 20-22 are the key: 20 takes a copy of the sort column, 21 and 22 break its ties.
    std::vector<QStringList> rows;
    const char *data[][3] = {{"B", "2", "x"}, {"A", "9", "y"}, {"B", "1", "z"}, {"A", "1", "w"}};
    for (const auto &d : data) {
        QStringList row;
        // The key block starts at 20 and has two sub-columns, so the grid needs columns 0 to 22.
        for (int c = 0; c < 23; ++c)
            row << QString();
        row[3] = QString::fromLatin1(d[0]);
        row[21] = QString::fromLatin1(d[1]);
        row[22] = QString::fromLatin1(d[2]);
        rows.push_back(row);
    }
    GridForm f(rows, [](veyGrid &w) { w.SetFixedSortColumns(20, 2); });
    f.wrapper.setSortColumn(QStringLiteral("3,ASC"));
    EXPECT_EQ(f.column(3), (QStringList{"A", "A", "B", "B"}));
    EXPECT_EQ(f.column(21), (QStringList{"1", "9", "1", "2"}));
    EXPECT_EQ(f.column(20), f.column(3));
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("3,ASC"));
}

// Follows the tag count through one grid, so each step depends on the state the one before it
// left: the limit first, then F10, the toggle keys, a row with row data, and last tagging switched
// off.
TEST_F(GridWrapper, TaggingKeysLimitAndErrors)
{
    std::vector<QStringList> rows(10, QStringList{QString(), QString(), QStringLiteral("cow")});
    GridForm f(rows, [](veyGrid &w) {
        w.TagGrid = true;
        w.TagCol = 0;
        w.TagTextCol = 1;
        w.TagMax = 3;
    });
    QList<long> tagged;
    QObject::connect(&f.wrapper, &veyGrid::TagCell, [&](long row) { tagged << row; });
    // TagMax is 3 and there are ten rows. Rows 1 to 3 are tagged and announced through TagCell;
    // the other seven are refused with one beep each and their tag text stays empty rather than
    // becoming "N".
    f.wrapper.TagAll();
    EXPECT_EQ(f.wrapper.TagCount, 3);
    EXPECT_EQ(beeps, 7);
    EXPECT_EQ(tagged, (QList<long>{1, 2, 3}));
    EXPECT_EQ(f.picture(1, 0), image("Tick"));
    EXPECT_EQ(f.tag(4), QString());

    // F10 untags all; "+" toggles the current row and moves down, and stays on the last row.
    QTest::keyClick(f.grid, Qt::Key_F10);
    EXPECT_EQ(f.wrapper.TagCount, 0);
    EXPECT_EQ(f.tag(2), QStringLiteral("N"));
    f.click(9, 2);
    f.type(QStringLiteral("+"));
    EXPECT_EQ(f.tag(9), QStringLiteral("Y"));
    EXPECT_EQ(f.grid->row(), 10);
    EXPECT_TRUE(f.highlighted(10));
    // "+" tags row 10 and the cursor has nowhere lower to go, so "-" acts on the same row and
    // takes the tag off again. With row 9 still tagged the count stays below the limit of 3, so no
    // refusal interferes.
    f.type(QStringLiteral("+-"));
    EXPECT_EQ(f.tag(10), QStringLiteral("N")); // "-" toggles as well
    EXPECT_EQ(f.grid->row(), 10);

    f.grid->setRowData(5, 5);
    beeps = 0;
    f.wrapper.TagRow(5, false);
    EXPECT_EQ(f.tag(5), QString()); // a row with row data is not the user's to tag
    EXPECT_EQ(beeps, 1);
    f.wrapper.TagGrid = false;
    expectVbError([&] { f.wrapper.TagAll(); }, 11001, QStringLiteral("veyGrid - UnTagAll"));
    expectVbError([&] { f.wrapper.UnTagAll(); }, 11001, QStringLiteral("veyGrid - UnTagAll"));
    // With TagGrid off the key must do nothing: row 10 keeps the "N" it got above.
    f.type(QStringLiteral("+"));
    EXPECT_EQ(f.tag(10), QStringLiteral("N"));
}

// Enter has three outcomes here. Typed text that matches moves to the row and tags it, text that
// does not match beeps and leaves the cursor on row 3, and Enter with nothing typed passes the
// focus to the next control. Each case starts from a fresh form, so no typed text carries over.
TEST_F(GridWrapper, EnterMatchesBarCodesSearchesAndMovesOn)
{
    const auto rows = rowsOf({"|| ABC ", "||12345678901234", "||cow"});
    struct Case {
        const char *typed; // "\b" for Backspace
        bool barCode;
        bool search;
        int row;    // current row afterwards
        int beeps;
        bool movedOn;
    };
    // "abc" matches " ABC " in row 1, so case and surrounding blanks do not count. The second text
    // has 20 characters and still matches the 14 in row 2, so the surplus is ignored. With search
    // on, "co" is enough to find cow, a partial match on the row the cursor is already on.
    const Case cases[] = {
        {"abc", true, false, 1, 0, false},
        {"12345678901234XXXXXX", true, false, 2, 0, false},
        {"abd\bc", true, false, 1, 0, false}, // Backspace takes the d back
        {"zzz", true, false, 3, 1, false},
        {"co", false, true, 3, 0, false},
        {"zzz", false, true, 3, 1, false},
        {"", true, false, 3, 0, true},
        {"", false, false, 3, 0, true},
    };
    for (const Case &c : cases) {
        beeps = 0;
        GridForm f(rows, [&](veyGrid &w) {
            w.AllowBarCodeMatch = c.barCode;
            w.SearchGrid = c.search;
            w.BarCodeMatchCol = 2;
            w.TagGrid = true;
            w.TagCol = 0;
            w.TagTextCol = 1;
        });
        f.click(3, 2);
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            if (ch == QLatin1Char('\b'))
                f.key(Qt::Key_Backspace);
            else
                f.type(QString(ch));
        }
        f.key(Qt::Key_Return);
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(f.grid->row(), c.row);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(f.movedOn(), c.movedOn);
        // A case with no beep that kept the focus is a match, and a match must also tag its row
        // and highlight it.
        if (c.beeps == 0 && !c.movedOn) {
            EXPECT_EQ(f.tag(c.row), QStringLiteral("Y"));
            EXPECT_TRUE(f.highlighted(c.row));
        }
    }
    // Without search or bar codes, NoReturnTab keeps the focus in the grid.
    GridForm f(rows, [](veyGrid &w) { w.NoReturnTab = true; });
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.movedOn());
}

// The first search includes the row the cursor stands on, so cow is found in row 1. Ctrl+N goes on
// below the match to row 3, and from there it beeps instead of starting again at the top. Ctrl+S
// repeats the same text from the top.
TEST_F(GridWrapper, RepeatSearchWithCtrlN)
{
    GridForm f(rowsOf({"cow 1", "calf", "cow 2"}, 1), [](veyGrid &w) {
        w.SearchGrid = true;
        w.NextPrevSearch = true;
    });
    f.type(QStringLiteral("cow"));
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.grid->row(), 1);
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.grid->row(), 3);
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    f.key(Qt::Key_S, Qt::ControlModifier); // from the top again
    EXPECT_EQ(f.grid->row(), 1);
    f.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone: no search
    EXPECT_EQ(f.grid->row(), 1);
    EXPECT_EQ(beeps, 1);
}

// Row data names the columns a row may use. The expected results read 37 as columns 3 to 7: a
// click on 9 is pulled back to 7, one on 1 is pushed up to 3, and one on 5 stays. They read 1012
// as starting at column 10, so columns 10 and 11 are coloured and 9 is not.
TEST_F(GridWrapper, PartialAmendKeepsTheCursorInTheRowsColumns)
{
    std::vector<QStringList> rows(2, QStringList(12, QStringLiteral("x")));
    GridForm f(rows, [](veyGrid &w) { w.PartialAmend = true; });
    f.grid->setRowData(1, 37);
    f.grid->setRowData(2, 1012);
    struct Case {
        int row, col, expected;
    };
    const Case cases[] = {{1, 9, 7}, {1, 1, 3}, {1, 5, 5}};
    for (const Case &c : cases) {
        f.click(c.row, c.col);
        EXPECT_EQ(f.grid->col(), c.expected) << c.col;
    }
    // The highlight colours only the row's own part.
    f.click(2, 11);
    // Reads a single cell, because highlighted() looks at the last column and could not show where
    // the colouring starts. The item is used without a null check, which relies on the cell having
    // been filled.
    const auto coloured = [&](int row, int col) {
        return f.grid->item(row, col)->data(Qt::BackgroundRole).value<QColor>() == QColor(0xFF, 0xFF, 0x80);
    };
    EXPECT_TRUE(coloured(2, 10));
    EXPECT_TRUE(coloured(2, 11));
    EXPECT_FALSE(coloured(2, 9));
    EXPECT_FALSE(coloured(1, 3)); // the row left behind is restored
}

// Covers the state as text and the restore from it. The text holds, in order, whether a state is
// stored, the row, the column, the top row, one more number, the sort column and direction, the
// key column, the key and a flag for restoring by position.
TEST_F(GridWrapper, StoredStateReadsBackAndRestores)
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back({QString::number(1000 + i), QStringLiteral("name %1").arg(i), QString::number(i % 7)});
    GridForm f(rows);
    const QString text = QStringLiteral("True,12,3,5,1,2,ASC,0,4711,False");
    f.wrapper.setStoredState(text);
    EXPECT_EQ(f.wrapper.StoredState(), text);
    EXPECT_EQ(f.wrapper.StoredSortColumn(), QStringLiteral("2,ASC"));
    veyGrid fresh;
    // Nine fields instead of ten: the sort column and its direction are one text, "2,ASC", that
    // brings its own comma, and an empty one leaves a single empty field. Code that splits this
    // text must allow for both lengths.
    EXPECT_EQ(fresh.StoredState(), QStringLiteral("False,0,0,0,0,,0,0,False"));
    expectVbError([&] { f.wrapper.setStoredState(QStringLiteral("True,1,2")); }, 9, QStringLiteral("veyGrid.StoredState"));

    // By key: the row is found again after a re-sort moved it.
    f.click(10, 1);
    f.wrapper.StoreState(0);
    f.wrapper.setSortColumn(QStringLiteral("1,DESC"));
    ASSERT_NE(f.grid->textMatrix(10, 0), QStringLiteral("1010"));
    // Blanks the stored sort, turning ",0,ASC," into ",,,", so the restore does not sort the grid
    // back to its old order. The row must then be found by its key 1010 in the order the 1,DESC
    // sort left. Had the sort been restored, row 10 would have been right by position alone.
    f.wrapper.setStoredState(f.wrapper.StoredState().replace(QStringLiteral("0,ASC"), QStringLiteral(",")));
    EXPECT_TRUE(f.wrapper.SetToStoredState());
    EXPECT_EQ(f.grid->textMatrix(f.grid->row(), 0), QStringLiteral("1010"));
    EXPECT_FALSE(f.wrapper.StateStored());
    EXPECT_TRUE(f.highlighted(f.grid->row()));
    // A second restore only goes to the default row.
    EXPECT_FALSE(f.wrapper.SetToStoredState(false, true));
    EXPECT_EQ(f.grid->row(), 30);

    struct Case {
        const char *state;
        bool found;
        int row;
    };
    const Case cases[] = {
        {"True,4,2,1,0,,,0,1015,False", true, 15},  // moved: found by key (unsorted, no sort restored)
        {"True,4,2,1,0,,,2,99,True", true, 4},      // by position
        {"True,40,2,1,0,,,0,1015,False", false, 30}, // past the last row
        {"True,4,2,1,0,,,0,77,False", false, 1},     // key nowhere: the first data row
        {"True,4,2,1,0,,,0,1015", true, 15},         // nine fields
    };
    // Back in key order, row n holds the key 1000 + n. That is why key 1015 is expected in row 15
    // although the state names row 4, and why a restore by position stays on row 4 and ignores the
    // key 99. A stored row of 40 in a grid of 30 ends on the last row and counts as not found,
    // even though its key exists.
    f.wrapper.setSortColumn(QStringLiteral("0,ASC"));
    for (const Case &c : cases) {
        f.wrapper.setStoredState(QString::fromUtf8(c.state));
        EXPECT_EQ(f.wrapper.SetToStoredState(), c.found) << c.state;
        EXPECT_EQ(f.grid->row(), c.row) << c.state;
    }
}

// Runs the bar through its life in one form: opened, used in each mode, narrowed to visible
// columns, emptied by Escape, closed by its button and opened again.
TEST_F(GridWrapper, FilterBarHidesRowsThatDoNotMatch)
{
    const auto rows = rowsOf({"red cow|x", "cow|red", "red|calf", "|", "COWSHED|"}, 2);
    GridForm f(rows);
    int runs = 0;
    QObject::connect(&f.wrapper, &veyGrid::OnSearchFilterChanged, [&] { ++runs; });
    // True means the wrapper had no use for Escape and the form may act on it; false means the bar
    // took it.
    EXPECT_TRUE(f.wrapper.ProcessEscape()); // no bar yet
    const int gridTop = twTop(f.grid);
    f.wrapper.InitFilterSearch(QStringLiteral("Find"), true, true, true, false, 0, true);
    ASSERT_TRUE(f.wrapper.FilterSearchActive());
    EXPECT_EQ(twTop(f.grid), gridTop + 500);
    QLineEdit *box = f.form.findChild<QLineEdit *>(QStringLiteral("txtSearchFilter"));
    ASSERT_NE(box, nullptr);
    // One digit for each data row, 1 for shown and 0 for hidden. A filtered row stays in the grid
    // with a height of 0, so row numbers do not change while a filter is on.
    const auto shown = [&] {
        QString s;
        for (int r = 1; r < f.grid->rows(); ++r)
            s += f.grid->rowHeightTw(r) > 0 ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    struct Case {
        const char *mode; // the option button
        const char *text;
        const char *shown;
    };
    // Exact looks for the whole text in one cell, so "red cow" finds row 1. All wants each word
    // somewhere in the row, which adds row 2 with its words in two columns. Any accepts one word
    // and adds red in row 3 and COWSHED in row 5. Case does not count. A text of blanks in the Any
    // mode hides the empty row 4, while an empty text shows everything.
    const Case cases[] = {
        {"btnSearchFilterExact", "red cow", "10000"}, {"btnSearchFilterAll", "red cow", "11000"},
        {"btnSearchFilterAny", "red cow", "11101"},   {"btnSearchFilterAll", "cow cow", "11001"},
        {"btnSearchFilterAny", "   ", "11101"},       {"btnSearchFilterExact", "Cow", "11001"},
        {"btnSearchFilterExact", "", "11111"},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(f.form.findChild<QRadioButton *>(QString::fromLatin1(c.mode)), Qt::LeftButton);
        box->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), QString::fromLatin1(c.shown)) << c.mode << " " << c.text;
    }
    EXPECT_GT(runs, 0);
    // A hidden column is searched only when listed.
    f.grid->setColWidthTw(1, 0);
    // "calf" stands in column 1 of row 3, which was just given a width of 0, so no row is left.
    // Once the set passed below names column 1, the same text finds row 3 again.
    box->setText(QStringLiteral("calf"));
    EXPECT_EQ(shown(), QStringLiteral("00000"));
    f.wrapper.InitFilterSearch(QStringLiteral("Find"), true, true, true, true, 0, true,
                               std::make_shared<QSet<int>>(QSet<int>{1}));
    f.wrapper.RefreshSearchFilter();
    EXPECT_EQ(shown(), QStringLiteral("00100"));
    // Escape empties the box first; then it is the form's.
    EXPECT_FALSE(f.wrapper.ProcessEscape());
    EXPECT_EQ(shown(), QStringLiteral("11111"));
    EXPECT_TRUE(f.wrapper.ProcessEscape());
    box->setText(QStringLiteral("calf"));
    QTest::mouseClick(f.form.findChild<QPushButton *>(QStringLiteral("btnSearchFilter")), Qt::LeftButton);
    EXPECT_FALSE(f.wrapper.FilterSearchActive());
    EXPECT_EQ(shown(), QStringLiteral("11111"));
    EXPECT_EQ(twTop(f.grid), gridTop);
    QApplication::processEvents();
    EXPECT_EQ(f.form.findChild<QLineEdit *>(QStringLiteral("txtSearchFilter")), nullptr);
    // Asking for an active bar twice must not build a second one, hence the count of boxes.
    f.wrapper.SetFilterSearchActive(true);
    f.wrapper.SetFilterSearchActive(true);
    EXPECT_EQ(f.form.findChildren<QLineEdit *>(QStringLiteral("txtSearchFilter")).size(), 1);
}

TEST_F(GridWrapper, ToolTipsShowTextTooWideForItsColumn)
{
    const QString longText = QStringLiteral("a text far too wide for a narrow column");
    GridForm f({{QStringLiteral("short"), longText, QStringLiteral("x"), QStringLiteral(" five "), QString()}});
    // Sends the move straight to the viewport, so the test does not depend on where the real
    // pointer is, and returns the tip the grid holds afterwards.
    const auto hover = [&](int row, int col) {
        QMouseEvent move(QEvent::MouseMove, QPointF(f.cellCentre(row, col)), f.grid->viewport()->mapToGlobal(QPointF(f.cellCentre(row, col))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.grid->viewport(), &move);
        return f.grid->toolTip();
    };
    EXPECT_EQ(hover(1, 1), longText);
    EXPECT_EQ(hover(1, 0), QString());
    EXPECT_EQ(hover(0, 1), QString()); // heading rows never
    // Exactly ColWidth - 100 wide gives none.
    const int width = measureTextWidth(f.grid->font(), QStringLiteral("short"));
    f.grid->setColWidthTw(0, width + 100);
    EXPECT_EQ(hover(1, 0), QString());
    f.grid->setColWidthTw(0, width + 90);
    EXPECT_EQ(hover(1, 0), QStringLiteral("short"));
    // The pair 2,3 makes column 2 show the text of column 3, trimmed to "five", although its own
    // "x" would fit easily.
    f.wrapper.setToolTipSwitch(QStringLiteral("2,3"));
    EXPECT_EQ(hover(1, 2), QStringLiteral("five"));
    EXPECT_EQ(hover(1, 3), QString()); // a target column keeps the width rule
    f.grid->setWordWrap(true);
    // With word wrap on the hover leaves the tip alone. The hover before this one left it empty,
    // so an empty result shows that the long text was not set; after a hover that showed a tip,
    // the old tip would still be there.
    EXPECT_EQ(hover(1, 1), QString()); // untouched
}

// An exception must not travel out through Qt's event handling, so a failure inside a click has to
// end as a single message naming the handler. Everything switched off for the sort must be on
// again afterwards, or the grid would stay frozen on screen.
TEST_F(GridWrapper, AnErrorInAHandlerIsReported)
{
    GridForm f(rowsOf({"a", "b"}, 2), [](veyGrid &w) {
        w.AllowSort = true;
        w.SortRow = 0;
    });
    f.wrapper.setSortSpecial(QStringLiteral("1"));
    // Set after the form is built so that it replaces any compare function put in place during
    // binding. Column 1 is made special above so that the sort calls it.
    f.grid->setCompare([](int, int) -> int { throw vb::VbError(5, QStringLiteral("test"), QStringLiteral("broken")); });
    f.click(0, 1);
    ASSERT_EQ(messages->prompts().size(), 1);
    EXPECT_TRUE(messages->prompts().first().contains(QLatin1String("veyGrid.MouseDown")));
    EXPECT_EQ(vey::program().g->g_lngLockedWindow, 0); // the redraw lock went with the failure
    EXPECT_TRUE(f.grid->updatesEnabled());
    EXPECT_TRUE(f.grid->redraw());
}

// Where one heading spans two columns the arrow goes to the left one, and SortColumn reports that
// column, while the data is still sorted by the column asked for.
TEST_F(GridWrapper, ArrowPlacementForSplitAndMergedHeadings)
{
    struct Case {
        bool switchArrow;
        bool merged;
        const char *sort;
        int arrowCol;
        const char *reported;
    };
    const Case cases[] = {
        {true, false, "5,ASC", 4, "4,ASC"},
        {false, true, "5,ASC", 4, "4,ASC"},
        {false, false, "5,ASC", 5, "5,ASC"},
    };
    for (const Case &c : cases) {
        GridForm f(rowsOf({"a|b|c|d|e|f", "b|a|d|c|f|e"}, 6), [&](veyGrid &w) { w.SwitchSortArrow = c.switchArrow; });
        // Neighbouring headings merge when their texts are equal. The third case has the same
        // texts but no merging, which shows that equal texts alone do not move the arrow.
        f.grid->setTextMatrix(0, 4, QStringLiteral("Both"));
        f.grid->setTextMatrix(0, 5, QStringLiteral("Both"));
        if (c.merged) {
            f.grid->setMergeCells(1);
            f.grid->setMergeRow(0, true);
        }
        f.wrapper.setSortColumn(QString::fromLatin1(c.sort));
        SCOPED_TRACE(c.sort);
        EXPECT_EQ(f.picture(0, c.arrowCol), image("UpArrow"));
        EXPECT_EQ(f.wrapper.SortColumn(), QString::fromLatin1(c.reported));
        // Tells a sort on column 5 from one on column 4: the rows end in e|f and f|e, so sorting
        // by column 4 would leave f, e here.
        EXPECT_EQ(f.column(5), (QStringList{"e", "f"}));
        EXPECT_FALSE(f.grid->grab().isNull()); // merged headings and the arrow paint
    }
    // Rows already in order: only the arrow and the first row, and no events.
    GridForm f(rowsOf({"b", "a"}, 2));
    int events = 0;
    QObject::connect(&f.wrapper, &veyGrid::SortChanging, [&] { ++events; });
    QObject::connect(&f.wrapper, &veyGrid::SortChange, [&] { ++events; });
    // Puts the cursor on row 2 first, so that finding it on row 1 afterwards shows the call moved
    // it.
    f.click(2, 1);
    f.wrapper.setSortColumn_DataAlreadySorted(QStringLiteral("0,DESC"));
    EXPECT_EQ(f.column(0), (QStringList{"b", "a"}));
    EXPECT_EQ(f.picture(0, 0), image("DownArrow"));
    EXPECT_EQ(f.grid->row(), 1);
    EXPECT_TRUE(f.highlighted(1));
    EXPECT_EQ(events, 0);
    // Moves the arrow and the reported column to column 1 and keeps the direction, DESC.
    f.wrapper.SwapSortColumn(1);
    EXPECT_EQ(f.picture(0, 0), 0);
    EXPECT_EQ(f.picture(0, 1), image("DownArrow"));
    EXPECT_EQ(f.wrapper.SortColumn(), QStringLiteral("1,DESC"));
    // The 0 does not name the arrow's column, which is 1 at this point.
    f.wrapper.ClearSortColArrow(0);
    EXPECT_EQ(f.picture(0, 1), 0);
}

// UpdateTags rebuilds the tags from the text column. Row 1 holds "Y" and counts. Row 2 holds a
// lower-case "y", which is not a tag, and becomes "N", as does the empty row 3. Row 4 is passed
// over, so it keeps its "Y" but gets no picture. Row 5 counts, which makes 2.
TEST_F(GridWrapper, UpdateTagsAndLocking)
{
    GridForm f(rowsOf({"|Y", "|y", "|", "|Y", "|Y"}, 3), [](veyGrid &w) {
        w.TagGrid = true;
        w.TagCol = 0;
        w.TagTextCol = 1;
        w.UseCrossOnTag = true;
    });
    f.grid->setRowData(4, 3); // left as it is and not counted
    f.grid->setRowData(5, 5); // counted, though the user cannot toggle it
    // Starts at -1 so that a signal that did not come cannot be mistaken for a count.
    long reported = -1;
    QObject::connect(&f.wrapper, &veyGrid::TagsUpdated, [&](long count) { reported = count; });
    f.wrapper.UpdateTags();
    EXPECT_EQ(f.wrapper.TagCount, 2);
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(f.column(1), (QStringList{"Y", "N", "N", "Y", "Y"}));
    EXPECT_EQ(f.picture(1, 0), image("Cross"));
    EXPECT_EQ(f.picture(2, 0), 0);
    EXPECT_EQ(f.picture(4, 0), 0);

    f.wrapper.LockGrid();
    EXPECT_FALSE(f.grid->isEnabled());
    EXPECT_EQ(f.grid->backColor(), 0xE0E0E0);
    f.wrapper.UnLockGrid(true);
    EXPECT_TRUE(f.grid->isEnabled());
    EXPECT_EQ(f.grid->row(), 5);
    // cellBackColor reads the current cell, so the cursor has to visit each row. It ends on the
    // last one, which is the cell the final check below reads.
    for (int r = 1; r < f.grid->rows(); ++r) {
        f.grid->setRow(r);
        EXPECT_EQ(f.grid->cellBackColor(), static_cast<long>(0x80000005)) << r;
    }
    f.wrapper.LockGridForItemAmend(true);
    EXPECT_FALSE(f.grid->isEnabled());
    EXPECT_NE(f.grid->cellBackColor(), 0xFFFF00);
}

// The highlight leaves with the focus unless HighlightAlways is set, and comes back with it in
// both cases.
TEST_F(GridWrapper, FocusMovesTheHighlight)
{
    for (const bool always : {false, true}) {
        GridForm f(rowsOf({"a", "b", "c"}, 2), [&](veyGrid &w) { w.HighlightAlways = always; });
        f.click(2, 0);
        ASSERT_TRUE(f.highlighted(2));
        f.next->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(f.highlighted(2), always);
        f.grid->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(f.highlighted(2));
    }
    // Gaining the focus on a hidden row moves on to the next one.
    GridForm f(rowsOf({"a", "b", "c"}, 2));
    f.next->setFocus();
    QApplication::processEvents();
    f.grid->setRowHeightTw(1, 0);
    // Code can put the cursor on a hidden row; it is gaining the focus that moves it on to row 2.
    // The short wait that follows gives a move put off until later time to run.
    f.grid->setRow(1);
    f.grid->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(f.grid->row(), 2);
    EXPECT_TRUE(f.highlighted(2));
}

// F10 goes by the current count: with one row tagged it clears them, with none it tags the three
// data rows. The heading text "H1" shares the tag text column, so any change to it would show that
// row 0 had been tagged.
TEST_F(GridWrapper, AFreshTaggingGridTagsDataRowsOnly)
{
    // No row clicked first: the keys act on the first data row, never on the heading.
    std::vector<QStringList> rows(3, QStringList{QString(), QString(), QStringLiteral("cow")});
    GridForm f(rows, [](veyGrid &w) {
        w.TagGrid = true;
        w.TagCol = 0;
        w.TagTextCol = 1;
    });
    EXPECT_EQ(f.grid->row(), 1);
    f.type(QStringLiteral("+"));
    EXPECT_EQ(f.tag(1), QStringLiteral("Y"));
    EXPECT_EQ(f.tag(0), QStringLiteral("H1"));
    EXPECT_EQ(f.picture(0, 0), 0);
    EXPECT_EQ(f.wrapper.TagCount, 1);
    QTest::keyClick(f.grid, Qt::Key_F10); // some rows tagged: untag them all
    EXPECT_EQ(f.wrapper.TagCount, 0);
    QTest::keyClick(f.grid, Qt::Key_F10); // none tagged: tag them all
    EXPECT_EQ(f.wrapper.TagCount, 3);
    EXPECT_EQ(f.column(1), (QStringList{QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("Y")}));
    EXPECT_EQ(f.tag(0), QStringLiteral("H1"));

    // Code may still put the cursor on the heading; tagging there is refused.
    beeps = 0;
    f.grid->setRow(0);
    f.type(QStringLiteral("+"));
    EXPECT_EQ(f.tag(0), QStringLiteral("H1"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(f.wrapper.TagCount, 3);
}

// Tagging a match takes the cursor from column 2 to column 0. A repeat search that started from
// the cursor would find the same "cow 1" to its right again, so it has to go on from the match
// itself: rows 1, 3, 4, then a beep.
TEST_F(GridWrapper, CtrlNInATaggingGridGoesOnFromTheLastMatch)
{
    GridForm f(rowsOf({"||cow 1", "||calf", "||cow 2", "||cow 3"}), [](veyGrid &w) {
        w.SearchGrid = true;
        w.NextPrevSearch = true;
        w.TagGrid = true;
        w.TagCol = 0;
        w.TagTextCol = 1;
    });
    f.type(QStringLiteral("cow"));
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.grid->row(), 1);
    EXPECT_EQ(f.grid->col(), 0); // tagging moved the cursor to the tag column
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.grid->row(), 3);
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.grid->row(), 4);
    EXPECT_EQ(beeps, 0);
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    // The tag moves on with each match.
    EXPECT_EQ(f.column(1), (QStringList{QStringLiteral("N"), QString(), QStringLiteral("N"), QStringLiteral("Y")}));
}

// The bar's other controls must not come between its box and the grid in the tab order. One Tab
// from the box is enough.
TEST_F(GridWrapper, TabFromTheFilterBoxGoesToTheGrid)
{
    GridForm f(rowsOf({"red cow|x", "cow|red"}, 2));
    f.wrapper.InitFilterSearch(QStringLiteral("Find"), true, true, true, false, 0, true);
    QLineEdit *box = f.form.findChild<QLineEdit *>(QStringLiteral("txtSearchFilter"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QApplication::processEvents();
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
}

// Row 0 must look the same, answer hit tests and take clicks while other rows lie beneath it. A
// row hidden behind the heading, such as 25 here, has to count as not visible, or moving up to it
// would not scroll.
TEST_F(GridWrapper, HeadingsStayInViewWhileTheDataScrolls)
{
    std::vector<QStringList> rows;
    for (int r = 1; r <= 40; ++r)
        rows.push_back({QStringLiteral("cow %1").arg(r), QString::number(r * 10)});
    GridForm f(rows);
    f.grid->setGeometry(0, 40, 400, 200);
    QApplication::processEvents();
    const QRect heading(f.grid->viewport()->pos(), QSize(f.grid->viewport()->width(), f.grid->rowHeight(0)));
    // Covers the heading strip alone, so the later comparison of the two images is not disturbed
    // by the data rows that moved.
    const QImage before = f.grid->grab(heading).toImage();

    f.grid->setTopRow(26); // 25 rows scrolled out of view
    QApplication::processEvents();
    EXPECT_EQ(f.grid->topRow(), 26);
    EXPECT_TRUE(f.grid->rowIsVisible(0));
    EXPECT_FALSE(f.grid->rowIsVisible(25));
    EXPECT_TRUE(f.grid->rowIsVisible(26));
    // Five pixels at 15 twips each, a point inside the heading, which is where a scrolled data row
    // would otherwise be found.
    EXPECT_EQ(f.grid->rowAtTw(5 * 15), 0);
    const QImage after = f.grid->grab(heading).toImage();
    EXPECT_EQ(after, before);
    // A changed heading shows at once over the scrolled data.
    f.grid->setTextMatrix(0, 0, QStringLiteral("Animal"));
    QApplication::processEvents();
    EXPECT_NE(f.grid->grab(heading).toImage(), before);

    // A click on the frozen heading is a click on row 0; the row going up under it scrolls back.
    int downRow = -2;
    QObject::connect(f.grid, &FlexGrid::gridMouseDown, [&](int, int, double, double y) { downRow = f.grid->rowAtTw(y); });
    const QPoint onHeading = f.grid->viewport()->pos() + QPoint(20, 5);
    // Clicks whichever widget is on top at that point, with the position converted to its own
    // coordinates, so the test holds whether the heading is painted by the viewport or by a widget
    // laid over it.
    QWidget *under = f.grid->childAt(onHeading);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(f.grid, onHeading));
    EXPECT_EQ(downRow, 0);
    EXPECT_EQ(f.grid->mouseRow(), 0);
    // Moving the cursor from code does not scroll, so the top row is set as well. Row 25 is then
    // just behind the heading, and Up has to scroll by exactly one row.
    f.grid->setRow(26);
    f.grid->setTopRow(26);
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.grid->row(), 25);
    EXPECT_TRUE(f.grid->rowIsVisible(25));
    EXPECT_EQ(f.grid->topRow(), 25);
}

namespace {

// A grid of numbered cows, its data rows at the height given, in a view of about a dozen rows.
std::vector<QStringList> cowRows(int count)
{
    std::vector<QStringList> rows;
    for (int r = 1; r <= count; ++r)
        rows.push_back({QString::number(1000 + r), QStringLiteral("cow %1").arg(r)});
    return rows;
}

// Leaves the headings at their own height. A height above 0 also brings back a hidden row, so hide
// rows after calling this.
void setDataRowHeights(FlexGrid &grid, int twips)
{
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        grid.setRowHeightTw(r, twips);
}

// Notches down (or, when negative, up), one event each, as the wheel sends them.
void turnWheel(FlexGrid &grid, int notches)
{
    const QPoint inside = grid.viewport()->rect().center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent wheel(inside, grid.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &wheel);
    }
    QApplication::processEvents();
}

// The top data row starts exactly at the lower edge of the frozen headings.
bool topRowAtTheHeadings(const FlexGrid &grid)
{
    int headings = 0;
    for (int r = 0; r < grid.fixedRows(); ++r)
        headings += grid.rowHeight(r);
    return grid.rowViewportPosition(grid.topRow()) == headings;
}

} // namespace

// Repeated for rows of 16 and 22 pixels (240 and 330 twips at 15 a pixel), since the second height
// differs from the heading's. The steps run in order on one grid, each starting where the last one
// stopped.
TEST_F(GridWrapper, RowsStandBelowTheHeadingsAfterEveryScroll)
{
    for (const int twips : {240, 330}) {
        SCOPED_TRACE(twips);
        GridForm f(cowRows(60));
        FlexGrid &grid = *f.grid;
        grid.setGeometry(0, 40, 400, 200);
        setDataRowHeights(grid, twips);
        QApplication::processEvents();
        const int pixels = twips / 15;
        EXPECT_EQ(grid.rowHeightTw(5), twips);
        EXPECT_EQ(grid.rowViewportPosition(6) - grid.rowViewportPosition(5), pixels);
        EXPECT_EQ(grid.rowHeight(0), 16); // the heading keeps the usual 240 twips
        QScrollBar *bar = grid.verticalScrollBar();

        struct Step {
            const char *name;
            std::function<void()> scroll;
            int rows; // the top row's move; 0: not checked
        };
        // One notch moves three rows, so four move twelve. The small drag goes two rows and five
        // pixels, a place inside a row, so the view has to settle on an edge by itself. The last
        // step returns to the start, which the check for top row 1 after the loop relies on.
        const Step steps[] = {
            {"wheel one notch", [&] { turnWheel(grid, 1); }, 3},
            {"wheel back", [&] { turnWheel(grid, -1); }, -3},
            {"arrow down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 1},
            {"arrow down again", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 1},
            {"arrow up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, -1},
            {"page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 0},
            {"page up", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); }, 0},
            {"drag a little", [&] { bar->setSliderPosition(bar->value() + 2 * pixels + 5); }, 0},
            {"wheel four notches", [&] { turnWheel(grid, 4); }, 12},
            {"drag to the end", [&] { bar->setSliderPosition(bar->maximum()); }, 0},
            {"wheel past the end", [&] { turnWheel(grid, 2); }, 0},
            {"drag to the start", [&] { bar->setSliderPosition(0); }, 0},
        };
        for (const Step &s : steps) {
            const int top = grid.topRow();
            s.scroll();
            QApplication::processEvents();
            EXPECT_TRUE(topRowAtTheHeadings(grid)) << s.name;
            if (s.rows != 0) {
                EXPECT_EQ(grid.topRow(), top + s.rows) << s.name;
            }
        }
        EXPECT_EQ(grid.topRow(), 1);
        // At the end the last row shows whole.
        bar->setSliderPosition(bar->maximum());
        QApplication::processEvents();
        EXPECT_TRUE(grid.rowIsVisible(grid.rows() - 1));
        // The user's own keys bring the row into view the same way.
        f.click(grid.topRow(), 1);
        for (int i = 0; i < 3; ++i)
            f.key(Qt::Key_PageUp);
        EXPECT_TRUE(topRowAtTheHeadings(grid));
        f.key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(topRowAtTheHeadings(grid));
        EXPECT_TRUE(grid.rowIsVisible(grid.row()));
    }
}

// Separates what may scroll the view from what may not. Clicks, cursor moves from code and
// ResetHighlight leave the scroll bar's value untouched; setTopRow and the user's Down key change
// it.
TEST_F(GridWrapper, OnlyTheUsersNavigationAndTopRowScroll)
{
    for (const int twips : {240, 330}) {
        SCOPED_TRACE(twips);
        GridForm f(cowRows(40));
        FlexGrid &grid = *f.grid;
        grid.setGeometry(0, 40, 400, 200);
        setDataRowHeights(grid, twips);
        QApplication::processEvents();
        QScrollBar *bar = grid.verticalScrollBar();
        turnWheel(grid, 4);
        // Four notches of three rows each take the top row from 1 to 13. The rows clicked below
        // are chosen to be in view from there.
        ASSERT_EQ(grid.topRow(), 13);
        const int scrolled = bar->value();

        // Clicks on rows of the scrolled grid move the highlight, not the view.
        for (const int row : {14, 16, grid.topRow()}) {
            f.click(row, 1);
            EXPECT_EQ(grid.row(), row);
            EXPECT_TRUE(f.highlighted(row));
            EXPECT_EQ(bar->value(), scrolled) << row;
        }
        EXPECT_FALSE(f.highlighted(14));
        // Moves from code leave the view where it is.
        grid.setRow(35);
        grid.setCol(0);
        grid.setRow(2);
        EXPECT_EQ(bar->value(), scrolled);
        f.wrapper.ResetHighlight();
        EXPECT_EQ(bar->value(), scrolled);
        // TopRow scrolls.
        grid.setTopRow(20);
        EXPECT_EQ(grid.topRow(), 20);
        EXPECT_TRUE(topRowAtTheHeadings(grid));
        // The user's Down from the last row in view scrolls by one row.
        int last = grid.topRow();
        // Walks down to the last row that counts as visible, so the test does not depend on how
        // many rows of each height fit.
        while (grid.rowIsVisible(last + 1))
            ++last;
        f.click(last, 1);
        EXPECT_EQ(grid.topRow(), 20);
        f.key(Qt::Key_Down);
        EXPECT_EQ(grid.row(), last + 1);
        EXPECT_EQ(grid.topRow(), 21);
        EXPECT_TRUE(topRowAtTheHeadings(grid));
    }
}

namespace {

// The current cell lies wholly in the viewport, clear of the frozen headings.
bool cursorInView(const FlexGrid &grid)
{
    int headings = 0;
    for (int r = 0; r < grid.fixedRows(); ++r)
        headings += grid.rowHeight(r);
    int fixedWidth = 0;
    for (int c = 0; c < grid.fixedCols(); ++c)
        fixedWidth += grid.columnWidth(c);
    const QRect cell = grid.visualRect(grid.model()->index(grid.row(), grid.col()));
    return cell.top() >= headings && cell.left() >= fixedWidth && cell.bottom() < grid.viewport()->height() &&
           cell.right() < grid.viewport()->width();
}

} // namespace

// Keys aimed at the headings land on the first data cell shown, and that cell comes into view.
TEST_F(GridWrapper, KeysAimedAtTheHeadingsBringTheFirstDataCellIntoView)
{
    struct Case {
        const char *name;
        int hiddenRows; // data rows hidden at the top, as the filter bar hides them
        std::function<void(GridForm &)> before;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row; // -1: the last row
        int col;
        int topRow; // -1: not checked
    };
    // Returns a setup step for the table below. The inner function captures the number by value
    // because it runs after this call has returned. Ten notches put the top row at 31, or at 34
    // when the first three rows are hidden.
    const auto wheelAndClick = [](int notches) {
        return [notches](GridForm &f) {
            turnWheel(*f.grid, notches);
            f.click(f.grid->topRow(), 2);
        };
    };
    // Leaves the cursor on a row near the top and scrolls it out of view. Up then cannot move the
    // cursor any higher, yet it must still bring the cell back into view.
    const auto codeRowThenWheel = [](int row) {
        return [row](GridForm &f) {
            f.grid->setRow(row);
            turnWheel(*f.grid, 4);
        };
    };
    const auto toTheEnd = [](GridForm &f) { f.key(Qt::Key_End, Qt::ControlModifier); };
    // Ctrl+End scrolls to the far right, and setCol(1) moves the cursor back without scrolling.
    // Left then has only the fixed column to go to, so the cursor stays on column 1 and the view
    // has to come to it.
    const auto toTheEndThenCodeCol = [](GridForm &f) {
        f.key(Qt::Key_End, Qt::ControlModifier);
        f.grid->setCol(1);
    };
    const Case cases[] = {
        {"Ctrl+Home after the wheel and a click", 0, wheelAndClick(10), Qt::Key_Home, Qt::ControlModifier, 1, 1, 1},
        {"Ctrl+Home in a filtered grid", 3, wheelAndClick(10), Qt::Key_Home, Qt::ControlModifier, 4, 1, 4},
        {"Page Up reaching the top", 0, wheelAndClick(1), Qt::Key_PageUp, Qt::NoModifier, 1, 2, 1},
        {"Up at the top", 0, codeRowThenWheel(1), Qt::Key_Up, Qt::NoModifier, 1, 1, 1},
        {"Up at the top of a filtered grid", 3, codeRowThenWheel(4), Qt::Key_Up, Qt::NoModifier, 4, 1, 4},
        {"Home onto the fixed column after Ctrl+End", 0, toTheEnd, Qt::Key_Home, Qt::NoModifier, -1, 1, -1},
        {"Left onto the fixed column", 0, toTheEndThenCodeCol, Qt::Key_Left, Qt::NoModifier, -1, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows;
        for (int r = 1; r <= 60; ++r) {
            QStringList cells;
            for (int col = 0; col < 12; ++col)
                cells << QStringLiteral("r%1c%2").arg(r).arg(col);
            rows.push_back(cells);
        }
        GridForm f(rows);
        FlexGrid &grid = *f.grid;
        grid.setGeometry(0, 40, 400, 200);
        grid.setFixedCols(1);
        // About 133 pixels a column, so twelve columns are some four times wider than the grid and
        // sideways scrolling matters.
        for (int col = 0; col < grid.cols(); ++col)
            grid.setColWidthTw(col, 2000);
        for (int r = 1; r <= c.hiddenRows; ++r)
            grid.setRowHeightTw(r, 0);
        QApplication::processEvents();
        c.before(f);
        // For a case that names its row, stops when the setup already stands where the key should
        // lead, since the checks below would then pass without the key doing anything.
        ASSERT_FALSE(cursorInView(grid) && grid.col() == c.col && grid.row() == c.row) << "already there";
        f.key(c.key, c.mods);
        const int row = c.row < 0 ? grid.rows() - 1 : c.row;
        EXPECT_EQ(grid.row(), row);
        EXPECT_EQ(grid.col(), c.col);
        EXPECT_TRUE(cursorInView(grid)) << "top row " << grid.topRow() << ", left column " << grid.leftCol();
        if (c.topRow >= 0) {
            EXPECT_EQ(grid.topRow(), c.topRow);
        }
        EXPECT_TRUE(f.highlighted(row));
    }
}

// The top row comes back as stored whether the row is found by key or by position. The cases share
// one grid, and the one that changes the data comes last so that it does not disturb the others.
TEST_F(GridWrapper, ARestoreBringsBackTheStoredTopRow)
{
    GridForm f(cowRows(40));
    FlexGrid &grid = *f.grid;
    grid.setGeometry(0, 40, 400, 200);
    QApplication::processEvents();
    struct Case {
        const char *name;
        long keyCol;
        bool moveRow; // the form's reload put the stored row elsewhere
    };
    const Case cases[] = {{"by key, in place", 0, false}, {"by position", -1, false}, {"by key, moved", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.setTopRow(17);
        f.click(20, 1);
        ASSERT_EQ(grid.topRow(), 17);
        f.wrapper.StoreState(c.keyCol);
        EXPECT_TRUE(f.wrapper.StoredState().startsWith(QStringLiteral("True,20,1,17,")));
        // The form reloads: the view goes back to the top.
        if (c.moveRow) {
            // Key 1020 moves from row 20 to row 22, in place of 1022. When the restore sorts by
            // column 0 again, the "0" goes to row 1 and 1001 to 1019 fill rows 2 to 20, so 1020
            // ends in row 21.
            grid.setTextMatrix(20, 0, QStringLiteral("0"));
            grid.setTextMatrix(22, 0, QStringLiteral("1020"));
        }
        // Takes both the view and the cursor away from the stored place, so the checks after the
        // restore cannot pass by chance.
        grid.setTopRow(1);
        grid.setRow(3);
        EXPECT_TRUE(f.wrapper.SetToStoredState());
        EXPECT_EQ(grid.textMatrix(grid.row(), 0), QStringLiteral("1020"));
        if (c.moveRow) { // re-sorted by the key column: the 0 went first
            EXPECT_EQ(grid.row(), 21);
        } else {
            EXPECT_EQ(grid.row(), 20);
        }
        EXPECT_EQ(grid.topRow(), 17);
        EXPECT_TRUE(f.highlighted(grid.row()));
    }
}

// Qt's default tab order follows creation, which would put the bar, built last, behind the text
// box. The expected order is search box, grid, text box, walked forwards from the grid and then
// back through all three, with the last argument of InitFilterSearch on and off.
TEST_F(GridWrapper, TabFromTheGridGoesToTheNextControl)
{
    for (const bool modes : {true, false}) {
        GridForm f(rowsOf({"red cow|x", "cow|red"}, 2));
        f.wrapper.InitFilterSearch(QStringLiteral("Find"), true, true, true, false, 0, modes);
        f.grid->setFocus();
        QApplication::processEvents();
        QTest::keyClick(f.grid, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.next) << modes;
        // Back from the next control to the grid, and on back into the search box.
        QTest::keyClick(f.next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), f.grid) << modes;
        QTest::keyClick(f.grid, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), f.form.findChild<QLineEdit *>(QStringLiteral("txtSearchFilter"))) << modes;
    }
}
