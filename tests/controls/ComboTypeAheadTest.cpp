/*
 * Types, presses keys and clicks on an editable QComboBox driven by a veyCombo, and checks the
 * text, selection, current row, recordset position, focus, beeps and messages that result.
 * listOf() turns plain name and number rows into an in-memory recordset, and ComboForm binds it to
 * a combo on a shown form with a line edit behind it, so that a move of the focus has somewhere to
 * land. The tests act through ComboForm, whose helpers send input to the open list or to the box,
 * whichever would have it at that moment. Recordset and combo share a position, so many tests
 * check that the row shown and the current record agree. Most tables build a new form per case;
 * the counters outlive such a form and are set back by hand where a loop needs it.
 */
#include "GuiTestSupport.h"

#include "controls/ParamsAlign.h"
#include "controls/veyCombo.h"
#include "dao/Recordset.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <csignal>

using namespace controls;

namespace {

// One list row as plain pointers. It owns no text, so whatever the pointers refer to must live
// until listOf() has copied it into QStrings; literals do, built names need a container that stays
// put.
struct Item {
    const char *name;
    const char *ref;
    const char *holding;
};

// Builds the rows through addNew, setValue and update. The holding column exists only when asked
// for, so a test can also have a list without it; the holding member of the items is then ignored.
std::shared_ptr<dao::Recordset> listOf(const std::vector<Item> &items, bool withHolding = false)
{
    auto rs = std::make_shared<dao::Recordset>(dao::Recordset::inMemory());
    rs->appendField(QStringLiteral("Description"), dao::ColumnKind::Text, 50);
    rs->appendField(QStringLiteral("DSUserRef"), dao::ColumnKind::Text, 10);
    if (withHolding)
        rs->appendField(QStringLiteral("NAMAFFHold"), dao::ColumnKind::Text, 12);
    for (const Item &item : items) {
        rs->addNew();
        rs->setValue(QStringLiteral("Description"), vb::Variant(QString::fromUtf8(item.name)));
        rs->setValue(QStringLiteral("DSUserRef"), vb::Variant(QString::fromUtf8(item.ref)));
        if (withHolding)
            rs->setValue(QStringLiteral("NAMAFFHold"), vb::Variant(QString::fromUtf8(item.holding)));
        rs->update();
    }
    // Adding rows moves the current record about, so the set is put on its first row, position 0,
    // before a combo sees it.
    rs->moveFirst();
    return rs;
}

// A form with a bound combo box and a text box after it.
class ComboForm {
public:
    // The order matters: the client comes first, then the options, then the list field, and the
    // recordset last, so settings such as MatchLen or the extra first item are in place when the
    // list is bound. daoList chooses which of the two binding calls is used.
    explicit ComboForm(std::shared_ptr<dao::Recordset> rs, const std::function<void(veyCombo &)> &options = {},
                       bool daoList = false)
        : list(std::move(rs))
    {
        combo = new QComboBox(&form);
        combo->setObjectName(QStringLiteral("cboItem"));
        combo->setEditable(true);
        next = new QLineEdit(&form);
        // There is no layout, so without the move the line edit would lie on top of the combo at
        // the form's origin.
        next->move(0, 40);
        cbo.setClient(combo);
        if (options)
            options(cbo);
        cbo.setListField(QStringLiteral("Description"));
        if (daoList)
            cbo.setDAORecordset(list);
        else
            cbo.setADORecordset(list);
        // Binding may leave a row chosen, so row and text are cleared and the tests start from an
        // empty box with index -1.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        form.show();
        // Focus is given only within the active window, so the form is shown and activated before
        // the combo asks for the focus, and the pending events are then run.
        QApplication::setActiveWindow(&form);
        combo->setFocus();
        QApplication::processEvents();
    }
    QString text() const { return combo->currentText(); }
    QString selected() const { return combo->lineEdit()->selectedText(); }
    int caret() const { return combo->lineEdit()->cursorPosition(); }
    // Opens the drop-down list as a click on its arrow does; the keys then go to the list.
    void openList()
    {
        combo->showPopup();
        QApplication::processEvents();
        EXPECT_TRUE(listOpen());
    }
    // Both conditions are needed: the view must be visible and a popup must be active, as it is
    // the popup that takes the mouse and the keys.
    bool listOpen() const { return combo->view()->isVisible() && QApplication::activePopupWidget() != nullptr; }
    // The open list's current row is the box's row, and it is in view.
    bool listShowsTheRow() const
    {
        const QAbstractItemView *view = combo->view();
        if (view->currentIndex().row() != combo->currentIndex())
            return false;
        // visualRect() is in viewport coordinates, so a row in view has its top at 0 or more and
        // its bottom above the viewport's height. With no current row, index -1, there is nothing
        // to be in view and the check passes.
        const QRect row = view->visualRect(view->currentIndex());
        return combo->currentIndex() < 0 || (row.top() >= 0 && row.bottom() < view->viewport()->height());
    }
    // A click goes to the open list, which closes when it is clicked outside.
    void clickOn(QWidget *widget)
    {
        QPoint at = widget->rect().center();
        // While a popup is open it receives the mouse wherever the click falls. The point is
        // therefore mapped into the popup's coordinates and usually lies outside its rectangle,
        // which is what makes it close.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            at = popup->mapFromGlobal(widget->mapToGlobal(at));
            widget = popup;
        }
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    QWidget *keyTarget() const { return listOpen() ? static_cast<QWidget *>(combo->view()) : combo; }
    // The target is chosen once for the whole string, so if a character opened or closed the list
    // the rest would still go to the first target. Use separate calls where that may happen.
    void type(const QString &keys) { QTest::keyClicks(keyTarget(), keys); }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(keyTarget(), key, mods); }
    bool movedOn() { return focusMovedTo(next); }

