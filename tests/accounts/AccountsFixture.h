/*
 * Gives each test a database of its own, opened as the program's current dataset, and helpers that
 * write stock and invoice rows straight into it by SQL. SetUp publishes the open database through
 * the program-wide declarations, where both the routines under test and the helpers find it, so no
 * helper may run before SetUp. The year ends and today's date are fixed, which keeps the results
 * independent of the clock. Messages go to a scripted service whose record the tests read back.
 */
#pragma once
// A copy of the data template with the program-wide objects, dates and scripted messages the
// accounts and stock routines need.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace accountstest {

inline vb::Date day(int y, int m, int d) { return vb::DateSerial(y, m, d); }

class AccountsFixture : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first, as its own rows need the open
    // database.
    void SetUp() override
    {
        const QString path = testsupport::copyDataTemplate(dir, QStringLiteral("Live.CDF"));
        g().DBDll = dao::Database::open(path);
        g().g_strProgName = QStringLiteral("Converter");
        g().strQtyFormat = QStringLiteral("#,##0.000");
        g().g_dtmThisYE = day(2026, 12, 31);
        g().g_dtmLastYE = day(2025, 12, 31);
        g().g_dtmToday = day(2026, 3, 15);
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
    }
    void TearDown() override
    {
        // Closed here because the members, the scratch directory among them, are destroyed only
        // after TearDown. The test for null covers a SetUp that failed before the database was
        // opened.
        if (g().DBDll)
            g().DBDll->close();
    }
    // Looks the objects up on each call, since every test makes its own set. Being static, it also
    // serves static helpers and lambdas without a capture.
    static vey::Declarations &g() { return *vey::program().g; }
    static vey::PublicFunctions &pf() { return *vey::program().pf; }
    static dao::Database &db() { return *g().DBDll; }
    static double number(const QString &sql, const dao::Params &params = {})
    {
        const vb::Variant value = db().scalar(sql, params);
        // Null counts as 0, as for a Sum over no rows, so a test cannot tell the two apart with
        // this helper.
        return value.isNull() ? 0.0 : value.toDouble();
    }

    // A stock item of the type; stocked items get an average-price date.
    static void addItem(std::int32_t id, const QString &type, bool stocked = true,
                        vb::Variant avPDate = day(2026, 1, 1), double asv = 0)
    {
        // The date is stored as given, whatever the stocked flag says. Item 7 is described as ITEM
        // 7.
        db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSStkFlag, DSDesc, DSAvPDate, DSASV, "
                                    "DSTradNom) VALUES (?, ?, ?, ?, ?, ?, '5220')"),
                     {id, type, stocked, QStringLiteral("ITEM %1").arg(id), avPDate, vb::Currency::fromDouble(asv)});
    }
    // Adds stock locations until the type has n.
    static void giveLocations(const QString &type, int n)
    {
        // Asks again after each insert and does nothing if the type already has n or more. The new
        // number is the highest one plus 1, which needs at least one row in the table.
        while (pf().MaxDSItemLocations(vb::Variant(), type) < n)
            db().execute(QStringLiteral("INSERT INTO StockLocGroup (SLGNo, SLGType, SLGDesc, SLGDFalt) "
                                        "VALUES ((SELECT max(SLGNo) + 1 FROM StockLocGroup), ?, 'STORE', 0)"),
                         {type});
    }
    static void addInvoiceLine(std::int32_t invId, std::int32_t item, const QString &type, vb::Date date,
                               std::int32_t location, double qty, double net = 0)
    {
        // The one date fills both date columns.
        db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvStkID, InvType, InvOFDate, InvDate, InvLoc, "
                                    "InvQty, InvNet) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {invId, item, type, date, date, location, qty, vb::Currency::fromDouble(net)});
    }
    static void addUsage(std::int32_t item, vb::Date date, std::int32_t location, double perDay, std::int32_t days = 1,
                         const QString &animalType = QStringLiteral("B1"), std::int16_t status = 0)
    {
        // The daily quantity and the number of days are stored side by side, not multiplied.
        db().execute(QStringLiteral("INSERT INTO Usage (UseDSID, UseType, UseDate, UseDSLoc, UseQtyPerDay, UseDays, "
                                    "UseLSIDType, UseStatus) VALUES (?, 'U', ?, ?, ?, ?, ?, ?)"),
                     {item, date, location, perDay, days, animalType, status});
    }
    static void addStockTake(std::int32_t item, vb::Date date, std::int32_t location, double seen)
    {
        // Gain and year-end mark go in as 0, so a test starts from a plain count.
        db().execute(QStringLiteral("INSERT INTO StockTake (STKDSID, STKDate, STKDSLoc, STKQtySeen, STKQtyGain, STKYERec) "
                                    "VALUES (?, ?, ?, ?, 0, 0)"),
                     {item, date, location, seen});
    }

    // Declared first, so the program objects are made before the other members and outlive them.
    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages;
};

} // namespace accountstest
