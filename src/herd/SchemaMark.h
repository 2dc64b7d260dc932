#pragma once

#include <QtGlobal>

#include <memory>

namespace dao {
class Database;
}

namespace herd {

// Where a connection's tables and views stand. What was learnt about them holds while the mark
// stays the same: the connection, its schema version and its transaction marks (a savepoint
// rolled back can bring back an older schema under the same version).
class SchemaMark {
public:
    static SchemaMark of(dao::Database &db);
    bool sameAs(const SchemaMark &other) const;

private:
    std::weak_ptr<dao::Database> m_db;
    qint64 m_schemaVersion = -1;
    quint64 m_transactionMarks = 0;
};

} // namespace herd
