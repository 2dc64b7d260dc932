/*
 * Posts one line of an invoice document as a single unit of work. The line array is checked first,
 * then numbered from the CONTROL counter and written to rsInvoice. The analysis row, payment,
 * stock follow-ups and next counter value come after that, then the document check, schedule flag
 * and depreciation. The steps share the current row of rsInvoice: writeLine leaves it on the new
 * row, and the stock follow-ups read the saved values there, not those in the array. Lower steps
 * report failure by throwing, and AddNewInvoiceLine is the one place that turns a VbError into the
 * fatal error display.
 */
#include "accounts/InvoiceLinePosting.h"

#include "accounts/AccountsDataset.h"
#include "accounts/AutoDepreciation.h"
#include "accounts/InvoiceChecker.h"
#include "accounts/ProfitRecords.h"
#include "accounts/StockValuation.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/RowReader.h"
#include "dao/Transaction.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <optional>
#include <utility>

namespace accounts {

namespace {

const QString kInvoiceLineSource = QStringLiteral("AddNewInvoiceLine");
// Interface-defined errors 8000 to 8002 above their base.
constexpr long kDatesRefused = -2147213504;    // 0x80041F40
constexpr long kNoPayments = -2147213503;      // 0x80041F41
constexpr long kVXWithBatchNo = -2147213502;   // 0x80041F42

using vb::blank::text;

// Decides in one place whether the line carries a payment, so the precheck, the lone-line test and
// the payment write agree. Spaces are trimmed before the comparison, so " NP " counts as no
// payment just as a blank does.
bool hasPayment(const InvoiceLineArray &line)
{
    const QString nominal = text(line.valueOr(inv::PayNom)).trimmed();
    return !nominal.isEmpty() && nominal != QLatin1String("NP");
}

// Cuts text to the column's declared size, so a 60-character description for a 50-character field
// keeps its first 50. A size of 0 or less is taken as no limit and the text passes whole.
QString cutToField(const dao::Recordset &rs, const QString &column, const vb::Variant &value)
{
    const int size = rs.field(rs.fieldIndex(column)).size;
    const QString s = text(value);
    return size > 0 ? s.left(size) : s;
}

// Runs before the transaction opens and before the counter is read, so a refusal here has written
// nothing and used up no number. It reads through valueOr because the array has not yet been
// brought to full size.
void checkBeforeWriting(const InvoiceLineArray &line, const dao::Recordset &rsPayments, bool noInvoiceCheck)
{
    QString reason;
    if (!pf().ValidInvoiceDates(line.valueOr(inv::InvStkID), line.valueOr(inv::InvType), line.valueOr(inv::InvDate),
                                line.valueOr(inv::InvOFDate), reason))
        throw vb::VbError(kDatesRefused, kInvoiceLineSource, reason);
    const QString type = text(line.valueOr(inv::InvType));
    // The pattern matches exactly one character other than P or S. A type "O" line with claim 0 is
    // refused, the same line with claim -1 passes, and P and S lines may hold either.
    if (line.valueOr(inv::InvVatClaim).toDouble() >= 0 && vb::Like(type, QStringLiteral("[!PS]")))
        throw vb::VbError(10021, QStringLiteral("Add Invoice Line"),
                          QStringLiteral("Invalid Vat Claim flag for Type '%1' Invoice").arg(type));
    // postLine relies on this test: the lone-line test, the payment write and the document check
    // all use rsPayments without asking again whether it is open.
    if ((!noInvoiceCheck || hasPayment(line)) && !rsPayments.isOpen())
        throw vb::VbError(kNoPayments, kInvoiceLineSource, QStringLiteral("rsPayments not Supplied"));
}

// rs holds the document's lines. loneLine: the new line will be the whole of a document without
// payments, and the document will be checked.
void writeLine(const InvoiceLineArray &line, dao::Recordset &rs, std::int32_t number, const QString &invPRCreated,
               bool loneLine)
{
    // Stands ahead of addNew so that it covers the whole edit, including the VX refusal below,
    // which throws when the new row is already half filled.
    const PendingEditGuard cancelOnError(rs);
    rs.addNew();
    rs.setValue(QStringLiteral("InvID"), number);
    rs.setValue(QStringLiteral("InvNAID"), line.valueOr(inv::InvNAID));
    rs.setValue(QStringLiteral("InvDate"), line.valueOr(inv::InvDate));
    rs.setValue(QStringLiteral("InvRef"), line.valueOr(inv::InvRef));
    rs.setValue(QStringLiteral("InvNom"), line.valueOr(inv::InvNom));
    // A blank cost centre is not assigned at all; the field keeps what addNew gave it until
    // NoNullRecordLine runs.
    if (!text(line.valueOr(inv::InvCC)).isEmpty())
        rs.setValue(QStringLiteral("InvCC"), line.valueOr(inv::InvCC));
    rs.setValue(QStringLiteral("InvType"), line.valueOr(inv::InvType));
    rs.setValue(QStringLiteral("InvDesc"), cutToField(rs, QStringLiteral("InvDesc"), line.valueOr(inv::InvDesc)));
    rs.setValue(QStringLiteral("InvNet"), line.valueOr(inv::InvNet));
    rs.setValue(QStringLiteral("InvVAT"), line.valueOr(inv::InvVAT));
    rs.setValue(QStringLiteral("InvVATRate"), line.valueOr(inv::InvVATRate));
    rs.setValue(QStringLiteral("InvStkID"), line.valueOr(inv::InvStkID));
    rs.setValue(QStringLiteral("InvLoc"), line.valueOr(inv::InvLoc));
    rs.setValue(QStringLiteral("InvBatchNo"), cutToField(rs, QStringLiteral("InvBatchNo"), line.valueOr(inv::InvBatchNo)));
    // A VX line keeps its VAT amount in InvBatchNo and has zero in InvVAT: with net 100 and VAT 20
    // the row holds InvBatchNo 20 and InvVAT 0. That takes over the batch field, which is why a
    // line with a batch number of its own is refused. The block must follow the ordinary writes of
    // both columns, or they would overwrite it.
    if (text(line.valueOr(inv::InvVATRate)).trimmed() == QLatin1String("VX")) {
        if (!text(line.valueOr(inv::InvBatchNo)).trimmed().isEmpty())
            throw vb::VbError(kVXWithBatchNo, kInvoiceLineSource, QStringLiteral("Cannot record VX rate with batch numbers"));
        rs.setValue(QStringLiteral("InvBatchNo"), line.valueOr(inv::InvVAT));
        rs.setValue(QStringLiteral("InvVAT"), vb::Currency{});
    }
    rs.setValue(QStringLiteral("InvOFDate"), line.valueOr(inv::InvOFDate));
    rs.setValue(QStringLiteral("InvExpDate"), line.valueOr(inv::InvExpDate));
    rs.setValue(QStringLiteral("InvVatClaim"), line.valueOr(inv::InvVatClaim));
    rs.setValue(QStringLiteral("InvQty"), line.valueOr(inv::InvQty));
    rs.setValue(QStringLiteral("InvDueDate"), line.valueOr(inv::InvDueDate));
    rs.setValue(QStringLiteral("InvPaidInd"), line.valueOr(inv::InvPaidInd));
    rs.setValue(QStringLiteral("InvSorDestID"), line.valueOr(inv::InvSorDestID));
    rs.setValue(QStringLiteral("InvPRCreated"), invPRCreated);
    // Comes after all values of the line are set and before the lone-line indicator, which reads
    // InvNet and InvVAT back from the row and so sees the amounts as they will be stored, VX
    // change included.
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    // The check writes its paid indicator to every line; a lone line is written with it at once,
    // so that the check finds the row as it would leave it and need not write it again.
    if (loneLine)
        rs.setValue(QStringLiteral("InvPaidInd"), LoneLineIndicator(rs[QStringLiteral("InvNet")], rs[QStringLiteral("InvVAT")]));
    rs.update();
    // The new row, which alone holds its number: the follow-ups read it.
    rs.setBookmark(rs.lastModified());
}

// Needs element InvID to hold the number already given by postLine, since that is what ties the
// payment to its invoice row.
void writePayment(const InvoiceLineArray &line, dao::Recordset &rs, const QString &payPRCreated)
{
    const PendingEditGuard cancelOnError(rs);
    rs.addNew();
    rs.setValue(QStringLiteral("PayInvID"), line[inv::InvID]);
    rs.setValue(QStringLiteral("PayNom"), line.valueOr(inv::PayNom));
    rs.setValue(QStringLiteral("PayDate"), line.valueOr(inv::PayDate));
    rs.setValue(QStringLiteral("PayAmnt"), line.valueOr(inv::PayAmnt));
    rs.setValue(QStringLiteral("PayRef"), line.valueOr(inv::PayRef));
    rs.setValue(QStringLiteral("PayBRec"), line.valueOr(inv::PayBRec));
    if (!payPRCreated.isEmpty())
        rs.setValue(QStringLiteral("PayPRCreated"), payPRCreated);
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
}

// The date that decides the valuation year: the line's second date, or its invoice date
// when it has none.
vb::Date stockDate(const InvoiceLineArray &line)
{
    const vb::Variant second = line.valueOr(inv::InvOFDate);
    return vb::IsDate(second) ? second.toDate() : line.valueOr(inv::InvDate).toDate();
}

// Profit record and valuation of a stock item ("Z" nominals); animal and field nominals get
// neither here.
void stockFollowUps(const InvoiceLineArray &line, const dao::Recordset &saved)
{
    // Expects saved to stand on the row just written. The values come from there because writeLine
    // may have cut the batch number or moved the VAT of a VX line.
    const std::int32_t item = saved[QStringLiteral("InvStkID")].toLong();
    const QString stockType = text(pf().GetNominalField(text(saved[QStringLiteral("InvNom")]), QStringLiteral("NomStkType")));
    if (!stockType.startsWith(QLatin1Char('Z')))
        return;
    const QString type = text(saved[QStringLiteral("InvType")]);
    const double qty = saved[QStringLiteral("InvQty")].toDouble();
    // ZR items get a profit record whatever the quantity; others only for a P line of zero or less
    // or an S line above zero. P with quantity -5 gets one, P with 5 does not; S with 2 gets one,
    // S with -2 does not.
    if (stockType == QLatin1String("ZR") || (type == QLatin1String("P") && qty <= 0) ||
        (type == QLatin1String("S") && qty > 0)) {
        // Only the copied elements and a blank InvCC are filled; the rest of this array stays
        // unset. The cost centre travels as a separate argument.
        InvoiceLineArray profit(inv::Size);
        const std::pair<int, const char *> copied[] = {{inv::InvID, "InvID"},   {inv::InvDate, "InvDate"},
                                                       {inv::InvNom, "InvNom"}, {inv::InvType, "InvType"},
                                                       {inv::InvStkID, "InvStkID"}, {inv::InvLoc, "InvLoc"},
                                                       {inv::InvBatchNo, "InvBatchNo"}, {inv::InvQty, "InvQty"}};
        for (const auto &[element, column] : copied)
            profit[element] = saved[QString::fromLatin1(column)];
        profit[inv::InvCC] = QString();
        // ZR passes an empty text as cost centre, other types the STCC value of their stock type.
        // A null STCC is replaced by a default Variant in the call.
        const vb::Variant costCentre = stockType == QLatin1String("ZR")
                                           ? vb::Variant(QString())
                                           : pf().GetSTField(stockType, QStringLiteral("STCC"));
        AAPRofitRec(0, profit, stockType, text(pf().GetDSField(item, QStringLiteral("DSTradNom"))), true,
                    costCentre.isNull() ? vb::Variant() : costCentre);
    }
    // Reached by each Z item, with or without a profit record. The year comes from stockDate, so a
    // line with a second date is valued in that date's year, not in that of its invoice date.
    SV_UpdateStockVal(item, QStringLiteral("Invoice"), pf().YearDateOrdinal(stockDate(line)), false);
}

// Acts only when automatic depreciation is on, the nominal starts with A and the invoice date has
// year ordinal 0. It goes by the invoice date alone, unlike the stock valuation, which prefers the
// second date.
void recalculateDepreciation(const InvoiceLineArray &line)
{
    const QString nominal = text(line.valueOr(inv::InvNom));
    if (!g().g_blnAutoDepreciate || !vb::Like(nominal, QStringLiteral("A*")) ||
        pf().YearDateOrdinal(line.valueOr(inv::InvDate).toDate()) != 0)
        return;
    QString notCalculated;
    AutoDepreciation(nominal, true, std::nullopt, notCalculated);
    WarnDepreciationNotCalculated(nominal, notCalculated);
}

// The invoice counter of the CONTROL row. The program's CONTROL recordset is edited when one is
// open, so that it shows the new number; else the counter is read and written with one
// statement each, as a recordset of the whole row opened for each line would cost more than
// the line itself.
class InvoiceCounter {
public:
    // Reads the number and, when the program's CONTROL row is open, leaves that row in edit until
    // store or the destructor ends it. The row can therefore stay pending while all the line's
    // rows are written.
    InvoiceCounter()
    {
        if (programControlRowOpen()) {
            m_control = controlRow();
            m_control.edit();
            m_number = m_control.value(QStringLiteral("CFNextInv")).toLong();
            return;
        }
        // The rowid is fetched along with the counter so that store updates the very row that was
        // read.
        dao::RowReader row(dataset("CONTROL"), QStringLiteral("SELECT rowid, CFNextInv FROM CONTROL"));
        if (!row.next())
            dao::raise(dao::err::NoCurrentRecord, QStringLiteral("No current record."));
        m_rowId = row.value(0);
        m_number = row.value(1).toLong();
    }
    // Matters when something throws between construction and store: the pending edit is dropped
    // and the counter keeps its old value. After a successful store the edit mode is None and
    // nothing is cancelled.
    ~InvoiceCounter()
    {
        try {
            if (m_control.isOpen() && m_control.editMode() != dao::Recordset::EditMode::None)
                m_control.cancelUpdate();
        } catch (...) { // a guard on the way out of an error adds none of its own
        }
    }
    InvoiceCounter(const InvoiceCounter &) = delete;
    InvoiceCounter &operator=(const InvoiceCounter &) = delete;

