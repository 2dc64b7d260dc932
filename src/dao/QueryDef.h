#pragma once

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <memory>

namespace dao {

// A query definition. A named one is a view stored in the dataset; an unnamed one lives only in
// this object. Parameters are the statement's ? places (1-based), bound afresh on every run.
class QueryDef {
public:
    QueryDef() = default;

    QString name() const { return m_name; } // empty for an unnamed query
    QString sql() const { return m_sql; }

    void setParameter(int index, const vb::Variant &value); // 1-based
    void setParameters(const Params &params) { m_params = params; }
    const Params &parameters() const { return m_params; }

    Recordset openRecordset(RecordsetType type = RecordsetType::Dynaset) const;
    long execute() const; // rows changed
    void close() {}

private:
    friend class Database;
    QueryDef(std::shared_ptr<Database> db, QString name, QString sql)
        : m_db(std::move(db)), m_name(std::move(name)), m_sql(std::move(sql)) {}
    Database &database() const;

    std::shared_ptr<Database> m_db;
    QString m_name;
    QString m_sql;
    Params m_params;
};

} // namespace dao