    // Members are destroyed from the last to the first, so cbo goes while the combo it serves
    // still exists; the form goes last and deletes its child widgets. Keep form above cbo.
    QWidget form;
    QComboBox *combo = nullptr;
    QLineEdit *next = nullptr;
    veyCombo cbo;
    std::shared_ptr<dao::Recordset> list;
};

// ABBEY and ABBOTT share "ABB", so the fourth letter decides between them, and SMITH stands inside
// a name rather than at its start. The references 11 to 13 match no name, so they can only be
// found as numbers.
const std::vector<Item> kNames = {{"ABBEY", "11", ""}, {"ABBOTT", "12", ""}, {"JOHN SMITH", "13", ""}};

class ComboTypeAhead : public GuiTest {};

} // namespace

// A single letter is left as typed; from two on, the first name with that start is filled in with
// a space after it and the untyped rest selected: "ab" gives "ABBEY " with "BEY " selected. Text
// from the middle of a name is found at four letters, "smit", but not at three, "smi", and then
// the typed part is what is selected.
TEST_F(ComboTypeAhead, TypingCompletesFromTheRecordset)
{
    struct Case {
        const char *keys;
        const char *text;
        const char *selected;
        int position; // of the recordset; -1: where it was before typing
        int row;      // list row; -2: not checked
    };
    const Case cases[] = {
        {"a", "a", "", -1, -2},
        {"ab", "ABBEY ", "BEY ", 0, 0},
        {"abb", "ABBEY ", "EY ", 0, 0},
        {"abbo", "ABBOTT ", "TT ", 1, 1},
        {"abx", "abx", "", 0, -2}, // back on ABBEY, where the failed search started
        {"smit", "JOHN SMITH ", "SMIT", 2, 2},
        {"smi", "smi", "", -1, -2},
        {"jo", "JOHN SMITH ", "HN SMITH ", 2, 2},
    };
    for (const Case &c : cases) {
        ComboForm f(listOf(kNames));
        // Starting on row 1 tells a search that never ran, which leaves position 1, from one that
        // went to the first row. For "abbo" the found row is 1 as well, so there the combo's row
        // is the telling check.
        f.list->setAbsolutePosition(1);
        f.type(QString::fromUtf8(c.keys));
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.selected(), QString::fromUtf8(c.selected));
        EXPECT_EQ(f.list->absolutePosition(), c.position < 0 ? 1 : c.position);
        if (c.row != -2) {
            EXPECT_EQ(f.combo->currentIndex(), c.row);
        }
        // Where nothing is completed the caret must stand behind the last typed character, or the
        // next key would go in at the wrong place.
        if (QString::fromUtf8(c.selected).isEmpty()) {
            EXPECT_EQ(f.caret(), f.text().size());
        }
    }
}

TEST_F(ComboTypeAhead, BackspaceTakesBackTheCompletionAndTheLimitBeeps)
{
    ComboForm f(listOf(kNames));
    f.type(QStringLiteral("ab"));
    // The box holds "ABBEY " with "BEY " selected. Deleting just the selection would leave "AB",
    // and the next look-up would complete it again; Backspace therefore also takes the last typed
    // letter and brings back the text as it was typed, "a".
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.text(), QStringLiteral("a"));
    EXPECT_EQ(f.caret(), 1);
    EXPECT_TRUE(f.selected().isEmpty());

    // Below MatchLen the characters are typed as they come; from it on they look up.
    ComboForm longer(listOf(kNames), [](veyCombo &cbo) { cbo.setMatchLen(4); });
    longer.type(QStringLiteral("abb"));
    EXPECT_EQ(longer.text(), QStringLiteral("abb"));
    longer.type(QStringLiteral("o"));
    EXPECT_EQ(longer.text(), QStringLiteral("ABBOTT "));
    EXPECT_EQ(longer.selected(), QStringLiteral("TT "));

    // With a limit of 3 the "d" would make four characters of "xyz", so it is refused with a beep.
    // Once the whole text is selected the same key replaces it, the result is one character long,
    // and the beep count stays at 1.
    ComboForm limited(listOf(kNames), [](veyCombo &cbo) { cbo.setMaxLen(3); });
    limited.combo->setEditText(QStringLiteral("xyz"));
    limited.type(QStringLiteral("d"));
    EXPECT_EQ(limited.text(), QStringLiteral("xyz"));
    EXPECT_EQ(beeps, 1);
    limited.combo->lineEdit()->selectAll();
    limited.type(QStringLiteral("d"));
    EXPECT_EQ(limited.text(), QStringLiteral("d"));
    EXPECT_EQ(beeps, 1);
}

