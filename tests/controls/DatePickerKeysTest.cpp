// The date picker as the keyboard drives it: dates typed as written, the parts moved between with
// the arrows, the calendar opened with its keys, and only Tab leaving.
#include "GuiTestSupport.h"
#include "support/CaseNames.h"

#include "controls/DTPicker.h"
#include "controls/VeyDTPicker.h"
#include "vb/Conversions.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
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
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(held(), "02/06/2026"); // the date the text spells, read as the box is left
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

// Up and Down step the part chosen from the parts as shown: a day typed that the box's month
// cannot hold is kept, as Right and a separator keep it, and a step to a month or year that
// cannot hold the day shown beeps and changes nothing; a day held shows as typed from its last
// digit on.
TEST_F(DatePickerKeys, UpAndDownKeepTheDayShown)
{
    // Each step is a key (none for Qt::Key_unknown) and then the digits typed after it; `wanted`
    // is the date after Tab, or empty when Tab is refused.
    struct Step { Qt::Key key; const char *typed; };
    struct Case { const char *name; QDate from; std::vector<Step> steps; const char *shown; int beeps;
                  std::string wanted; };
    const Case cases[] = {
        {"31", QDate(2026, 4, 29), {{Qt::Key_unknown, "31"}}, "31/04/2026", 0, ""},
        {"30", QDate(2026, 2, 28), {{Qt::Key_unknown, "30"}}, "30/02/2026", 0, ""},
        {"32", QDate(2026, 3, 31), {{Qt::Key_unknown, "32"}}, "32/03/2026", 0, ""},
        {"31, Down", QDate(2026, 4, 29), {{Qt::Key_unknown, "31"}, {Qt::Key_Down, ""}}, "31/03/2026", 0, "31/03/2026"},
        {"31, Up", QDate(2026, 4, 29), {{Qt::Key_unknown, "31"}, {Qt::Key_Up, ""}}, "31/05/2026", 0, "31/05/2026"},
        {"31, Up, Up", QDate(2026, 4, 30), {{Qt::Key_unknown, "31"}, {Qt::Key_Up, ""}, {Qt::Key_Up, ""}}, "31/05/2026",
         1, "31/05/2026"},
        {"31, Down", QDate(2026, 3, 31), {{Qt::Key_unknown, "31"}, {Qt::Key_Down, ""}}, "31/03/2026", 1, "31/03/2026"},
        {"30, Down", QDate(2026, 3, 31), {{Qt::Key_unknown, "30"}, {Qt::Key_Down, ""}}, "30/03/2026", 1, "30/03/2026"},
        {"Right, Up", QDate(2026, 3, 31), {{Qt::Key_Right, ""}, {Qt::Key_Up, ""}}, "31/03/2026", 1, "31/03/2026"},
        {"31, Up", QDate(2026, 2, 28), {{Qt::Key_unknown, "31"}, {Qt::Key_Up, ""}}, "31/03/2026", 0, "31/03/2026"},
        {"30, Down", QDate(2026, 2, 28), {{Qt::Key_unknown, "30"}, {Qt::Key_Down, ""}}, "30/01/2026", 0, "30/01/2026"},
        {"29, Right, Right, Up", QDate(2024, 2, 29), {{Qt::Key_unknown, "29"}, {Qt::Key_Right, ""}, {Qt::Key_Right, ""},
         {Qt::Key_Up, ""}}, "29/02/2024", 1, "29/02/2024"},
        {"29.2, Right, Up", QDate(2026, 2, 28), {{Qt::Key_unknown, "29.2"}, {Qt::Key_Right, ""}, {Qt::Key_Up, ""}},
         "29/02/2026", 1, ""},
        {"32, Down", QDate(2026, 4, 30), {{Qt::Key_unknown, "32"}, {Qt::Key_Down, ""}}, "32/04/2026", 1, ""},
        {"1.13, Left, Down", QDate(2026, 4, 30), {{Qt::Key_unknown, "1.13"}, {Qt::Key_Left, ""}, {Qt::Key_Down, ""}},
         "01/12/2026", 0, "01/12/2026"},
    };
    for (const Case &c : cases) {
        const std::string where = c.name + (" from " + c.from.toString(Qt::ISODate).toStdString());
        startAt(c.from);
        beeps = 0;
        for (const Step &s : c.steps) {
            if (s.key != Qt::Key_unknown)
                press(s.key);
            type(QString::fromLatin1(s.typed));
        }
        EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
        EXPECT_EQ(beeps, c.beeps) << where;
        press(Qt::Key_Tab);
        if (c.wanted.empty()) {
            EXPECT_EQ(QApplication::focusWidget(), picker) << where;
            press(Qt::Key_Home);
            type(QStringLiteral("1")); // mended, for the next case
            press(Qt::Key_Tab);
        } else {
            EXPECT_EQ(held(), c.wanted) << where;
        }
        EXPECT_EQ(QApplication::focusWidget(), after) << where;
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

// A year of one or three digits is a year half typed, and a part that Backspace or Delete left
// empty or half is the same: Tab, a separator, Right and a click on another control each beep and
// leave the parts as they are, to be finished; the date held never fills the part back.
TEST_F(DatePickerKeys, APartHalfTypedOrErasedKeepsTheFocusUntilItIsFinished)
{
    // The keys (none for Qt::Key_unknown) are pressed before the text is typed.
    struct Case { const char *name; QDate from; std::vector<Qt::Key> keys; const char *typed; const char *shown;
                  const char *rest; std::string wanted; };
    const Case cases[] = {
        {"15/4/2", QDate(2026, 3, 31), {}, "15/4/2", "15/04/2", "025", "15/04/2025"},
        {"15/4/202", QDate(2026, 3, 31), {}, "15/4/202", "15/04/202", "5", "15/04/2025"},
        {"End, Backspace", QDate(2026, 4, 30), {Qt::Key_End, Qt::Key_Backspace}, "", "30/04/202", "5", "30/04/2025"},
        {"End, Backspace x3", QDate(2026, 3, 31), {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace},
         "", "31/03/2", "024", "31/03/2024"},
        {"End, Backspace", QDate(2026, 2, 28), {Qt::Key_End, Qt::Key_Backspace}, "", "28/02/202", "4", "28/02/2024"},
        {"Delete on the day", QDate(2026, 4, 30), {Qt::Key_Delete}, "", "/04/2026", "7", "07/04/2026"},
        {"Delete on the day", QDate(2026, 3, 31), {Qt::Key_Delete}, "", "/03/2026", "15", "15/03/2026"},
        {"Backspace on the day", QDate(2026, 2, 28), {Qt::Key_Backspace}, "", "/02/2026", "9", "09/02/2026"},
        {"Right, Delete", QDate(2026, 3, 31), {Qt::Key_Right, Qt::Key_Delete}, "", "31//2026", "5", "31/05/2026"},
        {"Right, Backspace", QDate(2026, 2, 28), {Qt::Key_Right, Qt::Key_Backspace}, "", "28//2026", "3", "28/03/2026"},
        {"Right, Right, Delete", QDate(2026, 4, 30), {Qt::Key_Right, Qt::Key_Right, Qt::Key_Delete}, "", "30/04/",
         "2025", "30/04/2025"},
    };
    for (const Case &c : cases) {
        const std::string where = c.name + (" from " + c.from.toString(Qt::ISODate).toStdString());
        startAt(c.from);
        for (Qt::Key key : c.keys)
            press(key);
        type(QString::fromLatin1(c.typed));
        beeps = 0;
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), picker) << where;
        EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
        type(QStringLiteral("/"));
        press(Qt::Key_Right);
        EXPECT_FALSE(clickAfter()) << where;
        EXPECT_EQ(QApplication::focusWidget(), picker) << where;
        EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
        EXPECT_EQ(beeps, 4) << where;
        type(QString::fromLatin1(c.rest));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << where;
        EXPECT_EQ(held(), c.wanted) << where;
    }
}

