/*
 * Posts a transfer between two nominals as two Invoice rows, adding a payment for a side whose
 * nominal starts with B or C. AddNewTransfer takes two numbers from the CONTROL counter, writes
 * both halves through addHalf and raises the counter in one transaction. After the commit come the
 * notice about a changed number and the depreciation of asset nominals, those starting with A. The
 * caller's array and ids carry the numbers back.
 */
#include "accounts/Transfers.h"

#include "accounts/AccountsDataset.h"
#include "accounts/AutoDepreciation.h"
#include "appcore/Messages.h"
#include "appcore/TextHelpers.h"
#include "dao/Database.h"
#include "dao/Transaction.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/PublicFunctions.h"

namespace accounts {

namespace {

const QString kTransferSource = QStringLiteral("Add New Tranfer");

// Element numbers count from 1. AddNewTransfer checks for ten elements before the first call.
vb::Variant element(const TransferArray &transfer, int n) { return transfer.at(static_cast<size_t>(n - 1)); }

// One side of the transfer. The two halves hold the same pair of nominals in swapped order;
// otherNominal serves to work out the sign of the amount.
struct Half {
    std::int32_t invId;
    QString type;
    QString nominal;
    QString otherNominal;
    vb::Variant payRef;
    bool fromSide;
};

// Adds one half and, for a bank or cash nominal, its payment; gives the payment's id.
std::optional<std::int32_t> addHalf(dao::Database &db, const TransferArray &transfer, const Half &half,
                                    bool reconciled, const QString &prCreated, bool autoDep)
{
    // The sign depends on the order of the nominals and the array amount is shared: if the sign is
    // -1, an amount of 250 is stored as -250 in the Invoice row and in its payment.
    const double amount = app::GetTransferSign(half.nominal, half.otherNominal) * element(transfer, 10).toDouble();
    dao::Recordset line = db.openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvID = -1"));
    line.addNew();
    line.setValue(QStringLiteral("InvID"), half.invId);
    line.setValue(QStringLiteral("InvNAID"), std::int32_t(0));
    line.setValue(QStringLiteral("InvDate"), element(transfer, 3));
    line.setValue(QStringLiteral("InvRef"), element(transfer, 4));
    line.setValue(QStringLiteral("InvNom"), half.nominal);
    line.setValue(QStringLiteral("InvType"), half.type);
    line.setValue(QStringLiteral("InvDesc"), element(transfer, 9));
    line.setValue(QStringLiteral("InvNet"), vb::Currency::fromDouble(amount));
    line.setValue(QStringLiteral("InvVatRate"), QStringLiteral("VO"));
    // autoDep takes precedence: -5 is stored even when reconciled is also set, then -2 for
    // reconciled alone, otherwise 0.
    line.setValue(QStringLiteral("InvVATClaim"), std::int32_t(autoDep ? -5 : reconciled ? -2 : 0));
    line.setValue(QStringLiteral("InvPaidInd"), QStringLiteral("F"));
    line.setValue(QStringLiteral("InvPRCreated"), prCreated);
    giveNeutralValues(line, QStringLiteral("Inv"));
    line.update();
    // Letter case does not matter. Other nominals, and an empty one, keep their Invoice row but
    // get no payment and return no id.
    const QString kind = half.nominal.left(1).toUpper();
    if (kind != QLatin1String("B") && kind != QLatin1String("C"))
        return std::nullopt;
    const bool bank = kind == QLatin1String("B");
    dao::Recordset payment = db.openRecordset(QStringLiteral("SELECT * FROM Payments WHERE PayID = -1"));
    payment.addNew();
    payment.setValue(QStringLiteral("PayInvID"), half.invId);
    payment.setValue(QStringLiteral("PayNom"), half.nominal);
    payment.setValue(QStringLiteral("PayDate"), element(transfer, 3));
    payment.setValue(QStringLiteral("PayAmnt"), vb::Currency::fromDouble(amount));
    // The caller's reference is used for a bank side alone; a cash side gets "P0" when reconciled
    // and "CASH" otherwise.
    payment.setValue(QStringLiteral("PayRef"), bank ? half.payRef
                                                    : vb::Variant(reconciled ? QStringLiteral("P0") : QStringLiteral("CASH")));
    // The from side of a bank transfer stays 0 even when reconciled is set. A bank to side and
    // either cash side take 1 when reconciled, else 0.
    payment.setValue(QStringLiteral("PayBRec"), std::int16_t(bank && half.fromSide ? 0 : reconciled ? 1 : 0));
    giveNeutralValues(payment, QStringLiteral("Pay"));
    payment.update();
    // PayID is not set by this function, so it is read from the saved row after moving to it.
    payment.setBookmark(payment.lastModified());
    return payment.value(QStringLiteral("PayID")).toLong();
}

// Recalculates the depreciation of an asset side dated in the current year, or in the year
// before for a straight-line one, and warns when it could not be worked out.
void recalculateAssetSide(const QString &nominal, const vb::Date &date)
{
    if (!nominal.startsWith(QLatin1Char('A'), Qt::CaseInsensitive))
        return;
    const std::int32_t year = pf().YearDateOrdinal(date);
    // The depreciation type is looked up just for year -1, where "SL" is required. Year 0 passes
    // for any type; -2 or 1 returns without a calculation.
    if (year != 0 && !(year == -1 && pf().NoNull(pf().GetNominalField(nominal, QStringLiteral("NomDepType"))) ==
                                          QLatin1String("SL")))
        return;
    QString notCalculated;
    AutoDepreciation(nominal, true, std::nullopt, notCalculated);
    WarnDepreciationNotCalculated(nominal, notCalculated);
}

} // namespace

bool AddNewTransfer(TransferArray &transfer, bool reconciled, bool quiet, TransferIds &ids,
                    const QString &prCreated, bool autoDep)
{
    try {
        if (transfer.size() < 10)
            vb::raiseStandard(vb::err::SubscriptRange, kTransferSource);
        dao::Database &db = dataset("AddNewTransfer");
        const QString from = element(transfer, 5).toString();
        const QString to = element(transfer, 7).toString();
        bool renumbered = false;
        {
            // The block ends the transaction before any message is shown or depreciation worked
            // out.
            dao::Transaction pair(db);
            // An Invoice row numbered 0 stops the transfer before a number is taken.
            if (db.scalar(QStringLiteral("SELECT Count(*) FROM Invoice WHERE InvID = 0")).toLong() > 0)
                throw vb::VbError(20050, kTransferSource, QStringLiteral("Errors Found in Invoice File"));
            dao::Recordset control = controlRow();
            const PendingEditGuard cancelOnError(control);
            control.edit();
            const std::int32_t next = control.value(QStringLiteral("CFNextInv")).toLong();
            // Compares the number the caller proposed with the counter, before element 1 is
            // overwritten. A difference leads to the notice below.
            renumbered = element(transfer, 1).toDouble() != next;
            transfer[0] = next;
            // Set before the commit, so the number stands for saved rows only when the function
            // returns True.
            ids.invId = next;
            // With the counter at 500, this half is 500 "F", the next is 501 "T" with the nominals
            // swapped, and the counter becomes 502.
            if (const auto payId = addHalf(db, transfer, {next, QStringLiteral("F"), from, to, element(transfer, 6), true},
                                           reconciled, prCreated, autoDep))
                ids.fromPayId = *payId;
            if (const auto payId = addHalf(db, transfer, {next + 1, QStringLiteral("T"), to, from, element(transfer, 8), false},
                                           reconciled, prCreated, autoDep))
                ids.toPayId = *payId;
            control.setValue(QStringLiteral("CFNextInv"), next + 2);
            control.update();
            pair.commit();
            // Follows the commit so that the shared next number does not run ahead of a counter
            // that was rolled back.
            g().g_lngNextACCHash = next + 2;
        }
        if (!reconciled && renumbered && !quiet)
            g().g_strMsgBoxResponse = QString::number(
                app::AppMsgBox(QStringLiteral("Another user has saved data - Your Transfer has been updated to #No %1")
                                   .arg(ids.invId),
                               64, g().g_strProgName));
        // Either side being an asset is enough to enter; recalculateAssetSide then passes over a
        // side that is not one.
        if (!autoDep && g().g_blnAutoDepreciate &&
            (from.startsWith(QLatin1Char('A'), Qt::CaseInsensitive) || to.startsWith(QLatin1Char('A'), Qt::CaseInsensitive))) {
            const vb::Date date = element(transfer, 3).toDate();
            recalculateAssetSide(from, date);
            recalculateAssetSide(to, date);
        }
        return true;
    } catch (const vb::VbError &error) {
        if (quiet)
            return false;
        // No return follows, because ShowFatalDBError ends the program.
        app::ShowFatalDBError(error);
    }
}

} // namespace accounts
