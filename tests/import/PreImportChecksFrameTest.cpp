// The frame of the pre-import checks: which sections a load announces with which numbers, the
// early stop of modes 14 and 24, a progress relay, and the run's stage.
#include "PreImportChecksFixture.h"

#include "import/ProgramStages.h"

namespace {

using importtest::PreImportChecksFixture;

// Here the checks run as a whole, so a test has to allow for a run that ends at the animal checks
// with error 438.
class PreImportChecksFrameTest : public PreImportChecksFixture {
protected:
    // The announced sections equal the expected ones; where the checks stopped at a section this
    // build lacks (the animal checks), the ones before it.
    void expectSections(const QStringList &expected, bool stopped)
    {
        // Starts at the full length, so a run that was not stopped must match the entire list.
        qsizetype reached = expected.size();
        if (stopped)
            for (qsizetype i = 0; i < expected.size(); ++i)
                if (expected[i].contains(QLatin1String("Checking Animals"))) {
                    reached = i;
                    break;
                }
        // For a stopped full load the cut falls at index 9, leaving the nine sections up to
        // "Checking Events". The section that raised the error is not expected, as it was never
        // announced.
        EXPECT_EQ(sections(), expected.mid(0, reached));
    }
};

// The percentage is the step number over 14, for example 4 / 14 = 28.6.
const QStringList kFullLoad = {
    "1 Checking Reference Animals 7.1", "2 Loading Groups 14.3",      "3 Loading Customers 21.4",
    "4 Updating Eartags 28.6",          "5 Checking Animal Sex 35.7", "6 Checking File Data 42.9",
    "7 Calculating Import Dates 50.0",  "8 Screening Animals 57.1",   "9 Checking Events 64.3",
    "10 Checking Animals 71.4",         "11 Matching Animals 78.6",   "12 Checking Births 85.7",
    "13 Sorting Recordings 92.9",       "14 Pre-Import Check Complete 100.0"};

// Skipped sections are not treated alike. Groups, customers and ear tags go unannounced but still
// use up steps 2 to 4, while the sex check uses none, so file data is step 5 here instead of 6.
// The divisor stays 14, which is why the load ends at step 13 with 92.9.
const QStringList kReducedLoad = {
    "1 Checking Reference Animals 7.1", "5 Checking File Data 35.7", "6 Calculating Import Dates 42.9",
    "7 Screening Animals 50.0",         "8 Checking Events 57.1",    "9 Checking Animals 64.3",
    "10 Matching Animals 71.4",         "11 Checking Births 78.6",   "12 Sorting Recordings 85.7",
    "13 Pre-Import Check Complete 92.9"};

TEST_F(PreImportChecksFrameTest, SectionsOfEachLoad)
{
    const struct {
        const char *name;
        std::int32_t mode;
        bool recordingsLoad;
        // Held by reference, which works because both lists are constants that outlive the test.
        const QStringList &expected;
    } cases[] = {
        {"full JVR load", 3, false, kFullLoad},
        {"recordings load", 3, true, kReducedLoad},
        {"merge without births", 10, false, kReducedLoad},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        importer.Init(c.mode);
        importer.setRecordingsLoad(c.recordingsLoad);
        animal(QStringLiteral("UK1"), QStringLiteral("F"), 1);
        const bool stopped = runChecks();
        // Stops the test here when nothing was recorded, since first() must not be called on an
        // empty list.
        ASSERT_FALSE(events.isEmpty());
        // The announced total is 14 for the reduced loads too, although they show fewer sections.
        EXPECT_EQ(events.first(), QStringLiteral("check 14 Pre-Import Checks"));
        expectSections(c.expected, stopped);
        // The next case creates UK1 again, so the animals of this one have to go.
        importer.ImportAnimals()->Animals.Clear();
    }
}

TEST_F(PreImportChecksFrameTest, RelayGetsNoSectionsButTheQualityEvents)
{
    app::CShowProgress relay;
    // With a relay set, progress is no longer signalled by the importer itself, so neither the
    // opening line nor a section reaches events. The relay is held by pointer and has to live
    // through runChecks.
    importer.setShowProgress(&relay);
    animal(QStringLiteral("UK1"), QStringLiteral("F"), 1);
    animal(QStringLiteral("UK2"), QStringLiteral("F"), 2);
    const bool stopped = runChecks();
    EXPECT_TRUE(sections().isEmpty());
    EXPECT_FALSE(events.join(QLatin1Char('\n')).contains(QLatin1String("check ")));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), QStringLiteral("quality started 2"));
    // Quality progress and the final results come from the animal checks onwards, so they are
    // expected just when the run got that far.
    if (!stopped) {
        EXPECT_TRUE(events.contains(QStringLiteral("quality 2 100")));
        EXPECT_TRUE(events.last().endsWith(QLatin1String(" 1"))) << events.last().toStdString();
    }
}

TEST_F(PreImportChecksFrameTest, Mode24StopsEarly)
{
    importer.Init(24);
    animal(QStringLiteral("A"));
    animal(QStringLiteral("B")).LSDeleteInd = QStringLiteral("X");
    // Not linked to the herd, so this animal is excluded and its tag must keep the hyphens, unlike
    // the tag of D.
    animal(QStringLiteral("C")).setEarTag(QStringLiteral("UK-123-456-789-01"));
    veyanimals::CLivestock &linked = animal(QStringLiteral("D"));
    linked.LSIDNo = 12;
    linked.setEarTag(QStringLiteral("UK-123-456-789-02"));
    // False means the checks ended by themselves, before a section that could raise error 438.
    EXPECT_FALSE(runChecks());
    for (const char *key : {"A", "B", "C"})
        EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QLatin1String(key)).LSDeleteInd, QStringLiteral("X")) << key;
    EXPECT_EQ(linked.LSDeleteInd, QString());
    // The total covers all four animals, the excluded ones included.
    EXPECT_EQ(arguments.animals, 4);
    EXPECT_EQ(events, QStringList{QStringLiteral("check 14 Pre-Import Checks")});
    // The ear-tag checks ran on the linked animal only.
    EXPECT_EQ(linked.EarTag(), QStringLiteral("UK123456789 02"));
    EXPECT_EQ(importer.ImportAnimals()->Animals.Item(QStringLiteral("C")).EarTag(),
              QStringLiteral("UK-123-456-789-01"));
}

TEST_F(PreImportChecksFrameTest, StageMakesWhatTheReaderLeftOut)
{
    // Mode 14 also stops early, so the stage can return True without reaching the animal checks.
    importer.Init(14);
    animal(QStringLiteral("A"));
    import::ImportRunData run;
    EXPECT_TRUE(import::PreImportChecksStage(importer, run));
    // This run data was made without CheckArguments, so these four objects are there because the
    // stage created them.
    EXPECT_TRUE(run.dicStageOne && run.dicStageTwo && run.lastWeighing && run.lastEventDates);
    EXPECT_EQ(run.lngTotAnimals, 1);
}

} // namespace