// A date that does not exist is refused as a year half typed is: a beep, the focus kept, the parts
// shown as typed, never a day cut to its month, never a day or month that no date has (0, 32, 13)
// taken as another. A day the month shown cannot hold waits for the month typed after it; the date
// is taken once the parts typed make one.
TEST_F(DatePickerKeys, ADateThatDoesNotExistKeepsTheFocusAsTyped)
{
    // Each case is mended by the keys after it: Left (back to the month), Home (back to the day)
    // or none (Qt::Key_unknown), then text.
    struct Case { QDate from; const char *typed; const char *shown; Qt::Key back; const char *mended;
                  std::string wanted; };
    const Case cases[] = {
        {QDate(2026, 3, 31), "31/4/2025", "31/04/2025", Qt::Key_Left, "5", "31/05/2025"},
        {QDate(2026, 3, 31), "31.4.2025", "31/04/2025", Qt::Key_Left, "5", "31/05/2025"},
        {QDate(2026, 3, 31), "29/2/2025", "29/02/2025", Qt::Key_unknown, "2024", "29/02/2024"},
        {QDate(2026, 3, 31), "29-2-25", "29/02/2025", Qt::Key_unknown, "2024", "29/02/2024"},
        {QDate(2026, 4, 29), "31", "31/04/2026", Qt::Key_unknown, ".03", "31/03/2026"},
        {QDate(2026, 2, 28), "30", "30/02/2026", Qt::Key_unknown, " 6", "30/06/2026"},
        // A day 0 or 32, a month 0 or 13, in any form, from a box on a 31-day month, on a 30-day
        // month and on February.
        {QDate(2026, 3, 30), "31.13.2025", "31/13/2025", Qt::Key_Left, "12", "31/12/2025"},
        {QDate(2026, 3, 30), "32.12.2025", "32/12/2025", Qt::Key_Home, "2", "02/12/2025"},
        {QDate(2026, 3, 30), "00.04.2026", "00/04/2026", Qt::Key_Home, "30", "30/04/2026"},
        {QDate(2026, 3, 31), "0/1/26", "00/01/2026", Qt::Key_Home, "31", "31/01/2026"},
        {QDate(2026, 3, 31), "15-0-2025", "15/00/2025", Qt::Key_Left, "1", "15/01/2025"},
        {QDate(2026, 4, 30), "32 4 2026", "32/04/2026", Qt::Key_Home, "3.5", "03/05/2026"},
        {QDate(2026, 4, 30), "1.13.26", "01/13/2026", Qt::Key_Left, "1", "01/01/2026"},
        {QDate(2026, 4, 30), "00-00-2025", "00/00/2025", Qt::Key_Home, "1.1", "01/01/2025"},
        {QDate(2026, 2, 28), "32/1/2026", "32/01/2026", Qt::Key_Home, "31", "31/01/2026"},
        {QDate(2026, 2, 28), "29.13.2024", "29/13/2024", Qt::Key_Left, "02", "29/02/2024"},
        {QDate(2026, 2, 28), "0 2 2025", "00/02/2025", Qt::Key_Home, "28", "28/02/2025"},
        {QDate(2026, 2, 28), "31/00/25", "31/00/2025", Qt::Key_Left, "3", "31/03/2025"},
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
        if (c.back != Qt::Key_unknown)
            press(c.back);
        type(QString::fromLatin1(c.mended));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.typed;
        EXPECT_EQ(held(), c.wanted) << c.typed;
    }
}

