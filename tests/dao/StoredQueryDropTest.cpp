// A stored query dropped inside a transaction and made again leaves the dataset as the same
// steps run one by one leave it, whatever the savepoints in between do. Each case runs its steps
// through the dataset layer and, as plain statements, on a second dataset; the stored queries
// and the answers along the way must agree.
#include "DaoTestSupport.h"

#include "dao/QueryDef.h"
#include "dao/Recordset.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const char kTable[] = "CREATE TABLE Kinds (ID INTEGER PRIMARY KEY, Name TEXT)";
const char kQuery[] = "SELECT Name FROM Kinds ";  // stored without its trailing space
const char kOther[] = "SELECT ID FROM Kinds";

// One step: B begin, C commit, R rollback, D drop Q, M make Q, O make Q with the other text,
// E ask whether Q exists, S read the schema, U run a statement naming Q.
struct Steps {
    const char *name;
    const char *steps;
};

const Steps kCases[] = {
    {"dropped and made again in one transaction", "BMCBDMDMDC"},
    {"made again in a savepoint over the drop", "BMCBDBMCDBMCC"},
    {"savepoint that made it again rolled back", "BMCBDBMRC"},
    {"savepoint that dropped it rolled back", "BMCBBDRC"},
    {"whole transaction rolled back", "BMCBDMDR"},
    {"made again with another text", "BMCBDOC"},
    {"dropped, then named by a statement", "BMCBDEUC"},
    {"dropped, schema read, made again, rolled back", "BMCBBDSMRC"},
    {"dropped in a savepoint, kept after its release", "BMCBBDCEMC"},
    {"made in the transaction, dropped, rolled back", "BBMDCR"},
    {"nested drops and makes", "BMCBDBMBDBMCCRC"},
};

class Plain {
public:
    Plain() { sqlite3_open(":memory:", &m_db); }
    ~Plain() { sqlite3_close(m_db); }
    void run(const QString &sql) { sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    QString views()
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE type = 'view' ORDER BY name)",
                           -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        const QString result = text ? QString::fromUtf8(text) : QString();
        sqlite3_finalize(stmt);
        return result;
    }
    bool exists() { return views().contains(QLatin1String("\"Q\"")); }

private:
    sqlite3 *m_db = nullptr;
};

QString viewsOf(dao::Database &db)
{
    const vb::Variant views =
        db.scalar("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE type = 'view' ORDER BY name)");
    return views.isNull() ? QString() : views.toString();
}

TEST(StoredQueryDrops, DatasetEndsAsWithPlainStatements)
{
    for (const Steps &c : kCases) {
        SCOPED_TRACE(c.name);
        auto db = dao::Database::openInMemory();
        Plain plain;
        db->execute(kTable);
        plain.run(kTable);
        db->execute("INSERT INTO Kinds (Name) VALUES ('Ann')");
        plain.run("INSERT INTO Kinds (Name) VALUES ('Ann')");
        int depth = 0;
        const auto make = [&](const char *sql) {
            db->createQueryDef("Q", sql);
            plain.run(QStringLiteral("CREATE VIEW \"Q\" AS %1").arg(QLatin1String(sql)));
        };
        for (const char *step = c.steps; *step; ++step) {
            SCOPED_TRACE(std::string(c.steps, step + 1 - c.steps));
            switch (*step) {
            case 'B':
                db->beginTrans();
                plain.run(depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT s%1").arg(depth));
                ++depth;
                break;
            case 'C':
                db->commitTrans();
                --depth;
                plain.run(depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE s%1").arg(depth));
                break;
            case 'R':
                db->rollback();
                --depth;
                plain.run(depth == 0 ? QStringLiteral("ROLLBACK")
                                     : QStringLiteral("ROLLBACK TO s%1; RELEASE s%1").arg(depth));
                break;
            case 'D':
                db->deleteQueryDef("Q");
                plain.run("DROP VIEW \"Q\"");
                break;
            case 'M':
                make(kQuery);
                break;
            case 'O':
                make(kOther);
                break;
            case 'E':
                EXPECT_EQ(db->queryDefExists("Q"), plain.exists());
                EXPECT_EQ(db->tableExists("q"), plain.exists());
                EXPECT_EQ(db->fieldExists("Q", "Name"), plain.exists());
                break;
            case 'S':
                EXPECT_EQ(viewsOf(*db), plain.views());
                break;
            case 'U':
                EXPECT_EQ(errorNumberOf([&] { db->openRecordset("SELECT * FROM Q"); }) == dao::err::NoSuchTable,
                          !plain.exists());
                break;
            }
            EXPECT_EQ(db->queryDefExists("Q"), plain.exists());
        }
        EXPECT_EQ(viewsOf(*db), plain.views());
    }
}

// A drop held back is not seen by another connection as a change, and the commit makes it.
TEST(StoredQueryDrops, CommitStoresTheDrop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("drops.db");
    auto db = dao::Database::create(path);
    db->execute(kTable);
    db->createQueryDef("Q", kQuery);
    db->beginTrans();
    db->deleteQueryDef("Q");
    db->commitTrans();
    auto other = dao::Database::open(path);
    EXPECT_FALSE(other->queryDefExists("Q"));
}

} // namespace
