// The events file in the import run: its check and reader stages on the data template, the
// treatment keywords, events from treatments, and the summary and error log after the commit.
#include "ImportRunFixture.h"

#include "import/ImportSummary.h"
#include "import/ProgramStages.h"
#include "import/TreatmentKeywords.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Clock.h"
#include "veyshared/LogViewerService.h"

#include <QDir>
#include <QFileInfo>

namespace {

using importtest::ImportRunFixture;

class EventsCsvMergeTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so the viewer installed next is the one in force when the
        // test body starts.
        ImportRunFixture::SetUp();
        vey::setLogViewerService(viewer);
        import::setImportSummary({});
    }
    void TearDown() override
    {
        // One test pins the clock to 16/12/2026. Without this reset, later tests in the same
        // process would judge their event dates against that day.
        vey::setClock(std::make_shared<vey::SystemClock>());
        // A new viewer takes the place of this test's own, so files opened later are not recorded
        // in a list this test has already checked.
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        ImportRunFixture::TearDown();
    }
    // A Merge of the file whose checks and commit pass without writing; the file's own check,
    // reader and report run.
    bool merge(import::CImportFile &importer, const QString &text)
    {
        importer.Init(10);
        importer.Enterprise = QStringLiteral("B");
        importer.ErrorLogDirectory = dir.path() + QStringLiteral("/logs");
        // Each of these stages is wrapped, not replaced: the wrapper notes the name in seen, then
        // hands on to the program's own stage and returns its result. That lets a test prove both
        // the order of the stages and that a refused file never got to the reader.
        for (const char *stage : {"ValidUsageImportFile", "ImportEventsCSVData", "EndOfRunReport"}) {
            const QString name = QLatin1String(stage);
            // name is captured by value because the loop's string is gone by the time run() calls
            // the stage. this is captured as a bare pointer, so the importer must not be run after
            // the fixture has ended.
            importer.setStage(name, [this, name](import::CImportFile &i, import::ImportRunData &r) {
                seen << name;
                return import::programImportStages().value(name)(i, r);
            });
        }
        importer.setStage(QStringLiteral("PreImportChecks"), [](import::CImportFile &, import::ImportRunData &) { return true; });
        // Stands in for the commit. It keeps a copy of the run data for the test to read after
        // run() returns, and sets the imported count that the summary sentence prints.
        importer.setStage(QStringLiteral("CommitSequence"), [this](import::CImportFile &i, import::ImportRunData &r) {
            seen << QStringLiteral("CommitSequence");
            lastRun = r;
            // The count is rebuilt from zero as the sum of the usages on the import animals. Two
            // lines amalgamated into one event therefore count once: three good lines of which two
            // merge give 2 imported.
            i.UsageFileProcessedLines = 0;
            // Cleared so that a second merge() in one test leaves the tags of its own animals and
            // not those of both runs.
            lastTags.clear();
            for (const veyanimals::CLivestock &animal : i.ImportAnimals()->Animals) {
                i.UsageFileProcessedLines += animal.Usages.Usages.count();
                lastTags << animal.EarTag();
            }
            return true;
        });
        // The name events.csv matters: the expected sentences and refusals quote it. The path has
        // to be set before run(), which reads the file through the importer.
        importer.setImportFile(dir.write(QStringLiteral("events.csv"), text.toUtf8()));
        return run(importer);
    }
    // The default is the log's name without a suffix. A test that sets ErrorLogNameSuffix passes
    // the longer name, such as UsageImportError_Herd2.LOG.
    QString logPath(const QString &name = QStringLiteral("UsageImportError.LOG")) const
    {
        return dir.path() + QStringLiteral("/logs/") + name;
    }
    // A file that cannot be opened gives an empty array, just as an empty file does. Use
    // QFileInfo::exists, as the test of the No answer does, where the two must be told apart.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Created with the fixture object, before SetUp runs, so SetUp can register this same instance
    // and the tests can read what it recorded.
    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
    import::ImportRunData lastRun;
    QStringList lastTags; // of the import animals the commit was handed
};