// Ctrl+V into a part, and Paste on the box's menu (opened by the menu key or a right click), take
// the whole date pasted, with any of the separators typed; a text that is no date beeps and leaves
// the date held.
TEST_F(DatePickerKeys, APastedDateIsTakenWholeOrBeeps)
{
    struct Case { const char *pasted; std::string wanted; int beeps; };
    const Case cases[] = {
        {"31.12.2025", "31/12/2025", 0}, {"1-4-2026", "01/04/2026", 0}, {" 29 02 2024 ", "29/02/2024", 0},
        {"15/4/25", "15/04/2025", 0},   {"31/04/2025", "31/03/2026", 1}, {"yesterday", "31/03/2026", 1},
        {"", "31/03/2026", 1},
    };
    // The menu shows where the event asks; P chooses Paste (Escape closes a menu whose Paste is
    // off, as it is with nothing to paste, so that case is Ctrl+V's alone).
    const auto pasteFromMenu = [](QWidget *target, QContextMenuEvent::Reason reason) {
        QTimer::singleShot(0, [] {
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 500))
                return;
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
            if (QWidget *still = QApplication::activePopupWidget())
                QTest::keyClick(still, Qt::Key_Escape);
        });
        const QPoint at = target->rect().center();
        QContextMenuEvent event(reason, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    };
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Ctrl+V", [this] { press(Qt::Key_V, Qt::ControlModifier); }},
        {"menu key, P", [&] { pasteFromMenu(picker, QContextMenuEvent::Keyboard); }},
        {"right click, P", [&] { pasteFromMenu(picker->findChild<QLineEdit *>(), QContextMenuEvent::Mouse); }},
    };
    for (const auto &[way, paste] : ways) {
        for (const Case &c : cases) {
            if (!*c.pasted && way != std::string("Ctrl+V"))
                continue;
            startAt(QDate(2026, 3, 31));
            press(Qt::Key_Right);
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
            beeps = 0;
            paste();
            reactivate();
            EXPECT_EQ(beeps, c.beeps) << way << ": " << c.pasted;
            press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), after) << way << ": " << c.pasted;
            EXPECT_EQ(held(), c.wanted) << way << ": " << c.pasted;
        }
    }
}

