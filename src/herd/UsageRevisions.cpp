/*
 * Matches planned usage rows with actual ones, opens usage rows for their writers, and clears the
 * checked mark on an animal's latest usage of an item. To match, it searches a window around a day
 * for a row of the opposite status, then builds an array from the actual row overlaid with the
 * estimate's figures. The amending routine writes that array and the estimate row is deleted, both
 * inside one transaction. LoadUsageRecord supplies the open recordset for the row the caller named
 * by id.
 */
#include "herd/UsageRevisions.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/UsageChanges.h"
#include "herd/UsageValues.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

constexpr long kRevisionNotFound = 21100;
constexpr int kWindowDays = 14;
constexpr int kRevisionPlanned = 1, kRevisionActual = 2, kRevisionActualWithPlan = 3;

using vey::access::db;
using vey::access::pf;

struct Selection {
    QString sql;
    dao::Params params;
};

Selection usageSelection(std::int32_t useId, bool byKey, const QString &pairMarker)
{
    // The key selection is tested first, so pairMarker has no effect when byKey is set. The
    // looked-up values are read from index 1, in the order the fields are named.
    if (byKey) {
        const vey::ValueArray key = pf().GetUseField(useId, QStringLiteral("UseLSID,UseDate,UseNAID"));
        // Sorting ZZ as A puts it ahead of types such as ZI and ZR, which it would otherwise
        // follow.
        return {QStringLiteral("SELECT * FROM Usage WHERE UseLSID = ? AND UseDate = ? AND UseNAID = ? "
                               "ORDER BY iif(UseDSIDType = 'ZZ','A',UseDSIDType)"),
                {key[1], key[2], key[3]}};
    }
    // With id 501, "+" selects 501 and 500, while "-" selects 501 and 502.
    if (pairMarker == QLatin1String("+"))
        return {QStringLiteral("SELECT * FROM Usage WHERE (UseID = ? OR UseID = ?)"), {useId, useId - 1}};
    if (pairMarker == QLatin1String("-"))
        return {QStringLiteral("SELECT * FROM Usage WHERE (UseID = ? OR UseID = ?)"), {useId, useId + 1}};
    return {QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"), {useId}};
}

// The rows of the other kind in one half of the window, nearest first.
dao::Recordset windowRows(std::int32_t animal, std::int32_t item, double day, std::int32_t givenStatus, bool after)
{
    // The date column belongs to the kind being searched for: actual rows are compared by UseDate,
    // estimates by UseDateEst.
    const QString column = givenStatus == kRevisionPlanned ? QStringLiteral("Usage.UseDate") : QStringLiteral("Usage.UseDateEst");
    const std::int32_t searched = givenStatus == kRevisionPlanned ? kRevisionActual : kRevisionPlanned;
    // The day itself belongs to the later half only, so no row falls in both. For day 100 the
    // later half is 100 to 114 inclusive and the earlier half runs from 86 up to, but not
    // including, 100.
    const QString range = after ? QStringLiteral("%1 >= ? AND %1 <= ? ORDER BY %1 ASC, UseID ASC")
                                : QStringLiteral("%1 >= ? AND %1 < ? ORDER BY %1 DESC, UseID ASC");
    const dao::Params bounds = after ? dao::Params{vb::Date{day}, vb::Date{day + kWindowDays}}
                                     : dao::Params{vb::Date{day - kWindowDays}, vb::Date{day}};
    // The values must stay in the order of the placeholders: item, animal, status, then the two
    // bounds.
    dao::Params params{item, animal, searched};
    params.insert(params.end(), bounds.begin(), bounds.end());
    return db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE Usage.UseDSID = ? AND Usage.UseLSID = ? "
                                             "AND Usage.UseStatus = ? AND ") +
                                  range.arg(column),
                              dao::RecordsetType::Dynaset, params);
}

// The actual row takes the estimate's figures and becomes status 3.
UsageRecordArray mergedEstimate(const dao::Recordset &actual, const dao::Recordset &estimate)
{
    // Only the array changes here. Both rows stay as they are until the caller amends one and
    // deletes the other.
    UsageRecordArray merged;
    pf().LoadUsageRecordToArray(actual, merged);
    const char *const columns[] = {"UseDateEst", "UseQtyPerDayEst", "UseDaysEst", "UseSizeEst"};
    // Elements 28 to 31 line up with the four names, so element 30 takes UseDaysEst.
    for (int element = 28; element <= 31; ++element)
        merged[element] = estimate.value(QString::fromLatin1(columns[element - 28]));
    merged[UsageElement::UseStatus] = std::int32_t{kRevisionActualWithPlan};
    return merged;
}

} // namespace