TEST_F(EventsCsvMergeTest, MergeShowsTheSentenceAndWritesTheLogOnYes)
{
    // Answers are used up in the order queued: OK goes to the summary sentence, Yes to the
    // question whether to see the items.
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    import::CImportFile importer;
    EXPECT_TRUE(merge(importer, QStringLiteral("Events\r\nDATE,LINENO,EVENT,SEVERITY,FRLEFT,DAYS,RESULT\r\n"
                                               "01/03/2021,12,MASTITIS,,1,,\r\n"
                                               "01/03/2021,12,MASTITIS,3,1,,\r\n"
                                               "31/02/2021,13,MASTITIS,,,,\r\n"
                                               "02/03/2021,14,NO SUCH EVENT,,,,\r\n"
                                               "02/03/2021,15,IMPLANT,,,,\r\n"
                                               "02/03/2021,16,PD,,,,x\r\n"
                                               "02/03/2021,17,HEAT,,,99999999999,\r\n"
                                               "02/03/2021,18,HEAT,,,,\r\n")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ValidUsageImportFile"), QStringLiteral("ImportEventsCSVData"),
                                 QStringLiteral("CommitSequence"), QStringLiteral("EndOfRunReport")}));
    // Each stock item is listed once however many lines name it: MASTITIS is on three lines but 10
    // appears once. The unknown event adds no entry.
    EXPECT_EQ(lastRun.stockItemList, QStringLiteral("10,15,14"));
    // Counts the data lines, rejected ones included; the title and header lines are left out.
    EXPECT_EQ(lastRun.processedLines, 8);
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("From events.csv: 8 lines processed, 2 imported (1 amalgamated) and 5 rejected."));
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("Import Event Data"));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Do you wish to see the rejected/amalgamated items?"));
    EXPECT_EQ(messages->shown()[1].buttons, 292);
    EXPECT_EQ(viewer->opened(), QStringList{logPath()});
    const QByteArray log = fileBytes(logPath());
    const QList<QByteArray> lines = log.split('\n');
    // The indexes below go up to 9, so a shorter log must stop the test here instead of reading
    // past the list's end. Splitting at the line feed leaves the carriage return on each piece,
    // which is why the expected texts end in one.
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QByteArray("Rejected Lines:\r"));
    // Each rejected line with its number and why.
    EXPECT_EQ(QString::fromLatin1(lines[1]), QStringLiteral("Line 5: 31/02/2021,13,MASTITIS,,,, - the DATE 31/02/2021 is not a calendar date\r"));
    EXPECT_EQ(QString::fromLatin1(lines[2]), QStringLiteral("Line 7: 02/03/2021,15,IMPLANT,,,, - IMPLANT events cannot be merged\r"));
    EXPECT_EQ(QString::fromLatin1(lines[3]), QStringLiteral("Line 8: 02/03/2021,16,PD,,,,x - the RESULT is not a pregnancy diagnosis result\r"));
    // The log is not in line order: 5, 7 and 8 come first with their text as in the file, then 6
    // and 9 with rewritten text. Here the file's empty SEVERITY has become 0 and the fields have
    // moved, so the expected text cannot be copied from the input above.
    EXPECT_EQ(QString::fromLatin1(lines[4]),
              QStringLiteral("Line 6: 02/03/2021,14,NO SUCH EVENT,,0,1,,, - the event is not a stock item of the herd\r"));
    EXPECT_EQ(QString::fromLatin1(lines[5]),
              QStringLiteral("Line 9: 02/03/2021,17,HEAT,,0,99999999999,,, - DAYS is not a whole number that fits\r"));
    // An empty line closes the rejected section. The amalgamated section then takes three more
    // lines: its heading, one entry for the merged pair, and its own closing line.
    EXPECT_EQ(lines[6], QByteArray("\r"));
    EXPECT_EQ(lines[7], QByteArray("Amalgameted Events (Duplicated WITHIN the Import File):\r"));
    EXPECT_TRUE(lines[8].contains(" amalgamated into ")) << lines[8].constData();
    EXPECT_EQ(lines[9], QByteArray("\r"));
    // The run must have given the control lock back by the time it returns, whether or not lines
    // were rejected.
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

// The same file is run twice. First the question is answered No, so no log may be written; then
// messages are suppressed, so the log is written without asking and its name goes into
// SuppressedMessages.
TEST_F(EventsCsvMergeTest, NoWritesNoLogAndSuppressedRunsNoteIt)
{
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsNo);
    const QString file = QStringLiteral("DATE,LINENO,EVENT\n1/3/2021,1,HEAT\n1/3/2021,2,FOSTER\n");
    {
        import::CImportFile importer;
        EXPECT_TRUE(merge(importer, file));
        EXPECT_FALSE(QFileInfo::exists(logPath()));
        EXPECT_TRUE(viewer->opened().isEmpty());
        // The last answer is kept as the text of its number, so the No queued above is read back
        // as "7".
        EXPECT_EQ(g().g_strMsgBoxResponse, QStringLiteral("7"));
    }
    // Drops the first run's two messages, so the check that nothing was shown speaks for the
    // suppressed run alone.
    messages->clear();
    import::CImportFile importer;
    importer.SuppressMessages = true;
    importer.ErrorLogNameSuffix = QStringLiteral("Herd2");
    EXPECT_TRUE(merge(importer, file));
    EXPECT_TRUE(messages->shown().empty());
    // Suppressed messages are joined by '|' in the order they arose: the summary first, then the
    // log's name. With no amalgamated lines, the sentence leaves that part out.
    EXPECT_EQ(importer.SuppressedMessages,
              QStringLiteral("2 lines processed, 1 imported and 1 rejected|Error Log created: 'UsageImportError_Herd2.LOG'"));
    EXPECT_EQ(fileBytes(logPath(QStringLiteral("UsageImportError_Herd2.LOG"))),
              QByteArray("Rejected Lines:\r\nLine 3: 1/3/2021,2,FOSTER - FOSTER events cannot be merged\r\n\r\n"));
    // Writing the log and opening it are separate steps: a suppressed run does the first and not
    // the second.
    EXPECT_TRUE(viewer->opened().isEmpty());
}