// No key, paste, menu action or click carries a digit into another part: a day or month typed
// with a digit too many is refused as typed, the box's menu Select All chooses the day as Ctrl+A
// does, the X selection pasted with the middle button is the text read, and Ctrl+X and
// Shift+Delete leave a part empty to be typed again, as Delete does. From boxes on a 31-day
// month, a 30-day month and February.
TEST_F(DatePickerKeys, NoKeyPasteOrMenuCarriesADigitIntoAnotherPart)
{
    enum class Way { Keys, MenuSelectAll, MiddleClickPaste, CtrlX, ShiftDelete };
    // The way acts before the text is typed (the paste, after it); `shown` is the text before Tab,
    // or after the Tab refused in a case refused (a text `mended`), which is mended by the key
    // (none for Qt::Key_unknown) and text after it.
    struct Case { const char *name; QDate from; Way way; const char *typed; const char *pasted; const char *shown;
                  Qt::Key back; const char *mended; std::string wanted; };
    const Case cases[] = {
        {"311.12.2025", QDate(2026, 3, 30), Way::Keys, "311.12.2025", "", "311/12/2025", Qt::Key_Home, "31",
         "31/12/2025"},
        {"99.12.2025", QDate(2026, 3, 30), Way::Keys, "99.12.2025", "", "99/12/2025", Qt::Key_Home, "9", "09/12/2025"},
        {"41.12.2025", QDate(2026, 4, 30), Way::Keys, "41.12.2025", "", "41/12/2025", Qt::Key_Home, "4", "04/12/2025"},
        {"001-12-2025", QDate(2026, 4, 30), Way::Keys, "001-12-2025", "", "001/12/2025", Qt::Key_Home, "1",
         "01/12/2025"},
        {"15.200.2025", QDate(2026, 2, 28), Way::Keys, "15.200.2025", "", "15/200/2025", Qt::Key_Left, "2",
         "15/02/2025"},
        {"310 1 25", QDate(2026, 2, 28), Way::Keys, "310 1 25", "", "310/01/2025", Qt::Key_Home, "31", "31/01/2025"},
        {"311", QDate(2026, 4, 30), Way::Keys, "311", "", "311/04/2026", Qt::Key_Home, "31.3", "31/03/2026"},
        {"3112", QDate(2026, 2, 28), Way::Keys, "3112", "", "3112/02/2026", Qt::Key_Home, "28", "28/02/2026"},
        {"menu Select All, 31.12.2025", QDate(2026, 3, 30), Way::MenuSelectAll, "31.12.2025", "", "31/12/2025",
         Qt::Key_unknown, nullptr, "31/12/2025"},
        {"menu Select All, 1/1/26", QDate(2026, 4, 30), Way::MenuSelectAll, "1/1/26", "", "01/01/26",
         Qt::Key_unknown, nullptr, "01/01/2026"},
        {"menu Select All, 29.2.2024", QDate(2026, 2, 28), Way::MenuSelectAll, "29.2.2024", "", "29/02/2024",
         Qt::Key_unknown, nullptr, "29/02/2024"},
        {"1.4.20, middle click 25", QDate(2026, 3, 30), Way::MiddleClickPaste, "1.4.20", "25", "01/04/2025",
         Qt::Key_unknown, nullptr, "01/04/2025"},
        {"31.12.20, middle click 25", QDate(2026, 4, 30), Way::MiddleClickPaste, "31.12.20", "25", "31/12/2025",
         Qt::Key_unknown, nullptr, "31/12/2025"},
        {"29.2.20, middle click 24", QDate(2026, 2, 28), Way::MiddleClickPaste, "29.2.20", "24", "29/02/2024",
         Qt::Key_unknown, nullptr, "29/02/2024"},
        {"Ctrl+X", QDate(2026, 3, 30), Way::CtrlX, "", "", "/03/2026", Qt::Key_unknown, "7", "07/03/2026"},
        {"Ctrl+X", QDate(2026, 4, 30), Way::CtrlX, "", "", "/04/2026", Qt::Key_unknown, "30", "30/04/2026"},
        {"Ctrl+X", QDate(2026, 2, 28), Way::CtrlX, "", "", "/02/2026", Qt::Key_unknown, "3", "03/02/2026"},
        {"Shift+Delete", QDate(2026, 4, 30), Way::ShiftDelete, "", "", "/04/2026", Qt::Key_unknown, "15",
         "15/04/2026"},
        {"Shift+Delete", QDate(2026, 2, 28), Way::ShiftDelete, "", "", "/02/2026", Qt::Key_unknown, "1", "01/02/2026"},
        {"Shift+Delete", QDate(2026, 3, 30), Way::ShiftDelete, "", "", "/03/2026", Qt::Key_unknown, "31", "31/03/2026"},
    };
    // The menu's Select All, chosen with Down and Enter (it has no key of its own in the menu).
    const auto selectAllFromMenu = [this] {
        bool chosen = false;
        QTimer::singleShot(0, [&chosen] {
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 500))
                return;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (int i = 0; menu && i < 10 && !chosen; ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
                chosen = menu->activeAction() && menu->activeAction()->text().startsWith(QStringLiteral("Select All"));
            }
            QTest::keyClick(QApplication::activePopupWidget(), chosen ? Qt::Key_Return : Qt::Key_Escape);
        });
        const QPoint at = picker->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, picker->mapToGlobal(at));
        QApplication::sendEvent(picker, &event);
        reactivate();
        EXPECT_TRUE(chosen);
    };
    // The X selection pasted with the middle button at the end of the text: the press puts the
    // cursor there and the release inserts the selection. Where the platform has no X selection
    // (offscreen), the release's insert is made as the line edit's handler makes it.
    const auto middleClickPaste = [this](const QString &pasted) {
        QLineEdit *edit = picker->findChild<QLineEdit *>();
        const QPoint end(edit->width() - 2, edit->height() / 2);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            clipboard->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton, {}, end);
        } else {
            QTest::mouseClick(edit, Qt::MiddleButton, {}, end);
            edit->deselect();
            edit->insert(pasted);
        }
    };
    for (const Case &c : cases) {
        const std::string where = c.name + (" from " + c.from.toString(Qt::ISODate).toStdString());
        startAt(c.from);
        QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
        switch (c.way) {
        case Way::MenuSelectAll: selectAllFromMenu(); break;
        case Way::CtrlX: press(Qt::Key_X, Qt::ControlModifier); break;
        case Way::ShiftDelete: press(Qt::Key_Delete, Qt::ShiftModifier); break;
        default: break;
        }
        type(QString::fromLatin1(c.typed));
        if (c.way == Way::MiddleClickPaste)
            middleClickPaste(QString::fromLatin1(c.pasted));
        if (!c.mended)
            EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
        beeps = 0;
        press(Qt::Key_Tab);
        if (c.mended) {
            EXPECT_EQ(QApplication::focusWidget(), picker) << where;
            EXPECT_EQ(beeps, 1) << where;
            EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
            EXPECT_FALSE(clickAfter()) << where;
            EXPECT_EQ(picker->text().toStdString(), c.shown) << where;
            if (c.back != Qt::Key_unknown)
                press(c.back);
            type(QString::fromLatin1(c.mended));
            press(Qt::Key_Tab);
        }
        EXPECT_EQ(QApplication::focusWidget(), after) << where;
        EXPECT_EQ(held(), c.wanted) << where;
    }
}

