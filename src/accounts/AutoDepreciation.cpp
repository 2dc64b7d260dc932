/*
 * Works out the depreciation of each asset nominal and brings its transfers in the Invoice table
 * into line with it. AutoDepreciation takes the lock, reads the settings and period dates into a
 * Run, and passes that to depreciateAsset for each row of OpenAssetDepreciationRS. There, existing
 * transfers are reused in InvID order, missing ones added, and surplus ones zeroed or marked.
 * Marked rows are deleted only after the last asset. The code treats a transfer as two Invoice
 * rows with consecutive InvIDs, and its walk in steps of two rests on that.
 */
#include "accounts/AutoDepreciation.h"

#include "accounts/AccountsDataset.h"
#include "accounts/DepreciationFigures.h"
#include "accounts/Transfers.h"
#include "appcore/Messages.h"
#include "appcore/TextHelpers.h"
#include "dao/Database.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

#include <set>
#include <vector>

namespace accounts {

namespace {

// One Invoice row of a transfer. In the list from existingHalves the even positions are taken as
// the lower InvID of each pair.
struct ExistingHalf {
    std::int32_t invId;
    vb::Date date;
};

// What the assets of one run share. The dates and counts are fixed before the first asset, while
// deletions and notCalculated build up from asset to asset.
struct Run {
    // True posts the charge to date as a single transfer, false one transfer per period.
    bool cumulative = false;
    vb::Date runDate;
    QString depNominal;
    std::vector<vb::Date> periods; // position 1 (the latest) first
    std::int32_t nPeriods = 0;
    std::int32_t kElapsed = 0;
    // Holds single InvIDs, so both halves of a pair are entered separately.
    std::set<std::int32_t> deletions;
    QStringList notCalculated;
};

std::vector<ExistingHalf> existingHalves(const QString &nominal)
{
    // The rows are copied out before anything is written, so rewriting pairs does not disturb the
    // recordset being walked.
    dao::Recordset rs = OpenDepreciationTransfers(nominal);
    std::vector<ExistingHalf> halves;
    for (; !rs.eof(); rs.moveNext())
        halves.push_back({rs.value(QStringLiteral("InvID")).toLong(), rs.value(QStringLiteral("InvDate")).toDate()});
    return halves;
}

// Rewrites the pair numbered from invId; False when it is not exactly two rows. Both halves are
// signed as a new pair's would be.
bool rewritePair(std::int32_t invId, const vb::Date &date, double amount, const QString &depNominal)
{
    dao::Recordset pair = dataset("AutoDepreciation")
                              .openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvID IN (?, ?) ORDER BY InvID"),
                                             dao::RecordsetType::Dynaset, {invId, invId + 1});
    if (pair.recordCount() != 2)
        return false;
    pair.moveFirst();
    // The lower InvID is taken as the asset's half and keeps its nominal. The second half is given
    // depNominal, so a changed CFDepNom reaches older transfers too.
    const QString assetNominal = pair.value(QStringLiteral("InvNom")).toString();
    pair.edit();
    pair.setValue(QStringLiteral("InvDate"), date);
    pair.setValue(QStringLiteral("InvNet"), vb::Currency::fromDouble(app::GetTransferSign(assetNominal, depNominal) * amount));
    pair.update();
    pair.moveNext();
    pair.edit();
    pair.setValue(QStringLiteral("InvDate"), date);
    pair.setValue(QStringLiteral("InvNet"), vb::Currency::fromDouble(app::GetTransferSign(depNominal, assetNominal) * amount));
    pair.setValue(QStringLiteral("InvNom"), depNominal);
    pair.update();
    return true;
}

void addTransfer(const QString &code, const vb::Date &date, double amount, const QString &depNominal)
{
    // This comes first because the transfer below takes its number from g_lngNextACCHash.
    pf().GetNextACCHash();
    TransferArray transfer{g().g_lngNextACCHash, std::int32_t(0), date, QStringLiteral("AutoDep"), code, QString(),
                           depNominal, QString(), QStringLiteral("Auto Depreciation"), vb::Currency::fromDouble(amount)};
    TransferIds ids;
    AddNewTransfer(transfer, false, false, ids, QStringLiteral("L"), true);
}

AssetFigures figuresOf(const dao::Recordset &asset)
{
    // A Null amount counts as 0. A Null rate also becomes 0, which CalcDepreciation answers with
    // no charge.
    auto amount = [&asset](const char *column) {
        const vb::Variant value = asset.value(QString::fromLatin1(column));
        return value.isNull() ? vb::Currency{} : vb::Currency::fromDouble(value.toDouble());
    };
    AssetFigures figures;
    figures.lyDepreciation = amount("LYDepreciation");
    figures.opening = amount("Opening");
    figures.additions = amount("Additions");
    figures.disposals = amount("Disposals");
    figures.noDepClosing = amount("NoDepClosing");
    figures.depType = pf().NoNull(asset.value(QStringLiteral("NomDepType")));
    const vb::Variant rate = asset.value(QStringLiteral("NomDepRate"));
    figures.rate = rate.isNull() ? 0.0f : static_cast<float>(rate.toDouble());
    return figures;
}

void depreciateAsset(Run &run, const dao::Recordset &asset)
{
    // Checked per asset, so a blank nominal raises only when there is something to depreciate, and
    // before any transfer is written.
    if (run.depNominal.trimmed().isEmpty())
        throw vb::VbError(55555, QStringLiteral("Auto Depreciation Calculation"),
                          QStringLiteral("The 'Auto Depreciation' function tried to run with the depreciation nominal "
                                         "set to 'blank' Set the Depreciation nominal to fix this problem"));
    const QString code = asset.value(QStringLiteral("Code")).toString();
    // A copy, because dates are popped off as they are used and the next asset needs the full
    // list.
    std::vector<vb::Date> periods = run.periods;
    const std::int32_t n = static_cast<std::int32_t>(periods.size());
    const DepreciationCharge charge = CalcDepreciation(run.cumulative ? run.nPeriods : n, figuresOf(asset));
    // A code listed here still goes through the loops below with zero amounts, so its earlier
    // transfers are set to zero and not left standing.
    if (charge.notCalculated)
        run.notCalculated << code;
    const double perPeriod = charge.perPeriod.toDouble();
    const double lastPeriod = charge.lastPeriod.toDouble();
    const std::vector<ExistingHalf> existing = existingHalves(code);
    size_t i = 0;
    // Goes from the oldest date, at the end of the list, to the latest at position 1, so
    // periods.back() is the next unused date. Without cumulative it stops at the first date in a
    // month after the run date, and that date stays in the list for the surplus loop.
    for (std::int32_t m = n; m >= 1; --m) {
        const vb::Date d = periods.at(static_cast<size_t>(m - 1));
        if (!run.cumulative && vb::DateDiff(QStringLiteral("m"), run.runDate, d) > 0)
            break;
        // With 1000 a year over 12 periods, perPeriod is 83 and lastPeriod 87. Cumulative posts 2
        // * 83 + 83 = 249 after 3 periods and 11 * 83 + 87 = 1000 after all 12. Otherwise each
        // date gets 83 and the latest, m == 1, gets 87.
        const double amount =
            run.cumulative ? (run.kElapsed >= 1 ? (run.kElapsed - 1) * perPeriod : 0.0) +
                                 (run.kElapsed == run.nPeriods ? lastPeriod : perPeriod)
                           : (m == 1 ? lastPeriod : perPeriod);
        if (i < existing.size()) {
            if (!rewritePair(existing[i].invId, d, amount, run.depNominal))
                app::AppMsgBox(QStringLiteral("Transfer did not have 2 parts "), 0, QStringLiteral("Main Process"));
        } else {
            addTransfer(code, d, amount, run.depNominal);
        }
        periods.pop_back();
        i += 2;
        if (run.cumulative)
            break;
    }
    // Handles the pairs not reused above. With 12 monthly dates, a run date in the third month and
    // five existing pairs, the first three are revalued and the other two become 0 on the fourth
    // and fifth dates. A pair dated after the year end, or one with no date left, is marked for
    // deletion.
    for (; i < existing.size(); i += 2) {
        if (existing[i].date.serial > g().g_dtmThisYE.serial || periods.empty()) {
            run.deletions.insert(existing[i].invId);
            if (i + 1 < existing.size())
                run.deletions.insert(existing[i + 1].invId);
        } else if (!rewritePair(existing[i].invId, periods.back(), 0.0, run.depNominal)) {
            app::AppMsgBox(QStringLiteral("Transfer did not have 2 parts"), 0, QStringLiteral("Clean up Process"));
        }
        if (!periods.empty())
            periods.pop_back();
    }
}

// Takes the CONTROL lock for the run unless the caller holds it; releases it however the run ends.
class RunLock {
public:
    explicit RunLock(bool lockHeld) : m_take(!lockHeld) {}
    bool acquire()
    {
        // When the caller holds the lock already, this succeeds without calling LockControl.
        m_taken = !m_take || pf().LockControl(QStringLiteral("Recalculate Depreciation"), QString());
        return m_taken;
    }
    ~RunLock()
    {
        // Only a lock taken here is given back: the caller's own stays in place, and a refused one
        // is not released.
        if (m_take && m_taken)
            pf().UnlockControl();
    }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    bool m_take;
    bool m_taken = false;
};

} // namespace

