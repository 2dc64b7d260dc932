// Dataset members of pf and DAOFuncs: parameter writes, reference lists, diary reminders, ranges.
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a new in-memory dataset holding just the tables these members read and write.
// Everything is reached through the current program objects, the same way the members under test
// reach it.
class SharedDatasetMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The objects member already exists when SetUp runs, so g() is valid here. The dataset
        // must be in place before db() is called, since db() dereferences DBDll.
        g().DBDll = dao::Database::openInMemory();
        // NOCASE on the key makes parameter names that differ only in case the same row, which the
        // amend test relies on.
        db().execute(QStringLiteral(
            "CREATE TABLE Parameters (ParName TEXT COLLATE NOCASE PRIMARY KEY, ParValue TEXT COLLATE NOCASE); "
            "CREATE TABLE Sex (Sex TEXT COLLATE NOCASE, SexAT TEXT COLLATE NOCASE, SexReal TEXT, SexDesc TEXT); "
            "CREATE TABLE Schedule (SchID INTEGER PRIMARY KEY AUTOINCREMENT, SchDate DATE, SchGroup LONG, "
            "SchDesc TEXT, SchSys YESNO DEFAULT 0, SchDone YESNO DEFAULT 0, SchSysType TEXT, SchEndDate DATE)"));
    }
    static vey::Declarations &g() { return *vey::program().g; }
    static vey::PublicFunctions &pf() { return *vey::program().pf; }
    static dao::Database &db() { return *g().DBDll; }

    vey::ScopedProgramObjects objects;
};

