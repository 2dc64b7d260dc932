#pragma once

#include "dao/Database.h"

namespace dao {

// A transaction on one dataset that rolls back unless committed: an exception that leaves the
// scope undoes the work. Nested guards nest (savepoints).
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    Database &m_db;
    bool m_active = false;
};

} // namespace dao
