/*
 * Turns one stock type's herd history into report figures: summary cells per animal, and
 * clinical-case rows that are either written to a table or summed by recording date. The public
 * report calls find their database through datasetOf, so the object's globals must hold one before
 * a report is asked for. The table writer and the summing call both draw their rows from
 * forEachCaseRow, so a change to the rows made there shows in both results. The class keeps no
 * results of its own between calls.
 */
#include "veyanimals/clsLWRSReports.h"

#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/Transaction.h"
#include "veyanimals/HerdHistory.h"
#include "veyanimals/HerdSummary.h"
#include "veyanimals/UdderHealthRules.h"
#include "veyshared/Declarations.h"
#include "vb/VbError.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace veyanimals {

namespace {

// Raises when no dataset is set, so callers need no null test. The reference is only borrowed from
// the globals, which must keep their dataset while it is in use.
dao::Database &datasetOf(const vey::LibraryObject &object)
{
    const auto &db = object.g().DBDll;
    if (!db)
        vb::raiseObjectNotSet(QStringLiteral("clsLWRSReports"));
    return *db;
}

// Every row of the per-recording clinical-mastitis table, animal by animal.
template <class Use>
void forEachCaseRow(const HerdHistory &herd, const LactationRange &range, std::int32_t slotsWanted,
                    const vb::Date &endDate, Use use)
{
    // Dropping the time of day makes the end a whole day number: a serial of 45000.75 gives 45000.
    const int end = static_cast<int>(std::floor(endDate.serial));
    // Rows come from recordings on the slots' dates and from cases that start within the slots'
    // days or after them: an animal with neither from the oldest slot's first day on has none.
    const int firstDay = firstSlotDay(herd, std::max(slotsWanted, 0));
    const auto fromFirstDay = [firstDay](const auto &item) { return item.date >= firstDay; };
    for (const AnimalHistory &animal : herd.animals) {
        // Both lists must lack a late entry before the animal is skipped. With firstDay 44000, one
        // last recorded on day 43990 but with a case on 44010 is kept. A firstDay of 0 or less
        // turns the skip off.
        if (firstDay > 0 && std::none_of(animal.recordings.begin(), animal.recordings.end(), fromFirstDay)
            && std::none_of(animal.mastitis.begin(), animal.mastitis.end(), fromFirstDay))
            continue;
        const AnimalTimeline timeline(animal);
        for (const CaseTableRow &row : caseTableRows(timeline, herd, range, std::max(slotsWanted, 0), end))
            use(animal, row);
    }
}

} // namespace

void clsLWRSReports::GetLWRSIndices1(const QString &reportCode, vb::Date &endDate, QString &stockType,
                                     QString &animalQuery, QString &lactationRange,
                                     std::int32_t slotsWanted, std::int32_t &recSlots,
                                     std::int32_t &prevRecs, AnimalDictionary &animals,
                                     AnimalFieldIndex &fields)
{
    Q_UNUSED(recSlots);
    Q_UNUSED(prevRecs);
    if (reportCode.compare(QLatin1String("HPMA"), Qt::CaseInsensitive) == 0) {
        // The bool argument selects the table-writing overload; its value is dropped here because
        // this signature has nowhere to return it.
        bool flag = false;
        GetLWRSIndices1(reportCode, endDate, stockType, animalQuery, lactationRange, slotsWanted, flag);
        return;
    }
    // Tested before anything is loaded or cleared, so an unknown code leaves animals and fields as
    // the caller passed them.
    if (reportCode.compare(QLatin1String("HDSUM"), Qt::CaseInsensitive) != 0)
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("GetLWRSIndices1"), QStringLiteral("Unknown report code: ") + reportCode);

    const HerdHistory herd = loadHerdHistory(datasetOf(*this), stockType, animalQuery);
    // Cleared only once the history is loaded, so an exception from the load leaves the caller's
    // earlier animals in place.
    animals.clear();
    fields = hdsumFieldIndex();
    // A negative slotsWanted counts as 0: 12 gives last slot 13, and -1 gives 1.
    const int lastSlot = std::max(slotsWanted, 0) + 1;
    for (const AnimalHistory &animal : herd.animals)
        animals.add(animal.id, hdsumFieldArray(AnimalTimeline(animal), herd, lastSlot));
}

