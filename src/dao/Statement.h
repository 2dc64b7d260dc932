#pragma once

#include "dao/Database.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace dao {

// Compiled statements of one connection kept for reuse by their text: the program runs the same
// few hundred statements over and over (a row written per animal or event), and compiling them
// costs more than running them. Emptied when the connection closes.
class StatementCache {
public:
    explicit StatementCache(sqlite3 *connection) : m_connection(connection) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    sqlite3 *connection() const { return m_connection; }
    sqlite3_stmt *take(const QByteArray &sql);
    // Keeps the statement (reset, its parameters cleared) or finalises it when the cache is full.
    void giveBack(const QByteArray &sql, sqlite3_stmt *statement);
    void clear();

private:
    static constexpr int kMaxKept = 256;
    sqlite3 *m_connection;
    QHash<QByteArray, std::vector<sqlite3_stmt *>> m_kept;
    int m_count = 0;
};

// A prepared statement owned for one scope (internal to the dataset layer).
class Statement {
public:
    // Prepares the first statement of sql; *tail receives what follows it when given.
    Statement(const Database &db, const QString &sql, QByteArray *tail = nullptr);
    Statement(const Database &db, const QByteArray &utf8Sql, QByteArray *tail);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    bool isEmpty() const { return m_stmt == nullptr; } // only white space or comments
    void bind(const Params &params);
    bool step(); // true on a row; raises on failure
    void reset() { sqlite3_reset(m_stmt); }

private:
    void prepare(const QByteArray &utf8Sql, QByteArray *tail);
    const Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    QByteArray m_cacheKey;                 // empty: not to be kept (a statement of several)
    std::weak_ptr<StatementCache> m_cache; // the connection's, while it is open
};

} // namespace dao
