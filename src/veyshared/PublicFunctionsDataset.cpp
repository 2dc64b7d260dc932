// The members of pf that work on the open dataset (g.DBDll).
#include "veyshared/PublicFunctions.h"
#include "veyshared/ProgramObjects.h"

#include "dao/ControlLock.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

#include <QStringList>

namespace vey {

namespace {

// The customer row that stands for a source or destination that was not recorded.
const QString kNotRecordedName = QStringLiteral("NOT RECORDED");

// Parameters entries: one row per name; the value kept as text.
const QString kParametersTable = QStringLiteral("Parameters");

} // namespace

// The default comes back in three cases: there is no Parameters table, no row has the name, or the
// row's value is Null. Add_Amend_Parameter_Field stores values as text, so a caller that wants a
// number must test and convert the result, as familyValue does. The unnamed arguments have no
// effect.
vb::Variant PublicFunctions::GetParameterField(const QString &name, bool, const vb::Variant &,
                                               const vb::Variant &defaultValue)
{
    dao::Database &db = programDataset(QStringLiteral("GetParameterField"));
    if (!db.tableExists(kParametersTable))
        return defaultValue;
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ParValue FROM Parameters WHERE ParName = ?"),
                                         dao::RecordsetType::Snapshot, {name});
    if (rs.eof())
        return defaultValue;
    vb::Variant value = rs.value(0);
    return value.isNull() ? defaultValue : value;
}

void PublicFunctions::Add_Amend_Parameter_Field(const QString &name, const vb::Variant &value)
{
    dao::Database &db = programDataset(QStringLiteral("Add_Amend_Parameter_Field"));
    // A dataset from before the Parameters table keeps the value rather than losing it.
    if (!db.tableExists(kParametersTable))
        db.execute(QStringLiteral("CREATE TABLE Parameters (ParName TEXT(64) COLLATE NOCASE PRIMARY KEY, "
                                  "ParValue MEMO COLLATE NOCASE)"));
    // Null stays Null instead of becoming text, so that GetParameterField answers with its
    // caller's default afterwards.
    const vb::Variant stored = value.isNull() ? vb::Variant::null() : vb::Variant(value.toString());
    // The conflict clause needs ParName to be a unique key. Writing the same name twice then
    // changes the one row, and in a table created above a name that differs only in letter case
    // finds that row too.
    db.execute(QStringLiteral("INSERT INTO Parameters (ParName, ParValue) VALUES (?, ?) "
                              "ON CONFLICT (ParName) DO UPDATE SET ParValue = excluded.ParValue"),
               {name, stored});
}

// Reads from the first row of CONTROL without any ordering, so the table is expected to hold a
// single row and must not be empty. A column that some datasets lack has to be tested with
// fieldExists before the call, as GetDataVerNo does.
vb::Variant PublicFunctions::GetCFField(const QString &column)
{
    dao::Recordset rs = programDataset(QStringLiteral("GetCFField"))
                            .openRecordset(QStringLiteral("SELECT * FROM CONTROL"), dao::RecordsetType::Snapshot);
    rs.moveFirst();
    return rs.value(column);
}

QString PublicFunctions::GetDataVerNo()
{
    dao::Database &db = programDataset(QStringLiteral("GetDataVerNo"));
    // CFDataVerNo wins over the older CFVerNo when a dataset has both; a Null or blank one holds
    // no version, which then comes from CFVerNo. Empty when neither holds one.
    for (const char *column : {"CFDataVerNo", "CFVerNo"}) {
        if (!db.fieldExists(QStringLiteral("CONTROL"), QString::fromLatin1(column)))
            continue;
        const QString version = NoNull(GetCFField(QString::fromLatin1(column)));
        // Trimming serves the blank test alone; the version goes back with any blanks it was
        // stored with.
        if (!version.trimmed().isEmpty())
            return version;
    }
    return {};
}

// True means that this call took the lock. False means that this program holds it already or that
// it could not be acquired. Call UnlockControl only after a true answer, since after a false one
// it could release the lock of the operation that is still running.
bool PublicFunctions::LockControl(const QString &caption, const QString &, bool, bool)
{
    dao::Database &db = programDataset(QStringLiteral("LockControl"));
    if (m_controlLock && m_controlLock->isHeld())
        return false; // held already for another operation of this program
    // Reached only with no lock object or with one that is no longer held, so nothing live is
    // replaced. A failed attempt leaves m_controlLock empty.
    m_controlLock = dao::ControlLock::tryAcquire(db.path(), caption);
    return m_controlLock != nullptr;
}

void PublicFunctions::UnlockControl() { m_controlLock.reset(); }

bool PublicFunctions::HoldsControlLock() const { return m_controlLock && m_controlLock->isHeld(); }

bool PublicFunctions::DataCheck_PRPay_Useable()
{
    // The payroll tables are usable when both exist; otherwise the caller checks them.
    dao::Database &db = programDataset(QStringLiteral("DataCheck_PRPay_Useable"));
    return db.tableExists(QStringLiteral("PRPay")) && db.tableExists(QStringLiteral("PREmployments"));
}

// Rebuilds the list from nothing: this year-end, then the last one, then the dates of the
// comma-separated text in their given order. With 31/03/2024, 31/03/2023 and
// "31/03/2022,31/03/2021" it ends with four entries. The first two are stored without any test.
void PublicFunctions::SetPreviousYEDates(vb::Date thisYE, vb::Date lastYE, const QString &previous)
{
    m_yearEnds.clear();
    m_yearEnds << thisYE << lastYE;
    for (const QString &item : previous.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto date = vb::dateFromText(item.trimmed());
        // Text that is no date is passed over without an error. Day serial 1 is 31/12/1899, so
        // that date and anything earlier is left out.
        if (date && date->serial > 1) // 31/12/1899 stands for "no earlier year-ends"
            m_yearEnds << *date;
    }
}

