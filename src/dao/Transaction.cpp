#include "dao/Transaction.h"

namespace dao {

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.beginTrans();
    m_active = true;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    try {
        m_db.rollback();
    } catch (...) {
        // A destructor must not throw; the connection rolls back on close anyway.
    }
}

void Transaction::commit()
{
    if (!m_active)
        raise(err::TransactionNotOpen, QStringLiteral("Commit or Rollback without BeginTrans."));
    // A commit that fails leaves the guard to roll back what is left of the transaction.
    m_db.commitTrans();
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        raise(err::TransactionNotOpen, QStringLiteral("Commit or Rollback without BeginTrans."));
    m_active = false;
    m_db.rollback();
}

} // namespace dao
