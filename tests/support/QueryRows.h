#pragma once

// The rows a query gives, as text a test can compare: each row's values joined by "|".

#include "dao/Database.h"
#include "dao/Recordset.h"

#include <QStringList>

namespace testsupport {

inline QStringList queryRows(dao::Database &db, const QString &sql, const dao::Params &params = {})
{
    QStringList found;
    for (dao::Recordset rs = db.openRecordset(sql, dao::RecordsetType::Snapshot, params); !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.value(i).toString();
        found << values.join(QLatin1Char('|'));
    }
    return found;
}

} // namespace testsupport
