/*
 * Fills the program's globals on g and the module's own varSet() from the open dataset, chiefly
 * from the first row of CONTROL. The CONTROL loaders each open a snapshot of their own, split a
 * delimited column into items and stop with a subscript error where a required item is absent.
 * Some routines build on values set earlier: SetETagParameters reads the home country,
 * SetFieldPriceDates reads the depreciation flag that LoadScheduleParams sets, and
 * LoadOrderJobWording reads the job, retail and piece-work settings. The diary, the price dates
 * and the stock type names are handled separately with their own queries.
 */
#include "datasets/DatasetSettings.h"

#include "accounts/AutoDepreciation.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace datasets {

namespace {

using vey::access::g;
using vey::access::pf;

dao::Recordset openControl()
{
    // The caller gets the snapshot standing on its first row and closes it after reading.
    dao::Recordset rs = g().DBDll->openRecordset(QStringLiteral("SELECT * From CONTROL"), dao::RecordsetType::Snapshot);
    rs.moveFirst();
    return rs;
}

// Item n (1-based) of a split list; a short list raises the runtime's subscript error.
QString varSetItem(const QStringList &items, int n)
{
    if (n < 1 || n > items.size())
        throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("VarSet"), QStringLiteral("Subscript out of range"));
    return items.at(n - 1);
}

} // namespace

VarSetState &varSet()
{
    // Built at the first call and shared by every caller from then on; until a loader fills a
    // field it holds the default from its declaration.
    static VarSetState state;
    return state;
}

void LoadSchedule(bool openEntriesOnly)
{
    vey::Declarations &gl = g();
    // A table name cannot be bound as a parameter, so it goes into the text through %1, while the
    // values are bound.
    const QString table = gl.g_ScheduleTableName.isEmpty() ? QStringLiteral("Schedule") : gl.g_ScheduleTableName;
    QString sql = QStringLiteral(
                      "SELECT SchID, '' AS TagText, '' AS Tag, SchDate, "
                      "iif(SLGDesc IS NULL OR (SchSys <> 0 AND SchGroup = ?), 'System', SLGDesc) AS GroupText, "
                      "'' AS Complete, SchDesc, SchSys, SchDone, DATENUM(SchDate) AS SchDateLng, SchSysType "
                      "FROM %1 LEFT JOIN StockLocGroup ON %1.SchGroup = StockLocGroup.SLGNo WHERE ")
                      .arg(table);
    // Parameters are bound by position. The first placeholder stands in the SELECT list, so this
    // group must come before those of the WHERE clause.
    dao::Params params{gl.g_lngPRNRGroup};
    if (openEntriesOnly) {
        const vb::Date reference = gl.conZarvoVet ? vb::fromQDate(vey::clock().today()) : gl.g_dtmToday;
        const std::int32_t infoGroup = pf().GetSLGID(QStringLiteral("VEYRO Info"), QStringLiteral("NR"));
        // Entries of the info group drop out once their SchEndDate has passed; other groups stay
        // until done. The two date tests together mean anything up to six weeks ahead: with a
        // reference of 1 March, all earlier entries and those up to 12 April.
        sql += QStringLiteral("SchDone = 0 AND (SchGroup <> ? OR SchEndDate >= ?) AND "
                              "(SchDate < ? OR SchDate BETWEEN ? AND ?) AND ");
        params.insert(params.end(), {infoGroup, reference, reference, reference,
                                     vb::DateAdd(QStringLiteral("ww"), 6, reference)});
    }
    // Every group but the payroll and ledger ones, plus the month- and year-end system entries.
    sql += QStringLiteral("(SchGroup NOT IN (?, ?) OR SchSysType IN ('MND', 'YND')) "
                          "ORDER BY iif(SchSysType = 'AAAAA', 0, DATENUM(SchDate)) ASC, SchDone ASC, SLGDesc ASC, "
                          "SchSysType ASC");
    // Added last because these two placeholders close the statement, whether or not the five
    // values for open entries were put in before them.
    params.insert(params.end(), {gl.g_lngPRNRGroup, gl.g_lngLMNRGroup});
    gl.g_rsSchedule = std::make_shared<dao::Recordset>(
        gl.DBDll->openRecordset(sql, dao::RecordsetType::Snapshot, params));
}

