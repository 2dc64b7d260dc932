// Reference code lookups on a copy of the data template.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/ReferenceCodes.h"
#include "support/TestSupport.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Gives the tests their own writable copy of the template database, opened as g().DBDll, so a test
// may delete or add reference rows freely. Messages go to a scripted service whose shown() list
// the tests read back.
class ReferenceCodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The template is looked for beside the running test executable, so the working directory
        // plays no part.
        const QString templ = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
                              QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templ, dir.path(QStringLiteral("Live.CDF"))));
        // QFile::copy carries the template's permissions over, so a read-only template would give
        // a read-only copy. Owner write is added before the database is opened.
        QFile::setPermissions(dir.path(QStringLiteral("Live.CDF")),
                              QFile::permissions(dir.path(QStringLiteral("Live.CDF"))) | QFileDevice::WriteOwner);
        g().DBDll = dao::Database::open(dir.path(QStringLiteral("Live.CDF")));
        g().g_cnstValidLSTypes = QStringLiteral("A,B,D,F,G,O,P,S,V,M,X");
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
    }
    // Runs before the members are destroyed, so the database is closed while its scratch directory
    // still exists.
    void TearDown() override { g().DBDll->close(); }
    static vey::Declarations &g() { return *vey::program().g; }

    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages;
};

// Of the three rows inserted for letter B, the two 'L' rows give 2 + 3 = 5. The 'X' row with 50
// must stay out of the sum.
TEST_F(ReferenceCodesTest, TypeCountsComeFromTheLivestockRows)
{
    g().DBDll->execute(QStringLiteral("DELETE FROM LDTypes WHERE LDSCode = 'B'; "
                                      "INSERT INTO LDTypes VALUES ('L', 'B', 2); INSERT INTO LDTypes VALUES ('L', 'B', 3); "
                                      "INSERT INTO LDTypes VALUES ('X', 'B', 50)"));
    // With true the call fills the counters in g() and returns -1, not a count. The later calls
    // with false return one letter's counter.
    EXPECT_EQ(herd::GetNoLSTypes(QString(), true), -1);
    EXPECT_EQ(g().g_intNoBTypes, 5);
    EXPECT_EQ(herd::GetNoLSTypes(QStringLiteral("B"), false), 5);
    EXPECT_EQ(herd::GetNoLSTypes(QStringLiteral("X"), false), 0); // valid letter without a counter
}

TEST_F(ReferenceCodesTest, BadCodesEndTheProgram)
{
    // "BB" is no entry of the valid letter list. The second case removes the rows for M, so
    // filling the counters fails with error 3265.
    const struct {
        const char *sql;
        const char *letter;
        const char *shownPart;
    } cases[] = {
        {"", "BB", "BB is an invalid LS Code)"},
        {"DELETE FROM LDTypes WHERE LDSCode = 'M'", "", "Error: 3265"},
    };
    for (const auto &c : cases) {
        if (*c.sql)
            g().DBDll->execute(QString::fromLatin1(c.sql));
        messages->clear();
        // An empty letter turns the second argument to true, which selects the call that fills all
        // counters.
        EXPECT_THROW(herd::GetNoLSTypes(QString::fromLatin1(c.letter), !*c.letter), vb::ProgramEnd);
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_TRUE(messages->shown()[0].prompt.contains(QLatin1String(c.shownPart)))
            << messages->shown()[0].prompt.toStdString();
    }
}

// Exactly one Deadstock row may carry a fixed code. No row and two rows both end the program with
// the same message.
TEST_F(ReferenceCodesTest, FixedItemMustBeUnique)
{
    const vb::Variant id = g().DBDll->scalar(QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSFixed = 'V'"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(herd::LookUpDSFixed(QStringLiteral("V")), id.toLong());
    // The apostrophe would end an SQL text literal early, so getting the ordinary message shows
    // that it was searched for as data.
    EXPECT_THROW(herd::LookUpDSFixed(QStringLiteral("Q'")), vb::ProgramEnd);
    EXPECT_TRUE(messages->shown().back().prompt.contains(QLatin1String("No or Multiple ID Nos returned for Type 'Q''")));
    // Marks the lowest-numbered other item as a second 'V'. The IS NULL test is needed because
    // NULL <> 'V' is not true in SQL.
    g().DBDll->execute(QStringLiteral("UPDATE Deadstock SET DSFixed = 'V' WHERE DSIDNo = (SELECT Min(DSIDNo) FROM Deadstock "
                                      "WHERE DSFixed IS NULL OR DSFixed <> 'V')"));
    ASSERT_EQ(g().DBDll->scalar(QStringLiteral("SELECT Count(*) FROM Deadstock WHERE DSFixed = 'V'")).toLong(), 2);
    EXPECT_THROW(herd::LookUpDSFixed(QStringLiteral("V")), vb::ProgramEnd);
    EXPECT_TRUE(messages->shown().back().prompt.contains(QLatin1String("No or Multiple ID Nos returned for Type 'V'")));
}

TEST_F(ReferenceCodesTest, OperatorListPutsTheHomeFarmFirst)
{
    // Customer 1 becomes '^O' and customer 7 is a plain 'O'. Both belong in the list, with
    // customer 1 at the top.
    g().DBDll->execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName) VALUES (7, 'O', 'MILKER'); "
                                      "UPDATE Customers SET NARecType = '^O' WHERE NAID = 1"));
    std::int32_t none = 0;
    dao::Recordset rs = herd::OpenOperatorList(QStringLiteral("NAID"), none);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("NAID")).toLong(), 1);
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("NABusName")).toString(), QStringLiteral("MILKER"));
}

} // namespace
