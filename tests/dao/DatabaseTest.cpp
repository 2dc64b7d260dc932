/*
 * Exercises dao::Database and its recordsets, query definitions and transactions against real
 * SQLite databases, from the stored form of values to failing disks, damaged files and leftover
 * journals. Tests that need no file use kindsDatabase in memory; the others build a dataset in a
 * ScratchDir, often with the single row 'kept', which shows afterwards whether a failure left the
 * data alone. Errors are caught as vb::VbError and compared by number, by text or by both. In the
 * disk tests the order counts: the fault starts after the dataset is made and must end before its
 * content is read back.
 */
#include "DaoTestSupport.h"

#include "dao/HeldFolders.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "support/AnotherAccount.h"
#include "support/CaseNames.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using dao::Params;
using vb::Variant;

namespace {

// One column of Kinds, the value to write and the type expected on reading. The type stands apart
// from the column's kind because a null in the LONG column must come back as Null, not Long.
struct KindCase {
    const char *column;
    Variant value;
    vb::VarType type;
};
// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// KindCase.
void PrintTo(const KindCase &c, std::ostream *os) { testsupport::printCase(os, {c.column}); }

class ValueRoundTrip : public ::testing::TestWithParam<KindCase> {};

// A value written through a bound parameter and through a dynaset comes back with the type and
// value it was written with.
TEST_P(ValueRoundTrip, BoundParameterAndDynasetGiveTheValueBack)
{
    const KindCase &c = GetParam();
    auto db = kindsDatabase();
    // A parameter can stand only for a value, so the column's name is put into the text of the
    // statement.
    db->execute(QStringLiteral("INSERT INTO Kinds (%1) VALUES (?)").arg(c.column), {c.value});

    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    rs.setValue(c.column, c.value);
    rs.update();

    // ID counts upwards, so this order puts the row of the bound insert first and the dynaset's
    // second, as the names in the loop expect.
    dao::Recordset snap = db->openRecordset("SELECT * FROM Kinds ORDER BY ID", dao::RecordsetType::Snapshot);
    for (const char *name : {"bound", "dynaset"}) {
        ASSERT_FALSE(snap.eof()) << name;
        const Variant got = snap.value(c.column);
        EXPECT_EQ(got.type(), c.type) << c.column << " row " << name;
        EXPECT_TRUE(got == c.value) << c.column << " row " << name << ": " << got.toString().toStdString();
        snap.moveNext();
    }
}

// Each case is written twice into one table. Name is UNIQUE, so its only case here is a null,
// which SQLite lets repeat; a text would be refused the second time. The long notes stand around
// 256 characters, and the one ending in U+00E9 has 256 characters but 257 bytes in UTF-8, so a
// mix-up of the two lengths would show.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ValueRoundTrip,
    ::testing::Values(KindCase{"Big", Variant::null(), vb::VarType::Null},
                      KindCase{"Name", Variant::null(), vb::VarType::Null},
                      KindCase{"Flag", Variant(true), vb::VarType::Boolean},
                      KindCase{"Flag", Variant(false), vb::VarType::Boolean},
                      KindCase{"Small", Variant(std::int16_t(-7)), vb::VarType::Integer},
                      KindCase{"Big", Variant(std::int32_t(2000000000)), vb::VarType::Long},
                      KindCase{"Ratio", Variant(0.125), vb::VarType::Double},
                      KindCase{"Amount", Variant(vb::Currency{123456789}), vb::VarType::Currency},
                      KindCase{"Amount", Variant(vb::Currency{-5}), vb::VarType::Currency},
                      KindCase{"Day", Variant(vb::Date{22282}), vb::VarType::Date},    // 01/01/1961
                      KindCase{"Day", Variant(vb::Date{0}), vb::VarType::Date},        // 30/12/1899
                      KindCase{"Stamp", Variant(vb::Date{45000.5}), vb::VarType::Date}, // noon
                      KindCase{"Note", Variant("O'Neill"), vb::VarType::String},
                      KindCase{"Note", Variant(QString(300, QChar('x'))), vb::VarType::String},
                      KindCase{"Note", Variant(""), vb::VarType::String},
                      KindCase{"Note", Variant(QStringLiteral("Zo\u00eb \u00c6r\u00f8")), vb::VarType::String},
                      KindCase{"Note", Variant(QString(256, QChar('x'))), vb::VarType::String},
                      KindCase{"Note", Variant(QString(255, QChar('x')) + QChar(0x00e9)), vb::VarType::String},
                      KindCase{"Note", Variant(QString(257, QChar('x'))), vb::VarType::String}),
    testsupport::PrintedCaseName());