TEST_F(EventsCsvMergeTest, TemporaryEarTagsCountOnFromTheDataset)
{
    int id = 100;
    // The next tag is 42, one above EVENTSMERGE41. The others must not move the counter: 7 is
    // lower, X99 and 1E5 are not plain digits after the prefix, and the last has too many digits
    // for an integer. Reading 1E5 as a number would have made the next tag 100001.
    for (const char *tag : {"EVENTSMERGE41", "eventsmerge7", "EVENTSMERGEX99", "EVENTSMERGE1E5", "EVENTSMERGE99999999999999999999"})
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (?, 'B1', ?, '')"),
                     dao::Params{id++, QString::fromLatin1(tag)});
    // One answer is enough here: the single line loads cleanly, so no question follows the
    // sentence.
    messages->queueAnswer(vey::mb::AnsOK);
    import::CImportFile importer;
    EXPECT_TRUE(merge(importer, QStringLiteral("DATE,LINENO,EVENT\n1/3/2021,1,HEAT\n")));
    EXPECT_EQ(lastTags, QStringList{QStringLiteral("EVENTSMERGE42")});
}

TEST_F(EventsCsvMergeTest, CheckRefusesFilesWithoutHeaderOrEvent)
{
    // The three texts lack LINENO, lack EVENT, and hold nothing at all. Each must end in the same
    // opening words of the refusal.
    for (const char *text : {"DATE,EVENT\n1/3/2021,HEAT\n", "DATE,LINENO\n1/3/2021,1\n", ""}) {
        import::CImportFile importer;
        importer.SuppressMessages = true;
        EXPECT_FALSE(merge(importer, QLatin1String(text))) << "a refused file is a failed run";
        EXPECT_TRUE(importer.SuppressedMessages.startsWith(QStringLiteral("The selected 'Events' file ") +
                                                           QFileInfo(importer.ImportFile()).fileName() +
                                                           QStringLiteral(" is not valid!")))
            << text;
        // A false result from the check stops the run before the reader, so a refused file adds no
        // events.
        EXPECT_FALSE(seen.contains(QStringLiteral("ImportEventsCSVData")));
    }
}

// An event after the run's today is a rejected line of the log and the summary, as the Load
// rejects such a date; a file of another separator is refused saying so.
TEST_F(EventsCsvMergeTest, EventsAfterTodayAreRejectedAndOtherSeparatorsNamed)
{
    // With today fixed at 16/12/2026, the line dated that same day is accepted and the one of
    // 16/04/2027 is rejected: the limit is later than today, not today itself.
    vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    {
        import::CImportFile importer;
        importer.SuppressMessages = true;
        EXPECT_TRUE(merge(importer, QStringLiteral("DATE,LINENO,EVENT,SEVERITY\n16/04/2027,64,MASTITIS,2\n"
                                                   "16/12/2026,65,MASTITIS,1\n")));
        EXPECT_EQ(importer.SuppressedMessages,
                  QStringLiteral("2 lines processed, 1 imported and 1 rejected|Error Log created: 'UsageImportError.LOG'"));
        EXPECT_EQ(fileBytes(logPath()), QByteArray("Rejected Lines:\r\nLine 2: 16/04/2027,64,MASTITIS,2 - the DATE "
                                                   "16/04/2027 is later than today\r\n\r\n"));
    }
    import::CImportFile importer;
    importer.SuppressMessages = true;
    EXPECT_FALSE(merge(importer, QStringLiteral("DATE;LINENO;EVENT\n16/03/2026;44;MASTITIS\n")));
    EXPECT_EQ(importer.SuppressedMessages,
              QStringLiteral("The selected 'Events' file events.csv is not valid! No header line naming DATE and LINENO "
                             "was found: line 1 names them, but its fields are separated by ';' (not by commas). Save the "
                             "file again with its fields separated by commas."));
}