// Wildcards, brackets and quotes in typed text must match only themselves. Read as a pattern, "#"
// would stand for a digit, so "a#" would pass over A#1 at position 3 and stop at A91 at position
// 4; the rows are laid out to show that difference.
TEST_F(ComboTypeAhead, SpecialCharactersAreFoundAsThemselves)
{
    const std::vector<Item> odd = {{"AXE", "1", ""},    {"O'BRIEN", "2", ""},  {"[A*]", "3", ""},
                                   {"A#1", "4", ""},    {"A91", "5", ""},      {"(NONE)", "6", ""},
                                   {"!URGENT", "7", ""}, {"B{2}", "8", ""},    {"C\"D", "9", ""}};
    struct Case {
        const char *keys;
        const char *text;
        int position;
    };
    // The character codes of some of these signs equal Windows virtual key codes: "(" is 40, the
    // Down key, "!" is 33, Page Up, and the double quote is 34, Page Down. Taking one for the
    // other would move the row instead of typing.
    const Case cases[] = {
        {"o'", "O'BRIEN ", 1},
        {"[a", "[A*] ", 2},
        {"[a*", "[A*] ", 2},
        {"a#", "A#1 ", 3},
        {"a9", "A91 ", 4},
        // Typed with punctuation keys, which are no arrow or page keys.
        {"(n", "(NONE) ", 5},
        {"!u", "!URGENT ", 6},
        {"b{2", "B{2} ", 7},
        {"c\"", "C\"D ", 8},
    };
    for (const Case &c : cases) {
        ComboForm f(listOf(odd));
        f.type(QString::fromUtf8(c.keys));
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.list->absolutePosition(), c.position);
    }
    // An exact search (leaving the box) compares the text as it stands.
    ComboForm f(listOf(odd));
    // setEditText() changes the text without choosing a row, so the row and the position found
    // below can only come from the search that runs when the focus leaves.
    f.combo->setEditText(QStringLiteral("[a*]"));
    f.next->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.list->absolutePosition(), 2);
    EXPECT_EQ(f.combo->currentIndex(), 2);
}

// Clicking a row puts its text in the box and sends the focus to the next control. With Shift held
// the focus does not go on, and the caret goes to the start of the text.
TEST_F(ComboTypeAhead, PickFromTheListMovesOn)
{
    // Shift can go down while the box still gets the keys or when the list already has them, so
    // the press reaches a different widget in the two cases and both have to be noticed.
    enum Shift { None, BeforeOpening, AfterOpening };
    for (const Shift shift : {None, BeforeOpening, AfterOpening}) {
        const bool shiftHeld = shift != None;
        ComboForm f(listOf(kNames));
        if (shift == BeforeOpening)
            QTest::keyPress(f.combo, Qt::Key_Shift);
        f.openList();
        QAbstractItemView *view = f.combo->view();
        ASSERT_TRUE(f.listOpen());
        if (shift == AfterOpening)
            QTest::keyPress(view, Qt::Key_Shift);
        const QRect row = view->visualRect(view->model()->index(1, 0));
        // The click itself carries no modifier, so Shift shows only in the key press sent before
        // it, which is not released.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        // Gives a focus move that comes through the event loop or a short timer time to happen
        // before the focus is checked.
        QTest::qWait(20);
        SCOPED_TRACE(shift);
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT"));
        EXPECT_EQ(QApplication::focusWidget() == f.next, !shiftHeld);
        if (shiftHeld) {
            EXPECT_EQ(f.caret(), 0);
        }
    }
    // Row changes of the arrow keys are no pick.
    ComboForm f(listOf(kNames));
    // From no row, -1, two presses give row 0 and then row 1.
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.combo->currentIndex(), 1);
    EXPECT_FALSE(f.movedOn());
}

// Validate() tells whether the box's text stands for a row. Only with partial set is the text a
// pattern: "ABB*" is then valid, while without it no row bears that very text. The extra first
// item counts as a row although the recordset lacks it, and case does not matter.
TEST_F(ComboTypeAhead, ValidateAcceptsExtraRowsItemsAndPatterns)
{
    ComboForm f(listOf(kNames), [](veyCombo &cbo) { cbo.setEXTRA_FIRST_ITEM(QStringLiteral("ALL")); });
    struct Case {
        const char *text;
        bool partial;
        bool valid;
    };
    const Case cases[] = {{"ALL", false, true},     {"abbott", false, true}, {"ABB*", false, false},
                          {"ABB*", true, true},     {"J?HN*", true, true},   {"X*", true, false}};
    for (const Case &c : cases) {
        f.combo->setEditText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.cbo.Validate(c.partial), c.valid) << c.text;
    }
    // With a client but no list bound there is nothing the text could match, so the answer is
    // false.
    veyCombo unbound;
    QComboBox plain;
    unbound.setClient(&plain);
    EXPECT_FALSE(unbound.Validate(false));
}

