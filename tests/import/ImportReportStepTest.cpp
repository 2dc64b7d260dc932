// The end of a committed run: feed records of a feeding file, and the report each mode ends with.
#include "ImportLogFixture.h"

#include "appcore/CShowProgress.h"
#include "import/CImportFile.h"
#include "import/FeedRecordsImport.h"
#include "import/ImportLogFiles.h"
#include "import/ImportReportStep.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using ImportReportStepTest = ImportLogFixture;

// Batches keyed 1..n, each with one group numbered 100 + its key and one feed line.
import::FeedBatches batches(int count)
{
    import::FeedBatches result;
    for (int key = 1; key <= count; ++key) {
        import::FeedBatch batch;
        // batches(3) yields groups 101, 102 and 103. The recorder reads the number back, so a test
        // can tell which batches ran and in what order.
        batch.groups.add(100 + key, vb::Variant());
        // The recorder counts this row and does not read its values; a second row in a batch would
        // fail its size check.
        batch.feeds.push_back(vey::ValueArray{7, "F", vb::Date{45000}, 12.5, 30, "Silage", 5, "B1", 1});
        result.add(key, std::move(batch));
    }
    return result;
}

// Records each call of the group-feed writer by the group number it was given.
struct GroupFeedRecorder {
    QList<int> groups;
    QList<import::GroupFeedCall> calls;
    // 0 means no failure: the groups made by batches() start at 101, so none equals it.
    int failOnGroup = 0;

    import::AddGroupFeedFunction function()
    {
        // The function keeps a pointer to this recorder, not a copy, so the recorder must stay
        // alive and in place for as long as the function can be called.
        return [this](const vb::Dictionary<> &batchGroups, const std::vector<vey::ValueArray> &feeds,
                      const import::GroupFeedCall &call) {
            const int group = batchGroups.keys().front().toLong();
            // The throw comes before the group is noted, so a group that fails leaves no entry in
            // either list.
            if (group == failOnGroup)
                throw vb::VbError(3022, QStringLiteral("AddGroupFeed"), QStringLiteral("duplicate"));
            EXPECT_EQ(feeds.size(), 1u);
            groups << group;
            calls << call;
        };
    }
};

// Drives the step with none, one and three batches and reads its progress from the importer's own
// signals, as no relay is attached: one start signal with the total, then one update per batch
// with its number and percentage.
TEST_F(ImportReportStepTest, FeedRecordsOfAFeedingFile)
{
    const struct {
        int batches;
        // The percentage is the batch number over the total, rounded to one decimal: 1 of 3 gives
        // 33.3 and 2 of 3 gives 66.7. The float comparison below allows only a tiny difference, so
        // an unrounded 66.667 would fail.
        QList<float> percents;
    } cases[] = {{0, {}}, {1, {100.0f}}, {3, {33.3f, 66.7f, 100.0f}}};
    for (const auto &c : cases) {
        GroupFeedRecorder recorder;
        import::setAddGroupFeed(recorder.function());
        import::CImportFile importer;
        importer.Init(40);
        QSignalSpy started(&importer, &import::CImportFile::ReadingFile);
        QSignalSpy updated(&importer, &import::CImportFile::ReadingFileUpdated);
        import::CreateFeedRecords(importer, batches(c.batches));

        // This holds for no batches too: the start is still signalled, with a total of 0. The
        // assert guards the at(0) reads below.
        ASSERT_EQ(started.count(), 1);
        EXPECT_EQ(started.at(0).at(0).toInt(), c.batches);
        EXPECT_EQ(started.at(0).at(1).toString(), QStringLiteral("Creating Feed Records"));
        // Stops the test on a mismatch, so the loop cannot index past the end of percents.
        ASSERT_EQ(updated.count(), c.percents.size());
        for (int i = 0; i < updated.count(); ++i) {
            EXPECT_EQ(updated.at(i).at(0).toInt(), i + 1);
            EXPECT_EQ(updated.at(i).at(1).toString(), QStringLiteral("Creating Feed Records"));
            EXPECT_FLOAT_EQ(updated.at(i).at(2).toFloat(), c.percents[i]);
        }
        QList<int> expectedGroups;
        for (int key = 1; key <= c.batches; ++key)
            expectedGroups << 100 + key;
        EXPECT_EQ(recorder.groups, expectedGroups);
        for (const import::GroupFeedCall &call : recorder.calls) {
            EXPECT_TRUE(call.noLock); // the run holds the CONTROL lock
            EXPECT_EQ(call.groupUsageNo, 0);
            EXPECT_TRUE(call.season);
            EXPECT_FALSE(call.fixedLength);
        }
    }
}

