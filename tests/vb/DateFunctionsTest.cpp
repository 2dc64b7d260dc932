/*
 * Checks date arithmetic on serial numbers, where the whole part counts days from 30 December 1899
 * and the fraction is the time of day. DateAdd, DateSerial and DateDiff run over tables of
 * parameters, each row a test of its own, with QDate as the independent measure of the right
 * answer. Plain tests cover what the tables cannot hold: times of day, serials below zero, and
 * arguments that must raise VbError.
 */
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Gives midnight at the start of the day, so a test can add a fraction to set the time.
Date day(int y, int m, int d) { return fromQDate(QDate(y, m, d)); }

struct AddCase {
    const char *interval;
    double number;
    QDate from;
    QDate expected;
};
// googletest finds PrintTo through the namespace of its argument, so it has to stay beside the
// struct. It prints the inputs and leaves out the expected value.
void PrintTo(const AddCase &c, std::ostream *os) { testsupport::printCase(os, {c.interval, c.number, c.from}); }

class DateAddCases : public testing::TestWithParam<AddCase> {};

TEST_P(DateAddCases, KeepsOrClampsTheDay)
{
    const AddCase &c = GetParam();
    EXPECT_EQ(toQDate(DateAdd(QString::fromLatin1(c.interval), c.number, fromQDate(c.from))), c.expected)
        << c.interval << " " << c.number << " from " << c.from.toString().toStdString();
}

// A month step keeps the day where it exists and otherwise takes the last day of the target month:
// 31 May less three months is 28 February 2015 but 29 February 2016. A day that fits is not pulled
// to the month end, so 29 February less three months is 29 November. The interval letter may be in
// either case, and 2.5 days add two.
INSTANTIATE_TEST_SUITE_P(
    Intervals, DateAddCases,
    testing::Values(AddCase{"m", -3, QDate(2015, 5, 31), QDate(2015, 2, 28)},
                    AddCase{"m", -3, QDate(2016, 2, 29), QDate(2015, 11, 29)},
                    AddCase{"m", -3, QDate(2016, 5, 31), QDate(2016, 2, 29)},
                    AddCase{"m", 12, QDate(2015, 2, 28), QDate(2016, 2, 28)},
                    AddCase{"m", 1, QDate(2015, 12, 31), QDate(2016, 1, 31)},
                    AddCase{"m", -13, QDate(2015, 1, 15), QDate(2013, 12, 15)},
                    AddCase{"M", 18, QDate(2014, 8, 31), QDate(2016, 2, 29)},
                    AddCase{"yyyy", -1, QDate(2020, 2, 29), QDate(2019, 2, 28)},
                    AddCase{"q", 1, QDate(2015, 11, 30), QDate(2016, 2, 29)},
                    AddCase{"d", -1, QDate(2015, 3, 1), QDate(2015, 2, 28)},
                    AddCase{"d", 365, QDate(2015, 1, 1), QDate(2016, 1, 1)},
                    AddCase{"ww", 2, QDate(2015, 12, 25), QDate(2016, 1, 8)},
                    AddCase{"d", 2.5, QDate(2015, 1, 1), QDate(2015, 1, 3)}),
    testsupport::PrintedCaseName());

TEST(DateFunctions, DateAddKeepsTheTimeAndChecksItsArguments)
{
    const Date noon{day(2015, 1, 1).serial + 0.5};
    EXPECT_DOUBLE_EQ(DateAdd(QStringLiteral("d"), 1, noon).serial, noon.serial + 1);
    // Noon plus 13 hours is one o'clock the next morning, hence the 1/24.
    EXPECT_DOUBLE_EQ(DateAdd(QStringLiteral("h"), 13, noon).serial, day(2015, 1, 2).serial + 1.0 / 24);
    // A month step works on the date part and must carry the time over: 12 * 3600 = 43200.
    EXPECT_EQ(secondsOfDay(DateAdd(QStringLiteral("m"), 1, noon)), 43200);
    EXPECT_THROW(DateAdd(QStringLiteral("x"), 1, noon), VbError);
    // The result would fall in year 10000, past the last year a Date can hold.
    EXPECT_THROW(DateAdd(QStringLiteral("yyyy"), 1, day(9999, 6, 1)), VbError);
}

struct SerialCase {
    int year, month, dayOfMonth;
    QDate expected;
};
void PrintTo(const SerialCase &c, std::ostream *os) { testsupport::printCase(os, {c.year, c.month, c.dayOfMonth}); }

class DateSerialCases : public testing::TestWithParam<SerialCase> {};

TEST_P(DateSerialCases, PartsRunOver)
{
    const SerialCase &c = GetParam();
    EXPECT_EQ(toQDate(DateSerial(c.year, c.month, c.dayOfMonth)), c.expected);
}

// Parts out of range count on from the neighbouring month or year. Month 0 is December of the year
// before and month -11 its January; day 0 of March is the last of February; 31 February 2015 runs
// three days past the 28th, to 3 March. Years 15 and 61 land in different centuries.
INSTANTIATE_TEST_SUITE_P(Overflow, DateSerialCases,
                         testing::Values(SerialCase{2015, 5, 31, QDate(2015, 5, 31)},
                                         SerialCase{2015, 13, 1, QDate(2016, 1, 1)},
                                         SerialCase{2015, 0, 1, QDate(2014, 12, 1)},
                                         SerialCase{2015, -11, 1, QDate(2014, 1, 1)},
                                         SerialCase{2016, 3, 0, QDate(2016, 2, 29)},
                                         SerialCase{2015, 2, 31, QDate(2015, 3, 3)},
                                         SerialCase{2015, 1, -1, QDate(2014, 12, 30)},
                                         SerialCase{2015, 12, 32, QDate(2016, 1, 1)},
                                         SerialCase{15, 6, 1, QDate(2015, 6, 1)},
                                         SerialCase{61, 1, 1, QDate(1961, 1, 1)}),
    testsupport::PrintedCaseName());

