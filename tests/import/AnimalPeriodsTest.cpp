// A herd animal's on-farm periods from its entry and exit movements, and its lactations from its
// calvings and drying off.
#include "ImportRunFixture.h"

#include "import/PreImportChecks.h"

#include <vector>

namespace {

using importtest::ImportRunFixture;

// A null text gives 0, the value that the period tables hold where a date is missing, such as the
// end of a period still open.
double day(const char *iso)
{
    return iso ? vb::fromQDate(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate)).serial : 0;
}

struct Row {
    const char *date;
    const char *code; // MoveIDType, or the stock item's fixed code
    // Used by movement() only; event() ignores it.
    const char *moveType = "M";
};

using Dates = std::vector<const char *>;

// The tests store movements or stock events for one animal, let the loader fill a PeriodTable and
// compare it with lists of date texts. Column 0 holds the starts and column 1 the ends, and
// entries with the same index belong together.
class AnimalPeriodsTest : public ImportRunFixture {
protected:
    // Each case takes an id of its own above this one, so rows from earlier cases need not be
    // deleted.
    static constexpr std::int32_t kCow = 500;
    static constexpr std::int32_t kOther = 501;

    void movement(std::int32_t lsid, const Row &row)
    {
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType) "
                                    "VALUES (?, 'B1', ?, ?, ?)"),
                     {lsid, QString::fromLatin1(row.moveType), QString::fromLatin1(row.date), QString::fromLatin1(row.code)});
    }
    void event(std::int32_t lsid, const Row &row)
    {
        // B becomes item 1, a calving, and D item 2, a drying off. Any other code becomes item 10,
        // which must not affect the lactations.
        const std::int32_t item = QByteArray(row.code) == "B" ? 1 : QByteArray(row.code) == "D" ? 2 : 10;
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate) VALUES (?, 'B1', ?, ?)"),
                     {lsid, item, QString::fromLatin1(row.date)});
    }
    static void expectTable(const import::PeriodTable &table, const Dates &starts, const Dates &ends, const char *name)
    {
        // The sizes are asserted first, so the loop below cannot read past the end of either
        // column.
        ASSERT_EQ(table[0].size(), starts.size()) << name;
        ASSERT_EQ(table[1].size(), ends.size()) << name;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(table[0][i], day(starts[i])) << name << " start " << i;
            EXPECT_EQ(table[1][i], day(ends[i])) << name << " end " << i;
        }
    }
};

// B, P and PE open a period; X, XE, Y and ZE close the one that is open. An exit before any entry
// is ignored, a second exit moves the end to the later date, and a second purchase opens a new
// period while the first stays without an end. On one day the entry counts before the exit,
// whatever order they were stored in. With no entry at all the table holds a single pair of zeros.
TEST_F(AnimalPeriodsTest, OnFarmPeriodsOpenAtEntriesAndCloseAtExits)
{
    const struct {
        const char *name;
        std::vector<Row> rows;
        Dates starts, ends;
    } cases[] = {
        {"no entry", {}, {nullptr}, {nullptr}},
        {"birth, sale, purchase", {{"2019-01-01", "B"}, {"2020-01-01", "XE"}, {"2021-01-01", "PE"}},
         {"2019-01-01", "2021-01-01"}, {"2020-01-01", nullptr}},
        {"sale before any entry", {{"2018-01-01", "X"}, {"2019-01-01", "B"}}, {"2019-01-01"}, {nullptr}},
        {"two purchases", {{"2019-01-01", "P"}, {"2019-06-01", "PE"}}, {"2019-01-01", "2019-06-01"}, {nullptr, nullptr}},
        {"two exits", {{"2019-01-01", "B"}, {"2020-01-01", "X"}, {"2020-02-01", "ZE"}}, {"2019-01-01"}, {"2020-02-01"}},
        {"exit stored before the entry of its day", {{"2019-01-01", "Y"}, {"2019-01-01", "P"}}, {"2019-01-01"}, {"2019-01-01"}},
        {"other movements", {{"2019-01-01", "B"}, {"2019-05-01", "R"}, {"2019-06-01", "X", "G"}}, {"2019-01-01"}, {nullptr}},
    };
    std::int32_t lsid = kCow;
    for (const auto &c : cases) {
        ++lsid;
        for (const Row &row : c.rows)
            movement(lsid, row);
        movement(lsid + 1000, {"2019-03-01", "X"}); // another animal's exit is not hers
        import::PeriodTable table{std::vector<double>{7, 7, 7}, {}};
        import::LoadOnFarmPeriods(table, lsid);
        // The table went in with three starts of 7 and no ends, so this also shows that the loader
        // replaces old contents.
        expectTable(table, c.starts, c.ends, c.name);
    }
}

