/*
 * Checks the SQL functions that a dao database offers to queries, by running SELECT statements on
 * a fresh in-memory database and comparing the Variant that scalar gives back. Pattern matching is
 * asked both ways for each case, by calling dao::jetLike directly and through JETLIKE in SQL, so
 * the two have to agree. The scalar functions are driven by a table of statement and expected
 * value, while the aggregates get a small table of rows, since their answer depends on row order.
 */
#include "DaoTestSupport.h"

#include "dao/JetFunctions.h"
#include "support/CaseNames.h"

using vb::Variant;

namespace {

struct LikeCase {
    const char *value;
    const char *pattern;
    bool matches;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LikeCase.
void PrintTo(const LikeCase &c, std::ostream *os) { testsupport::printCase(os, {c.value, c.pattern, c.matches}); }

class JetLike : public ::testing::TestWithParam<LikeCase> {};

TEST_P(JetLike, Patterns)
{
    const LikeCase &c = GetParam();
    EXPECT_EQ(dao::jetLike(c.value, c.pattern), c.matches) << c.value << " LIKE " << c.pattern;
    auto db = dao::Database::openInMemory();
    // In SQL the answer is a number, so the expected bool is turned into 1 or 0 first.
    EXPECT_TRUE(db->scalar("SELECT JETLIKE(?, ?)", {c.value, c.pattern}) == Variant(std::int32_t(c.matches ? 1 : 0)));
}

// Inside brackets '^' is an ordinary character and a leading '!' negates: "*[^]*" takes "O^" but
// not "OV". A bracket list stands for exactly one character, so "AB" fails "[!XYZ]", and [*] means
// a literal star.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetLike,
    ::testing::Values(LikeCase{"^V", "*V*", true}, LikeCase{"av", "*V*", true}, LikeCase{"S", "*V*", false},
                      LikeCase{"O^", "*[^]*", true}, LikeCase{"OV", "*[^]*", false},
                      LikeCase{"K", "*[B@K^]*", true}, LikeCase{"X", "[!XYZ]", false},
                      LikeCase{"A", "[!XYZ]", true}, LikeCase{"AB", "[!XYZ]", false},
                      LikeCase{"B1", "[BPITRXYZ]*", true}, LikeCase{"b1", "[A-C]#", true},
                      LikeCase{"bx", "[A-C]#", false}, LikeCase{"abc", "a?c", true}, LikeCase{"ac", "a?c", false},
                      LikeCase{"", "*", true}, LikeCase{"a*b", "a[*]b", true}, LikeCase{"axb", "a[*]b", false}),
    testsupport::PrintedCaseName());

struct FnCase {
    const char *sql;
    Variant expected;
};
void PrintTo(const FnCase &c, std::ostream *os) { testsupport::printCase(os, {c.sql}); }

class Functions : public ::testing::TestWithParam<FnCase> {};

TEST_P(Functions, GiveTheLanguagesResults)
{
    auto db = dao::Database::openInMemory();
    const Variant got = db->scalar(GetParam().sql);
    EXPECT_TRUE(got == GetParam().expected) << GetParam().sql << " gave " << got.toString().toStdString();
}

// Dates are day numbers, 45292 being 2024-01-01. CLNG rounds halves to the even number (2.5 to 2,
// 3.5 to 4), and DATEDIFF counts calendar boundaries crossed, so one day over New Year is 1 month
// and also 1 year.
INSTANTIATE_TEST_SUITE_P(
    Cases, Functions,
    ::testing::Values(FnCase{"SELECT NZ(NULL, 5)", Variant(std::int32_t(5))},
                      FnCase{"SELECT NZ(NULL)", Variant(std::int32_t(0))},
                      FnCase{"SELECT YEAR('2024-02-29')", Variant(std::int32_t(2024))},
                      FnCase{"SELECT MONTH('2024-02-29 10:00:00')", Variant(std::int32_t(2))},
                      FnCase{"SELECT DAY('2024-02-29')", Variant(std::int32_t(29))},
                      FnCase{"SELECT DATEADD('m', 1, '2024-01-31')", Variant(vb::Date{45351})}, // 29/02/2024
                      FnCase{"SELECT DATEADD('d', -1, '1961-01-01')", Variant(vb::Date{22281})},
                      FnCase{"SELECT DATEDIFF('d', '2024-01-01', '2024-03-01')", Variant(std::int32_t(60))},
                      FnCase{"SELECT DATEDIFF('m', '2023-12-31', '2024-01-01')", Variant(std::int32_t(1))},
                      FnCase{"SELECT DATEDIFF('yyyy', '2023-12-31', '2024-01-01')", Variant(std::int32_t(1))},
                      FnCase{"SELECT DATENUM('1961-01-01')", Variant(std::int32_t(22282))},
                      FnCase{"SELECT NUMDATE(22282)", Variant(vb::Date{22282})},
                      FnCase{"SELECT DATEVALUE('2024-01-01 13:00:00')", Variant(vb::Date{45292})},
                      FnCase{"SELECT DATESERIAL(2024, 13, 1)", Variant(vb::Date{45658})}, // 01/01/2025
                      FnCase{"SELECT CLNG(2.5)", Variant(std::int32_t(2))},
                      FnCase{"SELECT CLNG(3.5)", Variant(std::int32_t(4))},
                      FnCase{"SELECT CLNG(-2.5)", Variant(std::int32_t(-2))},
                      FnCase{"SELECT FIX(-2.7)", Variant(std::int32_t(-2))},
                      FnCase{"SELECT VAL('12.5kg')", Variant(12.5)},
                      FnCase{"SELECT LEFTSTR('B1', 1) || RIGHTSTR('ABC', 2) || MID('ABCDE', 2, 3) || MID('ABC', 3)",
                             Variant("BBCBCDC")},
                      FnCase{"SELECT INSTR(3, 'abcabc', 'B')", Variant(std::int32_t(5))},
                      FnCase{"SELECT UCASE('ab') || LCASE('CD') || LEN('abc')", Variant("ABcd3")}),
    testsupport::PrintedCaseName());

TEST(Aggregates, FirstAndLastKeepRowOrder)
{
    auto db = dao::Database::openInMemory();
    db->execute("CREATE TABLE T (G INTEGER, V TEXT); INSERT INTO T VALUES (1, 'a'), (1, 'b'), (2, 'c'), (1, NULL)");
    // The last row of group 1 holds NULL; coalesce makes it text, as a NULL operand would turn the
    // whole concatenation into NULL.
    EXPECT_TRUE(db->scalar("SELECT FIRST(V) || '|' || LAST(coalesce(V, 'null')) FROM (SELECT * FROM T ORDER BY rowid) "
                           "WHERE G = 1")
                == Variant("a|null"));
    // With no rows to step through, FIRST gives Null.
    EXPECT_TRUE(db->scalar("SELECT FIRST(V) FROM T WHERE 0").isNull());
}

} // namespace
