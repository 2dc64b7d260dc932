/*
 * Prepares a small herd database for each test and replaces three neighbouring interfaces with one
 * fake that logs what it is asked to do. SetUp opens a copy of the template, sets the globals,
 * adds the rows and then installs the fake; TearDown removes the fake before it closes the
 * database. A test runs the code under test, reads tables through db() and countOf, and reads the
 * logged calls through the fakes member. Setting failIn beforehand makes one operation raise,
 * which lets a test follow a failure in a neighbour.
 */
#pragma once

// A copy of the data template with a cow, a diary row and a few stock items, scripted
// messages, and fakes for the group-move, feed and stock-valuation operations that note
// every call.

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/HerdNeighbours.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace herdtest {

// One object serves all three interfaces, so the calls of group moves, feeds and stock valuation
// stand in a single list in the order they happened.
class FakeNeighbours : public herd::GroupMoveOperations,
                       public herd::GroupFeedOperations,
                       public herd::StockValuationOperations {
public:
    // Each entry has the form member(arguments), for example SV_UpdateStockVal(100,reason).
    // Members that log no arguments leave the brackets empty.
    QStringList calls;
    // Has to match the name passed to note() exactly. Left empty, it matches no member and nothing
    // raises.
    QString failIn; // the member that raises instead of working

    bool AddGroupMove(const herd::GroupMoveArray &move, dao::Recordset *, bool rebuild, QString &) override
    {
        // Logs elements 1, 2, 6 and 8 of the move. The four texts fill %1 to %4 in one pass, and
        // rebuild takes the remaining %5 as 1 or 0.
        note("AddGroupMove", QStringLiteral("%1,%2,%3,%4,%5").arg(move[1].toString(), move[2].toString(),
                                                                   move[6].toString(), move[8].toString())
                                 .arg(rebuild));
        return true;
    }
    void AmendGroupMove(std::int32_t, const herd::GroupMoveArray &, bool, bool) override { note("AmendGroupMove", {}); }
    bool LoadGroupMove(std::int32_t, dao::Recordset *, herd::GroupMoveArray &) override
    {
        note("LoadGroupMove", {});
        // Reports that nothing was loaded and leaves the caller's array as it was.
        return false;
    }
    void UpdateAnimalDays(std::int32_t, bool) override { note("UpdateAnimalDays", {}); }
    void UpdateAnimalDaysForAnimal(std::int32_t, vb::Dictionary<> *) override { note("UpdateAnimalDaysForAnimal", {}); }
    void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool flag, vb::Dictionary<> *) override
    {
        note("EndRunningFeeds", QStringLiteral("%1,%2,%3").arg(animal).arg(vb::Variant(date).toString()).arg(flag));
    }
    vb::Variant SV_UpdateStockVal(std::int32_t item, const QString &reason, std::int32_t) override
    {
        note("SV_UpdateStockVal", QStringLiteral("%1,%2").arg(item).arg(reason));
        return 0;
    }
    std::vector<std::pair<vb::Date, vb::Date>> GetStockPeriods(std::int32_t, const QString &, const QString &, bool,
                                                               std::int32_t, bool &) override
    {
        note("GetStockPeriods", {});
        // An empty list stands for no stock periods; the caller's flag is not touched.
        return {};
    }

    // The calls of one member, with their arguments.
    QStringList of(const char *member) const
    {
        // The opening bracket is part of the prefix, so asking for UpdateAnimalDays does not also
        // return the calls of UpdateAnimalDaysForAnimal.
        QStringList found;
        for (const QString &call : calls)
            if (call.startsWith(QString::fromLatin1(member) + QLatin1Char('(')))
                found << call;
        return found;
    }

private:
    void note(const char *member, const QString &arguments)
    {
        // Logged before the check for failure, so the call that raises is in the list too.
        calls << QStringLiteral("%1(%2)").arg(QString::fromLatin1(member), arguments);
        if (failIn == QLatin1String(member))
            throw vb::VbError(3021, QStringLiteral("FakeNeighbours"), QStringLiteral("fails on purpose"));
    }
};

class HerdRecordsFixture : public ::testing::Test {
protected:
    // These keys are repeated as literals in the SQL of SetUp, so the two must be changed
    // together.
    static constexpr std::int32_t kCow = 500;     // B1 cow in group 5
    static constexpr std::int32_t kDiary = 600;   // P1 diary row
    static constexpr std::int32_t kMedicine = 100; // stocked, cost 2.50, check interval 14
    static constexpr std::int32_t kRevenue = 101; // ZR item whose trading nominal is an expense
    static constexpr std::int32_t kCalved = 1, kDried = 2, kWeighed = 3;

    void SetUp() override
    {
        // Opened before anything else, since the inserts below run through db().
        g().DBDll = dao::Database::open(testsupport::copyDataTemplate(dir));
        // DSCost is a currency column: 2.50 is stored scaled by 10,000.
        g().g_dtmToday = vb::DateSerial(2024, 6, 1);
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        // The updates rely on group 5 and on the types ZM and B1 being in the template, because an
        // UPDATE that matches no row changes nothing and raises no error. Groups 5 and 9 get
        // different cost centres, so moving the cow from one to the other also takes her from GRP5
        // to GRP9.
        db().execute(QStringLiteral(
            "UPDATE StockLocGroup SET SLGCC = 'GRP5' WHERE SLGNo = 5;"
            "INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt, SLGCC) VALUES (9, 'B1', 'FRESH', 0, 'GRP9');"
            "INSERT INTO StockTypes (STType, STName, STAssetNom, STCC, STStkFlag) VALUES ('P1', 'Pigs', '130', 'PIGS', -1);"
            "INSERT INTO StockTypes (STType, STName, STAssetNom, STCC, STStkFlag) VALUES ('X1', 'Other', '140', 'OTHER', -1);"
            "UPDATE StockTypes SET STAssetNom = '120', STCC = 'MEDS' WHERE STType = 'ZM';"
            "UPDATE StockTypes SET STCC = 'B1CC' WHERE STType = 'B1';"
            "INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSDesc, DSFixed, DSTradNom, DSCost, DSChkInterval) "
            "VALUES (100, 'ZM', -1, 'PENICILLIN', '', 'E5220', 25000, 14);"
            "INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSDesc, DSFixed, DSTradNom, DSCost, DSChkInterval) "
            "VALUES (101, 'ZR', 0, 'MILK SALES', '', 'E4020', 0, 0);"
            "INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup) VALUES (500, 'B1', 'UK1', 5);"
            "INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup) VALUES (600, 'P1', '#600', 0);"));
        fakes = std::make_shared<FakeNeighbours>();
        herd::installGroupMoveOperations(fakes);
        herd::installGroupFeedOperations(fakes);
        herd::installStockValuationOperations(fakes);
    }
    void TearDown() override
    {
        // The three installations are undone one by one, so that no later code reaches this test's
        // fake.
        herd::installGroupMoveOperations(nullptr);
        herd::installGroupFeedOperations(nullptr);
        herd::installStockValuationOperations(nullptr);
        g().DBDll->close();
    }
    static vey::Declarations &g() { return *vey::program().g; }
    static dao::Database &db() { return *g().DBDll; }
    static long countOf(const char *table)
    {
        // The table name is spliced in because SQL cannot bind one as a parameter.
        return db().scalar(QStringLiteral("SELECT Count(*) FROM %1").arg(QString::fromLatin1(table))).toLong();
    }

    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages;
    std::shared_ptr<FakeNeighbours> fakes;
};

} // namespace herdtest
