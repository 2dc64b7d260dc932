/*
 * Fills the shared declarations object with the program's identity, its fixed constants and its
 * working dates. SetTodayAndYearEnds reads the CONTROL table through g.DBDll, so it needs an open
 * dataset and replaces the calendar date that SetStartUpConstants put in g_dtmToday. A date
 * waiting in g_dtmTodayTemp overrides every other choice once; SetStartUpConstants zeroes it, so
 * it must be set after that call.
 */
#include "datasets/StartUpConstants.h"

#include "appcore/RegistryAccess.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyshared/Clock.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DatasetSettings.h"

#include <QRegularExpression>

namespace datasets {

namespace {
vey::ProgramObjects &p() { return vey::program(); }

bool isPavixInstallation(const vey::Declarations &g)
{
    // Both must match, the start of the dataset's name with its case; otherwise the calendar date
    // stands.
    return g.g_strCurrentDataSet.startsWith(QLatin1String("Pavix")) && g.MY_USER_NO == 4100;
}
} // namespace

void SetProgramDetails()
{
    vey::Declarations &g = *p().g;
    g.g_strProgVerNo = QStringLiteral("1.1.003");
    g.g_strProgName = QStringLiteral("JVR to PLQ Converter");
    g.strLastDataSet = app::RegGetData(QStringLiteral("DatasetLastUsed"), vb::Variant(app::HKEY_CURRENT_USER));
    g.g_strPCID = p().fp->GetUniquePCID();
    // The prefix goes on after the identifier has been read: "AB12" becomes "YQBPAB12" in this
    // mode.
    if (g.g_strAutoRunMode == QLatin1String("YQBP"))
        g.g_strPCID = QStringLiteral("YQBP") + g.g_strPCID;
}

void SetStartUpConstants()
{
    vey::Declarations &g = *p().g;
    g.strCompName = QStringLiteral("Veyro");
    g.g_strRotatePieLocation = QStringLiteral("\\rotate.avi");
    g.g_dtmPOTranDate = vb::DateSerial(1961, 1, 1);
    g.colHighlightForeColour = 0xC00000;
    g.colHighlightBackColour = 0x80FFFF;
    g.strCurFormat = QStringLiteral("#,###,##0.00");
    g.strQtyFormat = QStringLiteral("#,##0.000");
    g.g_dtmToday = SetFieldPriceDates(vb::fromQDate(vey::clock().today()), 0, 0);
    // Zero means that no override is waiting; SetTodayAndYearEnds tests for just that.
    g.g_dtmTodayTemp = vb::Date{0};
    g.g_strLastModifiedTimeTemp.clear();
    g.g_lngMaxPrintPortrait = 10450;
    // The whole text must be the word, in any case, with trailing spaces allowed: "any  " matches,
    // " any" and "anyone" do not.
    g.AnyAll = QRegularExpression(QStringLiteral("^(ANY|ALL) *$"), QRegularExpression::CaseInsensitiveOption);
    g.g_sngAcresFactor = 2.4711;
    g.g_sngFAUnitsPerKg = 1.9684;
    g.g_sngMonthsFactor = 30.4;
    g.g_dtmAniRepStart = vb::DateSerial(1985, 1, 1);
    g.g_ScheduleTableName = QStringLiteral("Schedule");
}

void SetTodayAndYearEnds(bool setToday)
{
    vey::ProgramObjects &objects = p();
    vey::Declarations &g = *objects.g;
    vey::PublicFunctions &pf = *objects.pf;
    vey::DAO_ADO_Functions &daoFuncs = *objects.DAOFuncs;

    // All columns are fetched because some may be absent from a dataset: naming one that is
    // missing would fail the query, so the optional ones are read only after DBFieldExists.
    dao::Recordset rs = g.DBDll->openRecordset(QStringLiteral("SELECT * From CONTROL"), dao::RecordsetType::Snapshot);
    rs.moveFirst();
    const bool lastYEStored = daoFuncs.DBFieldExists(QStringLiteral("CFLastYE"));

    const vb::Variant thisYE = rs.value(QStringLiteral("CFThisYE"));
    g.g_dtmThisYE = vb::CDate(thisYE);
    if (lastYEStored) {
        g.g_dtmLastYE = vb::CDate(rs.value(QStringLiteral("CFLastYE")));
        const QString previous = daoFuncs.DBFieldExists(QStringLiteral("CFPreviousYEDates"))
                                     ? rs.value(QStringLiteral("CFPreviousYEDates")).toString()
                                     : QStringLiteral("31/12/1899");
        pf.SetPreviousYEDates(g.g_dtmThisYE, g.g_dtmLastYE, previous);
    } else {
        // Without a stored last year-end, both it and the earlier dates come from the functions in
        // pf.
        g.g_dtmLastYE = pf.GetLastYearEndDate();
        pf.SetPreviousYEDates(g.g_dtmThisYE, g.g_dtmLastYE, pf.GetPreviousYearEndDates());
    }

    // When setToday is False, g_dtmToday stays as it is and a waiting override is kept for a later
    // call.
    if (setToday) {
        if (g.g_blnDemo) {
            const vb::Date lastYE = lastYEStored ? vb::CDate(rs.value(QStringLiteral("CFLastYE"))) : pf.GetLastYearEndDate();
            const int year = vb::Year(lastYE);
            // A last year-end of 31/03/2005 gives 6 September 2005; one in 2001 gives 1 May 2001.
            g.g_dtmToday = year >= 2002 ? vb::DateSerial(year, 9, 6) : vb::DateSerial(year, 5, 1);
            if (pf.GetCFField(QStringLiteral("CFDemoDataNoIs012IsYes")).toLong() == 2 &&
                daoFuncs.DBFieldExists(QStringLiteral("CFDemoSignOn"))) {
                const vb::Date signOn = vb::CDate(rs.value(QStringLiteral("CFDemoSignOn")));
                g.g_dtmToday = vb::DateSerial(year, vb::Month(signOn), vb::Day(signOn));
                // The working date must fall after the last year-end, and equal is not enough:
                // with a year-end of 31/03/2005, a sign-on of 15 February becomes 15/02/2005 and
                // then 15/02/2006.
                while (g.g_dtmToday.serial <= lastYE.serial)
                    g.g_dtmToday = vb::DateAdd(QStringLiteral("yyyy"), 1, g.g_dtmToday);
            }
        } else {
            g.g_dtmToday = vb::fromQDate(vey::clock().today());
            if (isPavixInstallation(g)) {
                const vb::Variant signOn = pf.GetParameterField(QStringLiteral("PavixSignOnDate"), true);
                // A parameter that holds no date leaves the calendar date in place.
                if (vb::IsDate(signOn))
                    g.g_dtmToday = vb::CDate(signOn);
            }
        }
        // Placed after both branches so that it wins for demo data too, then zeroed so that the
        // next call chooses afresh.
        if (g.g_dtmTodayTemp.serial != 0) {
            g.g_dtmToday = g.g_dtmTodayTemp;
            g.g_dtmTodayTemp = vb::Date{0};
        }
    }
    // Closed only here, as the demo branch still reads year-end and sign-on from this row.
    rs.close();
}

} // namespace datasets
