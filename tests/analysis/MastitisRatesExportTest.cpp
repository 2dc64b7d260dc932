#include "analysis/MastitisRatesExport.h"
#include "appcore/LibraryClassRegistry.h"
#include "ExportHerdFixture.h"
#include "vb/Format.h"
#include "vb/VbError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>
#include <memory>
#include <ostream>
#include <utility>
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace mastitis_rates_export_tests {

using namespace exportfixture;
using analysis::ExportQuarter;

namespace {

QString dmy(vb::Date d)
{
    return vb::formatDate(d, QStringLiteral("dd/mm/yyyy"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

// Every quarter's bounds come from the end date itself, so a short month shortens only its own
// quarter.
TEST(ExportQuarters, ComeFromTheEndDate)
{
    struct Case { vb::Date end; QStringList ends; QStringList starts; };
    const Case cases[] = {
        {date(2015, 5, 31),
         {"31/05/2015", "28/02/2015", "30/11/2014", "31/08/2014", "31/05/2014", "28/02/2014"},
         {"01/03/2015", "01/12/2014", "01/09/2014", "01/06/2014", "01/03/2014", "01/12/2013"}},
        {date(2016, 2, 29),
         {"29/02/2016", "29/11/2015", "29/08/2015", "29/05/2015", "28/02/2015", "29/11/2014"},
         {"30/11/2015", "30/08/2015", "30/05/2015", "01/03/2015", "30/11/2014", "30/08/2014"}},
    };
    for (const Case &c : cases) {
        const std::vector<ExportQuarter> quarters = analysis::exportQuarters(c.end, 6);
        ASSERT_EQ(quarters.size(), 6u);
        for (int k = 0; k < 6; ++k) { // newest first
            EXPECT_EQ(dmy(quarters[static_cast<std::size_t>(5 - k)].endDate), c.ends[k]) << k;
            EXPECT_EQ(dmy(quarters[static_cast<std::size_t>(5 - k)].startDate), c.starts[k]) << k;
        }
    }
}

TEST(CureRate, WholePercentWithHalvesUp)
{
    struct Case { std::int32_t firstCases; std::int32_t cures; const char *cell; };
    const Case cases[] = {
        {3, 2, "67"}, {8, 1, "13"}, {3, 1, "33"}, {2, 1, "50"}, {4, 0, "0"}, {0, 0, ""}, {0, 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(analysis::cureRateCell(c.firstCases, c.cures), QLatin1String(c.cell)) << c.firstCases << " " << c.cures;
    EXPECT_THROW(analysis::cureRateCell(1, 30000000), vb::VbError); // cures x 100 beyond 32 bits
}

// Where a recording date's cases count, for the quarters ending 30/06/2015 (oldest starting
// 31/12/2013): from the quarter of the date (or the oldest) to the quarter of the date twelve
// months on (or the newest).
TEST(CureRate, RecordingDatesReachTwelveMonthsOn)
{
    struct Case { vb::Date recDate; std::vector<std::int32_t> counted; }; // quarters oldest first
    const Case cases[] = {
        {date(2015, 7, 1), {0, 0, 0, 0, 0, 0}},   // after the end date
        {date(2012, 12, 30), {0, 0, 0, 0, 0, 0}}, // twelve months on is before the oldest quarter
        {date(2013, 6, 15), {1, 1, 0, 0, 0, 0}},  // before the table, its 12-month point in quarter 2
        {date(2015, 5, 10), {0, 0, 0, 0, 0, 1}},  // newest quarter only
        {date(2014, 1, 15), {1, 1, 1, 1, 1, 0}},  // oldest quarter, 15/01/2015 in quarter 5
    };
    for (const Case &c : cases) {
        analysis::CureRateTally tally(analysis::exportQuarters(date(2015, 6, 30), 6));
        tally.add({vb::Variant(c.recDate), vb::Variant(3.0), vb::Variant(2.0), vb::Variant(1.0)});
        for (int q = 0; q < 6; ++q) {
            EXPECT_EQ(tally.firstCases(q), 3 * c.counted[static_cast<std::size_t>(q)]) << dmy(c.recDate).toStdString() << " q" << q;
            EXPECT_EQ(tally.cures(q), c.counted[static_cast<std::size_t>(q)]) << dmy(c.recDate).toStdString() << " q" << q;
        }
    }
}

// A quarter's first cases beyond 32 bits are an overflow, not a wrapped count.
TEST(CureRate, CountsBeyondThirtyTwoBitsOverflow)
{
    analysis::CureRateTally tally(analysis::exportQuarters(date(2015, 6, 30), 6));
    const analysis::RecordingCures big{vb::Variant(date(2015, 5, 10)), vb::Variant(2.0e9), vb::Variant(0.0),
                                       vb::Variant(0.0)};
    tally.add(big);
    EXPECT_THROW(tally.add(big), vb::VbError);
}

// One quarter's indices values (1 to 20) and the group lines they give.
TEST(MastitisCsvCells, FollowTheCellRules)
{
    const auto yes = vb::Variant(static_cast<std::int32_t>(-1));
    const auto no = vb::Variant(static_cast<std::int16_t>(0));
    analysis::VariantTable results(3, 20);
    for (int q = 1; q <= 3; ++q)
        for (int v = 1; v <= 20; ++v)
            results(q, v) = vb::Variant(static_cast<std::int16_t>(0));
    // Quarter 3 (newest): 187.5 average, 12.25 %, a dry-period denominator of 0, one CM rate.
    results(3, 15) = vb::Variant(2.0);
    results(3, 16) = vb::Variant(375.0);
    results(3, 8) = vb::Variant(49.0);
    results(3, 7) = vb::Variant(400.0);
    results(3, 17) = yes;
    results(3, 11) = vb::Variant(QStringLiteral("12"));
    results(3, 18) = yes;
    results(3, 19) = vb::Variant(static_cast<std::int16_t>(2));
    // Quarter 2: recordings but no clinical data; quarter 1: no recordings, Null flags.
    results(2, 17) = yes;
    results(2, 18) = no;
    results(1, 17) = vb::Variant::null();
    results(1, 18) = vb::Variant::null();

    const QStringList lines = analysis::mastitiscsv::groupLines({"> 1", "All Cows"}, results, 3, {"", "67", "13"});
    const QStringList expected = {
        "All Cows (Lact No. > 1)",
        "SCC Parameters",
        "BMSCC ('000 cells/ml),188,0,",
        "% Chronic,12.3,0.0,",
        "% >200K,0.0,0.0,",
        "Lactation New IMI(%),0.0,0.0,",
        "Dry Period New IMI(%),0.0,0.0,",
        "'Apparent' Dry Period Cure(%),0.0,0.0,",
        "Clinical Mastitis Parameters",
        "Dry Period Origin CM Rate (in 12),0,,",
        "Lactating Period Origin CM Rate (in 12),0,,",
        "Qrt CMIR (/100 cows/year),0,,",
        "Cow CMIR (/100 cows/year),12,,",
        "Clinical Mastitis Cure Rate (1st Case),13,67,",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(analysis::mastitiscsv::recordingsLine(results, 3), QStringLiteral("No. Recordings,2,0,0"));
    EXPECT_EQ(analysis::mastitiscsv::calvedLine({0, 4, 1}), QStringLiteral("No. Calved,1,4,0"));
}

namespace {

// Two animals of stock type B1, the export ending 30/06/2015. Quarters (as the export, the indices
// engine and the calving count all build them for this date), oldest first:
//   Q1 31/12/2013-30/03/2014 (90 days)   Q2 31/03/2014-30/06/2014 (92)   Q3 01/07/2014-30/09/2014 (92)
//   Q4 01/10/2014-30/12/2014 (91)        Q5 31/12/2014-30/03/2015 (90)   Q6 31/03/2015-30/06/2015 (92)
// Recording dates: R3 15/01/2014 (Q1), R2 15/07/2014 (Q3), R1 15/05/2015 (Q6); each recording is
// 20 kg, so a group's bulk count is the mean of its counts. No date lies on or before 30/12/2013.
//   Cow 1001: calved 01/01/2012, 01/01/2013 (lactation 2 at R3 and R2) and 15/03/2015 (lactation 3,
//     in Q5; R1 is day 61, too late for a dry-period verdict). Counts 250, 150, 150. A case in the
//     front left on 01/07/2014 (day 546 of lactation 2), cured: no case, death or exit by
//     29/07/2014, and 150 at R2, exactly 14 days on, the first count from day 14 to day 60.
//   Heifer 1002: calved 01/06/2013 (lactation 1). Counts 100, 300, 300. A case on 01/10/2014
//     (day 488), not judged: no count from day 14 to day 60 after it (15/10 to 30/11/2014).
// Neither is ever dried off, so both are in milk at every recording. No count falls on days 0
// to 4 in milk or within the first 30 days (the heifer's first is on day 228), so no fresh count
// and no heifer first-test code is read.
class ExportedHerd : public ExportHerd {
protected:
    void SetUp() override
    {
        animal(1001, "B1", date(2009, 1, 1));
        animal(1002, "B1", date(2011, 1, 1));
        for (const vb::Date d : {date(2012, 1, 1), date(2013, 1, 1), date(2015, 3, 15)})
            calving(1001, d);
        calving(1002, date(2013, 6, 1));
        const vb::Date r3 = date(2014, 1, 15), r2 = date(2014, 7, 15), r1 = date(2015, 5, 15);
        recording(1001, r3, 250);
        recording(1001, r2, 150);
        recording(1001, r1, 150);
        recording(1002, r3, 100);
        recording(1002, r2, 300);
        recording(1002, r1, 300);
        mastitis(1001, date(2014, 7, 1));
        mastitis(1002, date(2014, 10, 1));
        outputPath = dir.path(QStringLiteral("Herd.CSV"));
    }

    bool runExport(const analysis::ProgressCaption &step = {}, const analysis::ProgressCaption &group = {})
    {
        vb::Date end = date(2015, 6, 30);
        QString stockType = QStringLiteral("B1");
        return analysis::ExportMastitisRatesCSV(end, stockType, outputPath, 6, step, group);
    }

    QString outputPath;
};

} // namespace

// The expected file, cell by cell (cells run Q6, Q5 ... Q1):
//   Quarter Dates: the six quarter ends. No. Recordings: R1 in Q6, R2 in Q3, R3 in Q1.
//   Cell codes. R3 is each lactation's first count: no code; over 200: the cow (250).
//     R2: cow 250 -> 150 is a recovery (counted nowhere); heifer 100 -> 300 a new infection
//     (LIMI and COLIMI), over 200. R1: the cow's first count of lactation 3, no code; heifer
//     300 -> 300 chronic, over 200. No dry-period codes anywhere ("0.0" where recorded).
//   All Milking Animals: BMSCC (250+100)/2 = 175 in Q1, (150+300)/2 = 225 in Q3 and Q6;
//     % chronic 0/2, 0/2, 1/2 = 50.0; % >200K 1/2 = 50.0 at each; new IMI 0/0, 1/1 = 100.0, 0/0.
//     Cow-days of calved animals (c1): twice the quarter's days; cases: one in Q3, one in Q4.
//     CMIR 100 x 1 / (184/365) = 198.4 -> 198 (Q3), 100 x 1 / (182/365) = 200.5 -> 201 (Q4),
//     one quarter each, so quarter and cow CMIR agree; elsewhere "0".
//     Lactating origin 365 x 12 x 1 / c5 with c5 the in-milk cow-days after day 30 and each case
//     the first after day 30 of its lactation: 4380/184 = 23.80 (Q3), 4380/182 = 24.07 (Q4),
//     else "0.00". Dry origin: a calving only in Q5, whose 30 days ran by 14/04/2015, without a
//     case in them (12 x 0/1 = "0.00"), elsewhere no calving, "0".
//     Cure rates: the R2 row (cured first case) counts in Q3 to Q6 (15/07/2015 is after the end);
//     the heifer's unjudged case is left out of the R1 row, which then holds no first case:
//     1/1 = 100 in Q6, Q5, Q4 and Q3, none in Q2 and Q1. (Q6 read 1/2 = 50 while an unjudged
//     case counted as a failure.)
//     Calved: the cow's 15/03/2015 calving in Q5.
//   All Cows (the cow alone): BMSCC 250, 150, 150; over 200 only at R3 (100.0); no new IMI, no
//     chronic. One case in Q3: 36500/92 = 396.7 -> 397; lactating origin 4380/92 = 47.61; cure
//     100 from Q3 to Q6. Calved as above.
//   All Heifers (the heifer alone): BMSCC 100, 300, 300; chronic 1/1 = 100.0 in Q6; over 200 in
//     Q3 and Q6; new IMI 1/1 in Q3. One case in Q4: 36500/91 = 401.1 -> 401, 4380/91 = 48.13;
//     no calving in the window: dry origin "0" and No. Calved 0. Her one case is not judged, so
//     the group has no first case and every cure cell is empty (Q6 read 0/1 = 0 while an
//     unjudged case counted as a failure).
TEST_F(ExportedHerd, WritesTheHandWorkedFile)
{
    ASSERT_TRUE(runExport());
    EXPECT_EQ(readFile(outputPath), readFile(testsupport::dataPath(QStringLiteral("export/TwoCowHerd.CSV"))));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(db().queryDefExists(QStringLiteral("TEMP_CSV_EXPORT_ANI_QPC1")));
}

TEST_F(ExportedHerd, ShowsProgressInBothLabels)
{
    QStringList steps, groups;
    ASSERT_TRUE(runExport([&](const QString &t) { steps << t; }, [&](const QString &t) { groups << t; }));
    EXPECT_EQ(steps.first(), QStringLiteral("Loading Animals"));
    EXPECT_TRUE(steps.contains(QStringLiteral("Processing Rates 1 of 3 (33.3%)")));
    EXPECT_TRUE(steps.contains(QStringLiteral("Processing Quarters 6 of 6 (100.0%)")));
    EXPECT_EQ(steps.last(), QStringLiteral("Writing Calving Data to File"));
    EXPECT_EQ(groups.first(), QStringLiteral("for All Milking Animals"));
    EXPECT_EQ(groups.last(), QStringLiteral("for All Heifers"));
}

// A whole copy of the file left beside it by an Output stopped just before the copy took its place
// ("Herd.CSV.jvrplq-copy-XXXXXX", the program's mark) goes with the next Output of that file; one
// that may be being written now stays, and so does the user's own copy of an earlier Output, however
// old, whatever its six letters.
TEST_F(ExportedHerd, ACopyLeftByAStoppedOutputGoesWithTheNextOutput)
{
    for (const auto &[name, minutesOld] : {std::pair{"Herd.CSV.jvrplq-copy-qWeRtY", 60}, std::pair{"Herd.CSV.jvrplq-copy-aSdFgH", 1},
                                           std::pair{"Herd.CSV.backup", 60 * 48}, std::pair{"Herd.CSV.zXcVbN", 60}}) {
        QFile left(dir.write(QLatin1String(name), "the figures of a stopped Output\r\n"));
        ASSERT_TRUE(left.open(QIODevice::Append));
        ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(runExport());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Herd.CSV*")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Herd.CSV"), QStringLiteral("Herd.CSV.backup"),
                           QStringLiteral("Herd.CSV.jvrplq-copy-aSdFgH"), QStringLiteral("Herd.CSV.zXcVbN")}));
}

// A failure in the third group: the user is told, the dataset stays open, and the chosen file is
// as it was: an earlier file of that name unchanged, else none; nothing else is left beside it.
TEST_F(ExportedHerd, AFailureLeavesTheChosenFileAsItWas)
{
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier);
        QFile::remove(outputPath);
        if (earlier)
            dir.write(QStringLiteral("Herd.CSV"), "last quarter's figures\r\n");
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        int calvingSteps = 0;
        const auto step = [&calvingSteps](const QString &text) {
            if (text == QLatin1String("Reading Calving Records") && ++calvingSteps == 3)
                throw vb::VbError(3078, QStringLiteral("DAO.Database"), QStringLiteral("Table not found"));
        };
        EXPECT_FALSE(runExport(step));
        if (earlier)
            EXPECT_EQ(readFile(outputPath), QByteArray("last quarter's figures\r\n"));
        else
            EXPECT_FALSE(QFile::exists(outputPath));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("Herd.CSV")).size(), earlier ? 1 : 0);
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Export failed......\r\nError: 3078: Table not found"));
        EXPECT_EQ(messages->shown()[0].buttons, 16);
        EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
        ASSERT_TRUE(program->g->DBDll && program->g->DBDll->isOpen());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), 2);
    }
}

