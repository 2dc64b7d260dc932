#include "herd/NewTableRow.h"

#include "dao/Database.h"
#include "dao/Value.h"

#include <QStringList>

namespace herd {

NewTableRow::NewTableRow(dao::Database &db, const QString &table) : m_db(db), m_table(table)
{
    // The dataset layer keeps a table's columns while the schema stays as it was.
    const std::vector<dao::ColumnInfo> columns = db.columns(table);
    const auto keys = std::count_if(columns.begin(), columns.end(), [](const dao::ColumnInfo &c) { return c.primaryKey; });
    std::vector<dao::FieldInfo> fields;
    std::vector<vb::Variant> defaults;
    m_hasDefault.clear();
    for (const dao::ColumnInfo &column : columns) {
        // An INTEGER primary key alone is the row id: the engine numbers it.
        if (column.primaryKey && keys == 1 && column.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            continue;
        fields.push_back({column.name, column.kind, column.size});
        defaults.push_back(column.defaultValue);
        m_hasDefault.push_back(!column.defaultValue.isNull());
    }
    m_row = dao::Recordset::inMemory(fields);
    m_row.addNew();
    for (int i = 0; i < static_cast<int>(defaults.size()); ++i)
        if (!defaults[static_cast<size_t>(i)].isNull())
            m_row.setValue(i, defaults[static_cast<size_t>(i)]);
}

qint64 NewTableRow::insert()
{
    QStringList names;
    dao::Params values;
    for (int i = 0; i < m_row.fieldCount(); ++i) {
        const dao::FieldInfo &field = m_row.field(i);
        vb::Variant value = m_row.value(i);
        // Null is what the table gives a column without a default that is left out.
        if ((value.isNull() || value.isEmpty()) && !m_hasDefault[static_cast<size_t>(i)])
            continue;
        // The values are already of their columns' kinds; a date and time column keeps its time.
        if (field.kind == dao::ColumnKind::DateTime && !value.isNull() && !value.isEmpty())
            value = dao::dateToSql(value.toDate(), true);
        names << dao::quoteIdentifier(field.name);
        values.push_back(value);
    }
    m_row.cancelUpdate();
    if (names.isEmpty())
        m_db.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(dao::quoteIdentifier(m_table)));
    else
        m_db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(dao::quoteIdentifier(m_table), names.join(QStringLiteral(", ")),
                              QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                     values);
    return m_db.lastInsertId();
}

} // namespace herd
