/*
 * Keeps the Usage profit row in step with a saved invoice line and works out what an animal or
 * field made when it was sold. AAPRofitRec adds, amends or deletes the row, and small writers fill
 * its stock, profit and asset columns. For animals and fields it relies on ULSProfit, which reads
 * the line again, pairs the sale with its purchase and writes the value. The two meet in the saved
 * row, where UseLSID holds the stock id and UseLSSize the sale's InvID, so the row must be saved
 * before it is valued. Values are cost less proceeds, so a gain is negative.
 */
#include "accounts/ProfitRecords.h"

#include "accounts/AccountsDataset.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/BlankValues.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <algorithm>
#include <cmath>

namespace accounts {

namespace {

const QString kAddSource = QStringLiteral("AAPRofitRec");
const QString kValueSource = QStringLiteral("ULSProfit");

using vb::blank::text;

// Strictly later: a date on the last year end itself belongs to the closed year, and a null or
// empty date counts as closed too.
bool laterThanLastYearEnd(const vb::Variant &date)
{
    return !date.isNull() && !date.isEmpty() && date.toDate().serial > g().g_dtmLastYE.serial;
}

// An absent cost centre, an empty text and 0 all write none.
bool given(const vb::Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return false;
    if (value.isString())
        return !value.stringValue().isEmpty();
    return value.toDouble() != 0;
}

// Sales and purchases of animals, fields and revenue items take a profit record; other stock
// items only a sale of a positive quantity or a purchase of a negative one.
bool takesProfitRecord(const QString &stockType, const QString &type, double qty)
{
    if (vb::Like(type, QStringLiteral("[!PS]")))
        return false;
    // The pattern matches two-character Z types other than ZR. For these a sale of 5 or a purchase
    // of -5 gives a record, a purchase of 5 or a sale of -5 does not, and a quantity of 0 gives
    // none either way.
    if (vb::Like(stockType, QStringLiteral("Z[!R]")) &&
        ((type == QLatin1String("P") && qty >= 0) || (type == QLatin1String("S") && qty <= 0)))
        return false;
    return true;
}

// The stock item split over two pairs of type and id columns: one pair is filled, the other stays
// blank and 0.
struct StockColumns {
    QString lsType, dsType;
    std::int32_t lsid = 0, dsid = 0;
};

StockColumns stockColumns(const QString &stockType, std::int32_t stockId)
{
    if (stockType.startsWith(QLatin1Char('Z')))
        return {QString(), stockType, 0, stockId};
    return {stockType, QString(), stockId, 0};
}

// Writes both pairs, so a row amended from one kind of stock to the other keeps nothing of the old
// item.
void writeStockColumns(dao::Recordset &use, const StockColumns &stock)
{
    use.setValue(QStringLiteral("UseLSIDType"), stock.lsType);
    use.setValue(QStringLiteral("UseLSID"), stock.lsid);
    use.setValue(QStringLiteral("UseDSIDType"), stock.dsType);
    use.setValue(QStringLiteral("UseDSID"), stock.dsid);
}

// The profit goes to the trading side for purchases and for an "E" profit nominal.
void writeProfitNominal(dao::Recordset &use, const QString &subType, const QString &profitNominal,
                        const vb::Variant &costCentre, bool clearOtherSide)
{
    // A sale with nominal "E100" goes to UseTradNom and UseCCNo, one with "B200" to UseNegTrad and
    // UseNegCC.
    const bool trading = subType == QLatin1String("P") || profitNominal.startsWith(QLatin1Char('E'));
    const QString cc = trading ? QStringLiteral("UseCCNo") : QStringLiteral("UseNegCC");
    const QString nominal = trading ? QStringLiteral("UseTradNom") : QStringLiteral("UseNegTrad");
    // An amended row may have had its profit on the other side and would otherwise carry both. A
    // new row has nothing to clear.
    if (clearOtherSide) {
        use.setValue(trading ? QStringLiteral("UseNegCC") : QStringLiteral("UseCCNo"), QString());
        use.setValue(trading ? QStringLiteral("UseNegTrad") : QStringLiteral("UseTradNom"), QString());
    }
    if (given(costCentre))
        use.setValue(cc, costCentre);
    use.setValue(nominal, profitNominal);
}

// Reads the stock type and subtype back from the row being written, so writeStockColumns and, on a
// new row, UseSubType must come first. The column not chosen is blanked, which leaves one asset
// nominal per row.
void writeAssetNominal(dao::Recordset &use, const vb::Variant &nominal)
{
    const bool asset = text(use[QStringLiteral("UseDSIDType")]) == QLatin1String("ZR") &&
                       text(use[QStringLiteral("UseSubType")]) == QLatin1String("P");
    use.setValue(asset ? QStringLiteral("UseAssetNom") : QStringLiteral("UseNegAsset"), nominal);
    use.setValue(asset ? QStringLiteral("UseNegAsset") : QStringLiteral("UseAssetNom"), QString());
}

// Turns the sign to fit cost less proceeds: a sale value of 500.00 is stored as -500.00.
vb::Currency negated(const vb::Variant &value) { return vb::Currency{-value.toCurrency().scaled}; }

// The line's shared-cost part rounded to cents, halves away from zero, as "0.00" reads back.
vb::Currency shareOf(double share, vb::Currency cost)
{
    // The scaled amount counts ten-thousandths, so dividing by 100 gives cents. For 100.01 at a
    // share of 0.5: 1000100 * 0.5 / 100 = 5000.5, rounded to 5001 cents, which is 50.01.
    const double cents = std::round(static_cast<double>(cost.scaled) * share / 100.0);
    return vb::Currency{static_cast<std::int64_t>(cents) * 100};
}

// Finds the saved row by stock id and sale id and returns it already in edit mode. The caller must
// finish with update, or its changes are lost.
dao::Recordset openProfitRecord(dao::Database &db, const vb::Variant &stockId, std::int32_t saleId)
{
    dao::Recordset use = db.openRecordset(
        QStringLiteral("SELECT * FROM Usage WHERE UseLSID = ? AND UseType = 'P' AND UseLSSize = ?"),
        dao::RecordsetType::Dynaset, {stockId, saleId});
    use.edit(); // no record: the engine's no-current-record error
    return use;
}

// An invoice line with the facts that decide how it is valued. It holds a purchase as well as a
// sale.
struct SaleLine {
    bool field = false;
    bool diary = false;
    dao::Recordset row;
};

SaleLine readLine(dao::Database &db, std::int32_t id, bool sale)
{
    SaleLine line;
    // The stock type comes from the line's nominal, not from the caller. Lines that are not fields
    // are joined to their 'M' movement, because valuing them matches on MoveLSID and MoveDate.
    const QString stockType =
        text(pf().GetNominalField(text(pf().GetInvField(id, QStringLiteral("InvNom"))), QStringLiteral("NomStkType")));
    line.field = stockType.startsWith(QLatin1Char('F'));
    line.diary = pf().IsAniTypeDiary(stockType);
    if (line.field)
        line.row = db.openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvID = ? AND JETLIKE(InvType, ?)"),
                                    dao::RecordsetType::Snapshot,
                                    {id, sale ? QStringLiteral("[S]") : QStringLiteral("[PR]")});
    else
        line.row = db.openRecordset(QStringLiteral("SELECT Invoice.*, Movements.MoveDate, Movements.MoveLSID "
                                                   "FROM Invoice INNER JOIN Movements ON Invoice.InvID = Movements.MoveInvID "
                                                   "WHERE Invoice.InvID = ? AND Movements.MoveType = 'M'"),
                                    dao::RecordsetType::Snapshot, {id});
    line.row.value(QStringLiteral("InvID")); // no line: the engine's no-current-record error
    return line;
}

void valueSale(dao::Database &db, std::int32_t saleId, const SaleLine &sale, bool force)
{
    const dao::Recordset &row = sale.row;
    const vb::Variant stockId = row[QStringLiteral("InvStkID")];
    // A field must have a purchase. An animal whose LSDeleteInd is "N" may lack one, and its cost
    // is taken as 0 even if one is found.
    const bool needsPurchase =
        sale.field || text(pf().GetLSField(stockId.toLong(), QStringLiteral("LSDeleteInd"))) != QLatin1String("N");
    double share = 1;
    dao::Recordset purchase;
    // Diary types are not matched to a purchase, and their UseValue stays as AAPRofitRec wrote it.
    if (!sale.diary) {
        if (sale.field) {
            // The purchase is looked up on the ancestor, so a field that has one bears only its
            // share by area: 10 of 40 gives 0.25. The share is capped at 1, and an ancestor area
            // of 0 gives 0 instead of a division by zero.
            const std::int32_t ancestor = pf().GetMostAncientDam(stockId.toLong());
            if (ancestor != stockId.toLong()) {
                const double ancestorArea = pf().GetLSField(ancestor, QStringLiteral("LSIACSArea")).toDouble();
                share = ancestorArea == 0
                            ? 0
                            : std::min(1.0, pf().GetLSField(stockId.toLong(), QStringLiteral("LSIACSArea")).toDouble() /
                                                ancestorArea);
            }
            purchase = db.openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvStkID = ? AND "
                                                       "JETLIKE(InvType, '[PR]') AND InvDate <= ? ORDER BY InvDate DESC LIMIT 1"),
                                        dao::RecordsetType::Snapshot, {ancestor, row[QStringLiteral("InvDate")]});
        } else {
            // Animals go by movement date, not invoice date, and a purchase moved on the day of
            // the sale still counts.
            purchase = db.openRecordset(
                QStringLiteral("SELECT Invoice.* FROM Movements INNER JOIN Invoice ON Invoice.InvID = Movements.MoveInvID "
                               "WHERE Movements.MoveType = 'M' AND Movements.MoveLSID = ? AND JETLIKE(Invoice.InvType, '[PR]') "
                               "AND Movements.MoveDate <= ? ORDER BY Movements.MoveDate DESC LIMIT 1"),
                dao::RecordsetType::Snapshot, {row[QStringLiteral("MoveLSID")], row[QStringLiteral("MoveDate")]});
        }
        if (purchase.eof() && needsPurchase)
            throw vb::VbError(22424, kValueSource, QStringLiteral("Cannot Locate Purchase Record of Ani/Field"));
    }
    dao::Recordset use = openProfitRecord(db, stockId, saleId);
    use.setValue(QStringLiteral("UseDate"), row[QStringLiteral("InvDate")]);
    use.setValue(QStringLiteral("UseQtyPerDay"), row[QStringLiteral("InvQty")]);
    // Date and quantity follow the line even in a closed year, but the value changes there only
    // with force. UseDate was set just above, so the test sees the sale's new date.
    if (!sale.diary && (force || laterThanLastYearEnd(use[QStringLiteral("UseDate")]))) {
        // The purchase is read only when needed, as the check above has then made sure it has a
        // row. A cost of 8000.00, a share of 0.25 and a sale of 2500.00 give 2000.00 - 2500.00 =
        // -500.00, a gain.
        const vb::Currency cost = needsPurchase ? purchase[QStringLiteral("InvNet")].toCurrency() : vb::Currency{};
        use.setValue(QStringLiteral("UseValue"),
                     vb::Currency{shareOf(share, cost).scaled - row[QStringLiteral("InvNet")].toCurrency().scaled});
    }
    use.update();
}