    std::int32_t number() const { return m_number; }
    // Writes the next number; returns it as the row now holds it.
    std::int32_t store(std::int32_t next)
    {
        // An open m_control means the constructor took the recordset route and its edit is still
        // pending. The update ends that edit, so store may be called once per object.
        if (m_control.isOpen()) {
            m_control.setValue(QStringLiteral("CFNextInv"), next);
            m_control.update();
            return m_control.value(QStringLiteral("CFNextInv")).toLong();
        }
        dao::Database &db = dataset("CONTROL");
        // The row was read inside this line's transaction, so it now holds what is written.
        db.execute(QStringLiteral("UPDATE CONTROL SET CFNextInv = ? WHERE rowid = ?"), {next, m_rowId});
        return next;
    }

private:
    // Open only on the recordset route; both store and the destructor tell the two routes apart by
    // this.
    dao::Recordset m_control;
    // Set only when the counter was read by statement.
    vb::Variant m_rowId;
    std::int32_t m_number = 0;
};

// Does the work in an order that matters: checks, numbering, rows, counter, document check, flags,
// commit. Any exception leaves before the commit, so the transaction opened here, if there is one,
// ends without it.
void postLine(InvoiceLineArray &line, dao::Recordset &rsInvoice, dao::Recordset &rsPayments, bool suppressMessage,
              std::int32_t &newInvID, const InvoiceAnalysisArray *analysis, const QString &invPRCreated,
              bool noInvoiceCheck, const QString &payPRCreated, bool undoneWhole)
{
    checkBeforeWriting(line, rsPayments, noInvoiceCheck);
    // From here on elements are reached by index, so a shorter array from the caller is brought to
    // full size first.
    if (line.upperBound() < inv::Size)
        line.resize(inv::Size);
    // Stays empty when the caller undoes everything itself. Otherwise it must outlive every later
    // step, the document check and depreciation included, and is committed last.
    std::optional<dao::Transaction> transaction;
    if (!undoneWhole)
        transaction.emplace(dataset("AddNewInvoiceLine"));
    std::int32_t number = 0;
    bool renumbered = false;
    {
        // The block limits the counter's life: the next number is stored, or the edit dropped,
        // before the message and the document check run.
        InvoiceCounter counter;
        number = counter.number();
        const vb::Variant proposed = line[inv::InvID];
        // If the caller proposed 1041 and the counter stands at 1042, the line becomes 1042 and
        // the user is told below. A null proposal also counts as renumbered.
        renumbered = proposed.isNull() || proposed.toDouble() != number;
        line[inv::InvID] = number;
        newInvID = number;
        // Must be worked out before writeLine, which adds a row and so ends the zero count.
        // Testing noInvoiceCheck first also keeps recordCount away from a payments recordset that
        // is not open.
        const bool loneLine =
            !noInvoiceCheck && rsInvoice.recordCount() == 0 && !hasPayment(line) && rsPayments.recordCount() == 0;
        writeLine(line, rsInvoice, number, invPRCreated, loneLine);
        if (analysis)
            AOAIAL(number, *analysis);
        if (hasPayment(line))
            writePayment(line, rsPayments, payPRCreated);
        if (line[inv::InvStkID].toDouble() > 0)
            stockFollowUps(line, rsInvoice);
        g().g_lngNextACCHash = counter.store(number + 1);
    }
    rsInvoice.moveLast();
    if (renumbered && !suppressMessage)
        g().g_strMsgBoxResponse = QString::number(app::AppMsgBox(
            QStringLiteral("Another user has saved data - Your Invoice has been updated to #No %1").arg(number), 64,
            g().g_strProgName));
    if (!noInvoiceCheck) {
        // The last row's due date is handed to the check, which gives it to every line. A null
        // becomes a zero date, with which each line keeps its own.
        const vb::Variant due = rsInvoice[QStringLiteral("InvDueDate")];
        InvoiceChecker(rsInvoice, rsPayments, due.isNull() ? vb::Date{} : due.toDate(), QString());
    }
    // The first row is read after the check, so the indicator tested here is the one the check
    // left. With noInvoiceCheck it is as the line was written.
    rsInvoice.moveFirst();
    const QList<bool> &schedule = g().g_vntScheduleParams;
    // The schedule flag is only ever raised here, for a P or S document not marked "F". The size
    // test must stand before at(1), as the list may hold fewer than two entries.
    if (text(rsInvoice[QStringLiteral("InvPaidInd")]) != QLatin1String("F") &&
        vb::Like(text(rsInvoice[QStringLiteral("InvType")]), QStringLiteral("[PS]")) && schedule.size() >= 2 &&
        schedule.at(1))
        g().g_blnSchUp = true;
    recalculateDepreciation(line);
    if (transaction)
        transaction->commit();
}

} // namespace

bool AddNewInvoiceLine(InvoiceLineArray &line, dao::Recordset &rsInvoice, dao::Recordset &rsPayments,
                       bool suppressMessage, std::int32_t &newInvID, const InvoiceAnalysisArray *analysis,
                       const QString &invPRCreated, bool noInvoiceCheck, const QString &payPRCreated, bool undoneWhole)
{
    // Only VbError is caught; other exceptions pass to the caller. No value is returned after
    // ShowFatalDBError because control does not come back from it.
    try {
        postLine(line, rsInvoice, rsPayments, suppressMessage, newInvID, analysis, invPRCreated, noInvoiceCheck,
                 payPRCreated, undoneWhole);
        return true;
    } catch (const vb::VbError &error) {
        app::ShowFatalDBError(error);
    }
}

// Uses its own transaction inside that of the line. Locals are destroyed in reverse order, so on
// an error the edit guard goes before the recordset and the transaction.
bool AOAIAL(std::int32_t invId, const InvoiceAnalysisArray &values)
{
    try {
        dao::Database &db = dataset("AOAIAL");
        dao::Transaction transaction(db);
        // Each value is tested by itself, not their sum: 5 and -5 with three zeros count as
        // nonzero and the row is kept.
        bool nonzero = false;
        for (int i = 1; i <= 5; ++i)
            nonzero = nonzero || values.valueOr(i).toDouble() != 0;
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM InvoiceAn WHERE IAInvID = ?"),
                                             dao::RecordsetType::Dynaset, {invId});
        const PendingEditGuard cancelOnError(rs);
        // Zero values delete only a row that exists. Without one, a row is added even when all
        // five are 0.
        if (rs.recordCount() > 0) {
            rs.moveFirst();
            if (!nonzero) {
                rs.deleteRecord();
                transaction.commit();
                return true;
            }
            rs.edit();
        } else {
            rs.addNew();
            rs.setValue(QStringLiteral("IAInvID"), invId);
        }
        for (int i = 1; i <= 4; ++i)
            rs.setValue(QStringLiteral("IACur%1").arg(i), values.valueOr(i));
        rs.setValue(QStringLiteral("IASng1"), values.valueOr(5));
        vey::program().DAOFuncs->NoNullRecordLine(rs);
        rs.update();
        transaction.commit();
        return true;
    } catch (const vb::VbError &error) {
        // The local transaction has already been unwound when this runs. Number and description
        // are kept, so only the source shows that the failure came from the analysis row.
        throw vb::VbError(error.number(), QStringLiteral("AOAIAL (%1)").arg(error.source()), error.description());
    }
}

} // namespace accounts
