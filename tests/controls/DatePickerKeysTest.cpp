// The date picker as the keyboard drives it: dates typed as written, the parts moved between with
// the arrows, the calendar opened with its keys, and only Tab leaving.
#include "GuiTestSupport.h"

#include "controls/DTPicker.h"
#include "controls/VeyDTPicker.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <iostream>

using namespace controls;

namespace {

// A form with a bound picker between two buttons, as the parameter dialog lays one out.
class DatePickerKeys : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        auto *layout = new QVBoxLayout(&form);
        before = new QPushButton(QStringLiteral("Before"), &form);
        picker = new DTPicker(&form);
        after = new QPushButton(QStringLiteral("After"), &form);
        for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(picker), static_cast<QWidget *>(after)})
            layout->addWidget(w);
        picker->setDate(QDate(2026, 3, 31));
        wrapper.setClient(picker);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        picker->setFocus();
    }

    // Types the text as the keyboard sends it: each character with its own key.
    void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // The offscreen platform activates a popup late, after it has closed, where a desktop leaves
    // the form active.
    void reactivate()
    {
        QTest::qWait(20);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The picker's date as the dialog writes it.
    std::string held() const { return picker->date().toString(QStringLiteral("dd/MM/yyyy")).toStdString(); }
    // Clicks the button after the picker; true when the click happened (a move refused drops it).
    bool clickAfter()
    {
        bool clicked = false;
        const auto link = QObject::connect(after, &QPushButton::clicked, [&clicked] { clicked = true; });
        QTest::mouseClick(after, Qt::LeftButton);
        QObject::disconnect(link);
        return clicked;
    }
    // Starts a case: the picker shows the date, its day part chosen, as the focus leaves it.
    void startAt(const QDate &date)
    {
        picker->setDate(date);
        picker->setFocus();
        picker->setSelectedSection(QDateTimeEdit::DaySection);
    }

    QWidget form;
    QPushButton *before = nullptr;
    DTPicker *picker = nullptr;
    QPushButton *after = nullptr;
    VeyDTPicker wrapper;
};

} // namespace

TEST_F(DatePickerKeys, ADateTypedAsWrittenIsTheDate)
{
    struct Case { QDate from; const char *typed; std::string wanted; };
    const Case cases[] = {
        {QDate(2026, 3, 31), "31/12/2025", "31/12/2025"},
        {QDate(2026, 3, 31), "1/4/2026", "01/04/2026"},
        {QDate(2026, 3, 31), "01/04/2026", "01/04/2026"},
        {QDate(2026, 3, 31), "15/4/2025", "15/04/2025"},
        {QDate(2026, 3, 31), "31122025", "31/12/2025"},
        {QDate(2026, 3, 31), "3/11/2025", "03/11/2025"},
        {QDate(2026, 3, 31), "1/12/2025", "01/12/2025"},
        // A day the month shown cannot hold is the day typed once the month and year typed can.
        {QDate(2026, 4, 30), "31/12/2025", "31/12/2025"},
        {QDate(2026, 2, 28), "29/2/2024", "29/02/2024"},
        {QDate(2026, 2, 28), "31/1/2026", "31/01/2026"},
        // A two-digit year is read as every date the program reads: below 30 is 20xx, else 19xx.
        {QDate(2026, 3, 31), "15/4/25", "15/04/2025"},
        {QDate(2026, 3, 31), "311225", "31/12/2025"},
        {QDate(2026, 3, 31), "31/12/29", "31/12/2029"},
        {QDate(2026, 3, 31), "1/1/30", "01/01/1930"},
        {QDate(2026, 3, 31), "1/1/99", "01/01/1999"},
        {QDate(2026, 3, 31), "1/1/00", "01/01/2000"},
        {QDate(2026, 2, 28), "29/2/24", "29/02/2024"},
        // Every separator a farmer types ends the day or month as "/" does, from a box on a 30-day
        // month and from one on February; typed after a full day or month, it ends nothing.
        {QDate(2026, 4, 29), "31.03.2026", "31/03/2026"},
        {QDate(2026, 4, 29), "31-12-2025", "31/12/2025"},
        {QDate(2026, 4, 29), "31 12 2025", "31/12/2025"},
        {QDate(2026, 4, 29), "1.4.2026", "01/04/2026"},
        {QDate(2026, 4, 29), "1-4-2026", "01/04/2026"},
        {QDate(2026, 4, 29), "1 4 2026", "01/04/2026"},
        {QDate(2026, 4, 29), "31.1.26", "31/01/2026"},
        {QDate(2026, 3, 30), "1.1.26", "01/01/2026"},
        {QDate(2026, 2, 28), "29.02.2024", "29/02/2024"},
        {QDate(2026, 2, 28), "31-03-2025", "31/03/2025"},
        {QDate(2026, 2, 28), "30 4 2025", "30/04/2025"},
        {QDate(2026, 2, 28), "31.12.25", "31/12/2025"},
        {QDate(2026, 2, 28), "1-6-25", "01/06/2025"},
    };
    for (const Case &c : cases) {
        startAt(c.from);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.typed;
        EXPECT_EQ(held(), c.wanted) << c.typed;
    }
}