// The disk of the dataset full while the export works in it: the user hears of the dataset's file
// and the system's reason, not of the statement that met it; the dataset and an earlier file are
// as they were.
TEST_F(ExportedHerd, AFullDiskUnderTheDatasetIsNamedAndChangesNothing)
{
    dir.write(QStringLiteral("Herd.CSV"), "last quarter's figures\r\n");
    const QString viewsBefore = db().scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master")).toString();
    {
        testsupport::FullDisk disk;
        EXPECT_FALSE(runExport());
        EXPECT_GT(disk.refusedWrites(), 0);
    }
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("Export failed......\r\nError: 3026: The disk holding '%1' is full (No space left on device)")
                  .arg(QDir::toNativeSeparators(db().path())));
    EXPECT_EQ(readFile(outputPath), QByteArray("last quarter's figures\r\n"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master")).toString(), viewsBefore);
}

// A library class that cannot be created: the loader tells the user, the export goes on to its
// first use of the object and fails there, and no file is put in place.
TEST_F(ExportedHerd, AClassThatCannotBeLoadedFailsAtItsFirstUse)
{
    for (const char *className : {"clsAniSelectSQL", "clsLWRSReports"}) {
        auto registry = app::createProgramLibraryClasses();
        registry->add(QStringLiteral("VeyAnimals.dll"), QString::fromLatin1(className), [] { return nullptr; });
        const auto previous = app::setLibraryClassHost(registry);
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        EXPECT_FALSE(runExport()) << className;
        app::setLibraryClassHost(previous);
        EXPECT_FALSE(QFile::exists(outputPath)) << className;
        ASSERT_GE(messages->shown().size(), 2u) << className;
        EXPECT_TRUE(messages->shown().front().prompt.startsWith(QStringLiteral("COULD NOT LOAD DLL CLASS"))) << className;
        EXPECT_TRUE(messages->shown().back().prompt.startsWith(QStringLiteral("Export failed......\r\nError: 91: ")))
            << className;
    }
}

// An output file that cannot be opened fails the export before anything is written: one in a
// folder that is missing, and one this account may not write or that is another account's in a
// folder open to every account (with the sticky bit or without), where the copy renamed over it
// would replace it and make it this account's. Root, which may write any file, gives the file to
// another account; any other account stands a read-only file of its own in for one.
TEST_F(ExportedHerd, AFileThatCannotBeOpenedFailsBeforeAnythingIsWritten)
{
    const bool root = ::geteuid() == 0;
    const auto othersFile = [this, root](const QString &folder, unsigned folderMode) {
        const QString file = dir.write(folder + QStringLiteral("/Herd.CSV"), "another account's figures\r\n");
        EXPECT_EQ(::chmod(QFile::encodeName(dir.path(folder)).constData(), folderMode), 0);
        if (root)
            EXPECT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        else
            EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        return file;
    };
    const QString inOpenFolder = othersFile(QStringLiteral("open"), 0777);
    const QString inStickyFolder = othersFile(QStringLiteral("sticky"), 01777);
    const QString othersWhy = root ? QStringLiteral("it belongs to another account, '%1', and would become this account's")
                                         .arg(QFileInfo(inOpenFolder).owner())
                                   : QStringLiteral("it is not writable by this account: Permission denied");
    // Another account's link at the name, to this account's private file or to none, in a folder
    // other accounts may write: followed, the copy would take that file's place or make one where
    // the link leads. Root gives the link to another account; others cannot make one.
    const QString secret = dir.write(QStringLiteral("private/secret.csv"), "this account's alone\r\n");
    EXPECT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("private"))).constData(), 0700), 0);
    const auto othersLink = [this](const QString &name, const QString &to) {
        const QString link = dir.path(name);
        EXPECT_TRUE(QFile::link(to, link));
        EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        return link;
    };
    const QString linkWhy = QStringLiteral("it is a link that belongs to another account, '%1', and the program follows "
                                           "no such link")
                                .arg(QFileInfo(inOpenFolder).owner());
    const struct {
        const char *name;
        QString path;
        QString why; // between the brackets after "cannot be written"
        bool needsRoot = false;
    } cases[] = {
        {"in a missing folder", dir.path(QStringLiteral("missing/Herd.CSV")), QStringLiteral("No such file or directory")},
        {"another account's in a folder open to all", inOpenFolder, othersWhy},
        {"another account's in a sticky folder open to all", inStickyFolder, othersWhy},
        {"another account's link in a folder open to all", root ? othersLink(QStringLiteral("open/link.csv"), secret) : QString(),
         linkWhy, true},
        {"another account's link in a sticky folder", root ? othersLink(QStringLiteral("sticky/link.csv"), secret) : QString(),
         linkWhy, true},
        {"another account's link to no file", root ? othersLink(QStringLiteral("sticky/nowhere.csv"), dir.path(QStringLiteral("private/made.csv"))) : QString(),
         linkWhy, true},
    };
    const QByteArray secretBefore = readFile(secret);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        messages->clear();
        outputPath = c.path;
        const QFileInfo folder(QFileInfo(c.path).absolutePath());
        const QStringList beside = QDir(folder.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const bool earlier = QFile::exists(c.path);
        const QByteArray before = earlier ? readFile(c.path) : QByteArray();
        const uint owner = QFileInfo(c.path).ownerId();
        EXPECT_FALSE(runExport());
        const QString said = messages->shown().size() == 1u ? messages->shown()[0].prompt : QString();
        EXPECT_EQ(said, QStringLiteral("Export failed......\r\nError: 75: Path/File access error: '%1' cannot be written (%2)")
                            .arg(QDir::toNativeSeparators(c.path), c.why));
        EXPECT_EQ(QFile::exists(c.path), earlier);
        if (earlier) {
            EXPECT_EQ(readFile(c.path), before);
            EXPECT_EQ(QFileInfo(c.path).ownerId(), owner);
        }
        EXPECT_EQ(QDir(folder.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), beside)
            << "nothing left beside it";
        EXPECT_EQ(readFile(secret), secretBefore);
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("private/made.csv"))));
    }
}