std::shared_ptr<const HerdSummary> clsLWRSReports::GetHerdSummary(const QString &stockType,
                                                                  const QString &animalQuery,
                                                                  std::int32_t slotsWanted)
{
    // Uses the same clamp and the same extra slot as the HDSUM branch above, so both end at the
    // same cell; change them together.
    return loadHerdSummary(datasetOf(*this), stockType, animalQuery, std::max(slotsWanted, 0) + 1);
}

void clsLWRSReports::GetLWRSIndices1(const QString &reportCode, vb::Date &endDate, QString &stockType,
                                     QString &animalQuery, QString &lactationRange,
                                     std::int32_t slotsWanted, bool &flag)
{
    // Set before the code is checked, so the caller sees False even when the call raises.
    flag = false;
    if (reportCode.compare(QLatin1String("HPMA"), Qt::CaseInsensitive) != 0)
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("GetLWRSIndices1"), QStringLiteral("Unknown report code: ") + reportCode);

    // The range is parsed and the herd loaded before the table is touched, so a failure in either
    // leaves the previous table standing.
    dao::Database &db = datasetOf(*this);
    const LactationRange range(lactationRange);
    const HerdHistory herd = loadHerdHistory(db, stockType, animalQuery);
    const QString table = dao::quoteIdentifier(TempLWRSTableName() + g().g_strPCID);

    // Declared before the transaction and therefore destroyed after it, so it spans the drop, the
    // inserts and the commit.
    const HerdHistoryUnaffectedWrites ownTableOnly(db);
    dao::Transaction transaction(db);
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    db.execute(QStringLiteral("CREATE TABLE ") + table
               + QStringLiteral(" (DateLong LONG, Month LONG, LSIDNo LONG, LactationNo LONG, "
                                "CMCowCase LONG, CMCowCaseR LONG, CMCure LONG, CMRCure LONG)"));
    // Prepared only after the table is created, since the statement names its columns, and then
    // reused for every row.
    dao::PreparedStatement insert(
        db, QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(" (DateLong, Month, LSIDNo, LactationNo, CMCowCase, CMCowCaseR, CMCure, CMRCure) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    forEachCaseRow(herd, range, slotsWanted, endDate, [&](const AnimalHistory &animal, const CaseTableRow &row) {
        // Values bind by position, so their order must follow the column list of the INSERT.
        insert.execute({row.dateLong, row.month, animal.id, row.lactationNo, row.cowCases, row.repeatCases, row.cures,
                        row.repeatCures});
    });
    // An exception from any row skips this, so a partly filled table is never committed.
    transaction.commit();
}

std::vector<RecordingCaseSums> clsLWRSReports::GetRecordingCaseSums(const vb::Date &endDate, const QString &stockType,
                                                                    const QString &animalQuery,
                                                                    const QString &lactationRange,
                                                                    std::int32_t slotsWanted)
{
    const LactationRange range(lactationRange);
    const HerdHistory herd = loadHerdHistory(datasetOf(*this), stockType, animalQuery);
    std::map<int, RecordingCaseSums> byDate;
    forEachCaseRow(herd, range, slotsWanted, endDate, [&](const AnimalHistory &, const CaseTableRow &row) {
        // The HPMA table does hold rows with a month of 0 or less; only these sums leave them out.
        if (row.month <= 0)
            return;
        // The first row of a date creates a zeroed entry and later ones add to it: two rows for
        // day 45000 with 1 and 2 cow cases give one entry with 3.
        RecordingCaseSums &sums = byDate[row.dateLong];
        sums.dateLong = row.dateLong;
        sums.cowCases += row.cowCases;
        sums.repeatCases += row.repeatCases;
        sums.cures += row.cures;
        sums.repeatCures += row.repeatCures;
    });
    std::vector<RecordingCaseSums> sums;
    sums.reserve(byDate.size());
    // The map is ordered by its key, so the dates come out oldest first without a sort.
    for (const auto &entry : byDate)
        sums.push_back(entry.second);
    return sums;
}

// Returns a constant and reads no dataset, as does the lactation factor below, so both work before
// a database is set.
double clsLWRSReports::OneInTwelveDryFactor() const
{
    // 365 x factor x (cows with a case in their first 30 days / cows calved) = cows per 12 calved.
    return kOneInTwelveDryFactor;
}

double clsLWRSReports::OneInTwelveLactationFactor() const
{
    // 365 x factor x (cows with a case after day 30 / cow-days at risk) = cows per 12 cow-years.
    return kOneInTwelveLactationFactor;
}

} // namespace veyanimals
