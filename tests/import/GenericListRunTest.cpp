// The generic animal list in the import run on the data template: its check refuses what the
// reader cannot read, and its reader fills the import animals from the file and the dataset.
#include "ImportRunFixture.h"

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
         "Line 2 has 4 fields, its header line 3: 850,5 reads as a number cut at a decimal comma."},
        {"EARTAG,PURCHASE GROSS,REMARK\r\nUK1,\"850,5\",F\r\n", "Line 2 has 4 fields, its header line 3."},
        // A weight cut, its remark empty: one empty field longer, as written and padded.
        {"EARTAG,LACT NO,LWT,REMARK\r\nUK1,2,550,5,\r\nUK2,1,600.5,x\r\n",
         "Line 2 has 5 fields, its header line 4: 550,5 reads as a number cut at a decimal comma."},
        {"EARTAG,LACT NO,LWT,REMARK,,\r\nUK1,2,550,5,,,\r\nUK2,1,600.5,x,,\r\n",
         "Line 2 has 7 fields, its header line 6: 550,5 reads as a number cut at a decimal comma."},
        {"EARTAG,PURCHASE GROSS,REMARK,,\r\nUK1,850,F,,\r\nUK2,850,F,,,5\r\n", "Line 3 has 6 fields, its header line 5."},
        // Padded wider than the header line, and more than a comma: to a line that was too long.
        {"EARTAG,PURCHASE GROSS,REMARK\r\nUK1,850,F,,\r\nUK2,850,F,,\r\n",
         "Line 2 has 5 fields, its header line 3; the lines are padded with empty fields to 5, more than any line of the "
         "file can have (3): a line was too long before they were padded (a number typed with a decimal comma, 4,6 for "
         "4.6, is cut in two), so their empty fields are no proof of padding."},
        {"EARTAG,PURCHASE GROSS\r\nUK1,\"850.5\"\r\n",
         "Line 2: field 2 (\"850.5\") is quoted; the fields are cut at every comma, unquoted."},
        {"EARTAG,DOB\r\nUK1,01/02/2020\r\nUK2,12/31/2019\r\n", "Line 3: the DOB '12/31/2019' is not a date, day first."},
        {"EARTAG,DATE OF DEATH\r\nUK1,31/02/2020\r\n", "Line 2: the DATE OF DEATH '31/02/2020' is not a date, day first."},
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
// and a comma ending each line below the header, read the list as it stands; an animal named
// twice ends the run naming both lines.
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
          std::pair{"\xEF\xBB\xBF" "EARTAG,DOB,SEX,LACT NO\r\nUK8,01/01/2018,F,1,\r\n", 1}}) {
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
