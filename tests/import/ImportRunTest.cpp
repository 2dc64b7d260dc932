// The import run: its endings and their paths, its set-up and progress, the unique-identifier
// rule, and what it loads of the dataset before the read.
#include "ImportRunFixture.h"

#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <vector>

namespace {

using importtest::ImportRunFixture;

class ImportRunTest : public ImportRunFixture {};

TEST_F(ImportRunTest, EachEndingTakesItsPathAndResult)
{
    // None gives the importer no file at all, Missing a path where nothing lies, Invalid a text
    // that the check refuses.
    enum class File { None, Missing, Invalid, Extract };
    const struct {
        const char *name;
        std::int32_t mode;
        File file;
        bool result;
        // True where the run lets go of the importer's animals, so that ImportAnimals() is null
        // afterwards. The result does not decide it: a run with nothing to import succeeds and
        // keeps them, a registry list refused by its check fails and releases them.
        bool released;
        // The recorded names in the order the stages ran. Mode 3 checks and reads its extract
        // without a recorded stage, so its list starts at the commit; mode 16 goes through its
        // check and its import first.
        QStringList stages;
        int boxes;
    } cases[] = {
        {"nothing to import", 3, File::None, true, false, {}, 0},
        {"missing file", 10, File::Missing, true, true, {}, 0},
        {"extract refused", 3, File::Invalid, false, false, {}, 1},
        {"extract read and committed", 3, File::Extract, true, true, {"CommitSequence", "EndOfRunReport"}, 0},
        {"registry list refused by its check", 5, File::Extract, false, true, {}, 0},
        {"Interherd refused at the read", 9, File::Extract, false, true, {}, 0},
        {"ICBF file read", 16, File::Extract, true, true, {"ValidICBFFile", "ImportICBFData", "CommitSequence", "EndOfRunReport"}, 0},
        {"mode without check or reader", 7, File::Extract, true, true, {"CommitSequence", "EndOfRunReport"}, 0},
    };
    for (const auto &c : cases) {
        // The fixture lives through the whole table, so what one case left has to go before the
        // next.
        seen.clear();
        messages->clear();
        import::CImportFile importer;
        importer.Init(c.mode);
        if (c.file == File::Missing)
            importer.setImportFile(dir.path(QStringLiteral("none.csv")));
        else if (c.file == File::Invalid)
            importer.setImportFile(extract("not an extract\r\n"));
        else if (c.file == File::Extract)
            importer.setImportFile(fixtureExtract());
        EXPECT_EQ(run(importer), c.result) << c.name;
        EXPECT_EQ(importer.ImportAnimals() == nullptr, c.released) << c.name;
        EXPECT_EQ(seen, c.stages) << c.name;
        EXPECT_EQ(static_cast<int>(messages->shown().size()), c.boxes) << c.name;
    }
}

TEST_F(ImportRunTest, ARefusedExtractShowsOneBoxAndWritesNothing)
{
    const auto before = db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong();
    import::CImportFile importer;
    importer.Init(3);
    // There is no herd line either, yet the message speaks of version 2 only: the version is
    // judged first.
    importer.setImportFile(extract("JVREXTRACT,2\r\n"));
    EXPECT_FALSE(run(importer));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt,
              QStringLiteral("The selected JVR file JVR0001.DAT is invalid for this import: it is a JVR extract of "
                             "version \"2\", and the program reads version 1.\r\n"
                             "Please select another file and try again."));
    EXPECT_EQ(messages->shown()[0].buttons, 64);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("JVR to PLQ Converter"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), before);
}

TEST_F(ImportRunTest, StandardRefusalPutsTheDetailOnItsOwnLine)
{
    for (const QString &detail : {QString(), QStringLiteral("Column TAG missing")}) {
        messages->clear();
        import::CImportFile importer;
        importer.Init(16);
        importer.setStage(QStringLiteral("ValidICBFFile"), [&](import::CImportFile &, import::ImportRunData &r) {
            // The message takes its detail from this entry. Left empty, the box has two lines;
            // filled, the detail stands between them as a third.
            r.messages[1] = detail;
            return false;
        });
        importer.setImportFile(fixtureExtract());
        EXPECT_FALSE(run(importer)) << "a refused file is a failed run";
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("The selected ICBF file is invalid for this import.\r\n") +
                                                   (detail.isEmpty() ? QString() : detail + QStringLiteral("\r\n")) +
                                                   QStringLiteral("Please select another file and try again."));
        EXPECT_NE(importer.ImportAnimals(), nullptr) << "the end path keeps the collections";
    }
}