// A calving closes a lactation still open on the day before, so one on 1 January 2020 ends the
// former on 31 December 2019. A drying off before the first calving is ignored, and of two in a
// row the later one counts. On one day the calving is taken first, giving a lactation that starts
// and ends on that date.
TEST_F(AnimalPeriodsTest, LactationsRunFromCalvingToDryingOffOrTheNextCalving)
{
    // Without a calving the table keeps ten zero rows, since day() turns each null into 0.
    const Dates tenZeros(10, nullptr);
    const struct {
        const char *name;
        std::vector<Row> rows;
        Dates starts, ends;
    } cases[] = {
        {"no calving", {{"2019-01-01", "D"}}, tenZeros, tenZeros},
        {"one calving", {{"2019-01-01", "B"}, {"2019-03-01", "Z"}}, {"2019-01-01"}, {nullptr}},
        {"two calvings", {{"2019-01-01", "B"}, {"2020-01-01", "B"}}, {"2019-01-01", "2020-01-01"}, {"2019-12-31", nullptr}},
        {"calving, end, calving", {{"2019-01-01", "B"}, {"2019-10-01", "D"}, {"2020-01-01", "B"}},
         {"2019-01-01", "2020-01-01"}, {"2019-10-01", nullptr}},
        {"end first, two ends", {{"2018-01-01", "D"}, {"2019-01-01", "B"}, {"2019-09-01", "D"}, {"2019-10-01", "D"}},
         {"2019-01-01"}, {"2019-10-01"}},
        {"end and calving on one day", {{"2019-01-01", "D"}, {"2019-01-01", "B"}}, {"2019-01-01"}, {"2019-01-01"}},
    };
    std::int32_t lsid = kCow;
    for (const auto &c : cases) {
        ++lsid;
        for (const Row &row : c.rows)
            event(lsid, row);
        // Belongs to animal 1501, outside the ids of the cases, so it must not end their
        // lactations.
        event(kOther + 1000, {"2019-02-01", "D"});
        import::PeriodTable table;
        import::LoadLactationPeriods(table, lsid);
        expectTable(table, c.starts, c.ends, c.name);
    }
}

// Ten lactations fill the table's first size exactly, and the eleventh forces it to grow. In both
// cases the unused rows must be gone, leaving 10 and 11.
TEST_F(AnimalPeriodsTest, TenCalvingsFitElevenGrowTheTableToFifteenAndAreCutBack)
{
    for (const int calvings : {10, 11}) {
        const std::int32_t lsid = kCow + calvings;
        Dates starts, ends;
        // Owns the characters that starts and ends point to, so it has to live until the
        // comparison is done.
        std::vector<QByteArray> texts;
        for (int year = 0; year < calvings; ++year) {
            texts.push_back(QStringLiteral("%1-01-01").arg(2000 + year).toLatin1());
            texts.push_back(QStringLiteral("%1-12-31").arg(2000 + year).toLatin1());
        }
        for (int year = 0; year < calvings; ++year) {
            event(lsid, {texts[2 * year].constData(), "B"});
            starts.push_back(texts[2 * year].constData());
            // Without drying off, each lactation ends on 31 December, the day before the next
            // calving. The last one stays open.
            ends.push_back(year + 1 < calvings ? texts[2 * year + 1].constData() : nullptr);
        }
        import::PeriodTable table;
        import::LoadLactationPeriods(table, lsid);
        expectTable(table, starts, ends, calvings == 10 ? "ten" : "eleven");
    }
}

// The insert leaves out MoveDate. The loader has to throw rather than read the missing date as 0,
// which would look like a period without a start.
TEST_F(AnimalPeriodsTest, ARowWithoutADateIsAnError)
{
    db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveIDType) VALUES (?, 'B1', 'M', 'B')"),
                 {kCow});
    import::PeriodTable table;
    EXPECT_THROW(import::LoadOnFarmPeriods(table, kCow), vb::VbError);
}

} // namespace
