/*
 * Settles the payments and paid state of one invoice document held in two recordsets.
 * checkDocument refuses rows that do not belong together, nets the lines, merges split payments
 * into one row each, and writes the resulting indicator and due dates to the lines. The helpers
 * share and move the cursors of both recordsets, so each has to position the one it reads from.
 * Amounts are summed and compared as scaled whole numbers, which keeps the test for fully paid
 * exact.
 */
#include "accounts/InvoiceChecker.h"

#include "accounts/AccountsDataset.h"
#include "appcore/Messages.h"
#include "vb/BlankValues.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace accounts {

namespace {

const QString kCheckSource = QStringLiteral("Invoice Checker");
const QString kRewriteSource = QStringLiteral("InvoiceChecker");

using vb::blank::text;
// A Null amount counts as 0, so a line without VAT still adds its net.
std::int64_t money(const vb::Variant &value) { return value.isNull() ? 0 : value.toCurrency().scaled; }

// One payment, possibly split over several rows: equal nominal, date, reference and
// reconciliation flag (a Null equals nothing).
struct PaymentGroup {
    vb::Variant nominal, date, reference, reconciled;
    std::int64_t amount = 0;
    // The rows that make up the payment, in the order met. rewriteGroup keeps the first and
    // deletes the rest.
    QList<vb::Variant> payIds;

    bool holds(const dao::Recordset &pay) const
    {
        // Two payments with a Null reference therefore never match, and each stays a group of its
        // own.
        const auto same = [](const vb::Variant &a, const vb::Variant &b) {
            return !a.isNull() && !b.isNull() && a == b;
        };
        return same(nominal, pay[QStringLiteral("PayNom")]) && same(date, pay[QStringLiteral("PayDate")]) &&
               same(reference, pay[QStringLiteral("PayRef")]) && same(reconciled, pay[QStringLiteral("PayBRec")]);
    }
};

// A document without payments is paid ("F") only when its lines come to nothing.
QString unpaidIndicator(std::int64_t value) { return value == 0 ? QStringLiteral("F") : QStringLiteral("N"); }

void checkOneDocument(dao::Recordset &lines)
{
    lines.moveFirst();
    const vb::Variant naid = lines[QStringLiteral("InvNAID")];
    const vb::Variant date = lines[QStringLiteral("InvDate")];
    const vb::Variant ref = lines[QStringLiteral("InvRef")];
    // A single line can only differ from itself through a time of day in its date.
    if (lines.recordCount() == 1 && (date.isNull() || (date.type() == vb::VarType::Date &&
                                                        date.toDate().serial == std::floor(date.toDate().serial))))
        return;
    // The first line is the yardstick for the others, and a Null InvNAID on it is compared as 0.
    if (lines.findFirst(QStringLiteral("InvNAID <> ? OR InvDate <> ? OR InvRef <> ?"),
                        {naid.isNull() ? vb::Variant(std::int32_t(0)) : vb::Variant(naid.toLong()), date, ref}))
        throw vb::VbError(4351, kCheckSource, QStringLiteral("Supplied Invoice Lines do not match"));
}

void checkPaymentsBelong(dao::Recordset &lines, dao::Recordset &payments)
{
    if (payments.recordCount() == 0)
        return;
    // groupPayments relies on this check, as it looks up each payment's line without testing that
    // one was found.
    for (payments.moveFirst(); !payments.eof(); payments.moveNext())
        if (!lines.findFirst(QStringLiteral("InvID = ?"), {payments[QStringLiteral("PayInvID")]}))
            throw vb::VbError(4352, kCheckSource, QStringLiteral("One or more Payments don't match Invoices Supplied"));
}

std::vector<PaymentGroup> groupPayments(dao::Recordset &lines, dao::Recordset &payments, const QString &docType)
{
    std::vector<PaymentGroup> groups;
    for (payments.moveFirst(); !payments.eof(); payments.moveNext()) {
        lines.findFirst(QStringLiteral("InvID = ?"), {payments[QStringLiteral("PayInvID")]});
        const std::int64_t amount = money(payments[QStringLiteral("PayAmnt")]);
        // The lookup above left the cursor on the payment's own line, whose type decides the sign.
        // For docType "S", 100 paid on an "S" line and 20 on a "P" line, alike in all four group
        // fields, come to 80.
        const std::int64_t signedAmount = text(lines[QStringLiteral("InvType")]) == docType ? amount : -amount;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const PaymentGroup &g) { return g.holds(payments); });
        if (group == groups.end()) {
            groups.push_back({payments[QStringLiteral("PayNom")], payments[QStringLiteral("PayDate")],
                              payments[QStringLiteral("PayRef")], payments[QStringLiteral("PayBRec")], 0, {}});
            group = groups.end() - 1;
        }
        group->amount += signedAmount;
        group->payIds.push_back(payments[QStringLiteral("PayID")]);
    }
    return groups;
}

