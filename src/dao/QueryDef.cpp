#include "dao/QueryDef.h"

namespace dao {

Database &QueryDef::database() const
{
    if (!m_db || !m_db->isOpen())
        raise(err::NotOpen, QStringLiteral("Object invalid or no longer set."));
    return *m_db;
}

void QueryDef::setParameter(int index, const vb::Variant &value)
{
    if (index < 1)
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    if (m_params.size() < static_cast<size_t>(index))
        m_params.resize(static_cast<size_t>(index), vb::Variant::null());
    m_params[static_cast<size_t>(index - 1)] = value;
}

Recordset QueryDef::openRecordset(RecordsetType type) const
{
    Database &db = database();
    // A stored query is read through its name, so that it reflects what the dataset holds.
    return db.openRecordset(m_name.isEmpty() ? m_sql : QStringLiteral("SELECT * FROM \"%1\"").arg(m_name), type,
                            m_params);
}

long QueryDef::execute() const { return database().execute(m_sql, m_params); }

} // namespace dao