TEST(Values, StorageFormsAreTheDocumentedOnes)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name, Flag, Amount, Day, Stamp) VALUES ('a', ?, ?, ?, ?)",
                {Variant(true), Variant(vb::Currency{12345}), Variant(vb::Date{22282}), Variant(vb::Date{22282.75})});
    // typeof and || have the engine itself turn the stored values into one text, so the conversion
    // by column kind does not hide them. True is the integer -1, Currency{12345} is the plain
    // number 12345, and the .75 of 22282.75 is 18 hours.
    dao::Recordset raw = db->openRecordset(
        "SELECT typeof(Flag) || ':' || Flag || '|' || Amount || '|' || Day || '|' || Stamp FROM Kinds",
        dao::RecordsetType::Snapshot);
    EXPECT_EQ(raw.value(0).toString(), "integer:-1|12345|1961-01-01|1961-01-01 18:00:00");
}

// A date is bound in the form dateToSql gives, whole days and times, inside and outside the
// years of four digits.
TEST(Values, BoundDatesHaveTheirStoredForm)
{
    auto db = dao::Database::openInMemory();
    // Day 0 is 30/12/1899, so -693500 falls in year 1, -700000.25 before it and 3000000 after year
    // 9999. 45000.999999 is less than a tenth of a second before midnight, where rounding could
    // carry into the next day.
    for (const double serial : {22282.0, 22282.75, 45000.999999, -693500.0, -700000.25, 3000000.0}) {
        const vb::Date date{serial};
        const bool withTime = serial != std::floor(serial);
        const QString expected = QStringLiteral("x") + dao::dateToSql(date, withTime);
        // The leading x keeps the result from looking like a date, which scalar would turn back
        // into a date value instead of the bound text.
        EXPECT_EQ(db->scalar("SELECT 'x' || ?", {Variant(date)}).toString(), expected) << serial;
    }
    EXPECT_EQ(dao::dateToSql(vb::Date{22282.75}, true), "1961-01-01 18:00:00");
    EXPECT_EQ(dao::dateToSql(vb::Date{22282.75}, false), "1961-01-01");
}

// The engine's text of a declared type reads as the same text made a QString does.
TEST(Values, DeclaredTypesReadAlikeFromEitherText)
{
    // The odd spellings are where two readers could part: blanks round the word, a size in
    // brackets, words that only begin like a known type, and letters outside ASCII. U+017F, the
    // long s, becomes a plain S in Unicode upper case but not under ASCII rules.
    for (const char *declared : {"TEXT(50)", "text", " LONG ", "COUNTER(1, 1)", "DateTime", "DATE", "double", "",
                                 "VARCHAR (10)", "INTEGER16", "CURRENCY", "YESNO", "SINGLE", "TEXTS", "\u017fINGLE",
                                 "D\u00c9CIMAL", "counter", "CounterOfAVeryLongName", "Integer16 ", "bit", "money",
                                 "smallint(5)", "NUMERIC", "autonumber", "Real", "boolean", "short", "float"}) {
        EXPECT_EQ(dao::kindFromDeclaredType(declared), dao::kindFromDeclaredType(QString::fromUtf8(declared)))
            << declared;
    }
    // SQLite gives a null pointer as the declared type of an expression, so null has to read as
    // Unknown.
    EXPECT_EQ(dao::kindFromDeclaredType(static_cast<const char *>(nullptr)), dao::ColumnKind::Unknown);
}

TEST(Values, ADateColumnKeepsOnlyTheDayAndYesNoTakesAnyNumber)
{
    auto db = kindsDatabase();
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    // The time is cut off, not rounded: 22282.9 reads back as 22282, not 22283.
    rs.setValue("Day", Variant(vb::Date{22282.9}));
    rs.setValue("Flag", Variant(std::int32_t(5)));
    rs.update();
    rs.moveFirst();
    EXPECT_TRUE(rs.value("Day") == Variant(vb::Date{22282}));
    EXPECT_TRUE(rs.value("Flag") == Variant(true));
}

