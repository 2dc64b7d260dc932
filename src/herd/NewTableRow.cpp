#include "herd/NewTableRow.h"

#include "dao/Database.h"
#include "dao/Value.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <utility>
#include <vector>

namespace herd {

// What a table's new rows share while its columns stay as they are: the fields, their defaults,
// the INSERT texts by which fields a row writes, and one row recordset to fill (rows are written
// one at a time; a second row begun before the first is written gets a recordset of its own).
struct NewTableRow::Layout {
    std::shared_ptr<const std::vector<dao::ColumnInfo>> columns; // what the layout was made from
    QString quotedTable;
    std::vector<dao::FieldInfo> fields;
    std::vector<vb::Variant> defaults;
    QStringList quotedNames;
    QHash<QByteArray, QString> insertTexts;
    dao::Recordset spare;
    bool spareInUse = false;

    dao::Recordset newRecordset() const { return dao::Recordset::inMemory(fields); }
};

namespace {

using Layout = NewTableRow::Layout;

std::shared_ptr<Layout> makeLayout(std::shared_ptr<const std::vector<dao::ColumnInfo>> columns, const QString &table)
{
    auto layout = std::make_shared<Layout>();
    const auto keys = std::count_if(columns->begin(), columns->end(), [](const dao::ColumnInfo &c) { return c.primaryKey; });
    for (const dao::ColumnInfo &column : *columns) {
        // An INTEGER primary key alone is the row id: the engine numbers it.
        if (column.primaryKey && keys == 1 && column.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            continue;
        layout->fields.push_back({column.name, column.kind, column.size});
        layout->defaults.push_back(column.defaultValue);
        layout->quotedNames << dao::quoteIdentifier(column.name);
    }
    layout->quotedTable = dao::quoteIdentifier(table);
    layout->columns = std::move(columns);
    layout->spare = layout->newRecordset();
    return layout;
}

// Layouts by the dataset layer's column object and the table's name as asked. The column object
// is new whenever the schema may have changed, so a layout is never used for columns it was not
// made from; the layout holds it, so its address is not taken by another while the entry lives.
std::shared_ptr<Layout> layoutFor(dao::Database &db, const QString &table)
{
    static QHash<QPair<const void *, QString>, std::shared_ptr<Layout>> layouts;
    constexpr qsizetype kMaxLayouts = 64;
    auto columns = db.keptColumns(table);
    if (!columns) // the layer says 3078, naming the table
        return makeLayout(std::make_shared<const std::vector<dao::ColumnInfo>>(db.columns(table)), table);
    const QPair<const void *, QString> key(columns.get(), table);
    if (const auto found = layouts.constFind(key); found != layouts.cend())
        return *found;
    if (layouts.size() >= kMaxLayouts)
        layouts.clear(); // rows being filled keep their own layouts
    return layouts.insert(key, makeLayout(std::move(columns), table)).value();
}

} // namespace

NewTableRow::NewTableRow(dao::Database &db, const QString &table) : m_db(db), m_layout(layoutFor(db, table))
{
    if (m_layout->spareInUse) {
        m_row = m_layout->newRecordset();
    } else {
        m_layout->spareInUse = true;
        m_rowIsSpare = true;
        m_row = m_layout->spare;
    }
    m_row.addNew();
    for (int i = 0; i < static_cast<int>(m_layout->defaults.size()); ++i)
        if (!m_layout->defaults[static_cast<size_t>(i)].isNull())
            m_row.setValue(i, m_layout->defaults[static_cast<size_t>(i)]);
}

NewTableRow::~NewTableRow()
{
    // A row given up half filled leaves the shared recordset ready for the next.
    if (m_row.editMode() != dao::Recordset::EditMode::None)
        m_row.cancelUpdate();
    if (m_rowIsSpare)
        m_layout->spareInUse = false;
}

qint64 NewTableRow::insert()
{
    QByteArray written(m_row.fieldCount(), '0');
    dao::Params values;
    for (int i = 0; i < m_row.fieldCount(); ++i) {
        const dao::FieldInfo &field = m_row.field(i);
        vb::Variant value = m_row.value(i);
        // Null is what the table gives a column without a default that is left out.
        if ((value.isNull() || value.isEmpty()) && m_layout->defaults[static_cast<size_t>(i)].isNull())
            continue;
        // The values are already of their columns' kinds; a date and time column keeps its time.
        if (field.kind == dao::ColumnKind::DateTime && !value.isNull() && !value.isEmpty())
            value = dao::dateToSql(value.toDate(), true);
        written[i] = '1';
        values.push_back(std::move(value));
    }
    m_row.cancelUpdate();
    QString &sql = m_layout->insertTexts[written];
    if (sql.isEmpty()) {
        QStringList names;
        for (int i = 0; i < written.size(); ++i)
            if (written[i] == '1')
                names << m_layout->quotedNames.at(i);
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_layout->quotedTable)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(m_layout->quotedTable, names.join(QStringLiteral(", ")),
                                         QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }
    m_db.execute(sql, values);
    return m_db.lastInsertId();
}

} // namespace herd