// Works from the purchase end: it finds the first sale that follows and values that sale's row.
// With no such sale there is nothing to value.
void valueNextSale(dao::Database &db, const SaleLine &purchase, bool force)
{
    const dao::Recordset &row = purchase.row;
    dao::Recordset sale;
    // A field's sale must be dated after the purchase, while an animal's movement may fall on the
    // same day.
    if (purchase.field)
        sale = db.openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE InvStkID = ? AND InvType = 'S' AND InvDate > ? "
                                               "ORDER BY InvDate ASC LIMIT 1"),
                                dao::RecordsetType::Snapshot, {row[QStringLiteral("InvStkID")], row[QStringLiteral("InvDate")]});
    else
        sale = db.openRecordset(
            QStringLiteral("SELECT Invoice.* FROM Movements INNER JOIN Invoice ON Invoice.InvID = Movements.MoveInvID "
                           "WHERE Movements.MoveType = 'M' AND Movements.MoveLSID = ? AND Invoice.InvType = 'S' "
                           "AND Movements.MoveDate >= ? ORDER BY Movements.MoveDate ASC LIMIT 1"),
            dao::RecordsetType::Snapshot, {row[QStringLiteral("MoveLSID")], row[QStringLiteral("MoveDate")]});
    if (sale.eof())
        return;
    // A sale found here without a profit row raises the error noted in openProfitRecord.
    dao::Recordset use = openProfitRecord(db, sale[QStringLiteral("InvStkID")], sale[QStringLiteral("InvID")].toLong());
    use.setValue(QStringLiteral("UseDate"), sale[QStringLiteral("InvDate")]);
    use.setValue(QStringLiteral("UseQtyPerDay"), sale[QStringLiteral("InvQty")]);
    if (force || laterThanLastYearEnd(use[QStringLiteral("UseDate")]))
        use.setValue(QStringLiteral("UseValue"), vb::Currency{row[QStringLiteral("InvNet")].toCurrency().scaled -
                                                              sale[QStringLiteral("InvNet")].toCurrency().scaled});
    use.update();
}

} // namespace