// Every day text 0-99, 00-09 and 000-319 typed before a month and year, and every month text 0-99,
// 00-09 and 000-129 typed between a day and a year, in each written form (the four separators,
// the other part with one or two digits, a year of two or four): each is the date the text spells
// (one or two digits for the day and month, two or four for the year) or is refused with the
// text shown as typed, never another date. One box, on a 31-day month, takes them all in turn.
// The table runs in eight parts, one a separator and year width, each a test of its own: whole,
// it takes a minute under the sanitizers on a quiet core, more than a test's time limit on a busy
// machine.
namespace {

struct TextForm {
    QChar separator;
    const char *name; // of the separator, for the test list
    const char *year;
};
void PrintTo(const TextForm &form, std::ostream *os) { testsupport::printCase(os, {form.name, form.year}); }

class DatePickerEveryText : public DatePickerKeys, public ::testing::WithParamInterface<TextForm> {};

} // namespace

TEST_P(DatePickerEveryText, EveryDayAndMonthTextIsTheDateItSpellsOrRefused)
{
    const QChar separator = GetParam().separator;
    const QString year = QString::fromLatin1(GetParam().year);
    QStringList numbers;
    for (int n = 0; n <= 99; ++n)
        numbers << QString::number(n);
    for (int n = 0; n <= 9; ++n)
        numbers << QStringLiteral("0%1").arg(n);
    QStringList days = numbers, months = numbers;
    for (int n = 0; n <= 319; ++n)
        days << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    for (int n = 0; n <= 129; ++n)
        months << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    // The text a part shows once ended: a day or month of one digit with two, a year of two digits
    // as every date the program reads it.
    const auto ended = [](const QString &part, bool year) {
        if (year && part.size() == 2)
            return QString::number(vb::fullYear(part));
        return part.size() == 1 ? QLatin1Char('0') + part : part;
    };
    int taken = 0, refused = 0;
    const auto check = [&](const QString &day, const QString &month) {
        const QString typed = day + separator + month + separator + year;
        const bool spelled = day.size() <= 2 && month.size() <= 2;
        const QDate date(vb::fullYear(year), month.toInt(), day.toInt());
        const QString shown = ended(day, false) + QLatin1Char('/') + ended(month, false) + QLatin1Char('/') + ended(year, true);
        startAt(QDate(2026, 3, 31));
        type(typed);
        beeps = 0;
        press(Qt::Key_Tab);
        if (spelled && date.isValid()) {
            ++taken;
            EXPECT_TRUE(QApplication::focusWidget() == after && held() == date.toString(QStringLiteral("dd/MM/yyyy")).toStdString())
                << typed.toStdString() << " gave " << held();
            return;
        }
        ++refused;
        ASSERT_TRUE(QApplication::focusWidget() == picker && beeps == 1 && picker->text() == shown)
            << typed.toStdString() << " gave " << held() << ", shown " << picker->text().toStdString();
        press(Qt::Key_Home); // mended, for the next
        type(QStringLiteral("1.1.2024"));
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), after) << typed.toStdString();
    };
    for (const char *month : {"12", "1", "01"})
        for (const QString &day : days)
            check(day, QString::fromLatin1(month));
    for (const char *day : {"31", "1", "01"})
        for (const QString &month : months)
            check(QString::fromLatin1(day), month);
    std::cout << taken << " texts taken as the date they spell, " << refused << " refused as typed\n";
}

