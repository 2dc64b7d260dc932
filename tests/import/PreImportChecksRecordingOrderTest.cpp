// The end of the pre-import checks: parlour recordings regrouped by milking time, the data
// quality and the completion.
#include "PreImportChecksFixture.h"

#include "vb/DateFunctions.h"

namespace {

using importtest::day;
using importtest::PreImportChecksFixture;

// The helpers turn recordings into text, so one list comparison checks their number, order, dates
// and quantities together.
class PreImportChecksRecordingOrderTest : public PreImportChecksFixture {
protected:
    static QString recordingText(const veyanimals::CRecording &r)
    {
        // Numbers print in their shortest form, so 11.0 gives "11", while 0 and -1 stay distinct
        // in the expected texts.
        return QStringLiteral("%1 %2/%3/%4").arg(vb::toQDate(r.RecordingDate).toString(QStringLiteral("dd/MM")))
            .arg(r.Qty1).arg(r.Qty2).arg(r.Qty3);
    }
    static QStringList recordingsOf(const veyanimals::CLivestock &a)
    {
        QStringList texts;
        for (const veyanimals::CRecording &r : a.MilkRecordings.Recordings)
            texts << recordingText(r);
        return texts;
    }
};

TEST_F(PreImportChecksRecordingOrderTest, RecordingSplitIntoTimedMilkings)
{
    veyanimals::CLivestock &cow = animal(QStringLiteral("A"));
    cow.MgtCode = QStringLiteral("117");
    // The middle quantity of 0 is there to show that an empty milking makes no row.
    cow.MilkRecordings.Create(day(2021, 5, 1), 12.5, 0, 11.0);
    dao::Recordset recordings, milkings, extra;
    // The recordsets are set up here before any row goes in; the split then writes only to the
    // milkings.
    importer.ImportFunctions().CreateParlourMilkImportRecordsets(13, recordings, milkings, extra, true);
    import::SplitIntoMilkings(milkings, cow, {});

    // The split takes the recordings off the animal, so nothing is held twice once the milkings
    // are grouped again.
    EXPECT_EQ(cow.MilkRecordings.Recordings.count(), 0);
    QStringList rows;
    for (milkings.moveFirst(); !milkings.eof(); milkings.moveNext())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(milkings.value("LineNo").toString(),
                         vb::toQDateTime(milkings.value("RecDate").toDate()).toString(QStringLiteral("dd/MM hh:mm")))
                    .arg(milkings.value("Milk").toDouble())
                    .arg(milkings.value("AnimalID").toString());
    // Quantity one lands at 04:50 and quantity three at 23:59 of the same day; LineNo carries the
    // animal's MgtCode.
    EXPECT_EQ(rows, (QStringList{"117 01/05 04:50 12.5 A", "117 01/05 23:59 11 A"}));
}

TEST_F(PreImportChecksRecordingOrderTest, MilkingsGroupedIntoOneRecordingADay)
{
    dao::Recordset recordings, milkings, extra;
    auto &functions = importer.ImportFunctions();
    functions.CreateParlourMilkImportRecordsets(13, recordings, milkings, extra, true);
    // The rows are out of order by animal, day and hour, so the sorted result cannot come from the
    // order of entry.
    const struct {
        const char *animal;
        int d, h;
        double milk;
    } rows[] = {{"B", 2, 5, 9}, {"A", 1, 17, 8}, {"A", 1, 5, 10}, {"A", 1, 23, 2}, {"A", 2, 6, 7}};
    for (const auto &r : rows) {
        milkings.addNew();
        milkings.setValue("LineNo", QStringLiteral("1"));
        // A date serial counts days and its fraction is the time: 17 hours adds 17/24, about
        // 0.708.
        milkings.setValue("RecDate", vb::Date{day(2021, 5, r.d).serial + r.h / 24.0});
        milkings.setValue("Milk", r.milk);
        milkings.setValue("AnimalID", QString::fromLatin1(r.animal));
        milkings.update();
    }
    functions.SetParlourMilkRecordingDetails(milkings, recordings, extra, 2);
    QStringList got;
    for (recordings.moveFirst(); !recordings.eof(); recordings.moveNext())
        got << QStringLiteral("%1 %2 %3/%4/%5")
                   .arg(recordings.value("AnimalID").toString())
                   .arg(vb::Day(recordings.value("RecDate").toDate()))
                   .arg(recordings.value("Rec1").toDouble())
                   .arg(recordings.value("Rec2").toDouble())
                   .arg(recordings.value("Rec3").toDouble());
    // With 2 passed as the last argument, A's three milkings of day 1 fill two places: 10 at 5:00,
    // then 8 + 2 = 10 for 17:00 and 23:00. A place without a milking reads -1.
    EXPECT_EQ(got, (QStringList{"A 1 10/10/-1", "A 2 7/-1/-1", "B 2 9/-1/-1"}));
    // Only A's day 1 has more than two milkings, which gives the single extra row.
    EXPECT_EQ(extra.recordCount(), 1);
}

TEST_F(PreImportChecksRecordingOrderTest, AnimalsOfOneHerdAnimalMergedAndRegrouped)
{
    importer.Init(13);
    importer.RecordingsPerDay = 3;
    veyanimals::CLivestock &first = animal(QStringLiteral("A"));
    // The shared LSIDNo is what makes A and B one herd animal; C gets none in this test.
    first.LSIDNo = 7;
    first.MilkRecordings.Create(day(2021, 5, 1), 12.5, 0, 11.0);
    first.Usages.Create(day(2021, 5, 1), 3, QStringLiteral("H"));
    veyanimals::CLivestock &second = animal(QStringLiteral("B"), QStringLiteral("F"), 1);
    second.LSIDNo = 7;
    // B's 6.0 falls in the place where A has 0, so the two recordings of the day complete each
    // other.
    second.MilkRecordings.Create(day(2021, 5, 1), -1, 6.0);
    second.MilkRecordings.Create(day(2021, 5, 2), 4.0);
    second.Usages.Create(day(2021, 5, 1), 3, QStringLiteral("H"));
    second.Usages.Create(day(2021, 5, 3), 3, QStringLiteral("H"));
    veyanimals::CLivestock &unmatched = animal(QStringLiteral("C"));
    unmatched.MilkRecordings.Create(day(2021, 5, 1), 5.0, 0, 0);

    import::PreImportCheckRun &run = checkRun();
    run.anyMatch = true;
    import::sortRecordings(run);
    const auto &animals = importer.ImportAnimals()->Animals;
    // B is gone from the collection after the merge, so the checks below go through first and no
    // longer use second.
    EXPECT_FALSE(animals.Exists(QStringLiteral("B")));
    // Both animals hold the same usage on 1 May, which is kept once; B's usage of 3 May is added
    // to it.
    EXPECT_EQ(first.Usages.Usages.count(), 2);
    EXPECT_EQ(first.Calvings.Usages.count(), 1);
    EXPECT_EQ(recordingsOf(first), (QStringList{"01/05 12.5/6/11", "02/05 4/-1/-1"}));
    // The zeros survive, which shows that C was not regrouped: a regrouped day would show -1 in
    // its empty places.
    EXPECT_EQ(recordingsOf(unmatched), QStringList{"01/05 5/0/0"});

    // Without a match the recordings stay as read.
    importer.ImportAnimals()->Animals.Clear();
    veyanimals::CLivestock &kept = animal(QStringLiteral("D"));
    // An LSIDNo is set here too, so the number alone does not start the regrouping.
    kept.LSIDNo = 8;
    kept.MilkRecordings.Create(day(2021, 5, 1), 12.5, 0, 11.0);
    import::sortRecordings(checkRun());
    EXPECT_EQ(recordingsOf(kept), QStringList{"01/05 12.5/0/11"});
}

TEST_F(PreImportChecksRecordingOrderTest, DataQualityResults)
{
    // The tallies and quarter counts are filled by index, and entries not set here stay at their
    // initial empty or zero value.
    std::array<vb::Variant, 13> tallies{};
    tallies[2] = 1;
    tallies[3] = 2;
    tallies[4] = 10;
    tallies[5] = 2;
    tallies[6] = 12;
    tallies[7] = 5;
    tallies[8] = 9;
    tallies[9] = 40;
    tallies[12] = 1;
    veyanimals::cImport_Functions::QuarterCounts z{}, l{};
    z[1][1] = 3;
    z[4][1] = 1;
    l[4][1] = 2;
    std::array<vb::Variant, 7> results{};
    importer.ImportFunctions().CalculateDataQuality(tallies, z, l, results);
    EXPECT_EQ(results[1].toLong(), 10);
    EXPECT_DOUBLE_EQ(results[2].toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(results[3].toDouble(), 90.0);
    EXPECT_EQ(results[4].toLong(), 40);
    EXPECT_DOUBLE_EQ(results[5].toDouble(), 25.0);
    EXPECT_EQ(results[6].toLong(), 3);

    // The results still hold the nonzero values of the first call, so this also proves that places
    // 1 to 6 are overwritten. With nothing counted, the percentages come out as 0 rather than
    // failing on a division by zero.
    importer.ImportFunctions().CalculateDataQuality({}, {}, {}, results);
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(results[i].toDouble(), 0.0) << i;
}

TEST_F(PreImportChecksRecordingOrderTest, CompletionAnnouncesTheFinalQualityOnce)
{
    animal(QStringLiteral("A"));
    animal(QStringLiteral("B"));
    import::PreImportCheckRun &run = checkRun();
    // Starting at 12 makes the sort step 13 and the completion step 14, so the progress is 13/14 =
    // 92.9 and then 100.0.
    run.counter = 12;
    run.qualityTallies[4] = 2;
    import::sortRecordings(run);
    import::completeChecks(run);
    // The order matters: the quality and the results are announced once, after the sort and before
    // the completion message. The leading 2 in both comes from tally 4.
    EXPECT_EQ(events, (QStringList{"13 Sorting Recordings 92.9", "quality 2 100", "results 2|0|0|0|0|0 1",
                                   "14 Pre-Import Check Complete 100.0"}));
}

} // namespace
