// The import functions the pre-import checks call: the ear-tag checker, the data quality and the
// regrouping of parlour milkings (rules: docs/import-checks.md).
#include "veyanimals/HerdObjects.h"

#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veyanimals {

namespace {

std::int32_t tally(const vb::Variant &value)
{
    // An empty variant counts as 0.
    return value.isEmpty() ? 0 : value.toLong();
}

double rounded(double value, const char *pattern)
{
    // Rounds by way of the formatted text, so the number holds just the digits the pattern shows.
    return vb::formatNumber(value, QString::fromLatin1(pattern)).toDouble();
}

struct Milking {
    QString lineNo;
    double when = 0;
    double milk = 0;
    QString animal;
};

std::vector<Milking> readMilkings(dao::Recordset &milkings)
{
    std::vector<Milking> rows;
    // Moving to the first row needs a row to be there.
    if (milkings.recordCount() == 0)
        return rows;
    for (milkings.moveFirst(); !milkings.eof(); milkings.moveNext())
        rows.push_back({milkings.value("LineNo").toString(), milkings.value("RecDate").toDate().serial,
                        milkings.value("Milk").toDouble(), milkings.value("AnimalID").toString()});
    return rows;
}

void addMilking(dao::Recordset &rs, const Milking &milking)
{
    rs.addNew();
    rs.setValue("LineNo", milking.lineNo);
    rs.setValue("RecDate", vb::Date{milking.when});
    rs.setValue("Milk", milking.milk);
    rs.setValue("AnimalID", milking.animal);
    rs.update();
}

// One recording row of an animal's day: its milkings (in time order) in the slotCount.
void addRecording(dao::Recordset &rs, const std::vector<Milking> &day, int slotCount, dao::Recordset &extra)
{
    // -1 marks a slot without a milking, as 0 can be a real yield. The day must hold at least one
    // milking and slotCount must lie between 1 and 3.
    std::array<double, 3> rec{-1, -1, -1};
    for (std::size_t i = 0; i < day.size(); ++i) {
        // Milkings beyond the slots are added to the last one and also listed in extra. With two
        // slots, yields of 10, 8 and 5 give Rec1 10, Rec2 13 and Rec3 -1, and the 5 goes to extra.
        const std::size_t slot = std::min<std::size_t>(i, static_cast<std::size_t>(slotCount - 1));
        rec[slot] = rec[slot] < 0 ? day[i].milk : rec[slot] + day[i].milk;
        if (i >= static_cast<std::size_t>(slotCount))
            addMilking(extra, day[i]);
    }
    rs.addNew();
    // The whole part of the serial is the day; the time is dropped.
    rs.setValue("RecDate", vb::Date{std::floor(day.front().when)});
    rs.setValue("Rec1", rec[0]);
    rs.setValue("Rec2", rec[1]);
    rs.setValue("Rec3", rec[2]);
    for (const char *component : {"Fat", "Lactose", "Protein", "CellBScan"})
        rs.setValue(QString::fromLatin1(component), 0.0);
    rs.setValue("AnimalID", day.front().animal);
    rs.update();
}

} // namespace

QString cImport_Functions::CheckEartag(const QString &tag, const vb::Date &, bool &) const
{
    QString checked = tag;
    checked.replace(QLatin1Char('\t'), QLatin1Char(' '));
    checked = checked.trimmed();
    // One pass only halves a run of spaces: four become two, and a second pass leaves one.
    while (checked.contains(QLatin1String("  ")))
        checked.replace(QLatin1String("  "), QLatin1String(" "));
    return checked;
}

