/*
 * Inserts units of measure and stock items whose keys come from counters in the CONTROL row. Both
 * inserts follow one pattern: open a transaction, read the counter, save the new row under that
 * number, raise the counter by one and commit. Number and counter have to change together, or the
 * next insert would meet a key already in use. A stock item arrives as a flat array whose
 * positions are matched to column lists, with a few values replaced on the way. Its optional side
 * row is written last, once the item's own transaction has been committed.
 */
#include "accounts/StockItems.h"

#include "accounts/AccountsDataset.h"
#include "accounts/StockValuation.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Transaction.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace accounts {

namespace {

// Columns of elements 3 to 33, in element order (element 2 is the key, drawn from CONTROL).
const QStringList kItemColumns = {
    QStringLiteral("DSStkFlag"),   QStringLiteral("DSQtyFlag"),      QStringLiteral("DSUserRef"),
    QStringLiteral("DSDesc"),      QStringLiteral("DSGroup"),        QStringLiteral("DSFixed"),
    QStringLiteral("DSLTypeUse"),  QStringLiteral("DSUseUoM"),       QStringLiteral("DSPurchUoM"),
    QStringLiteral("DSUoMConv"),   QStringLiteral("DSActionDays"),   QStringLiteral("DSMilkQDays"),
    QStringLiteral("DSMeatQDays"), QStringLiteral("DSCost"),         QStringLiteral("DSUseQty"),
    QStringLiteral("DSYSDate"),    QStringLiteral("DSYSStkQty"),     QStringLiteral("DSYSStkValue"),
    QStringLiteral("DSAddInfo1"),  QStringLiteral("DSAddInfo2"),     QStringLiteral("DSAddInfo3"),
    QStringLiteral("DSFepaFlag"),  QStringLiteral("DSASV"),          QStringLiteral("DSLerapsMaxDose"),
    QStringLiteral("DSLerapsRating"), QStringLiteral("DSBNoFlag"),   QStringLiteral("DSTradNom"),
    QStringLiteral("DSRetailPrice"), QStringLiteral("DSDiscount"),   QStringLiteral("DSCC"),
    QStringLiteral("DSAvPDate")};
// Columns of elements 34 to 40, each written only when the array reaches it.
const QStringList kOptionalColumns = {QStringLiteral("DSChkInterval"), QStringLiteral("DSVetChkInterval"),
                                      QStringLiteral("DSWeightKg"),    QStringLiteral("DSMaxOrderQty"),
                                      QStringLiteral("DSVMNo"),        QStringLiteral("DSCostPrice"),
                                      QStringLiteral("DSOrganic")};
// In step with elements 2 to 8 of the side array: the position here is the element number less 2,
// so a name inserted in the middle would shift the later values into other columns.
const QStringList kSideColumns = {QStringLiteral("DSXRBABV"),     QStringLiteral("DSXRBCCMargin"),
                                  QStringLiteral("DSXRBWHMargin"), QStringLiteral("DSXRBDMargin"),
                                  QStringLiteral("DSXRBStatus"),  QStringLiteral("DSXRBVolMl"),
                                  QStringLiteral("DSXRBVolUoMDisp")};
// Serves both as the least size AddNewDSItem accepts and as the point after which the optional
// columns begin.
constexpr int kItemElements = 33;

bool isEmptyText(const vb::Variant &value) { return value.isString() && value.stringValue().isEmpty(); }

// Gives the value to store for one element. Two cases are replaced: empty text in either DSLeraps
// column becomes the number 0, and a DSAvPDate that is not a date becomes the date the valuation
// gives for the stock type.
vb::Variant elementValue(const DSItemArray &values, int element, const QString &column, const QString &stockType)
{
    const vb::Variant &value = values.at(static_cast<size_t>(element - 1));
    if ((column == QLatin1String("DSLerapsMaxDose") || column == QLatin1String("DSLerapsRating")) && isEmptyText(value))
        return std::int32_t(0);
    if (column == QLatin1String("DSAvPDate") && !vb::IsDate(value))
        return GetAveragePriceDate(stockType, 0);
    return value;
}

// Reads the interval and the description back from the row being added, so both must have been set
// on it before the call. A Null, zero or negative interval shows nothing.
void showIntervalNotice(const dao::Recordset &item, const QString &column, const QString &heading, const QString &kind)
{
    const vb::Variant interval = item.value(column);
    if (interval.isNull() || interval.toDouble() <= 0)
        return;
    app::AppMsgBox(QStringLiteral("%1[BREAK][BREAK]Any new '%2' events recorded will trigger a %3 reminder if relevant.")
                       .arg(heading, item.value(QStringLiteral("DSDesc")).toString().trimmed(), kind),
                   64, g().g_strProgName);
}

} // namespace

