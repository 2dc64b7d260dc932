// The pedigree list through the import run: its check, its read on the dataset's herd, and the
// Interherd mode that refuses every file.
#include "ImportRunFixture.h"

#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace {

using importtest::ImportRunFixture;

class PedigreeCsvImportTest : public ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSireID, LSDamID, "
                                    "LSGenDamID) VALUES (900, 'B1', 'UNKNOWN SIRE', 'R', 0, 0, 0), "
                                    "(1, 'B1', 'IE101', '', 900, 0, 0)"));
    }
    QString file(const char *name)
    {
        QFile source(testsupport::dataPath(QStringLiteral("readers/pedigree_csv/") + QLatin1String(name)));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        return dir.write(QLatin1String(name), source.readAll());
    }
    // Runs the mode on the file up to the commit, which keeps what the read left.
    bool runPedigree(import::CImportFile &importer, const QString &path)
    {
        importer.Init(24);
        importer.setImportFile(path);
        importer.setStage(QStringLiteral("ValidGrassrootsFile"), import::ValidGrassrootsFile);
        importer.setStage(QStringLiteral("ReadBreedPlanData"), import::ReadBreedPlanData);
        importer.setStage(QStringLiteral("CommitSequence"), [this](import::CImportFile &i, import::ImportRunData &) {
            committed = true;
            for (auto it = i.ImportAnimals()->Animals.begin(); !it.atEnd(); ++it)
                imported.Add(*it, it.key());
            for (auto it = i.ExistingAnimals()->Animals.begin(); !it.atEnd(); ++it)
                herd.Add(*it, it.key());
            return false;
        });
        QObject::connect(&importer, &import::CImportFile::ReadingFileUpdated,
                         [this](std::int32_t count, const QString &, float percent) { progress.push_back({count, percent}); });
        return run(importer);
    }
    std::vector<std::pair<std::int32_t, float>> progress;
    bool committed = false;
    veyanimals::CAnimals imported, herd; // copies taken at the commit
};

TEST_F(PedigreeCsvImportTest, LinksANewSireInPlaceOfTheReferenceSireAndLeavesTheHerdAlone)
{
    import::CImportFile importer;
    runPedigree(importer, file("herd.csv"));
    ASSERT_TRUE(committed);
    veyanimals::CAnimals &animals = imported;
    ASSERT_TRUE(animals.Exists(QStringLiteral("E|IE101")));
    veyanimals::CLivestock &cow = animals.Item(QStringLiteral("E|IE101"));
    EXPECT_EQ(cow.LSIDNo, 1);
    EXPECT_EQ(cow.PedNo, QString()); // REG_NO "AB"
    EXPECT_EQ(cow.Sire().EarTag(), QStringLiteral("S9"));
    EXPECT_EQ(cow.Sire().LSIDNo, 0);
    EXPECT_EQ(cow.Sire().Sex, vey::program().pf->GetSireSex(QStringLiteral("B")));
    EXPECT_EQ(cow.Sire().DOB, vb::DateSerial(1996, 6, 1));

    veyanimals::CLivestock &herdCow = herd.Item(QStringLiteral("E|IE101"));
    EXPECT_EQ(herdCow.Sire().LSIDNo, 900);
    EXPECT_EQ(herdCow.Sire().EarTag(), QString());
    EXPECT_EQ(herdCow.PedName, QString());
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(PedigreeCsvImportTest, HeaderOnlyReportsTheReadersFiveSteps)
{
    import::CImportFile importer;
    runPedigree(importer, file("header_only.csv"));
    ASSERT_TRUE(committed);
    EXPECT_EQ(imported.count(), 0);
    ASSERT_GE(progress.size(), 5u);
    const std::vector<std::pair<std::int32_t, float>> reader(progress.end() - 5, progress.end());
    EXPECT_EQ(reader, (std::vector<std::pair<std::int32_t, float>>{
                          {4, import::ProgressPercent(4, 6)}, {5, import::ProgressPercent(5, 6)},
                          {6, 100.0f}, {7, import::ProgressPercent(7, 6)}, {8, import::ProgressPercent(8, 6)}}));
}

TEST_F(PedigreeCsvImportTest, AFileWithoutTheTagColumnsIsRefusedBeforeTheRead)
{
    import::CImportFile importer;
    runPedigree(importer, dir.write(QStringLiteral("bad.csv"), "TAG_NO,SIRE_TAG\nIE101,S9\n"));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(messages->shown().front().prompt.contains(
        QStringLiteral("The selected Grassroots file is invalid for this import.")));
    EXPECT_FALSE(committed);
}

TEST_F(PedigreeCsvImportTest, AShortLineEndsTheRunWithItsLineAndNothingIsCommitted)
{
    import::CImportFile importer;
    try {
        runPedigree(importer, file("short_line.csv"));
        ADD_FAILURE() << "the run went on";
    } catch (const vb::VbError &error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Line 3 "))) << error.description().toStdString();
    }
    EXPECT_FALSE(committed);
}

TEST_F(PedigreeCsvImportTest, InterherdEndsFalseWithoutAMessage)
{
    import::CImportFile importer;
    importer.Init(9);
    importer.setImportFile(file("herd.csv"));
    EXPECT_FALSE(run(importer));
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(seen.contains(QStringLiteral("CommitSequence")));
}

} // namespace

