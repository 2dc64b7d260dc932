/*
 * Pins the results of the text functions at their edges: positions that count from 1, starts
 * beyond the end, empty arguments, limits and letter case. Each test calls the functions directly
 * on literal texts and keeps no state between calls. Arguments that cannot be honoured, such as a
 * start of 0, must throw VbError, while a mere miss gives 0 or an empty text.
 */
#include "vb/Strings.h"
#include "vb/VbError.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Strings, Slicing)
{
    const QString s = QStringLiteral("Movements");
    EXPECT_EQ(Left(s, 4), QStringLiteral("Move"));
    EXPECT_EQ(Left(s, 40), s);
    EXPECT_EQ(Right(s, 1), QStringLiteral("s"));
    // M is position 1, so position 5 is the second m and the rest is "ments".
    EXPECT_EQ(Mid(s, 5), QStringLiteral("ments"));
    EXPECT_EQ(Mid(s, 5, 2), QStringLiteral("me"));
    // A start past the end is no error and gives an empty text; a start of 0 throws.
    EXPECT_EQ(Mid(s, 20, 2), QString());
    EXPECT_THROW(Mid(s, 0), VbError);
    EXPECT_THROW(Left(s, -1), VbError);
}

TEST(Strings, Searching)
{
    const QString s = QStringLiteral("a|b|C|b");
    EXPECT_EQ(InStr(s, QStringLiteral("|")), 2);
    // The answer counts from the beginning of the whole text, not from the start given: searching
    // from 3 finds the bar at 4.
    EXPECT_EQ(InStr(3, s, QStringLiteral("|")), 4);
    EXPECT_EQ(InStr(s, QStringLiteral("c")), 0);
    EXPECT_EQ(InStr(s, QStringLiteral("c"), Qt::CaseInsensitive), 5);
    // An empty sought text is found at once, at the start position itself.
    EXPECT_EQ(InStr(3, s, QString()), 3);
    EXPECT_EQ(InStr(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(InStr(9, s, QStringLiteral("a")), 0);
    EXPECT_EQ(InStrRev(s, QStringLiteral("b")), 7);
    // Searching backwards from 6 leaves out the b at 7, so the one at 3 is found.
    EXPECT_EQ(InStrRev(s, QStringLiteral("b"), 6), 3);
    EXPECT_EQ(InStrRev(s, QStringLiteral("|b"), 4), 2);
    EXPECT_EQ(InStrRev(s, QStringLiteral("x")), 0);
}

TEST(Strings, ReplaceEveryOccurrence)
{
    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("/")), QStringLiteral("a/b/c"));
    EXPECT_EQ(Replace(QStringLiteral("<app.path>\\x"), QStringLiteral("<App.PATH>"), QStringLiteral("C:"), 1, -1,
                      Qt::CaseInsensitive),
              QStringLiteral("C:\\x"));
    // Inserted text is not searched again, otherwise this would not end: three a's become six.
    EXPECT_EQ(Replace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QString(), 1, 1), QStringLiteral("ab-c"));
    // The result begins at the start position: from 3 the text is "b-c", so the leading "a-" is
    // missing from the answer.
    EXPECT_EQ(Replace(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+"), 3), QStringLiteral("b+c"));
    EXPECT_EQ(Replace(QString(), QStringLiteral("-"), QStringLiteral("+")), QString());
    EXPECT_EQ(Replace(QStringLiteral("abc"), QString(), QStringLiteral("+")), QStringLiteral("abc"));
}

TEST(Strings, TrimAndBuild)
{
    EXPECT_EQ(Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Only spaces are trimmed; tabs stay.
    EXPECT_EQ(Trim(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    EXPECT_EQ(LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
    EXPECT_EQ(Space(3), QStringLiteral("   "));
    EXPECT_EQ(String(3, QLatin1Char('~')), QStringLiteral("~~~"));
    EXPECT_EQ(UCase(QStringLiteral("unknown sire")), QStringLiteral("UNKNOWN SIRE"));
}

TEST(Strings, SplitAndJoin)
{
    // A limit of 2 leaves the remainder unsplit in the last piece, "b,c". Adjacent and trailing
    // delimiters give empty pieces, but an empty text gives no piece at all.
    const struct {
        const char *text;
        const char *delimiter;
        int limit;
        QStringList expected;
    } cases[] = {{"", ",", -1, {}},
                 {"a", ",", -1, {"a"}},
                 {"a,,b,", ",", -1, {"a", "", "b", ""}},
                 {"1001|S", "|", -1, {"1001", "S"}},
                 {"a,b,c", ",", 2, {"a", "b,c"}},
                 {"a,b", "", -1, {"a,b"}},
                 {"aXbxc", "x", -1, {"aXb", "c"}}};
    for (const auto &c : cases)
        EXPECT_EQ(Split(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiter), c.limit), c.expected) << c.text;
    EXPECT_EQ(Split(QStringLiteral("aXbxc"), QStringLiteral("x"), -1, Qt::CaseInsensitive),
              QStringList({"a", "b", "c"}));
    EXPECT_EQ(Join({"a", "b"}, QStringLiteral(",")), QStringLiteral("a,b"));
}

TEST(Strings, CompareAndCharacterCodes)
{
    // The exact comparison goes by character code, where a (97) follows B (66); without letter
    // case a comes before b.
    EXPECT_EQ(StrComp(QStringLiteral("a"), QStringLiteral("B")), 1);
    EXPECT_EQ(StrComp(QStringLiteral("a"), QStringLiteral("B"), Qt::CaseInsensitive), -1);
    EXPECT_EQ(StrComp(QStringLiteral("abc"), QStringLiteral("ABC"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(Chr(13) + Chr(10), QStringLiteral("\r\n"));
    EXPECT_EQ(Chr(163), QStringLiteral("£"));
    // Code 128 is the euro sign of Windows-1252, not the Unicode character U+0080, and Asc has to
    // map it back.
    EXPECT_EQ(Chr(128), QStringLiteral("€"));
    EXPECT_EQ(Asc(QStringLiteral("€")), 128);
    EXPECT_EQ(Asc(QStringLiteral("A")), 65);
    EXPECT_THROW(Asc(QString()), VbError);
    EXPECT_THROW(Chr(256), VbError);
}

} // namespace
