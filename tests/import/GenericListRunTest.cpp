// The generic animal list in the import run on the data template: its check refuses what the
// reader cannot read, and its reader fills the import animals from the file and the dataset.
#include "ImportRunFixture.h"
#include "support/DatasetLineAccount.h"
#include "support/GenericListFixture.h"
#include "support/ReaderLineValues.h"

#include "import/ProgramStages.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

namespace {

using importtest::ImportRunFixture;

class GenericListRunTest : public ImportRunFixture {
protected:
    // A mode-17 run whose checks and commit pass without writing; the list's own check and reader run.
    bool load(import::CImportFile &importer, const QByteArray &bytes)
    {
        importer.Init(17);
        importer.Enterprise = QStringLiteral("B1");
        for (const char *stage : {"ValidGenericFile", "ImportGenericData"}) {
            const QString name = QLatin1String(stage);
            importer.setStage(name, [this, name](import::CImportFile &i, import::ImportRunData &r) {
                seen << name;
                return import::programImportStages().value(name)(i, r);
            });
        }
        importer.setStage(QStringLiteral("PreImportChecks"), [](import::CImportFile &, import::ImportRunData &) { return true; });
        importer.setStage(QStringLiteral("CommitSequence"), [this](import::CImportFile &i, import::ImportRunData &) {
            seen << QStringLiteral("CommitSequence");
            animals = i.ImportAnimals()->Animals;
            return true;
        });
        importer.setImportFile(dir.write(QStringLiteral("animals.csv"), bytes));
        return run(importer);
    }
    veyanimals::CLivestock &animal(const QString &tag) { return animals.Item(QStringLiteral("E|") + tag); }