// The last year-end is worked out from CFThisYE rather than read from a column of its own:
// 31/03/2024 gives 31/03/2023.
vb::Date PublicFunctions::GetLastYearEndDate()
{
    const vb::Date thisYE = vb::CDate(GetCFField(QStringLiteral("CFThisYE")));
    return vb::DateAdd(QStringLiteral("yyyy"), -1, thisYE);
}

// Gives the text that SetPreviousYEDates can take as its list, newest date first. With no YearEnds
// table or no earlier row it gives 31/12/1899, which SetPreviousYEDates drops again.
QString PublicFunctions::GetPreviousYearEndDates()
{
    dao::Database &db = programDataset(QStringLiteral("GetPreviousYearEndDates"));
    QStringList dates;
    if (db.tableExists(QStringLiteral("YearEnds"))) {
        const vb::Date lastYE = GetLastYearEndDate();
        // The comparison is strict because SetPreviousYEDates receives the last year-end as a
        // separate argument; with <= that date would be in the list twice.
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT YEDate FROM YearEnds WHERE YEDate < ? ORDER BY YEDate DESC"),
                                             dao::RecordsetType::Snapshot, {lastYE});
        for (; !rs.eof(); rs.moveNext())
            dates << rs.value(0).toString();
    }
    return dates.isEmpty() ? QStringLiteral("31/12/1899") : dates.join(QLatin1Char(','));
}

// Looks for the row before adding one, so repeated calls keep using the same customer; among
// duplicates the lowest NAID wins. The answer is 0 when there is none and create is false. The
// create argument is only read here, although it is passed by reference.
std::int32_t PublicFunctions::GetNOTRECORDEDNAID(bool &create)
{
    dao::Database &db = programDataset(QStringLiteral("GetNOTRECORDEDNAID"));
    const vb::Variant found = db.scalar(QStringLiteral("SELECT NAID FROM Customers WHERE NABusName = ? ORDER BY NAID"),
                                        {kNotRecordedName});
    if (!found.isNull())
        return found.toLong();
    if (!create)
        return 0;
    db.execute(QStringLiteral("INSERT INTO Customers (NABusName, NARecType) VALUES (?, ?)"),
               {kNotRecordedName, QStringLiteral("B")});
    // This must directly follow the INSERT, because another insert on the same database would
    // change the id it reports.
    return static_cast<std::int32_t>(db.lastInsertId());
}

std::int32_t PublicFunctions::GetSLGID(const std::optional<QString> &description, const QString &type)
{
    dao::Database &db = programDataset(QStringLiteral("GetSLGID"));
    // With a description, the lowest SLGNo that matches wins. Without one, the comparison yields 1
    // for a group flagged as default and 0 for the rest, so the default sorts first: of groups 3,
    // 5 and 7 with 5 flagged, the answer is 5. With none flagged it is 3. An empty description
    // that is present still counts as a description.
    const vb::Variant id =
        description ? db.scalar(QStringLiteral("SELECT SLGNo FROM StockLocGroup WHERE SLGType = ? AND SLGDesc = ? "
                                               "ORDER BY SLGNo"),
                                {type, *description})
                    : db.scalar(QStringLiteral("SELECT SLGNo FROM StockLocGroup WHERE SLGType = ? "
                                               "ORDER BY (SLGDFalt <> 0) DESC, SLGNo"),
                                {type});
    return id.isNull() ? 0 : id.toLong();
}

// The length of stockType picks the filter: empty loads all groups except type NR, one character
// loads the types that start with it, and anything longer must match exactly. NR is left out only
// in the first case, so "N" or "NR" still finds it.
void PublicFunctions::LoadLSGroups(dao::Recordset &groups, const QString &stockType, const vb::Variant &, bool)
{
    dao::Database &db = programDataset(QStringLiteral("LoadLSGroups"));
    if (stockType.isEmpty())
        groups = db.openRecordset(QStringLiteral("SELECT * FROM StockLocGroup WHERE SLGType <> 'NR' ORDER BY SLGNo"),
                                  dao::RecordsetType::Dynaset);
    else if (stockType.size() == 1)
        groups = db.openRecordset(
            QStringLiteral("SELECT * FROM StockLocGroup WHERE substr(SLGType, 1, 1) = ? ORDER BY SLGNo"),
            dao::RecordsetType::Dynaset, {stockType});
    else
        groups = db.openRecordset(QStringLiteral("SELECT * FROM StockLocGroup WHERE SLGType = ? ORDER BY SLGNo"),
                                  dao::RecordsetType::Dynaset, {stockType});
}

bool PublicFunctions::HaveNoRealBovines()
{
    // Only the stock type is looked at, so a single Livestock row of the B family makes the answer
    // false, whatever else that row says.
    const vb::Variant count = programDataset(QStringLiteral("HaveNoRealBovines"))
                                  .scalar(QStringLiteral("SELECT Count(*) FROM Livestock WHERE LSIDType LIKE 'B%'"));
    return count.toLong() == 0;
}

// Checks the path it is given, not the open dataset, and returns quietly when nobody holds the
// lock. It takes no lock itself, so the answer is good only for the moment of the call.
void PublicFunctions::TestDataAccessForMobileSynch(const QString &path)
{
    const QString holder = dao::ControlLock::holder(path);
    if (!holder.isEmpty())
        throw vb::VbError(dao::err::TableLocked, QStringLiteral("TestDataAccessForMobileSynch"),
                          QStringLiteral("The data is locked by another user (%1)").arg(holder));
}

} // namespace vey
