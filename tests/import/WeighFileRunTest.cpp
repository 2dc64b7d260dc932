// The weigh-scale files and the tag bucket list through the import run on a template dataset:
// the report of rejected and doubtful lines with its question, what a Yes commits and what a No
// leaves (nothing, and the lock free), and the tag bucket's reconciliation list.
#include "ImportRunFixture.h"

#include "dao/ControlLock.h"
#include "dao/Recordset.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/LogViewerService.h"

#include <tuple>

namespace {

using importtest::ImportRunFixture;

const QString kCow = QStringLiteral("UK1234567");

class WeighFileRunTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
        vey::setLogViewerService(viewer);
        import::setDefaultImportStages(import::programImportStages());
        herd();
    }
    // The herd cow, weighed 500.0 on 03/04/2009, and earlier temporary tags of every kind.
    void herd()
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex, LSDeleteInd) VALUES "
                                    "(101, 'B1', ?, 'F', ''), (201, 'B1', 'GALLAGHER7', 'F', 'D'), "
                                    "(202, 'B1', 'GALLAGHER12', 'F', 'R'), (203, 'B1', 'GALLAGHERX', 'F', 'D')"),
                     {kCow});
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate, UseSubType, UseQtyPerDay) "
                                    "VALUES (101, 'B1', ?, '2009-04-03', 'L', 500.0)"),
                     {itemId("WEIGHED")});
    }
    // A dataset of its own for each case of a table.
    void freshDataset(int number)
    {
        g().DBDll->close();
        g().DBDll = dao::Database::open(testsupport::copyDataTemplate(dir, QStringLiteral("Live%1.CDF").arg(number)));
        herd();
    }
    void TearDown() override
    {
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        qunsetenv("JVR_PROGRAM_FOLDER");
        ImportRunFixture::TearDown();
    }
    std::int32_t itemId(const char *description)
    {
        return db().scalar(QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSDesc = ?"), {QString::fromLatin1(description)})
            .toLong();
    }
    // A weigh run of the mode with its own check, reader, checks, report and commit; the import
    // herd's keys and ear tags as the report found them.
    bool weigh(import::CImportFile &importer, std::int32_t mode, const QByteArray &bytes)
    {
        importer.Init(mode);
        importer.Enterprise = QStringLiteral("B1");
        importer.ThisDate = vb::fromQDate(QDate(2024, 5, 1));
        importer.setStage(QStringLiteral("ShowRejectWarnReport"), [this](import::CImportFile &i, import::ImportRunData &r) {
            for (const veyanimals::CLivestock &animal : i.ImportAnimals()->Animals)
                animals << animal.Identifier + QLatin1Char('=') + animal.EarTag();
            return import::programImportStages().value(QStringLiteral("ShowRejectWarnReport"))(i, r);
        });
        importer.setImportFile(dir.write(mode == 27 ? QStringLiteral("weighing.txt") : QStringLiteral("weighing.csv"), bytes));
        return run(importer);
    }
    // The cow's events as "item:quantity" in date order.
    QStringList cowEvents()
    {
        QStringList out;
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT UseDSID, UseQtyPerDay FROM Usage WHERE UseLSID = 101 ORDER BY UseDate, UseDSID"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toString() + QLatin1Char(':') + rs.value(1).toString();
        return out;
    }
    long count(const char *table) { return db().scalar(QStringLiteral("SELECT Count(*) FROM ") + QLatin1String(table)).toLong(); }
    bool lockIsFree() const
    {
        return !vey::program().pf->HoldsControlLock() &&
               dao::ControlLock::tryAcquire(db().path(), QStringLiteral("test")) != nullptr;
    }
    QString report(const char *device) const
    {
        QFile file(reportPath(device));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QString reportPath(const char *device) const
    {
        return dir.path(QStringLiteral("ERROR/") + QLatin1String(device) + QStringLiteral("_Reject_Warn.txt"));
    }

    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
    QStringList animals;
};

TEST_F(WeighFileRunTest, GallagherReportThenYesCommitsAndNoLeavesNothing)
{
    const QString weighed = QString::number(itemId("WEIGHED"));
    const QString lowWarning = QStringLiteral("Warnings:\r\n\r\nLine 4: LIVE WEIGHT - Weight in file less than current "
                                              "weight (500.0 on 03/04/09) minus 10 Kgs\r\nUK1234567,,489.9,\r\n\r\n");
    const struct {
        const char *weight;
        long answer;
        bool warns;
    } cases[] = {{"489.9", vey::mb::AnsYes, true}, {"490", vey::mb::AnsYes, false}, {"489.9", vey::mb::AnsNo, true}};
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.weight) + (c.answer == vey::mb::AnsYes ? " yes" : " no"));
        freshDataset(++number);
        const long livestock = count("Livestock");
        messages->clear();
        animals.clear();
        viewer = std::make_shared<vey::RecordingLogViewer>();
        vey::setLogViewerService(viewer);
        messages->queueAnswer(vey::mb::AnsOK);
        messages->queueAnswer(c.answer);
        import::CImportFile importer;
        const QByteArray line = QByteArray("UK1234567,,") + c.weight + ",\r\n";
        const bool result = weigh(importer, 25,
                                  "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\n123,,300,\r\n123,,310,\r\n" + line +
                                      "UK9999999,,500,\r\n");
        EXPECT_TRUE(result);
        EXPECT_TRUE(lockIsFree());
        EXPECT_TRUE(animals.contains(QStringLiteral("000123ID1=GALLAGHER13")));
        EXPECT_TRUE(animals.contains(QStringLiteral("000123ID2=GALLAGHER14")));

        const QString text = report("GallagherSmartTSI");
        EXPECT_TRUE(text.startsWith(QStringLiteral(
            "File Column Headers:\r\nTAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\n\r\n"
            "Rejected Animals:\r\n\r\nLine 5: No match on Tag Number\r\nUK9999999,,500,\r\n\r\n"
            "Unmatched Animals:\r\n\r\nLine 2\r\n123,,300,\r\n\r\nLine 3\r\n123,,310,\r\n\r\n")))
            << text.toStdString();
        EXPECT_EQ(text.contains(lowWarning), c.warns) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Warnings:")), c.warns);
        EXPECT_EQ(viewer->opened(), QStringList{reportPath("GallagherSmartTSI")});
        ASSERT_EQ(messages->shown().size(), 2u) << "nothing after the question";
        EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Some data from the file will be rejected.\r\n")));
        EXPECT_EQ(messages->shown()[1].prompt, QStringLiteral("Do you want to continue with the import?"));
        EXPECT_EQ(messages->shown()[1].buttons, 292);

        const QString weighing = weighed + QLatin1Char(':') + QString::number(QByteArray(c.weight).toDouble());
        if (c.answer == vey::mb::AnsYes) {
            EXPECT_FALSE(importer.DataLoadFailed);
            EXPECT_EQ(cowEvents(), (QStringList{weighed + QStringLiteral(":500"), weighing}));
        } else {
            EXPECT_TRUE(importer.DataLoadFailed);
            EXPECT_EQ(cowEvents(), QStringList{weighed + QStringLiteral(":500")});
        }
        EXPECT_EQ(count("Livestock"), livestock) << "the unmatched animals are not written";
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