// A file saved month first: its one date that reads only month first refuses it whole, naming
// its line, since its dates up to the 12th were read swapped.
TEST_F(EventsCsvMergeTest, CheckRefusesAFileWhoseDatesAreMonthFirst)
{
    import::CImportFile importer;
    importer.SuppressMessages = true;
    EXPECT_FALSE(merge(importer, QStringLiteral("DATE,LINENO,EVENT\n4/3/2023,1,HEAT\n4/13/2023,1,HEAT\n")));
    EXPECT_TRUE(importer.SuppressedMessages.contains(
        QLatin1String("Line 3 gives the date 4/13/2023, which is a date only when read month first")))
        << importer.SuppressedMessages.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("ImportEventsCSVData")));
}

// A file a spreadsheet padded past its header loads as its plain form. Where the padding leaves a
// line's count unable to tell a number cut at a decimal comma, a line whose split reading leaves a
// value its column never holds (a RESULT on a score line) is rejected naming the number; one that
// leaves only a value its column seldom holds (digits alone in COMMENT) is loaded as its commas
// split it and noted.
TEST_F(EventsCsvMergeTest, AFilePaddedPastItsHeaderLoadsAndALineThatReadsTwoWaysIsNamed)
{
    import::CImportFile importer;
    importer.SuppressMessages = true;
    EXPECT_TRUE(merge(importer, QStringLiteral("DATE,LINENO,EVENT,SCORE,RESULT,QTY,COMMENT,,,\r\n"
                                               "1/3/2026,1,CONDITION SCORE,3,,,,,,\r\n"
                                               "1/3/2026,2,CONDITION SCORE,2,5,,,,,\r\n"
                                               "1/3/2026,3,CONDITION SCORE,3,,2,5,,,\r\n")));
    EXPECT_EQ(importer.SuppressedMessages,
              QStringLiteral("3 lines processed, 2 imported and 1 rejected|Error Log created: 'UsageImportError.LOG'"));
    EXPECT_EQ(fileBytes(logPath()),
              QByteArray("Rejected Lines:\r\nLine 3: 1/3/2026,2,CONDITION SCORE,2,5,,,,, - 2,5 reads as a number cut at a "
                         "decimal comma: read as its commas split it, RESULT would hold 5, a column such a line leaves "
                         "empty\r\n\r\nLines Loaded With A Note:\r\nLine 4: 1/3/2026,3,CONDITION SCORE,3,,2,5,,, - 2,5 "
                         "reads as a number cut at a decimal comma; the line is loaded as its commas split it\r\n\r\n"));
}

// A cell a spreadsheet quoted for its comma is one cell to the check as to the reader: the EVENT
// after it names the stock item, and a rejected line's cleaned text quotes it again.
TEST_F(EventsCsvMergeTest, QuotedCellWithACommaIsOneCellToTheCheckAndTheReader)
{
    import::CImportFile importer;
    importer.SuppressMessages = true;
    // COMMENT stands before EVENT on purpose of the case: if "sore, hot" were split at its comma,
    // the EVENT column would receive the rest of the comment and MASTITIS would not be found.
    EXPECT_TRUE(merge(importer, QStringLiteral("DATE,LINENO,COMMENT,EVENT,FRLEFT\n"
                                               "01/03/2021,12,\"sore, hot\",MASTITIS,1\n"
                                               "02/03/2021,14,\"odd, one\",NO SUCH EVENT,1\n")));
    EXPECT_EQ(lastRun.stockItemList, QStringLiteral("10"));
    EXPECT_EQ(importer.SuppressedMessages,
              QStringLiteral("2 lines processed, 1 imported and 1 rejected|Error Log created: 'UsageImportError.LOG'"));
    // The rewritten line is not the file's text byte for byte: the quoted cell gains a space
    // inside each quote mark, and a comma follows the last field. Both belong to the expected
    // bytes.
    EXPECT_EQ(fileBytes(logPath()), QByteArray("Rejected Lines:\r\nLine 3: 02/03/2021,14,\" odd, one \",NO SUCH EVENT,1, - "
                                               "the event is not a stock item of the herd\r\n\r\n"));
}

