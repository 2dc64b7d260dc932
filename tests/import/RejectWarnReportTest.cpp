// The weigh-scale imports' report of rejected and doubtful lines and the question after it.
#include "ImportLogFixture.h"

#include "import/CImportFile.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/WeighNotes.h"

#include <QFile>
#include <QFileInfo>

using namespace import;
using namespace import::readers;

namespace {

// Runs ShowRejectWarnReport over hand-made import notes and checks the text file it writes, the
// boxes it shows, the viewer it opens and the answer it returns. SetUp prepares an importer and a
// run with four columns; a test then adds notes to the run's maps, calls show() and reads the
// result back through report() and the inherited messages and viewer. Notes and recorded messages
// build up within one test, so a test that moves to a second case clears them first. The last test
// needs no fixture and checks how a single note is stored and read back.
class RejectWarnReportTest : public ImportLogFixture {
protected:
    void SetUp() override
    {
        ImportLogFixture::SetUp();
        // The tests pair 25 with the GallagherSmartTSI report name, the default device of
        // report(), and 39 with TruTest3000.
        importer.Init(25);
        importer.ErrorLogDirectory = program.path(QStringLiteral("reports"));
        // The first string of each pair, in this order, makes up the heading line expected at the
        // top of the report.
        run.columns = {{QStringLiteral("TAG NUMBER"), QStringLiteral("0|I|0||")},
                       {QStringLiteral("ELECTRONIC ID"), QStringLiteral("1|I|0||")},
                       {QStringLiteral("LIVE WEIGHT"), QStringLiteral("2|E|12|ZZ|")},
                       {QStringLiteral("NOTES"), QStringLiteral("3|I|0||")}};
    }
    QString reportPath(const QString &device) const
    {
        return importer.ErrorLogDirectory + QLatin1Char('/') + device + QStringLiteral("_Reject_Warn.txt");
    }
    QString report(const QString &device = QStringLiteral("GallagherSmartTSI")) const
    {
        // Opened without text mode so that the \r\n line ends reach the comparisons unchanged. A
        // file that can't be opened gives an empty string, so the expectation fails instead of the
        // helper.
        QFile file(reportPath(device));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    bool show(long answer)
    {
        // Answers are used in queue order: the first closes the message about the data, the second
        // answers the question whether to continue.
        messages->queueAnswer(vey::mb::AnsOK);
        messages->queueAnswer(answer);
        return ShowRejectWarnReport(importer, run);
    }

    CImportFile importer;
    ImportRunData run;
};

TEST_F(RejectWarnReportTest, NoNotesGoesOnWithoutFileOrQuestion)
{
    EXPECT_TRUE(ShowRejectWarnReport(importer, run));
    EXPECT_FALSE(QFileInfo::exists(reportPath(QStringLiteral("GallagherSmartTSI"))));
    // No answer was queued, since with empty note maps no box may appear.
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(viewer->opened().isEmpty());
}

TEST_F(RejectWarnReportTest, ReportOfRejectionsThenYesOrNo)
{
    addAnimalNote(run.dicRejectedAnimals, QStringLiteral("No match on Tag Number"), QStringLiteral("UK1234567,,500,"), 4);
    addEventNote(run.dicWarnings,
                 QStringLiteral("Weight in file less than current weight (512.0 on 03/04/09) minus 10 Kgs"),
                 QStringLiteral("123,,489.9,"), 7, QStringLiteral("LIVE WEIGHT"));
    EXPECT_TRUE(show(vey::mb::AnsYes));
    // Compared whole: the two maps left empty get no section heading, and each note ends with a
    // blank line.
    EXPECT_EQ(report(), QStringLiteral("File Column Headers:\r\nTAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\n\r\n"
                                       "Rejected Animals:\r\n\r\nLine 4: No match on Tag Number\r\nUK1234567,,500,\r\n\r\n"
                                       "Warnings:\r\n\r\nLine 7: LIVE WEIGHT - Weight in file less than current weight "
                                       "(512.0 on 03/04/09) minus 10 Kgs\r\n123,,489.9,\r\n\r\n"));
    // Stops the test here if a box is missing, as the lines below index both.
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Some data from the file will be rejected.\r\n")));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Do you want to continue with the import?"));
    EXPECT_EQ(messages->shown()[1].buttons, 292);
    EXPECT_EQ(messages->shown()[1].title, QStringLiteral("JVR to PLQ Converter"));
    EXPECT_EQ(viewer->opened(), QStringList{reportPath(QStringLiteral("GallagherSmartTSI"))});
    EXPECT_EQ(programObjects->g->g_strResponse, QStringLiteral("6"));

