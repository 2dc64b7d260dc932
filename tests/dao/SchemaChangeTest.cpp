// What a connection keeps about its tables (recordset fields, columns, defaults) follows every
// change of them: made through it, by another connection, or undone by a rollback.
#include "DaoTestSupport.h"

#include "dao/QueryDef.h"
#include "dao/Recordset.h"

#include <QTemporaryDir>
#include <functional>

using vb::Variant;

namespace {

using Change = std::function<void(dao::Database &db, const QString &path)>;

struct SchemaCase {
    const char *name;
    Change change;
    bool extraSeen;  // Kinds has the column Extra (default 7) afterwards
    bool kindsGone;  // Kinds is no more
};

// A new dataset file at path with a small Kinds table.
std::shared_ptr<dao::Database> kindsFile(const QString &path)
{
    auto db = dao::Database::create(path);
    db->execute("CREATE TABLE Kinds (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(10) COLLATE NOCASE)");
    return db;
}

void addExtra(dao::Database &db) { db.execute("ALTER TABLE Kinds ADD COLUMN Extra LONG DEFAULT 7"); }

const SchemaCase kCases[] = {
    {"column added here", [](dao::Database &db, const QString &) { addExtra(db); }, true, false},
    {"column added by another connection",
     [](dao::Database &, const QString &path) {
         auto other = dao::Database::open(path);
         addExtra(*other);
         other->close();
     },
     true, false},
    {"column added, then rolled back",
     [](dao::Database &db, const QString &) {
         db.beginTrans();
         addExtra(db);
         EXPECT_TRUE(db.openRecordset("Kinds").hasField("Extra")); // seen inside the transaction
         db.rollback();
     },
     false, false},
    {"rolled back, then another column at the same schema version",
     [](dao::Database &db, const QString &) {
         db.beginTrans();
         db.execute("ALTER TABLE Kinds ADD COLUMN Other LONG");
         db.openRecordset("Kinds");
         db.rollback();
         addExtra(db);
     },
     true, false},
    {"table dropped", [](dao::Database &db, const QString &) { db.execute("DROP TABLE Kinds"); }, false, true},
};

TEST(SchemaChanges, KeptFactsFollowTheTables)
{
    for (const SchemaCase &c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("schema.db");
        auto db = kindsFile(path);
        db->execute("CREATE VIEW KindNames AS SELECT Name FROM Kinds");
        // Read once so that the facts are kept before the change.
        EXPECT_FALSE(db->openRecordset("Kinds").hasField("Extra"));
        EXPECT_FALSE(db->fieldExists("Kinds", "Extra"));
        EXPECT_EQ(db->columns("Kinds").size(), 2u);

        c.change(*db, path);

        if (c.kindsGone) {
            EXPECT_EQ(errorNumberOf([&] { db->openRecordset("Kinds"); }), dao::err::NoSuchTable);
            EXPECT_EQ(errorNumberOf([&] { db->columns("Kinds"); }), dao::err::NoSuchTable);
            EXPECT_FALSE(db->fieldExists("Kinds", "Name"));
            continue;
        }
        dao::Recordset rs = db->openRecordset("Kinds");
        EXPECT_EQ(rs.hasField("Extra"), c.extraSeen);
        EXPECT_EQ(db->fieldExists("Kinds", "Extra"), c.extraSeen);
        EXPECT_EQ(db->columns("Kinds").size(), c.extraSeen ? 3u : 2u);
        rs.addNew();
        rs.setValue("Name", "Ann");
        rs.update();
        rs.moveFirst();
        if (c.extraSeen)
            EXPECT_TRUE(rs.value("Extra") == Variant(std::int32_t(7))); // the new column's default
        EXPECT_EQ(db->openRecordset("KindNames").recordCount(), 1);
    }
}

struct NameCase {
    const char *name;
    Change change;
    bool tableSeen; // the table Added exists afterwards
    bool querySeen; // the stored query AddedQ exists afterwards
};

void makeAdded(dao::Database &db)
{
    db.execute("CREATE TABLE Added (A LONG)");
    db.createQueryDef("AddedQ", "SELECT A FROM Added");
}

const NameCase kNameCases[] = {
    {"made here", [](dao::Database &db, const QString &) { makeAdded(db); }, true, true},
    {"made by another connection",
     [](dao::Database &, const QString &path) { makeAdded(*dao::Database::open(path)); }, true, true},
    {"made, then rolled back",
     [](dao::Database &db, const QString &) {
         db.beginTrans();
         makeAdded(db);
         EXPECT_TRUE(db.tableExists("added")); // seen inside the transaction
         db.rollback();
     },
     false, false},
    {"made and dropped by another connection",
     [](dao::Database &db, const QString &path) {
         makeAdded(db);
         EXPECT_TRUE(db.queryDefExists("ADDEDQ"));
         auto other = dao::Database::open(path);
         other->deleteQueryDef("AddedQ");
         other->execute("DROP TABLE Added");
     },
     false, false},
    {"query made, table renamed",
     [](dao::Database &db, const QString &) {
         makeAdded(db);
         EXPECT_TRUE(db.tableExists("Added"));
         db.execute("ALTER TABLE Added RENAME TO Renamed");
     },
     false, true},
};

// Whether a table or stored query exists follows every change of the tables: made or dropped
// through the connection or another one, or undone by a rollback.
TEST(SchemaChanges, TablesAndStoredQueriesAreFoundAfterEveryChange)
{
    for (const NameCase &c : kNameCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("names.db");
        auto db = kindsFile(path);
        // Asked once so that the answers are kept before the change.
        EXPECT_FALSE(db->tableExists("Added"));
        EXPECT_FALSE(db->queryDefExists("AddedQ"));

        c.change(*db, path);

        EXPECT_EQ(db->tableExists("ADDED"), c.tableSeen);
        EXPECT_EQ(db->tableExists("addedq"), c.querySeen); // a stored query is a table to callers
        EXPECT_EQ(db->queryDefExists("AddedQ"), c.querySeen);
        EXPECT_FALSE(db->queryDefExists("Added")); // a table is no stored query
        EXPECT_TRUE(db->tableExists("kinds"));
    }
}

// Names compare as the engine compares them: ASCII letters without regard to case, other
// letters as they stand.
TEST(SchemaChanges, NamesCompareAsTheEngineComparesThem)
{
    auto db = dao::Database::openInMemory();
    db->execute(QStringLiteral("CREATE TABLE \"\u00c9tat\" (A LONG)"));
    EXPECT_TRUE(db->tableExists(QStringLiteral("\u00c9TAT")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("\u00e9tat")));
    EXPECT_FALSE(db->tableExists(QString()));
    db->execute("CREATE TEMP TABLE Scratch (A LONG)");
    EXPECT_FALSE(db->tableExists("Scratch")); // the dataset's own tables only
}

// A stored query dropped and made again with other columns opens with the new ones.
TEST(SchemaChanges, RemadeStoredQueryShowsItsNewFields)
{
    auto db = kindsDatabase();
    db->createQueryDef("TEMP_Q", "SELECT Name FROM Kinds");
    EXPECT_EQ(db->openRecordset("TEMP_Q").fieldNames(), QStringList{"Name"});
    db->deleteQueryDef("TEMP_Q");
    db->createQueryDef("TEMP_Q", "SELECT Name, Big FROM Kinds");
    EXPECT_EQ(db->openRecordset("TEMP_Q").fieldNames(), (QStringList{"Name", "Big"}));
}

} // namespace