// A page is seven rows, cut off at the ends, and only a key that cannot move the row at all beeps.
// From row 12 Page Up gives 5, then 0, as 5 - 7 falls below the list, and only the third press
// beeps. Page Down gives 7, 14 and 19, where 21 is cut to the last of 20 rows, and then beeps.
TEST_F(ComboTypeAhead, PageKeysMoveSevenRows)
{
    std::vector<Item> many;
    // The items hold pointers into these byte arrays, so the arrays must stay alive and unchanged
    // while the items are in use. Being static they outlast the test body, hence the clear()
    // before filling.
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 0; i < 20; ++i)
        names.push_back(QStringLiteral("ITEM %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
    for (const QByteArray &name : names)
        many.push_back({name.constData(), "", ""});
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "list open" : "list closed");
        // The count runs on from the first pass of the loop, and the steps below compare totals,
        // so it starts again at 0 for the second.
        beeps = 0;
        ComboForm f(listOf(many));
        if (open)
            f.openList();
        f.key(Qt::Key_PageDown);
        // From no row, -1, seven rows on is row 6.
        EXPECT_EQ(f.combo->currentIndex(), 6);
        EXPECT_EQ(f.selected(), QStringLiteral("ITEM 06"));
        f.combo->setCurrentIndex(12);
        struct Step {
            Qt::Key key;
            int row;
            int beeps;
        };
        const Step steps[] = {{Qt::Key_PageUp, 5, 0},    {Qt::Key_PageUp, 0, 0},    {Qt::Key_PageUp, 0, 1},
                              {Qt::Key_PageDown, 7, 1},  {Qt::Key_PageDown, 14, 1}, {Qt::Key_PageDown, 19, 1},
                              {Qt::Key_PageDown, 19, 2}};
        for (const Step &s : steps) {
            f.key(s.key);
            EXPECT_EQ(f.combo->currentIndex(), s.row);
            EXPECT_EQ(beeps, s.beeps);
            EXPECT_EQ(f.selected(), f.text());
            EXPECT_EQ(f.listOpen(), open);
            if (open) {
                EXPECT_TRUE(f.listShowsTheRow());
            }
        }
        EXPECT_FALSE(f.movedOn());
    }
}

// Shift with an arrow looks for the next or previous row that fits the typed letters; a plain
// arrow goes to the neighbouring row whatever was typed. Both must act alike with the list open
// and closed.
TEST_F(ComboTypeAhead, ShiftArrowsSearchOnAndPlainArrowsMoveOneRow)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "list open" : "list closed");
        beeps = 0;
        ComboForm f(listOf(kNames));
        if (open)
            f.openList();
        f.type(QStringLiteral("ab"));
        ASSERT_EQ(f.text(), QStringLiteral("ABBEY "));
        // The search goes on with "ab" and not with the completed "ABBEY ", so ABBOTT is found and
        // everything behind the two typed letters is selected. The next press finds no further
        // match, since JOHN SMITH does not fit, and beeps without moving.
        f.key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT "));
        EXPECT_EQ(f.selected(), QStringLiteral("BOTT "));
        EXPECT_EQ(f.combo->currentIndex(), 1);
        f.key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(f.combo->currentIndex(), 1);
        f.key(Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ(f.text(), QStringLiteral("ABBEY "));
        EXPECT_EQ(f.combo->currentIndex(), 0);
        // Plain arrows move one row: the row's text in the box, selected; a beep at either end.
        struct Step {
            Qt::Key key;
            int row;
            int beeps;
        };
        // Starts on row 0 with one beep already counted from the failed search, so the beep column
        // holds running totals: the third Down cannot leave row 2 and makes it 2, the third Up
        // cannot leave row 0 and makes it 3.
        const Step steps[] = {{Qt::Key_Down, 1, 1}, {Qt::Key_Down, 2, 1}, {Qt::Key_Down, 2, 2}, {Qt::Key_Up, 1, 2},
                              {Qt::Key_Up, 0, 2},   {Qt::Key_Up, 0, 3},   {Qt::Key_Down, 1, 3}};
        for (const Step &s : steps) {
            f.key(s.key);
            EXPECT_EQ(f.combo->currentIndex(), s.row);
            // An arrow shows the row's text without the space that a completion adds behind it.
            EXPECT_EQ(f.text(), QString::fromUtf8(kNames[static_cast<size_t>(s.row)].name));
            EXPECT_EQ(f.selected(), f.text());
            EXPECT_EQ(beeps, s.beeps);
            EXPECT_EQ(f.listOpen(), open);
            if (open) {
                EXPECT_TRUE(f.listShowsTheRow());
            }
        }
        // A click elsewhere closes the list; the row arrowed to stays.
        f.clickOn(f.next);
        QApplication::processEvents();
        EXPECT_FALSE(f.listOpen());
        EXPECT_EQ(f.combo->currentIndex(), 1);
        // Trimmed because a looked-up text ends in a space and an arrowed one does not; here only
        // the name counts.
        EXPECT_EQ(f.text().trimmed(), QStringLiteral("ABBOTT"));
    }
}