void LoadFertilityHeadings()
{
    dao::Recordset rs = openControl();
    // The columns are numbered from 01 with two digits: i = 0 reads CFFertHead01 and i = 9 reads
    // CFFertHead10.
    for (int i = 0; i < 10; ++i)
        varSet().fertilityHeadings[i] =
            rs.value(QStringLiteral("CFFertHead%1").arg(i + 1, 2, 10, QLatin1Char('0'))).toString();
    rs.close();
}

void LoadScheduleParams()
{
    dao::Recordset rs = openControl();
    const QStringList items = rs.value(QStringLiteral("CFScheduleParams")).toString().split(QLatin1Char(','));
    rs.close();
    vey::Declarations &gl = g();
    // Items 1 to 3 are the flags and everything from item 4 goes into the list, so five items give
    // three flags and a list of two. With only three items the flags are already set when the
    // error is raised, and the old list stays.
    gl.g_blnGenerateSysRecs = vb::CBool(varSetItem(items, 1));
    gl.g_blnAutoUpStats = vb::CBool(varSetItem(items, 2));
    gl.g_blnAutoDepreciate = vb::CBool(varSetItem(items, 3));
    if (items.size() < 4) // the list is sized 1 to count - 3: an empty range
        throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("VarSet"), QStringLiteral("Subscript out of range"));
    gl.g_vntScheduleParams.clear();
    for (int i = 4; i <= items.size(); ++i)
        gl.g_vntScheduleParams << vb::CBool(items.at(i - 1));
}

vb::Date SetFieldPriceDates(vb::Date date, int lockMode, int noDepreciation)
{
    vey::Declarations &gl = g();
    // Set before any of the early returns, so the start dates follow the date even with no dataset
    // open. For 30 June 2024 they are 30 December 2022 and 30 September 2023.
    gl.g_dtmFieldAvPriceStartDateCost = vb::DateAdd(QStringLiteral("m"), -18, date);
    gl.g_dtmFieldAvPriceStartDateRevenue = vb::DateAdd(QStringLiteral("m"), -9, date);
    if (!gl.DBDll || !gl.DBDll->isOpen() || (lockMode != 0 && lockMode != -1))
        return date;
    // Not getting the lock is no error: the date comes back as usual and the depreciation is left
    // out.
    if (lockMode == 0 && !pf().LockControl(QStringLiteral("Calc Season Nos"), QString(), true, true))
        return date;
    // Declared before the transaction and so destroyed after it: on an error the writes are rolled
    // back while the lock is still held. With mode -1 no lock was taken here, so none is released.
    struct Unlock {
        int mode;
        ~Unlock()
        {
            if (mode == 0)
                pf().UnlockControl();
        }
    } unlock{lockMode};
    if (noDepreciation == 0 && gl.g_blnAutoDepreciate) {
        // The run's writes stand or fall together; the lock goes with the guard above.
        dao::Transaction run(*gl.DBDll);
        QString changes;
        accounts::AutoDepreciation(QString(), true, date, changes);
        run.commit();
    }
    return date;
}