// Calls EventsSummaryText directly with made-up counts, so each form of the sentence is checked
// without a run.
TEST_F(EventsCsvMergeTest, SummarySentences)
{
    import::RejectedEvents rejected;
    for (int i = 1; i <= 5; ++i)
        rejected.add(i, QStringLiteral("line %1").arg(i));
    vb::Dictionary<> amalgamated, none;
    amalgamated.add(QStringLiteral("1"), QStringLiteral("a"));
    amalgamated.add(QStringLiteral("2"), QStringLiteral("b"));
    // With births set, the sentence gives birth records and offspring: 1 takes the singular Calf,
    // 0 and 38 take Calves, and enterprise S gives Lambs. With births false it falls back to the
    // plain imported count, 180.
    const struct {
        const char *enterprise;
        std::int32_t offspring;
        bool births;
        const char *expected;
    } cases[] = {
        {"B", 38, true,
         "250 lines processed (last date processed: 03/03/21), 40 birth records and 38 Calves created (2 amalgamated) "
         "and 5 rejected"},
        {"B", 1, true, "250 lines processed (last date processed: 03/03/21), 40 birth records and 1 Calf created (2 amalgamated) and 5 rejected"},
        {"B", 0, true, "250 lines processed (last date processed: 03/03/21), 40 birth records and 0 Calves created (2 amalgamated) and 5 rejected"},
        {"S", 2, true, "250 lines processed (last date processed: 03/03/21), 40 birth records and 2 Lambs created (2 amalgamated) and 5 rejected"},
        {"B", 0, false, "250 lines processed (last date processed: 03/03/21), 180 imported (2 amalgamated) and 5 rejected"},
    };
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Enterprise = QLatin1String(c.enterprise);
        importer.UsageFileProcessedLines = 180;
        importer.Commit().lastEventDate = vb::fromQDate(QDate(2021, 3, 3));
        // The first number is the birth records, 40 in each case; the second is the offspring
        // created, which varies by case.
        importer.Commit().birthCounts = {40, c.offspring};
        import::EndOfRunValues values;
        values.dicRejectedEvents = &rejected;
        values.dicAmalgamatedEvents = &amalgamated;
        values.processedLines = 250;
        values.blnNewAnimals = c.births;
        EXPECT_EQ(import::EventsSummaryText(importer, values), QLatin1String(c.expected)) << c.enterprise << c.offspring;
    }
    import::CImportFile plain;
    // Nothing but the counts is set, so the last date, the amalgamated part and the rejected part
    // all drop out of the sentence. The dictionaries are left unset here, which the summary must
    // accept.
    plain.UsageFileProcessedLines = 180;
    import::EndOfRunValues values;
    values.processedLines = 180;
    EXPECT_EQ(import::EventsSummaryText(plain, values), QStringLiteral("180 lines processed, 180 imported"));
}

TEST_F(EventsCsvMergeTest, RecordingTotalsOfASuppressedLoad)
{
    // A total of 0 yields no text even though 10 recordings are set as imported. A date of 0 means
    // none and drops its part. 45000 counts days from 30/12/1899, which gives 15/03/2023.
    const struct {
        double lastDate;
        std::int32_t total;
        const char *expected;
    } cases[] = {{0, 0, ""},
                 {0, 12, "TOTAL RECORDINGS=12|RECORDINGS IMPORTED=10"},
                 {45000, 12, "LAST RECORDING DATE=15/03/2023|TOTAL RECORDINGS=12|RECORDINGS IMPORTED=10"}};
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Init(3);
        importer.SuppressMessages = true;
        importer.TotalRecordingsImported = 10;
        importer.setLastRecordingImported(vb::Date{c.lastDate});
        import::EndOfRunValues values;
        values.lngTotRecordings = c.total;
        import::UsageImportSummary(importer, values);
        EXPECT_EQ(importer.SuppressedMessages, QLatin1String(c.expected));
    }
    import::CImportFile shown;
    // The same totals without suppression add nothing to SuppressedMessages and show no message,
    // so the totals are for suppressed runs.
    shown.Init(3);
    import::EndOfRunValues values;
    values.lngTotRecordings = 12;
    import::UsageImportSummary(shown, values);
    EXPECT_TRUE(shown.SuppressedMessages.isEmpty());
    EXPECT_TRUE(messages->shown().empty());
}