// A hand-damaged Gallagher file through the run to its commit: in a file a spreadsheet padded,
// the line whose weight a decimal comma cut (no note, no score: one empty field longer) is
// rejected whole, naming the weight as typed; the padded line with a quoted note holding a comma
// is committed with its note.
TEST_F(WeighFileRunTest, GallagherDecimalCommaPaddingAndQuotedNote)
{
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    import::CImportFile importer;
    EXPECT_TRUE(weigh(importer, 25,
                      "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES,CONDITION SCORE,,,\r\nUK1234567,,510,5,,,,,\r\n"
                      "UK1234567,,520.5,\"big, calm\",3,,,\r\n"));
    EXPECT_TRUE(report("GallagherSmartTSI").contains(QStringLiteral(
        "Rejected Animals:\r\n\r\nLine 2: The line has 9 fields, its heading line 5: 510,5 reads as a number cut at a "
        "decimal comma\r\nUK1234567,,510,5,,,,,\r\n")))
        << report("GallagherSmartTSI").toStdString();
    const QString weighed = QString::number(itemId("WEIGHED"));
    EXPECT_EQ(cowEvents(), (QStringList{weighed + QStringLiteral(":500"), weighed + QStringLiteral(":520.5"),
                                        QString::number(itemId("CONDITION SCORE")) + QStringLiteral(":3")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UseDesc FROM Usage WHERE UseLSID = 101 AND UseQtyPerDay = 520.5")).toString(),
              QStringLiteral("big, calm"));
}

// A Gallagher file a spreadsheet padded after a weight was typed with a decimal comma, through the
// run to its commit: the line reads two ways, as the other line writes the weight with a decimal
// point; the report warns naming the weight as typed, and on Yes the line is committed as its
// commas split it.
TEST_F(WeighFileRunTest, GallagherLineThatReadsTwoWaysIsWarnedOfBeforeTheCommit)
{
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSSex, LSDeleteInd) VALUES "
                                "(102, 'B1', 'UK7654321', 'F', '')"));
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    import::CImportFile importer;
    EXPECT_TRUE(weigh(importer, 25,
                      "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES,\r\nUK7654321,,495.5,calm,\r\nUK1234567,,510,5,\r\n"));
    EXPECT_TRUE(report("GallagherSmartTSI").contains(QStringLiteral(
        "Warnings:\r\n\r\nLine 3: LIVE WEIGHT - 510,5 reads as a number cut at a decimal comma; the line is loaded as "
        "its commas split it\r\nUK1234567,,510,5,\r\n")))
        << report("GallagherSmartTSI").toStdString();
    const QString weighed = QString::number(itemId("WEIGHED"));
    EXPECT_EQ(cowEvents(), (QStringList{weighed + QStringLiteral(":500"), weighed + QStringLiteral(":510")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UseDesc FROM Usage WHERE UseLSID = 101 AND UseQtyPerDay = 510")).toString(),
              QStringLiteral("5"));
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_TRUE(messages->shown()[0].prompt.startsWith(QStringLiteral("Some data from the file requires checking.")))
        << messages->shown()[0].prompt.toStdString();
}

// A weight typed with a decimal comma under headings that end in a heading of their own, through
// the run to its commit: the one line one field past them holding the cut is too long, the line
// rejected naming the weight as typed, where one holding none is a scale's separator; digits alone in the note after a whole weight are committed as the note, with a warning
// naming the weight as typed. An Iconix line, cut at tabs, is lengthened by no comma: one tab past
// its headings adds no field.
TEST_F(WeighFileRunTest, ADecimalCommaUnderHeadingsEndingInAHeadingOfTheirOwn)
{
    const QString weighed = QString::number(itemId("WEIGHED"));
    const struct {
        std::int32_t mode;
        const char *text, *device;
        QString report;
        QStringList events;
    } cases[] = {
        {25, "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\nUK1234567,,510,5,\r\n", "GallagherSmartTSI",
         QStringLiteral("Rejected Animals:\r\n\r\nLine 2: The line has 5 fields, its heading line 4: 510,5 reads as a "
                        "number cut at a decimal comma\r\nUK1234567,,510,5,\r\n"),
         {weighed + QStringLiteral(":500")}},
        {25, "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\nUK1234567,,510.5,calm,\r\n", "GallagherSmartTSI", QString(),
         {weighed + QStringLiteral(":500"), weighed + QStringLiteral(":510.5")}},
        {25, "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\nUK1234567,,510,5\r\n", "GallagherSmartTSI",
         QStringLiteral("Warnings:\r\n\r\nLine 2: LIVE WEIGHT - 510,5 reads as a number cut at a decimal comma; the line "
                        "is loaded as its commas split it\r\nUK1234567,,510,5\r\n"),
         {weighed + QStringLiteral(":500"), weighed + QStringLiteral(":510")}},
        {27, "ID\tWEIGHT\tSCORE\r\nUK1234567\t400\t3\t\r\n", "IconixSeries",
         QStringLiteral("Warnings:\r\n\r\nLine 2: Weighed - Weight in file less than current weight"),
         {weighed + QStringLiteral(":500"), weighed + QStringLiteral(":400"), QString::number(itemId("CONDITION SCORE")) + QStringLiteral(":3")}},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        freshDataset(++number);
        messages->clear();
        messages->queueAnswer(vey::mb::AnsOK);
        messages->queueAnswer(vey::mb::AnsYes);
        import::CImportFile importer;
        EXPECT_TRUE(weigh(importer, c.mode, c.text));
        EXPECT_TRUE(report(c.device).contains(c.report)) << report(c.device).toStdString();
        EXPECT_EQ(cowEvents(), c.events);
        EXPECT_TRUE(lockIsFree());
    }
}

// A heading line alone is no weighing: the check refuses the file and nothing is read.
TEST_F(WeighFileRunTest, AHeadingLineAloneIsRefused)
{
    for (const auto &[mode, text, device] : {std::tuple{25, "TAG NUMBER,LIVE WEIGHT\r\n", "Gallagher Smart TSI"},
                                             std::tuple{27, "ID\tWEIGHT\r\n\r\n", "Iconix"}}) {
        SCOPED_TRACE(device);
        messages->clear();
        import::CImportFile importer;
        EXPECT_FALSE(weigh(importer, mode, text));
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The selected %1 file is invalid for this import.\r\n"
                                                              "The file holds no line below its heading line.\r\n"
                                                              "Please select another file and try again.")
                                                   .arg(QLatin1String(device)));
        EXPECT_EQ(cowEvents().size(), 1);
    }
}

