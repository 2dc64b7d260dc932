#pragma once

#include "veyshared/LibraryObject.h"

#include "vb/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace dao {
class Database;
class Recordset;
} // namespace dao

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
    // Records (DAO_ADO_FunctionsRecords.cpp).
    // Fills every field of the row being added or edited that is still Null: texts with "",
    // yes/no with False, dates with the absent date (1 January 1961), numbers with 0. An
    // autonumber is left to the table.
    void NoNullRecordLine(dao::Recordset &rs) const;
    // True when the variable holds an open recordset.
    bool RSExistsNew(const dao::Recordset &rs) const;
    // Positions rs on the first row whose column holds the value; False (position kept) when none.
    bool AlignDAORS(dao::Recordset &rs, const vb::Variant &value, const QString &column) const;
    // Closes the connection when open and empties the variable.
    void CloseCurrentConnection(std::shared_ptr<dao::Database> &connection) const;

    // True when the recordset (an in-memory one included) is open and holds at least one row.
    bool ADORecordsExistNew(const dao::Recordset &rs) const;

    // An in-memory list moved to the row whose field holds the value (compared as text); False
    // (position kept) when none does.
    bool AlignADORS(dao::Recordset &list, const QString &value, const QString &field) const;
};

} // namespace vey