bool AddNewUoM(dao::Recordset &units, const QString &code, std::int32_t &newNumber, bool quiet)
{
    dao::Database &db = dataset("AddNewUoM");
    try {
        dao::Transaction both(db);
        dao::Recordset control = controlRow();
        // The guards stand before the edits they cover and, being declared last, are destroyed
        // before the recordsets and the transaction.
        const PendingEditGuard cancelControl(control);
        const PendingEditGuard cancelUnit(units);
        control.edit();
        units.addNew();
        newNumber = control.value(QStringLiteral("CFNextUoMNo")).toLong();
        units.setValue(QStringLiteral("UoMNo"), newNumber);
        const int size = units.field(units.fieldIndex(QStringLiteral("UoMCode"))).size;
        // Cutting comes before trimming, so leading blanks use up the size: with a size of 4, "
        // ABCD" is cut to "  AB" and stored as "AB". A size of 0 means no cut.
        units.setValue(QStringLiteral("UoMCode"), (size > 0 ? code.left(size) : code).trimmed());
        units.update();
        // The unit is already written inside the transaction here, so a counter that fails needs
        // the rollback before the requery. The rethrown error then reaches the outer handler,
        // which turns a VbError into False.
        try {
            control.setValue(QStringLiteral("CFNextUoMNo"), newNumber + 1);
            control.update();
        } catch (...) {
            both.rollback();
            units.requery(); // drop the unit the rollback took back
            throw;
        }
        both.commit();
        return true;
    } catch (const vb::VbError &error) {
        if (!quiet)
            app::AppMsgBox(error.number() == dao::err::DuplicateKey
                               ? QStringLiteral("Unit of Measure already exists!")
                               : QStringLiteral("An Error occurred whilst adding your Unit of Measure"),
                           64, g().g_strProgName);
        return false;
    }
}

std::int32_t AddNewDSItem(const DSItemArray &values, const DSXRBItemArray &side)
{
    std::int32_t newId = 0;
    try {
        // A shorter array is refused before anything is opened. Elements past 40 are not an error;
        // the optional loop stops before them.
        if (values.size() < kItemElements)
            vb::raiseStandard(vb::err::SubscriptRange);
        dao::Database &db = dataset("AddNewDSItem");
        dao::Transaction both(db);
        dao::Recordset control = controlRow();
        const PendingEditGuard cancelControl(control);
        // Opened on a key of -1 to get the columns for adding without reading existing items.
        dao::Recordset item = db.openRecordset(QStringLiteral("SELECT * FROM Deadstock WHERE DSIDNo = -1"));
        item.addNew();
        const QString stockType = values.at(0).toString();
        item.setValue(QStringLiteral("DSIDType"), values.at(0));
        item.setValue(QStringLiteral("DSIDNo"), control.value(QStringLiteral("CFNextStockID")));
        // Element 3 goes to the first column and element 33 to the thirty-first, DSAvPDate.
        // Element 2 is skipped because the key comes from the counter, not from the caller.
        for (int element = 3; element <= kItemElements; ++element) {
            const QString &column = kItemColumns.at(element - 3);
            item.setValue(column, elementValue(values, element, column, stockType));
        }
        // Stops at the end of the array or of the column list, whichever comes first: an array of
        // 35 elements sets DSChkInterval and DSVetChkInterval and leaves the other five to
        // giveNeutralValues.
        for (int element = kItemElements + 1; element <= static_cast<int>(values.size()) &&
                                              element - kItemElements <= kOptionalColumns.size();
             ++element) {
            item.setValue(kOptionalColumns.at(element - kItemElements - 1), values.at(static_cast<size_t>(element - 1)));
            if (element == 34)
                showIntervalNotice(item, kOptionalColumns.at(0), QStringLiteral("Follow up reminder activated."),
                                   QStringLiteral("follow up"));
            else if (element == 35)
                showIntervalNotice(item, kOptionalColumns.at(1), QStringLiteral("Vet action required activated."),
                                   QStringLiteral("vet action"));
        }
        giveNeutralValues(item);
        item.update();
        control.edit();
        control.setValue(QStringLiteral("CFNextStockID"), control.value(QStringLiteral("CFNextStockID")).toLong() + 1);
        control.update();
        // After the update the added row is not yet the current one, so the recordset is moved to
        // it before its number is read.
        item.setBookmark(item.lastModified());
        newId = item.value(QStringLiteral("DSIDNo")).toLong();
        both.commit();
        item.close();
    } catch (const vb::VbError &error) {
        throw error.chained(QStringLiteral("AddNewDSItem"));
    }
    // Runs outside the transaction above: if the side row fails, the error goes to the caller
    // while the item and the raised counter stay saved.
    if (!side.empty())
        AddNewDSXRBItem(side, newId);
    return newId;
}

std::int32_t AddNewDSXRBItem(const DSXRBItemArray &side, std::int32_t dsidNo)
{
    try {
        // Element 1 must be present to keep the positions right but is not read; the key is taken
        // from dsidNo.
        if (side.size() < 8)
            vb::raiseStandard(vb::err::SubscriptRange);
        dao::Recordset row = dataset("AddNewDSXRBItem")
                                 .openRecordset(QStringLiteral("SELECT * FROM DSXRB WHERE DSXRBDSID = -1"));
        row.addNew();
        row.setValue(QStringLiteral("DSXRBDSID"), dsidNo);
        for (int element = 2; element <= 8; ++element)
            row.setValue(kSideColumns.at(element - 2), side.at(static_cast<size_t>(element - 1)));
        giveNeutralValues(row);
        row.update();
        row.close();
    } catch (const vb::VbError &error) {
        throw error.chained(QStringLiteral("AddNewDSXRBItem"));
    }
    return dsidNo;
}

} // namespace accounts
