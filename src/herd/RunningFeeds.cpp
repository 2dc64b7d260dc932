/*
 * Finds or makes the Livestock row that stands for a type, sex and breed, and ends an animal's
 * feed usages from a given day. For the feeds, the animal's rows are walked in UseID order, a
 * marker and date test picks the ones concerned, and each is deleted or shortened through the
 * usage amendment service. That service works on the same recordset the loop walks, so the loop
 * has to mind its position.
 */
#include "herd/RunningFeeds.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/AnimalBatch.h"
#include "herd/LivestockRecords.h"
#include "herd/UsageAmendments.h"
#include "vb/BlankValues.h"
#include "vb/VbError.h"
#include "vb/Conversions.h"
#include "veyshared/Declarations.h"
#include "veyshared/UsageElements.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>
#include <optional>

namespace herd {

namespace {

using vb::blank::dayOf;

// The stored marker as a number; a blank marker equals no number.
std::optional<double> markerOf(const vb::Variant &value)
{
    // A blank marker is kept apart from 0: such a feed is passed over with startedByDate, and
    // otherwise picked by its last day alone.
    if (value.isNull() || value.isEmpty() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return vb::Val(value.toString());
}

// The start day counts as a fed day: a start on day 100 with 5 days has its last day on 104. With
// marker 1 that feed is taken for date 104 but not for 105. Null days count as 0, which puts the
// last day before the start.
bool selected(const dao::Recordset &feed, const QString &markerColumn, double date, bool startedByDate)
{
    const double start = dayOf(feed.value("UseDate"));
    const vb::Variant days = feed.value("UseDays");
    const double last = start + (days.isNull() ? 0 : days.toDouble()) - 1;
    const std::optional<double> marker = markerOf(feed.value(markerColumn));
    if (startedByDate)
        return start <= date && (marker == 0.0 || (marker == 1.0 && last >= date));
    return marker == 0.0 || last >= date;
}

} // namespace

bool CheckDiaryAniExists(const AnimalBatchArray &batch, std::int32_t animal, std::int32_t &lsid, bool create)
{
    const auto asText = [&](int element) {
        const vb::Variant &v = batch.at(element, animal);
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    };
    dao::Recordset rows = vey::program().g->DBDll->openRecordset(
        QStringLiteral("SELECT LSIDNo FROM Livestock WHERE LSIDType = ? AND LSSex = ? AND LSBreed = ?"),
        dao::RecordsetType::Snapshot, {asText(1), asText(14), asText(15)});
    if (rows.recordCount() > 1)
        throw vb::VbError(33221, QStringLiteral("CheckDiaryAniExists"),
                          QStringLiteral("Multiple LS Records found for same Diary Type"));
    const bool found = rows.recordCount() == 1;
    if (found)
        lsid = vb::CLng(rows.value(0));
    rows.close();
    if (found || !create)
        return found;
    LSIDArray row(24);
    // The elements keep their numbers, so the new row is asked for with the same type, sex and
    // breed the lookup used.
    for (int element = 1; element <= 22; ++element)
        row[element] = batch.at(element, animal);
    const std::int32_t added = CreateLSRecord(row, false, nullptr, nullptr);
    // lsid takes the result even when it is 0 or below, so a caller must look at the returned
    // answer before using it.
    lsid = added;
    return added > 0;
}

void EndRunningFeeds(std::int32_t animal, const vb::Date &date, bool startedByDate)
{
    vey::ProgramObjects &program = vey::program();
    const QString markerColumn = program.g->g_cnstFeedTypeHolder;
    const int markerElement = program.pf->GetFeedMarkerElement();
    // A time of day in the date is dropped, so that the comparisons and the day count work on
    // whole days.
    const double endDay = std::floor(date.serial);
    dao::Database &db = *program.g->DBDll;
    const QString condition = QStringLiteral("WHERE UseType = 'U' AND UseDSIDType = 'ZG' AND UseLSID = ?");
    // Most animals have no feed: asking first spares them an updatable recordset.
    if (db.scalar(QStringLiteral("SELECT 1 FROM Usage ") + condition + QStringLiteral(" LIMIT 1"), {animal}).isNull())
        return;
    dao::Recordset feeds = db.openRecordset(QStringLiteral("SELECT * FROM Usage ") + condition + QStringLiteral(" ORDER BY UseID"),
                                            dao::RecordsetType::Dynaset, {animal});
    if (feeds.eof())
        return;
    for (feeds.moveFirst(); !feeds.eof(); feeds.moveNext()) {
        if (!selected(feeds, markerColumn, endDay, startedByDate))
            continue;
        const double start = dayOf(feeds.value("UseDate"));
        // A feed that starts on or after the end day has no day left to keep: a cut would give 0
        // days or fewer.
        if (start >= endDay) {
            usageAmendments().DeleteSimpleUsageRecord(feeds);
            // Leaving here keeps the loop's moveNext from running on a recordset already at its
            // end, which DAO treats as an error.
            if (feeds.eof()) // the last row went
                break;
            continue;
        }
        vey::ValueArray usage;
        program.pf->LoadUsageRecordToArray(feeds, usage);
        // Marker 0 makes a feed count as running whatever its last day. With 1 the last day
        // decides, and the cut below fixes it. Other markers, blank ones included, stay as they
        // are.
        if (markerOf(usage.valueOr(markerElement)) == 0.0)
            usage[markerElement] = 1;
        // A start on day 100 and an end day of 105 give 5 days, 100 to 104.
        usage[vey::UsageElement::UseDays] = static_cast<std::int32_t>(endDay - start);
        usageAmendments().AmendSimpleUsageRecord(usage, feeds);
    }
}

} // namespace herd
