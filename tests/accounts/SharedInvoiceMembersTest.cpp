// The shared-library members behind the invoice routines: invoice dates, dam lines, customer
// fields and sort codes, and Like literals.
#include "AccountsFixture.h"

#include "vb/Like.h"
#include "veyshared/CustomerFunctions.h"

namespace {

using accountstest::day;

// Exercises the small routines that invoice code leans on: date validation, walking dam links,
// customer look-ups and sort codes, and escaping text for Like. The fixture-based tests call
// through pf() or the customer object held in g(), after inserting the rows they need. The Like
// test needs no database and so stands outside the fixture.
class SharedInvoiceMembersTest : public accountstest::AccountsFixture {};

TEST_F(SharedInvoiceMembersTest, InvoiceDatesNeedARealInvoiceDateAndAcceptNoSecondDate)
{
    // Empty, null and blank text are each accepted as no second date. The date 1 January 1961
    // passes as a second date but is refused as an invoice date, and a date given as text is
    // accepted.
    const struct {
        vb::Variant type, invoiceDate, secondDate;
        bool valid;
        const char *reason;
    } cases[] = {
        {"R", day(2026, 2, 1), vb::Variant(), true, ""},
        {"D", day(2026, 2, 1), vb::Variant::null(), true, ""},
        {"P", day(2026, 2, 1), QStringLiteral(" "), true, ""},
        {"S", QStringLiteral("01/02/2026"), day(1961, 1, 1), true, ""},
        {"P", day(2026, 2, 1), day(2026, 1, 20), true, ""},
        {"P", vb::Variant(), vb::Variant(), false, "Invalid Invoice Date"},
        {"P", QStringLiteral("not a date"), vb::Variant(), false, "Invalid Invoice Date"},
        {"P", day(1961, 1, 1), vb::Variant(), false, "Invalid Invoice Date"},
        {"P", day(2026, 2, 1), QStringLiteral("soon"), false, "Invalid Second Date for Type 'P' Invoice"},
    };
    for (const auto &c : cases) {
        // A fresh reason for each case, because a valid result must leave it empty while a refusal
        // fills it with the exact message.
        QString reason;
        EXPECT_EQ(pf().ValidInvoiceDates(std::int32_t(3), c.type, c.invoiceDate, c.secondDate, reason), c.valid)
            << c.reason;
        EXPECT_EQ(reason, QString::fromLatin1(c.reason));
    }
}

TEST_F(SharedInvoiceMembersTest, MostAncientDamFollowsExistingDamsAndStopsAtALoop)
{
    // Animal 3 leads to 2 and then 1, whose dam is 0, so the walk ends at 1. Animal 4 names dam
    // 99, which has no row, so 4 is its own answer. Animals 5 and 6 name each other: the walk from
    // 5 reaches 6 and stops before returning to 5.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSDamID) VALUES "
                                "(1, 'F1', 0), (2, 'F1', 1), (3, 'F1', 2), (4, 'F1', 99), (5, 'F1', 6), (6, 'F1', 5)"));
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1}, {3, 1}, {4, 4}, {5, 6}, {6, 5}};
    for (const auto &[field, ancestor] : cases)
        EXPECT_EQ(pf().GetMostAncientDam(field), ancestor) << field;
}

TEST_F(SharedInvoiceMembersTest, CustomerFieldsAndSortCodes)
{
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NABusName, NARecType) VALUES (30, 'Hill Top', 'S@')"));
    vey::CustomerFunctions &customers = *g().C_customerFunctions;
    EXPECT_EQ(customers.NA_GetNAField(30, QStringLiteral("NARecType")).toString(), QStringLiteral("S@"));
    EXPECT_TRUE(customers.NA_GetNAField(31, QStringLiteral("NARecType")).isNull());
    // Spaces and punctuation are dropped, letters become capitals and the result is cut to ten
    // characters: "J. O'Brien & Sons Ltd" reduces to JOBRIENSONSLTD and then JOBRIENSON.
    const std::pair<const char *, const char *> codes[] = {
        {"Hill Top", "HILLTOP"}, {" J. O'Brien & Sons Ltd", "JOBRIENSON"}, {"12/345/6789", "123456789"}, {"", ""}};
    for (const auto &[name, code] : codes)
        EXPECT_EQ(customers.CreateSortCode(QString::fromLatin1(name)), QString::fromLatin1(code)) << name;
}

TEST(LikeLiteralTest, EveryWildcardMatchesOnlyItself)
{
    const std::pair<const char *, const char *> cases[] = {
        {"*", "*"}, {"?", "?"}, {"#", "#"}, {"[A]", "[A]"}, {"12#4", "12#4"}, {"a-b!c", "a-b!c"}};
    for (const auto &[text, same] : cases) {
        const QString pattern = vb::LikeLiteral(QString::fromLatin1(text));
        EXPECT_TRUE(vb::Like(QString::fromLatin1(same), pattern)) << text;
        // Unescaped, "*" and "?" would both match "x", so this catches a wildcard that kept its
        // meaning.
        EXPECT_FALSE(vb::Like(QStringLiteral("x"), pattern)) << text;
    }
    // In Like, "#" stands for one digit, so without escaping "12#4" would match 1254.
    EXPECT_FALSE(vb::Like(QStringLiteral("1254"), vb::LikeLiteral(QStringLiteral("12#4"))));
}

} // namespace
