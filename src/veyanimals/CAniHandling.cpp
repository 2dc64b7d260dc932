/*
 * Copies the day numbers that loadRecordingDates finds for a stock type, in the order it returns
 * them, into a new in-memory recordset with one Code column.
 */
#include "veyanimals/CAniHandling.h"

#include "veyanimals/HerdHistory.h"
#include "veyshared/Declarations.h"
#include "vb/VbError.h"

namespace veyanimals {

void CAniHandling::GetRecordingDatesRS1(QString &stockType, dao::Recordset &first, dao::Recordset &second,
                                        bool &, bool &, std::int32_t &, QString &, QString &, bool &,
                                        bool &, bool &)
{
    Q_UNUSED(second);
    const auto &db = g().DBDll;
    if (!db)
        vb::raiseObjectNotSet(QStringLiteral("CAniHandling"));
    dao::Recordset dates = dao::Recordset::inMemory();
    dates.appendField(QStringLiteral("Code"), dao::ColumnKind::Long);
    for (int day : loadRecordingDates(*db, stockType)) {
        dates.addNew();
        dates.setValue(QStringLiteral("Code"), static_cast<std::int32_t>(day));
        dates.update();
    }
    // With no dates there is no row to move to, and the caller gets an empty recordset that still
    // has its Code field.
    if (dates.recordCount() > 0)
        dates.moveFirst();
    // Assigned last, so an error raised earlier leaves the caller's recordset as it was.
    first = dates;
}

} // namespace veyanimals
