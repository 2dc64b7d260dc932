// The ICBF herd file through the import run on a template dataset: its progress sections, its
// refusal, and what a Load of the fixture commits.
#include "ImportRunFixture.h"
#include "import/readers/TextLines.h"

#include "dao/Recordset.h"
#include "veyanimals/HerdObjects.h"

#include <algorithm>

namespace {

// A run's notes without those of the fixture's animals the checks leave out (its sold steer, its
// tag-type-5 heifer and its pedigree animals, lines 4 to 10, 21 and 22): every run of the fixture
// names each of their lines, whatever else its file holds.
QStringList withoutFixtureLeftOut(QStringList notes)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/icbf_herd.csv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QStringList leftOut;
    for (int line : {4, 5, 6, 7, 8, 9, 10, 21, 22})
        leftOut << QStringLiteral("Line %1: %2").arg(line).arg(QString::fromLatin1(lines.at(line - 1).trimmed()));
    notes.removeIf([&](const QString &note) {
        return std::any_of(leftOut.begin(), leftOut.end(), [&](const QString &start) { return note.startsWith(start); });
    });
    return notes;
}

} // namespace

namespace {

class IcbfHerdFileRunTest : public importtest::ImportRunFixture {
protected:
    QString icbfFile(const QByteArray &text) { return dir.write(QStringLiteral("herd.csv"), text); }
    QByteArray fixtureBytes()
    {
        QFile file(testsupport::dataPath(QStringLiteral("readers/icbf_herd.csv")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The run with the file's own check and reader; the stages after them only record.
    void useReader(import::CImportFile &importer)
    {
        for (const char *stage : {"ValidICBFFile", "ImportICBFData"}) {
            const QString name = QLatin1String(stage);
            importer.setStage(name, [this, name](import::CImportFile &i, import::ImportRunData &r) {
                seen << name;
                const bool answer = import::programImportStages().value(name)(i, r);
                if (name == QLatin1String("ImportICBFData")) {
                    country = i.HerdDetails().HerdCountry;
                    animals = i.ImportAnimals()->Animals.Keys();
                }
                return answer;
            });
        }
    }
    QString country;                // of the herd header the reader left
    std::vector<QString> animals;   // keys of the import herd it left
};

TEST_F(IcbfHerdFileRunTest, ReaderReportsSectionsFourToTwentyOne)
{
    import::CImportFile importer;
    importer.Init(16);
    useReader(importer);
    QList<QPair<std::int32_t, float>> reports;
    QObject::connect(&importer, &import::CImportFile::ReadingFileUpdated,
                     [&](std::int32_t count, const QString &, float percent) { reports.append({count, percent}); });
    importer.setImportFile(icbfFile(fixtureBytes()));
    EXPECT_TRUE(run(importer));
    EXPECT_TRUE(seen.contains(QStringLiteral("ImportICBFData")));
    ASSERT_GE(reports.size(), 18);
    const auto reader = reports.mid(reports.size() - 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(reader[i].first, 4 + i);
    EXPECT_FLOAT_EQ(reader.front().second, 19.0F);
    EXPECT_FLOAT_EQ(reader.back().second, 100.0F);
    EXPECT_EQ(country, QStringLiteral("X"));
    EXPECT_EQ(std::count(animals.begin(), animals.end(), QStringLiteral("E|IE1002")), 1);
}

TEST_F(IcbfHerdFileRunTest, ShortLineIsRefusedWithItsLineAndNothingIsRead)
{
    const auto before = db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong();
    import::CImportFile importer;
    importer.Init(16);
    useReader(importer);
    importer.setImportFile(icbfFile("FIL,1.0\r\nAID,1001,IE1,1,,F,,,\r\n"));
    run(importer);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The selected ICBF file is invalid for this import.\r\n"
                                                          "Line 2: AID record has 9 fields, 19 needed\r\n"
                                                          "Please select another file and try again."));
    EXPECT_EQ(seen, QStringList{QStringLiteral("ValidICBFFile")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), before);
}

} // namespace

namespace {

TEST_F(IcbfHerdFileRunTest, LoadCommitsTheFixtureHerd)
{
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(16);
    importer.SuppressMessages = true;
    importer.setImportFile(icbfFile(fixtureBytes()));
    QStringList excluded; // import-herd keys the checks marked "X"
    importer.setStage(QStringLiteral("PreImportChecks"), [&excluded](import::CImportFile &i, import::ImportRunData &r) {
        const bool answer = import::programImportStages().value(QStringLiteral("PreImportChecks"))(i, r);
        const veyanimals::CAnimals &animals = i.ImportAnimals()->Animals;
        for (const QString &key : animals.Keys())
            if (animals.Item(key).LSDeleteInd == QLatin1String("X"))
                excluded << key;
        return answer;
    });
    const bool result = run(importer);
    for (const auto &shown : messages->shown())
        ADD_FAILURE() << shown.prompt.toStdString();
    EXPECT_TRUE(result);
    const auto count = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toLong(); };
    // The herd's cow on the farm, with her recording and events.
    EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'IE1001'"), 1);
    EXPECT_EQ(count("SELECT Count(*) FROM Movements m JOIN Livestock l ON l.LSIDNo = m.MoveLSID "
                    "WHERE l.LSEarTag = 'IE1001'"), 1);
    EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 1);
    EXPECT_GE(count("SELECT Count(*) FROM Usage u JOIN Livestock l ON l.LSIDNo = u.UseLSID "
                    "WHERE l.LSEarTag = 'IE1001'"), 1);
    // The file data checks exclude every animal that is not a cow with a calving, reference animals
    // included: the run keeps the milking herd only. So the sold steer, the tag-type-5 heifer and
    // the pedigree animals are marked and none of them is written.
    for (const char *key : {"E|IE1002", "J|14", "E|DE555", "E|IE900", "E|IE800", "E|IE700", "E|IE600", "E|ES1", "E|ED1"})
        EXPECT_TRUE(excluded.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(excluded.contains(QStringLiteral("E|IE1001")));
    EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag IN ('IE1002', 'DE555', 'IE900', 'IE800', "
                    "'IE700', 'IE600', 'ES1', 'ED1') OR LSPedNo = 'PED77'"), 0);
}

} // namespace

