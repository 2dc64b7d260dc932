// Stock periods: a span cut at year ends and the item's stock takes, narrowed to an animal's stay.
#include "AccountsFixture.h"

#include "accounts/StockPeriods.h"

namespace {

using accountstest::day;

class StockPeriodsTest : public accountstest::AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        g().g_dtmThisYE = day(2027, 3, 31);
        g().g_dtmToday = day(2026, 12, 1);
        db().execute(QStringLiteral("DELETE FROM YearEnds; INSERT INTO YearEnds VALUES ('2026-03-31'), ('2027-03-31')"));
        addStockTake(kItem, day(2026, 5, 15), 1, 4);
        addStockTake(kItem, day(2026, 5, 15), 2, 4);  // same date at another location: one boundary
        addStockTake(kItem + 1, day(2026, 4, 20), 1, 4); // another item: no boundary
    }
    static QString periods(const QString &start, const QString &end, bool single = false, std::int32_t animal = 0,
                           bool *left = nullptr)
    {
        bool animalLeft = true;
        QStringList texts;
        for (const auto &p : accounts::GetStockPeriods(kItem, start, end, single, animal, animalLeft))
            texts << vb::toQDate(p.first).toString(QStringLiteral("d/M")) + QLatin1Char('-') +
                         vb::toQDate(p.last).toString(QStringLiteral("d/M"));
        if (left)
            *left = animalLeft;
        return texts.join(QLatin1Char(' '));
    }
    static void addMove(std::int32_t animal, const char *kind, vb::Date date)
    {
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveType, MoveIDType, MoveDate) VALUES (?, 'M', ?, ?)"),
                     {animal, QString::fromLatin1(kind), date});
    }
    static constexpr std::int32_t kItem = 600;
};

TEST_F(StockPeriodsTest, SpansAreCutAtYearEndsAndTheItemsStockTakes)
{
    const struct {
        const char *start, *end;
        bool single;
        const char *expected;
    } cases[] = {
        {"01/03/2026", "30/06/2026", false, "1/3-31/3 1/4-15/5 16/5-30/6"},
        {"01/03/2026", "30/06/2026", true, "1/3-31/3"},
        {"01/03/2026", "31/03/2026", false, "1/3-31/3"},
        {"31/03/2026", "10/04/2026", false, "31/3-31/3 1/4-10/4"},
        {"01/06/2026", "", false, "1/6-1/12"},            // open-ended: to the working date
        {"10/12/2026", "", false, "10/12-1/12"},          // starts after the cap: no days
        {"01/07/2026", "30/07/2026", false, "1/7-30/7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(periods(QString::fromLatin1(c.start), QString::fromLatin1(c.end), c.single),
                  QString::fromLatin1(c.expected))
            << c.start << " " << c.end;

    g().g_dtmToday = day(2027, 6, 1); // past the year end: the cap is the year end, which never splits
    EXPECT_EQ(periods(QStringLiteral("01/06/2026"), QString()), QStringLiteral("1/6-31/3"));
}

TEST_F(StockPeriodsTest, AnimalsStayNarrowsTheSpan)
{
    addMove(1, "P", day(2026, 6, 5));
    addMove(2, "Y", day(2026, 6, 10));
    addMove(3, "B", day(2026, 5, 31));   // on the start date: no change
    addMove(3, "S", day(2026, 6, 30));   // on the end date: no change
    addMove(4, "P", day(2026, 6, 8));    // taken in date order: the later arrival holds
    addMove(4, "P", day(2026, 6, 3));
    bool left = false;
    EXPECT_EQ(periods(QStringLiteral("01/06/2026"), QStringLiteral("30/06/2026"), false, 1, &left), QStringLiteral("5/6-30/6"));
    EXPECT_FALSE(left);
    EXPECT_EQ(periods(QStringLiteral("01/06/2026"), QStringLiteral("30/06/2026"), false, 2, &left), QStringLiteral("1/6-9/6"));
    EXPECT_TRUE(left);
    EXPECT_EQ(periods(QStringLiteral("31/05/2026"), QStringLiteral("30/06/2026"), false, 3, &left), QStringLiteral("31/5-30/6"));
    EXPECT_FALSE(left);
    EXPECT_EQ(periods(QStringLiteral("01/06/2026"), QStringLiteral("30/06/2026"), false, 4, &left), QStringLiteral("8/6-30/6"));
    EXPECT_EQ(periods(QStringLiteral("01/06/2026"), QStringLiteral("30/06/2026"), false, 0, &left), QStringLiteral("1/6-30/6"));
    EXPECT_FALSE(left);
}

} // namespace
