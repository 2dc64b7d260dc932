// The date picker as the keyboard drives it: dates typed as written, the parts moved between with
// the arrows, the calendar opened with its keys, and only Tab leaving.
#include "GuiTestSupport.h"

#include "controls/DTPicker.h"
#include "controls/VeyDTPicker.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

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
TEST_F(DatePickerKeys, CalendarKeysOpenItAndChangeNothing)
{
    for (const auto &[key, mods] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers(Qt::NoModifier)},
                                    std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)},
                                    std::pair{Qt::Key_Up, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        picker->setFocus();
        press(key, mods);
        QCalendarWidget *calendar = picker->calendarWidget();
        EXPECT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 500)) << key;
        EXPECT_EQ(held(), "31/03/2026") << key;
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 500)) << key;
        EXPECT_EQ(held(), "31/03/2026") << key;
        reactivate();
    }
    // Enter in the open calendar takes its date and closes it; the next Enter moves on.
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->calendarWidget()->isVisible(); }, 500));
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), picker);
    press(Qt::Key_Return);
    EXPECT_TRUE(focusMovedTo(after));
    EXPECT_EQ(held(), "31/03/2026");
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
        bool clicked = false;
        const auto link = QObject::connect(after, &QPushButton::clicked, [&clicked] { clicked = true; });
        QTest::mouseClick(after, Qt::LeftButton);
        QObject::disconnect(link);
        EXPECT_FALSE(clicked) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), picker) << c.typed;
        EXPECT_EQ(beeps, 4) << c.typed;
        type(QString::fromLatin1(c.rest));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.typed;
        EXPECT_EQ(held(), "15/04/2025") << c.typed;
    }
}