namespace {

// Hand-damaged copies of the fixture through the whole run: a spreadsheet's padding to the widest
// line or past it, a comma ending every line, an animal's record given again with its tag written
// otherwise, and a whole score beside one written with a point, commit the herd as the file
// stands; so does a whole weight followed by digits alone in its grade (free text), with a note
// naming the weight as typed. One tag on two animal numbers, two tags on one, headers with no
// animal, a value a decimal comma moved out of its range, and a file of quoted cells are refused
// before anything is read.
TEST_F(IcbfHerdFileRunTest, DamagedFilesCommitAsTheyStandOrAreRefused)
{
    QList<QByteArray> lines = fixtureBytes().split('\n');
    qsizetype widest = 0;
    for (QByteArray &line : lines) {
        line = line.trimmed();
        widest = std::max(widest, line.count(',') + 1);
    }
    // A spreadsheet pads every line to one width, the widest line's or past it; another program
    // ends every line with a comma; a spreadsheet saving every cell quoted quotes each.
    const auto saved = [&](qsizetype width, const QByteArray &end = "", bool quoted = false) {
        QByteArray text = "\xEF\xBB\xBF";
        for (const QByteArray &line : std::as_const(lines))
            if (!line.isEmpty())
                text += (quoted ? '"' + QByteArray(line).replace(",", "\",\"") + '"' : line) + end +
                        QByteArray(std::max<qsizetype>(width - line.count(',') - 1 - end.size(), 0), ',') + "\r\n";
        return text;
    };
    const struct {
        QByteArray text;
        QString refusal;   // empty: committed
        QStringList notes; // of a commit, as its log lists them
    } cases[] = {
        {fixtureBytes() + "AID,1009,IE 1001,1,19,F,20190101,HO,,B,1,20200101,,,,,,,\r\n",
         QStringLiteral("Line 26: AID record gives ear tag IE1001 to animal 1009, which line 3 gives to animal 1001"), {}},
        {fixtureBytes() + "AID,1001,IE1009,1,12,F,20180301,HO,,B,3,,,,,,HB1,,Daisy\r\n",
         QStringLiteral("Line 26: AID record gives animal 1001 ear tag IE1009, where line 3 gives it ear tag IE1001"), {}},
        {fixtureBytes().left(fixtureBytes().indexOf("AID")), QStringLiteral("The file holds no animal (AID) record."), {}},
        // A decimal comma that leaves a line at its length: a value moved out of its range.
        {fixtureBytes() + "MMR,1001,20230810,22.5,3,95,3.3,\r\n",
         QStringLiteral("Line 26: MMR record has a PROTEIN of 95, not 0 (none) or from 1.5 to 6: 3,95 reads as a number "
                        "cut at a decimal comma"),
         {}},
        {saved(0, "", true),
         QStringLiteral("Line 1: the cells are quoted (\"FIL\",\"1.0\",\"20240101\"), as a spreadsheet saves a file with "
                        "every cell between quotes; an ICBF file has no quotes: save it again without them"),
         {}},
        // The last ones: each writes.
        {fixtureBytes() + "AWT,1002,20200701,262.5,\r\nAWT,1002,20200801,270,5\r\n", {},
         {QStringLiteral("Line 27: AWT,1002,20200801,270,5 - 270,5 reads as a number cut at a decimal comma; the line is "
                         "loaded as its commas split it"),
          QStringLiteral("Line 26: AWT,1002,20200701,262.5, - the animal is no female (sex code 'S'), and only females that "
                         "have calved are loaded: the animal is not loaded, nor any line of the file that gives it or its "
                         "records"),
          QStringLiteral("Line 27: AWT,1002,20200801,270,5 - the animal is no female (sex code 'S'), and only females that "
                         "have calved are loaded: the animal is not loaded, nor any line of the file that gives it or its "
                         "records")}},
        {fixtureBytes() + "CLS,1001,20230403,2.5,3\r\nCLS,1001,20230404,2,3\r\n", {}, {}},
        {saved(widest), {}, {}},
        {saved(widest + 2), {}, {}},
        {saved(0, ","), {}, {}},
        {saved(widest) + "AID,1001,ie 1001,1,12,F,20180301,HO,,B,3,,,,,,HB1,,Daisy\r\n", {}, {}},
    };
    import::setDefaultImportStages(import::programImportStages());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.right(60).toStdString());
        messages->clear();
        import::CImportFile importer;
        importer.Init(16);
        importer.SuppressMessages = c.refusal.isEmpty();
        importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
        importer.setImportFile(icbfFile(c.text));
        const bool result = run(importer);
        const auto count = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toLong(); };
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(result);
            EXPECT_TRUE(messages->shown().empty());
            EXPECT_EQ(withoutFixtureLeftOut(importer.NotedLines), c.notes);
            EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'IE1001'"), 1);
            EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 1);
            continue;
        }
        EXPECT_FALSE(result);
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The selected ICBF file is invalid for this import.\r\n") +
                                                   c.refusal + QStringLiteral("\r\nPlease select another file and try again."));
        EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag LIKE 'IE1%'"), 0);
    }
}