INSTANTIATE_TEST_SUITE_P(SeparatorsAndYears, DatePickerEveryText,
                         ::testing::Values(TextForm{QLatin1Char('.'), "Dots", "2025"}, TextForm{QLatin1Char('.'), "Dots", "25"},
                                           TextForm{QLatin1Char('/'), "Slashes", "2025"}, TextForm{QLatin1Char('/'), "Slashes", "25"},
                                           TextForm{QLatin1Char('-'), "Dashes", "2025"}, TextForm{QLatin1Char('-'), "Dashes", "25"},
                                           TextForm{QLatin1Char(' '), "Blanks", "2025"}, TextForm{QLatin1Char(' '), "Blanks", "25"}),
                         testsupport::PrintedCaseName());

// A developer's sweep, a minute long, so not in every run: every day of 2024-2026 typed in each of
// 32 forms a farmer writes it (four separators, d or dd, M or MM, yy or yyyy), from boxes on a
// 31-day month, a 30-day month, February and the year's end, each coming out as typed; and in each
// form every date that does not exist (31/04, 29/02/2025, ...) and every day 0 or 32 and month 0 or
// 13 of those years, each refused with the parts as typed. The counts go to the output. Run it with
//   build/bin/tests_controls --gtest_also_run_disabled_tests --gtest_filter='*EveryDayOf*'
TEST_F(DatePickerKeys, DISABLED_EveryDayOf2024To2026InEachFormComesOutAsTyped)
{
    struct Parts { int day; int month; int year; };
    std::vector<Parts> days, impossible;
    for (QDate day(2024, 1, 1); day.year() <= 2026; day = day.addDays(1))
        days.push_back({day.day(), day.month(), day.year()});
    for (int year = 2024; year <= 2026; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {0, 32})
                impossible.push_back({day, month, year});
            for (int day = QDate(year, month, 1).daysInMonth() + 1; day <= 31; ++day)
                impossible.push_back({day, month, year});
        }
        for (int month : {0, 13})
            for (int day = 0; day <= 32; ++day)
                impossible.push_back({day, month, year});
    }
    const auto written = [](const Parts &p, QChar separator, int dayWidth, int monthWidth, int yearWidth) {
        const auto part = [](int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); };
        return part(p.day, dayWidth) + separator + part(p.month, monthWidth) + separator +
               part(yearWidth == 2 ? p.year % 100 : p.year, yearWidth);
    };
    const auto shown = [&written](const Parts &p) { return written(p, QLatin1Char('/'), 2, 2, 4); };
    for (const QDate &from : {QDate(2026, 3, 31), QDate(2026, 4, 30), QDate(2026, 2, 28), QDate(2024, 2, 29),
                              QDate(2025, 12, 31)}) {
        const std::string box = from.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        for (QChar separator : {QLatin1Char('.'), QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('/')}) {
            for (int dayWidth : {1, 2}) {
                for (int monthWidth : {1, 2}) {
                    for (int yearWidth : {2, 4}) {
                        int asTyped = 0, refused = 0;
                        for (const Parts &p : days) {
                            const QString typed = written(p, separator, dayWidth, monthWidth, yearWidth);
                            startAt(from);
                            type(typed);
                            press(Qt::Key_Tab);
                            if (QApplication::focusWidget() == after && picker->text() == shown(p))
                                ++asTyped;
                            else
                                ADD_FAILURE() << typed.toStdString() << " from " << box << " gave " << held();
                        }
                        for (const Parts &p : impossible) {
                            const QString typed = written(p, separator, dayWidth, monthWidth, yearWidth);
                            startAt(from);
                            type(typed);
                            beeps = 0;
                            press(Qt::Key_Tab);
                            if (QApplication::focusWidget() == picker && beeps == 1 && picker->text() == shown(p))
                                ++refused;
                            else
                                ADD_FAILURE() << typed.toStdString() << " from " << box << " gave " << held()
                                              << " shown " << picker->text().toStdString();
                            press(Qt::Key_Home); // mended, for the next
                            type(QStringLiteral("1.1.2024"));
                            press(Qt::Key_Tab);
                            ASSERT_EQ(QApplication::focusWidget(), after) << typed.toStdString() << " from " << box;
                        }
                        const QString form = QStringLiteral("%1%2%3%2%4").arg(
                            QString(dayWidth, QLatin1Char('d')), separator, QString(monthWidth, QLatin1Char('M')),
                            QString(yearWidth, QLatin1Char('y')));
                        std::cout << "from " << box << ", " << form.toStdString() << ": " << asTyped << " of "
                                  << days.size() << " as typed, " << refused << " of " << impossible.size()
                                  << " that no date has refused\n";
                    }
                }
            }
        }
    }
}
