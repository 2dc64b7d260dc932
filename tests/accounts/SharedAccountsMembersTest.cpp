// The shared library's members for accounts: valuation years, depreciation periods, locations.
#include "AccountsFixture.h"

namespace {

using accountstest::day;

// Checks date arithmetic and table look-ups reached through pf(), with db() supplying the rows and
// g() the current year end. The date tests compare results with fixed calendar days, so they
// depend on the year end held in g() at the moment of the call. The look-up tests read template
// rows or insert their own first, and treat a null or zero result as the answer for a code that
// isn't there.
class SharedAccountsMembersTest : public accountstest::AccountsFixture {};

TEST_F(SharedAccountsMembersTest, YearDatesCountFromTheCurrentYearEnd)
{
    const struct {
        std::int32_t year;
        vb::Date end, opening, start;
    } cases[] = {{0, day(2026, 12, 31), day(2025, 12, 31), day(2026, 1, 1)},
                 {-2, day(2024, 12, 31), day(2023, 12, 31), day(2024, 1, 1)}};
    for (const auto &c : cases) {
        vb::Date end, opening, start;
        // The three results come back through reference arguments: year end, the day before the
        // year opens, and first day. Year -2 counts back from 2026, giving 31 December 2024, 31
        // December 2023 and 1 January 2024.
        pf().GetYEDates(c.year, end, opening, start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(opening, c.opening);
        EXPECT_EQ(start, c.start);
        // The reverse look-up must give the same ordinal from both edges of the year, so an
        // off-by-one at either boundary shows here.
        EXPECT_EQ(pf().YearDateOrdinal(c.end), c.year);
        EXPECT_EQ(pf().YearDateOrdinal(c.start), c.year);
    }
}

TEST_F(SharedAccountsMembersTest, DepreciationPeriodsAreMonthEndsLatestFirst)
{
    // Must be set before CalcDepDates runs, since the twelve months are counted back from this
    // date.
    g().g_dtmThisYE = day(2027, 3, 31); // a year from April
    const struct {
        vb::Date runDate;
        bool cumulative;
        std::int32_t elapsed;
        std::vector<vb::Date> periods;
    } cases[] = {
        {day(2026, 6, 15), true, 3, {day(2026, 6, 30)}},
        {day(2026, 3, 31), true, 0, {day(2026, 4, 30)}},
        {day(2027, 5, 1), true, 12, {day(2027, 3, 31)}},
    };
    // Cumulative mode yields a single month end, that of the run date held within the year. 15
    // June 2026 is in the third month from April, so 3 and 30 June; a run date before the year
    // gives 0 and the first month end, one after it gives 12 and the last.
    for (const auto &c : cases) {
        std::vector<vb::Date> periods;
        // Starting k at -1 keeps the case that expects 0 from passing on an untouched argument.
        std::int32_t n = 0, k = -1;
        pf().CalcDepDates(periods, n, c.cumulative, c.runDate, k);
        EXPECT_EQ(n, 12);
        EXPECT_EQ(k, c.elapsed);
        EXPECT_EQ(periods, c.periods);
    }
    std::vector<vb::Date> periods;
    std::int32_t n = 0, k = 0;
    pf().CalcDepDates(periods, n, false, day(2026, 6, 15), k);
    ASSERT_EQ(periods.size(), 12u);
    EXPECT_EQ(periods.front(), day(2027, 3, 31));
    EXPECT_EQ(periods[1], day(2027, 2, 28));
    EXPECT_EQ(periods.back(), day(2026, 4, 30));
}

TEST_F(SharedAccountsMembersTest, LookUpsOfNominalsStockTypesAndLocations)
{
    db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomDepType, NomDepRate) VALUES ('A', 120, 'SL', 4)"));
    EXPECT_EQ(pf().GetNominalField(QStringLiteral("A120"), QStringLiteral("NomDepType")).toString(), QStringLiteral("SL"));
    EXPECT_TRUE(pf().GetNominalField(QStringLiteral("B120"), QStringLiteral("NomDepType")).isNull());
    // A code whose number part isn't numeric gives null rather than an error.
    EXPECT_TRUE(pf().GetNominalField(QStringLiteral("A1x"), QStringLiteral("NomDepType")).isNull());
    EXPECT_EQ(pf().GetSTField(QStringLiteral("ZI"), QStringLiteral("STTradNom")).toString(), QStringLiteral("5210"));
    // Every stocked type of the template has a stock location; the unstocked ones need none.
    dao::Recordset types = db().openRecordset(QStringLiteral("SELECT STType, STStkFlag FROM StockTypes"));
    for (; !types.eof(); types.moveNext()) {
        if (types.value(1).toBool()) {
            EXPECT_GE(pf().MaxDSItemLocations(vb::Variant(), types.value(0).toString()), 1)
                << types.value(0).toString().toStdString();
        }
    }
    EXPECT_EQ(pf().MaxDSItemLocations(vb::Variant(), QStringLiteral("ZZ")), 0);
    EXPECT_EQ(pf().TransferSign(QStringLiteral("A120"), QStringLiteral("E6000")), 1);
}

TEST_F(SharedAccountsMembersTest, AFamilyLetterAnswersForTheFamilysMainStockType)
{
    const auto customer = [](const char *type) { return pf().GetSTField(QLatin1String(type), QStringLiteral("STNAID")); };
    EXPECT_EQ(customer("B").toLong(), 1); // the Merge's enterprise: the dairy cows
    db().execute(QStringLiteral("INSERT INTO StockTypes (STType, STName, STNAID, STBNoFlag, STStkFlag, STUseType) "
                                "VALUES ('B2', 'Beef', 5, 0, -1, 'L'); UPDATE StockTypes SET STBNoFlag = -1 WHERE STType = 'B1'"));
    // The same one-letter call now moves from customer 1 to customer 5, so the answer follows the
    // current rows and flags.
    EXPECT_EQ(customer("B").toLong(), 5); // B1 kept in batches: B2 is the main type
    EXPECT_EQ(customer("B1").toLong(), 1);
    EXPECT_TRUE(customer("S").isNull()); // no sheep in the dataset
    // A full code must match a row of its own; it doesn't fall back to its family letter.
    EXPECT_TRUE(customer("B9").isNull());
}

} // namespace