TEST_F(ImportRunTest, EventsRefusalWithMessagesSuppressedGoesToSuppressedMessages)
{
    for (const QString &detail : {QString(), QStringLiteral("No LINENO column")}) {
        import::CImportFile importer;
        importer.Init(10);
        importer.SuppressMessages = true;
        importer.setStage(QStringLiteral("ValidUsageImportFile"), [&](import::CImportFile &, import::ImportRunData &r) {
            r.messages[1] = detail;
            return false;
        });
        importer.setImportFile(fixtureExtract());
        EXPECT_FALSE(run(importer));
        // fixtureExtract() is called again only for its file name, which does not change. With the
        // second detail the whole note reads: The selected 'Events' file JVR0001.DAT is not valid!
        // No LINENO column
        const QString refused = QStringLiteral("The selected 'Events' file ") + QFileInfo(fixtureExtract()).fileName() +
                                QStringLiteral(" is not valid!");
        EXPECT_EQ(importer.SuppressedMessages, detail.isEmpty() ? refused : refused + QLatin1Char(' ') + detail);
    }
    EXPECT_TRUE(messages->shown().empty());
}

// With the table of stages emptied, a run goes on until it first needs one and raises there. Mode
// 3 gets as far as the commit; the others stop earlier, at their check or their reader.
TEST_F(ImportRunTest, StagesNotPartOfThisBuildSayWhich)
{
    const struct {
        std::int32_t mode;
        const char *message;
    } cases[] = {{4, "ImportWestfaliaData is not available"},
                 {40, "ValidDigistarFile is not available"},
                 {18, "ValidResultsFile is not available"},
                 {3, "CommitSequence is not part of this build"},
                 {24, "ValidGrassrootsFile is not part of this build"}};
    for (const auto &c : cases) {
        import::setDefaultImportStages({});
        import::CImportFile importer;
        importer.Init(c.mode);
        importer.setImportFile(fixtureExtract());
        try {
            run(importer);
            ADD_FAILURE() << c.mode << " raised nothing";
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.description(), QLatin1String(c.message)) << c.mode;
        }
    }
}

TEST_F(ImportRunTest, InitialisingDataProgressByMode)
{
    import::CImportFile jvr;
    jvr.Init(3);
    jvr.setImportFile(fixtureExtract());
    QSignalSpy started(&jvr, &import::CImportFile::ReadingFile);
    QSignalSpy steps(&jvr, &import::CImportFile::ReadingFileUpdated);
    run(jvr);
    ASSERT_GE(started.count(), 1);
    EXPECT_EQ(started[0][0].toInt(), 11);
    EXPECT_EQ(started[0][1].toString(), QStringLiteral("Initialising Data"));
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last()[0].toInt(), 11) << "the read takes the counter to 11";

    import::CImportFile icbf;
    icbf.Init(16);
    icbf.setImportFile(fixtureExtract());
    QSignalSpy icbfSteps(&icbf, &import::CImportFile::ReadingFileUpdated);
    run(icbf);
    ASSERT_GE(icbfSteps.count(), 2);
    // Index 1 is the second update. Its 9.5 percent is 2 of 21 rounded to one decimal (9.52); out
    // of the 11 steps of mode 3 it would be 18.2, so this mode counts to a larger total.
    EXPECT_EQ(icbfSteps[1][0].toInt(), 2);
    EXPECT_EQ(icbfSteps[1][1].toString(), QStringLiteral("Initialising Data"));
    EXPECT_FLOAT_EQ(icbfSteps[1][2].toFloat(), 9.5f);
}

TEST_F(ImportRunTest, SetUpTakesMilkingsOperatorAndReferenceAnimals)
{
    // The first number of the pair is the one taken: '3,2' gives 3 recordings per day.
    db().execute(QStringLiteral("UPDATE CONTROL SET CFMRecDefault = '3,2'"));
    // Only the dam is stored, so the lookup of the sire must give 0 while that of the dam gives
    // her id, 5.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (5, 'B1', 'UNKNOWN DAM', 'R')"));
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(fixtureExtract());
    run(importer);
    EXPECT_EQ(importer.RecordingsPerDay, 3);
    EXPECT_EQ(importer.RefSireLSID(), 0);
    EXPECT_EQ(importer.RefDamLSID(), 5);
    EXPECT_EQ(importer.ThisOperator, 77) << "no operators: the home farm";

    import::CImportFile kept;
    kept.Init(3);
    kept.setImportFile(fixtureExtract());
    // Starts as true, so the false expected below proves that the run itself reset it.
    bool quit = true;
    QString error;
    // Called directly because run() passes false as the last argument; with true the operator
    // stays 0 instead of becoming the home farm's 77.
    kept.ImportFileData(false, quit, nullptr, 1, error, true);
    EXPECT_EQ(kept.ThisOperator, 0);
    EXPECT_FALSE(quit);
}

