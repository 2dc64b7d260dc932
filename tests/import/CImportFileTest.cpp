// The import object's set-up: modes and tags, settings with side effects, defaults, its file
// dialog and the progress relay.
#include "import/ImportFileChoice.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/ProgramObjects.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Exercises the import object and its helpers without running an import: what a mode number
// selects, which settings change others, what a new object starts with, and how progress is worked
// out. File dialogs are answered by a scripted service, which the fixture installs for the whole
// program before each test. Answers are queued on it before GetImportFile asks, and the requests
// it recorded are read afterwards.
class CImportFileTest : public ::testing::Test {
protected:
    void SetUp() override { vey::setFileDialogService(dialogs); }
    // The service is program-wide, so a fresh one takes its place and no queued answer reaches a
    // later test.
    void TearDown() override { vey::setFileDialogService(std::make_shared<vey::ScriptedFileDialogService>()); }

    // The importer reads program-wide state such as g_dtmToday, so these objects have to exist
    // before one is built.
    vey::ScopedProgramObjects programObjects;
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
};

TEST_F(CImportFileTest, InitSetsModeAndTag)
{
    // Numbers without a tag of their own, such as 45 and 2000, fall back to "Generic" instead of
    // failing.
    const struct {
        std::int32_t mode;
        const char *tag;
    } cases[] = {{3, "JVR"},         {10, "Events CSV"},   {1001, "Veyro"},        {99, "Generic"},
                 {45, "Generic"},    {2000, "Generic"},    {20, "Generic"},        {1, "Generic"},
                 {27, "Iconix Series"}, {11, "Events from Treatment/Observation"}, {16, "ICBF"}, {44, "Agrinet"}};
    for (const auto &c : cases) {
        import::CImportFile importer;
        // The tag stays empty until Init, although a new object already reports a type of 3.
        EXPECT_TRUE(importer.ImportTag().isEmpty());
        importer.Init(c.mode);
        EXPECT_EQ(importer.ImportType(), c.mode);
        EXPECT_EQ(importer.ImportTag(), QString::fromUtf8(c.tag)) << c.mode;
    }
}

TEST_F(CImportFileTest, ModesShareTheQuarnelDialogAndOwnStepCounts)
{
    // Modes 1, 2 and 20 all lead to dialog 7, but only 20 has a step count among them; -1 stands
    // for a mode that has none.
    const struct {
        std::int32_t mode;
        std::int32_t dialog;
        std::int32_t steps;
    } cases[] = {{1, 7, -1}, {2, 7, -1}, {20, 7, 14}, {3, 3, 11}, {10, 10, 8}, {45, 45, -1}, {1001, 1001, -1}};
    for (const auto &c : cases) {
        const import::ImportMode mode = import::ImportModeOf(c.mode);
        EXPECT_EQ(mode.dialogFileType, c.dialog) << c.mode;
        EXPECT_EQ(mode.progressSteps, c.steps) << c.mode;
    }
}

TEST_F(CImportFileTest, NewObjectDefaults)
{
    // Set before the importer is built, because ThisDate is taken from it at construction.
    vey::program().g->g_dtmToday = vb::Date{45000};
    import::CImportFile importer;
    EXPECT_EQ(importer.ImportType(), 3);
    EXPECT_EQ(importer.Enterprise, QStringLiteral("B1"));
    EXPECT_FALSE(importer.LivestockCreated());
    EXPECT_EQ(importer.LiveCowsInHerd(), 0);
    EXPECT_TRUE(importer.ErrorLogDirectory.endsWith(QStringLiteral("/ERROR")));
    EXPECT_EQ(importer.ThisDate, vb::Date{45000});
    EXPECT_TRUE(importer.MaintainNAIDOnAmend);
    EXPECT_FALSE(importer.bLinkEID2);
    EXPECT_TRUE(importer.HerdDetails().HerdName1.isEmpty());
}

TEST_F(CImportFileTest, LoadSettingsMoveAdvancedMatching)
{
    using Step = std::function<void(import::CImportFile &)>;
    // The steps run in order on one importer, as the outcome depends on the settings already made.
    // Switching Johne's off leaves advanced matching on while recordings are on, but with both off
    // it is cleared. Switching treatments off clears it even when it was set directly.
    const struct {
        const char *name;
        std::vector<Step> steps;
        bool advanced;
    } cases[] = {
        {"recordings on, johnes off", {[](auto &i) { i.setRecordingsLoad(true); }, [](auto &i) { i.setJohnesLoad(false); }}, true},
        {"johnes on, recordings off", {[](auto &i) { i.setJohnesLoad(true); }, [](auto &i) { i.setRecordingsLoad(false); }}, true},
        {"both off", {[](auto &i) { i.AdvancedAnimalMatching = true; }, [](auto &i) { i.setRecordingsLoad(false); }}, false},
        {"lwrs johnes", {[](auto &i) { i.setLWRSmJohnesLoad(true); }}, true},
        {"treatments off", {[](auto &i) { i.AdvancedAnimalMatching = true; }, [](auto &i) { i.setTreatmentsLoad(false); }}, false},
        {"weights on", {[](auto &i) { i.setWeightsLoad(true); }}, true},
    };
    for (const auto &c : cases) {
        import::CImportFile importer;
        for (const Step &step : c.steps)
            step(importer);
        EXPECT_EQ(importer.AdvancedAnimalMatching, c.advanced) << c.name;
    }

    import::CImportFile lwrs;
    // This setter switches on the ordinary Johne's load as well.
    lwrs.setLWRSmJohnesLoad(true);
    EXPECT_TRUE(lwrs.JohnesLoad());

    for (bool value : {true, false}) {
        import::CImportFile special;
        // Starts as true so that the reset shows: both values of the special setting clear it,
        // while the other three settings follow the value.
        special.LoadBulkTank = true;
        special.setSpecialRecordingsLoad(value);
        EXPECT_FALSE(special.LoadBulkTank);
        EXPECT_EQ(special.RecordingsLoad(), value);
        EXPECT_EQ(special.LoadPreviousRecordings, value);
        EXPECT_EQ(special.AdvancedAnimalMatching, value);
    }
}

