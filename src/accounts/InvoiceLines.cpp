/*
 * Finds the rows of one invoice document, which is identified by customer, date, reference and
 * type letters. It yields two kinds of result: dynasets of the lines and their payments for
 * editing, and a snapshot that joins each line with payment totals for display. Both are built on
 * the same document condition, with values bound by position, so the order of the parameters must
 * follow the order of the question marks in the SQL. Type letters are checked when the document is
 * opened, which GetInvoiceLines does before it builds the display.
 */
#include "accounts/InvoiceLines.h"

#include "accounts/AccountsDataset.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "vb/Like.h"
#include "vb/VbError.h"

#include <QStringList>

namespace accounts {

namespace {

const QString kValidTypes = QStringLiteral("PSORQCD");

// The type letters as a bound Like pattern: P and S together unless other letters are asked for.
QString typePattern(const QString &types)
{
    // P or S alone is widened to both, so asking for "S" also finds P lines. Other requests are
    // taken letter by letter: "OR" becomes "[OR]" and "PSO" becomes "[PSO]".
    if (types.isEmpty() || vb::Like(types, QStringLiteral("[PS]")) || types == QLatin1String("PS") ||
        types == QLatin1String("SP"))
        return QStringLiteral("[PS]");
    return QLatin1Char('[') + types + QLatin1Char(']');
}

// The date of a document as its text reads. Documents are opened per animal with the same text
// over and over, so the last text read is kept with its date (reading a date is pure).
vb::Variant documentDay(const QString &date)
{
    // One entry serves the whole program, whichever document asks.
    static bool known = false;
    static QString lastText;
    static vb::Variant lastDay;
    // The known flag is needed besides the text: on the first call lastText is empty, and an empty
    // date would otherwise match it and return a day that was never read.
    if (!known || date != lastText) {
        // Cleared before the conversion so that a text that cannot be read as a date leaves no
        // valid entry, and the next call converts afresh.
        known = false;
        lastDay = vb::Variant(date).toDate();
        lastText = date;
        known = true;
    }
    return lastDay;
}

// The document condition for a table alias, with its four values in place order.
struct DocumentCondition {
    QString sql;
    dao::Params params;
};

// The alias is placed in the SQL text and the four values are bound: customer, day, reference,
// type pattern. Callers that join several conditions must add the parameters in the same sequence.
DocumentCondition documentCondition(const QString &alias, std::int32_t customer, const QString &date,
                                    const QString &reference, const QString &types)
{
    return {QStringLiteral("%1.InvNAID = ? AND %1.InvDate = ? AND %1.InvRef = ? AND JETLIKE(%1.InvType, ?)").arg(alias),
            {customer, documentDay(date), reference, typePattern(types)}};
}

void append(dao::Params &to, const dao::Params &from) { to.insert(to.end(), from.begin(), from.end()); }

} // namespace

// Opening comes first, so an invalid type letter throws before the display query is built. The
// result is true whenever the call returns; failures arrive as exceptions.
bool GetInvoiceLines(dao::Recordset &display, dao::Recordset &lines, dao::Recordset &payments, std::int32_t customer,
                     const QString &date, const QString &reference, const QString &types)
{
    OpenInvoiceDocument(lines, payments, customer, date, reference, types);
    BuildInvoiceLinesSQL(display, customer, date, reference, types);
    return true;
}

void OpenInvoiceDocument(dao::Recordset &lines, dao::Recordset &payments, std::int32_t customer, const QString &date,
                         const QString &reference, const QString &types)
{
    // Blank types skip the check and mean P and S. Otherwise each character must be one of the
    // valid capitals, so "PX", "p" and "P S" with its space all throw.
    if (!types.trimmed().isEmpty())
        for (const QChar c : types)
            if (!kValidTypes.contains(c))
                throw vb::VbError(234233, QStringLiteral("Get Invoice Lines"), QStringLiteral("Invalid Type"));
    dao::Database &db = dataset("GetInvoiceLines");
    const DocumentCondition document = documentCondition(QStringLiteral("Invoice"), customer, date, reference, types);
    dao::QueryDef linesQuery =
        db.createQueryDef(QString(), QStringLiteral("SELECT * FROM Invoice WHERE ") + document.sql + QStringLiteral(" ORDER BY InvID "));
    linesQuery.setParameters(document.params);
    lines = linesQuery.openRecordset(dao::RecordsetType::Dynaset);

    QStringList places;
    dao::Params ids;
    // Collects one placeholder and one number per line for the payments query. The walk leaves
    // lines at its end, so a caller must move to a row before reading one.
    for (; !lines.eof(); lines.moveNext()) {
        places << QStringLiteral("?");
        ids.push_back(lines[QStringLiteral("InvID")]);
    }
    const QString paymentSql = places.isEmpty()
                                   ? QStringLiteral("SELECT * FROM Payments WHERE PayInvID = -1 ")
                                   : QStringLiteral("SELECT * FROM Payments WHERE PayInvID IN (%1)").arg(places.join(QLatin1Char(',')));
    dao::QueryDef paymentQuery = db.createQueryDef(QString(), paymentSql);
    paymentQuery.setParameters(ids);
    payments = paymentQuery.openRecordset(dao::RecordsetType::Dynaset);
}

// Opens both tables with a condition that no row meets, giving recordsets with the full set of
// columns to which new rows can be added, without searching for a document.
void OpenEmptyInvoiceDocument(dao::Recordset &lines, dao::Recordset &payments)
{
    dao::Database &db = dataset("GetInvoiceLines");
    lines = db.openRecordset(QStringLiteral("SELECT * FROM Invoice WHERE 0"), dao::RecordsetType::Dynaset);
    payments = db.openRecordset(QStringLiteral("SELECT * FROM Payments WHERE 0"), dao::RecordsetType::Dynaset);
}

void BuildInvoiceLinesSQL(dao::Recordset &display, std::int32_t customer, const QString &date,
                          const QString &reference, const QString &types)
{
    dao::Database &db = dataset("BuildInvoiceLinesSQL");
    const DocumentCondition maxDoc = documentCondition(QStringLiteral("InvMax"), customer, date, reference, types);
    const DocumentCondition topDoc = documentCondition(QStringLiteral("InvTop"), customer, date, reference, types);
    const DocumentCondition sumDoc = documentCondition(QStringLiteral("InvTot"), customer, date, reference, types);
    // A no-break space fills the two spare columns of each display row.
    const QString nbsp = QString(QChar(160));
    // Left joins keep lines without payments. Several payments may tie for the largest amount, so
    // the outer grouping brings each line back to one row and FIRST picks one payment's details.
    // SumPayments is grouped by line beforehand, so its totals are not multiplied by such ties.
    const QString sql =
        QStringLiteral(
            "WITH MaxPayments AS ("
            " SELECT InvMax.InvID, Max(PayMax.PayAmnt) AS MaxPay, PayMax.PayNom, PayMax.PayDate, PayMax.PayRef,"
            " Sum(PayMax.PayAmnt) AS TotPay"
            " FROM Invoice AS InvMax INNER JOIN Payments AS PayMax ON InvMax.InvID = PayMax.PayInvID"
            " WHERE %1 AND abs(PayMax.PayAmnt) = (SELECT Max(abs(PayTop.PayAmnt)) FROM Invoice AS InvTop"
            "  INNER JOIN Payments AS PayTop ON InvTop.InvID = PayTop.PayInvID WHERE %2)"
            " GROUP BY InvMax.InvID, PayMax.PayNom, PayMax.PayDate, PayMax.PayRef, PayMax.PayAmnt),"
            " SumPayments AS ("
            " SELECT InvTot.InvID, Sum(PayTot.PayAmnt) AS TotPay, Count(*) AS NoPayments"
            " FROM Invoice AS InvTot INNER JOIN Payments AS PayTot ON InvTot.InvID = PayTot.PayInvID"
            " WHERE %3 GROUP BY InvTot.InvID)"
            " SELECT Invoice.InvType, Invoice.InvID, Invoice.InvDesc, Invoice.InvNom, Invoice.InvCC, Invoice.InvNet,"
            " Invoice.InvVAT, (IFNULL(Invoice.InvVatRate, '') || ' ' || IFNULL(Invoice.InvVatClaim, '')) AS InvVatRate,"
            " (Invoice.InvNet + Invoice.InvVAT) AS InvGross, '%4' AS Spare1, '%4' AS Spare2,"
            " SumPayments.NoPayments, SumPayments.TotPay, FIRST(MaxPayments.PayRef) AS \"Main PayRef\","
            " FIRST(MaxPayments.PayDate) AS \"Main PayDate\", FIRST(MaxPayments.PayNom) AS \"Main PayNom\","
            " Invoice.InvPaidInd, Invoice.InvDueDate, Invoice.InvPRCreated, Invoice.InvNAID, Invoice.InvOFDate"
            " FROM (Invoice LEFT JOIN MaxPayments ON Invoice.InvID = MaxPayments.InvID)"
            " LEFT JOIN SumPayments ON Invoice.InvID = SumPayments.InvID"
            " WHERE ((Invoice.InvNAID = ? AND Invoice.InvDate = ? AND Invoice.InvRef = ?)"
            " OR (Invoice.InvSorDestID = ? AND Invoice.InvDate = ? AND Invoice.InvRef = ? AND Invoice.InvPRCreated = 'P'))"
            " AND JETLIKE(Invoice.InvType, ?)"
            " GROUP BY Invoice.InvType, Invoice.InvID, Invoice.InvDesc, Invoice.InvNom, Invoice.InvCC, Invoice.InvNet,"
            " Invoice.InvVAT, Invoice.InvDueDate, Invoice.InvPaidInd, Invoice.InvDate, Invoice.InvVATRate,"
            " Invoice.InvVatClaim, Invoice.InvNAID, Invoice.InvPRCreated, Invoice.InvOFDate, SumPayments.TotPay,"
            " SumPayments.NoPayments"
            " ORDER BY Invoice.InvID")
            .arg(maxDoc.sql, topDoc.sql, sumDoc.sql, nbsp);
    // The order follows the SQL text: four values for MaxPayments, four for its inner maximum,
    // four for SumPayments, then seven for the outer condition, 19 in all. A change to any
    // condition must be matched here.
    dao::Params params = maxDoc.params;
    append(params, topDoc.params);
    append(params, sumDoc.params);
    const vb::Variant day = documentDay(date);
    // Customer, day and reference are bound twice, once for the InvNAID branch and once for the
    // InvSorDestID branch; the type pattern stands outside both and is bound once.
    append(params, {customer, day, reference, customer, day, reference, typePattern(types)});
    dao::QueryDef query = db.createQueryDef(QString(), sql);
    query.setParameters(params);
    // A snapshot is a fixed copy, so later changes to the lines show only after the display is
    // built again.
    display = query.openRecordset(dao::RecordsetType::Snapshot);
}

} // namespace accounts