TEST_F(WeighFileRunTest, ARefusedLockEndsTheWeighRunWithoutReportOrWrite)
{
    const auto other = dao::ControlLock::tryAcquire(db().path(), QStringLiteral("Add Group Feeds"));
    ASSERT_TRUE(other);
    import::CImportFile importer;
    EXPECT_FALSE(weigh(importer, 25, "TAG NUMBER,LIVE WEIGHT\r\nUK1234567,489.9\r\n"));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(cowEvents().size(), 1);
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

TEST_F(WeighFileRunTest, IconixIdentifiersAndScoreFromTheCodeColumn)
{
    messages->queueAnswer(vey::mb::AnsOK);
    messages->queueAnswer(vey::mb::AnsYes);
    import::CImportFile importer;
    EXPECT_TRUE(weigh(importer, 27, "ID\tWEIGHT\tCODE\r\n0000\t300\t\r\nUK1234567\t510\t3.5\r\n"));
    EXPECT_EQ(report("IconixSeries"),
              QStringLiteral("File Column Headers:\r\nID,WEIGHT,CODE\r\n\r\n"
                             "Rejected Animals:\r\n\r\nLine 2: No valid field to match animal to\r\n0000\t300\t\r\n\r\n"));
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(cowEvents(), (QStringList{QString::number(itemId("WEIGHED")) + QStringLiteral(":500"),
                                        QString::number(itemId("WEIGHED")) + QStringLiteral(":510"),
                                        QString::number(itemId("CONDITION SCORE")) + QStringLiteral(":3.5")}));
}

TEST_F(WeighFileRunTest, TagBucketListIsTheRunsWholeWork)
{
    const struct {
        const char *text;
        QStringList rows; // ear tag | decimal EID | error
    } cases[] = {
        {"EARTAG,DECEID\r\nUK 12 345,982000000000001\r\n", {QStringLiteral("UK12345|982000000000001|")}},
        {"EARTAG\r\nUK1\r\nUK2\r\n", {QStringLiteral("UK1||No EID Specified"), QStringLiteral("UK2||No EID Specified")}},
        {"EARTAG,DECEID,,,,\r\nUK1,982000000000001,,,,\r\nUK2,982000000000002,, , ,\r\n",
         {QStringLiteral("UK1|982000000000001|"), QStringLiteral("UK2|982000000000002|")}}, // a spreadsheet's padding
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        seen.clear();
        recordStages(); // every stage after the reader only records
        import::CImportFile importer;
        importer.Init(26);
        importer.Enterprise = QStringLiteral("B1");
        for (const char *stage : {"ValidTagBucketFile", "ImportTagBucketData"})
            importer.setStage(QLatin1String(stage), import::programImportStages().value(QLatin1String(stage)));
        importer.setImportFile(dir.write(QStringLiteral("bucket.csv"), c.text));
        const long usage = count("Usage");
        EXPECT_TRUE(run(importer, true));
        EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(messages->shown().empty());
        EXPECT_TRUE(lockIsFree());
        EXPECT_EQ(count("Usage"), usage);
        dao::Recordset list = importer.LivestockReconciliationRS();
        QStringList rows;
        for (list.moveFirst(); !list.eof(); list.moveNext())
            rows << QStringList{list.value("EarTag").toString(), list.value("Decimal_EID").toString(),
                                list.value("Error").toString()}
                        .join(QLatin1Char('|'));
        EXPECT_EQ(rows, c.rows);
    }
}

} // namespace

