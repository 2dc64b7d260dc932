#pragma once

// One new row of a table, filled through a recordset's field setters and written with a single
// bound INSERT: the writers that add a row per animal or event keep their assignments and the
// values a dynaset on the table would store, without opening one each time.

#include "dao/Recordset.h"

#include <QString>

#include <memory>

namespace dao {
class Database;
}

namespace herd {

class NewTableRow {
public:
    // The row starts as a dynaset's new row does: the table's defaults, everything else Null.
    // The table's autonumber is not a field; insert() answers it.
    NewTableRow(dao::Database &db, const QString &table);
    ~NewTableRow();
    NewTableRow(const NewTableRow &) = delete;
    NewTableRow &operator=(const NewTableRow &) = delete;

    // The new row (in AddNew mode): setValue coerces and checks sizes as the table's dynaset does.
    dao::Recordset &row() { return m_row; }
    // Writes the row with every field that holds a value and answers the new row id.
    qint64 insert();

    struct Layout;

private:
    dao::Database &m_db;
    std::shared_ptr<Layout> m_layout;
    dao::Recordset m_row;
    bool m_rowIsSpare = false; // m_row is the layout's own recordset
};

} // namespace herd