// Home and End move the caret; Enter then confirms the box's row, not one at the list's end.
TEST_F(ComboTypeAhead, CaretKeysMoveTheCaretWithTheListOpenToo)
{
    // An item view by itself takes Home and End as jumps to its first and last row. End is the
    // telling case, as the row has to stay 0 and not become 2.
    for (const bool open : {false, true}) {
        for (const Qt::Key caretKey : {Qt::Key_End, Qt::Key_Home}) {
            SCOPED_TRACE(testing::Message() << (open ? "list open, " : "list closed, ")
                                            << (caretKey == Qt::Key_End ? "End" : "Home"));
            ComboForm f(listOf(kNames));
            if (open)
                f.openList();
            f.type(QStringLiteral("ab"));
            f.key(caretKey);
            // "ABBEY " is six characters with its trailing space, so End puts the caret at 6.
            EXPECT_EQ(f.caret(), caretKey == Qt::Key_End ? 6 : 0);
            EXPECT_EQ(f.combo->currentIndex(), 0);
            if (open) {
                EXPECT_TRUE(f.listShowsTheRow());
            }
            f.key(Qt::Key_Return);
            EXPECT_TRUE(f.movedOn());
            EXPECT_EQ(f.combo->currentIndex(), 0);
            EXPECT_EQ(f.text().trimmed(), QStringLiteral("ABBEY"));
            EXPECT_EQ(f.list->absolutePosition(), 0);
        }
    }
}

// What was typed for one list is no start for the next list's typing.
TEST_F(ComboTypeAhead, BindingANewListStartsTheTypingAfresh)
{
    ComboForm f(listOf(kNames));
    f.type(QStringLiteral("ab"));
    ASSERT_EQ(f.text(), QStringLiteral("ABBEY "));
    const std::vector<Item> others = {{"ABBOTT", "1", ""}, {"JOHN", "2", ""}};
    f.cbo.setADORecordset(listOf(others));
    // Had the earlier letters been kept, these two would make "abab", which no row starts with.
    // Started afresh, "ab" finds ABBOTT, the first row of the new list.
    f.type(QStringLiteral("ab"));
    EXPECT_EQ(f.text(), QStringLiteral("ABBOTT "));
    EXPECT_EQ(f.selected(), QStringLiteral("BOTT "));
}

// An access key of the form works over the open list: the list closes and the key acts.
TEST_F(ComboTypeAhead, AnAccessKeyReachesTheFormOverTheOpenList)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "list open" : "list closed");
        ComboForm f(listOf(kNames));
        auto *caption = new QLabel(QStringLiteral("&Code"), &f.form);
        caption->setBuddy(f.next);
        caption->move(0, 80);
        // A child added to a form that is already visible stays hidden until it is shown, and the
        // access key of a hidden label does not work.
        caption->show();
        f.combo->setCurrentIndex(1);
        if (open)
            f.openList();
        f.key(Qt::Key_C, Qt::AltModifier);
        EXPECT_FALSE(f.listOpen());
        EXPECT_EQ(QApplication::focusWidget(), f.next);
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT"));
    }
}

// Enter, Tab and F2 look the text up as a reference number, and with data group 1 in these cases a
// text with slashes is looked up as a holding number. A found row replaces the number by its name;
// a failed look-up gives one message and one beep and keeps the focus. F2 looks up without moving
// on. With group 0 the holding number is taken as ordinary text and the focus goes on.
TEST_F(ComboTypeAhead, ConfirmKeysLookUpReferenceAndHoldingNumbers)
{
    const std::vector<Item> items = {{"ABBEY", "1234", "12/345/6789"}, {"ABBOTT", "77", "98/765/4321"}};
    struct Case {
        const char *text;
        long dataGroup;
        bool holdingColumn;
        Qt::Key key;
        const char *message; // "" none
        const char *textAfter;
        bool movedOn;
    };
    const Case cases[] = {
        {"77", 0, false, Qt::Key_Return, "", "ABBOTT ", true},
        {"999", 0, false, Qt::Key_Return, "Cannot find this User Reference Number", "999", false},
        {"999", 0, false, Qt::Key_Tab, "Cannot find this User Reference Number", "999", false},
        {"12/345/6789", 1, false, Qt::Key_Return, "Select by MAFF Holding No is not currently available.",
         "12/345/6789", false},
        {"98/765/4321", 1, true, Qt::Key_Return, "", "ABBOTT ", true},
        {"11/111/1111", 1, true, Qt::Key_Return, "Cannot find this MAFF Holding Number", "11/111/1111", false},
        {"12/345/6789", 0, false, Qt::Key_Return, "", "12/345/6789", true},
        {"77", 0, false, Qt::Key_F2, "", "ABBOTT ", false},
    };
    for (const Case &c : cases) {
        messages->clear();
        // Messages and beeps are collected outside the form, so both start empty for every case.
        beeps = 0;
        ComboForm f(listOf(items, c.holdingColumn), [&](veyCombo &cbo) { cbo.setData_Group(c.dataGroup); });
        f.combo->setEditText(QString::fromUtf8(c.text));
        f.key(c.key);
        SCOPED_TRACE(c.text);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(messages->prompts(), message.isEmpty() ? QStringList() : QStringList{message});
        EXPECT_EQ(beeps, message.isEmpty() ? 0 : 1);
        EXPECT_EQ(f.movedOn(), c.movedOn);
        // The text is compared only where the focus stayed in the box; textAfter has no effect in
        // the other rows.
        if (!c.movedOn) {
            EXPECT_EQ(f.text(), QString::fromUtf8(c.textAfter));
        }
        // A number that was not found stays selected, so the next key typed replaces it.
        if (message.startsWith(QLatin1String("Cannot"))) {
            EXPECT_EQ(f.selected(), f.text());
        }
    }
}

