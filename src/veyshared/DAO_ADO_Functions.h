#pragma once

#include "veyshared/LibraryObject.h"

#include "vb/Variant.h"

#include <QString>
#include <memory>
#include <vector>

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
    // Drops the open dataset's stored query of that name; nothing happens when there is none.
    void DBDeleteTempQuery(const QString &name) const;
    // A range of whole numbers: "n", "n-m" (both ends included), or an operator (=, <>, <, <=, >,
    // >=) and a number; blanks are allowed around each part. With checkOnly the answer says
    // whether the text is such a range and nothing else happens. Otherwise the condition that
    // the column lies in the range is appended to sql, its numbers bound as parameters appended
    // to params, and an unacceptable range raises error 5.
    bool AddRangeToQueryNew(bool checkOnly, const QString &range, QString &sql, const QString &column,
                            std::vector<vb::Variant> *params = nullptr) const;
    // Closes the connection when open and empties the variable.
    void CloseCurrentConnection(std::shared_ptr<dao::Database> &connection) const;
};

} // namespace vey