dao::Recordset OpenDepreciationTransfers(const QString &nominal)
{
    // A row is picked when it or its partner names the nominal. An 'F' row's partner has the next
    // InvID and a 'T' row's the one before, so rows 10 ('F') and 11 ('T') are both found whichever
    // holds the nominal, provided each meets the other conditions.
    return dataset("OpenDepreciationTransfers")
        .openRecordset(QStringLiteral("SELECT I.* FROM Invoice I LEFT JOIN Invoice O ON O.InvID = "
                                      "CASE WHEN I.InvType = 'F' THEN I.InvID + 1 ELSE I.InvID - 1 END "
                                      "WHERE I.InvType IN ('F', 'T') AND I.InvVatClaim = -5 AND I.InvPRCreated = 'L' "
                                      "AND (I.InvNom = ? OR O.InvNom = ?) AND I.InvDate > ? ORDER BY I.InvID"),
                       dao::RecordsetType::Snapshot,
                       {nominal, nominal, vb::DateAdd(QStringLiteral("d"), 1, vb::DateValue(g().g_dtmLastYE))});
}

void AutoDepreciation(const QString &nominal, bool lockHeld, const std::optional<vb::Date> &runDate,
                      QString &notCalculated)
{
    Run run;
    run.cumulative = !vb::CBool(pf().GetCFField(QStringLiteral("CFDepMonthly")));
    RunLock lock(lockHeld);
    if (!lock.acquire()) {
        app::AppMsgBox(QStringLiteral("Auto Depreciation can not be run at this time"), 64,
                       g().g_strProgName + QStringLiteral(" - Auto Depreciation"));
        // On this path notCalculated keeps whatever the caller had in it.
        return;
    }
    run.runDate = runDate ? *runDate : g().g_dtmToday;
    run.depNominal = pf().NoNull(pf().GetCFField(QStringLiteral("CFDepNom")));
    pf().CalcDepDates(run.periods, run.nPeriods, run.cumulative, run.runDate, run.kElapsed);
    dao::Recordset assets = OpenAssetDepreciationRS(nominal);
    for (; !assets.eof(); assets.moveNext())
        depreciateAsset(run, assets);
    assets.close();
    dao::Database &db = dataset("AutoDepreciation");
    // Payments go before the invoice row they point to through PayInvID.
    for (const std::int32_t invId : run.deletions) {
        db.execute(QStringLiteral("DELETE FROM Payments WHERE PayInvID = ?"), {invId});
        db.execute(QStringLiteral("DELETE FROM Invoice WHERE InvID = ?"), {invId});
    }
    notCalculated = run.notCalculated.join(QLatin1Char(','));
}

void WarnDepreciationNotCalculated(const QString &nominal, const QString &notCalculated)
{
    if (notCalculated.isEmpty())
        return;
    app::AppMsgBox(QStringLiteral("WARNING - Zarvo can no longer automatically calculate simple straight\r"
                                  "line depreciation for %1 as it appears that you are not using this\r"
                                  "account as a single item asset.\r\r"
                                  "All depreciation must be manually entered at the end of the year.")
                       .arg(nominal),
                   48, g().g_strProgName);
}

} // namespace accounts