TEST_F(ImportReportStepTest, FeedRecordsThroughAnAttachedRelay)
{
    GroupFeedRecorder recorder;
    import::setAddGroupFeed(recorder.function());
    // Declared before the importer, so it outlives the pointer the importer is given.
    app::CShowProgress relay;
    // Both signals write to this one list, so comparing it also proves that the start came before
    // the updates.
    QStringList shown;
    QObject::connect(&relay, &app::CShowProgress::StartProgress,
                     [&](const QString &d, std::int32_t lo, std::int32_t hi) {
                         shown << QStringLiteral("start %1 %2 %3").arg(d).arg(lo).arg(hi);
                     });
    QObject::connect(&relay, &app::CShowProgress::UpdateProgress,
                     [&](std::int32_t v, const QString &d) { shown << QStringLiteral("update %1 %2").arg(v).arg(d); });
    import::CImportFile importer;
    importer.Init(40);
    importer.setShowProgress(&relay);
    QSignalSpy started(&importer, &import::CImportFile::ReadingFile);
    QSignalSpy updated(&importer, &import::CImportFile::ReadingFileUpdated);
    import::CreateFeedRecords(importer, batches(2));

    EXPECT_EQ(shown, (QStringList{"start Creating Feed Records 0 2", "update 1 Creating Feed Records",
                                  "update 2 Creating Feed Records"}));
    // Neither count can be negative, so a sum of 0 means both signals stayed silent: an attached
    // relay gets the progress in place of the importer's own signals, not as well as them.
    EXPECT_EQ(started.count() + updated.count(), 0);
    EXPECT_EQ(recorder.groups, (QList<int>{101, 102}));
}

// No recorder is installed in this test. For the other modes the absent start signal shows that
// the step ended before announcing anything; mode 40 must instead get as far as the writer and
// fail there.
TEST_F(ImportReportStepTest, FeedRecordsOnlyInTheFeedingMode)
{
    // The herd writer: any mode but 40 never reaches it; 40 does, and it needs an open dataset.
    for (const std::int32_t mode : {3, 10, 39, 41, 1006}) {
        import::CImportFile importer;
        importer.Init(mode);
        QSignalSpy started(&importer, &import::CImportFile::ReadingFile);
        import::CreateFeedRecords(importer, batches(2));
        EXPECT_EQ(started.count(), 0) << mode;
    }
    import::CImportFile feeding;
    feeding.Init(40);
    try {
        import::CreateFeedRecords(feeding, batches(1));
        ADD_FAILURE() << "no error raised";
    } catch (const vb::VbError &error) {
        EXPECT_EQ(error.number(), 91) << error.description().toStdString();
    }
}

// Of three batches the second fails: 101 is recorded, 102 raises, and 103 is never tried. The
// writer's own error number reaches the caller, so the step neither swallows nor replaces it.
TEST_F(ImportReportStepTest, FailingBatchEndsTheStepAfterTheEarlierOnes)
{
    GroupFeedRecorder recorder;
    recorder.failOnGroup = 102;
    import::setAddGroupFeed(recorder.function());
    import::CImportFile importer;
    importer.Init(40);
    EXPECT_EQ(testsupport::errorNumberOf([&] { import::CreateFeedRecords(importer, batches(3)); }), 3022);
    EXPECT_EQ(recorder.groups, QList<int>{101});
}

