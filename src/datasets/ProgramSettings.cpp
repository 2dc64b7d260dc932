/*
 * Fills the program-wide settings in g and varSet() from the open dataset. SetMainVariables first
 * drops what belonged to the previous dataset, runs the separate loaders, then reads the CONTROL
 * row, whose columns often pack several settings into one comma-separated text. Lookups of the VAT
 * office and the diary groups follow, and a missing one throws. Since values are stored as they
 * are read, an error part way leaves the earlier ones changed, and the caller has to treat the
 * load as failed.
 */
#include "datasets/ProgramSettings.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/HerdParameters.h"
#include "herd/ReferenceCodes.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DatasetSettings.h"

namespace datasets {

namespace {

// Counts from 1, unlike the list: item 2 of "0,1,0" is "1", and item 4 raises the subscript error
// instead of reading past the end.
QString mainVariableItem(const QStringList &items, int n)
{
    if (n < 1 || n > items.size())
        throw vb::VbError(vb::err::SubscriptRange, QStringLiteral("SetMainVariables"), QStringLiteral("Subscript out of range"));
    return items.at(n - 1);
}

// Empty parts are kept, so positions hold: "1,,0" has three items, and an empty text has one empty
// item.
QStringList commaItems(const dao::Recordset &rs, const char *column)
{
    return rs.value(QString::fromLatin1(column)).toString().split(QLatin1Char(','));
}

// SLGNo of the named diary group, or the error that the group is missing.
std::int32_t namedGroup(dao::Database &db, const char *name, long errorNumber, const char *description)
{
    // The description is compared in capitals, so the name passed in must be in capitals too. If
    // several groups match, the lowest SLGNo is taken.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT * FROM StockLocGroup WHERE SLGType = 'NR' AND UCASE(SLGDesc) = ? ORDER BY SLGNo"),
        dao::RecordsetType::Snapshot, {QString::fromLatin1(name)});
    if (rs.eof())
        throw vb::VbError(errorNumber, QStringLiteral("SetMainVariables"), QString::fromLatin1(description));
    rs.moveFirst();
    const std::int32_t id = rs.value(QStringLiteral("SLGNo")).toLong();
    rs.close();
    return id;
}

} // namespace

