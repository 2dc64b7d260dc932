#pragma once

#include "dao/Database.h"

#include <QString>
#include <sqlite3.h>

namespace dao {

// A prepared statement owned for one scope (internal to the dataset layer).
class Statement {
public:
    // Prepares the first statement of sql; *tail receives what follows it when given.
    Statement(const Database &db, const QString &sql, QByteArray *tail = nullptr);
    Statement(const Database &db, const QByteArray &utf8Sql, QByteArray *tail);
    ~Statement() { sqlite3_finalize(m_stmt); }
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
};

} // namespace dao