TEST_F(CImportFileTest, ErrorLogFileNameLosesItsSlashes)
{
    import::CImportFile importer;
    // Both kinds of slash become underscores, so the name cannot point into another directory; the
    // dot stays.
    importer.setErrorLogFileName(QStringLiteral("Herd/2024\\May.x"));
    EXPECT_EQ(importer.ErrorLogFileName(), QStringLiteral("Herd_2024_May.x"));
}

TEST_F(CImportFileTest, GetImportFileUsesTheDialogOfItsMode)
{
    const struct {
        std::int32_t mode;
        const char *title;
    } cases[] = {{1, "Find Generic Import (Quarnel) File"},
                 {20, "Find Generic Import (Quarnel) File"},
                 {3, "Find JVR File"},
                 {10, "Find Event Data File"}};
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Init(c.mode);
        // The answer has to be queued first, since the scripted service replies as soon as the
        // dialog is asked for.
        dialogs->queueAnswer(QStringLiteral("/data/file.txt"));
        importer.GetImportFile(nullptr, QStringLiteral("/data"), {}, false, {});
        EXPECT_EQ(dialogs->requests().back().title, QString::fromLatin1(c.title));
        EXPECT_EQ(importer.ImportFile(), QStringLiteral("/data/file.txt"));
    }

    // Cancelled: empty. A mode without a dialog: refused, the file kept.
    import::CImportFile importer;
    importer.setImportFile(QStringLiteral("/old"));
    // No Init here, so the default mode 3 and its dialog are used. Cancelling does not keep the
    // earlier path but empties it.
    dialogs->queueCancel();
    importer.GetImportFile(nullptr, {}, {}, false, {});
    EXPECT_TRUE(importer.ImportFile().isEmpty());
    importer.Init(16);
    // Set again because the cancelled dialog emptied it; the refusal must come before the file is
    // touched.
    importer.setImportFile(QStringLiteral("/old"));
    EXPECT_THROW(importer.GetImportFile(nullptr, {}, {}, false, {}), vb::VbError);
    EXPECT_EQ(importer.ImportFile(), QStringLiteral("/old"));
}

TEST_F(CImportFileTest, ReadingFileRelayRaisesTheEvent)
{
    import::CImportFile importer;
    QSignalSpy spy(&importer, &import::CImportFile::ReadingFileUpdated);
    emit importer.ReadingFileUpdated(5, QStringLiteral("Validating File"), 12.5f);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 5);
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("Validating File"));
    EXPECT_FLOAT_EQ(spy[0][2].toFloat(), 12.5f);

    // Percentages are rounded to one decimal: 2 of 3 is 66.67 and gives 66.7. A total of 0 gives 0
    // instead of a division by zero.
    const struct {
        std::int32_t count, total;
        float percent;
    } cases[] = {{1, 3, 33.3f}, {2, 3, 66.7f}, {3, 3, 100.0f}, {0, 0, 0.0f}, {1, 8, 12.5f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(import::ProgressPercent(c.count, c.total), c.percent) << c.count << "/" << c.total;

    // Every step of a stage, halves and counts past the total included, reads as the "#0.0" text would.
    const auto formatted = [](std::int32_t count, std::int32_t total) {
        // The reference result: the quotient is taken in double, formatted as text and read back
        // as a float. ProgressPercent must match it exactly, not just nearly.
        return vb::formatNumber(static_cast<double>(count) / total * 100.0, QStringLiteral("#0.0")).toFloat();
    };
    // Totals such as 16 and 80 give exact halves at the second decimal, as 1 of 16 is 6.25. The
    // cap of 4100 keeps the largest totals from looping for ever longer, and the 2 added takes
    // small totals past 100 percent.
    for (std::int32_t total : {1, 2, 3, 7, 16, 80, 333, 2000, 4096, 174570, 2147483647})
        for (std::int32_t count = 0; count <= std::min(total, 4100) + 2; ++count)
            ASSERT_EQ(import::ProgressPercent(count, total), formatted(count, total)) << count << "/" << total;
    // Negative counts and totals must round alike too: 3 of -16 is -18.75, a half below zero.
    for (const auto &[count, total] : {std::pair{-1, 8}, {3, -16}, {2147483647, 2147483647}, {87285, 174570}})
        EXPECT_EQ(import::ProgressPercent(count, total), formatted(count, total)) << count << "/" << total;
}

} // namespace