TEST(Values, UntypedDateResultsReadAsDates)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name, Day) VALUES ('a', '2024-02-29'), ('b', '2023-01-01')");
    // The result of max has no declared type, so the date has to be known by the form of its text.
    // A count stays a Long, and a query without rows gives null.
    EXPECT_TRUE(db->scalar("SELECT max(Day) FROM Kinds") == Variant(vb::Date{45351}));
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds") == Variant(std::int32_t(2)));
    EXPECT_TRUE(db->scalar("SELECT Name FROM Kinds WHERE 0").isNull());
}

TEST(Text, ComparesWithoutRegardToCase)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name) VALUES ('Smith')");
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds WHERE Name = ?", {"SMITH"}) == Variant(std::int32_t(1)));
    // The star stands for any run of characters, so s*H matches Smith once case is set aside.
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds WHERE JETLIKE(Name, ?)", {"s*H"}) == Variant(std::int32_t(1)));
    // The unique key on the text column follows the same rule.
    EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO Kinds (Name) VALUES ('smith')"); }), dao::err::DuplicateKey);
}

TEST(Text, DefinedSizeRefusesALongerText)
{
    auto db = kindsDatabase();
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    // The text has 11 characters against the 10 of TEXT(10), and it is refused when the field is
    // set, before any update.
    EXPECT_EQ(errorNumberOf([&] { rs.setValue("Name", "ELEVEN CHAR"); }), dao::err::FieldTooSmall);
    EXPECT_EQ(rs.field(rs.fieldIndex("name")).size, 10);
}

TEST(Errors, EngineNumbers)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name) VALUES ('a')");
    EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO Kinds (Name) VALUES ('A')"); }), dao::err::DuplicateKey);
    EXPECT_EQ(errorNumberOf([&] { db->openRecordset("SELECT * FROM Missing"); }), dao::err::NoSuchTable);
    EXPECT_EQ(errorNumberOf([&] { db->columns("Missing"); }), dao::err::NoSuchTable);
    // The table has one row, so the recordset opens on it, and the wrong field name is tried while
    // there is a current record. One moveNext then reaches the end, where reading a field and
    // moving on both fail for want of a record.
    dao::Recordset rs = db->openRecordset("Kinds");
    EXPECT_EQ(errorNumberOf([&] { rs.value("Nope"); }), dao::err::ItemNotFound);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(errorNumberOf([&] { rs.value("Name"); }), dao::err::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs.moveNext(); }), dao::err::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { dao::Database::open("/no/such/Live.CDF"); }), dao::err::FileNotFound);
    EXPECT_EQ(errorNumberOf([&] { db->deleteQueryDef("Nope"); }), dao::err::ItemNotFound);
}

TEST(Errors, DynasetDuplicateKeyLeavesTheRecordsetAsItWas)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name) VALUES ('a')");
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    rs.setValue("Name", "A");
    // 'A' clashes with 'a' because the key on Name ignores case. The refused record must not be
    // counted, so recordCount stays 1 once the edit is cancelled.
    EXPECT_EQ(errorNumberOf([&] { rs.update(); }), dao::err::DuplicateKey);
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST(Schema, TablesAndFieldsAreFoundWithoutRegardToCase)
{
    auto db = kindsDatabase();
    EXPECT_TRUE(db->tableExists("KINDS"));
    EXPECT_FALSE(db->tableExists("LabJobs"));
    EXPECT_TRUE(db->fieldExists("kinds", "AMOUNT"));
    EXPECT_FALSE(db->fieldExists("Kinds", "CFArchive"));
    EXPECT_EQ(db->column("Kinds", "flag").kind, dao::ColumnKind::YesNo);
    EXPECT_TRUE(db->column("Kinds", "Flag").defaultValue == Variant(false));
}