TEST(DateFunctions, SerialNumbersAndParts)
{
    EXPECT_EQ(kAbsentDate, day(1961, 1, 1));
    EXPECT_EQ(day(1899, 12, 30).serial, 0);
    // Below zero the fraction still counts forward from midnight: -1.25 is day -1 at 06:00.
    // Rounding down to -2 would give 28 December at 18:00.
    EXPECT_EQ(toQDate(Date{-1.25}), QDate(1899, 12, 29));
    EXPECT_EQ(Hour(Date{-1.25}), 6);
    // a time a hair before midnight counts as the next day, before day 0 as after it
    EXPECT_EQ(toQDate(Date{0.9999999999}), QDate(1899, 12, 31));
    // Day -1 is 29 December, and its time rounds up to a full day, which gives the 30th. Rounding
    // the serial itself to -2 would give the 28th.
    EXPECT_EQ(toQDate(Date{-1.9999999999}), QDate(1899, 12, 30));
    // The last second of a day is 86399 / 86400, which binary cannot hold exactly. Cutting instead
    // of rounding to whole seconds could show 58.
    const Date moment{day(2015, 5, 31).serial + (23 * 3600 + 59 * 60 + 59) / 86400.0};
    EXPECT_EQ(Year(moment), 2015);
    EXPECT_EQ(Month(moment), 5);
    EXPECT_EQ(Day(moment), 31);
    EXPECT_EQ(Minute(moment), 59);
    EXPECT_EQ(Second(moment), 59);
    EXPECT_EQ(DateValue(moment), day(2015, 5, 31));
    EXPECT_EQ(fromQDateTime(toQDateTime(moment)).serial, moment.serial);
    EXPECT_THROW(DateSerial(10000, 1, 1), VbError);
}

TEST(DateFunctions, Weekday)
{
    const Date sunday = day(2015, 5, 31);
    EXPECT_EQ(Weekday(sunday), 1);
    EXPECT_EQ(Weekday(day(2015, 6, 6)), 7);
    EXPECT_EQ(Weekday(sunday, vbMonday), 7);
    EXPECT_EQ(Weekday(day(1899, 12, 30)), 7);
    // This serial is -6. A plain C++ remainder would be negative here, and the result must still
    // lie in 1 to 7.
    EXPECT_EQ(Weekday(day(1899, 12, 24)), 1);
}

struct DiffCase {
    const char *interval;
    QDate first;
    QDate second;
    long long expected;
};
void PrintTo(const DiffCase &c, std::ostream *os) { testsupport::printCase(os, {c.interval, c.first, c.second}); }

class DateDiffCases : public testing::TestWithParam<DiffCase> {};

TEST_P(DateDiffCases, CountsBoundaries)
{
    const DiffCase &c = GetParam();
    EXPECT_EQ(DateDiff(QString::fromLatin1(c.interval), fromQDate(c.first), fromQDate(c.second)), c.expected)
        << c.interval;
}

// Boundaries crossed are counted, not time elapsed: 31 January to 1 February is one month. "ww"
// counts Sundays, leaving out the starting day, so 7 June back to 30 May crosses two and gives -2.
// "w" counts full spans of seven days, so 13 days make 1.
INSTANTIATE_TEST_SUITE_P(
    Intervals, DateDiffCases,
    testing::Values(DiffCase{"d", QDate(2015, 1, 1), QDate(2015, 12, 31), 364},
                    DiffCase{"d", QDate(2015, 12, 31), QDate(2015, 1, 1), -364},
                    DiffCase{"m", QDate(2015, 1, 31), QDate(2015, 2, 1), 1},
                    DiffCase{"m", QDate(1989, 1, 1), QDate(2015, 5, 31), 316},
                    DiffCase{"yyyy", QDate(2015, 12, 31), QDate(2016, 1, 1), 1},
                    DiffCase{"ww", QDate(2015, 5, 30), QDate(2015, 5, 31), 1}, // Saturday to Sunday
                    DiffCase{"ww", QDate(2015, 5, 31), QDate(2015, 6, 6), 0},
                    DiffCase{"ww", QDate(2015, 6, 6), QDate(2015, 5, 31), 0},
                    DiffCase{"ww", QDate(2015, 6, 7), QDate(2015, 5, 30), -2},
                    DiffCase{"w", QDate(2015, 5, 31), QDate(2015, 6, 13), 1},
                    DiffCase{"q", QDate(2015, 3, 31), QDate(2015, 4, 1), 1}),
    testsupport::PrintedCaseName());

TEST(DateFunctions, DateDiffIgnoresTimeForDays)
{
    const Date late{day(2015, 1, 1).serial + 0.9};
    const Date early{day(2015, 1, 2).serial + 0.1};
    EXPECT_EQ(DateDiff(QStringLiteral("d"), late, early), 1);
    // 21:36 to 02:24 is under five hours, but the clock passes 22, 23, 0, 1 and 2, which makes 5.
    EXPECT_EQ(DateDiff(QStringLiteral("h"), late, early), 5);
}

} // namespace
