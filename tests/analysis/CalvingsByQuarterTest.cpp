#include "analysis/CalvingsByQuarter.h"
#include "ExportHerdFixture.h"
#include "appcore/LibraryClassRegistry.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHistory.h"

#include <functional>
#include <gtest/gtest.h>

using namespace exportfixture;

namespace {

class CalvingsByQuarter : public ExportHerd {
protected:
    // Counts newest quarter first, as the file shows them.
    std::vector<std::int32_t> count(const QString &range, vb::Date end = date(2015, 6, 30), const QString &type = "B1")
    {
        std::vector<std::int32_t> counts{99};
        QString stockType = type;
        analysis::CountCalvingsByQuarter(end, counts, stockType, range, 6);
        return {counts.rbegin(), counts.rend()};
    }
};

using Counts = std::vector<std::int32_t>;

} // namespace

// Quarters ending 30/06/2015 end 30/06/2015, 30/03/2015, ... 30/03/2014, the oldest starting
// 31/12/2013. Calvings 01/02/2013 (lactation 1, before the oldest quarter), 15/03/2014 (2, oldest
// quarter) and 20/04/2015 (3, newest quarter); one on 01/07/2015 lies after the end date.
TEST_F(CalvingsByQuarter, CountsTheLactationsOfTheRange)
{
    animal(1001, "B1", date(2010, 1, 1));
    for (const vb::Date d : {date(2013, 2, 1), date(2014, 3, 15), date(2015, 4, 20), date(2015, 7, 1)})
        calving(1001, d);
    struct Case { const char *range; Counts counts; };
    const Case cases[] = {
        {">=1", {1, 0, 0, 0, 0, 1}},
        {"> 1", {1, 0, 0, 0, 0, 1}},
        {"= 1", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(count(QString::fromLatin1(c.range)), c.counts) << c.range;
}

// Quarter bounds step back from the previous quarter's end: 29/02/2016 gives 29/11/2015,
// 29/08/2015, 29/05/2015, 28/02/2015 and then 28/11/2014, so 29/11/2014 opens the second-oldest
// quarter (the export's own table would end the oldest on it).
TEST_F(CalvingsByQuarter, QuartersStepBackFromThePreviousEnd)
{
    animal(1001, "B1", date(2010, 1, 1));
    calving(1001, date(2014, 11, 28));
    calving(1001, date(2014, 11, 29));
    EXPECT_EQ(count(">=1", date(2016, 2, 29)), (Counts{0, 0, 0, 0, 1, 1}));
}

// The type at calving is the type of the latest movement on or before it, else the current type.
TEST_F(CalvingsByQuarter, TypeAtCalvingComesFromTheMovements)
{
    animal(1001, "B2", date(2010, 1, 1)); // moved to B1 before calving, B2 now
    movement(1001, "B1", date(2014, 1, 1));
    movement(1001, "B2", date(2015, 6, 1));
    calving(1001, date(2014, 5, 1));
    animal(1002, "B2", date(2010, 1, 1)); // B1 now, but B2 when she calved
    movement(1002, "B1", date(2015, 6, 1));
    calving(1002, date(2014, 8, 1));
    animal(1003, "B1", date(2010, 1, 1)); // no movement rows: judged by her current type
    db().execute(QStringLiteral("DELETE FROM Movements WHERE MoveLSID = 1003"));
    calving(1003, date(2015, 1, 10));
    EXPECT_EQ(count(">=1"), (Counts{0, 1, 0, 0, 1, 0}));
}

TEST_F(CalvingsByQuarter, AFamilyWithoutCalvingsGivesZeros)
{
    animal(1001, "B1", date(2010, 1, 1));
    calving(1001, date(2015, 1, 10));
    EXPECT_EQ(count(">=1", date(2015, 6, 30), QStringLiteral("S1")), Counts(6, 0));
}

// A missing program-wide object is an error for the caller to report, not a crash.
TEST_F(CalvingsByQuarter, WithoutAProgramObjectTheCountFails)
{
    animal(1001, "B1", date(2010, 1, 1));
    calving(1001, date(2015, 1, 10));
    struct Case { const char *missing; std::function<void()> remove; };
    const Case cases[] = {
        {"movement loader", [] { app::setLibraryClassHost(std::make_shared<app::LibraryClassRegistry>()); }},
        {"public functions", [this] { program->pf.reset(); }},
    };
    for (const Case &c : cases) {
        const auto pf = program->pf;
        c.remove();
        try {
            count(">=1");
            ADD_FAILURE() << c.missing << ": no error";
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), 91) << c.missing;
        }
        app::setLibraryClassHost(nullptr);
        program->pf = pf;
    }
}

