// The Quarnel herd file through the import run: the check of mode 20 with its error file and
// box, and the read of the variant it found.
#include "ImportRunFixture.h"
#include "support/OutsideFiles.h"

#include <QDir>
#include <algorithm>
#include <map>
#include <tuple>

namespace {

class QuarnelImportTest : public importtest::ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("JVR_PROGRAM_FOLDER");
        ImportRunFixture::TearDown();
    }
    QString fixture(const char *name)
    {
        QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/") + QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return dir.write(QLatin1String(name), file.readAll());
    }
    // A fresh dataset of its own for each run of a table, and the importer of the mode reading the
    // herd file given, its messages kept.
    void freshRun(import::CImportFile &importer, std::int32_t mode, const QString &dataset, const QByteArray &file)
    {
        db().close();
        g().DBDll = dao::Database::open(testsupport::copyDataTemplate(dir, dataset));
        importer.Init(mode);
        importer.SuppressMessages = true;
        importer.setImportFile(dir.write(QStringLiteral("herd.csv"), file));
    }
    void quarnelStages(import::CImportFile &importer)
    {
        importer.setStage(QStringLiteral("ValidQuarnelFile"), import::ValidQuarnelFile);
        importer.setStage(QStringLiteral("ImportQuarnelData"), [this](import::CImportFile &i, import::ImportRunData &r) {
            seen << QStringLiteral("ImportQuarnelData");
            const bool answer = import::ImportQuarnelData(i, r);
            herdNumber = i.HerdDetails().HerdNumber;
            animals = i.ImportAnimals()->Animals.count();
            veyanimals::CLivestock &first = i.ImportAnimals()->Animals.Item(i.ImportAnimals()->Animals.Keys().front());
            firstSire = first.Sire().EarTag() + QLatin1Char('|') + first.Sire().Sex;
            firstRecordings = first.MilkRecordings.Recordings.count();
            return answer;
        });
    }
    QString herdNumber, firstSire;
    int animals = 0, firstRecordings = 0;
    QString errorFile() const { return dir.path(QStringLiteral("ERROR/QuarnelErrors.txt")); }
};

TEST_F(QuarnelImportTest, AFaultyFileIsRefusedWithItsErrorsInTheErrorFolder)
{
    import::CImportFile importer;
    importer.Init(20);
    quarnelStages(importer);
    importer.setImportFile(fixture("errors.csv"));
    run(importer);
    EXPECT_FALSE(seen.contains(QStringLiteral("ImportQuarnelData")));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("The selected Quarnel file is invalid for this import.\r\n"
                             "The errors have been added to the file: '") +
                  QDir::toNativeSeparators(errorFile()) +
                  QStringLiteral("'.\r\nPlease select another file and try again."));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    QFile file(errorFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QByteArray("Line: 5\r"));
    EXPECT_EQ(lines[4], QByteArray("Line: 7\r"));
    EXPECT_EQ(lines[7], QByteArray("\r"));
}

// A link put where the error file or its folder stands (by another account that may write the
// program folder) is never written through: what it leads to stays as it was, byte for byte and
// mode for mode, and the run's error names the link.
TEST_F(QuarnelImportTest, TheErrorFileIsNeverWrittenThroughALink)
{
    for (const bool folderLinked : {false, true}) {
        SCOPED_TRACE(folderLinked ? "the error folder a link" : "the error file a link");
        QDir(dir.path(QStringLiteral("ERROR"))).removeRecursively();
        QFile::remove(dir.path(QStringLiteral("ERROR")));
        const testsupport::OutsideFiles outside;
        if (folderLinked) {
            ASSERT_TRUE(QFile::link(outside.folder, dir.path(QStringLiteral("ERROR"))));
        } else {
            ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("ERROR"))));
            ASSERT_TRUE(QFile::link(outside.file, errorFile()));
        }
        messages->clear();
        import::CImportFile importer;
        importer.Init(20);
        quarnelStages(importer);
        importer.setImportFile(fixture("errors.csv"));
        QString refusal;
        try {
            run(importer);
        } catch (const vb::VbError &error) {
            refusal = error.description();
        }
        EXPECT_FALSE(seen.contains(QStringLiteral("ImportQuarnelData")));
        outside.expectUnchanged();
        EXPECT_TRUE(refusal.contains(QStringLiteral("is a link, and the program follows none there"))) << refusal.toStdString();
        QFile::remove(dir.path(QStringLiteral("ERROR")));
        QFile::remove(errorFile());
    }
}

TEST_F(QuarnelImportTest, AValidFileIsReadAsTheVariantItNamesAndLeavesAnOldErrorFile)
{
    dir.write(QStringLiteral("ERROR/QuarnelErrors.txt"), "old");
    import::CImportFile importer;
    importer.Init(20);
    quarnelStages(importer);
    std::vector<std::tuple<std::int32_t, QString, float>> steps;
    QObject::connect(&importer, &import::CImportFile::ReadingFileUpdated,
                     [&](std::int32_t count, const QString &section, float percent) {
                         steps.emplace_back(count, section, percent);
                     });
    importer.setImportFile(fixture("mode2.csv"));
    run(importer);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(importer.ImportType(), 2);
    EXPECT_TRUE(seen.contains(QStringLiteral("ImportQuarnelData")));
    ASSERT_GE(steps.size(), 4u);
    const QString validating = QStringLiteral("Validating File");
    EXPECT_EQ(steps[0], std::make_tuple(1, validating, 7.1f)); // the first step is step 1
    EXPECT_EQ(steps[1], std::make_tuple(2, validating, 14.3f));
    EXPECT_EQ(steps[2], std::make_tuple(3, validating, 21.4f));
    EXPECT_EQ(steps[3], std::make_tuple(4, validating, 28.6f));
    QFile old(errorFile());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(herdNumber, QStringLiteral("HN123"));
    EXPECT_EQ(animals, 3);
    EXPECT_EQ(firstRecordings, 1);
    EXPECT_EQ(firstSire, QStringLiteral("QSIRE1|") + vey::program().pf->GetSireSex(QStringLiteral("B")));
}

} // namespace