void LoadOrderJobWording()
{
    vey::Declarations &gl = g();
    VarSetState &vs = varSet();
    dao::Recordset rs = openControl();
    gl.g_strCDName = gl.g_blnRetailSales ? QStringLiteral("&Retail Sales")
                                         : rs.value(QStringLiteral("CFCDName")).toString().trimmed();
    gl.g_strCDJobText = gl.g_blnCD ? QStringLiteral("Job") : QStringLiteral("Order");
    gl.g_strCDClientLabel = gl.g_intPieceWorker > 1 ? QStringLiteral("Employee") : QStringLiteral("Customer");
    // Piece work takes precedence over jobs for the verbs, but the job text above looks at g_blnCD
    // alone: with g_intPieceWorker 2 and g_blnCD set, the text is "Job" and the verb "Earn".
    if (gl.g_intPieceWorker > 1) {
        vs.orderVerb = QStringLiteral("Earn");
        vs.orderVerbPast = QStringLiteral("Earned");
    } else if (gl.g_blnCD) {
        vs.orderVerb = QStringLiteral("Action");
        vs.orderVerbPast = QStringLiteral("Actioned");
    } else {
        vs.orderVerb = QStringLiteral("Despatch");
        vs.orderVerbPast = QStringLiteral("Despatched");
    }
    const QStringList status = rs.value(QStringLiteral("CFOrderStatusText")).toString().split(QLatin1Char('|'));
    // Rows 0 to 3 take two items each, so eight are required; row 2 reads items 5 and 6. The third
    // text is the second in capitals without its "&" mark: "&Send" gives "SEND".
    for (int row = 0; row < 4; ++row) {
        const QString first = varSetItem(status, row * 2 + 1), second = varSetItem(status, row * 2 + 2);
        vs.orderStatus[row] = {first, second, QString(second).remove(QLatin1Char('&')).toUpper()};
    }
    // The fifth status does not come from the dataset. Its third text is "INVOICE" in both cases,
    // even where piece work shows "Pay".
    vs.orderStatus[4] = gl.g_intPieceWorker > 1
                            ? std::array<QString, 3>{QStringLiteral("Paid"), QStringLiteral("Pay"), QStringLiteral("INVOICE")}
                            : std::array<QString, 3>{QStringLiteral("Invoiced"), QStringLiteral("Invoice"),
                                                     QStringLiteral("INVOICE")};
    const QStringList ranges = rs.value(QStringLiteral("CFOrderStatusDefaultRange")).toString().split(QLatin1Char('|'));
    // Ten numbers are required, two for each status; row 4 reads items 9 and 10.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col)
            vs.statusRanges[row][col] = vb::CInt(varSetItem(ranges, row * 2 + col + 1));
    rs.close();
    const QString defaults = pf().GetParameterField(QStringLiteral("CDRptDefaults"), true).toString();
    const QStringList parts = defaults.split(QLatin1Char('|'));
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) {
            // Counted from 0, four to a row: row 2, column 1 is part 9. Unlike the lists above, a
            // short or blank one is accepted and leaves zeros.
            const int n = row * 4 + col;
            vs.reportDefaults[row][col] = n < parts.size() ? vb::CInt(vb::Val(parts.at(n))) : std::int16_t(0);
        }
}

void SetETagParameters()
{
    vey::Declarations &gl = g();
    const QString country = gl.g_strHomeCountry;
    gl.g_blnBColours = country == QLatin1String("I");
    // Copied first because the branch for other countries reads it from varSet().
    varSet().longEtags = gl.g_blnLongEtags;
    // For these two countries the length is 18 without validation whatever the long-tag flag says.
    // Elsewhere the flag decides: 18 without validation, or 14 with it.
    if (country == QLatin1String("O") || country == QLatin1String("I")) {
        gl.g_blnNoETagValidation = true;
        gl.g_lngETagLength = 18;
    } else {
        gl.g_blnNoETagValidation = varSet().longEtags;
        gl.g_lngETagLength = varSet().longEtags ? 18 : 14;
    }
}

QString GetSTName(const QString &stockType, bool &quiet)
{
    // A wrong length, a failed lookup and a database error all end in ShowFatalDBError. Quiet
    // covers only the lookup: none or several rows then give an empty name, but a code that is not
    // two characters long is still an error.
    try {
        if (stockType.size() != 2)
            throw vb::VbError(33400, QStringLiteral("GetSTName"), stockType + QStringLiteral(" - is an Invalid StockType"));
        dao::Recordset rs = g().DBDll->openRecordset(QStringLiteral("SELECT STName FROM StockTypes WHERE STType = ?"),
                                                     dao::RecordsetType::Snapshot, {stockType});
        QString name;
        if (rs.recordCount() == 1)
            name = rs.value(0).toString();
        else if (!quiet)
            throw vb::VbError(33401, QStringLiteral("GetSTName"),
                              QStringLiteral("Multiple or No Names returned for ") + stockType);
        rs.close();
        return name;
    } catch (const vb::VbError &e) {
        app::ShowFatalDBError(e.number(), QString(), e.source(), e.description());
    }
}

} // namespace datasets
