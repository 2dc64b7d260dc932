/*
 * Compiles a statement once and reruns it: each run checks and resets it, binds fresh values,
 * steps it to the end and records the changed-row count on the database.
 */
#include "dao/PreparedStatement.h"

#include "dao/Statement.h"
#include "dao/Value.h"

namespace dao {

PreparedStatement::PreparedStatement(Database &db, const QString &sql)
    : m_db(db), m_statement(std::make_unique<Statement>(db, sql))
{
}

PreparedStatement::~PreparedStatement() = default;

long PreparedStatement::execute(const Params &params)
{
    if (!ready(static_cast<int>(params.size())))
        return finish(0);
    m_statement->bind(params);
    return finish(run());
}

bool PreparedStatement::ready(int given)
{
    if (!m_db.isOpen())
        raise(err::NotOpen, QStringLiteral("Object invalid or no longer set."));
    if (m_statement->isEmpty())
        return false;
    m_statement->reset();
    const int wanted = sqlite3_bind_parameter_count(m_statement->get());
    // The message counts the missing values: three places with one value given says "Expected 2".
    if (wanted > given)
        raise(err::General + 61, QStringLiteral("Too few parameters. Expected %1.").arg(wanted - given));
    return true;
}

void PreparedStatement::bindValue(int index, const vb::Variant &value)
{
    // Surplus values are skipped here, as ready refuses too few but lets extra ones through.
    if (index <= sqlite3_bind_parameter_count(m_statement->get()))
        bindVariant(m_statement->get(), index, value);
}

long PreparedStatement::run()
{
    try {
        while (m_statement->step()) {
        }
    } catch (...) {
        // Without this reset a failed step would leave the statement mid-run, holding its locks on
        // the connection.
        m_statement->reset();
        throw;
    }
    const long changed = sqlite3_changes(m_db.handle());
    m_statement->reset();
    return changed;
}

long PreparedStatement::finish(long changed)
{
    m_db.m_recordsAffected = changed;
    return changed;
}

} // namespace dao
