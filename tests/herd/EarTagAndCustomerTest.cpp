// The ear-tag lookup and the automatic customer.
#include "HerdDataset.h"

#include "dao/ControlLock.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/AnimalLookup.h"
#include "herd/AnimalStatus.h"
#include "herd/AutoCustomer.h"
#include "herd/CustomerRecordSeam.h"
#include "vb/VbError.h"
#include "veyshared/PublicFunctions.h"

namespace {

using herdtest::day;

class EarTagTest : public herdtest::HerdDataset {
protected:
    // The starting values of id and status are ones the look-up would not return, so a test can
    // see whether it wrote to them.
    struct Found {
        bool found = false;
        std::int32_t id = -1;
        QString status = QStringLiteral("?"), sex, type;
        herd::EarTagDetail detail;
    };
    static Found lookUp(const QString &tag, const herd::EarTagSearch &search = {})
    {
        Found f;
        f.found = herd::GetLSIDNoDetail(tag, f.id, f.status, f.sex, f.type, search, &f.detail);
        return f;
    }
};

TEST_F(EarTagTest, OneMatchReportsItsMarkOrTheStatusEnginesLetter)
{
    // The first three animals carry the marks R, D and N; the fourth has none and gets a purchase
    // movement, so that its status has to be worked out.
    animal(1, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("UNKNOWN SIRE"));
    animal(2, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("F"), QStringLiteral("D"));
    animal(3, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("F"), QStringLiteral("N"));
    animal(4, QStringLiteral("B1"), day(2018, 1, 1), QStringLiteral("F"));
    move(4, day(2020, 1, 1), QStringLiteral("M"), QStringLiteral("A"), 1, invoice(QStringLiteral("P"), 12));
    herd::AnimalStatusResults engine;
    // Asks the engine directly, so that the look-up can be compared with its answer rather than
    // with a letter fixed here.
    herd::IndividualAnimalStatus(4, false, vb::Date{}, herd::MovementToAdd{}, engine);
    const struct {
        const char *tag;
        std::int32_t id;
        // An empty status means the letter is not compared in the loop.
        const char *status, *sex;
        std::int32_t references;
        bool markedN;
    } cases[] = {
        {"UNKNOWN SIRE", 1, "R", "M", 1, false},
        {"UK2", 2, "E", "F", 1, false},
        {"UK3", 3, "", "F", 0, true},
        {"uk4", 4, "", "F", 0, false},
    };
    for (const auto &c : cases) {
        const Found f = lookUp(QString::fromLatin1(c.tag));
        EXPECT_TRUE(f.found) << c.tag;
        EXPECT_EQ(f.id, c.id);
        EXPECT_EQ(f.type, QStringLiteral("B1"));
        EXPECT_EQ(f.sex, QString::fromLatin1(c.sex)) << c.tag;
        EXPECT_EQ(f.detail.matchCount, 1);
        EXPECT_EQ(f.detail.referenceCount, c.references) << c.tag;
        EXPECT_EQ(f.detail.markedN, c.markedN) << c.tag;
        if (*c.status) {
            EXPECT_EQ(f.status, QString::fromLatin1(c.status)) << c.tag;
        }
    }
    EXPECT_EQ(lookUp(QStringLiteral("UK4")).status, engine.status);
}

TEST_F(EarTagTest, SeveralMatchesFieldsAndMissingTags)
{
    animal(1, QStringLiteral("B1"), {}, QStringLiteral("F"), QString(), QStringLiteral("TWIN"));
    animal(2, QStringLiteral("B1"), {}, QStringLiteral("F"), QStringLiteral("R"), QStringLiteral("TWIN"));
    // The tag matches, but the type is F1, and the look-up below must treat it like a tag that
    // does not exist.
    animal(3, QStringLiteral("F1"), {}, QStringLiteral("F"), QString(), QStringLiteral("FIELD 9"));
    Found twins = lookUp(QStringLiteral("TWIN"));
    EXPECT_TRUE(twins.found);
    // Several matches count as found, but no animal is chosen: the id is 0 and the status is left
    // as it was. Callers must therefore check the id as well as the result.
    EXPECT_EQ(twins.id, 0);
    EXPECT_EQ(twins.status, QStringLiteral("?"));
    EXPECT_EQ(twins.type, QString());
    EXPECT_EQ(twins.detail.matchCount, 2);
    EXPECT_EQ(twins.detail.referenceCount, 1);
    for (const char *tag : {"FIELD 9", "NOBODY"}) {
        const Found f = lookUp(QString::fromLatin1(tag));
        EXPECT_FALSE(f.found) << tag;
        // A miss leaves the id untouched, unlike the 0 for several matches.
        EXPECT_EQ(f.id, -1) << tag;
        EXPECT_EQ(f.status, QStringLiteral("?"));
    }
}

TEST_F(EarTagTest, ContainsFormTakesEveryWildcardAsItself)
{
    // Reference animals: the lookup reports their mark without running the status engine.
    const QString reference = QStringLiteral("R");
    // The tags come in pairs that differ only if the sign is taken literally. Read as a pattern,
    // 12#4 would fit both X12#4Y and X1254Y, and two matches give id 0 instead of 3.
    animal(1, QStringLiteral("B1"), {}, QStringLiteral("F"), reference, QStringLiteral("AB*12"));
    animal(2, QStringLiteral("B1"), {}, QStringLiteral("F"), reference, QStringLiteral("AB9912"));
    animal(3, QStringLiteral("B1"), {}, QStringLiteral("F"), reference, QStringLiteral("X12#4Y"));
    animal(4, QStringLiteral("B1"), {}, QStringLiteral("F"), reference, QStringLiteral("X1254Y"));
    animal(5, QStringLiteral("B1"), {}, QStringLiteral("F"), reference, QStringLiteral("Q[A]?"));
    herd::EarTagSearch contains;
    contains.exactMatch = false;
    const struct {
        const char *tag;
        // The last case is a lone quote: it has to reach the query as plain text, match nothing
        // and leave the id at -1.
        std::int32_t id;
    } cases[] = {{"*", 1}, {"B*1", 1}, {"12#4", 3}, {"[A]?", 5}, {"?", 5}, {"9912", 2}, {"'", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(lookUp(QString::fromLatin1(c.tag), contains).id, c.id) << c.tag;
}

TEST_F(EarTagTest, StockTypeFilterAndBatchSearch)
{
    animal(1, QStringLiteral("S2"), {}, QStringLiteral("F"), QString(), QStringLiteral("EWE1"));
    animal(2, QStringLiteral("B2"), {}, QStringLiteral("F"), QString(), QStringLiteral("COW1"));
    move(2, day(2020, 1, 1), QStringLiteral("M"), QStringLiteral("A"), 1, invoice(QStringLiteral("P"), 12));
    herd::EarTagSearch filtered;
    filtered.stockTypeFilter = true;
    // The tag exists, but its type S2 does not pass the filter; the cow's B2 does.
    EXPECT_FALSE(lookUp(QStringLiteral("EWE1"), filtered).found);
    EXPECT_EQ(lookUp(QStringLiteral("COW1"), filtered).id, 2);

    // The first index is the field and the second the animal in the batch. Row 3 holds an animal's
    // own tag, row 1 its type, and rows 23 and 25 the tags reported below as dam and sire.
    herd::AnimalBatchArray batch(25, 5);
    batch.at(23, 2) = QStringLiteral("NEW");
    batch.at(1, 2) = QStringLiteral("B1");
    batch.at(3, 5) = QStringLiteral("NEW");
    batch.at(14, 5) = QStringLiteral("H");
    batch.at(25, 4) = QStringLiteral("SIRE");
    batch.at(1, 4) = QStringLiteral("B2");
    batch.at(3, 1) = QStringLiteral("SELF");
    herd::EarTagSearch inBatch;
    inBatch.batch = &batch;
    // Animal 1 is left out of the search, which is why its tag SELF is not found.
    inBatch.skipIndex = 1;
    inBatch.batchStockType = QStringLiteral("B1");
    const struct {
        const char *tag, *status, *sex, *type;
        bool found;
    } cases[] = {{"NEW", "UD", "F", "B1", true}, {"SIRE", "US", "M", "B2", true}, {"SELF", "?", "", "", false}};
    for (const auto &c : cases) {
        const Found f = lookUp(QString::fromLatin1(c.tag), inBatch);
        EXPECT_EQ(f.found, c.found) << c.tag;
        EXPECT_EQ(f.status, QString::fromLatin1(c.status)) << c.tag;
        EXPECT_EQ(f.sex, QString::fromLatin1(c.sex)) << c.tag;
        EXPECT_EQ(f.type, QString::fromLatin1(c.type)) << c.tag;
        // Batch animals are not in the dataset yet, so the id is left unset even when the tag is
        // found.
        EXPECT_EQ(f.id, -1);
    }
    // With the row 23 entry gone, the same tag is found as animal 5's own. The status becomes UM,
    // and the H in row 14 is reported as sex F.
    batch.at(23, 2) = QString();
    EXPECT_EQ(lookUp(QStringLiteral("NEW"), inBatch).status, QStringLiteral("UM"));
    EXPECT_EQ(lookUp(QStringLiteral("NEW"), inBatch).sex, QStringLiteral("F"));
}

// --- Automatic customer ---------------------------------------------------------------------------

class AutoCustomerTest : public herdtest::HerdDataset {
protected:
    void SetUp() override
    {
        HerdDataset::SetUp();
        // Takes the place of the real writer and counts its calls. It captures this, so TearDown
        // must remove it before the fixture goes.
        herd::installAddNewCustomerRecord([this](dao::Recordset &rs, bool quiet) {
            EXPECT_FALSE(quiet);
            ++saves;
            rs.update();
            // After an update DAO does not stay on the added row, so the bookmark is needed before
            // its NAID can be read.
            rs.setBookmark(rs.lastModified());
            return rs.value(QStringLiteral("NAID")).toLong();
        });
    }
    void TearDown() override
    {
        herd::installAddNewCustomerRecord({});
        HerdDataset::TearDown();
    }
    // Lists customers numbered above 12 as one text, cells split by bars and rows by spaces. NULL
    // becomes empty text, so it cannot be told from an empty string here.
    static QString customers()
    {
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT NAID, NABusName, NARecType, NASeq, NAMAFFHold FROM Customers WHERE NAID > 12 ORDER BY NAID"),
            dao::RecordsetType::Snapshot);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << vey::program().pf->NoNull(rs.value(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(' '));
    }
    int saves = 0;
};

TEST_F(AutoCustomerTest, ExistingCustomerGetsTheLetterOnce)
{
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NABusName, NARecType) VALUES (20, 'Smith Farm', 'S'), "
                                "(21, 'Null Types', NULL)"));
    EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("  Smith Farm "), QStringLiteral("O"), true, true), 20);
    // SQLite's total_changes() counts the rows changed on this connection. An equal count after
    // the second call proves that no write took place, not just that the value stayed the same.
    const auto changes = db().scalar(QStringLiteral("SELECT total_changes()")).toLong();
    EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("Smith Farm"), QStringLiteral("O"), true, true), 20);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT total_changes()")).toLong(), changes);
    EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("Null Types"), QStringLiteral("O"), true, true), 21);
    // The dataset's own text comparison: letter case makes no second customer.
    EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("SMITH FARM"), QStringLiteral("B"), true, true), 20);
    // Smith Farm goes from S to SO and then to SOB, the repeated O adding nothing. The customer
    // with a NULL type ends up with O.
    EXPECT_EQ(customers(), QStringLiteral("20|Smith Farm|SOB|| 21|Null Types|O||"));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(messages->shown().empty());

    // An existing customer can be given just one letter at a time: none or two are refused, as is
    // any change when amending is off. Each refusal returns 0 with one message.
    const struct {
        const char *type;
        bool amend;
        const char *message;
    } refusals[] = {{"O", false, "A Customer already exists with this name!"},
                    {"", true, "Auto Amend Customer - Cannot adjust for Multiple Types!"},
                    {"OB", true, "Auto Amend Customer - Cannot adjust for Multiple Types!"}};
    for (const auto &r : refusals) {
        messages->clear();
        EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("Smith Farm"), QString::fromLatin1(r.type), true, r.amend), 0);
        EXPECT_EQ(messages->prompts(), QStringList{QString::fromLatin1(r.message)});
    }
}

