/*
 * Checks the rules for text in a box by running tables of inputs through plain functions, with no
 * widget involved. One test parses use codes; the others format a value for display, step it up or
 * down, filter a typed character and check the text on leaving. The later tables write their codes
 * in upper case and without a plus, because parsing splits the plus off into a separate
 * no-negative flag. Inputs are streamed into the failure messages, so a new case normally needs
 * just a new row.
 */
#include "controls/TextBoxRules.h"

#include <gtest/gtest.h>

using namespace controls::textrules;

namespace {
const QString kCur = QStringLiteral("#,##0.00");
}

TEST(TextBoxRules, UseCodes)
{
    // A trailing plus is not stored but turned into the flag: "Q2+" gives "Q2" with noNegative
    // set. The flag is expected even from a refused code, as "X+" shows, so it is checked for each
    // row, while stored is compared for accepted rows alone.
    struct Case { const char *code; bool accepted; const char *stored; bool noNegative; };
    const Case cases[] = {
        {"q2", true, "Q2", false}, {"Q2+", true, "Q2", true}, {"QX", false, "", false},
        {"C5", false, "", false},  {"CX", false, "", false},  {"c%", true, "C%", false},
        {"c4", true, "C4", false}, {"TEXT", true, "TEXT", false}, {"NO", true, "NO", false},
        {"", true, "", false},     {"X", false, "", false},   {"X+", false, "", true},
        {"M3", true, "M3", false}, {"M", true, "M", false},
    };
    for (const Case &c : cases) {
        const UseParse r = parseUse(QString::fromUtf8(c.code));
        EXPECT_EQ(r.accepted, c.accepted) << c.code;
        if (c.accepted) {
            EXPECT_EQ(r.stored, QString::fromUtf8(c.stored)) << c.code;
        }
        EXPECT_EQ(r.noNegative, c.noNegative) << c.code;
    }
}

TEST(TextBoxRules, DisplayFormats)
{
    // C4 pads to two decimals and rounds at four (1234.5 gives 1,234.50, 1.23456 gives 1.2346),
    // whereas M3 rounds at three and pads nothing. Halves round away from zero: 1.25 gives 1.3
    // under Q1. Text that is no number comes back unchanged.
    struct Case { const char *use; const char *text; const char *shown; };
    const Case cases[] = {
        {"Q2", "1234.5", "1,234.50"}, {"Q", "1234.4", "1,234"},   {"C4", "1234.5", "1,234.50"},
        {"C4", "1.23456", "1.2346"},  {"M3", "2.5", "2.5"},       {"M3", "2.12345", "2.123"},
        {"M3", "7", "7"},             {"C%", "12.5%", "12.5%"},   {"C%", "12", "12.00"},
        {"C", "abc", "abc"},          {"C", "", ""},              {"T", "1234.5", "1234.5"},
        {"Q1", "1.25", "1.3"},        {"Q2", "-1,234.505", "-1,234.51"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDisplay(QString::fromUtf8(c.use), QString::fromUtf8(c.text), kCur), QString::fromUtf8(c.shown))
            << c.use << " " << c.text;
}

TEST(TextBoxRules, PageUpAndDownStepping)
{
    // A percentage steps by the last decimal it shows: 12.5% goes to 12.6%, 7% to 6%. Under R the
    // digits inside the text step without keeping leading zeros, so A007 gives A8. The changed
    // flag does not promise different text: A0 stepped down stays A0 with changed set.
    struct Case { const char *use; bool noNeg; const char *text; bool up; const char *result; bool beep; bool changed; };
    const Case cases[] = {
        {"C", false, "", true, "0.01", false, true},
        {"C", false, "", false, "-0.01", false, true},
        {"C", false, "10", true, "10.01", false, true},
        {"C4", false, "1.2345", false, "1.2344", false, true},
        {"C%", false, "12.5%", true, "12.6%", false, true},
        {"C%", false, "7%", false, "6%", false, true},
        {"C%", false, "0%", false, "-1%", false, true},
        {"Q2", false, "1,234.50", true, "1,234.51", false, true},
        {"Q", false, "3", false, "2", false, true},
        {"Q", true, "", false, "0", true, true},
        {"Q", true, "0", false, "0", true, true},
        {"Q1", false, "", true, "0.1", false, true},
        {"Q5", false, "1.00000", true, "1.00000", false, true},
        {"R", false, "BATCH-099X", true, "BATCH-100X", false, true},
        {"R", false, "A007", true, "A8", false, true},
        {"R", false, "ABC", true, "", false, false},
        {"R", false, "A0", false, "A0", false, true},
        {"T", false, "5", true, "", false, false},
        {"N", false, "5", true, "", false, false},
        {"Q", false, "abc", true, "", false, false},
    };
    for (const Case &c : cases) {
        const Step s = step(QString::fromUtf8(c.use), c.noNeg, QString::fromUtf8(c.text), c.up, kCur);
        EXPECT_EQ(s.changed, c.changed) << c.use << " " << c.text;
        if (c.changed) {
            EXPECT_EQ(s.text, QString::fromUtf8(c.result)) << c.use << " " << c.text;
        }
        EXPECT_EQ(s.beep, c.beep) << c.use << " " << c.text;
    }
}

TEST(TextBoxRules, KeyFilter)
{
    // A character can be let through, refused with a beep, or swallowed silently as 27 and 13 are
    // under T. That is why passes and beep are separate columns.
    struct Case { const char *use; bool noNeg; bool noReturnTab; int ch; bool passes; bool beep; };
    const Case cases[] = {
        {"Q0", false, false, '.', false, true}, {"Q2", false, false, '.', true, false},
        {"NO", false, false, '+', false, true}, {"NO", false, false, '-', false, true},
        {"NO", false, false, '.', false, true}, {"NO", false, false, '7', true, false},
        {"C%", false, false, '%', true, false}, {"C", false, false, '%', false, true},
        {"T", false, false, '%', true, false},  {"", false, false, 'a', true, false},
        {"Q", true, false, '-', false, true},   {"T", true, false, '-', false, true},
        {"Q", false, false, 8, true, false},    {"Q", false, false, 22, false, true},
        {"Q", false, false, 'a', false, true},  {"T", false, false, 27, false, false},
        {"T", false, false, 13, false, false},  {"T", false, true, 13, true, false},
    };
    for (const Case &c : cases) {
        const KeyVerdict v = filterKey(QString::fromUtf8(c.use), c.noNeg, c.noReturnTab, c.ch);
        // A verdict with charCode 0 means the character is dropped.
        EXPECT_EQ(v.charCode != 0, c.passes) << c.use << " " << c.ch;
        EXPECT_EQ(v.beep, c.beep) << c.use << " " << c.ch;
    }
}

TEST(TextBoxRules, LeavingTheBox)
{
    // Under Q the text 12a is refused, but noValidate lifts the check, and M and T accept such
    // text anyway. Empty text passes under C.
    struct Case { const char *use; bool noValidate; const char *text; bool ok; };
    const Case cases[] = {
        {"Q", false, "12a", false}, {"M", false, "12a", true}, {"Q", true, "12a", true},
        {"C%", false, "ab%", true}, {"C%", false, "abc", false}, {"C", false, "", true},
        {"C", false, "1,234.50", true}, {"T", false, "abc", true}, {"C%", false, "12.5%", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validate(QString::fromUtf8(c.use), c.noValidate, QString::fromUtf8(c.text)), c.ok) << c.use << " " << c.text;
}