TEST(QueryDefs, NamedOnesAreStoredViewsAndUnnamedOnesTakeParameters)
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name, Big) VALUES ('a', 1), ('b', 2), ('c', 3)");
    // The name is later looked up in lower case, a second definition of the same name is refused,
    // and sql() has to give back just the SELECT, without the statement that stored it. Opened by
    // name it gives the two rows with Big above 1.
    db->createQueryDef("TEMP_Q_PC1", "SELECT Name FROM Kinds WHERE Big > 1");
    EXPECT_TRUE(db->queryDefExists("temp_q_pc1"));
    EXPECT_EQ(errorNumberOf([&] { db->createQueryDef("TEMP_Q_PC1", "SELECT 1"); }), dao::err::QueryExists);
    EXPECT_EQ(db->queryDef("TEMP_Q_PC1").sql(), "SELECT Name FROM Kinds WHERE Big > 1");
    EXPECT_EQ(db->openRecordset("TEMP_Q_PC1").recordCount(), 2);
    db->deleteQueryDef("TEMP_Q_PC1");
    EXPECT_FALSE(db->tableExists("TEMP_Q_PC1"));

    // An empty name stores nothing under a name; the definition lives in q. Parameters count from
    // 1, and "B" finds the row 'b' because Name ignores case, so one row changes and its Big goes
    // from 2 to 20.
    dao::QueryDef q = db->createQueryDef("", "UPDATE Kinds SET Big = Big * 10 WHERE Name = ?");
    q.setParameter(1, "B");
    EXPECT_EQ(q.execute(), 1);
    EXPECT_EQ(db->recordsAffected(), 1);
    EXPECT_TRUE(db->scalar("SELECT Big FROM Kinds WHERE Name = 'b'") == Variant(std::int32_t(20)));
}