TEST_F(ComboTypeAhead, F14StoresThePendingTextAndHandsF13ToTheForm)
{
    // Counts F13 presses that arrive at the form and returns false so that they are handled as
    // usual. It is declared before the form and therefore outlives it, so the form never has a
    // dead filter.
    struct F13Counter : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F13)
                ++count;
            return false;
        }
    } counter;
    ComboForm f(listOf(kNames));
    f.form.installEventFilter(&counter);
    f.combo->setEditText(QStringLiteral("JOHN"));
    f.key(Qt::Key_F14);
    EXPECT_EQ(counter.count, 1);
    f.combo->showPopup();
    QApplication::processEvents();
    // Sent straight to the combo, because key() would send it to the open list. With the list open
    // no F13 follows, so the count stays at 1.
    QTest::keyClick(f.combo, Qt::Key_F14);
    EXPECT_EQ(counter.count, 1);
    f.combo->hidePopup();
    // The next click puts the pending text back.
    f.combo->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), so the signal of a user's choice is given by
    // hand. The pending text then wins over the text of row 0.
    emit f.combo->activated(0);
    EXPECT_EQ(f.text(), QStringLiteral("JOHN"));
}

// The key handler meets a closed recordset. The error has to end as a message naming the procedure
// it came from, and the form has to stay up. The list is bound through the DAO call here.
TEST_F(ComboTypeAhead, AnErrorInAHandlerIsReported)
{
    ComboForm f(listOf(kNames), {}, true);
    f.list->close(); // the recordset goes away under the combo
    f.type(QStringLiteral("ab"));
    // Stops the test when there is no message, as first() must not be called on an empty list.
    ASSERT_FALSE(messages->prompts().isEmpty());
    EXPECT_TRUE(messages->prompts().first().contains(QLatin1String("veyCombo.KeyPress")));
    EXPECT_TRUE(f.form.isVisible());
}

// Bound, Enter moves the focus on while Shift+Enter keeps it and puts the caret at the start.
// After reset() the Shift makes no difference and both move on.
TEST_F(ComboTypeAhead, EnterMovesOnShiftEnterGoesHomeOnlyWhenBound)
{
    struct Case {
        bool bound;
        Qt::KeyboardModifiers mods;
        bool movedOn;
    };
    const Case cases[] = {{true, Qt::NoModifier, true},
                          {true, Qt::ShiftModifier, false},
                          {false, Qt::NoModifier, true},
                          {false, Qt::ShiftModifier, true}};
    for (const Case &c : cases) {
        ComboForm f(listOf(kNames));
        if (!c.bound)
            f.cbo.reset();
        f.combo->setEditText(QStringLiteral("JOHN"));
        f.key(Qt::Key_Return, c.mods);
        SCOPED_TRACE(testing::Message() << c.bound << " " << c.mods.toInt());
        EXPECT_EQ(f.movedOn(), c.movedOn);
        if (!c.movedOn) {
            EXPECT_EQ(f.caret(), 0);
        }
    }
}

