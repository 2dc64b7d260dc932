#pragma once

#include "dao/Database.h"
#include "dao/FieldNames.h"
#include "dao/Recordset.h"
#include "vb/TextHash.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace dao {

// The layer's tables keyed by a statement's text (compiled statements, recordset shapes): a text
// runs to hundreds of characters and is looked up for each statement made or recordset opened.
struct TextKeyHash {
    size_t operator()(const QString &text) const noexcept { return vb::textHash(text); }
};

// Compiled statements of one connection kept for reuse by their text: the program runs the same
// few hundred statements over and over (a row written per animal or event), and compiling them
// costs more than running them. When full, the text used least recently gives way, so that texts
// made for one use (values written into them) do not crowd out the ones run for every row.
// Emptied when the connection closes.
class StatementCache {
    struct Kept;
    using Entry = std::pair<const QString, Kept>;

public:
    // Where a text's statements are kept, as take found it: giveBack goes straight there.
    struct Place {
        Entry *entry = nullptr;
        quint64 clears = 0;
    };

    explicit StatementCache(sqlite3 *connection) : m_connection(connection) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    sqlite3 *connection() const { return m_connection; }
    // A kept statement of the text, or null; place (when given) is set whenever the text has
    // a place, and is then owed a giveBack or a forget.
    sqlite3_stmt *take(const QString &sql, Place *place = nullptr);
    // Keeps the statement (reset, its parameters cleared).
    void giveBack(const QString &sql, sqlite3_stmt *statement, const Place &place);
    // The statement taken at place will not come back.
    void forget(const Place &place);
    void clear();

private:
    struct Kept {
        std::vector<sqlite3_stmt *> statements;
        quint64 lastUse = 0;
        int outstanding = 0; // taken with a place and not yet given back: the entry stays
    };
    Entry *find(const QString &sql);
    void evictLeastUsed();

    static constexpr int kMaxKept = 512;
    sqlite3 *m_connection;
    std::unordered_map<QString, Kept, TextKeyHash> m_kept; // entries stay where they are until erased
    quint64 m_clears = 0; // a Place from before a clear points nowhere
    int m_count = 0;
    quint64 m_uses = 0;
};

// What opening a recordset learns from its text and the dataset's tables alone: its fields, and
// for a dynaset the table it writes to and that table's defaults.
struct RecordsetShape {
    std::vector<FieldInfo> fields;
    std::vector<QString> columns;       // a dynaset's table column behind each field
    QStringList quotedColumns;          // the same as SQL names (a dynaset's)
    std::vector<vb::Variant> defaults;  // per field; Null where none
    bool updatable = false;
    QString table;
    QString runSql;    // the text run for the rows (a dynaset's has the row id in front)
    QString rereadSql; // a dynaset's row by row id, as its table holds it
    QString nextIdSql; // a dynaset's next autonumber (autoField >= 0)
    int autoField = -1;
    // The table has triggers: what they change is seen only by reading the row again after a
    // write, not in what the write itself returns.
    bool rereadAfterWrite = false;
    // The texts of a dynaset's writes, made on first use: by write and by what each field is
    // to it (set or not, read back or not). A dynaset adds rows of a few shapes many times over.
    mutable QHash<QByteArray, QString> writeTexts;
    // Per field: its column's default is a plain constant or absent, so every row added without
    // the field stores the same value, learnt from the first such row (learnt, learntDefault).
    std::vector<bool> constantDefault;
    mutable std::vector<bool> learnt;
    mutable std::vector<vb::Variant> learntDefault;
    // The row sub-query finds run against (see Recordset::findFirst), made on the first find.
    mutable QString findHead;
    // The fields by name (FieldNames::find).
    FieldNames fieldNames;
};


// Facts of one connection that depend on its tables and views only: recordset shapes by query
// text and the columns of tables. They are kept per schema, named by its text: a stored query
// dropped and made again (as some are for every animal) brings the facts of before back. The
// schema is looked at again whenever its version changes (changes by any connection count);
// a rollback drops everything, as it may bring back a schema at a version seen before.
class SchemaFacts {
public:
    bool isAt(qint64 schemaVersion) const { return schemaVersion == m_version; }
    // Takes the facts kept for the schema of that text, or new ones.
    void moveTo(qint64 schemaVersion, const QString &schemaText);
    void clear();

    std::shared_ptr<const RecordsetShape> shape(const QString &sql, bool dynaset) const;
    void keepShape(const QString &sql, bool dynaset, std::shared_ptr<const RecordsetShape> shape);

    // Null when the table's columns are not kept.
    std::shared_ptr<const std::vector<ColumnInfo>> columns(const QString &table) const;
    void keepColumns(const QString &table, std::shared_ptr<const std::vector<ColumnInfo>> columns);

private:
    struct Facts {
        std::unordered_map<QString, std::shared_ptr<const RecordsetShape>, TextKeyHash> shapes[2]; // [dynaset]
        QHash<QString, std::shared_ptr<const std::vector<ColumnInfo>>> columns; // by lower-case name
    };
    static constexpr int kMaxSchemas = 8;
    qint64 m_version = -1;
    std::shared_ptr<Facts> m_current = std::make_shared<Facts>();
    QHash<QString, std::shared_ptr<Facts>> m_bySchema;
};

// A prepared statement owned for one scope (internal to the dataset layer).
class Statement {
public:
    // A kept statement compiled before a change of the tables tells its columns as they were
    // until it first runs: a caller that reads them before that asks for a fresh one.
    enum class Compiled { Kept, Fresh };

    // Prepares the first statement of sql; *tail receives what follows it when given (empty
    // when nothing but white space follows).
    Statement(const Database &db, const QString &sql, QString *tail = nullptr, Compiled compiled = Compiled::Kept);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    bool isEmpty() const { return m_stmt == nullptr; } // only white space or comments
    void bind(const Params &params);
    bool step(); // true on a row; raises on failure
    void reset() { sqlite3_reset(m_stmt); }

private:
    void prepare(QString *tail, Compiled compiled);
    const Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    bool m_keep = false;                   // false: not to be kept (a statement of several)
    std::weak_ptr<StatementCache> m_cache; // the connection's, while it is open
    StatementCache::Place m_place;         // where the cache keeps this text's statements
};

} // namespace dao