// The reference animals are found as the herd's ear-tag lookup finds a tag: in the dataset's own
// text comparison, else as part of a longer tag; a tag two animals carry names neither.
TEST_F(ImportRunTest, ReferenceAnimalsAreFoundByTheEarTagLookup)
{
    const struct {
        const char *name;
        std::vector<const char *> tags; // given the ids 5, 6, ...
        // In the third case id 5 has the longer tag and id 6 the exact one, so taking the first
        // row that fits would wrongly give 5. In the last case 0 means that no animal was chosen.
        std::int32_t sire;
    } cases[] = {
        {"in another case", {"Unknown Sire"}, 5},
        {"inside a longer tag", {"UNKNOWN DAM", "UNKNOWN SIRE (HO)"}, 6},
        {"the exact tag before a longer one", {"UNKNOWN SIRE (HO)", "UNKNOWN SIRE"}, 6},
        {"two carry it", {"UNKNOWN SIRE", "unknown sire"}, 0},
    };
    for (const auto &c : cases) {
        // Rows left by the case before could make a tag that should be unique a repeated one, and
        // the ids start at 5 again.
        db().execute(QStringLiteral("DELETE FROM Livestock"));
        std::int32_t id = 5;
        for (const char *tag : c.tags)
            db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (?, 'B1', ?, 'R')"),
                         {id++, QString::fromLatin1(tag)});
        import::CImportFile importer;
        importer.Init(3);
        importer.setImportFile(fixtureExtract());
        run(importer);
        EXPECT_EQ(importer.RefSireLSID(), c.sire) << c.name;
    }
}

TEST_F(ImportRunTest, UniqueIdentifierRule)
{
    // The first pair agrees, letter case aside, for eight characters and then differs (xyz against
    // 1), yet it matches. In the second the file's tag is shorter than the identifier asked for,
    // and that is not enough. A blank identifier asks for nothing, so the check passes.
    const struct {
        const char *toMatch;
        const char *earTag; // the file's herd mark comes from its animals' tags
        bool match;
    } cases[] = {{"ukabcdefxyz", "UKABCDEF1", true},
                 {"UKABCDEFG", "UKABCDE", false},
                 {"UKABCDEF", nullptr, false},
                 {"   ", "UK1", true}};
    for (const auto &c : cases) {
        import::CImportFile importer;
        // Without a tag the importer is given no animals, so there is no herd mark to compare and
        // the identifier counts as not met.
        if (c.earTag)
            importer.ImportAnimals()->Animals.Create(QLatin1String(c.earTag), {}, QLatin1String(c.earTag));
        importer.UniqueIDToMatch = QLatin1String(c.toMatch);
        EXPECT_EQ(importer.CheckUniqueIDMatch(), c.match) << c.toMatch;
        EXPECT_EQ(importer.NoUniqueIDMatch, !c.match) << c.toMatch;
    }
}

TEST_F(ImportRunTest, AFailedRunLeavesRecordingsCountryAndLockAsTheyWere)
{
    db().execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1) VALUES (1, '2024-01-01', 10)"));
    // Id 77 is the fixture's home farm and E the country set in memory below, so a change left
    // behind in either place would show.
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NARecType, NABusName, NACountryCode) VALUES (77, 'O^', 'HOME', 'E')"));
    g().g_strHomeCountry = QStringLiteral("E");
    // The lock is confirmed inside the commit, just before the failure. Only then does the check
    // at the end, that no lock is held, show that the run gave it back on its way out.
    const auto failingCommit = [](import::CImportFile &, import::ImportRunData &) -> bool {
        EXPECT_TRUE(vey::program().pf->LockControl(QStringLiteral("Livestock File Import")));
        throw vb::VbError(3022, QStringLiteral("test"), QStringLiteral("duplicate"));
    };
    // A special reload of recordings, and the mode-6 fix of the home country.
    import::CImportFile reload;
    reload.Init(3);
    reload.setSpecialRecordingsLoad(true);
    reload.setImportFile(fixtureExtract());
    reload.setStage(QStringLiteral("CommitSequence"), failingCommit);
    EXPECT_THROW(run(reload), vb::VbError);

    import::CImportFile country;
    country.Init(6);
    country.setImportFile(fixtureExtract());
    EXPECT_THROW(run(country, true), vb::VbError); // its reader is not part of this build

    // Checked after both failed runs. Rolling back a transaction restores only the dataset, so the
    // country in memory and the control lock need checks of their own, and a depth of 0 shows that
    // no transaction was left open.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM MilkAn")).toLong(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NACountryCode FROM Customers WHERE NAID = 77")).toString(), QStringLiteral("E"));
    EXPECT_EQ(g().g_strHomeCountry, QStringLiteral("E"));
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_F(ImportRunTest, AStockItemListNeverReachesTheStatement)
{
    db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSID, UseDate) VALUES (1, 'B1', 10, '2024-01-01')"));
    // The first list would close a bracket and make a condition true for every row, the second
    // would add a statement of its own, and the third has a letter after a valid number.
    for (const char *list : {"1) OR (1=1", "10; DELETE FROM Usage", "10,x"}) {
        import::CImportFile importer;
        importer.Init(10);
        importer.setStage(QStringLiteral("ValidUsageImportFile"), [&](import::CImportFile &, import::ImportRunData &r) {
            // The check accepts the file and hands the list over, so the refusal has to come from
            // the run itself.
            r.stockItemList = QLatin1String(list);
            return true;
        });
        importer.setImportFile(fixtureExtract());
        EXPECT_EQ(testsupport::errorNumberOf([&] { run(importer); }), 13) << list;
    }
    // The one row inserted at the start must still be there after all three runs.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Usage")).toLong(), 1);
}

} // namespace
