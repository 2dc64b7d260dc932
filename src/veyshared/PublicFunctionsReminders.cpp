// The system reminders the shared library keeps in the diary of the open dataset.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

namespace {

struct Reminder {
    const char *type;
    const char *description;
};
constexpr Reminder kMonthEnd{"MND", "Month End"};
constexpr Reminder kYearEnd{"YND", "Year End"};

// Adds the system entry unless the diary holds one of that type on that day already.
void ensureReminder(dao::Database &db, const QString &table, std::int32_t group, const Reminder &reminder,
                    vb::Date day)
{
    const QString type = QString::fromLatin1(reminder.type);
    // Only system entries count, so one that a user typed does not stop the reminder. SchDone is
    // not looked at, so a reminder already marked as done is not added again. The first ten
    // characters of SchDate are its day, which lets an entry with a time still match.
    const vb::Variant found = db.scalar(QStringLiteral("SELECT Count(*) FROM \"%1\" WHERE SchSys <> 0 AND "
                                                       "SchSysType = ? AND substr(SchDate, 1, 10) = ?")
                                            .arg(table),
                                        {type, day});
    if (found.toLong() > 0)
        return;
    db.execute(QStringLiteral("INSERT INTO \"%1\" (SchDate, SchGroup, SchDesc, SchSys, SchDone, SchSysType) "
                              "VALUES (?, ?, ?, -1, 0, ?)")
                   .arg(table),
               {day, group, QString::fromLatin1(reminder.description), type});
}

} // namespace

void PublicFunctions::GenerateVeyroReminders()
{
    Declarations &decl = g();
    // These tests come before the one for an open dataset, so that a program with reminders
    // switched off gets no error here.
    if (!decl.g_blnGenerateSysRecs || decl.g_blnReportingOnly || decl.g_lngLMNRGroup == 0)
        return;
    if (!decl.DBDll || !decl.DBDll->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("GenerateVeyroReminders"));
    dao::Database &db = *decl.DBDll;
    if (db.isReadOnly())
        return;
    const QString table = decl.g_ScheduleTableName.isEmpty() ? QStringLiteral("Schedule") : decl.g_ScheduleTableName;
    const vb::Date today = vb::DateValue(decl.g_dtmToday);
    // The month end is the day before the first of the next month: 15/02/2024 leads to 01/03/2024
    // and back to 29/02/2024. In December the month is 13, which DateSerial carries into January
    // of the next year.
    const vb::Date monthEnd = vb::DateAdd(QStringLiteral("d"), -1,
                                          vb::DateSerial(vb::Year(today), vb::Month(today) + 1, 1));
    ensureReminder(db, table, decl.g_lngLMNRGroup, kMonthEnd, monthEnd);
    // A serial of 1 or less means that no year-end is set, so no entry is made.
    if (decl.g_dtmThisYE.serial > 1)
        ensureReminder(db, table, decl.g_lngLMNRGroup, kYearEnd, vb::DateValue(decl.g_dtmThisYE));
}

} // namespace vey
