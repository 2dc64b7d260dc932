// The DAOFuncs members: schema look-ups on the open dataset and closing its connection.
#include "veyshared/DAO_ADO_Functions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

namespace {
dao::Database &datasetOr(dao::Database *db, const Declarations &g, const char *procedure)
{
    if (db)
        return *db;
    if (!g.DBDll || !g.DBDll->isOpen())
        throw vb::VbError(91, QString::fromLatin1(procedure),
                          QStringLiteral("Object variable or With block variable not set"));
    return *g.DBDll;
}
} // namespace

bool DAO_ADO_Functions::TempTableExists(const QString &table, dao::Database *db) const
{
    return datasetOr(db, g(), "TempTableExists").tableExists(table);
}

bool DAO_ADO_Functions::DBTempTableExists(const QString &table, dao::Database *db) const
{
    return TempTableExists(table, db);
}

bool DAO_ADO_Functions::DBFieldExists(const QString &column, const QString &table) const
{
    return datasetOr(nullptr, g(), "DBFieldExists").fieldExists(table, column);
}

void DAO_ADO_Functions::CloseCurrentConnection(std::shared_ptr<dao::Database> &connection) const
{
    if (connection && connection->isOpen())
        connection->close();
    connection.reset();
}

} // namespace vey