void rewriteGroup(dao::Recordset &lines, dao::Recordset &payments, const PaymentGroup &group, const QString &docType,
                  const QString &payPRCreated)
{
    const vey::DAO_ADO_Functions &daoFuncs = *vey::program().DAOFuncs;
    // This also leaves the lines cursor on the line the payment will be attached to: the first of
    // docType or, failing that, the first of the document through moveFirst below.
    const bool lineOfType = lines.findFirst(QStringLiteral("InvType = ?"), {docType});
    // Grouping and earlier groups have moved the payments cursor and may have deleted rows, so the
    // row is found again by its PayID.
    if (!daoFuncs.AlignDAORS(payments, group.payIds.front(), QStringLiteral("PayID")))
        throw vb::VbError(22201, kRewriteSource, QStringLiteral("Unable to re-locate Payment for Amend"));
    payments.edit();
    if (!lineOfType)
        lines.moveFirst();
    // Amounts on lines of another type were counted as negative. When no line has docType the sign
    // is turned back, so 50 counted as -50 is stored as 50.
    payments.setValue(QStringLiteral("PayAmnt"), vb::Currency{lineOfType ? group.amount : -group.amount});
    payments.setValue(QStringLiteral("PayInvID"), lines[QStringLiteral("InvID")]);
    payments.setValue(QStringLiteral("PayNom"), group.nominal);
    payments.setValue(QStringLiteral("PayDate"), group.date);
    payments.setValue(QStringLiteral("PayRef"), group.reference);
    payments.setValue(QStringLiteral("PayBRec"), group.reconciled);
    if (!payPRCreated.isEmpty())
        payments.setValue(QStringLiteral("PayPRCreated"), payPRCreated);
    daoFuncs.NoNullRecordLine(payments);
    payments.update();
    // The first row now carries the whole amount, so leaving the others would count their part
    // twice.
    for (qsizetype i = 1; i < group.payIds.size(); ++i) {
        if (!daoFuncs.AlignDAORS(payments, group.payIds.at(i), QStringLiteral("PayID")))
            throw vb::VbError(22201, kRewriteSource, QStringLiteral("Unable to re-locate Old Payment for Delete"));
        payments.deleteRecord();
    }
}

// The due date a line takes, Empty where it keeps its own.
vb::Variant newDueDate(const dao::Recordset &lines, const QString &indicator, const vb::Date &dueDate)
{
    const vey::Declarations &globals = g();
    // A fully paid document gives this date to its lines whatever their type, and ahead of any due
    // date passed in.
    if (indicator == QLatin1String("F"))
        return globals.g_dtmPOTranDate;
    if (!vb::Like(text(lines[QStringLiteral("InvType")]), QStringLiteral("[PS]")))
        return {};
    // A zero serial stands for no due date given.
    if (dueDate.serial != 0)
        return dueDate;
    const vb::Variant own = lines[QStringLiteral("InvDueDate")];
    // The line still bears the date that paid lines get, though the document is no longer exactly
    // paid, so it takes today's date.
    if (!own.isNull() && own.toDate() == globals.g_dtmPOTranDate)
        return globals.g_dtmToday;
    return {};
}