namespace {

// A weighing the dataset holds of the file's day, given with another weight: the report says it
// will be amalgamated, and the dataset holds the file's weight after the commit, with the held
// row's own item type and sub type; the same weight is rejected and changes nothing.
TEST_F(WeighFileRunTest, AHeldWeighingOfTheDayIsAmalgamatedWithTheFilesWeight)
{
    const struct {
        const char *name;
        std::int32_t mode;
        QByteArray file;
        const char *device;
        const char *weight; // held afterwards
        const char *said;
    } cases[] = {
        {"Gallagher, another weight", 25, "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\nUK1234567,,650,\r\n",
         "GallagherSmartTSI", "650", "Existing event on same date, will be amalgamated"},
        {"Iconix, another weight", 27, "ID\tWEIGHT\tCODE\r\nUK1234567\t650\t\r\n", "IconixSeries", "650",
         "Existing event on same date, will be amalgamated"},
        {"Gallagher, the same weight", 25, "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\nUK1234567,,600,\r\n",
         "GallagherSmartTSI", "600", "Duplicated event on same date, will be rejected"},
    };
    int number = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshDataset(++number);
        db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDSIDType, UseType, UseDate, "
                                    "UseSubType, UseQtyPerDay) VALUES (101, 'B1', ?, 'ZZ', 'U', '2024-05-01', 'L', 600.0)"),
                     {itemId("WEIGHED")});
        messages->clear();
        messages->queueAnswer(vey::mb::AnsOK);
        messages->queueAnswer(vey::mb::AnsYes);
        import::CImportFile importer;
        EXPECT_TRUE(weigh(importer, c.mode, c.file));
        EXPECT_TRUE(report(c.device).contains(QLatin1String(c.said))) << report(c.device).toStdString();
        EXPECT_TRUE(lockIsFree());
        QStringList held;
        for (dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT UseQtyPerDay, UseDSIDType, UseSubType FROM Usage "
                                                                   "WHERE UseLSID = 101 AND UseDate = '2024-05-01'"));
             !rs.eof(); rs.moveNext())
            held << rs.value(0).toString() + QLatin1Char(' ') + rs.value(1).toString() + QLatin1Char(' ') +
                        rs.value(2).toString();
        EXPECT_EQ(held, QStringList{QLatin1String(c.weight) + QStringLiteral(" ZZ L")});
    }
}

} // namespace