TEST_F(AutoCustomerTest, NewCustomersKeepTheNameAsPassedCutToTheColumn)
{
    const QString longName = QStringLiteral("A very long business name that runs past fifty characters");
    const struct {
        QString name;
        const char *holding;
    } cases[] = {{QStringLiteral("12/345/6789-12"), "12/345/6789-12"},
                 {QStringLiteral("12/345/678"), ""},
                 {QStringLiteral("12/345/6789-123"), ""},
                 {QStringLiteral(" Blank Farm "), ""},
                 {longName, ""}};
    for (const auto &c : cases) {
        const std::int32_t naid = herd::AutoAddCustomer(c.name, QStringLiteral("B"), true, true);
        EXPECT_GT(naid, 12);
        // The long name has more than 50 characters and is cut to that length; the blanks around
        // Blank Farm are kept.
        EXPECT_EQ(g().g_strLastAmendedItem, c.name.left(50));
        EXPECT_EQ(vey::program().pf->NoNull(db().scalar(QStringLiteral("SELECT NAMAFFHold FROM Customers WHERE NAID = ?"), {naid})),
                  QString::fromLatin1(c.holding))
            << c.name.toStdString();
        // The same name, still uncut and untrimmed, must find the row just stored. Otherwise each
        // repeat would add another customer.
        EXPECT_EQ(herd::AutoAddCustomer(c.name, QStringLiteral("B"), true, true), naid) << c.name.toStdString();
    }
    EXPECT_EQ(saves, 5);
    // The sequence key drops the blanks and uses capitals. It stops at ten characters, so the long
    // name gives AVERYLONGB.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NASeq FROM Customers WHERE NABusName = ' Blank Farm '")).toString(),
              QStringLiteral("BLANKFARM"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NABusName FROM Customers WHERE NASeq = 'AVERYLONGB'")).toString(),
              longName.left(50));
}

