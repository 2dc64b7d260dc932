#include "dao/QueryIndexes.h"

#include "dao/Database.h"
#include "dao/Shortcuts.h"

namespace dao {

void addQueryIndexes(Database &db)
{
    const QStringList tables = db.tableNames(); // views cannot take an index
    const bool indexed = shortcutOn("query-indexes");
    for (const QueryIndex &index : kQueryIndexes) {
        if (!tables.contains(QString::fromLatin1(index.table), Qt::CaseInsensitive))
            continue;
        if (indexed)
            db.execute(QString::fromLatin1(index.sql));
        else // the name follows "IF NOT EXISTS"
            db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + QString::fromLatin1(index.sql).section(u' ', 5, 5));
    }
}

} // namespace dao