// The question after the sentence asks about what there is to see: the rejected or amalgamated
// items, or, when every line was loaded, the lines loaded with a note (a lesion cut to the
// description's 30 characters). Yes writes the log, the notes in it, and opens it.
TEST_F(EventsCsvMergeTest, TheQuestionAsksAboutWhatThereIsToSee)
{
    const QString note = QStringLiteral("Line 3: \"Sole ulcer left hind outer claw:\" - an event's lesion and comment "
                                        "are stored as their first 30 characters: \"Sole ulcer left hind outer cla\"");
    import::RejectedEvents rejected;
    rejected.add(1, QStringLiteral("Line 2: 31/02/2021,13,MASTITIS,,,, - the DATE 31/02/2021 is not a calendar date"));
    vb::Dictionary<> amalgamated;
    amalgamated.add(QStringLiteral("1"), QStringLiteral("Line 4 merged into line 3"));
    // A null dictionary means there were no such lines. Rejected or amalgamated items decide the
    // question even when notes exist too; the notes get their own wording, singular or plural,
    // when they stand alone.
    const struct {
        const char *name;
        const import::RejectedEvents *rejected;
        const vb::Dictionary<> *amalgamated;
        int notes;
        const char *question;
    } cases[] = {
        {"a note", nullptr, nullptr, 1, "1 line was loaded with a note. Do you wish to see it?"},
        {"two notes", nullptr, nullptr, 2, "2 lines were loaded with a note. Do you wish to see them?"},
        {"a rejected line and a note", &rejected, nullptr, 1, "Do you wish to see the rejected/amalgamated items?"},
        {"an amalgamated line", nullptr, &amalgamated, 0, "Do you wish to see the rejected/amalgamated items?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh service: the checks index shown() from 0, and an answer left
        // over from one case would be taken by the next. It must also be registered again, as the
        // program would otherwise go on using the old one.
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        messages->queueAnswer(vey::mb::AnsOK);
        messages->queueAnswer(vey::mb::AnsYes);
        // Removes the previous case's log, so a notes section found afterwards was written by this
        // case.
        QFile::remove(logPath());
        import::CImportFile importer;
        importer.Init(10);
        importer.ErrorLogDirectory = dir.path() + QStringLiteral("/logs");
        import::EndOfRunValues values;
        values.dicRejectedEvents = c.rejected;
        values.dicAmalgamatedEvents = c.amalgamated;
        for (int i = 0; i < c.notes; ++i)
            values.notedLines << note;
        import::UsageImportSummary(importer, values);
        ASSERT_EQ(messages->shown().size(), 2u);
        EXPECT_EQ(messages->shown()[1].prompt, QLatin1String(c.question));
        EXPECT_EQ(messages->shown()[1].buttons, 292);
        // Checked in both directions: the section must be there when the case has notes and absent
        // when it has none. With two notes, this confirms the first one directly below the
        // heading.
        EXPECT_EQ(QString::fromLatin1(fileBytes(logPath())).contains(QStringLiteral("Lines Loaded With A Note:\r\n") + note),
                  c.notes > 0);
    }
}

TEST_F(EventsCsvMergeTest, LogThatCannotBeWrittenIsReportedAndTheRunStands)
{
    import::CImportFile importer;
    importer.Init(10);
    importer.SuppressMessages = true;
    importer.ErrorLogDirectory = dir.write(QStringLiteral("a-file"), "x"); // a file, not a folder
    vb::Dictionary<> animals;
    // The '|' inside the value becomes a line break in the log, so this one animal takes two lines
    // there but counts as 1 rejected in the sentence.
    animals.add(QStringLiteral("UK1"), QStringLiteral("UK1 unmatched|second part"));
    import::EndOfRunValues values;
    values.dicRejectedAnimals = &animals;
    import::UsageImportSummary(importer, values);
    // The failure to write is added as a message after the summary, which is still given in full;
    // the call returns normally and can be repeated.
    EXPECT_TRUE(importer.SuppressedMessages.startsWith(QLatin1String("0 lines processed, 0 imported and 1 rejected|Error Log not created")))
        << importer.SuppressedMessages.toStdString();

    importer.SuppressedMessages.clear();
    // The same values with a real folder now produce the log, which shows that the folder alone
    // caused the earlier failure.
    importer.ErrorLogDirectory = dir.path();
    import::UsageImportSummary(importer, values);
    EXPECT_EQ(fileBytes(dir.path() + QStringLiteral("/UsageImportError.LOG")),
              QByteArray("Unmatched Animals or Duplicate Events (Duplicated between current data and Import File):\r\n"
                         "UK1 unmatched\r\nsecond part\r\n"));
}

// Adds nothing to the fixture; it gives the keyword tests a suite name of their own with the same
// set-up.
class TreatmentKeywordsTest : public EventsCsvMergeTest {};

TEST_F(TreatmentKeywordsTest, KeywordsSetQuartersSeverityAndLesion)
{
    // ALL counts as a whole word: "at all quarters" sets four quarters, CALL and ALLERGY none. Q12
    // is taken as Q1. Where several severities appear the highest wins in either order: "MILD,
    // SEVERE" gives 3 and "TOXIC MILD" gives 4. FOOT ROT is 2 for enterprise B but 6 for S, so the
    // lesion numbers depend on the enterprise.
    const struct {
        const char *text;
        const char *code; // Z mastitis, L lame
        const char *enterprise;
        // Quarter flags front left, front right, back left and back right, then the value expected
        // in UseDSLoc: the severity for a mastitis item, the lesion for a lame one.
        int fl, fr, bl, br, loc;
        // Goes into UseAddInfo1 before the call. When it is already 1, "SEVERE fr" still sets the
        // front right quarter but leaves UseDSLoc at 0.
        int addInfo = 0;
    } cases[] = {
        {"fr", "Z", "B", 0, 1, 0, 0, 0},          {"FR/FL", "Z", "B", 1, 1, 0, 0, 0},
        {"FR&BL", "Z", "B", 0, 1, 1, 0, 0},       {"ALL", "Z", "B", 1, 1, 1, 1, 0},
        {"at all quarters", "Z", "B", 1, 1, 1, 1, 0}, {"CALL", "Z", "B", 0, 0, 0, 0, 0},
        {"ALLERGY", "Z", "B", 0, 0, 0, 0, 0},     {"Q12", "Z", "B", 1, 0, 0, 0, 0},
        {"Q3 Q4", "Z", "B", 0, 0, 1, 1, 0},       {"HL", "L", "B", 0, 0, 1, 0, 0},
        {"MILD", "Z", "B", 0, 0, 0, 0, 1},        {"MODERATE", "Z", "B", 0, 0, 0, 0, 2},
        {"SEVERE", "Z", "B", 0, 0, 0, 0, 3},      {"TOXIC", "Z", "B", 0, 0, 0, 0, 4},
        {"MILD, SEVERE", "Z", "B", 0, 0, 0, 0, 3}, {"TOXIC MILD", "Z", "B", 0, 0, 0, 0, 4},
        {"SEVERE fr", "Z", "B", 0, 1, 0, 0, 0, 1}, {"SEVERE", "L", "B", 0, 0, 0, 0, 0},
        {"DIGITAL DERMATITIS", "Z", "B", 0, 0, 0, 0, 0}, {"DIGITAL DERMATITIS", "L", "B", 0, 0, 0, 0, 1},
        {"SOLE ULCER", "L", "B", 0, 0, 0, 0, 3},  {"WHITE LINE", "L", "B", 0, 0, 0, 0, 4},
        {"SOLE LESION", "L", "B", 0, 0, 0, 0, 4}, {"FOOT ROT", "L", "B", 0, 0, 0, 0, 2},
        {"FOOT ROT", "L", "S", 0, 0, 0, 0, 6},    {"SCALD", "L", "S", 0, 0, 0, 0, 7},
        {"STRAWBERRY", "L", "S", 0, 0, 0, 0, 8},  {"DD", "L", "S", 0, 0, 0, 0, 0},
        {"", "Z", "B", 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        import::CImportFile importer;
        importer.Enterprise = QLatin1String(c.enterprise);
        // Both built-in items are created for each case, whichever one the usage refers to,
        // because the keywords do nothing unless the list holds both.
        importer.Deadstock()->DeadstockList.Create(QStringLiteral("Z"), 10, QStringLiteral("ZZ"), QStringLiteral("MASTITIS"));
        importer.Deadstock()->DeadstockList.Create(QStringLiteral("L"), 11, QStringLiteral("ZZ"), QStringLiteral("LAME"));
        veyanimals::CUsage usage;
        usage.UseDSID = QLatin1String(c.code) == QLatin1String("Z") ? 10 : 11;
        usage.UseDesc = QLatin1String(c.text);
        usage.UseAddInfo1 = c.addInfo;
        import::ApplyTreatmentKeywords(importer, usage, usage.UseDesc);
        EXPECT_EQ((std::vector<int>{usage.UseQuarterFL, usage.UseQuarterFR, usage.UseQuarterBL, usage.UseQuarterBR,
                                    usage.UseDSLoc}),
                  (std::vector<int>{c.fl, c.fr, c.bl, c.br, c.loc}))
            << c.text << " " << c.code << c.enterprise;
    }
}

// "ALL SEVERE" would set the front left quarter and severity 3 on a mastitis item, so a sum of 0
// proves that neither was touched.
TEST_F(TreatmentKeywordsTest, NothingWithoutBothBuiltInItemsOrForOtherItems)
{
    import::CImportFile importer;
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("Z"), 10, QStringLiteral("ZZ"), QStringLiteral("MASTITIS"));
    veyanimals::CUsage usage;
    usage.UseDSID = 10;
    usage.UseDesc = QStringLiteral("ALL SEVERE");
    import::ApplyTreatmentKeywords(importer, usage, usage.UseDesc);
    EXPECT_EQ(usage.UseQuarterFL + usage.UseDSLoc, 0);
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("L"), 11, QStringLiteral("ZZ"), QStringLiteral("LAME"));
    // Both items now exist, so the id 12, which matches neither of them, is what keeps the
    // keywords from applying.
    usage.UseDSID = 12;
    import::ApplyTreatmentKeywords(importer, usage, usage.UseDesc);
    EXPECT_EQ(usage.UseQuarterFL + usage.UseDSLoc, 0);
}

