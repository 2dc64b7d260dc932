#include "dao/QueryIndexes.h"

#include "dao/Database.h"

namespace dao {

void addQueryIndexes(Database &db)
{
    const QStringList tables = db.tableNames(); // views cannot take an index
    for (const QueryIndex &index : kQueryIndexes) {
        if (tables.contains(QString::fromLatin1(index.table), Qt::CaseInsensitive))
            db.execute(QString::fromLatin1(index.sql));
    }
}

} // namespace dao