bool LoadUsageRecord(dao::Recordset &rs, std::int32_t useId, bool byKey, const QString &pairMarker)
{
    // Built outside the try block, so an error from the key look-up passes the fatal handler
    // below.
    const Selection selection = usageSelection(useId, byKey, pairMarker);
    try {
        rs = db().openRecordset(selection.sql, dao::RecordsetType::Dynaset, selection.params);
        const bool pair = !byKey && (pairMarker == QLatin1String("+") || pairMarker == QLatin1String("-"));
        if (pair) {
            if (rs.recordCount() != 2)
                throw vb::VbError(kRevisionNotFound, QStringLiteral("LoadUsageRecord"),
                                  QStringLiteral("Error Loading Ageing Movements - <> 2 Records Found"));
            rs.moveLast();
            rs.moveFirst();
        } else if (rs.eof() || !rs.findFirst(QStringLiteral("UseID = ?"), {useId})) {
            // The search also positions rs: a key selection may hold several rows, and it is left
            // on the one with useId.
            throw vb::VbError(kRevisionNotFound, QStringLiteral("LoadUsageRecord"),
                              QStringLiteral("Unable to find Usage Record to Lock To"));
        }
        return true;
    } catch (const vb::VbError &error) {
        app::ShowFatalDBError(error.number(), QString(), error.source(), error.description());
    }
}

void ReviseUsageInWindow(std::int32_t useId, std::int32_t animal, std::int32_t item, const vb::Date &referenceDate,
                         std::int32_t status)
{
    // A row that is already merged (status 3) stops here and is not matched a second time.
    if (status != kRevisionPlanned && status != kRevisionActual)
        return;
    const double day = DayOf(referenceDate);
    // An estimate looks forward for its actual first; an actual looks back for its estimate.
    const bool afterFirst = status == kRevisionPlanned;
    // The first half that holds a row decides. An estimate of day 100 takes an actual of day 110
    // even if there is another on day 98.
    dao::Recordset partner = windowRows(animal, item, day, status, afterFirst);
    if (partner.eof())
        partner = windowRows(animal, item, day, status, !afterFirst);
    if (partner.eof())
        return;
    partner.moveFirst();

    dao::Transaction together(db());
    dao::Recordset given;
    LoadUsageRecord(given, useId, false, QString());
    UsageAmendOptions amend;
    amend.noRevision = true;
    // Whichever row was given, the actual one survives. If estimate 40 meets actual 55, row 55
    // becomes status 3 and row 40 goes. The merge has to read the estimate before it is deleted.
    if (status == kRevisionActual) {
        AmendSimpleUsageRecord(mergedEstimate(given, partner), given, amend);
        DeleteSimpleUsageRecord(partner);
    } else {
        AmendSimpleUsageRecord(mergedEstimate(partner, given), partner, amend);
        DeleteSimpleUsageRecord(given);
    }
    together.commit();
}

void ResetLastCheckedUsage(std::int32_t animal, std::int32_t item, const vb::Date &date, std::int32_t checkInterval)
{
    std::int32_t interval = checkInterval;
    if (interval == 0)
        interval = WholeOf(pf().GetDSField(item, QStringLiteral("DSChkInterval")));
    // A negative interval, or an item that has none, means there is no check to hand back.
    if (interval <= 0)
        return;
    const double day = DayOf(date);
    // With interval 21 and day 100 this looks at days 79 to 100, both included, and takes the
    // latest row.
    dao::Recordset latest = db().openRecordset(
        QStringLiteral("SELECT * FROM Usage WHERE UseLSID = ? AND UseDSID = ? AND UseDate <= ? AND UseDate >= ? "
                       "ORDER BY Usage.UseDate DESC LIMIT 1"),
        dao::RecordsetType::Dynaset, {animal, item, vb::Date{day}, vb::Date{day - interval}});
    if (latest.eof())
        return;
    latest.moveLast();
    // Only that latest row counts: if it is not checked, an older checked row is left alone and
    // the schedule is not flagged.
    const vb::Variant checked = latest.value(QStringLiteral("UseChecked"));
    if (checked.isNull() || checked.isEmpty() || !checked.toBool())
        return;
    UsageRecordArray unchecked;
    pf().LoadUsageRecordToArray(latest, unchecked);
    unchecked[UsageElement::UseChecked] = false;
    AmendSimpleUsageRecord(unchecked, latest);
    vey::program().g->g_blnSchUp = true;
}

} // namespace herd