TEST_F(TreatmentKeywordsTest, SetEventFromTreatmentTakesOnlyListedCodes)
{
    import::CImportFile importer;
    // An empty code and the unlisted Q are ignored without leaving an entry, so the map stays
    // empty until Z is given.
    importer.SetEventFromTreatment(QStringLiteral("Masticlear"), QString());
    importer.SetEventFromTreatment(QStringLiteral("Masticlear"), QStringLiteral("Q"));
    EXPECT_TRUE(importer.EventsFromTreatment().isEmpty());
    importer.SetEventFromTreatment(QStringLiteral("Masticlear"), QStringLiteral("Z"));
    // Names are keyed in upper case, so this call meets the entry made for "Masticlear" and
    // replaces its Z with L instead of adding a second one.
    importer.SetEventFromTreatment(QStringLiteral("MASTICLEAR"), QStringLiteral("L"));
    EXPECT_EQ(importer.EventsFromTreatment(), (QMap<QString, QString>{{QStringLiteral("MASTICLEAR"), QStringLiteral("L")}}));
}

TEST_F(TreatmentKeywordsTest, EventsFromTreatments)
{
    import::CImportFile importer;
    importer.Enterprise = QStringLiteral("B");
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("Z"), 10, QStringLiteral("ZZ"), QStringLiteral("MASTITIS"));
    importer.Deadstock()->DeadstockList.Create(QStringLiteral("L"), 11, QStringLiteral("ZZ"), QStringLiteral("LAME"));
    // Usages of item 50 are the treatments to read, and each may give rise to an event of item 10
    // on the same day, with the comment below added to its text.
    importer.TreatmentDSID = 50;
    importer.EventToCreateDSID = 10;
    importer.EventToCreateComment = QStringLiteral("seen by vet");
    veyanimals::CAnimals &existing = importer.ExistingAnimals()->Animals;
    const vb::Date day1 = vb::fromQDate(QDate(2024, 1, 1)), day2 = vb::fromQDate(QDate(2024, 1, 2)),
                   day3 = vb::fromQDate(QDate(2024, 1, 3));
    veyanimals::CLivestock &cow = existing.Create(QStringLiteral("UK1"), QString(), QStringLiteral("E|UK1"));
    cow.Identifier = QStringLiteral("E|UK1");
    // Four usages cover the cases: day 1 has text with keywords, day 2 has blanks, and day 3 has a
    // treatment beside an event of item 10 that is already stored. UK2 has a different item and
    // UK3 no usages, so neither should yield anything.
    cow.Usages.Create(day1, 50, {}, {}, 1, {}, QStringLiteral("Mastitis FR mild"));
    cow.Usages.Create(day2, 50, {}, {}, 2, {}, QStringLiteral("   "));
    cow.Usages.Create(day3, 50, {}, {}, 3, {}, QStringLiteral("again"));
    cow.Usages.Create(day3, 10, {}, {}, 4, {}, QStringLiteral("stored"));
    veyanimals::CLivestock &other = existing.Create(QStringLiteral("UK2"), QString(), QStringLiteral("E|UK2"));
    other.Identifier = QStringLiteral("E|UK2");
    other.Usages.Create(day1, 60, {}, {}, 5, {}, QStringLiteral("other item"));
    existing.Create(QStringLiteral("UK3"), QString(), QStringLiteral("E|UK3")).Identifier = QStringLiteral("E|UK3");

    import::ImportRunData run;
    import::ImportEventsFromTreatments(importer, run);
    // Days 1 and 2 each give an event. Day 3 is not counted, since its event exists already.
    EXPECT_EQ(importer.UsageFileProcessedLines, 2);
    veyanimals::CAnimals &imported = importer.ImportAnimals()->Animals;
    ASSERT_EQ(imported.count(), 1);
    veyanimals::CLivestock &made = imported.Item(QStringLiteral("E|UK1"));
    // The import list holds the existing animal itself, not a copy, so the new events appear on
    // the herd's own object and a change through one list shows in the other.
    EXPECT_EQ(&made, &cow);
    // The key is built from a usage that carries just the item and the date; changing the date on
    // the same probe finds the other days' events.
    veyanimals::CUsage probe;
    probe.UseDSID = 10;
    probe.UseDate = day1;
    const veyanimals::CUsage &first = made.Usages.Usages.Item(probe.UsageKey());
    // The treatment's text and the comment are joined by '|'. On day 2 the text is blank, so the
    // comment follows the three spaces with no '|' between them.
    EXPECT_EQ(first.UseDesc, QStringLiteral("Mastitis FR mild|seen by vet"));
    // The new event goes through the keyword step as well: "FR" sets the front right quarter and
    // "mild" severity 1.
    EXPECT_EQ(first.UseQuarterFR, 1);
    EXPECT_EQ(first.UseDSLoc, 1);
    probe.UseDate = day2;
    EXPECT_EQ(made.Usages.Usages.Item(probe.UsageKey()).UseDesc, QStringLiteral("   seen by vet"));
    probe.UseDate = day3;
    // The stored event keeps its text: neither the treatment's "again" nor the comment is merged
    // into it.
    EXPECT_EQ(made.Usages.Usages.Item(probe.UsageKey()).UseDesc, QStringLiteral("stored"));
}

} // namespace