// The open list has the keyboard, so the combo has to pass typing on to its box and leave the list
// open. The first block sends keys to the view directly; the second does the same with the confirm
// keys.
TEST_F(ComboTypeAhead, KeysTypedWithTheListOpenReachTheBox)
{
    {
        ComboForm f(listOf(kNames));
        f.combo->showPopup();
        QApplication::processEvents();
        QAbstractItemView *view = f.combo->view();
        ASSERT_TRUE(view->isVisible());
        // "abbx" fits no row and stays as typed, and Backspace takes off only the "x" without
        // completing anew. The "o" then makes "abbo", which leaves just ABBOTT.
        QTest::keyClicks(view, QStringLiteral("abbx"));
        QTest::keyClick(view, Qt::Key_Backspace);
        EXPECT_EQ(f.text(), QStringLiteral("abb"));
        QTest::keyClicks(view, QStringLiteral("o"));
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT "));
        EXPECT_EQ(f.selected(), QStringLiteral("TT "));
        EXPECT_TRUE(view->isVisible()); // typing leaves the list open
    }
    // A confirm key closes the list and runs the look-up and the one move of the focus.
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool back;
    };
    const Case cases[] = {{"Enter", Qt::Key_Return, Qt::NoModifier, false},
                          {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
                          {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComboForm f(listOf(kNames));
        // The tab order is a ring in order of creation, so the control made last comes right
        // before the combo. Qt reports Shift+Tab as Key_Backtab, which is the key used above.
        auto *before = new QLineEdit(&f.form); // the control before the combo in the tab order
        before->move(0, 80);
        before->show();
        f.openList();
        // 13 is the reference of JOHN SMITH and no part of a name, so the name can appear only if
        // the confirm key ran the look-up.
        f.type(QStringLiteral("13"));
        f.key(c.key, c.mods);
        EXPECT_FALSE(f.listOpen());
        EXPECT_EQ(f.text(), QStringLiteral("JOHN SMITH "));
        EXPECT_TRUE(focusMovedTo(c.back ? before : f.next));
    }
}

// The list must have its full height from the first opening on, so the same count is taken on two
// openings in a row.
TEST_F(ComboTypeAhead, TheFirstOpeningShowsTheRowsAskedFor)
{
    std::vector<std::string> names;
    std::vector<Item> items;
    for (int i = 0; i < 30; ++i)
        names.push_back("COW " + std::to_string(100 + i));
    // Done in a second loop because a growing vector moves its strings, and a short std::string
    // keeps its characters inside itself. Pointers taken while names still grew could end up
    // pointing nowhere.
    for (const std::string &name : names)
        items.push_back({name.c_str(), "", ""});
    ComboForm f(listOf(items));
    for (int opening = 1; opening <= 2; ++opening) {
        f.combo->showPopup();
        QApplication::processEvents();
        QAbstractItemView *view = f.combo->view();
        int shown = 0;
        // contains() needs the whole row rectangle inside the viewport, so a row cut off at the
        // edge is not counted.
        for (int r = 0; r < f.combo->count(); ++r)
            shown += view->viewport()->rect().contains(view->visualRect(view->model()->index(r, 0))) ? 1 : 0;
        EXPECT_EQ(shown, 20) << "opening " << opening;
        f.combo->hidePopup();
        QApplication::processEvents();
    }
}

// The user opens the list, arrows to a row and confirms it: the focus goes on by one control, once.
TEST_F(ComboTypeAhead, ArrowsInTheOpenListThenAConfirmKeyMoveOnOnce)
{
    struct Case {
        const char *name;
        std::vector<Qt::Key> arrows;
        Qt::Key confirm;
        int row;
        bool bound = true;
    };
    // The rows count from row 0, which is set before the list opens: Down, Down, Up goes 1, 2, 1.
    // Enter without an arrow confirms row 0 itself.
    const Case cases[] = {
        {"Down, Enter", {Qt::Key_Down}, Qt::Key_Return, 1},
        {"Down, Down, Up, Enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, Qt::Key_Return, 1},
        {"Down, Down, Tab", {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Tab, 2},
        {"Down, Tab", {Qt::Key_Down}, Qt::Key_Tab, 1},
        {"Enter on the first row", {}, Qt::Key_Return, 0},
        {"unbound: Down, Enter", {Qt::Key_Down}, Qt::Key_Return, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComboForm f(listOf(kNames));
        if (!c.bound) { // a plain list of the same rows
            f.cbo.reset();
            for (const Item &item : kNames)
                f.combo->addItem(QString::fromUtf8(item.name));
        }
        auto *beyond = new QLineEdit(&f.form); // a second move on would land here
        beyond->move(0, 80);
        beyond->show();
        f.combo->setCurrentIndex(0);
        f.combo->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(f.combo->view()->isVisible());
        for (const Qt::Key arrow : c.arrows)
            QTest::keyClick(QApplication::focusWidget(), arrow);
        QTest::keyClick(QApplication::focusWidget(), c.confirm);
        // Leaves time for a second, delayed move of the focus, which would show up as the focus
        // being on the line edit beyond instead of on next.
        QTest::qWait(30);
        EXPECT_FALSE(f.combo->view()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f.next);
        EXPECT_EQ(f.combo->currentIndex(), c.row);
        EXPECT_EQ(f.text().trimmed(), QString::fromUtf8(kNames[static_cast<size_t>(c.row)].name));
        if (c.bound) {
            EXPECT_EQ(f.list->absolutePosition(), c.row); // the record follows the row confirmed
        }
    }
    // With the list closed the arrows move the row and send nothing; Enter then moves on once.
    ComboForm f(listOf(kNames));
    auto *beyond = new QLineEdit(&f.form);
    beyond->move(0, 80);
    beyond->show();
    // Two presses from no row end on row 1; the focus must still be on the combo after the wait.
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), f.combo);
    f.key(Qt::Key_Return);
    EXPECT_TRUE(f.movedOn());
}

// An Alt chord that is no access key types nothing, in a bound combo as in an unbound one.
TEST_F(ComboTypeAhead, AnAltChordTypesNothing)
{
    for (const bool bound : {true, false}) {
        ComboForm f(listOf(kNames));
        if (!bound)
            f.cbo.reset();
        f.combo->setEditText(QStringLiteral("ve"));
        // The caret goes behind "ve" with nothing selected, so a wrongly typed letter would show
        // as "vex".
        f.combo->lineEdit()->end(false);
        f.key(Qt::Key_X, Qt::AltModifier);
        EXPECT_EQ(f.text(), QStringLiteral("ve")) << bound;
        if (!bound) {
            // The same key without Alt does type, which shows that the box was taking keys and
            // that the chord alone was refused.
            f.key(Qt::Key_X);
            EXPECT_EQ(f.text(), QStringLiteral("vex"));
        }
    }
}


// The window system gives a key's press to the box and, once the key has opened the list, its
// release to the list.
void altArrowOpening(ComboForm &f, Qt::Key arrow)
{
    QTest::keyPress(f.combo, arrow, Qt::AltModifier);
    QApplication::processEvents();
    // keyTarget() is asked only after the press has been handled, so the release goes to the list
    // if the press opened it. The list has to be closed when this is called, as the press goes to
    // the box.
    QTest::keyRelease(f.keyTarget(), arrow, Qt::AltModifier);
}

// Alt+Down or Alt+Up on the closed box opens the list and moves no row; Alt+Up/Down on the open
// list closes it. Arrowing in the list and confirming then takes the row arrowed to, once.
TEST_F(ComboTypeAhead, AltArrowsOpenTheListAndMoveNoRow)
{
    for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(arrow == Qt::Key_Down ? "Alt+Down" : "Alt+Up");
        ComboForm f(listOf(kNames));
        auto *beyond = new QLineEdit(&f.form); // a second move on would land here
        beyond->move(0, 80);
        beyond->show();
        // The middle row is chosen so that a wrong step either way would show.
        f.combo->setCurrentIndex(1);
        altArrowOpening(f, arrow);
        EXPECT_TRUE(f.listOpen());
        EXPECT_EQ(f.combo->currentIndex(), 1);
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT"));
        EXPECT_TRUE(f.listShowsTheRow());
        // The list is open now, so key() sends the chord to the view; it must close the list and
        // still leave row 1.
        f.key(arrow, Qt::AltModifier);
        EXPECT_FALSE(f.listOpen());
        EXPECT_EQ(f.combo->currentIndex(), 1);

        altArrowOpening(f, arrow);
        f.key(Qt::Key_Down);
        EXPECT_TRUE(f.listOpen());
        EXPECT_EQ(f.combo->currentIndex(), 2);
        f.key(Qt::Key_Return);
        EXPECT_FALSE(f.listOpen());
        EXPECT_TRUE(f.movedOn());
        EXPECT_EQ(f.text().trimmed(), QStringLiteral("JOHN SMITH"));
        EXPECT_EQ(f.list->absolutePosition(), 2);

        // A click on a row of the list opened so, from an empty box, is a pick.
        ComboForm empty(listOf(kNames));
        altArrowOpening(empty, arrow);
        QAbstractItemView *view = empty.combo->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(2, 0)).center());
        // A click on a row moves on by itself, without a confirm key, and leaves the row's text
        // without a trailing space.
        EXPECT_TRUE(empty.movedOn());
        EXPECT_EQ(empty.text(), QStringLiteral("JOHN SMITH"));
    }
}

