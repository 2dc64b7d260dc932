/*
 * Gathers the settings and year values of asset nominals and turns them into a charge per period.
 * OpenAssetDepreciationRS has the library rebuild the monthly totals, then reads them back in one
 * query, where year 1 supplies LYDepreciation and year 2 the other amounts. CalcDepreciation reads
 * no data itself and works only from the figures the caller fills in from such a row.
 */
#include "accounts/DepreciationFigures.h"

#include "accounts/AccountsDataset.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "vb/Conversions.h"
#include "veyaccounts/CValuation.h"

namespace accounts {

void UpdateNomTotsMonthly(bool b1, bool b2, bool b3, bool b4, const QString &nominal, const vb::Variant &v1,
                          const vb::Variant &v2, const vb::Variant &v3, std::int32_t l1, std::int32_t l2,
                          std::int32_t l3, bool b5)
{
    const auto valuation = loadValuation();
    QString code = nominal;
    vb::Variant a = v1, b = v2, c = v3;
    valuation->UpdateNomTotsMonthlyTable(b1, b2, b3, b4, code, a, b, c, l1, l2, l3, b5);
}

dao::Recordset OpenAssetDepreciationRS(const QString &code)
{
    UpdateNomTotsMonthly(true, false, true, false, code.isEmpty() ? QStringLiteral("A*") : code);
    // Sums of a nominal's totals of one year and kinds, in whole amounts.
    auto total = [](const char *year, const char *kind) {
        return QStringLiteral("IFNULL((SELECT Sum(NomTotVal) FROM NomTotsMonthly T WHERE T.NomTotNom = N.Code "
                              "AND T.NomTotYearID = %1 AND T.NomTotType = '%2'), 0)")
            .arg(QLatin1String(year), QLatin1String(kind));
    };
    // The month is the first or last one held for that kind over all nominals, not just this one,
    // so a nominal with no row in that month gives 0.
    auto monthValue = [](const char *kind, const char *pick) {
        return QStringLiteral("IFNULL((SELECT NomTotVal FROM NomTotsMonthly T WHERE T.NomTotNom = N.Code "
                              "AND T.NomTotYearID = 2 AND T.NomTotType = '%1' AND T.NomTotMonth = (SELECT %2(NomTotMonth) "
                              "FROM NomTotsMonthly WHERE NomTotYearID = 2 AND NomTotType = '%1')), 0)")
            .arg(QLatin1String(kind), QLatin1String(pick));
    };
    // Added back to Closing to make NoDepClosing, so transfers posted by an earlier run do not
    // shrink the base: a closing value of 900 after 100 of depreciation still gives 1000.
    const QString depreciation = QStringLiteral("(%1 - %2)").arg(total("2", "L"), total("2", "G"));
    // Amounts are kept in ten-thousandths; the list gives them as plain numbers.
    QString sql =
        QStringLiteral("SELECT Code, NomDepType, NomDepRate, (%1 - %2) / 10000.0 AS LYDepreciation, "
                       "%3 / 10000.0 AS Opening, %4 / 10000.0 AS Additions, %5 / 10000.0 AS Disposals, "
                       "%6 / 10000.0 AS Depreciation, %7 / 10000.0 AS Closing, (%7 + %6) / 10000.0 AS NoDepClosing "
                       "FROM (SELECT NomType || NomNo AS Code, NomNo, NomDepType, NomDepRate FROM NominalCodes "
                       "WHERE NomType = 'A' AND IFNULL(NomDepType, '') NOT IN ('', 'NO')")
            .arg(total("1", "L"), total("1", "G"), monthValue("O", "Min"), total("2", "A"), total("2", "D"),
                 depreciation, monthValue("C", "Max"));
    dao::Params params;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND NomNo = ?");
        bool numeric = false;
        const std::int32_t number = code.mid(1).toInt(&numeric);
        // "A12" is looked up as the number 12. When the part after the first letter is not a whole
        // number it is bound as text.
        params.push_back(numeric ? vb::Variant(number) : vb::Variant(code.mid(1)));
    }
    sql += QStringLiteral(") N ORDER BY NomNo");
    return dataset("OpenAssetDepreciationRS").openRecordset(sql, dao::RecordsetType::Snapshot, params);
}

DepreciationCharge CalcDepreciation(std::int32_t periods, const AssetFigures &figures)
{
    DepreciationCharge charge;
    const double noDepClosing = figures.noDepClosing.toDouble();
    // Besides giving zero amounts, this keeps the divisions by rate and periods below from meeting
    // a zero.
    if (figures.rate == 0 || noDepClosing <= 0 || periods <= 0)
        return charge;
    double yearly = 0;
    if (figures.depType == QLatin1String("RB")) {
        // 1000 at a rate of 15 gives 150, and Fix drops any fraction.
        yearly = vb::Fix(noDepClosing / 100.0 * figures.rate);
    } else if (figures.depType == QLatin1String("SL")) {
        if (figures.opening.scaled == 0) {
            // A zero opening value marks the first year: 1000 at a rate of 4 gives 250.
            yearly = vb::Fix(noDepClosing / figures.rate);
        } else if (figures.additions.scaled != 0 || figures.disposals.scaled != 0) {
            charge.notCalculated = true;
        } else {
            const double lastYear = figures.lyDepreciation.toDouble();
            // Last year's 250 is repeated while enough value is left. With 200 left, 200 - 250 is
            // below 1, so the whole 200 is charged. With 250.5 left the odd 0.5 is taken along as
            // well.
            yearly = noDepClosing - lastYear < 1 ? noDepClosing : lastYear;
        }
    } else {
        app::AppMsgBox(QStringLiteral("unhandled Depreciation Type!"), 0, QString());
    }
    // A nominal flagged as not calculated also leaves here, with both amounts zero.
    if (yearly == 0)
        return charge;
    const double perPeriod = vb::Fix(yearly / periods);
    charge.perPeriod = vb::Currency::fromDouble(perPeriod);
    // The last period takes what rounding down left over: 150 over 12 periods is 12 eleven times,
    // then 150 - 132 = 18.
    charge.lastPeriod = vb::Currency::fromDouble(yearly - perPeriod * (periods - 1));
    return charge;
}

} // namespace accounts