    veyanimals::CAnimals animals;
};

TEST_F(GenericListRunTest, FixtureListReadWithHoldingsAmountsAndWeighing)
{
    // A holding customer without a holding number, and the file's holding named by a customer too.
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NABusName, NARecType) VALUES (901, 'Mart', 'B')"));
    QFile file(testsupport::dataPath(QStringLiteral("readers/generic-list.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    import::CImportFile importer;
    ASSERT_TRUE(load(importer, file.readAll())) << messages->prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.mid(0, 3), (QStringList{QStringLiteral("ValidGenericFile"), QStringLiteral("ImportGenericData"),
                                           QStringLiteral("CommitSequence")}));
    ASSERT_EQ(animals.count(), 3);

    veyanimals::CLivestock &cow = animal(QStringLiteral("UK1"));
    EXPECT_EQ(cow.DOB, vb::fromQDate(QDate(2010, 2, 1)));
    EXPECT_EQ(cow.LactNo, 3);
    EXPECT_EQ(cow.Sire().EarTag(), QStringLiteral("S1"));
    const veyanimals::CMovement &born = *cow.Movements.Movements.begin();
    EXPECT_EQ(born.MoveType + born.MoveSorDest + born.MoveSorDestType, QStringLiteral("BFARM XB@"));
    ASSERT_EQ(cow.Usages.Usages.count(), 1);
    EXPECT_EQ(cow.Usages.Usages.begin()->UseDate, cow.DOB);
    EXPECT_EQ(cow.Usages.Usages.begin()->UseQtyPerDay, 50);

    const veyanimals::CMovement &slaughter = animal(QStringLiteral("UK2")).Movements.Movements.Item(
        veyanimals::DayNumberKey(vb::fromQDate(QDate(2024, 5, 10))) + QStringLiteral("Z"));
    EXPECT_EQ(slaughter.MoveValue.toDouble(), 500);
    EXPECT_EQ(slaughter.MoveVAT.toDouble(), 0);
    EXPECT_EQ(slaughter.MoveDeadWeight, 12);

    const veyanimals::CMovement &sale = animal(QStringLiteral("UK3")).Movements.Movements.Item(
        veyanimals::DayNumberKey(vb::fromQDate(QDate(2024, 4, 20))) + QStringLiteral("Y"));
    EXPECT_EQ(sale.MoveSorDestNAID, 901);
    EXPECT_EQ(sale.MoveValue.toDouble(), 550);
    EXPECT_EQ(sale.MoveVAT.toDouble(), 110);
}

TEST_F(GenericListRunTest, CheckRefusesWhatCannotBeRead)
{
    const struct {
        const char *text, *detail;
    } cases[] = {
        {"EID,eid\r\n123,456\r\n", "The heading EID stands twice."},
        {"\r\n  \r\n", "The file has no header line."},
        {"DOB,SEX\r\n01/01/2020,F\r\n", "The file has no column that names its animals."},
        // No success that reads nothing; no value read one column on; no date read another way.
        {"EARTAG,DOB\r\n\r\n", "The file holds no animal line after its header line."},
        {"EARTAG,PURCHASE GROSS,REMARK\r\nUK1,850,5,F\r\n",
         "Line 2 has 4 fields, its header line names 3: 850,5 reads as a number cut at a decimal comma."},
        // The list has no quotes: a quoted value holding a comma is named as quoted.
        {"EARTAG,PURCHASE GROSS,REMARK\r\nUK1,\"850,5\",F\r\n",
         "Line 2: field 2 (\"850) is quoted; the fields are cut at every comma, unquoted."},
        // A weight cut, its remark empty: one empty field longer, as written and padded.
        {"EARTAG,LACT NO,LWT,REMARK\r\nUK1,2,550,5,\r\nUK2,1,600.5,x\r\n",
         "Line 2 has 5 fields, its header line names 4: 550,5 reads as a number cut at a decimal comma."},
        {"EARTAG,LACT NO,LWT,REMARK,,\r\nUK1,2,550,5,,,\r\nUK2,1,600.5,x,,\r\n",
         "Line 2 has 7 fields, its header line names 4: 550,5 reads as a number cut at a decimal comma."},
        {"EARTAG,PURCHASE GROSS,REMARK,,\r\nUK1,850,F,,\r\nUK2,850,F,,,5\r\n", "Line 3 has 6 fields, its header line names 3."},
        // Every line one empty field wider than a header line ending in a heading of its own holds
        // a cut: each is too long.
        {"EARTAG,LWT,REMARK\r\nUK1,550,5,\r\nUK2,600,5,\r\n",
         "Line 2 has 4 fields, its header line names 3: 550,5 reads as a number cut at a decimal comma."},
        // A line number before a lactation no animal has is no number cut in two, nor is a tag.
        {"EARTAG,LINE NO,LACT NO\r\nUK123,1234,55\r\n", "Line 2: the LACT NO '55' is not a whole number from 0 to 30."},
        {"LINE NO,EARTAG,LACT NO\r\n1234,123,55\r\n", "Line 2: the LACT NO '55' is not a whole number from 0 to 30."},
        {"EARTAG,PURCHASE GROSS\r\nUK1,\"850.5\"\r\n",
         "Line 2: field 2 (\"850.5\") is quoted; the fields are cut at every comma, unquoted."},
        {"EARTAG,DOB\r\nUK1,01/02/2020\r\nUK2,12/31/2019\r\n", "Line 3: the DOB '12/31/2019' is not a date, day first."},
        {"EARTAG,DATE OF DEATH\r\nUK1,12/31/2020\r\n", "Line 2: the DATE OF DEATH '12/31/2020' is not a date, day first."},
    };
    for (const auto &c : cases) {
        seen.clear();
        messages->clear();
        import::CImportFile importer;
        load(importer, QByteArray(c.text));
        EXPECT_EQ(seen, QStringList{QStringLiteral("ValidGenericFile")}) << c.text;
        ASSERT_EQ(messages->prompts().size(), 1);
        EXPECT_TRUE(messages->prompts().first().startsWith(
            QStringLiteral("The selected Generic file is invalid for this import.\r\n") + QLatin1String(c.detail)))
            << messages->prompts().first().toStdString();
    }
}

} // namespace

namespace {

// Hand-damaged lists through the run to its commit (which writes no animal without a calving, so
// the test takes the herd the commit is given): a spreadsheet's padding, every line to one width,
// and a comma ending each line, the header line's too, read the list as it stands; an animal
// named twice ends the run naming both lines.
TEST_F(GenericListRunTest, DamagedListsReachTheCommitAsTheyStandOrEndNamingTheLine)
{
    {
        import::CImportFile importer;
        try {
            load(importer, "EARTAG,DOB,SEX\r\nUK7,01/01/2020,F\r\nUK8,01/01/2020,F\r\nuk7,02/02/2020,F\r\n");
            ADD_FAILURE() << "the run went on";
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), vb::err::DuplicateKey);
            EXPECT_EQ(error.description(), QStringLiteral("Line 4 names the animal of line 2 again (uk7)."));
        }
        EXPECT_FALSE(seen.contains(QStringLiteral("CommitSequence")));
    }
    for (const auto &[text, count] :
         {std::pair{"EARTAG,DOB,SEX,LACT NO,,,,\r\nUK7,01/01/2018,F,2,,,,\r\nUK8,01/01/2018,F,1,, , ,\r\n", 2},
          std::pair{"\xEF\xBB\xBF" "EARTAG,DOB,SEX,LACT NO,\r\nUK8,01/01/2018,F,1,\r\n", 1}}) {
        SCOPED_TRACE(text);
        seen.clear();
        messages->clear();
        import::CImportFile importer;
        EXPECT_TRUE(load(importer, text)) << messages->prompts().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(seen.contains(QStringLiteral("CommitSequence")));
        ASSERT_EQ(animals.count(), count);
        EXPECT_EQ(animal(QStringLiteral("UK8")).LactNo, 1);
    }
}

} // namespace