// With the herd history kept in memory the calvings come from its usages instead of the dataset:
// the counts must be the query's, through ties, dates with a time of day (stored as text, a time
// on the end day sorts after it), dates before 1900 and the absent date (both open a lactation),
// the family's letter case and the item's; a date stored in another form leaves it to the query.
TEST_F(CalvingsByQuarter, TheKeptHistoryCountsAsTheQuery)
{
    const auto rawCalving = [this](int id, const QString &stored) {
        calving(id, date(2000, 1, 1));
        db().execute(QStringLiteral("UPDATE Usage SET UseDate = ? WHERE UseID = (SELECT MAX(UseID) FROM Usage)"),
                     {stored});
    };
    struct Case {
        const char *name;
        std::function<void()> write;
        const char *range;
        Counts counts;
        bool fromHistory;
    };
    const Case cases[] = {
        {"ties and times",
         [&] {
             animal(1001, "B1", date(2010, 1, 1));
             for (const char *stored : {"2013-02-01", "2014-03-15", "2014-03-15", "2015-04-20 10:00:00",
                                        "2015-06-30 08:00:00", "2015-06-30", "2014-03-15 00:00:00"})
                 rawCalving(1001, QString::fromLatin1(stored));
         },
         ">=4", {2, 0, 0, 0, 0, 1}, true},
        {"before 1900 and absent",
         [&] {
             animal(1001, "B1", date(2010, 1, 1));
             rawCalving(1001, QStringLiteral("1899-01-01"));
             calving(1001, vb::kAbsentDate);
             calving(1001, date(2015, 1, 10));
         },
         "=3", {0, 1, 0, 0, 0, 0}, true},
        {"letter case of family and item",
         [&] {
             db().execute(QStringLiteral("UPDATE Deadstock SET DSFixed = 'b' WHERE DSIDNo = 1"));
             for (const auto &[id, type] : {std::pair{1001, "B1"}, {1002, "b1"}, {1003, "S1"}}) {
                 animal(id, QString::fromLatin1(type), date(2010, 1, 1));
                 calving(id, date(2014, 5, 1));
             }
         },
         ">=1", {0, 0, 0, 0, 1, 0}, true},
        {"a date stored as a number",
         [&] {
             animal(1001, "B1", date(2010, 1, 1));
             calving(1001, date(2015, 1, 10));
             db().execute(QStringLiteral("UPDATE Usage SET UseDate = 42300.5"));
         },
         ">=1", {0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        db().execute(QStringLiteral("DELETE FROM Usage"));
        db().execute(QStringLiteral("DELETE FROM Movements"));
        db().execute(QStringLiteral("DELETE FROM Livestock"));
        db().execute(QStringLiteral("UPDATE Deadstock SET DSFixed = 'B' WHERE DSIDNo = 1"));
        c.write();
        const Counts queried = count(QString::fromLatin1(c.range));
        veyanimals::loadHerdHistory(db(), QStringLiteral("B"), QString());
        EXPECT_EQ(veyanimals::keptCalvingUsages(db()) != nullptr, c.fromHistory) << c.name;
        EXPECT_EQ(count(QString::fromLatin1(c.range)), queried) << c.name;
        EXPECT_EQ(queried, c.counts) << c.name;
    }
}