// Only Tab and Shift+Tab leave; a separator with nothing typed before it stays in its part.
TEST_F(DatePickerKeys, OnlyTabLeavesAndASeparatorNeverSkipsAPart)
{
    startAt(QDate(2026, 3, 31));
    type(QStringLiteral("/"));
    EXPECT_EQ(QApplication::focusWidget(), picker);
    type(QStringLiteral("2/"));
    EXPECT_EQ(QApplication::focusWidget(), picker);
    type(QStringLiteral("/6"));
    EXPECT_EQ(held(), "02/06/2026");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(DatePickerKeys, LeftAndRightMoveOnePartAtATime)
{
    // Each step is a key (none for Qt::Key_unknown) and then the digits typed after it.
    struct Step { Qt::Key key; const char *typed; };
    struct Case { const char *name; std::vector<Step> steps; std::string wanted; };
    const Case cases[] = {
        {"Right, 12", {{Qt::Key_Right, "12"}}, "15/12/2026"},
        {"Right, Right, 2025", {{Qt::Key_Right, ""}, {Qt::Key_Right, "2025"}}, "15/03/2025"},
        {"Right x3, 2025", {{Qt::Key_Right, ""}, {Qt::Key_Right, ""}, {Qt::Key_Right, "2025"}}, "15/03/2025"},
        {"Right, Right, Left, 4", {{Qt::Key_Right, ""}, {Qt::Key_Right, ""}, {Qt::Key_Left, "4"}}, "15/04/2026"},
        {"Left, 20", {{Qt::Key_Left, "20"}}, "20/03/2026"},
        {"1, Right, 4, Right, 2025", {{Qt::Key_unknown, "1"}, {Qt::Key_Right, "4"}, {Qt::Key_Right, "2025"}}, "01/04/2025"},
        {"15, Left, 20", {{Qt::Key_unknown, "15"}, {Qt::Key_Left, "20"}}, "20/03/2026"},
        {"Right, 4, Left, Left, 9", {{Qt::Key_Right, "4"}, {Qt::Key_Left, ""}, {Qt::Key_Left, "9"}}, "09/04/2026"},
        // Right just after the box moved on by itself keeps the part it moved to.
        {"30, Right, 06, Right, 2025", {{Qt::Key_unknown, "30"}, {Qt::Key_Right, "06"}, {Qt::Key_Right, "2025"}},
         "30/06/2025"},
        {"31, Right, 12, Right, 2025", {{Qt::Key_unknown, "31"}, {Qt::Key_Right, "12"}, {Qt::Key_Right, "2025"}},
         "31/12/2025"},
        {"4, Right, 5, Right, 25", {{Qt::Key_unknown, "4"}, {Qt::Key_Right, "5"}, {Qt::Key_Right, "25"}}, "04/05/2025"},
    };
    for (const Case &c : cases) {
        startAt(QDate(2026, 3, 15));
        for (const Step &s : c.steps) {
            if (s.key != Qt::Key_unknown)
                press(s.key);
            type(QString::fromLatin1(s.typed));
        }
        press(Qt::Key_Tab);
        EXPECT_EQ(held(), c.wanted) << c.name;
    }
}

// F4 and Alt+Down open the calendar, as on the combo, and change nothing; Alt+Up steps nothing.
// On the open calendar the same keys close it where the date is; Escape closes it and puts back
// the date it opened on, whatever its arrows moved to.
TEST_F(DatePickerKeys, CalendarKeysOpenAndCloseItAndEscapePutsTheDateBack)
{
    using Chord = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    const Chord keys[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}, {Qt::Key_Up, Qt::AltModifier}};
    QCalendarWidget *calendar = picker->calendarWidget();
    for (const auto &[opening, openMods] : keys) {
        for (const auto &[closing, closeMods] : keys) {
            picker->setFocus();
            press(opening, openMods);
            EXPECT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 500)) << opening;
            EXPECT_EQ(held(), "31/03/2026") << opening;
            press(closing, closeMods);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 500)) << opening << " " << closing;
            EXPECT_EQ(held(), "31/03/2026") << opening << " " << closing;
            reactivate();
        }
        // The arrows move the calendar's date, and the picker's with it, until Escape.
        picker->setFocus();
        press(opening, openMods);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 500)) << opening;
        press(Qt::Key_Down);
        EXPECT_EQ(held(), "07/04/2026") << opening;
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 500)) << opening;
        EXPECT_EQ(held(), "31/03/2026") << opening;
        reactivate();
    }
    // Enter in the open calendar takes its date and closes it; the next Enter moves on.
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 500));
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), picker);
    press(Qt::Key_Return);
    EXPECT_TRUE(focusMovedTo(after));
    EXPECT_EQ(held(), "01/04/2026");
}

