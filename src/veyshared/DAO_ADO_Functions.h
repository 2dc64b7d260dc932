#pragma once

#include "veyshared/LibraryObject.h"

#include <QString>
#include <memory>

namespace dao {
class Database;
}

namespace vey {

// The dataset routines of the shared library ("DAOFuncs"); every member works on the open dataset
// and is defined beside the dataset layer.
class DAO_ADO_Functions : public LibraryObject {
public:
    // True when the table (or stored query) exists in the database, the open dataset by default.
    bool TempTableExists(const QString &table, dao::Database *db = nullptr) const;
    bool DBTempTableExists(const QString &table, dao::Database *db = nullptr) const;
    // True when the open dataset's table (CONTROL by default) has the column.
    bool DBFieldExists(const QString &column, const QString &table = QStringLiteral("CONTROL")) const;
    // Closes the connection when open and empties the variable.
    void CloseCurrentConnection(std::shared_ptr<dao::Database> &connection) const;
};

} // namespace vey