TEST_F(AutoCustomerTest, TheLockIsTakenUnlessHeldAndARefusalWritesNothing)
{
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NABusName, NARecType) VALUES (20, 'Smith Farm', 'S')"));
    {
        // Someone else holds the lock for this block, so both ways through the function, amending
        // and adding, have to give up with 0.
        dao::ControlLock other(db(), QStringLiteral("Someone Else"));
        EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("Smith Farm"), QStringLiteral("O"), false, true), 0);
        EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("New Farm"), QStringLiteral("O"), false, true), 0);
    }
    EXPECT_EQ(customers(), QStringLiteral("20|Smith Farm|S||"));
    // The other lock went with the end of the block, so the call can now take it; passing false
    // means the caller does not hold it already.
    EXPECT_EQ(herd::AutoAddCustomer(QStringLiteral("New Farm"), QStringLiteral("O"), false, true), 21);
    // The lock taken inside the call must be given back, both in the program's own view and in the
    // lock's record.
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
    EXPECT_EQ(dao::ControlLock::holder(db().path()), QString());
}

TEST_F(AutoCustomerTest, AFailedAddUnwindsAndFreesTheLock)
{
    // Saves the row before failing, so there is a real write to undo when the error comes.
    herd::installAddNewCustomerRecord([](dao::Recordset &rs, bool) -> std::int32_t {
        rs.update();
        throw vb::VbError(3022, QStringLiteral("AddNewCustomer"), QStringLiteral("duplicate"));
    });
    const QString before = customers();
    // The writer's VbError leaves the function as ProgramEnd. The caller's transaction is open
    // around the call and is destroyed as that exception passes, so neither level may leave the
    // new row behind.
    EXPECT_THROW(
        {
            dao::Transaction caller(db());
            herd::AutoAddCustomer(QStringLiteral("New Farm"), QStringLiteral("O"), false, true);
        },
        vb::ProgramEnd);
    EXPECT_EQ(customers(), before);
    // The lock must be free even though the call ended in an exception, or later customers could
    // not be added.
    EXPECT_EQ(dao::ControlLock::holder(db().path()), QString());
    // With no stand-in the record writers' own writer adds the customer.
    herd::installAddNewCustomerRecord({});
    EXPECT_GT(herd::AutoAddCustomer(QStringLiteral("New Farm"), QStringLiteral("O"), true, true), 0);
    EXPECT_NE(customers(), before);
}

} // namespace
