/*
 * Pins down how the vb conversions turn a Variant or a text into numbers, dates, booleans and
 * currency, and which error number they raise when they cannot. Tables of inputs cover the
 * ordinary cases, and single checks after them cover other kinds of Variant and the range limits.
 * Failures go through errorNumberOf, so an error is compared as a plain value. The tests share no
 * state and can run in any order.
 */
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

using testsupport::errorNumberOf;

TEST(Conversions, WholeNumbersRoundHalvesToEvenAndRaise)
{
    // Rounding comes before the range check: 2147483647.4 rounds down to the largest Long and
    // passes, while 2147483647.5 below goes to the even 2147483648 and overflows.
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2147483647.4, 2147483647}};
    for (const auto &c : cases)
        EXPECT_EQ(CLng(Variant(c.value)), c.expected) << c.value;
    EXPECT_EQ(CInt(Variant("32767.4")), 32767);
    EXPECT_EQ(CLng(Variant(true)), -1);
    EXPECT_EQ(errorNumberOf([] { CInt(Variant(32767.5)); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { CLng(Variant(2147483647.5)); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { CLng(Variant("12a")); }), err::TypeMismatch);
    // Empty text is a type mismatch, not zero, and Null has an error number of its own.
    EXPECT_EQ(errorNumberOf([] { CLng(Variant("")); }), err::TypeMismatch);
    EXPECT_EQ(errorNumberOf([] { CLng(Variant::null()); }), err::InvalidNull);
}

TEST(Conversions, NumbersFromText)
{
    // std::nullopt marks text that is not a number. IsNumeric must agree with numberFromText on
    // each row.
    const struct {
        const char *text;
        std::optional<double> expected;
    } cases[] = {{"12", 12},       {" -12.5 ", -12.5}, {"1,234.5", 1234.5}, {"£12.50", 12.5}, {"-£3", -3},
                 {"1E3", 1000},    {".5", 0.5},        {"5.", 5},           {"+7", 7},         {"", std::nullopt},
                 {" ", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"nan", std::nullopt},
                 {"inf", std::nullopt}, {"--1", std::nullopt}, {"12 3", std::nullopt}, {".", std::nullopt}};
    for (const auto &c : cases) {
        // The pound sign takes more than one byte in UTF-8, so fromLatin1 would garble it.
        EXPECT_EQ(numberFromText(QString::fromUtf8(c.text)), c.expected) << c.text;
        EXPECT_EQ(IsNumeric(Variant(QString::fromUtf8(c.text))), c.expected.has_value()) << c.text;
    }
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_FALSE(IsNumeric(Variant::null()));
    // A Date is not numeric although it holds a serial number.
    EXPECT_FALSE(IsNumeric(Variant(Date{5})));
    EXPECT_DOUBLE_EQ(CDbl(Variant("1,234.5")), 1234.5);
    EXPECT_FLOAT_EQ(CSng(Variant("25.0")), 25.0f);
    // 1e300 fits a double but is far beyond the range of a float.
    EXPECT_EQ(errorNumberOf([] { CSng(Variant(1e300)); }), err::Overflow);
}

TEST(Conversions, Val)
{
    // Val reads as far as the text makes a number and skips blanks on the way. A comma ends it, so
    // "1,234" gives 1 where CDbl counts the comma as a separator.
    const struct {
        const char *text;
        double expected;
    } cases[] = {{"12abc", 12}, {" 1 2 3", 123}, {"1,234", 1}, {"-3.5e2x", -350}, {"abc", 0}, {"", 0}, {".5.5", 0.5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Conversions, DatesFromText)
{
    // An invalid QDate marks text that must be refused. The day comes first unless the year leads,
    // and the two-digit years 15 and 30 become 2015 and 1930.
    const struct {
        const char *text;
        QDate expected;
    } cases[] = {{"31/05/2015", QDate(2015, 5, 31)}, {"1/2/15", QDate(2015, 2, 1)},     {"1-2-30", QDate(1930, 2, 1)},
                 {"31.05.2015", QDate(2015, 5, 31)}, {"2015-05-31", QDate(2015, 5, 31)}, {"31-May-15", QDate(2015, 5, 31)},
                 {"31 may 2015", QDate(2015, 5, 31)}, {"5 Sept 2015", QDate(2015, 9, 5)},
                 {"05/31/2015", QDate()}, {"4/13/2025", QDate()}, // never read month first
                 {"31/05/2015 14:30", QDate(2015, 5, 31)}, {"2015-05-31T14:30:00", QDate(2015, 5, 31)}, {"29/02/2015", QDate()}, {"31/13/2015", QDate()},
                 {"32/05/2015", QDate()},            {"abc", QDate()},                   {"", QDate()},
                 {"31-Mai-15", QDate()},             {"31/05/2015 25:00", QDate()}};
    for (const auto &c : cases) {
        const std::optional<Date> date = dateFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(date.has_value(), c.expected.isValid()) << c.text;
        // An empty optional must not be dereferenced. The check above has already reported a wrong
        // refusal.
        if (date) {
            EXPECT_EQ(toQDate(*date), c.expected) << c.text;
        }
        EXPECT_EQ(IsDate(Variant(QString::fromLatin1(c.text))), c.expected.isValid()) << c.text;
    }
    EXPECT_EQ(secondsOfDay(*dateFromText(QStringLiteral("31/05/2015 2:30:15 pm"))), 14 * 3600 + 30 * 60 + 15);
    // A time alone falls on day 0, so only the fraction is left: 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(dateFromText(QStringLiteral("06:00"))->serial, 0.25);
    EXPECT_TRUE(IsDate(Variant("2:30 PM")));
    EXPECT_FALSE(IsDate(Variant("24:00")));
    EXPECT_FALSE(IsDate(Variant("1032021"))); // bare digits are no date
    // IsDate refuses a plain number, yet CDate below takes the same 42155 as a serial.
    EXPECT_FALSE(IsDate(Variant(42155.0)));
    EXPECT_TRUE(IsDate(Variant(Date{42155})));
    EXPECT_EQ(CDate(Variant()).serial, 0);
    EXPECT_EQ(CDate(Variant(42155.0)), fromQDate(QDate(2015, 5, 31)));
    EXPECT_EQ(errorNumberOf([] { CDate(Variant("31/02/2015")); }), err::TypeMismatch);
    EXPECT_EQ(errorNumberOf([] { CDate(Variant(3e6)); }), err::Overflow);
}

TEST(Conversions, BooleansAndCurrency)
{
    EXPECT_TRUE(CBool(Variant("true")));
    EXPECT_FALSE(CBool(Variant("0")));
    EXPECT_TRUE(CBool(Variant(-1.0)));
    EXPECT_EQ(errorNumberOf([] { CBool(Variant("yes")); }), err::TypeMismatch);
    // scaled counts ten-thousandths: 1.23456 becomes 12345.6 and rounds to 12346.
    EXPECT_EQ(CCur(Variant(1.23456)).scaled, 12346);
    EXPECT_EQ(CCur(Variant(0.00005)).scaled, 0);  // halves to even
    EXPECT_EQ(CStr(Variant(Date{42155})), QStringLiteral("31/05/2015"));
    // Int goes down to the next whole number, Fix cuts towards zero; they differ only below zero.
    EXPECT_EQ(Int(-2.5), -3);
    EXPECT_EQ(Fix(-2.5), -2);
}

} // namespace