TEST_F(ImportReportStepTest, EachModeTakesItsReport)
{
    import::RejectedEvents events;
    events.add(0, QStringLiteral("Read"));
    const struct {
        std::int32_t mode;
        const char *report; // "summary", "reader", "payroll", "mobile" or "" for none
    } cases[] = {{3, "summary"}, {10, "summary"}, {18, "summary"}, {40, "reader"}, {1006, "payroll"},
                 {31, "mobile"}, {33, "mobile"},  {1, ""},         {16, ""},       {27, ""},
                 {34, ""}};
    for (const auto &c : cases) {
        const QString expected = QString::fromLatin1(c.report);
        QStringList reports;
        import::setImportSummary([&](import::CImportFile &, const import::EndOfRunValues &values) {
            reports << QStringLiteral("summary");
            EXPECT_EQ(values.lngTotRecordings, 12);
        });
        import::CImportFile importer;
        importer.Init(c.mode);
        importer.ErrorLogDirectory.clear();
        // A marker that shows afterwards whether the report replaced the notes or left them alone.
        importer.SuppressedMessages = QStringLiteral("EARLIER");
        import::EndOfRunValues values;
        values.dicRejectedEvents = &events;
        values.lngTotRecordings = 12;
        values.writeReaderLog = [&] {
            reports << QStringLiteral("reader");
            return QStringLiteral("|Digistar log written");
        };
        import::ReportEndOfRun(importer, values);

        // These two reports have no callback to note them, so the log file name left on the
        // importer is the evidence: with "Employee" in it the payroll log, otherwise a mobile one.
        if (!importer.ErrorLogFileName().isEmpty())
            reports << (importer.ErrorLogFileName().contains(QStringLiteral("Employee")) ? QStringLiteral("payroll")
                                                                                        : QStringLiteral("mobile"));
        // Comparing whole lists also catches a mode that makes two reports.
        EXPECT_EQ(reports, expected.isEmpty() ? QStringList{} : QStringList{expected}) << c.mode;
        // Only the reader's log replaces the notes; the logs of the import object keep them.
        const bool readerLog = expected == QLatin1String("reader");
        EXPECT_EQ(importer.SuppressedMessages, readerLog ? QStringLiteral("|Digistar log written") : QStringLiteral("EARLIER"))
            << c.mode;
    }
    EXPECT_EQ(viewer->opened().size(), 1); // the employee-hours log; the mobile logs are never shown
    EXPECT_TRUE(messages->shown().empty());
}

// This test installs no summary and passes empty values, so each mode meets the absence of the one
// part it needs. The error's source must name that part, so that whoever sets up a run can tell
// what to supply.
TEST_F(ImportReportStepTest, MissingCollaboratorsAreNamed)
{
    const struct {
        std::int32_t mode;
        long number;
        const char *name;
    } cases[] = {{3, 438, "ImportSummary"}, {10, 438, "ImportSummary"}, {40, 91, "WriteLogFile"}};
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Init(c.mode);
        try {
            import::ReportEndOfRun(importer, {});
            ADD_FAILURE() << c.mode;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number) << c.mode;
            EXPECT_TRUE(error.source().contains(QString::fromLatin1(c.name))) << c.mode;
        }
    }
}

TEST_F(ImportReportStepTest, LogThatCannotBeWrittenIsReportedNotRaised)
{
    import::RejectedEvents events;
    events.add(-1, QStringLiteral("Read"));
    for (const bool suppressed : {false, true}) {
        // The message service is shared by both passes; without this the box shown in the first
        // would still be there in the second.
        messages->clear();
        import::CImportFile importer;
        importer.Init(1006);
        importer.ErrorLogDirectory = program.path(QStringLiteral("Logs"));
        importer.setErrorLogFileName(QStringLiteral("Taken"));
        // A path that is already a folder cannot be opened as a file, so the write fails whatever
        // rights the test runs with.
        QDir().mkpath(program.path(QStringLiteral("Logs/Taken.LOG"))); // a folder in the log's place
        importer.SuppressMessages = suppressed;
        import::EndOfRunValues values;
        values.dicRejectedEvents = &events;
        EXPECT_NO_THROW(import::ReportEndOfRun(importer, values));

        if (suppressed) {
            EXPECT_TRUE(messages->shown().empty());
            EXPECT_TRUE(importer.SuppressedMessages.startsWith(QStringLiteral("|Error Log not created: '")))
                << importer.SuppressedMessages.toStdString();
        } else {
            ASSERT_EQ(messages->shown().size(), 1u);
            EXPECT_TRUE(messages->shown()[0].prompt.contains(QStringLiteral("Taken.LOG")));
            EXPECT_EQ(messages->shown()[0].buttons, vey::mb::Exclamation);
            EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
            // The failure is told once, by a box or by a note, not by both.
            EXPECT_TRUE(importer.SuppressedMessages.isEmpty());
        }
    }
    EXPECT_TRUE(viewer->opened().isEmpty());
}

} // namespace