// A recording the file gives twice for one cow and day: the dataset holds one recording of a cow
// a day, so the first line's is written and the later line is named in the run's log.
TEST_F(IcbfHerdFileRunTest, ARecordingGivenTwiceWritesTheFirstAndNamesTheSecond)
{
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(16);
    importer.SuppressMessages = true;
    importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
    importer.setImportFile(icbfFile(fixtureBytes() + "MMR,1001,20230310,23,4,3,5,152\r\n"
                                                     "MMR,1001,20230310,25,4.2,3.3,4.8,300\r\n"));
    EXPECT_TRUE(run(importer));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(withoutFixtureLeftOut(importer.NotedLines),
              QStringList{QStringLiteral("Line 27: MMR,1001,20230310,25,4.2,3.3,4.8,300 - a recording of animal 1001 on "
                                         "10/03/2023 is already read from line 26; one recording of a cow a day is kept")});
    const auto count = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toLong(); };
    EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 2); // the fixture's, and the first of the day
    EXPECT_EQ(count("SELECT Count(*) FROM MilkAn WHERE MAQty1 = 23 AND MAFat = 4 AND MALactose = 5"), 1);
    EXPECT_EQ(count("SELECT Count(*) FROM MilkAn WHERE MAQty1 = 25"), 0);
}

