/*
 * Lets the usage-change tests put a Usage row into the database and look at it from several sides.
 * A test fills a StoredUsage, store() inserts it and returns its UseID, and open() gives the
 * dynaset that the delete and amend calls take. arrayOf() turns the open row into the array that a
 * test edits for an amendment. field(), rowsOf() and usageTable() then read the table afresh,
 * apart from that recordset.
 */
#pragma once

// Stored usage rows of the fixture's cow, opened the way the writers' callers open them.
#include "HerdRecordsFixture.h"

#include "herd/UsageChanges.h"
#include "veyshared/PublicFunctions.h"

namespace herdtest {

// The date that a row holds where it has no real one, such as the planned date of a row that was
// not planned.
inline vb::Date absentDate() { return vb::DateSerial(1961, 1, 1); }

// The defaults describe an actual use without a plan: status 2 and an absent estimate date. Status
// 1 is a plan, and status 3 is a row holding both. The tests set the date themselves.
struct StoredUsage {
    std::int32_t item = 100; // the fixture's medicine
    const char *itemType = "ZM";
    std::int32_t animal = 500;
    vb::Date date;
    int status = 2;
    double quantity = 2;
    int days = 5;
    double avValue = 0;
    vb::Date estimate = absentDate();
    double quantityEst = 0;
    bool checked = false;
};

class UsageChangesFixture : public HerdRecordsFixture {
protected:
    static std::int32_t store(const StoredUsage &u)
    {
        // A plain INSERT, not the usage writers, so a test can start from any stored state. The
        // values must follow the order of the question marks, which is not the order of the
        // struct's fields.
        db().execute(QStringLiteral(
                         "INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, UseDate, "
                         "UseQtyPerDay, UseDays, UseDesc, UseNAID, UseLSSize, UseDateEst, UseQtyPerDayEst, UseDaysEst, "
                         "UseSizeEst, UseStatus, UseChecked, UseAvValue, UseTradNom, UseDSLoc) "
                         "VALUES (?, ?, 'B1', ?, 'U', '', ?, ?, ?, 'ROW', 1, 1, ?, ?, 3, 1, ?, ?, ?, 'E5220', 0)"),
                     {QString::fromLatin1(u.itemType), u.item, u.animal, u.date, u.quantity, u.days, u.estimate,
                      u.quantityEst, u.status, u.checked, vb::Currency::fromDouble(u.avValue)});
        return static_cast<std::int32_t>(db().lastInsertId());
    }
    static dao::Recordset open(std::int32_t id)
    {
        // An ID that no row has, such as -5, gives an empty recordset.
        return db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"), dao::RecordsetType::Dynaset,
                                  {id});
    }
    static herd::UsageRecordArray arrayOf(const dao::Recordset &rs)
    {
        herd::UsageRecordArray usage;
        vey::program().pf->LoadUsageRecordToArray(rs, usage);
        return usage;
    }
    static vb::Variant field(std::int32_t id, const char *column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Usage WHERE UseID = ?").arg(QString::fromLatin1(column)), {id});
    }
    static long rowsOf(const QString &where, const dao::Params &params = {})
    {
        return db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE ") + where, params).toLong();
    }
    // Every stored usage column of every row, to show that a failed call changed nothing.
    static QString usageTable()
    {
        // Ordered by key, so that two texts taken before and after a call can be compared
        // directly.
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Usage ORDER BY UseID"),
                                               dao::RecordsetType::Snapshot);
        // The separator keeps neighbouring values apart, and <null> keeps a null from looking like
        // empty text.
        QString all;
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < rs.fieldCount(); ++i)
                all += (rs.value(i).isNull() ? QStringLiteral("<null>") : rs.value(i).toString()) + QLatin1Char('|');
        return all;
    }

    const vb::Date day = vb::DateSerial(2024, 5, 1);
    static vb::Date plus(const vb::Date &date, int days) { return vb::Date{date.serial + days}; }
};

} // namespace herdtest