// A year of one or three digits is a year half typed: Tab, a separator, Right and a click on
// another control each beep and leave the year as typed, to be finished; no date is guessed.
TEST_F(DatePickerKeys, AnUnfinishedYearKeepsTheFocusUntilItIsFinished)
{
    struct Case { const char *typed; const char *rest; };
    const Case cases[] = {{"15/4/2", "025"}, {"15/4/202", "5"}};
    for (const Case &c : cases) {
        startAt(QDate(2026, 3, 31));
        type(QString::fromLatin1(c.typed));
        beeps = 0;
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        EXPECT_EQ(picker->text(), QString::fromLatin1(c.typed).replace(QStringLiteral("15/4/"), QStringLiteral("15/04/")));
        type(QStringLiteral("/"));
        press(Qt::Key_Right);
        EXPECT_FALSE(clickAfter()) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        EXPECT_EQ(beeps, 4) << c.typed;
        type(QString::fromLatin1(c.rest));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.typed;
        EXPECT_EQ(held(), "15/04/2025") << c.typed;
    }
}

// A date that does not exist is refused as a year half typed is: a beep, the focus kept, the parts
// shown as typed, never a day cut to its month. A day the month shown cannot hold waits for the
// month typed after it; the date is taken once the parts typed make one.
TEST_F(DatePickerKeys, ADateThatDoesNotExistKeepsTheFocusAsTyped)
{
    // Each case is mended by the keys after it: Left first (back to the month) or not, then text.
    struct Case { QDate from; const char *typed; const char *shown; bool left; const char *mended; std::string wanted; };
    const Case cases[] = {
        {QDate(2026, 3, 31), "31/4/2025", "31/04/2025", true, "5", "31/05/2025"},
        {QDate(2026, 3, 31), "31.4.2025", "31/04/2025", true, "5", "31/05/2025"},
        {QDate(2026, 3, 31), "29/2/2025", "29/02/2025", false, "2024", "29/02/2024"},
        {QDate(2026, 3, 31), "29-2-25", "29/02/2025", false, "2024", "29/02/2024"},
        {QDate(2026, 4, 29), "31", "31/04/2026", false, ".03", "31/03/2026"},
        {QDate(2026, 2, 28), "30", "30/02/2026", false, " 6", "30/06/2026"},
    };
    for (const Case &c : cases) {
        startAt(c.from);
        type(QString::fromLatin1(c.typed));
        beeps = 0;
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        EXPECT_EQ(picker->text().toStdString(), c.shown) << c.typed;
        EXPECT_FALSE(clickAfter()) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        EXPECT_EQ(picker->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(beeps, 2) << c.typed;
        if (c.left)
            press(Qt::Key_Left);
        type(QString::fromLatin1(c.mended));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.typed;
        EXPECT_EQ(held(), c.wanted) << c.typed;
    }
}

// Ctrl+V into a part takes the whole date pasted, with any of the separators typed; a text that is
// no date beeps and leaves the date held.
TEST_F(DatePickerKeys, APastedDateIsTakenWholeOrBeeps)
{
    struct Case { const char *pasted; std::string wanted; int beeps; };
    const Case cases[] = {
        {"31.12.2025", "31/12/2025", 0}, {"1-4-2026", "01/04/2026", 0}, {" 29 02 2024 ", "29/02/2024", 0},
        {"15/4/25", "15/04/2025", 0},   {"31/04/2025", "31/03/2026", 1}, {"yesterday", "31/03/2026", 1},
        {"", "31/03/2026", 1},
    };
    for (const Case &c : cases) {
        startAt(QDate(2026, 3, 31));
        press(Qt::Key_Right);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        beeps = 0;
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(beeps, c.beeps) << c.pasted;
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.pasted;
        EXPECT_EQ(held(), c.wanted) << c.pasted;
    }
}

// A developer's sweep, a few seconds long, so not in every run: every day of 2024-2026 typed in
// each form a farmer writes it, from a box on a 30-day month and from one on February, each coming
// out as typed; the counts go to the output. Run it with
//   build/bin/tests_controls --gtest_also_run_disabled_tests --gtest_filter='*EveryDayOf*'
TEST_F(DatePickerKeys, DISABLED_EveryDayOf2024To2026InEachFormComesOutAsTyped)
{
    const char *forms[] = {"dd.MM.yyyy", "d.M.yy", "dd-MM-yyyy", "d-M-yyyy", "dd MM yyyy", "dd/MM/yyyy", "d/M/yy"};
    for (const QDate &from : {QDate(2026, 4, 30), QDate(2026, 2, 28)}) {
        for (const char *form : forms) {
            int days = 0, asTyped = 0;
            for (QDate day(2024, 1, 1); day.year() <= 2026; day = day.addDays(1)) {
                const QString typed = day.toString(QString::fromLatin1(form));
                startAt(from);
                type(typed);
                press(Qt::Key_Tab);
                ++days;
                if (QApplication::focusWidget() == after && picker->date() == day)
                    ++asTyped;
                else
                    ADD_FAILURE() << typed.toStdString() << " from " << from.toString(Qt::ISODate).toStdString()
                                  << " gave " << held();
            }
            std::cout << "from " << from.toString(QStringLiteral("dd/MM/yyyy")).toStdString() << ", " << form << ": "
                      << asTyped << " of " << days << " as typed\n";
        }
    }
}