void cImport_Functions::CalculateDataQuality(const std::array<vb::Variant, 13> &tallies, const QuarterCounts &zQuarters,
                                             const QuarterCounts &lQuarters, std::array<vb::Variant, 7> &results) const
{
    const std::int32_t calvings = tally(tallies[4]);
    const std::int32_t fertility = tally(tallies[5]) + tally(tallies[6]) + tally(tallies[7]) + tally(tallies[12]);
    int quartersRecorded = 0;
    // Quarters are indexed from 1. One with a count on either side is counted once, even when both
    // have it.
    for (int quarter = 1; quarter <= 8; ++quarter)
        if (zQuarters[quarter][1] > 0 || lQuarters[quarter][1] > 0)
            ++quartersRecorded;

    // Clears earlier results; element 0 stays empty.
    results = {};
    results[1] = calvings;
    // Without calvings the ratio is 0, which avoids a division by zero. For example, 90 fertility
    // events over 40 calvings give 2.25.
    results[2] = calvings > 0 ? rounded(static_cast<double>(fertility) / calvings, "0.00") : 0.0;
    results[3] = calvings > 0 ? rounded(100.0 * tally(tallies[8]) / calvings, "0.0") : 0.0;
    results[4] = tally(tallies[9]);
    // Six of the eight quarters give 75.0.
    results[5] = rounded(100.0 * quartersRecorded / 8, "0.0");
    results[6] = tally(tallies[2]) + tally(tallies[3]);
}

void cImport_Functions::CreateParlourMilkImportRecordsets(std::int32_t, dao::Recordset &recordings,
                                                          dao::Recordset &milkings, dao::Recordset &extra, bool) const
{
    recordings = dao::Recordset::inMemory();
    recordings.appendField(QStringLiteral("RecDate"), dao::ColumnKind::DateTime);
    for (const char *field : {"Rec1", "Rec2", "Rec3", "Fat", "Lactose", "Protein", "CellBScan"})
        recordings.appendField(QString::fromLatin1(field), dao::ColumnKind::Double);
    recordings.appendField(QStringLiteral("AnimalID"), dao::ColumnKind::Text, 255);

    // Both get the same fields because surplus milkings are written to extra in the layout
    // milkings are read in.
    for (dao::Recordset *rs : {&milkings, &extra}) {
        *rs = dao::Recordset::inMemory();
        rs->appendField(QStringLiteral("LineNo"), dao::ColumnKind::Text, 50);
        rs->appendField(QStringLiteral("RecDate"), dao::ColumnKind::DateTime);
        rs->appendField(QStringLiteral("Milk"), dao::ColumnKind::Single);
        rs->appendField(QStringLiteral("AnimalID"), dao::ColumnKind::Text, 255);
    }
}

// Sorts the milkings by animal and time, then writes one recording row for each animal and day.
// The recordsets must already have their fields, as CreateParlourMilkImportRecordsets sets them
// up.
void cImport_Functions::SetParlourMilkRecordingDetails(dao::Recordset &milkings, dao::Recordset &recordings,
                                                       dao::Recordset &extra, std::int32_t recordingsPerDay) const
{
    // Anything outside 1 to 3 becomes 3, which keeps the slot index inside the three yields of a
    // row.
    const int slotCount = recordingsPerDay >= 1 && recordingsPerDay <= 3 ? recordingsPerDay : 3;
    std::vector<Milking> rows = readMilkings(milkings);
    // Grouping compares neighbours only, so an animal's milkings must stand together in time
    // order. The stable sort keeps equal times in the order read.
    std::stable_sort(rows.begin(), rows.end(), [](const Milking &a, const Milking &b) {
        return a.animal != b.animal ? a.animal < b.animal : a.when < b.when;
    });
    std::vector<Milking> day;
    for (const Milking &milking : rows) {
        // Serials 45000.25 and 45000.75 share a day, while 45001.1 starts a new one.
        if (!day.empty() &&
            (day.front().animal != milking.animal || std::floor(day.front().when) != std::floor(milking.when))) {
            addRecording(recordings, day, slotCount, extra);
            day.clear();
        }
        day.push_back(milking);
    }
    // No later milking closes the last group, so it is written here.
    if (!day.empty())
        addRecording(recordings, day, slotCount, extra);
    if (recordings.recordCount() > 0)
        recordings.moveFirst();
}

} // namespace veyanimals