TEST(Transactions, GuardRollsBackOnException)
{
    auto db = kindsDatabase();
    try {
        // The exception leaves the block before any commit, so the guard's destructor rolls the
        // insert back and the depth returns to 0.
        dao::Transaction t(*db);
        db->execute("INSERT INTO Kinds (Name) VALUES ('a')");
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds") == Variant(std::int32_t(0)));
    EXPECT_EQ(db->transactionDepth(), 0);

    {
        dao::Transaction t(*db);
        db->execute("INSERT INTO Kinds (Name) VALUES ('b')");
        {
            // inner ends without a commit, which undoes 'c' alone. The outer level stays open, and
            // its commit keeps 'b'.
            dao::Transaction inner(*db); // rolled back alone
            db->execute("INSERT INTO Kinds (Name) VALUES ('c')");
        }
        t.commit();
    }
    EXPECT_TRUE(db->scalar("SELECT group_concat(Name) FROM Kinds") == Variant("b"));
    // Both levels are closed by now, so a further commit has nothing to end and must say so.
    EXPECT_EQ(errorNumberOf([&] { db->commitTrans(); }), dao::err::TransactionNotOpen);
}

// A dataset file with one committed row, for failures that end the transaction inside the engine.
std::shared_ptr<dao::Database> fileDatabase(const testsupport::ScratchDir &dir)
{
    auto db = dao::Database::create(dir.path("Live.CDF"));
    db->execute("CREATE TABLE T (A MEMO)");
    db->execute("INSERT INTO T VALUES ('kept')");
    return db;
}

// The engine rolls the whole transaction back itself on a full disk or a trigger's ROLLBACK: the
// caller hears that first error, its rollbacks at every level pass without another, and nothing
// is written outside the transaction it began.
TEST(Transactions, EndedByTheEngineKeepsTheFirstErrorAndWritesNothingMore)
{
    testsupport::ScratchDir dir;
    const struct {
        const char *name;
        const char *trigger; // else the disk is full
        long number;
        const char *says;
    } cases[] = {
        {"full disk", nullptr, dao::err::DiskFull, "The disk holding '"},
        {"trigger", "CREATE TRIGGER Stop BEFORE INSERT ON T WHEN NEW.A = 'x' BEGIN SELECT RAISE(ROLLBACK, 'no x here'); END",
         dao::err::General, "no x here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file; the case before it has closed its database at the end
        // of the loop.
        QFile::remove(dir.path("Live.CDF"));
        auto db = fileDatabase(dir);
        if (c.trigger)
            db->execute(c.trigger);
        // The disk is full from emplace to reset. Declared outside the try, it is still full while
        // the two guards roll back, so their rollbacks are tested under the same fault.
        std::optional<testsupport::FullDisk> disk;
        // Number 0 stands for no error caught, so a failure that does not come shows up as a wrong
        // number below.
        vb::VbError first(0, {}, {});
        try {
            dao::Transaction outer(*db);
            db->execute("INSERT INTO T VALUES ('a')");
            dao::Transaction inner(*db);
            if (!c.trigger)
                disk.emplace();
            // In the trigger case 'x' meets the trigger's condition and ends the transaction at
            // this insert, after 'a' went in without setting it off. In the other case the text is
            // made large so that it needs room on the disk.
            db->execute("INSERT INTO T VALUES (?)", {c.trigger ? QString("x") : QString(200000, QChar('x'))});
            db->execute("INSERT INTO T VALUES ('y')"); // a big cache would hold the rows: commit them
            inner.commit();
            outer.commit();
        } catch (const vb::VbError &e) {
            first = e;
        }
        EXPECT_EQ(first.number(), c.number);
        EXPECT_TRUE(first.description().contains(QLatin1String(c.says))) << first.description().toStdString();
        if (!c.trigger)
            EXPECT_TRUE(first.description().contains(dir.path("Live.CDF"))) << first.description().toStdString();
        // Both guards have run by now. They must bring the depth back to 0 although the engine had
        // already ended the transaction beneath them.
        EXPECT_EQ(db->transactionDepth(), 0);
        EXPECT_FALSE(db->inTransaction());
        disk.reset();
        // Only 'kept' may be left: 'a' was inserted before the failure but belongs to the lost
        // transaction. substr keeps the output short should a row of 200000 characters have
        // stayed.
        EXPECT_EQ(db->scalar("SELECT group_concat(substr(A, 1, 5)) FROM T").toString(), QStringLiteral("kept"));

        // A caller that goes on after the loss writes nothing until it has rolled back its levels.
        db->beginTrans();
        db->beginTrans();
        if (!c.trigger)
            disk.emplace();
        const QString big = c.trigger ? QStringLiteral("x") : QString(200000, QChar('x'));
        // The first error leaves the lambda, so the calls after it do not run and the two levels
        // begun above stay open for the checks that follow.
        EXPECT_EQ(errorNumberOf([&] {
                      db->execute("INSERT INTO T VALUES (?)", {big});
                      db->commitTrans();
                      db->commitTrans();
                  }),
                  c.number);
        disk.reset();
        // The engine has no transaction any more, so this insert would be committed on its own if
        // it were let through. Every call but a rollback has to be refused while levels are still
        // counted.
        EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO T VALUES ('late')"); }), dao::err::TransactionLost);
        EXPECT_EQ(errorNumberOf([&] { db->beginTrans(); }), dao::err::TransactionLost);
        EXPECT_EQ(errorNumberOf([&] { db->commitTrans(); }), dao::err::TransactionLost);
        // The depth still counts the two levels begun, so each needs its own rollback. At 0 the
        // database takes work again, and 'after' is stored beside 'kept'.
        while (db->transactionDepth() > 0)
            db->rollback();
        db->execute("INSERT INTO T VALUES ('after')");
        EXPECT_EQ(db->scalar("SELECT group_concat(substr(A, 1, 5)) FROM T").toString(), QStringLiteral("kept,after"));
        db->close();
    }
}

// A disk that fails a write of the dataset, as a full one does or otherwise (a failing disk, a disk
// out of inodes for the journal, a journal that cannot be opened): the message names the dataset's
// file and the system's reason, never the statement that met it, and the dataset keeps what it held.
TEST(Errors, AFailingDiskNamesTheDatasetAndTheSystemsReason)
{
    using Fault = testsupport::FailingDisk::Fault;
    testsupport::ScratchDir dir;
    const QString path = dir.path("Live.CDF");
    const struct {
        const char *name;
        // With a fault given, error is the system error the faked disk reports. The same fault can
        // lead to different numbers: a journal refused with ENOSPC counts as a full disk, with
        // EMFILE as a file that cannot be opened.
        std::optional<Fault> fault; // else the disk is full
        int error;
        long number;
        QString says; // %1: the dataset's path
    } cases[] = {
        {"full disk", std::nullopt, 0, dao::err::DiskFull, QStringLiteral("The disk holding '%1' is full (No space left on device)")},
        {"a write that fails", Fault::Writes, EIO, dao::err::DiskError,
         QStringLiteral("The dataset '%1' could not be written (Input/output error)")},
        // The engine keeps no system error for a flush that failed: its own words stand for it.
        {"a flush to the disk that fails", Fault::Syncs, EIO, dao::err::DiskError,
         QStringLiteral("The dataset '%1' could not be written (disk I/O error)")},
        {"a journal on a disk out of inodes", Fault::JournalOpens, ENOSPC, dao::err::DiskFull,
         QStringLiteral("The disk holding '%1' is full (No space left on device)")},
        {"a journal that cannot be opened", Fault::JournalOpens, EMFILE, dao::err::CannotOpen,
         QStringLiteral("A file of the dataset '%1' cannot be opened (Too many open files)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        auto db = fileDatabase(dir);
        vb::VbError error(0, {}, {});
        {
            // Just one of the two is filled, by whether the case names a fault. Both end with this
            // block, so the SELECT after it reads from a disk that works again.
            std::optional<testsupport::FullDisk> full;
            std::optional<testsupport::FailingDisk> failing;
            if (c.fault)
                failing.emplace(*c.fault, c.error);
            else
                full.emplace();
            try {
                dao::Transaction t(*db);
                // SQLite's pages hold at most 65536 bytes, so 100000 characters cannot fit in one
                // and the update has to add pages to the file.
                db->execute("UPDATE T SET A = ? RETURNING A", {QString(100000, QChar('x'))});
                t.commit();
            } catch (const vb::VbError &e) {
                error = e;
            }
            // Shows that the fault was really met; otherwise an error from elsewhere could be
            // taken for it.
            EXPECT_GT(failing ? failing->failures() : full->refusedWrites(), 0);
        }
        EXPECT_EQ(error.number(), c.number);
        // The whole message is compared, so a trace of the SQL statement in it would fail the
        // test.
        EXPECT_EQ(error.description(), c.says.arg(path));
        EXPECT_EQ(db->transactionDepth(), 0);
        EXPECT_EQ(db->scalar("SELECT group_concat(A) FROM T").toString(), QStringLiteral("kept"));
        db->close();
    }
}

// A dataset whose file holds bytes the engine cannot read as its own (a disk that gave back other
// bytes than were written, a file spoilt outside the program): the message names the dataset's
// file, never the statement that met the damage.
TEST(Errors, ADamagedDatasetNamesItsFile)
{
    // The table's page (the second) overwritten; met by a change, as the Merge meets it, or by a
    // read, as the Output does.
    const struct {
        const char *name;
        const char *statement;
    } cases[] = {
        {"a change", "UPDATE T SET A = 'new' WHERE A = 'kept'"},
        {"a read", "SELECT count(*) FROM T WHERE A <> 'kept'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        const QString path = dir.path("Live.CDF");
        auto db = fileDatabase(dir);
        // The page size is asked of the database because it fixes where the second page starts:
        // with 4096 bytes, at offset 4096.
        const qint64 page = db->scalar("PRAGMA page_size").toLong();
        // Closed before the file is changed from outside, so the damage is read from the disk and
        // not hidden by pages still in memory.
        db->close();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_GE(file.size(), 2 * page);
            // The first page, which holds the file header and the schema, stays whole, so the
            // table is still known and the damage lies in its own page.
            ASSERT_TRUE(file.seek(page));
            ASSERT_EQ(file.write(QByteArray(page, char(0x5A))), page);
        }
        vb::VbError error(0, {}, {});
        try {
            // Opening stands inside the try too, so the message is checked whether the damage is
            // met there or by the statement.
            db = dao::Database::open(path);
            db->execute(QString::fromLatin1(c.statement));
        } catch (const vb::VbError &e) {
            error = e;
        }
        EXPECT_EQ(error.description(), QStringLiteral("The dataset '%1' is damaged (database disk image is malformed)").arg(path));
    }
}

// A dataset, with what stands at its journal's name: its own
// journal of a transaction cut short is played back (the dataset holds what it held before it);
// anything else there is refused at once, naming it and what it is, and the dataset's file is left
// as it was: a pipe (never waited on), a link, a second name, a folder, a journal another account
// put there (root's run only: another account's file needs one), beside it or in a folder the
// program holds.
TEST(Errors, AnEntryAtTheJournalOfADatasetIsPlayedBackOnlyWhenItsOwn)
{
    enum class Put { OwnJournal, OtherAccountsJournal, Pipe, Link, SecondName, Folder };
    const struct {
        const char *name;
        Put put;
        const char *says; // after the journal's path; nullptr: played back
        bool held = false; // the dataset opened through the folder held, not by its path
    } cases[] = {
        {"its own journal", Put::OwnJournal, nullptr},
        {"another account's journal", Put::OtherAccountsJournal,
         "' belongs to another account, 'nobody', and the program plays no other account's journal back into a dataset"},
        {"another account's journal, in a folder the program holds (its working folder)", Put::OtherAccountsJournal,
         "' is a file of another account, 'nobody', in the program's working folder, and the program takes none there",
         true},
        {"a pipe", Put::Pipe, "' is a pipe, not a plain file"},
        {"a link to its own journal", Put::Link, "' is a link, and the program follows none there"},
        {"a second name of its own journal", Put::SecondName, "' is another file's second name"},
        {"a folder", Put::Folder, "' is a folder, not a plain file"},
    };
    testsupport::ScratchDir dir;
    // A transaction cut short: the file holds half of it, the journal the pages from before it.
    const QString cut = dir.path("Cut.CDF");
    {
        auto db = dao::Database::create(dir.path("Whole.CDF"));
        db->execute("CREATE TABLE T (A MEMO)");
        db->execute("INSERT INTO T VALUES ('kept')");
        db->close();
        // SQLite is used directly here because the transaction has to stay open while both files
        // are copied.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.path("Whole.CDF")).constData(), &raw), SQLITE_OK);
        // A cache of one page makes the engine write changed pages to the file before any commit,
        // saving their old content in the journal first. The 5000 rows of 200 random bytes, about
        // a million bytes, make sure that it overflows.
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; UPDATE T SET A = 'half'; "
                               "CREATE TABLE Filler(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 5000) INSERT INTO Filler SELECT randomblob(200) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The two copies are taken in the middle of the transaction and belong together: the
        // half-changed file and the journal that can undo it. The rollback afterwards only ends
        // the original's transaction.
        ASSERT_TRUE(QFile::copy(dir.path("Whole.CDF"), cut));
        ASSERT_TRUE(QFile::copy(dir.path("Whole.CDF-journal"), dir.path("Cut.journal")));
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Kept to show later that a refused open changed no byte of the dataset.
    const QByteArray half = bytesOf(cut);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another account takes root, so these cases are passed over in other
        // runs.
        if (c.put == Put::OtherAccountsJournal && ::geteuid() != 0)
            continue;
        const QString path = dir.path("Live.CDF");
        const QString journal = path + QStringLiteral("-journal");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(cut, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray name = QFile::encodeName(journal);
        const QByteArray saved = QFile::encodeName(dir.path("Cut.journal"));
        switch (c.put) {
        case Put::OwnJournal: ASSERT_TRUE(QFile::copy(dir.path("Cut.journal"), journal)); break;
        case Put::OtherAccountsJournal:
            ASSERT_TRUE(QFile::copy(dir.path("Cut.journal"), journal));
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
            break;
        case Put::Pipe: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
        // The link, like the second name below, leads to the saved journal itself. Its content
        // would fit the dataset, so a refusal can only come from the kind of entry found.
        case Put::Link: ASSERT_EQ(::symlink(saved.constData(), name.constData()), 0); break;
        case Put::SecondName: ASSERT_EQ(::link(saved.constData(), name.constData()), 0); break;
        case Put::Folder: ASSERT_EQ(::mkdir(name.constData(), 0755), 0); break;
        }
        // In the held case the folder is opened as a descriptor and the dataset is reached through
        // held.name(). ShownHeldPaths below turns that name in a message back into the folder's
        // path, which is what the check looks for. Without it the descriptor is -1 and the plain
        // path is used.
        const dao::HeldFolder held(c.held ? ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1,
                                   dir.path());
        const QString opened = c.held ? held.name() + QStringLiteral("/Live.CDF") : path;
        // The lambda gives back either the table's text or the error's message, so one byte string
        // serves both outcomes.
        const QByteArray got = testsupport::runAsThisAccount([&opened] {
            ::alarm(20); // an open that waits on a pipe ends here
            try {
                auto db = dao::Database::open(opened);
                return db->scalar("SELECT group_concat(A) FROM T").toString().toUtf8();
            } catch (const vb::VbError &e) {
                return dao::ShownHeldPaths(e.description()).toUtf8();
            }
        });
        if (!c.says) {
            EXPECT_EQ(got, "kept");
            // The journal has to be gone once it is played back; left in place, it would be met
            // again at the next open.
            EXPECT_FALSE(QFileInfo::exists(journal));
        } else {
            EXPECT_TRUE(got.contains(("'" + journal + QString::fromLatin1(c.says)).toUtf8())) << got.toStdString();
            // The dataset still holds the half-made change, byte for byte, so nothing of the
            // journal was applied before the refusal.
            EXPECT_EQ(bytesOf(path), half);
        }
        // unlink removes files, links and pipes but not a folder, which falls to rmdir. The name
        // must be free before the next case puts its own entry there; after a playback there is
        // nothing to remove and both calls just fail.
        if (::unlink(name.constData()) != 0)
            ::rmdir(name.constData());
    }
}

TEST(Compaction, InPlaceAndIntoANewFile)
{
    testsupport::ScratchDir dir;
    const QString path = dir.path("Live.CDF");
    {
        auto db = dao::Database::create(path);
        db->execute("CREATE TABLE T (A MEMO)");
        for (int i = 0; i < 50; ++i)
            db->execute("INSERT INTO T VALUES (?)", {QString(2000, QChar('x'))});
        // Deleted rows leave their pages in the file as free space, here from 50 rows of 2000
        // characters, which gives the compaction something to take out.
        db->execute("DELETE FROM T");
    }
    // Measured after the block has dropped its reference to the database, so compactFile works on
    // a file this test no longer holds open.
    const qint64 before = QFile(path).size();
    dao::Database::compactFile(path);
    EXPECT_LT(QFile(path).size(), before);
    dao::Database::compactFile(path, dir.path("Live1.CDF"));
    EXPECT_TRUE(dao::Database::open(dir.path("Live1.CDF"))->tableExists("T"));
    // Live1.CDF exists from the call above, and an existing target is refused, not overwritten.
    // The error has the same number as a query name already taken.
    EXPECT_EQ(errorNumberOf([&] { dao::Database::compactFile(path, dir.path("Live1.CDF")); }), dao::err::QueryExists);
}

TEST(PageCache, CachedPagesGoWhenReleasedAndTheNextReadFillsItAgain)
{
    testsupport::ScratchDir dir;
    auto db = dao::Database::create(dir.path("Live.CDF"));
    db->execute("CREATE TABLE T (A MEMO)");
    for (int i = 0; i < 200; ++i)
        db->execute("INSERT INTO T VALUES (?)", {QString(2000, QChar('x'))});
    // Gives the bytes SQLite now holds in this connection's page cache.
    const auto cached = [&] {
        int used = 0, highest = 0;
        sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    };
    // Adding up the lengths reads the rows of the table: 200 rows of 2000 characters give 400000.
    const QString total = QStringLiteral("SELECT Sum(Len(A)) FROM T");
    EXPECT_EQ(db->scalar(total).toLong(), 400000);
    // An ASSERT, because the fall checked after the release means nothing unless the cache was
    // full before it.
    ASSERT_GT(cached(), 400000);
    db->releaseCachedPages();
    EXPECT_LT(cached(), 50000);
    // The same total must come back after the release, this time from the file, and reading it
    // fills the cache again.
    EXPECT_EQ(db->scalar(total).toLong(), 400000);
    EXPECT_GT(cached(), 400000);
}

} // namespace
