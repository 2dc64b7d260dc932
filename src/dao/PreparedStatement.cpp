#include "dao/PreparedStatement.h"

#include "dao/Statement.h"

namespace dao {

PreparedStatement::PreparedStatement(Database &db, const QString &sql)
    : m_db(db), m_statement(std::make_unique<Statement>(db, sql))
{
}

PreparedStatement::~PreparedStatement() = default;

long PreparedStatement::execute(const Params &params)
{
    if (!m_db.isOpen())
        raise(err::NotOpen, QStringLiteral("Object invalid or no longer set."));
    long changed = 0;
    if (!m_statement->isEmpty()) {
        m_statement->reset();
        m_statement->bind(params);
        try {
            while (m_statement->step()) {
            }
        } catch (...) {
            m_statement->reset();
            throw;
        }
        changed = sqlite3_changes(m_db.handle());
        m_statement->reset();
    }
    m_db.m_recordsAffected = changed;
    return changed;
}

} // namespace dao
