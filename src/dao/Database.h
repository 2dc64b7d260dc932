#pragma once

// The dataset layer: one SQLite connection per open dataset.
//
//   auto db = dao::Database::open(path);                 // throws vb::VbError (3024, 3000 ...)
//   db->execute("UPDATE CONTROL SET CFYQUID = ?", {uid});  // bound parameters only; returns rows
//   db->recordsAffected();                                // rows of the last execute
//   dao::Recordset rs = db->openRecordset("SELECT * FROM Livestock WHERE LSIDNo = ?",
//                                         dao::RecordsetType::Dynaset, {id});
//   rs.edit(); rs.setValue("LSBreed", "HO"); rs.update();  // writes through at once
//   db->scalar("SELECT Count(*) FROM Usage");              // first column of the first row
//   dao::QueryDef q = db->createQueryDef("", sql);        // unnamed: a prepared statement
//   db->createQueryDef("TEMP_Q" + pcid, sql);             // named: stored as a view
//   { dao::Transaction t(*db); ...; t.commit(); }         // rolls back unless committed
//   dao::ControlLock lock(*db, "Livestock File Import");  // the dataset's CONTROL lock
//   db->compact(); db->compactInto(newPath);              // VACUUM / VACUUM INTO
//
// One Database object stands for the workspace, the database and the connection the program
// holds for a dataset; share it as std::shared_ptr<Database>. Text compares without regard to
// case (columns are TEXT COLLATE NOCASE; JETLIKE is case-insensitive). Functions registered on
// every connection for hand-translated queries: JETLIKE(value, pattern) (patterns * ? # [..]
// [!..]), NZ(v[, alt]), DATEVALUE, YEAR, MONTH, DAY, DATESERIAL, DATEDIFF(unit, a, b),
// DATEADD(unit, n, d), CLNG, CINT, CDBL, CSTR, LEFTSTR and RIGHTSTR (Left and Right: the plain
// names are SQL keywords), MID, INSTR(start, a, b), UCASE, LCASE, LEN, VAL, FIX, DATENUM (a date
// as its day number), NUMDATE (day number to date text), and the aggregates FIRST and LAST;
// TRIM, LTRIM, RTRIM, IIF, ABS and INSTR(a, b) are SQLite's own; "x IS NULL" stands for
// IsNull(x). Dates travel as 'YYYY-MM-DD' text.
//
// Errors are vb::VbError with the engine's numbers (DaoError.h): 3022 duplicate key, 3078 no
// such table or query, 3265 no such field, 3021 no current record, 3261 locked ...

#include "dao/DaoError.h"
#include "dao/Value.h"
#include "vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace dao {

class Recordset;
class QueryDef;

// DAO's recordset types, with their numbers.
enum class RecordsetType {
    Table = 1,       // opened on a table name: as Dynaset
    Dynaset = 2,     // editable, writes through to its one table
    Snapshot = 4,    // read-only copy of the rows
    ForwardOnly = 8, // as Snapshot
};

using Params = std::vector<vb::Variant>;

// A table, query or column name as an SQL identifier: quoted, so that whatever the name holds
// (a PC identifier, a user's query name) it stays a name.
QString quoteIdentifier(const QString &name);

// Facts about one column of a table.
struct ColumnInfo {
    QString name;
    QString declaredType;
    ColumnKind kind = ColumnKind::Unknown;
    int size = 0;           // n of TEXT(n), else 0
    bool notNull = false;
    bool primaryKey = false;
    vb::Variant defaultValue; // Null when the column has no default
};

class Database : public std::enable_shared_from_this<Database> {
public:
    // Immutable: read only, of a file nothing changes while it is open (the data template, which the
    // program only reads): the engine looks at nothing beside it (no journal, no WAL) and takes no
    // lock on it, so that nothing another account puts there can hold or stop the opening.
    enum class OpenMode { ReadWrite, ReadOnly, Immutable };

    // Opens an existing dataset file; 3024 when it does not exist, 3000 when it is no dataset.
    static std::shared_ptr<Database> open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    // Makes a new, empty database file (fails with 3012 when the file exists).
    static std::shared_ptr<Database> create(const QString &path);
    // A private database in memory (tests, scratch work).
    static std::shared_ptr<Database> openInMemory();

    // Compacts a closed dataset file in place, or into a new file when target is given.
    static void compactFile(const QString &path, const QString &target = {});

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    QString path() const { return m_path; } // full path; empty in memory

    // Runs one statement (or several separated by ';' when params is empty) and returns the
    // number of rows it changed.
    long execute(const QString &sql, const Params &params = {});
    long recordsAffected() const { return m_recordsAffected; }
    // Row id of the last row inserted (the autonumber of a table with one).
    qint64 lastInsertId() const;

    // First column of the first row; Null when there is no row.
    vb::Variant scalar(const QString &sql, const Params &params = {});

