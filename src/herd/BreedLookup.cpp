/*
 * Builds a one-column query on Breed from the codes given and insists on a single matching row.
 * Errors raised on the way are caught in the same function and passed to ShowFatalDBError, so a
 * caller gets back only a value or the quiet marker.
 */
#include "herd/BreedLookup.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

namespace herd {

QString GetBreedField(const QString &breedCode, const QString &column, const QString &liveType, bool quiet,
                      std::int32_t jvrCode)
{
    try {
        dao::Database &db = *vey::program().g->DBDll;
        // The column is the caller's own name for a Breed column: refuse anything else.
        if (!db.fieldExists(QStringLiteral("Breed"), column))
            throw vb::VbError(3265, QStringLiteral("GetBreedField"), QStringLiteral("Item not found in this collection."));
        // A column name cannot be bound to a ? place, so it goes into the text, after the check
        // above; the codes are bound.
        QString sql = QStringLiteral("SELECT %1 FROM Breed WHERE ").arg(dao::quoteIdentifier(column));
        dao::Params params;
        if (jvrCode != 0) {
            sql += QStringLiteral("BrdJVREqu = ?");
            params.push_back(jvrCode);
        } else {
            sql += QStringLiteral("BrdCode = ?");
            params.push_back(breedCode);
        }
        if (!liveType.isEmpty()) {
            sql += QStringLiteral(" AND BrdLiveType = ?");
            params.push_back(liveType);
        }
        dao::Recordset rs = db.openRecordset(sql, dao::RecordsetType::Snapshot, params);
        if (rs.eof()) {
            // quiet covers a missing row and nothing else: several matching rows still end the
            // program.
            if (quiet)
                return QStringLiteral("????");
            throw vb::VbError(34410, QStringLiteral("GetBreedField"), QStringLiteral("No Record returned for Breed -  ") + breedCode);
        }
        if (rs.recordCount() > 1)
            throw vb::VbError(34411, QStringLiteral("GetBreedField"),
                              QStringLiteral("Multiple Records returned for Breed - ") + breedCode);
        const vb::Variant value = rs.value(0);
        // A Null column and an empty one both come back as an empty string.
        return value.isNull() ? QString() : value.toString();
    } catch (const vb::VbError &e) {
        app::ShowFatalDBError(e.number(), QString(), e.source(), e.description());
    }
}

} // namespace herd
