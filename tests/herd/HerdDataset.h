/*
 * Gives a test its own copy of the data template, opened as the program's current database, and
 * lays down an animal's history in it row by row. SetUp opens the copy, puts it and a few settings
 * into the global declarations, installs a scripted message service and a recorder of feed-day
 * recalculations, and then adds the holdings, nominal codes and stock types that later rows refer
 * to. The insert helpers and field readers go through that same global connection, so they work
 * between SetUp and TearDown. Helpers that add a row return its key where a later helper or reader
 * needs it.
 */
#pragma once

// A copy of the data template with small helpers to lay down an animal's history.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "herd/UpdateAnimalDaysForAnimal.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

namespace herdtest {

inline vb::Date day(int y, int m, int d) { return vb::DateSerial(y, m, d); }

// Records the animals whose feed days were recalculated.
class RecordingFeedDays : public herd::GroupFeedDays {
public:
    // Appends in call order without removing duplicates, so an animal recalculated twice shows up
    // twice. The dictionary argument is ignored.
    void UpdateAnimalDaysForAnimal(std::int32_t animal, const vb::Dictionary<> *) override { calls.push_back(animal); }
    std::vector<std::int32_t> calls;
};

class HerdDataset : public ::testing::Test {
public:
    void SetUp() override
    {
        const QString file = testsupport::copyDataTemplate(dir, QStringLiteral("Live.CDF"));
        // Must come before the first db() call, which dereferences this pointer.
        g().DBDll = dao::Database::open(file);
        g().g_cnstValidAniLSTypes = QStringLiteral("B,S,G,P,D");
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        g().g_strPCID = QStringLiteral("PC-1");
        g().g_dtmToday = day(2021, 6, 1);
        // Kept as a member as well as installed, so a test can reach the very object the code
        // under test talks to.
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        feedDays = std::make_shared<RecordingFeedDays>();
        herd::setGroupFeedDays(feedDays);
        // Outside holdings, an own holding and invoices of each kind.
        db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName, NAMAFFHold) VALUES "
                                    "(10, 'B', 'MARKET', '11/222/3333'), (11, 'B@', 'OUT FARM', '22/333/4444'), "
                                    "(12, 'B', 'DEALER', '33/444/5555')"));
        // The default nominal of invoice(), S400, joins the type 'S' and number 400 of the first
        // row, which belongs to stock type B1.
        db().execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomStkType) VALUES "
                                    "('S', 400, 'B1'), ('S', 401, 'B2'), ('S', 500, 'S1')"));
        db().execute(QStringLiteral("INSERT INTO StockTypes (STType, STName, STBNoFlag) VALUES "
                                    "('B2', 'Youngstock', 0), ('S1', 'Ewes', -1), ('S2', 'Lambs', 0)"));
    }
    void TearDown() override
    {
        // Takes back the recorder SetUp installed, so that later code does not report into this
        // test's object.
        herd::setGroupFeedDays(nullptr);
        // Closed here because the scratch directory and the program objects are destroyed only
        // after TearDown.
        g().DBDll->close();
    }
    static vey::Declarations &g() { return *vey::program().g; }
    static dao::Database &db() { return *vey::program().g->DBDll; }

    void animal(std::int32_t id, const QString &type, vb::Date dob = {}, const QString &sex = QStringLiteral("F"),
                const QString &deleteInd = QString(), const QString &tag = QString())
    {
        // An empty tag becomes "UK" plus the key, so animal 7 gets UK7. A date with serial 0, the
        // default, is stored as Null instead of as a real day. The key comes from the caller and
        // must not be in use yet.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDOB, LSSex, LSDeleteInd, "
                                    "LSGroup) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                     {id, type, tag.isEmpty() ? QStringLiteral("UK%1").arg(id) : tag,
                      dob.serial == 0 ? vb::Variant::null() : vb::Variant(dob), sex, deleteInd});
    }
    // An invoice of a type ('P', 'R', 'S', 'D') with its counterparty, nominal code and net value.
    std::int32_t invoice(const QString &type, std::int32_t counterparty, const QString &nominal = QStringLiteral("S400"),
                         double net = 0)
    {
        // Incremented before use, so the first invoice of a test is 1. GoogleTest builds a new
        // fixture object for each test, which restarts the count.
        const std::int32_t id = ++lastInvoice;
        db().execute(QStringLiteral("INSERT INTO Invoice (InvID, InvType, InvSorDestID, InvNom, InvNet) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {id, type, counterparty, nominal, vb::Currency::fromDouble(net)});
        return id;
    }
    std::int32_t move(std::int32_t animal, vb::Date date, const QString &type, const QString &subType,
                      std::int32_t destination, std::int32_t invoiceId = 0, const QString &docNo = QString(),
                      const QString &idType = QString())
    {
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveDate, MoveType, MoveSubType, "
                                    "MoveDestination, MoveInvID, MoveDocNo, MoveIDType) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {animal, date, type, subType, destination, invoiceId, docNo, idType});
        // Read straight after the insert, since another insert on this connection would replace
        // the value.
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    std::int32_t groupMove(std::int32_t animal, vb::Date date, std::int32_t group, bool sysDel = false,
                           vb::Date leave = day(1961, 1, 1), bool primary = false)
    {
        // The two flags are bound in column order, primary before sysDel, which is the reverse of
        // the parameter order. Exchanging them would still compile and would silently swap their
        // meaning.
        db().execute(QStringLiteral("INSERT INTO GroupMove (GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {animal, date, leave, primary, sysDel, group});
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    std::int32_t item(std::int32_t id, const QString &type, const QString &fixed, int meatDays = 0, int milkDays = 0,
                      int addInfo1 = 0, int addInfo2 = 0)
    {
        // A null QString for fixed is stored as a database Null, while an empty but non-null one
        // goes in as text.
        db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSFixed, DSMeatQDays, DSMilkQDays, "
                                    "DSAddInfo1, DSAddInfo2) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, type, fixed.isNull() ? vb::Variant::null() : vb::Variant(fixed), meatDays, milkDays, addInfo1,
                      addInfo2});
        // Handing the caller's key back lets a call to item() stand directly as an argument of
        // event().
        return id;
    }
    std::int32_t event(std::int32_t animal, vb::Date date, std::int32_t item, const QString &type = QStringLiteral("U"),
                       const QString &subType = QString(), int days = 1, double quantity = 0)
    {
        // With the defaults the event is of type 'U', lasts one day and has quantity 0.
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseDate, UseDSID, UseType, UseSubType, UseDays, "
                                    "UseQtyPerDay) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {animal, date, item, type, subType, days, quantity});
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    vb::Variant moveField(std::int32_t id, const QString &column)
    {
        // A column name cannot be a bound parameter, so it is spliced into the statement; the key
        // is bound.
        return db().scalar(QStringLiteral("SELECT %1 FROM Movements WHERE MoveID = ?").arg(column), {id});
    }
    QString moveText(std::int32_t id, const QString &column)
    {
        // Null and empty text both come back as an empty string here. Use moveField where the
        // difference matters.
        const vb::Variant v = moveField(id, column);
        return v.isNull() ? QString() : v.toString();
    }
    vb::Variant groupField(std::int32_t id, const QString &column)
    {
        // Takes the key groupMove returned.
        return db().scalar(QStringLiteral("SELECT %1 FROM GroupMove WHERE GPMID = ?").arg(column), {id});
    }

    // Declared first and therefore destroyed last, so the program objects outlive the other
    // members.
    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages;
    std::shared_ptr<RecordingFeedDays> feedDays;
    std::int32_t lastInvoice = 0;
};

} // namespace herdtest