    // sqlOrTable: a SELECT statement, or a bare table or query name (then all its rows).
    Recordset openRecordset(const QString &sqlOrTable, RecordsetType type = RecordsetType::Dynaset,
                            const Params &params = {});

    // Query definitions: a named one is stored in the dataset as a view (3012 when the name is
    // taken); an unnamed one is a statement kept by the QueryDef object.
    QueryDef createQueryDef(const QString &name, const QString &sql);
    QueryDef queryDef(const QString &name); // 3265 when there is no such stored query
    void deleteQueryDef(const QString &name); // 3265 when there is no such stored query
    bool queryDefExists(const QString &name);

    // Schema look-ups; names compare without regard to case.
    bool tableExists(const QString &table);      // tables and stored queries
    bool fieldExists(const QString &table, const QString &field);
    QStringList tableNames();                     // tables only, not stored queries
    std::vector<ColumnInfo> columns(const QString &table); // 3078 when the table is missing
    ColumnInfo column(const QString &table, const QString &field); // 3265 when missing

    // Transactions. Nested calls nest (inner ones are savepoints). Prefer dao::Transaction.
    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionDepth() const { return m_transactionDepth; }
    // Counts the transactions begun and ended and the nested levels rolled back: what a caller
    // learnt inside a transaction holds while the count and the rows changed stay as they were.
    quint64 transactionMarks() const { return m_transactionMarks; }

    // VACUUM in place; VACUUM INTO a new file (which must not exist).
    void compact();
    void compactInto(const QString &target);

    // Lets the pages the connection has cached go (those not written yet stay): for a caller
    // about to hold much memory of its own without touching the dataset. The cache fills again
    // as the dataset is read.
    void releaseCachedPages();

    // The pages a connection keeps: the engine's default (about 2 MB), which serves the reads of
    // a whole herd best (more is more fresh memory to fault in), until a caller writing many rows
    // in one transaction asks for more with a WritePageCache.
    friend class WritePageCache;

    // Changes whenever what the dataset holds may have changed: rows written through this
    // connection (kept or rolled back), commits of other connections, any change of the tables
    // or views. Data read while no transaction was open stays current as long as the stamp is
    // unchanged, which lets callers keep what they read instead of reading it again.
    struct ChangeStamp {
        qint64 changes = -1;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        qint64 tempSchemaVersion = -1;
        bool operator==(const ChangeStamp &) const = default;
    };
    ChangeStamp changeStamp();
    bool inTransaction() const; // a transaction is open (changes may yet be rolled back)
    // A transaction was begun here and the engine has ended it itself (it rolls back the whole
    // transaction on a full disk, an I/O error or a trigger's ROLLBACK): nothing may be written
    // until the caller has rolled back every level it began.
    bool transactionLost() const;

    // The connection, for code in this layer.
    sqlite3 *handle() const;

    // Turns the SQLite result code of the last failure into the engine's error and raises it.
    [[noreturn]] void raiseLastError(int rc, const QString &sql) const;

private:
    void setPageCacheKb(int kb);
    friend class PreparedStatement;
    friend class Statement;
    friend class Recordset;
    Database() = default;
    void openFile(const QString &path, int flags, bool immutable = false);
    // The facts kept about the tables, current for the schema as it stands now.
    class SchemaFacts &schemaFacts();
    // The table's columns; null when there is no such table or view.
    std::shared_ptr<const std::vector<ColumnInfo>> columnsOf(const QString &table);

    sqlite3 *m_db = nullptr;
    std::shared_ptr<class StatementCache> m_statements;
    std::shared_ptr<class SchemaFacts> m_schema;
    QString m_path;
    bool m_readOnly = false;
    long m_recordsAffected = 0;
    int m_transactionDepth = 0;
    quint64 m_transactionMarks = 0;

    // Whether the dataset has a table (false) or view (true) of the name; none when neither.
    std::optional<bool> objectIsView(const QString &name);

public:
    // The table's columns as this layer keeps them: the same object for as long as the schema is
    // the one they were read from, so a caller may key what it derives from them on it. Null when
    // there is no such table or view.
    std::shared_ptr<const std::vector<ColumnInfo>> keptColumns(const QString &table) { return columnsOf(table); }
};

// While it lives, the connection keeps up to writeKb() of pages (16 MB; the default when the
// benchmarks run without "write-page-cache", dao/Shortcuts.h); then the engine's default again,
// the extra pages let go. An import run holds one: its write of many rows in one transaction
// needs the room (with 2 MB a large herd's new rows were written out before the commit and the
// index pages read back for every row added after them), and a Merge reads the herd first.
class WritePageCache {
public:
    explicit WritePageCache(Database &db);
    ~WritePageCache();
    WritePageCache(const WritePageCache &) = delete;
    WritePageCache &operator=(const WritePageCache &) = delete;
    static int writeKb();

private:
    std::weak_ptr<Database> m_db;
};

} // namespace dao