TEST_F(SharedDatasetMembersTest, ParameterIsAddedThenAmended)
{
    pf().Add_Amend_Parameter_Field(QStringLiteral("BMHdForValidRec"), std::int32_t(12));
    EXPECT_EQ(pf().GetParameterField(QStringLiteral("BMHdForValidRec")).toString(), QStringLiteral("12"));
    // The name differs in case and the value holds an apostrophe. The row must be amended rather
    // than added, and the quote must not end the SQL text early; the count of 1 below confirms the
    // first.
    pf().Add_Amend_Parameter_Field(QStringLiteral("bmhdforvalidrec"), QStringLiteral("it's 15"));
    EXPECT_EQ(pf().GetParameterField(QStringLiteral("BMHdForValidRec")).toString(), QStringLiteral("it's 15"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Parameters")).toLong(), 1);

    // Without the table, the write has to create it first, or the value could not be read back.
    db().execute(QStringLiteral("DROP TABLE Parameters"));
    pf().Add_Amend_Parameter_Field(QStringLiteral("EIDPrefix"), QStringLiteral("826"));
    EXPECT_EQ(pf().GetParameterField(QStringLiteral("EIDPrefix")).toString(), QStringLiteral("826"));
}

TEST_F(SharedDatasetMembersTest, ReferenceListsTakeDatasetValuesOverDefaults)
{
    // Only some parameters are given, so the loads must mix dataset values with built-in defaults.
    // Sex F belongs to family B and must stay out of the sheep descriptions.
    db().execute(QStringLiteral("INSERT INTO Parameters VALUES ('GestPeriodB', '280'), ('OestrusCycleS', 'x'), "
                                "('BirthWeightS', '4.5'), ('BMSrv2PD', '42'); "
                                "INSERT INTO Sex VALUES ('E', 'S', 'F', 'Ewe'), ('R', 'S', 'M', 'Ram'), "
                                "('F', 'B', 'F', 'Female')"));
    pf().LoadGestPeriods();
    pf().LoadOestrusCycles();
    pf().LoadPredictDueDays();
    pf().LoadSheepSexDesc();
    pf().LoadBirthWeights();
    pf().SetFertilityParameters();

    // GestPeriodB and BMSrv2PD come from the rows inserted above; the others are defaults, either
    // because no row exists or because its text is no number.
    const struct {
        const char *name;
        std::int32_t value;
    } days[] = {{"GestPeriodB", 280}, {"GestPeriodS", 147}, {"OestrusCycleB", 21},
                {"OestrusCycleS", 17}, // not a number: the default
                {"PredictDueDaysB", 21}, {"PredictDueDaysS", 14}, {"BMSrv2PD", 42}};
    for (const auto &d : days) {
        const vb::Variant *found = g().g_dicFertDefDays.find(QString::fromLatin1(d.name));
        // ASSERT rather than EXPECT, as the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << d.name;
        EXPECT_EQ(found->toLong(), d.value) << d.name;
    }
    // The first letter picks the family, so "B1" gets the 280 days of B. A family without a period
    // gives 0.
    EXPECT_EQ(pf().GestPeriod(QStringLiteral("B1")), 280);
    EXPECT_EQ(pf().GestPeriod(QStringLiteral("G1")), 0);
    EXPECT_DOUBLE_EQ(g().g_dicBirthWeights.find(QStringLiteral("B"))->toDouble(), 40);
    EXPECT_DOUBLE_EQ(g().g_dicBirthWeights.find(QStringLiteral("S"))->toDouble(), 4.5);
    EXPECT_EQ(pf().SheepSexDesc(QStringLiteral("e")), QStringLiteral("Ewe"));
    EXPECT_EQ(pf().SheepSexDesc(QStringLiteral("F")), QString()); // a cattle sex only

    // A second dataset without its own values gets the defaults again, not the first one's.
    db().execute(QStringLiteral("DELETE FROM Parameters"));
    // The values sit in g's dictionaries until loaded again, so deleting the rows changes nothing
    // before this call. It has to reset 280 to the default 283.
    pf().LoadGestPeriods();
    EXPECT_EQ(pf().GestPeriod(QStringLiteral("B")), 283);
}

TEST_F(SharedDatasetMembersTest, RemindersAreAddedOnceWhenSystemRecordsAreOn)
{
    g().g_lngLMNRGroup = 2;
    // With today on 5 December 2024 the month-end reminder falls on 31 December, and the year-end
    // one takes its date from g_dtmThisYE. Both carry the group set above.
    g().g_dtmToday = vb::DateSerial(2024, 12, 5);
    g().g_dtmThisYE = vb::DateSerial(2025, 3, 31);
    // Joins the reminders into one text in the order they were added. group_concat over no rows
    // gives NULL, which ifnull turns into an empty text; the inner query fixes the order.
    const auto rows = [] {
        return db().scalar(QStringLiteral("SELECT ifnull(group_concat(SchSysType || ' ' || SchDate || ' ' || SchGroup, ', '), '') "
                                          "FROM (SELECT * FROM Schedule ORDER BY SchID)")).toString();
    };

    pf().GenerateVeyroReminders(); // system records off
    EXPECT_EQ(rows(), QString());

    g().g_blnGenerateSysRecs = true;
    // Reporting only wins over system records being on, so still nothing is written.
    g().g_blnReportingOnly = true;
    pf().GenerateVeyroReminders();
    EXPECT_EQ(rows(), QString());

    g().g_blnReportingOnly = false;
    pf().GenerateVeyroReminders();
    // The second run must find the reminders of the first and add no duplicates.
    pf().GenerateVeyroReminders();
    EXPECT_EQ(rows(), QStringLiteral("MND 2024-12-31 2, YND 2025-03-31 2"));
}

TEST_F(SharedDatasetMembersTest, RangesBecomeBoundConditions)
{
    // The SQL is compared to the last space, since the text is meant to be joined to a longer
    // condition. A hyphen between two numbers makes BETWEEN, so "2 - 5" binds 2 and 5; a leading
    // one, as in "-1", is refused, and so is anything after the number.
    const struct {
        const char *range;
        bool ok;
        const char *sql;
        QList<double> params;
    } cases[] = {
        {">=1", true, "   L >= ? ", {1}},
        {" > 1 ", true, "   L > ? ", {1}},
        {"<>3", true, "   L <> ? ", {3}},
        {"4", true, "   L = ? ", {4}},
        {"2 - 5", true, "   L BETWEEN ? AND ? ", {2, 5}},
        {"", false, "", {}},
        {"=>1", false, "", {}},
        {"1; DROP TABLE Sex", false, "", {}},
        {"-1", false, "", {}},
    };
    vey::DAO_ADO_Functions &funcs = *vey::program().DAOFuncs;
    for (const auto &c : cases) {
        const QString range = QString::fromLatin1(c.range);
        QString sql;
        // With true the range is only checked: the answer tells whether it is usable, sql stays
        // untouched and no parameter list is needed.
        EXPECT_EQ(funcs.AddRangeToQueryNew(true, range, sql, QStringLiteral("L")), c.ok) << c.range;
        EXPECT_TRUE(sql.isEmpty());
        std::vector<vb::Variant> params;
        if (!c.ok) {
            // When a condition is to be built, a bad range raises an error instead of returning
            // false, so a caller cannot run the query without its condition unnoticed.
            EXPECT_THROW(funcs.AddRangeToQueryNew(false, range, sql, QStringLiteral("L"), &params), vb::VbError);
            continue;
        }
        funcs.AddRangeToQueryNew(false, range, sql, QStringLiteral("L"), &params);
        EXPECT_EQ(sql, QString::fromLatin1(c.sql)) << c.range;
        // Stops here when the counts differ, because the loop below indexes the expected list by
        // the size of the actual one.
        ASSERT_EQ(params.size(), static_cast<std::size_t>(c.params.size())) << c.range;
        for (std::size_t i = 0; i < params.size(); ++i)
            EXPECT_DOUBLE_EQ(params[i].toDouble(), c.params[static_cast<qsizetype>(i)]);
    }
}

TEST_F(SharedDatasetMembersTest, TempQueryIsDroppedWhenThere)
{
    db().createQueryDef(QStringLiteral("TEMP_Q1"), QStringLiteral("SELECT * FROM Sex"));
    vey::DAO_ADO_Functions &funcs = *vey::program().DAOFuncs;
    funcs.DBDeleteTempQuery(QStringLiteral("TEMP_Q1"));
    EXPECT_FALSE(db().queryDefExists(QStringLiteral("TEMP_Q1")));
    // Dropping a query that is already gone must pass quietly, so callers need not check for it
    // first.
    EXPECT_NO_THROW(funcs.DBDeleteTempQuery(QStringLiteral("TEMP_Q1")));
}

} // namespace

namespace {

TEST_F(SharedDatasetMembersTest, FixedStockItemPrefersTheFamilysOwn)
{
    // Item 9 has no family and serves as the general V item; item 4 is the V item of family B
    // alone.
    db().execute(QStringLiteral(
        "CREATE TABLE Deadstock (DSIDNo LONG PRIMARY KEY, DSFixed TEXT, DSDesc TEXT, DSLTypeUse TEXT); "
        "INSERT INTO Deadstock VALUES (5, 'B', 'CALVED', 'B'), (3, 'B', 'LAMBED', 'S'), (9, 'V', 'WEIGHED', NULL), "
        "(4, 'V', 'WEIGHED (CATTLE)', 'B')"));
    QString description;
    const struct {
        const char *code, *family;
        std::int32_t id;
    } cases[] = {{"B", "B", 5}, {"B", "S", 3}, {"V", "S", 9}, {"V", "B", 4}, {"V", "", 9}, {"Q", "B", 0}};
    // The family's own item wins, so V with B gives 4. V with S has none of its own and falls back
    // to 9, as does an empty family. An unknown code gives 0.
    for (const auto &c : cases)
        EXPECT_EQ(pf().GetDSFixedNo(QString::fromLatin1(c.code), QString::fromLatin1(c.family)), c.id)
            << c.code << c.family;
    // The description is an optional output: the calls above leave it out, and here it is filled
    // from the row that was chosen.
    EXPECT_EQ(pf().GetDSFixedNo(QStringLiteral("B"), QStringLiteral("S"), &description), 3);
    EXPECT_EQ(description, QStringLiteral("LAMBED"));
}

} // namespace