// Every event line of the file is an event: services of one day by two sires new to the dataset
// (neither item has an id while the file is read), the same sire twice on that day, a score and a
// weight given twice are each written.
TEST_F(IcbfHerdFileRunTest, EveryEventLineOfOneDayIsWritten)
{
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(16);
    importer.SuppressMessages = true;
    importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
    importer.setImportFile(icbfFile(fixtureBytes() + "AIS,1001,20230720,T3,,,,AI3,,STAR,HO,,\r\n"
                                                     "AIS,1001,20230720,T4,,,,AI4,,MOON,HO,,\r\n"
                                                     "AIS,1001,20230720,T3,,,,AI3,,STAR,HO,,\r\n"
                                                     "CLS,1001,20230721,2,3\r\n"
                                                     "CLS,1001,20230721,2,3\r\n"
                                                     "AWT,1001,20230722,500,\r\n"
                                                     "AWT,1001,20230722,510,\r\n"));
    EXPECT_TRUE(run(importer));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(withoutFixtureLeftOut(importer.NotedLines), QStringList{});
    const auto events = [&](const vb::Date &date) {
        QStringList found;
        for (dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT DSDesc, UseDesc, UseQtyPerDay FROM Usage INNER JOIN "
                                                                   "Deadstock ON UseDSID = DSIDNo WHERE UseDate = ? "
                                                                   "ORDER BY DSDesc, UseQtyPerDay"),
                                                    dao::RecordsetType::Snapshot, {date});
             !rs.eof(); rs.moveNext())
            found << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString() + QLatin1Char('|') +
                         rs.value(2).toString();
        return found;
    };
    EXPECT_EQ(events(vb::DateSerial(2023, 7, 20)),
              (QStringList{QStringLiteral("MOON|ICBF Service|1"), QStringLiteral("STAR|ICBF Service|1"),
                           QStringLiteral("STAR|ICBF Service|1")}));
    EXPECT_EQ(events(vb::DateSerial(2023, 7, 21)).size(), 4);
    EXPECT_EQ(events(vb::DateSerial(2023, 7, 22)).size(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDate = ? AND UseQtyPerDay IN (500, 510)"),
                          {vb::DateSerial(2023, 7, 22)}).toLong(), 2);
}

} // namespace