void ULSProfit(std::int32_t saleId, std::int32_t purchaseId, bool force)
{
    if (saleId == 0 && purchaseId == 0)
        throw vb::VbError(22423, kValueSource, QStringLiteral("Neither Sale or Purchase ID's Suplied"));
    dao::Database &db = dataset("ULSProfit");
    const bool sale = saleId != 0;
    const SaleLine line = readLine(db, sale ? saleId : purchaseId, sale);
    if (sale)
        valueSale(db, saleId, line, force);
    else if (!line.diary)
        valueNextSale(db, line, force);
}

void AAPRofitRec(std::int32_t rowId, InvoiceLineArray line, const QString &stockType, const QString &profitNominal,
                 bool recalculate, const vb::Variant &costCentre, const vb::Variant &saleValue)
{
    const vb::Variant stockId = line.valueOr(inv::InvStkID);
    if (stockId.isEmpty() || stockId.isNull() || (stockId.isString() && stockId.stringValue().isEmpty()) ||
        stockId.toLong() == 0)
        throw vb::VbError(44301, kAddSource, QStringLiteral("Cannot do Profit on non Stocked Item"));
    const bool animalOrField = !stockType.startsWith(QLatin1Char('Z'));
    const bool diary = animalOrField && pf().IsAniTypeDiary(stockType);
    if (line[inv::InvLoc].isString() && line[inv::InvLoc].stringValue().isEmpty())
        line[inv::InvLoc] = std::int32_t(0);
    const QString type = text(line[inv::InvType]);
    const bool profit = takesProfitRecord(stockType, type, line[inv::InvQty].toDouble());
    const std::int32_t invId = line[inv::InvID].toLong();
    // Only diary types take the value handed in; other animals and fields get theirs from
    // ULSProfit.
    const bool withSaleValue = diary && !saleValue.isEmpty() && !saleValue.isNull();
    dao::Database &db = dataset("AAPRofitRec");
    const StockColumns stock = stockColumns(stockType, stockId.toLong());

    if (rowId == 0) {
        if (!profit)
            return;
        // A bought animal or field gets no row of its own but may change the value of a later
        // sale. force is false, so a sale in a closed year keeps its value.
        if (animalOrField && type == QLatin1String("P")) {
            ULSProfit(0, invId, false);
            return;
        }
        if (stockType.isEmpty())
            throw vb::VbError(44302, kAddSource, QStringLiteral("Cannot Add Profit with no ID Type"));
        if (profitNominal.isEmpty())
            throw vb::VbError(44303, kAddSource, QStringLiteral("Cannot Add Profit with no Profit Nominal"));
        dao::Recordset use = db.openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = -1"));
        use.addNew();
        writeStockColumns(use, stock);
        use.setValue(QStringLiteral("UseType"), QStringLiteral("P"));
        use.setValue(QStringLiteral("UseSubType"), type);
        use.setValue(QStringLiteral("UseDate"), line[inv::InvDate]);
        use.setValue(QStringLiteral("UseQtyPerDay"), line[inv::InvQty]);
        use.setValue(QStringLiteral("UseDays"), std::int32_t(1));
        if (withSaleValue)
            use.setValue(QStringLiteral("UseValue"), negated(saleValue));
        use.setValue(QStringLiteral("UseBatchNo"), line[inv::InvBatchNo]);
        writeAssetNominal(use, line[inv::InvNom]);
        writeProfitNominal(use, type, profitNominal, costCentre, false);
        use.setValue(QStringLiteral("UseDSLoc"), line[inv::InvLoc]);
        use.setValue(QStringLiteral("UseLSSize"), invId);
        vey::program().DAOFuncs->NoNullRecordLine(use);
        use.update();
        // Comes after update, since ULSProfit finds the row with a query of its own. force is true
        // so that a new sale is valued even when dated in a closed year.
        if (animalOrField)
            ULSProfit(invId, 0, true);
        return;
    }

    dao::Recordset use = db.openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"),
                                          dao::RecordsetType::Dynaset, {rowId});
    // An amended line may stop qualifying, such as a stock sale changed from 5 to -5, and its row
    // is then removed.
    if (!profit) {
        use.deleteRecord(); // no row: the engine's no-current-record error
        return;
    }
    // Without recalculate, a sale dated in a closed year keeps its old value. The year is judged
    // here, which is why ULSProfit is then called with force.
    const bool value = recalculate || laterThanLastYearEnd(line[inv::InvDate]);
    use.edit();
    writeStockColumns(use, stock);
    use.setValue(QStringLiteral("UseDate"), line[inv::InvDate]);
    use.setValue(QStringLiteral("UseQtyPerDay"), line[inv::InvQty]);
    if (withSaleValue)
        use.setValue(QStringLiteral("UseValue"), negated(saleValue));
    // The profit nominals of a closed year stay as they are. UseSubType is not rewritten on an
    // amend, so the side is chosen from the stored one.
    if (laterThanLastYearEnd(use[QStringLiteral("UseDate")]) && !profitNominal.isEmpty())
        writeProfitNominal(use, text(use[QStringLiteral("UseSubType")]), profitNominal, costCentre, true);
    use.setValue(QStringLiteral("UseBatchNo"), line[inv::InvBatchNo]);
    writeAssetNominal(use, line[inv::InvNom]);
    use.setValue(QStringLiteral("UseDSLoc"), line[inv::InvLoc]);
    use.setValue(QStringLiteral("UseLSSize"), invId);
    vey::program().DAOFuncs->NoNullRecordLine(use);
    use.update();
    if (animalOrField && value)
        ULSProfit(invId, 0, true);
}

} // namespace accounts