// True when rewriting the line would change nothing: it holds both values already and has no
// empty field for the filler to fill. A posted line usually does, and the write costs more
// than the check.
bool alreadyHolds(const dao::Recordset &lines, const QString &indicator, const vb::Variant &due)
{
    if (!(lines[QStringLiteral("InvPaidInd")] == vb::Variant(indicator)) ||
        (!due.isEmpty() && !(lines[QStringLiteral("InvDueDate")] == due)))
        return false;
    for (int i = 0; i < lines.fieldCount(); ++i) {
        if (lines.field(i).kind == dao::ColumnKind::AutoNumber)
            continue;
        const vb::Variant value = lines.value(i);
        if (value.isNull() || value.isEmpty())
            return false;
    }
    return true;
}

void writeLines(dao::Recordset &lines, const QString &indicator, const vb::Date &dueDate)
{
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        // Worked out for each line, since it can depend on the line's own type and present due
        // date.
        const vb::Variant due = newDueDate(lines, indicator, dueDate);
        if (alreadyHolds(lines, indicator, due))
            continue;
        lines.edit();
        lines.setValue(QStringLiteral("InvPaidInd"), indicator);
        if (!due.isEmpty())
            lines.setValue(QStringLiteral("InvDueDate"), due);
        vey::program().DAOFuncs->NoNullRecordLine(lines);
        lines.update();
    }
}

void checkDocument(dao::Recordset &lines, dao::Recordset &payments, const vb::Date &dueDate, const QString &payPRCreated)
{
    if (lines.recordCount() == 0)
        return;
    // Both checks come before the first write, so a document they refuse keeps its rows as they
    // were.
    checkOneDocument(lines);
    checkPaymentsBelong(lines, payments);

    lines.moveFirst();
    const QString referenceType = text(lines[QStringLiteral("InvType")]);
    std::int64_t net = 0, vat = 0;
    bool mixed = false;
    for (; !lines.eof(); lines.moveNext()) {
        const bool sameType = text(lines[QStringLiteral("InvType")]) == referenceType;
        mixed = mixed || !sameType;
        // Lines of the first line's type add and the others subtract: an "S" line of 100 followed
        // by a "P" line of 120 gives -20.
        net += (sameType ? 1 : -1) * money(lines[QStringLiteral("InvNet")]);
        vat += (sameType ? 1 : -1) * money(lines[QStringLiteral("InvVAT")]);
    }
    std::int64_t value = net + vat;
    QString docType = referenceType;
    // A mixed document that nets below zero is turned round, so -20 seen as "S" becomes 20 seen as
    // "P". A document of a single type keeps its type and its negative value.
    if (mixed && value < 0) {
        value = -value;
        docType = referenceType == QLatin1String("P") ? QStringLiteral("S") : QStringLiteral("P");
    }

    QString indicator;
    if (payments.recordCount() == 0) {
        indicator = unpaidIndicator(value);
    } else {
        std::int64_t paid = 0;
        // The groups are complete before the first one is rewritten, because rewriting moves both
        // cursors and deletes payments.
        for (const PaymentGroup &group : groupPayments(lines, payments, docType)) {
            rewriteGroup(lines, payments, group, docType, payPRCreated);
            paid += group.amount;
        }
        // For a value of 120, payments of 100 give "P", 120 give "F" and 150 give "O".
        indicator = value > paid ? QStringLiteral("P") : value == paid ? QStringLiteral("F") : QStringLiteral("O");
    }
    writeLines(lines, indicator, dueDate);
}

} // namespace

void InvoiceChecker(dao::Recordset &rsInvoice, dao::Recordset &rsPayments, const vb::Date &dueDate,
                    const QString &payPRCreated)
{
    try {
        checkDocument(rsInvoice, rsPayments, dueDate, payPRCreated);
    } catch (const vb::VbError &error) {
        // A VbError is shown and goes no further, while an exception of another type passes
        // through to the caller.
        app::ShowFatalDBError(error);
    }
}

// Gives the indicator InvoiceChecker would reach for a single line without payments: net 100 with
// VAT -100 is "F", net 100 with VAT 20 is "N".
QString LoneLineIndicator(const vb::Variant &net, const vb::Variant &vat) { return unpaidIndicator(money(net) + money(vat)); }

} // namespace accounts
