#include "herd/SchemaMark.h"

#include "dao/Database.h"

namespace herd {

SchemaMark SchemaMark::of(dao::Database &db)
{
    SchemaMark mark;
    mark.m_db = db.weak_from_this();
    const vb::Variant version = db.scalar(QStringLiteral("PRAGMA main.schema_version"));
    mark.m_schemaVersion = version.isNull() ? -1 : static_cast<qint64>(version.toDouble());
    mark.m_transactionMarks = db.transactionMarks();
    return mark;
}

bool SchemaMark::sameAs(const SchemaMark &other) const
{
    // A connection gone since is never the same, even when another now stands at its address.
    const auto db = m_db.lock();
    return db && db == other.m_db.lock() && m_schemaVersion == other.m_schemaVersion &&
           m_transactionMarks == other.m_transactionMarks;
}

} // namespace herd