// The lines are written beside the target and renamed over it: a folder or a pipe of that name
// would be replaced by a plain file. Each is refused by name and stays what it was.
TEST_F(ExportedHerd, ATargetThatIsNoPlainFileIsLeftAsItIs)
{
    const QString pipe = dir.path(QStringLiteral("pipe.CSV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.path(QStringLiteral("folder.CSV"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &target : {pipe, folder}) {
        SCOPED_TRACE(target.toStdString());
        messages->clear();
        outputPath = target;
        EXPECT_FALSE(runExport());
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_TRUE(messages->shown()[0].prompt.contains(QDir::toNativeSeparators(target) +
                                                         QStringLiteral("' is not a plain file")))
            << messages->shown()[0].prompt.toStdString();
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before)
        << "nothing left beside them";
}

// A disk that cannot take the file (a small file system filled to the brim, where this test may
// make one): the export fails with the system's reason, and the earlier file stays whole.
TEST_F(ExportedHerd, AFullDiskUnderTheFileIsNamedAndKeepsTheEarlierFile)
{
    const QString folder = dir.path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be made here";
    const std::unique_ptr<const QString, void (*)(const QString *)> unmount(
        &folder, [](const QString *path) { ::umount2(QFile::encodeName(*path).constData(), MNT_DETACH); });
    outputPath = folder + QStringLiteral("/Herd.CSV");
    {
        QFile earlier(outputPath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("last quarter's figures\r\n");
        earlier.close();
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    EXPECT_FALSE(runExport());
    const QByteArray kept = readFile(outputPath);
    const QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(kept, QByteArray("last quarter's figures\r\n"));
    EXPECT_EQ(left, QStringList({QStringLiteral("Herd.CSV"), QStringLiteral("filler")}));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Export failed......\r\nError: 57: ")));
    EXPECT_TRUE(messages->shown()[0].prompt.contains(outputPath)) << messages->shown()[0].prompt.toStdString();
    EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("No space left"))) << messages->shown()[0].prompt.toStdString();
}

} // namespace mastitis_rates_export_tests
