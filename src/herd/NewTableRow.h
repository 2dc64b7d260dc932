#pragma once

// One new row of a table, filled through a recordset's field setters and written with a single
// bound INSERT: the writers that add a row per animal or event keep their assignments and the
// values a dynaset on the table would store, without opening one each time.

#include "dao/Recordset.h"

#include <QString>

#include <vector>

namespace dao {
class Database;
}

namespace herd {

class NewTableRow {
public:
    // The row starts as a dynaset's new row does: the table's defaults, everything else Null.
    // The table's autonumber is not a field; insert() answers it.
    NewTableRow(dao::Database &db, const QString &table);

    // The new row (in AddNew mode): setValue coerces and checks sizes as the table's dynaset does.
    dao::Recordset &row() { return m_row; }
    // Writes the row with every field that holds a value and answers the new row id.
    qint64 insert();

private:
    dao::Database &m_db;
    QString m_table;
    dao::Recordset m_row;
    std::vector<bool> m_hasDefault; // by field
};

} // namespace herd
