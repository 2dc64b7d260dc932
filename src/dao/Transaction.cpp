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
    m_active = false;
    m_db.commitTrans();
}

void Transaction::rollback()
{
    if (!m_active)
        raise(err::TransactionNotOpen, QStringLiteral("Commit or Rollback without BeginTrans."));
    m_active = false;
    m_db.rollback();
}

} // namespace dao