// However the list first opens, a completion's untyped part stays selected, so the next letter
// goes on with the search.
TEST_F(ComboTypeAhead, OpeningTheListKeepsTheCompletionSelected)
{
    struct Case {
        const char *name;
        // Each way of opening is a function on the form, since the Alt chord needs its press and
        // release sent to different widgets.
        std::function<void(ComboForm &)> open;
    };
    const Case cases[] = {
        {"F4", [](ComboForm &f) { f.key(Qt::Key_F4); }},
        {"Alt+Down", [](ComboForm &f) { altArrowOpening(f, Qt::Key_Down); }},
        {"a click on the arrow", [](ComboForm &f) { f.openList(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComboForm f(listOf(kNames));
        f.type(QStringLiteral("ab"));
        c.open(f);
        ASSERT_TRUE(f.listOpen());
        EXPECT_EQ(f.text(), QStringLiteral("ABBEY "));
        EXPECT_EQ(f.selected(), QStringLiteral("BEY "));
        // The letter replaces the selected "BEY " and makes "abb", which still finds ABBEY. Had
        // opening the list dropped or widened the selection, the letter would be added to the full
        // name or wipe it out.
        f.type(QStringLiteral("b"));
        EXPECT_EQ(f.text(), QStringLiteral("ABBEY "));
        EXPECT_EQ(f.selected(), QStringLiteral("EY "));
        f.type(QStringLiteral("o"));
        EXPECT_EQ(f.text(), QStringLiteral("ABBOTT "));
        EXPECT_EQ(f.selected(), QStringLiteral("TT "));
    }
}

// A row the arrows move to in the open list is no pick, with a list bound or without: the list
// stays open and the focus stays until a confirm key.
TEST_F(ComboTypeAhead, ArrowsInTheOpenListAreNoPick)
{
    for (const bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        ComboForm f(listOf(kNames));
        if (!bound) { // a plain list of the same rows
            f.cbo.reset();
            for (const Item &item : kNames)
                f.combo->addItem(QString::fromUtf8(item.name));
        }
        f.combo->setCurrentIndex(0);
        f.openList();
        for (const Qt::Key arrow : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            f.key(arrow);
            // A row change wrongly taken for a pick could move the focus a little later, so the
            // event loop runs before the list and the focus are checked.
            QTest::qWait(20);
            EXPECT_TRUE(f.listOpen());
            EXPECT_NE(QApplication::focusWidget(), f.next);
        }
        EXPECT_EQ(f.combo->currentIndex(), 1);
        f.key(Qt::Key_Return);
        EXPECT_TRUE(f.movedOn());
        EXPECT_EQ(f.text().trimmed(), QStringLiteral("ABBOTT"));
    }
}