namespace {

// Through the whole run and its commit: a line naming a cow of the herd as a sire and the animal
// as its own dam links neither, names the line twice, and writes the rest.
TEST_F(PedigreeCsvImportTest, NoOwnParentOrCowAsSireIsWrittenAndTheLineIsNamed)
{
    db().execute(QStringLiteral("UPDATE Livestock SET LSSex = 'F' WHERE LSIDNo = 1"));
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd, LSSex) "
                                "VALUES (2, 'B1', 'IE202', '', 'H')"));
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(24);
    importer.SuppressMessages = true;
    importer.setImportFile(dir.write(QStringLiteral("links.csv"),
                                     "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG\r\nIE101,REG101,Daisy,IE202,ie101\r\n"));
    EXPECT_TRUE(run(importer)) << importer.SuppressedMessages.toStdString();
    const auto value = [&](const char *sql) { return db().scalar(QLatin1String(sql)).toString(); };
    EXPECT_EQ(value("SELECT LSSireID || '|' || LSGenDamID || '|' || LSPedNo FROM Livestock WHERE LSIDNo = 1"),
              QStringLiteral("900|0|REG101"));
    // The line was loaded (its number and name): what was not linked is its note, not a rejection.
    EXPECT_TRUE(importer.RejectedLines.isEmpty());
    EXPECT_EQ(importer.NotedLines,
              (QStringList{QStringLiteral("Line 2: IE101,REG101,Daisy,IE202,ie101 - the sire IE202 is a female of "
                                          "the herd; it is not linked"),
                           QStringLiteral("Line 2: IE101,REG101,Daisy,IE202,ie101 - the animal is named as its own "
                                          "dam; it is not linked")}));
    QFile log(importer.RejectedLinesLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << importer.RejectedLinesLog.toStdString();
    EXPECT_TRUE(log.readAll().startsWith("Lines Loaded With A Note:\r\nLine 2: IE101,"));
}

} // namespace