namespace {

// The list through the program's own stages, its check, reader, checks and commit, keeping the
// import animals the commit is given and the lines the run noted.
class GenericListCommitTest : public GenericListRunTest {
protected:
    void SetUp() override
    {
        GenericListRunTest::SetUp();
        import::ImportStages stages = import::programImportStages();
        const import::ImportStage commitSequence = stages.value(QStringLiteral("CommitSequence"));
        stages.insert(QStringLiteral("CommitSequence"), [this, commitSequence](import::CImportFile &i, import::ImportRunData &r) {
            animals = i.ImportAnimals()->Animals;
            return commitSequence(i, r);
        });
        import::setDefaultImportStages(stages);
    }
    bool commit(const QByteArray &bytes)
    {
        messages->clear();
        animals = {};
        import::CImportFile importer;
        importer.Init(17);
        importer.Enterprise = QStringLiteral("B1");
        importer.SuppressMessages = true;
        importer.ErrorLogDirectory = dir.path(QStringLiteral("logs"));
        importer.setImportFile(dir.write(QStringLiteral("animals.csv"), bytes));
        const bool answer = run(importer);
        notes = importer.NotedLines;
        return answer;
    }
    // UK1's movements, "type live weight" each, in date order.
    QString moves()
    {
        if (!animals.Exists(QStringLiteral("E|UK1")))
            return QStringLiteral("no UK1");
        QStringList out;
        for (const veyanimals::CMovement &move : animal(QStringLiteral("UK1")).Movements.Movements)
            out << move.MoveType + QLatin1Char(' ') + QString::number(move.MoveLiveWeight);
        return out.join(QLatin1Char('|'));
    }
    QStringList notes;
};

// A number typed with a decimal comma (510,5 for 510.5) cuts a line in two fields: the line is
// refused where its count or a column shows the cut, naming the number as typed, and loaded as
// its commas split it with a note where the cut is a guess (a padded file, free text after the
// number); never stored shifted in silence. The list's valid forms load with no note, and a date
// that is no date (a placeholder for one not known) loads its line, dates no movement and is noted.
TEST_F(GenericListCommitTest, ANumberCutAtADecimalCommaIsNamedAndValidListsLoad)
{
    const QString guess = QStringLiteral("510,5 reads as a number cut at a decimal comma; the line is loaded as its commas split it");
    const struct {
        const char *name;
        QByteArray text;
        QString refused;         // what the refusal names; empty where the list loads
        QStringList noted = {};  // the reasons of the lines loaded with a note
        QString moves = {};      // UK1's movements where the list loads
    } cases[] = {
        {"an empty heading keeps its place, letters in a number column read 0",
         "EARTAG, ,DOB,LACT NO,PURCHASE GROSS \xC2\xA3\r\nUK1,x,01/02/2015,2abc,ten\r\n", {}, {}, "B 0"},
        {"a whole weight then a whole lactation at the heading's count", "EARTAG,DOB,LWT,LACT NO\r\nUK1,01/02/2015,510,5\r\n",
         {}, {}, "B 510"},
        {"the columns in another order", "LACT NO,LWT,DOB,EARTAG\r\n2,510.5,01/02/2015,UK1\r\n", {}, {}, "B 510.5"},
        {"padded to the widest line", "EARTAG,DOB,LWT,REMARK,,\r\nUK1,01/02/2015,510.5,x,,\r\nUK2,01/02/2015,600,,,\r\n", {}, {},
         "B 510.5"},
        {"padded past the widest record", "EARTAG,DOB,LWT,,,\r\nUK1,01/02/2015,510.5,,,\r\nUK2,01/02/2015,600,,,\r\n", {}, {},
         "B 510.5"},
        {"a separator ending every line", "EARTAG,DOB,LWT,\r\nUK1,01/02/2015,510.5,\r\nUK2,01/02/2015,600,\r\n", {}, {}, "B 510.5"},
        // Below a header line ending in a heading of its own.
        {"a separator ending the one line", "EARTAG,DOB,LWT,REMARK\r\nUK1,01/02/2015,510.5,calm,\r\n", {}, {}, "B 510.5"},
        {"a separator ending every other line",
         "EARTAG,DOB,LWT,REMARK\r\nUK1,01/02/2015,510.5,calm,\r\nUK2,01/02/2015,600,\r\nUK3,01/02/2015,610,x,\r\n", {}, {},
         "B 510.5"},
        {"every cell quoted", "\"EARTAG\",\"DOB\",\"LWT\"\r\n\"UK1\",\"01/02/2015\",\"510.5\"\r\n",
         "Line 1: every field is quoted (\"EARTAG\"), as a spreadsheet saves a file with every cell quoted; the fields of this "
         "list are cut at every comma, unquoted: save it without quotes."},
        // The cut lines.
        {"a weight cut in a line that shows it", "EARTAG,DOB,LWT,DATE OFF\r\nUK1,01/02/2015,510,5,01/05/2024\r\n",
         "Line 2 has 5 fields, its header line names 4: 510,5 reads as a number cut at a decimal comma."},
        {"a weight cut in a padded file", "EARTAG,DOB,LWT,LACT NO,,\r\nUK1,01/02/2015,510,5,,\r\nUK2,01/02/2015,600.5,2,,\r\n",
         {}, {guess}, "B 510"},
        {"a weight cut where the next column cannot hold its fraction",
         "EARTAG,DOB,LWT,LACT NO,,\r\nUK1,01/02/2015,510,55,,\r\n",
         "Line 2: the LACT NO '55' is not a whole number from 0 to 30: 510,55 reads as a number cut at a decimal comma."},
        {"a weight cut before free text", "EARTAG,DOB,LWT,REMARK\r\nUK1,01/02/2015,510,5\r\n", {}, {guess}, "B 510"},
        // A male's lactation is neither read nor held to a range; a female's is.
        {"a male's lactation over 30", "EARTAG,DOB,SEX,LACT NO\r\nUK2,01/02/2015,F,2\r\nUK1,01/02/2015,M,40\r\n", {}, {}, "B 0"},
        {"a male's lactation that is no whole number", "EARTAG,DOB,SEX,LACTATION\r\nUK1,01/02/2015,m,2.5\r\n", {}, {}, "B 0"},
        {"a female's lactation over 30", "EARTAG,DOB,SEX,LACT NO\r\nUK2,01/02/2015,M,2\r\nUK1,01/02/2015,F,40\r\n",
         "Line 3: the LACT NO '40' is not a whole number from 0 to 30."},
        {"a lactation over 30 of a line without a sex", "EARTAG,DOB,SEX,LACT NO\r\nUK1,01/02/2015,,31\r\n",
         "Line 2: the LACT NO '31' is not a whole number from 0 to 30."},
        {"a weight cut in a line ending with a separator beside one holding no cut",
         "EARTAG,DOB,LWT,REMARK\r\nUK1,01/02/2015,510,5,\r\nUK2,01/02/2015,600.5,calm,\r\n", {}, {guess}, "B 510"},
        {"a weight cut in the one line ending with a separator", "EARTAG,DOB,LWT,REMARK\r\nUK1,01/02/2015,510,5,\r\n",
         "Line 2 has 5 fields, its header line names 4: 510,5 reads as a number cut at a decimal comma."},
        // A text typed with its comma and a blank in a line at its header's count, the last cell
        // left off: the count cannot tell, so the line is loaded as split and named.
        {"a breed typed with its comma, the name left off", "EARTAG,DOB,BREED,NAME\r\nUK1,01/02/2015,Hol, Fr\r\n", {},
         {QStringLiteral("Hol, Fr reads as one value holding a comma, which it keeps only in double quotes; the line is "
                         "loaded as its commas split it")},
         "B 0"},
        {"a name holding a blank beside a breed", "EARTAG,DOB,BREED,NAME\r\nUK1,01/02/2015,HO,Daisy May\r\n", {}, {}, "B 0"},
        // A date that is no date stands for one not known.
        {"a date on of n/a: no purchase", "EARTAG,DOB,DATE ON,SOURCE\r\nUK1,01/02/2015,n/a,MART\r\n", {},
         {QStringLiteral("the DATE ON 'n/a' is no date: the line makes no movement on it")}, "B 0"},
        {"a date off of -: no sale", "EARTAG,DOB,DATE OFF,LWT\r\nUK1,01/02/2015,-,510.5\r\n", {},
         {QStringLiteral("the DATE OFF '-' is no date: the line makes no movement on it")}, "B 510.5"},
        {"a death date of 00/00/0000 beside a date off: a sale", "EARTAG,DOB,DATE OFF,DATE OF DEATH\r\nUK1,01/02/2015,01/05/2024,00/00/0000\r\n",
         {}, {QStringLiteral("the DATE OF DEATH '00/00/0000' is no date: the line makes no movement on it")}, "B 0|Y 0"},
        {"an impossible date on and a valid on date: the first heading is read",
         "EARTAG,DOB,DATE ON,ON DATE,SOURCE\r\nUK1,01/02/2015,31/02/2020,01/03/2020,MART\r\n", {},
         {QStringLiteral("the DATE ON '31/02/2020' is no date: the line makes no movement on it")}, "B 0"},
        {"placeholders in every date column", "EARTAG,DOB,DATE ON,DATE OFF,SALE DOD\r\nUK1,Unknown,0,unknown,N/A\r\n", {},
         {QStringLiteral("the date of birth 'Unknown' is no date: the line sets no birth date"),
          QStringLiteral("the DATE ON '0' is no date: the line makes no movement on it"),
          QStringLiteral("the DATE OFF 'unknown' is no date: the line makes no movement on it"),
          QStringLiteral("the SALE DOD 'N/A' is no date: the line makes no movement on it")},
         "B 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool loaded = commit(c.text);
        QStringList reasons;
        for (const QString &note : std::as_const(notes))
            reasons << note.mid(note.lastIndexOf(QStringLiteral(" - ")) + 3);
        if (!c.refused.isEmpty()) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(messages->prompts().value(0), QStringLiteral("The selected Generic file is invalid for this import.\r\n") +
                                                       c.refused + QStringLiteral("\r\nPlease select another file and try again."));
            continue;
        }
        EXPECT_TRUE(loaded) << messages->prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(reasons, c.noted);
        EXPECT_EQ(moves(), c.moves);
    }
}

} // namespace