// Needs an open g.DBDll, and today's date already in g.g_dtmToday, which the field price dates are
// worked out from.
void SetMainVariables(int)
{
    vey::ProgramObjects &p = vey::program();
    vey::Declarations &g = *p.g;
    vey::PublicFunctions &pf = *p.pf;
    VarSetState &vs = varSet();
    dao::Database &db = *g.DBDll;

    // The fertility caches belong to the previous dataset.
    g.g_rsRecordingsByEnterprise.reset();
    g.ResetFertilityCaches();
    g.g_dicFertDefDays.removeAll();
    g.g_strLastAmendedItem.clear();

    // Both conditions must hold, and the name test minds capitals: "Pavix2" passes, "PAVIX2" does
    // not.
    g.g_iDemoComms = (g.g_strCurrentDataSet.startsWith(QLatin1String("Pavix")) && g.MY_USER_NO == 4100) ? 1 : 0;
    g.g_strPRCurSymbol = QStringLiteral("£");

    herd::GetNoLSTypes(QString(), true);
    LoadFertilityHeadings();
    LoadScheduleParams();
    pf.LoadGestPeriods();
    pf.LoadOestrusCycles();
    pf.LoadPredictDueDays();
    pf.LoadSheepSexDesc();
    pf.LoadBirthWeights();

    dao::Recordset control = db.openRecordset(QStringLiteral("SELECT * From CONTROL"), dao::RecordsetType::Snapshot);
    control.moveFirst();
    vs.lerapsFlag = vb::CBool(control.value(QStringLiteral("CFLerapsFlag")));

    SetFieldPriceDates(g.g_dtmToday, 0, 0);
    pf.SetFertilityParameters();

    const QStringList views = commaItems(control, "CFViewModes");
    // The text "1,0,1" turns the days view on, the acres view off and the CD list on. Fewer than
    // three items stops the load with the subscript error.
    g.g_blnDaysView = vb::CBool(mainVariableItem(views, 1));
    g.g_blnAcresView = vb::CBool(mainVariableItem(views, 2));
    g.g_blnCDListView = vb::CBool(mainVariableItem(views, 3));
    // Has to follow the lines above, as it overrides the third item for retail sales.
    if (g.g_blnRetailSales) {
        g.g_blnCDListView = false;
        g.g_intRSMMode = vb::CInt(pf.GetParameterField(QStringLiteral("RSMMode"), true, {}, std::int32_t(1)));
    }
    // Reads the tenth item, so the column must hold at least ten, even if the others are empty.
    vs.labelParam10 = vb::CBool(mainVariableItem(commaItems(control, "CFLabelParams"), 10));
    const QStringList currency = commaItems(control, "CFCurrency");
    g.g_strCurSymbol = mainVariableItem(currency, 1);
    const int decimals = vb::CInt(mainVariableItem(currency, 2));
    // The second currency item is the number of decimals: "£,2" gives "#,###,##0.00", and "£,0"
    // gives "#,###,##0" without a point.
    g.strCurFormat = decimals > 0 ? QStringLiteral("#,###,##0.") + QString(decimals, QLatin1Char('0'))
                                  : QStringLiteral("#,###,##0");
    vs.sopName = control.value(QStringLiteral("CFSOPName")).toString();
    g.g_strLedgerName = QStringLiteral("&Ledger");
    const vb::Variant bmValue = control.value(QStringLiteral("CFBMParams"));
    const QString bmParams = bmValue.isNull() ? QString() : bmValue.toString();
    // Marking is on by default. The first item of CFBMParams decides only when one of the two
    // flags is set and the column has text, so an empty column never reaches the conversion.
    g.g_blnAutoMarkPassports = (!g.g_blnBCMSEMail && !g.g_blnCTSWS) || bmParams.isEmpty()
                                   ? true
                                   : vb::CBool(mainVariableItem(bmParams.split(QLatin1Char(',')), 1));
    vs.fmParam1 = vb::CInt(mainVariableItem(commaItems(control, "CFFMParams"), 1));
    control.close();

    // The pattern accepts a V anywhere in the record type, and the first row returned supplies the
    // number.
    dao::Recordset vat = db.openRecordset(QStringLiteral("SELECT NAID FROM Customers WHERE JETLIKE(NARecType, '*V*')"),
                                          dao::RecordsetType::Snapshot);
    if (vat.eof())
        throw vb::VbError(10230, QStringLiteral("SetMainVariables"), QStringLiteral("No VAT Office Setup"));
    g.g_lngVATNAID = vat.value(0).toLong();
    vat.close();

    // Payroll and birthdays share error number 10230 with the VAT office, so only the description
    // tells them apart.
    g.g_lngPRNRGroup = namedGroup(db, "PAYROLL", 10230, "No NR group for Payroll");
    g.g_lngLMNRGroup = namedGroup(db, "LEDGER", 10231, "No NR group for Ledger");
    g.g_lngBDayNRGroup = namedGroup(db, "BIRTHDAYS", 10230, "No NR group for Birthdays");

    // "S" needs g_intSMLevel above 0 as well as no real bovines or a g_intBMLevel of 0; with both
    // levels at 0 the letter is "B".
    vs.mainStockLetter =
        ((pf.HaveNoRealBovines() || g.g_intBMLevel == 0) && g.g_intSMLevel > 0) ? QStringLiteral("S") : QStringLiteral("B");

    g.g_sEIDPrefix = pf.GetParameterField(QStringLiteral("EIDPrefix"), true).toString();
    LoadOrderJobWording();
    g.g_bAlwaysShowDataName = vb::CBool(pf.GetParameterField(QStringLiteral("CFShowDataName"), true, {}, std::int32_t(0)));

    // Emptied first so that a filter from an earlier load does not linger when the run mode sets
    // none.
    vs.autoRunStockFilter.clear();
    // The bar must be the sixth character, with a two-character code after it: "LWRS1|07" looks up
    // "07" and gives "C|", the name found and a comma.
    if (g.g_strAutoRunMode.startsWith(QLatin1String("LWRS")) && g.g_strAutoRunMode.mid(5, 1) == QLatin1String("|")) {
        bool quiet = true;
        vs.autoRunStockFilter = QStringLiteral("C|") + GetSTName(g.g_strAutoRunMode.mid(6, 2), quiet) + QLatin1Char(',');
    }
    g.g_sTescoMilkBuyers.clear();
    herd::LoadBovineWeights(QString());
}

} // namespace datasets