namespace {

// Through the whole run and its commit: the list padded to one width, padded past it, with a
// comma ending every line (the header line's or not), or with its columns in another order sets
// the cow's number; one saved with every cell quoted, with a quoted value holding a comma, or with
// a line a comma made longer than its header line names, is refused saying so and writes nothing.
TEST_F(PedigreeCsvImportTest, PaddedListsLoadAndQuotedOrLengthenedOnesAreRefusedSayingWhy)
{
    import::setDefaultImportStages(import::programImportStages());
    const struct {
        const char *name;
        QByteArray text;
        QString refused; // what the refusal names; empty where the list loads
    } cases[] = {
        {"padded to one width", "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG,,\r\nIE101,REG101,Daisy,S9,D9,,\r\nIE7,REG7,Rosie,S9,,,\r\n", {}},
        {"padded past the widest record", "TAG_NO,REG_NO,SIRE_TAG,DAM_TAG,,,,\r\nIE101,REG101,S9,D9,,,,\r\n", {}},
        {"a comma ending every line", "TAG_NO,REG_NO,SIRE_TAG,DAM_TAG,\r\nIE101,REG101,S9,D9,\r\n", {}},
        {"the columns in another order", "DAM_TAG,REG_NO,SIRE_TAG,TAG_NO\r\nD9,REG101,S9,IE101\r\n", {}},
        {"every cell quoted", "\"TAG_NO\",\"REG_NO\",\"SIRE_TAG\",\"DAM_TAG\"\r\n\"IE101\",\"REG101\",\"S9\",\"D9\"\r\n",
         "Line 1: every field is quoted (\"TAG_NO\"), as a spreadsheet saves a file with every cell quoted; the fields of this "
         "list are cut at every comma, unquoted: save it without quotes."},
        {"a comma ending the data lines alone", "TAG_NO,REG_NO,SIRE_TAG,DAM_TAG\r\nIE101,REG101,S9,D9,\r\n", {}},
        {"a comma ending every other data line",
         "TAG_NO,REG_NO,SIRE_TAG,DAM_TAG\r\nIE101,REG101,S9,D9,\r\nIE7,REG7,S9,\r\nIE8,REG8,S9,D9,\r\n", {}},
        {"a quoted name holding a comma", "TAG_NO,NAME,SIRE_TAG,DAM_TAG,REG_NO\r\nIE101,\"Smith, Daisy\",S9,D9,REG101\r\n",
         "Line 2: field 2 (\"Smith) is quoted; the fields are cut at every comma, unquoted."},
        {"a comma in a name of a padded list", "TAG_NO,NAME,SIRE_TAG,DAM_TAG,REG_NO,\r\nIE101,Smith, Daisy,S9,D9,REG101\r\n",
         "Line 2 has 6 fields, its header line names 5."},
        // One animal, one line: the later line's values and parents would stand, the first's
        // never made.
        {"an animal listed twice with other values",
         "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG\r\nIE101,REG101,Daisy,S9,D1\r\nIE101,REG7,Rosie,S7,D2\r\n",
         "Line 3 names the animal of line 2 again (IE101) with other values: an animal has one line."},
        {"an animal listed twice alike", "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG\r\nIE101,REG101,Daisy,S9,D9\r\nIE101,REG101, Daisy,S9,D9\r\n",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("UPDATE Livestock SET LSPedNo = NULL WHERE LSIDNo = 1"));
        messages->clear();
        import::CImportFile importer;
        importer.Init(24);
        importer.SuppressMessages = true;
        importer.setImportFile(dir.write(QStringLiteral("pedigree.csv"), c.text));
        const bool loaded = run(importer);
        const QString pedNo = db().scalar(QStringLiteral("SELECT IFNULL(LSPedNo, 'none') FROM Livestock WHERE LSIDNo = 1")).toString();
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(loaded) << importer.SuppressedMessages.toStdString();
            EXPECT_EQ(pedNo, QStringLiteral("REG101"));
            // The lines of IE7 and IE8, which the dataset does not hold, are named as passed over.
            for (const QString &noted : importer.NotedLines)
                EXPECT_TRUE(noted.contains(QStringLiteral("no animal of the herd is tagged 'IE7'")) ||
                            noted.contains(QStringLiteral("no animal of the herd is tagged 'IE8'")))
                    << noted.toStdString();
            EXPECT_EQ(importer.NotedLines.size(), c.text.count("\r\nIE7,") + c.text.count("\r\nIE8,"));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(messages->prompts().value(0), QStringLiteral("The selected Grassroots file is invalid for this import.\r\n") +
                                                       c.refused + QStringLiteral("\r\nPlease select another file and try again."));
            EXPECT_EQ(pedNo, QStringLiteral("none"));
        }
    }
}

} // namespace