namespace {

// An ear tag is stored as the checks leave it: each separator ("/", "\", "-", ".") a blank, a long
// tag of a country prefix squeezed to 14 characters. A list imported whole into a dataset holding
// the herd, then read back: the animal of a line counted kept is held (or named as left out) under
// that form, whatever else her line holds.
TEST(GenericListWholeImportTest, ATagTypedWithSeparatorsIsHeldInItsCheckedForm)
{
    static const char trapped[] =
        "Eartag,SexOB,Sex,Lact No,Sire ID,m x,farm x,,74/05/202,l4Saughter Co024,mart,0,600,550,,12,500,0farm x,,,,,,,,\r\n"
        "\r\n"
        "UK2,,15/03/2021,M,,,,farm x,farm x,,10/05/2024,Slaughter Co,\x0f\0\0\0\0\0\0\0"
        "12,500,0,,100\r\n"
        "UK3.,010/6/2019,F,0,,,Mart,,02/07/2019,20/04/2024,mart,0,600,550,110\r\n";
    const struct {
        const char *name;
        QByteArray text;
        std::int32_t line; // the line of the tag typed with separators
    } cases[] = {
        {"a trailing full stop", "EARTAG,DOB,SEX,LACT NO\r\nUK3.,01/06/2019,F,2\r\n", 2},
        {"a long tag with hyphens", "EARTAG,DOB,SEX,LACT NO\r\nUK-123-456-789-01,01/06/2019,F,2\r\n", 2},
        {"a trailing full stop below a line of stray bytes and a sale", QByteArray(trapped, sizeof trapped - 1), 4},
    };
    lineaccount::HeldDataset held([](dao::Database &db) { readerfixtures::GenericListRead().holdHerd(db); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const lineaccount::Outcome outcome = held.import(17, c.text, lineaccount::genericListLineValues(c.text));
        EXPECT_TRUE(outcome.imported) << outcome.error.toStdString();
        EXPECT_EQ(outcome.account.fate(c.line), import::readers::LineAccount::Fate::Kept);
        EXPECT_TRUE(outcome.lost.empty()) << outcome.report().toStdString();
    }
}

} // namespace