namespace {

// A test day a decimal comma leaves shorter than its kind's longest, in a copy of the variant-1
// fixture through the whole run: a protein moved out of its range is listed naming the number as
// typed, and nothing is read.
TEST_F(QuarnelImportTest, ATestDayADecimalCommaLeavesAtItsLengthIsRefused)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/mode1.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    const QByteArray good = "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125";
    const QByteArray cut = "101,,13,16/05/2020,10.5,11.25,0,,S2,,,3,95,3.21";
    text.replace(good, good + "\r\n" + cut);
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(20);
    importer.setImportFile(dir.write(QStringLiteral("cut.csv"), text));
    EXPECT_FALSE(run(importer));
    QFile errors(errorFile());
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_EQ(errors.readAll(), "Line: 4\r\nThe value '95' of field 12 is not 0 (none) or from 1.5 to 6: 3,95 reads as a number "
                                "cut at a decimal comma.\r\nThe line reads: " + cut + "\r\n\r\n");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM MilkAn")).toLong(), 0);
}

// A Quarnel file whose lines the format writes whole or with zeros, and one whose number a decimal
// comma may have cut, through the whole run in each mode (20 checked first): the format's own forms
// commit with no note, as the file stands, padded by a spreadsheet to its widest line or past it, or
// with a separator ending every line; a line that reads a second way commits as its commas split it,
// listed under "Lines Loaded With A Note" naming the number as typed. A line that leaves off its
// empty last fields commits as its padded copy; one that makes no event or animal, and an event
// the commit cannot store, is named with why. The cases run in four parts, every fourth case from
// the part's number, each a test of its own: all of them, three imports a case, took 99 s of a
// test's 120 under the sanitizers on a busy machine.
constexpr std::size_t kCutCommaParts = 4;
class QuarnelCutCommaTest : public QuarnelImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(QuarnelCutCommaTest, ALineADecimalCommaMayHaveCutCommitsWithANoteAndTheFormatsOwnFormsWithNone)
{
    import::setDefaultImportStages(import::programImportStages());
    const QByteArray head = "HN123,Hill Farm,1\r\n"
                            "101,,11,10/03/2020,Daisy,,HO,01/01/2016,OTHER123,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n";
    const QByteArray calving = "101,,43,01/01/2020,Heifer calf,,,,,,,,Easy\r\n";
    const QByteArray pointDay = "101,,13,15/04/2020,10.5,11.25,0.8,,S1,,,3.95,3.21,4.6,125\r\n";
    const QByteArray pointSale = "102,,11,05/05/2018,Bella,,FR,05/05/2018,UK200,,,1,FR,UK500,,FR,,,HOME BRED,,C,\r\n"
                                 "102,,82,02/09/2020,Meat Co,1150.50,sold\r\n";
    const QByteArray rest = pointDay + calving + pointSale;
    // Every line padded with empty fields to the width, or ended with a separator.
    const auto padded = [](const QByteArray &text, qsizetype width, const QByteArray &end = "") {
        QByteArray out;
        for (const QByteArray &line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                out += line.trimmed() + end + QByteArray(std::max<qsizetype>(width - line.count(',') - 1, 0), ',') + "\r\n";
        return out;
    };
    const QString noted = QStringLiteral(" reads as a number cut at a decimal comma; the line is loaded as its commas split it");
    const QByteArray zeros = "101,,13,15/08/2020,0,0,0,21.5\r\n";
    struct Case {
        std::string what;
        QByteArray file;
        QString note;   // of line 3, the line the file gives after the animal
        QString stored; // the recording of 15/08/2020 (milkings, fat, protein, lactose, cells), the sale's remark,
                        // then the events of 15/08/2020 where there are any
        QString passed = {}; // why line 3 makes nothing, where it makes nothing
        QStringList more = {}; // the commit's notes
        // How the animal lines of the cows the run leaves out begin: none of them has calved (102
        // never does). Each is named after line 3's note, before the commit's.
        QList<QByteArray> uncalved = {"102,,11,"};
        std::map<int, QString> read = {}; // the reader's notes of lines other than line 3, by line
    };
    // The note of a line of the file, as the run gives it.
    const auto noteOf = [](const QByteArray &file, int at, const QString &why) {
        return QStringLiteral("Line %1: %2 - %3").arg(at).arg(QString::fromLatin1(file.split('\n').at(at - 1).trimmed()), why);
    };
    // The note of an event of line 3 the commit cannot store.
    const auto notStored = [](const char *code, const QString &why) {
        return QStringLiteral("Line 3: animal 123: event '%1' on 15/08/2020 - the event is not stored: %2").arg(QLatin1String(code), why);
    };
    const auto notStoredAt = [](int at, const char *code, const QString &why) {
        return QStringLiteral("Line %1: animal 123: event '%2' on 15/08/2020 - the event is not stored: %3")
            .arg(at)
            .arg(QLatin1String(code), why);
    };
    const QString before = QStringLiteral("the line comes before the first animal line, so it belongs to no animal: it is passed over");
    const QString noItem = QStringLiteral("the dataset has no stock item under the code '%1'");
    const auto noEvent = [](const char *why) { return QLatin1String(why) + QStringLiteral(": the line makes no event"); };
    std::vector<Case> cases = {
        {"three zero milkings and a daily yield", head + zeros + rest, {}, "21.5 0 0 0 0 0 0 |"},
        {"a whole second milking followed by 0", head + "101,,13,15/08/2020,10.5,11,0,0\r\n" + rest, {}, "10.5 11 0 0 0 0 0 |"},
        {"a third milking written whole", head + "101,,13,15/08/2020,8.5,7.25,6,0\r\n" + rest, {}, "8.5 7.25 6 0 0 0 0 |"},
        {"padded to the widest line", padded(head + zeros + rest, 22), {}, "21.5 0 0 0 0 0 0 |"},
        {"padded past the widest line", padded(head + zeros + rest, 25), {}, "21.5 0 0 0 0 0 0 |"},
        {"a separator ending every line", padded(head + zeros + rest, 0, ","), {}, "21.5 0 0 0 0 0 0 |"},
        {"fat and protein written whole, no cell count", head + "101,,13,15/08/2020,10.5,11.25,0,0,S2,,,4,3,4.8\r\n" + rest,
         "4,3", "10.5 11.25 0 4 3 4.8 0 |"},
        {"a sale with a numeric remark", head + "101,,82,01/09/2020,Meat Co,1200,12\r\n" + rest, "1200,12", "| 12"},
        {"a sale no other sale writes with a point", head + "101,,82,01/09/2020,Meat Co,1200,50\r\n" + pointDay + calving,
         "1200,50", "| 50"},
        {"the one test day", head + "101,,13,15/08/2020,10,5,11,25,0\r\n" + calving, "10,5 or 5,11 or 11,25",
         "10 5 11 0 0 0 0 |"},
        // A test day may leave off its cell count: one at its kind's count whose last field is filled
        // may be a shorter one a decimal comma lengthened.
        {"no cell count, lactose 4.6 typed 4,6", head + "101,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4,6\r\n" + rest,
         "4,6", "10.5 11.25 0 3.95 3.21 4 6 |"},
        {"no cell count, milk 10.5 typed 10,5", head + "101,,13,15/08/2020,10,5,11.25,0,0,S2,,,3.95,3.21,4.95\r\n" + rest,
         "10,5", "10 5 11.25 0 3.95 3.21 5 |"},
        // Quarters are whole numbers: two beside each other are no number cut, padded or not (the
        // dataset has no item of the code, so the commit keeps no such event, and says so).
        {"cell-count quarters padded to the widest line", padded(head + "101,,97,15/08/2020,SCC,120,85,300,40\r\n" + rest, 22),
         {}, "|", {}, {notStored("X", noItem.arg(QLatin1String("X")))}},
        // An event the commit cannot store is named with why.
        {"a heat of no item in the dataset", head + "101,,61,15/08/2020\r\n" + rest, {}, "|", {}, {notStored("G", noItem.arg(QLatin1String("G")))}},
        {"a scan of no item in the dataset", head + "101,,91,15/08/2020,Scan,2\r\n" + rest, {}, "|", {},
         {notStored("N", noItem.arg(QLatin1String("N")))}},
        {"a fostering onto an animal of the file", head + "101,,95,15/08/2020,fostered,UK200\r\n" + rest, {}, "|", {},
         {notStored("F", QStringLiteral("the animal has no dam to be fostered from"))}},
        {"a bull run with a bull of the file", head + "101,,96,15/08/2020,20/08/2020,UK200\r\n" + rest, {}, "|", {},
         {notStored("R", QStringLiteral("its bull 'UK200' is not found"))}},
        // A line passed over is passed over before its date is read.
        {"a calving with field 4 blank whose date is no date", head + "101,,43,soon\r\n" + rest, {}, "|",
         noEvent("field 4 of a calving is blank")},
        // An event line that makes no event is named with why.
        {"a calving with field 4 blank", head + "101,,43,15/08/2020\r\n" + rest, {}, "|", noEvent("field 4 of a calving is blank")},
        {"a bull run whose end is no date", head + "101,,96,15/08/2020,soon,UK200\r\n" + rest, {}, "|",
         noEvent("the date 'soon' of field 4 is no date")},
        {"a bull run whose start is no date", head + "101,,96,31/02/2020,20/08/2020,UK200\r\n" + rest, {}, "|",
         noEvent("the date '31/02/2020' of field 3 is no date")},
        {"a bull run that stops after its start", head + "101,,96,15/08/2020\r\n" + rest, {}, "|",
         noEvent("field 4 of a bull run gives no date")},
        {"a bull run with a bull no one holds", head + "101,,96,15/08/2020,20/08/2020,UK999\r\n" + rest, {}, "|",
         noEvent("the animal 'UK999' of field 5 is neither in the file nor in the herd")},
        {"a fostering onto no animal", head + "101,,95,15/08/2020,fostered\r\n" + rest, {}, "|", noEvent("field 5 names no animal")},
        // Only cows that have calved are loaded: a file of none loads nothing, and names each.
        {"a cow bought in, a cow with a test day and a cow born in and sold, none calved",
         "HN123,Hill Farm,1\r\n"
         "101,,11,10/03/2020,Daisy,,HO,01/01/2016,OTHER123,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n"
         "104,,11,10/03/2020,Bella,,HO,01/01/2016,UK500,,,1,HO,,,FR,,,Market,,F,\r\n"
         "104,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n"
         "105,,11,05/05/2018,Clover,,FR,05/05/2018,UK600,,,0,FR,,,FR,,,HOME BRED,,F,\r\n"
         "105,,82,01/09/2020,Meat Co,1150.50,sold\r\n",
         {}, "|", {}, {}, {"101,,11,", "104,,11,", "105,,11,"}},
        // Every event line adds its event: two of one day are two, new items, one item, a new
        // item beside a new sire's service, two quarters, two weights.
        {"two new medicines of one day", head + "101,Penicillin,10001,15/08/2020,2\r\n101,Synulox,10002,15/08/2020,1\r\n" + rest,
         {}, "| Penicillin  0 0 0 0 0 0 1 0 Synulox  0 0 0 0 0 0 1 0"},
        {"one new medicine twice on one day",
         head + "101,Penicillin,10001,15/08/2020,2\r\n101,Penicillin,10001,15/08/2020,1\r\n" + rest, {},
         "| Penicillin  0 0 0 0 0 0 1 0 Penicillin  0 0 0 0 0 0 1 0"},
        {"a new medicine and a service by a new sire of one day",
         head + "101,Penicillin,10001,15/08/2020,2\r\n101,,64,15/08/2020,,,,,,HO,NEWBULL\r\n" + rest, {},
         "| Penicillin  0 0 0 0 0 0 1 0 NEWBULL  0 0 0 0 0 0 1 1"},
        {"two mastitis lines of one day in two quarters",
         head + "101,,76,15/08/2020,MASTITIS,Y,N,N,N,,2\r\n101,,76,15/08/2020,MASTITIS,N,Y,N,N,,3\r\n" + rest, {},
         "| Z MASTITIS 1 0 0 0 0 2 1 0 Z MASTITIS 0 1 0 0 0 3 1 0"},
        {"two lameness lines of one day", head + "101,,73,15/08/2020,Lame,Y,N,N,N\r\n101,,73,15/08/2020,Lame,N,N,Y,N\r\n" + rest,
         {}, "| L Lame 1 0 0 0 0 0 1 0 L Lame 0 0 1 0 0 0 1 0"},
        {"two weights of one day", head + "101,,92,15/08/2020,weighed,550\r\n101,,92,15/08/2020,weighed,560\r\n" + rest, {},
         "| V weighed 0 0 0 0 0 0 1 550 V weighed 0 0 0 0 0 0 1 560"},
        // The kinds the dataset has no item of are named each, of one day too; an implant and a
        // fostering of the same day are stored beside them.
        {"the kinds of no item, an implant and a fostering, all of one day",
         head + "101,,61,15/08/2020\r\n101,,91,15/08/2020,Scan,2\r\n101,,97,15/08/2020,SCC,120,85,300,40,,\r\n"
                "101,,95,15/08/2020,fostered,UK200\r\n101,,96,15/08/2020,20/08/2020,UK200\r\n"
                "101,IMPLANT,20001,15/08/2020,x\r\n101,FOSTER,20002,15/08/2020,x\r\n" + rest,
         {}, "| XIMPLANT  0 0 0 0 0 0 1 0 XFOSTER  0 0 0 0 0 0 1 0", {},
         {notStoredAt(3, "G", noItem.arg(QLatin1String("G"))), notStoredAt(4, "N", noItem.arg(QLatin1String("N"))),
          notStoredAt(5, "X", noItem.arg(QLatin1String("X"))),
          notStoredAt(6, "F", QStringLiteral("the animal has no dam to be fostered from")),
          notStoredAt(7, "R", QStringLiteral("its bull 'UK200' is not found"))}},
        // The dataset holds one recording of an animal a day, and a cow calves once a day: the
        // second line is named with the first, which stands.
        {"a test day twice",
         head + "101,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n101,,13,15/08/2020,12,13,0,,S2,,,4.1,3.3,4.7,150\r\n" +
             rest,
         {}, "10.5 11.25 0 3.95 3.21 4.6 125 |", {}, {}, {"102,,11,"},
         {{4, QStringLiteral("the animal has a test day on 15/08/2020 by line 3 already, and the dataset holds one recording of "
                             "an animal a day: the test day of line 3 stands, and this line is not loaded")}}},
        {"twins: two calvings of one day", head + "101,,43,01/01/2020,Bull calf,,,,,,,,Twin\r\n" + pointDay + calving + pointSale,
         {}, "|", {}, {}, {"102,,11,"},
         {{5, QStringLiteral("the animal calved on 01/01/2020 by line 3 already, and a cow calves once a day: the calving of "
                             "line 3 stands for both")}}},
        {"a sale twice on one day",
         head + "101,,82,01/09/2020,Meat Co,1200,first\r\n101,,82,01/09/2020,Other Co,1300,second\r\n" + pointDay + calving, {},
         "| first", {}, {}, {},
         {{4, QStringLiteral("the animal moves off the farm (type 82) on 01/09/2020 by line 3 already: the move of line 3 "
                             "stands, and this line is not loaded")}}},
        // An animal leaves the farm once, by her first move off (on one day a sale before a death):
        // every other is named with the one that stands, in the file before it or after.
        {"a death and a sale of one day",
         head + "101,,79,01/09/2020,Died,0,x\r\n101,,82,01/09/2020,Meat Co,1200,sold\r\n" + pointDay + calving, {},
         "| sold", {}, {}, {},
         {{3, QStringLiteral("the animal moves off the farm (type 82) on 01/09/2020 by line 4, and leaves it once, by its first "
                             "move off: the move of line 4 stands, and this line is not loaded")}}},
        {"a sale and a later death",
         head + "101,,82,01/09/2020,Meat Co,1200,sold\r\n101,,79,05/09/2020,Died,0,x\r\n" + pointDay + calving, {},
         "| sold", {}, {}, {},
         {{4, QStringLiteral("the animal moves off the farm (type 82) on 01/09/2020 by line 3, and leaves it once, by its first "
                             "move off: the move of line 3 stands, and this line is not loaded")}}},
        {"a death, then an earlier sale",
         head + "101,,79,05/09/2020,Died,0,x\r\n101,,82,01/09/2020,Meat Co,1200,sold\r\n" + pointDay + calving, {},
         "| sold", {}, {}, {},
         {{3, QStringLiteral("the animal moves off the farm (type 82) on 01/09/2020 by line 4, and leaves it once, by its first "
                             "move off: the move of line 4 stands, and this line is not loaded")}}},
        // An animal left out is named with the sex code its line typed, not the one the checks class
        // it by: a heifer typed H that has not calved (which the checks class a male, by no
        // calving or service of hers) for having no calving, a bull typed M with its M.
        {"a heifer typed H and a bull typed M, neither calved",
         head + pointDay + calving + "106,,11,10/03/2020,Bess,,HO,01/03/2018,UK700,,,0,HO,,,FR,,,Market,,H,\r\n"
                "107,,11,10/03/2020,Bull,,HO,01/03/2018,UK800,,,0,HO,,,FR,,,Market,,M,\r\n",
         {}, "|", {},
         {QStringLiteral("Line 6: 107,,11,10/03/2020,Bull,,HO,01/03/2018,UK800,,,0,HO,,,FR,,,Market,,M, - the animal is no female "
                         "(sex code 'M'), and only females that have calved are loaded: the animal is not loaded, and the "
                         "lines after its animal line up to the next animal line are passed over with it")},
         {"106,,11,"}},
        // One animal, one set of values: an animal line naming her again with other values is named,
        // hers standing whole, and the lines after it are read onto her.
        {"the animal line twice with other values",
         head + "101,,11,10/03/2020,Rosie,,JE,01/01/2016,OTHER123,P999,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n" + pointDay +
             "101,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n" + calving + pointSale,
         {}, "10.5 11.25 0 3.95 3.21 4.6 125 |",
         QStringLiteral("the line names the animal of line 2 again (123) with other values (field 4 gives 'Rosie', not "
                        "'Daisy'; field 6 gives 'JE', not 'HO'; field 9 gives 'P999', not 'P100'): the animal of line 2 "
                        "stands, and this line's values are not loaded; the lines after it are read onto that animal")},
        // Blanks typed after the commas of a line whose writer kept its kind apart are no text
        // typed with its comma.
        {"a test day typed with blanks after its commas",
         head + "101, ,13, 15/08/2020, 10.5, 11.25, 0, 0, S1, , , 3.95, 3.21, 4.95, 125\r\n" + rest, {},
         "10.5 11.25 0 3.95 3.21 4.95 125 |"},
        {"a line of a type the file has not", head + "101,,44,15/08/2020,something\r\n" + rest, {}, "|",
         QStringLiteral("field 2 gives 44, no record type the file has: the line is passed over")},
        // A recording or event line before the first animal line belongs to no animal: each is named.
        {"a test day and an event before the first animal line",
         "HN123,Hill Farm,1\r\n101,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n101,,76,15/08/2020,Mastitis,Y,,,,Y,\r\n" +
             head.split('\n').at(1) + "\n" + calving + pointSale,
         {}, "|", {}, {}, {"102,,11,"},
         {{2, before}, {3, before}}},
    };
    // An event line that leaves off its empty last fields, at each count down to its last given
    // field, plain or with a separator ending every line, stores what its padded copy stores.
    const struct {
        const char *line; // with every empty field its kind can end with
        const char *event; // code, description, quarters FL FR BL BR, location, extra information, days, quantity
    } shortened[] = {
        {"101,,76,15/08/2020,Mastitis,Y,,,,Y,", "Z Mastitis 1 0 0 0 1 0 1 0"},
        {"101,,43,15/08/2020,Heifer calf,,,,,,,,", "B  0 0 0 0 0 0 1 0"},
        {"101,,73,15/08/2020,Lame,Y,,,", "L Lame 1 0 0 0 0 0 1 0"},
        {"101,,92,15/08/2020,weighed,", "V weighed 0 0 0 0 0 0 1 0"},
        {"101,,64,15/08/2020,,,,,,HO,", "UNSPECIFIED SIRE  0 0 0 0 0 0 1 1"},
        {"101,Penicillin,10001,15/08/2020,,", "Penicillin  0 0 0 0 0 0 1 0"},
    };
    for (const auto &event : shortened) {
        for (QByteArray line = event.line;; line.chop(1)) {
            const QByteArray file = head + line + "\r\n" + rest;
            const QString stored = QStringLiteral("| ") + QLatin1String(event.event);
            cases.push_back({line.toStdString(), file, {}, stored});
            cases.push_back({line.toStdString() + " with a separator ending every line", padded(file, 0, ","), {}, stored});
            if (!line.endsWith(','))
                break;
        }
    }
    // An animal line and a test day that leave off their last fields, at each count from the four
    // every record has, plain or with a separator ending every line, store what their padded
    // copies store; an animal line that stops before its ear tag makes no animal and is named,
    // its lines going with it.
    const QList<QByteArray> animal =
        QByteArray("103,,11,10/03/2020,Clover,,HO,01/03/2017,UK400,P200,,2,HO,,SP9,FR,,UK77,HOME BRED,,F,bred").split(',');
    const QByteArray herLines = "103,,13,15/08/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n"
                                "103,,76,15/08/2020,Mastitis,Y,,,,Y,\r\n";
    const QList<QByteArray> testDay = QByteArray("101,,13,15/08/2020,10.5,11.25,0,21.75,S1,,,3.95,3.21,4.6,125").split(',');
    for (const QByteArray &end : {QByteArray(), QByteArray(",")}) {
        const std::string ended = end.isEmpty() ? "" : " with a separator ending every line";
        for (qsizetype n = 4; n <= animal.size(); ++n) {
            const QByteArray file = padded(head + animal.mid(0, n).join(',') + "\r\n" + herLines + rest, 0, end);
            // Cow 101 is left with no line of her own.
            if (n > 8) {
                cases.push_back({animal.mid(0, n).join(',').toStdString() + ended, file, {},
                                 "10.5 11.25 0 3.95 3.21 4.6 125 | Z Mastitis 1 0 0 0 1 0 1 0", {}, {}, {"101,,11,", "102,,11,"}});
                continue;
            }
            cases.push_back({animal.mid(0, n).join(',').toStdString() + ended, file, {}, "|",
                             QStringLiteral("field 8 gives no ear tag: the animal line makes no animal, and the lines after it "
                                            "up to the next animal line are passed over with it"),
                             {}, {"101,,11,", "102,,11,"}});
        }
        for (qsizetype n = 4; n <= testDay.size(); ++n) {
            const auto value = [&](int field) { return field < n ? QString::fromLatin1(testDay.at(field)) : QStringLiteral("0"); };
            // A test day that gives no value at all is none, padded or not: nothing is stored.
            const QString day = n > 4 ? QStringLiteral("%1 %2 %3 %4 %5 %6 %7 |")
                                            .arg(value(4), value(5), value(6), value(11), value(12), value(13), value(14))
                                      : QStringLiteral("|");
            cases.push_back({testDay.mid(0, n).join(',').toStdString() + ended,
                             padded(head + testDay.mid(0, n).join(',') + "\r\n" + rest, 0, end), {}, day});
        }
    }
    const auto stored = [] {
        QString text;
        dao::Recordset day = db().openRecordset(QStringLiteral("SELECT MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MALactose, "
                                                               "MASCC FROM MilkAn WHERE MADate = ?"),
                                                dao::RecordsetType::Snapshot, {vb::DateSerial(2020, 8, 15)});
        for (int i = 0; !day.eof() && i < day.fieldCount(); ++i)
            text += day.value(i).toString() + QLatin1Char(' ');
        text += QLatin1Char('|');
        const vb::Variant remark =
            db().scalar(QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate = ?"), {vb::DateSerial(2020, 9, 1)});
        if (!remark.isNull())
            text += QLatin1Char(' ') + remark.toString();
        dao::Recordset events = db().openRecordset(
            QStringLiteral("SELECT COALESCE(NULLIF(DSFixed, ''), DSDesc), UseDesc, UseQuarterFL, UseQuarterFR, UseQuarterBL, "
                           "UseQuarterBR, UseDSLoc, UseAddInfo1, UseDays, UseQtyPerDay FROM Usage LEFT JOIN Deadstock "
                           "ON Usage.UseDSID = Deadstock.DSIDNo WHERE UseDate = ? ORDER BY UseDSID, UseID"),
            dao::RecordsetType::Snapshot, {vb::DateSerial(2020, 8, 15)});
        for (; !events.eof(); events.moveNext())
            for (int i = 0; i < events.fieldCount(); ++i)
                text += QLatin1Char(' ') + events.value(i).toString();
        return text;
    };
    int copies = 0;
    for (std::size_t i = GetParam(); i < cases.size(); i += kCutCommaParts) {
        const Case &c = cases.at(i);
        for (const std::int32_t mode : {1, 2, 20}) {
            SCOPED_TRACE(c.what + ", mode " + std::to_string(mode));
            import::CImportFile importer;
            freshRun(importer, mode, QStringLiteral("Live%1.CDF").arg(++copies), c.file);
            ASSERT_TRUE(run(importer)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
            const QString reason = !c.passed.isEmpty() ? c.passed : c.note.isEmpty() ? QString() : c.note + noted;
            std::map<int, QString> reasons = c.read;
            if (!reason.isEmpty())
                reasons[3] = reason;
            QStringList notes;
            for (const auto &[at, why] : reasons)
                notes << noteOf(c.file, at, why);
            const QList<QByteArray> lines = c.file.split('\n');
            for (int at = 1; at <= lines.size(); ++at)
                if (std::any_of(c.uncalved.begin(), c.uncalved.end(), [&](const QByteArray &start) { return lines.at(at - 1).startsWith(start); }))
                    notes << noteOf(c.file, at, QStringLiteral("the animal has no calving, and only females that have calved are "
                                                               "loaded: the animal is not loaded, and the lines after its animal "
                                                               "line up to the next animal line are passed over with it"));
            notes += c.more;
            EXPECT_EQ(importer.NotedLines, notes);
            EXPECT_EQ(importer.RejectedLinesLog.isEmpty(), notes.isEmpty());
            EXPECT_EQ(stored(), c.stored);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, QuarnelCutCommaTest, ::testing::Range<std::size_t>(0, kCutCommaParts));

// A record the dataset holds is a line's own only where the line gives its values. An event held
// stands for one line that gives it: a file read again that gives it more often adds the rest, and
// read once more adds nothing, naming no line; an event given with another value is stored beside
// it, as every event line adds its own; a calving or a move off given with another description or
// remark is named with what the herd holds, which stands (she calves once a day and leaves once).
// Each file is read again twice, each time to the same end.
TEST_F(QuarnelImportTest, AFileReadAgainAddsTheEventsOfADayTheDatasetHoldsFewerOf)
{
    import::setDefaultImportStages(import::programImportStages());
    const QByteArray head = "HN123,Hill Farm,1\r\n"
                            "101,,11,10/03/2020,Daisy,,HO,01/01/2016,OTHER123,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n"
                            "101,,43,01/01/2020,Heifer calf,,,,,,,,Easy\r\n";
    const QByteArray penicillin = "101,Penicillin,10001,15/08/2020,2\r\n";
    const QByteArray weighed = "101,,92,10/04/2020,WEIGHED,550\r\n";
    const QByteArray testDay = "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n";
    const QByteArray sale = "101,,82,01/09/2020,Meat Co,1200,sold\r\n";
    const QByteArray everyKind = "101,,55,02/02/2020\r\n101,,65,03/02/2020,,,negative\r\n101,,66,04/02/2020,,45,positive\r\n"
                                 "101,,67,05/02/2020,,,cyst\r\n101,,68,06/02/2020,Aborted\r\n101,,73,07/02/2020,Lame,Y,,,Y\r\n"
                                 "101,,76,08/02/2020,Mastitis,Y,,,,Y,2\r\n101,,90,09/02/2020,Bulling\r\n"
                                 "101,,92,10/02/2020,weighed,612.5\r\n101,,93,11/02/2020,score,3.5\r\n"
                                 "101,,94,12/02/2020,score,2.5\r\n101,,64,13/02/2020,,,,,,HO,NEWBULL\r\n"
                                 "101,Penicillin,10001,14/02/2020,2\r\n101,IMPLANT,20001,15/02/2020,x\r\n"
                                 "101,,76,08/02/2020,Mastitis,,Y,,,,3\r\n101,,92,10/02/2020,weighed,612.5\r\n";
    const auto noteOf = [](const QByteArray &file, int at, const QString &why) {
        return QStringLiteral("Line %1: %2 - %3").arg(at).arg(QString::fromLatin1(file.split('\n').at(at - 1).trimmed()), why);
    };
    const QString heldSale = QStringLiteral("the herd holds the animal's move off the farm (a sale) on 01/09/2020 already, "
                                            "and she leaves it once: the move the herd holds stands, and this line is not "
                                            "loaded");
    const struct {
        std::string what;
        QByteArray first, again;
        QString query; // of the rows that tell, on or after the day given
        vb::Date from;
        QString stored;
        std::map<int, QString> notes = {}; // of each reading again, by line
    } cases[] = {
        // Every kind's line held adds nothing read again, nor does the weight, test day and sale.
        {"a medicine held once, given three times", head + penicillin + everyKind + weighed + testDay + sale,
         head + penicillin + penicillin + penicillin + everyKind + weighed + testDay + sale,
         QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDate >= ?"), vb::DateSerial(2020, 1, 1), "23"},
        {"the held weight given as 640", head + weighed, head + "101,,92,10/04/2020,WEIGHED,640\r\n",
         QStringLiteral("SELECT UseQtyPerDay FROM Usage WHERE UseDate = ? ORDER BY UseID"), vb::DateSerial(2020, 4, 10),
         "550 640"},
        {"the held calving given with another description", head, QByteArray(head).replace("Easy", "Hard"),
         QStringLiteral("SELECT UseDesc FROM Usage WHERE UseDate = ?"), vb::DateSerial(2020, 1, 1), "Easy",
         {{3, QStringLiteral("the herd holds a calving of the animal on 01/01/2020 already ('Easy'), and a cow calves once a "
                             "day: the calving the herd holds stands, and this line is not loaded")}}},
        {"the held sale given with another remark", head + sale, head + "101,,82,01/09/2020,Meat Co,1200,sold at mart\r\n",
         QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate = ?"), vb::DateSerial(2020, 9, 1), "sold",
         {{4, QStringLiteral("the herd holds the animal's move off the farm (type 82) on 01/09/2020 already, remark 'sold': "
                             "the move the herd holds stands, and this line is not loaded")}}},
        {"the held sale given to another destination", head + sale, head + "101,,82,01/09/2020,Other Co,1200,sold\r\n",
         QStringLiteral("SELECT NABusName FROM Movements INNER JOIN Customers ON MoveDestination = NAID WHERE MoveDate = ?"),
         vb::DateSerial(2020, 9, 1), "Meat Co",
         {{4, QStringLiteral("the herd holds the animal's move off the farm (type 82) on 01/09/2020 already, to 'Meat Co': "
                             "the move the herd holds stands, and this line is not loaded")}}},
        // She leaves once: a move off of another day or type, or a second one, is named with the
        // one the herd holds.
        {"the held sale given a day early", head + sale, head + "101,,82,31/08/2020,Meat Co,1200,sold\r\n",
         QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate >= ?"), vb::DateSerial(2020, 8, 31), "sold",
         {{4, heldSale}}},
        {"the held sale given a day late", head + sale, head + "101,,82,02/09/2020,Meat Co,1200,sold\r\n",
         QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate >= ?"), vb::DateSerial(2020, 8, 31), "sold",
         {{4, heldSale}}},
        {"the held sale given as a death", head + sale, head + "101,,79,01/09/2020,Meat Co,1200,sold\r\n",
         QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate >= ?"), vb::DateSerial(2020, 8, 31), "sold",
         {{4, heldSale}}},
        {"a death after the held sale", head + sale, head + sale + "101,,79,05/09/2020,Knacker,,died\r\n",
         QStringLiteral("SELECT MoveDesc FROM Movements WHERE MoveDate >= ?"), vb::DateSerial(2020, 8, 31), "sold",
         {{5, heldSale}}},
        // A test day the dataset holds, given again with other values, takes them: the dataset holds
        // one recording of a cow a day, edited with the file's.
        {"the held test day given another yield", head + testDay,
         head + "101,,13,15/04/2020,12,11.25,0,,S1,,,4.05,3.21,4.6,125\r\n",
         QStringLiteral("SELECT MAQty1, MAQty2, MAQty3, MAFat FROM MilkAn WHERE MADate = ?"), vb::DateSerial(2020, 4, 15),
         "12 11.25 0 4.05"},
        // The day's yield alone, the sum of the held milkings as the file writes it: the day stands.
        {"the held test day given its yield alone", head + "101,,13,15/04/2020,15.1,8.2,0,,S1,,,3.95,3.21,4.6,125\r\n",
         head + "101,,13,15/04/2020,0,0,0,23.3,S1,,,3.95,3.21,4.6,125\r\n",
         QStringLiteral("SELECT MAQty1, MAQty2, MAQty3, MAFat FROM MilkAn WHERE MADate = ?"), vb::DateSerial(2020, 4, 15),
         "15.1 8.2 0 3.95"},
    };
    const auto stored = [](const QString &query, const vb::Date &from) {
        QStringList values;
        dao::Recordset rows = db().openRecordset(query, dao::RecordsetType::Snapshot, {from});
        for (; !rows.eof(); rows.moveNext())
            for (int i = 0; i < rows.fieldCount(); ++i)
                values << rows.value(i).toString();
        return values.join(QLatin1Char(' '));
    };
    int copies = 0;
    for (const auto &c : cases)
        for (const std::int32_t mode : {1, 2, 20}) {
            SCOPED_TRACE(c.what + ", mode " + std::to_string(mode));
            import::CImportFile first;
            freshRun(first, mode, QStringLiteral("Again%1.CDF").arg(++copies), c.first);
            ASSERT_TRUE(run(first));
            if (c.again == c.first) // read again unchanged, it adds nothing
                EXPECT_EQ(stored(c.query, c.from), c.stored);
            QStringList notes;
            for (const auto &[at, why] : c.notes)
                notes << noteOf(c.again, at, why);
            for (int read = 0; read < 2; ++read) {
                import::CImportFile again;
                again.Init(mode);
                again.SuppressMessages = true;
                again.setImportFile(dir.write(QStringLiteral("herd.csv"), c.again));
                ASSERT_TRUE(run(again));
                EXPECT_EQ(again.NotedLines, notes);
                EXPECT_EQ(stored(c.query, c.from), c.stored);
            }
        }
}

// A test day the dataset holds with its second and third milkings empty (as a file giving the
// day's yield alone leaves it), given again with another yield: the day's yield is the milkings
// that hold milk, so the file's quantities are written.
TEST_F(QuarnelImportTest, AHeldTestDayWithEmptyMilkingsTakesAnotherYield)
{
    import::setDefaultImportStages(import::programImportStages());
    const QByteArray head = "HN123,Hill Farm,1\r\n"
                            "101,,11,10/03/2020,Daisy,,HO,01/01/2016,OTHER123,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n"
                            "101,,43,01/01/2020,Heifer calf,,,,,,,,Easy\r\n";
    import::CImportFile first;
    freshRun(first, 1, QStringLiteral("EmptyMilkings.CDF"), head + "101,,13,15/04/2020,23,0,0,,S1,,,3.95,3.21,4.6,125\r\n");
    ASSERT_TRUE(run(first));
    db().execute(QStringLiteral("UPDATE MilkAn SET MAQty2 = NULL, MAQty3 = NULL"));
    import::CImportFile again;
    again.Init(1);
    again.SuppressMessages = true;
    again.setImportFile(dir.write(QStringLiteral("herd.csv"), head + "101,,13,15/04/2020,25,0,0,,S1,,,3.95,3.21,4.6,125\r\n"));
    ASSERT_TRUE(run(again));
    EXPECT_EQ(again.NotedLines, QStringList{});
    dao::Recordset row = db().openRecordset(QStringLiteral("SELECT MAQty1, MAQty2, MAQty3 FROM MilkAn"));
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.value(0).toDouble(), 25);
    EXPECT_EQ(row.value(1).toDouble(), 0);
    EXPECT_EQ(row.value(2).toDouble(), 0);
}

// A cow's calvings before her purchase count off her lactation number once each: twin lines of a
// calving, named, count for nothing, and she is given the same made-up calvings as with one line.
TEST_F(QuarnelImportTest, TwinLinesOfACalvingLeaveTheMadeUpCalvingsAsOneLine)
{
    import::setDefaultImportStages(import::programImportStages());
    const QByteArray head = "HN123,Hill Farm,1\r\n"
                            "101,,11,10/03/2020,Daisy,,HO,01/01/2016,OTHER123,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,mart\r\n";
    const QByteArray calving = "101,,43,01/01/2020,Heifer calf,,,,,,,,Easy\r\n";
    const QByteArray twins = "101,,43,01/01/2020,Bull calf,,,,,,,,Twin\r\n101,,43,01/01/2020,Heifer calf,,,,,,,,Twin\r\n";
    int copies = 0;
    for (const std::int32_t mode : {1, 2, 20})
        for (const QByteArray &file : {head + calving, head + calving + twins}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(file.size()));
            import::CImportFile importer;
            freshRun(importer, mode, QStringLiteral("Twins%1.CDF").arg(++copies), file);
            ASSERT_TRUE(run(importer));
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDesc = 'Extra Lactation Calving'")).toLong(), 1);
        }
}

// An animal line's birth date that is no date reads as not known: the reader gives the animal the
// default birth date, which the commit stores as the dataset's unknown one, in every mode (20
// checked first), with her test day and calving; one that is a date only when read month first
// still refuses the file (mode 20) or ends the read (modes 1 and 2).
TEST_F(QuarnelImportTest, ABirthDateThatIsNoDateCommitsAsTheDefaultInEveryMode)
{
    import::setDefaultImportStages(import::programImportStages());
    const QByteArray animal = "301,,11,10/03/2020,Rosie,,HO,%1,UK300,,,1,HO,,,FR,,,Market,,F,\r\n"
                              "301,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125\r\n"
                              "301,,43,01/01/2020,Heifer calf,,,,,,,,Easy\r\n";
    const struct {
        const char *born;
        bool taken;
    } cases[] = {{"Unknown", true}, {"-", true}, {"00/00/0000", true}, {"31/02/2010", true}, {"12/31/2015", false}};
    int copies = 0;
    for (const auto &c : cases) {
        for (const std::int32_t mode : {1, 2, 20}) {
            SCOPED_TRACE(std::string(c.born) + ", mode " + std::to_string(mode));
            messages->clear();
            import::CImportFile importer;
            freshRun(importer, mode, QStringLiteral("Born%1.CDF").arg(++copies),
                     "HN123,Hill Farm,1\r\n" + QByteArray(animal).replace("%1", c.born));
            const auto stored = [](const char *sql) { return db().scalar(QLatin1String(sql)); };
            if (!c.taken) {
                if (mode == 20)
                    EXPECT_FALSE(run(importer));
                else
                    EXPECT_THROW(run(importer), vb::VbError);
                EXPECT_EQ(stored("SELECT Count(*) FROM Livestock WHERE LSEarTag = 'UK300'").toLong(), 0);
                continue;
            }
            ASSERT_TRUE(run(importer)) << importer.SuppressedMessages.toStdString();
            // The reader's default birth (1 June 1996) is stored as the dataset's unknown one.
            EXPECT_EQ(vb::toQDate(stored("SELECT LSDOB FROM Livestock WHERE LSEarTag = 'UK300'").toDate()),
                      QDate(1985, 1, 1));
            EXPECT_EQ(stored("SELECT Count(*) FROM MilkAn").toLong(), 1);
        }
    }
}

// Hand-damaged copies of the variant-1 fixture through the whole run: padded by a spreadsheet to its
// widest line or past it (its used range), or with a comma ending every line, it commits as it
// stands; a full test day whose fat a decimal comma cut, its cell count empty (one empty field
// longer), is listed naming the fat as typed, and nothing is read.
TEST_F(QuarnelImportTest, APaddedFileCommitsAndACutTestDayIsRefused)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/quarnel/mode1.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fixtureText = file.readAll();
    import::setDefaultImportStages(import::programImportStages());
    const auto count = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toLong(); };
    {
        QByteArray cut = fixtureText;
        cut.replace("101,,13,15/04/2020,10.5,11.25,0,,S1,,,3.95,3.21,4.6,125", "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3,95,3.21,4.6,");
        import::CImportFile importer;
        importer.Init(20);
        importer.setImportFile(dir.write(QStringLiteral("cut.csv"), cut));
        EXPECT_FALSE(run(importer));
        QFile errors(errorFile());
        ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
        EXPECT_EQ(errors.readAll(), QByteArray("Line: 3\r\nA record of type 13 has at most 15 fields; this one has 16: "
                                               "3,95 reads as a number cut at a decimal comma.\r\nThe line reads: "
                                               "101,,13,15/04/2020,10.5,11.25,0,,S1,,,3,95,3.21,4.6,\r\n\r\n"));
        EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 0);
    }
    // A spreadsheet pads every line to one width, the widest line's or its used range's; another
    // program ends every line with a comma.
    const auto padded = [&](qsizetype width, const QByteArray &end = "") {
        QByteArray text = "\xEF\xBB\xBF";
        for (const QByteArray &line : fixtureText.split('\n'))
            if (!line.trimmed().isEmpty())
                text += line.trimmed() + end +
                        QByteArray(std::max<qsizetype>(width - line.trimmed().count(',') - 1 - end.size(), 0), ',') + "\r\n";
        return text;
    };
    for (const QByteArray &text : {padded(22), padded(23), padded(30), padded(0, ",")}) {
        SCOPED_TRACE(text.left(60).toStdString());
        messages->clear();
        import::CImportFile importer;
        importer.Init(20);
        importer.SuppressMessages = true;
        importer.setImportFile(dir.write(QStringLiteral("padded.csv"), text));
        EXPECT_TRUE(run(importer)) << importer.SuppressedMessages.toStdString();
        EXPECT_EQ(count("SELECT Count(*) FROM MilkAn"), 1);
        EXPECT_EQ(count("SELECT Count(*) FROM Livestock WHERE LSEarTag = '123'"), 1);
    }
}

} // namespace