    // The same notes are reported again; only the answer differs, and it decides both the return
    // value and the stored response.
    EXPECT_FALSE(show(vey::mb::AnsNo));
    EXPECT_EQ(programObjects->g->g_strResponse, QStringLiteral("7"));
}

TEST_F(RejectWarnReportTest, CheckingOnlyAndUnmatchedLines)
{
    // Only amalgamations: the "requires checking" text; a note without a file line keeps -1.
    addEventNote(run.dicAmalgamatedEvents, QStringLiteral("Existing event on same date, will be amalgamated"),
                 QStringLiteral("Unable to locate the line in the file."), -1, QStringLiteral("LIVE WEIGHT"));
    EXPECT_TRUE(show(vey::mb::AnsYes));
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Some data from the file requires checking.\r\n")));
    EXPECT_TRUE(report().endsWith(QStringLiteral("\r\n\r\nAmalgamated Events:\r\n\r\nLine -1: LIVE WEIGHT - Existing event on "
                                                 "same date, will be amalgamated\r\nUnable to locate the line in the file.\r\n\r\n")));

    // An unmatched animal on three lines: three pairs, no key; that alone counts as rejection.
    run.dicAmalgamatedEvents.clear();
    // Without this, shown()[0] would still be the "requires checking" message of the first case.
    messages->clear();
    // All three lines share one key, so they must add up under it and not replace each other.
    for (int line : {3, 5, 9})
        addUnmatchedLine(run.dicUnmatchedAnimals, QStringLiteral("000123ID1"), QStringLiteral("123\t,x,") + QString::number(line), line);
    EXPECT_TRUE(show(vey::mb::AnsYes));
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Some data from the file will be rejected.")));
    EXPECT_TRUE(report().endsWith(QStringLiteral("Unmatched Animals:\r\n\r\nLine 3\r\n123\t,x,3\r\n\r\nLine 5\r\n123\t,x,5\r\n\r\n"
                                                 "Line 9\r\n123\t,x,9\r\n\r\n")));
    EXPECT_FALSE(report().contains(QStringLiteral("ID1")));
}

TEST_F(RejectWarnReportTest, NotesInTheOrderAddedAndOneFilePerDevice)
{
    // Eleven notes differing only in line number: sorted as text, 10 would come before 2 and 9,
    // which the order checks below would catch.
    for (int line = 1; line <= 11; ++line)
        addEventNote(run.dicRejectedEvents, QStringLiteral("Quantity must be numeric"), QStringLiteral("x"), line,
                     QStringLiteral("LIVE WEIGHT"));
    EXPECT_TRUE(show(vey::mb::AnsYes));
    const QString text = report();
    EXPECT_LT(text.indexOf(QStringLiteral("Line 9:")), text.indexOf(QStringLiteral("Line 10:")));
    EXPECT_LT(text.indexOf(QStringLiteral("Line 2:")), text.indexOf(QStringLiteral("Line 10:")));

    // ErrorLogDirectory is not set again, and reportPath() uses its current value, so the final
    // comparison also relies on it outlasting this call.
    importer.Init(39);
    run.dicRejectedEvents.clear();
    addEventNote(run.dicWarnings, QStringLiteral("w"), QStringLiteral("y"), 2, QStringLiteral("Weighed"));
    EXPECT_TRUE(show(vey::mb::AnsYes));
    EXPECT_TRUE(report(QStringLiteral("TruTest3000")).contains(QStringLiteral("Warnings:")));
    EXPECT_EQ(report(), text); // the other device's report stays
}

} // namespace

namespace {

// A column heading holding a tab (a damaged file) still leaves the note's line number readable.
TEST(WeighNotesTest, LabelWithATabKeepsTheLineNumber)
{
    import::readers::NoteMap notes;
    import::readers::addEventNote(notes, QStringLiteral("Quantity must be numeric"), QStringLiteral("123,,x"), 3,
                                  QStringLiteral("LIVE\tWEIGHT"));
    const auto read = import::readers::eventNotes(notes);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lineNumber, 3);
    EXPECT_EQ(read[0].lineText, QStringLiteral("123,,x"));
    // The tab in the label comes back as a blank, whereas tabs in an unmatched line's text are
    // kept in the report.
    EXPECT_EQ(read[0].label, QStringLiteral("LIVE WEIGHT"));
}

} // namespace