namespace {

// The dataset's events against a file given again: the file read again unchanged adds nothing and
// says nothing; a weight the dataset holds, given with another value, is another event line, so
// another weighing beside it; a second record of an animal with other values, and two weights of
// the day an animal left, are named.
class IcbfHerdFileAgainTest : public importtest::ImportRunFixture {
protected:
    bool load(const QByteArray &text)
    {
        import::setDefaultImportStages(import::programImportStages());
        messages->clear();
        import::CImportFile importer;
        importer.Init(16);
        importer.SuppressMessages = true;
        importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
        importer.setImportFile(dir.write(QStringLiteral("herd.csv"), text));
        const bool result = run(importer);
        notes = withoutFixtureLeftOut(importer.NotedLines);
        return result;
    }
    // Each event of the dataset, as "day item quantity", in order.
    QStringList events()
    {
        QStringList found;
        for (dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT UseDate, DSDesc, UseQtyPerDay FROM Usage INNER JOIN "
                                                                   "Deadstock ON UseDSID = DSIDNo WHERE UseDSID > 1 "
                                                                   "ORDER BY UseDate, DSDesc, UseQtyPerDay"));
             !rs.eof(); rs.moveNext())
            found << rs.value(0).toString() + QLatin1Char(' ') + rs.value(1).toString() + QLatin1Char(' ') +
                         rs.value(2).toString();
        return found;
    }
    QByteArray fixtureBytes()
    {
        QFile file(testsupport::dataPath(QStringLiteral("readers/icbf_herd.csv")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QStringList notes;
};

TEST_F(IcbfHerdFileAgainTest, AFileReadAgainAddsNothingAndAHeldEventOfAnotherValueIsAnother)
{
    const QByteArray weighed = fixtureBytes() + "AWT,1001,20230722,550,\r\n";
    ASSERT_TRUE(load(weighed));
    const QStringList first = events();
    EXPECT_TRUE(first.contains(QStringLiteral("22/07/2023 WEIGHED 550")));
    ASSERT_TRUE(load(weighed));
    EXPECT_EQ(events(), first);
    EXPECT_EQ(notes, QStringList{});
    ASSERT_TRUE(load(fixtureBytes() + "AWT,1001,20230722,640,\r\n"));
    QStringList both = first;
    both.insert(both.indexOf(QStringLiteral("22/07/2023 WEIGHED 550")) + 1, QStringLiteral("22/07/2023 WEIGHED 640"));
    EXPECT_EQ(events(), both);
    EXPECT_EQ(notes, QStringList{});
    // Each event held stands for one line that gives it: two of a day read again add nothing, and
    // a line given once more than the dataset holds it adds its event.
    const struct {
        const char *what;
        QByteArray first, again;
        QStringList added; // the events of the day after the first read and each reading again
    } cases[] = {
        {"two weights of a day read again", "AWT,1001,20230723,550,\r\nAWT,1001,20230723,640,\r\n",
         "AWT,1001,20230723,550,\r\nAWT,1001,20230723,640,\r\n",
         {QStringLiteral("23/07/2023 WEIGHED 550"), QStringLiteral("23/07/2023 WEIGHED 640")}},
        {"a held weight given twice", "AWT,1001,20230724,550,\r\n", "AWT,1001,20230724,550,\r\nAWT,1001,20230724,550,\r\n",
         {QStringLiteral("24/07/2023 WEIGHED 550"), QStringLiteral("24/07/2023 WEIGHED 550")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = events();
        ASSERT_TRUE(load(fixtureBytes() + c.first));
        for (int read = 0; read < 3; ++read) {
            ASSERT_TRUE(load(fixtureBytes() + c.again));
            EXPECT_EQ(events().size(), before.size() + c.added.size());
            EXPECT_EQ(events().filter(c.added.front().left(10)), c.added);
            EXPECT_EQ(notes, QStringList{});
        }
    }
}

TEST_F(IcbfHerdFileAgainTest, AnAnimalGivenTwiceWithOtherValuesIsRefusedNamingBothLines)
{
    EXPECT_FALSE(load(fixtureBytes() + "AID,1001,IE1001,1,12,F,20180301,JE,,B,3,,,,,,PED9,,Rosie\r\n"));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("The selected ICBF file is invalid for this import.\r\nLine 26: AID record names the animal of "
                             "line 3 again (1001) with other values: an animal has one record\r\nPlease select another file "
                             "and try again."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'IE1001'")).toLong(), 0);
}

TEST_F(IcbfHerdFileAgainTest, TheWeightAnotherLineOfTheExitDayReplacedIsNamed)
{
    // The steer left on 10/06/2021.
    ASSERT_TRUE(load(fixtureBytes() + "AWT,1002,20210610,550,\r\nAWT,1002,20210610,560,\r\n"));
    // The steer is no cow that has calved: the line whose weight stands is named with him.
    EXPECT_EQ(notes, (QStringList{QStringLiteral("Line 26: AWT,1002,20210610,550, - its live weight 550 of animal 1002 on "
                                                 "10/06/2021, the day the animal left, is replaced by line 27's 560: the sale "
                                                 "holds one live weight"),
                                  QStringLiteral("Line 27: AWT,1002,20210610,560, - the animal is no female (sex code 'S'), "
                                                 "and only females that have calved are loaded: the animal is not loaded, nor "
                                                 "any line of the file that gives it or its records")}));
}

} // namespace

namespace {

// A value the dataset already holds, given again by a later file: after the commit the dataset
// holds the line's value, or the run's log names the line. Each case reads its files in turn into
// a dataset of its own and reads back what the commit left.
class IcbfHerdFileHeldTest : public IcbfHerdFileAgainTest {
protected:
    void freshDataset(int number)
    {
        g().DBDll->close();
        g().DBDll = dao::Database::open(testsupport::copyDataTemplate(dir, QStringLiteral("Held%1.CDF").arg(number)));
    }
    QStringList rows(const QString &sql)
    {
        QStringList found;
        for (dao::Recordset rs = db().openRecordset(sql); !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << (rs.value(i).isNull() ? QString() : rs.value(i).toString());
            found << values.join(QLatin1Char(' '));
        }
        return found;
    }
};

TEST_F(IcbfHerdFileHeldTest, AHeldRecordGivenAgainIsWrittenOrNamed)
{
    // Cow 1005 left the herd on 01/06/2023.
    const QByteArray sold = fixtureBytes() + "AID,1005,IE1005,1,15,F,20180301,HO,,B,2,,,20230601,,,,,\r\n"
                                             "LAC,1005,20210301,2,\r\n";
    const QString saleWeights = QStringLiteral(
        "SELECT u.UseSubType, u.UseQtyPerDay, u.UseDesc, u.UseBatchNo FROM Usage u JOIN Livestock l ON l.LSIDNo = u.UseLSID "
        "JOIN Deadstock d ON d.DSIDNo = u.UseDSID WHERE l.LSEarTag = 'IE1005' AND d.DSFixed = 'V' ORDER BY u.UseSubType");
    const QString weighedOn0105 = QStringLiteral(
        "SELECT u.UseSubType, u.UseQtyPerDay, u.UseBatchNo FROM Usage u JOIN Deadstock d ON d.DSIDNo = u.UseDSID "
        "WHERE d.DSFixed = 'V' AND u.UseDate = '2023-05-01' ORDER BY u.UseSubType");
    const QString testDay = QStringLiteral("SELECT MAQty1, MAQty2, MAFat FROM MilkAn WHERE MADate = '2023-03-10'");
    const QString calvings = QStringLiteral(
        "SELECT u.UseDesc FROM Usage u JOIN Deadstock d ON d.DSIDNo = u.UseDSID WHERE d.DSFixed IN ('B', 'D') "
        "AND u.UseDate IN ('2023-03-01', '2023-12-01') ORDER BY d.DSFixed, u.UseDesc");
    QByteArray soldLater = fixtureBytes();
    soldLater.replace("AID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,,,,HB1,,Daisy",
                      "AID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,20231101,,,HB1,,Daisy");
    soldLater += "AWT,1001,20231101,600,\r\n";
    const QString weighedOn0111 = QStringLiteral(
        "SELECT u.UseSubType, u.UseQtyPerDay, u.UseDesc FROM Usage u JOIN Deadstock d ON d.DSIDNo = u.UseDSID "
        "WHERE d.DSFixed = 'V' AND u.UseDate = '2023-11-01'");
    const auto heldTestDay = [](const char *milkings) {
        return QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MABScan) SELECT LSIDNo, "
                              "'2023-03-10', %1, 4, 0 FROM Livestock WHERE LSEarTag = 'IE1001'")
            .arg(QLatin1String(milkings));
    };
    // Cow 1005 died on 01/06/2023; a later file says she was sold that day.
    const QByteArray died = fixtureBytes() + "AID,1005,IE1005,1,15,F,20180301,HO,,B,2,,,,20230601,,,,\r\n"
                                             "LAC,1005,20210301,2,\r\n";
    const QString saleNotLoaded = QStringLiteral(
        "Line 26: AID,1005,IE1005,1,15,F,20180301,HO,,B,2,,,20230601,,,,, - animal 1005 is in the dataset already, and its "
        "sale on 01/06/2023 is not loaded: the import moves off only an animal new to the dataset");
    QByteArray lactationAgain = fixtureBytes();
    lactationAgain.replace("LAC,1001,20230301,3,20231201", "LAC,1001,20230301,2,20231201");
    const struct {
        const char *name;
        QList<QByteArray> files; // read in turn
        QString query;
        QStringList before, after; // what the query reads after all files but the last, and after all
        QStringList notes;         // of the last file's run
        QString held = {};         // run on the dataset before the last file
    } cases[] = {
        {"weights of the day a held sale was made", {sold, sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n"},
         saleWeights, {QStringLiteral("D 0 Sale DWt "), QStringLiteral("L 0 Sale LWt ")},
         {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt ")}, {}},
        {"weights of a held sale corrected",
         {sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n",
          sold + "AWT,1005,20230601,560,\r\nAWT,1005,20230601,310,O2\r\n"},
         saleWeights, {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt R3")},
         {QStringLiteral("D 310 Sale DWt O2"), QStringLiteral("L 560 Sale LWt R3")}, {}},
        {"a held test day given another yield",
         {fixtureBytes() + "MMR,1001,20230310,23,4,3,5,152\r\n", fixtureBytes() + "MMR,1001,20230310,25,4.5,3,5,152\r\n"},
         testDay, {QStringLiteral("23  4")}, {QStringLiteral("25  4.5")}, {}},
        // A carcass evaluation gives no grade, and a grade is one in either case: the held one stands.
        {"a carcass evaluation of a held sale's graded weight",
         {sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n", sold + "BET,1005,20230601,300\r\n"},
         saleWeights, {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt R3")},
         {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt R3")}, {}},
        {"a held sale's grade given in lower case",
         {sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n", sold + "AWT,1005,20230601,300,r3\r\n"},
         saleWeights, {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt R3")},
         {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt R3")}, {}},
        // A test day given again is the file's day: a day's yield alone empties the held milkings 2
        // and 3, and one equal to their sum (the file's single against the dataset's double) keeps them.
        {"a test day's yield given again over held milkings",
         {fixtureBytes(), fixtureBytes() + "MMR,1001,20230310,26,4,3,5,152\r\n"}, testDay, {QStringLiteral("12 13 4")},
         {QStringLiteral("26  4")}, {}, heldTestDay("12, 13, 0")},
        {"held milkings given as the yield they sum to",
         {fixtureBytes(), fixtureBytes() + "MMR,1001,20230310,23.3,4,3,5,152\r\n"}, testDay,
         {QStringLiteral("15.1 8.2 4")}, {QStringLiteral("15.1 8.2 4")}, {}, heldTestDay("15.1, 8.2, NULL")},
        // The exit the dataset holds on the day takes the day's weights, whatever exit the file gives.
        {"weights of the day of a held death, the file giving a sale",
         {died, sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n"}, saleWeights,
         {QStringLiteral("D 0 Sale DWt "), QStringLiteral("L 0 Sale LWt ")},
         {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt ")}, {saleNotLoaded}},
        {"weights of a held death corrected, the file giving a sale",
         {died, sold + "AWT,1005,20230601,550,\r\nAWT,1005,20230601,300,R3\r\n",
          sold + "AWT,1005,20230601,560,\r\nAWT,1005,20230601,310,O2\r\n"},
         saleWeights, {QStringLiteral("D 300 Sale DWt R3"), QStringLiteral("L 550 Sale LWt ")},
         {QStringLiteral("D 310 Sale DWt O2"), QStringLiteral("L 560 Sale LWt ")}, {saleNotLoaded}},
        {"a graded weight beside a held live weight of the same kilograms",
         {fixtureBytes() + "AWT,1001,20230501,550,\r\n", fixtureBytes() + "AWT,1001,20230501,550,R3\r\n"},
         weighedOn0105, {QStringLiteral("L 550 ")}, {QStringLiteral("D 550 R3"), QStringLiteral("L 550 ")}, {}},
        {"a held calving given another difficulty beside its drying-off", {fixtureBytes(), lactationAgain}, calvings,
         {QStringLiteral("ICBF-Considerable difficulty"), QStringLiteral("ICBF Event")},
         {QStringLiteral("ICBF-Considerable difficulty"), QStringLiteral("ICBF Event")},
         {QStringLiteral("Line 14: LAC,1001,20230301,2,20231201 - animal 1001 is held calved on 01/03/2023 already, as "
                         "'ICBF-Considerable difficulty', where the line gives 'ICBF-Some assistance'; one calving a day "
                         "is kept")}},
        {"two lactations of one day, both dried", {fixtureBytes() + "LAC,1001,20230301,2,20231201\r\n"}, calvings, {},
         {QStringLiteral("ICBF-Considerable difficulty"), QStringLiteral("ICBF Event")},
         {QStringLiteral("Line 26: LAC,1001,20230301,2,20231201 - its event (CALVED) of animal 1001 on 01/03/2023 is "
                         "already read from line 14; one calving a day is kept")}},
        // The import moves off only an animal new to the dataset: the sale of one it holds is named,
        // and a weight of that day is a weighing of the day.
        {"a held cow sold in a later file, weighed that day", {fixtureBytes(), soldLater}, weighedOn0111, {},
         {QStringLiteral("L 600 ICBF Event")},
         {QStringLiteral("Line 3: AID,1001,IE1001,1,12,F,20180301,HO,,B,3,,,20231101,,,HB1,,Daisy - animal 1001 is in the "
                         "dataset already, and its sale on 01/11/2023 is not loaded: the import moves off only an animal "
                         "new to the dataset")}},
        {"an animal and its test day without a lactation",
         {"FIL,1.0,20240101\r\nAID,1007,IE1007,1,17,F,20190301,HO,,B,2,,,,,,,,\r\nMMR,1007,20230310,23,4,3,5,152\r\n"},
         QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'IE1007'"), {}, {QStringLiteral("0")},
         {QStringLiteral("Line 2: AID,1007,IE1007,1,17,F,20190301,HO,,B,2,,,,,,,, - the animal has no calving, and only "
                         "females that have calved are loaded: the animal is not loaded, nor any line of the file that "
                         "gives it or its records"),
          QStringLiteral("Line 3: MMR,1007,20230310,23,4,3,5,152 - the animal has no calving, and only females that have "
                         "calved are loaded: the animal is not loaded, nor any line of the file that gives it or its records")}},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshDataset(++number);
        for (qsizetype i = 0; i + 1 < c.files.size(); ++i)
            ASSERT_TRUE(load(c.files.at(i)));
        if (!c.held.isEmpty())
            db().execute(c.held);
        if (c.files.size() > 1)
            EXPECT_EQ(rows(c.query), c.before);
        ASSERT_TRUE(load(c.files.back()));
        EXPECT_EQ(rows(c.query), c.after);
        EXPECT_EQ(notes, c.notes);
    }
}

} // namespace
