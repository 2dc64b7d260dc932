#include "herd/AnimalBatch.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/AnimalStatus.h"
#include "herd/InvoicePosting.h"
#include "herd/ReferenceCodes.h"
#include "herd/RunningFeeds.h"
#include "herd/UsageRecords.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>

namespace herd {

std::size_t AnimalBatchArray::index(int element, int animal) const
{
    if (element < 1 || element > m_elements || animal < 1 || animal > m_animals)
        vb::raiseStandard(vb::err::SubscriptRange);
    return static_cast<std::size_t>((animal - 1) * m_elements + (element - 1));
}

namespace {

vey::Declarations &g() { return *vey::program().g; }
vey::PublicFunctions &pf() { return *vey::program().pf; }

QString text(const vb::Variant &value) { return value.isNull() || value.isEmpty() ? QString() : value.toString(); }

// A value that reads as a number; an empty one does not count here.
bool holdsNumber(const vb::Variant &value) { return !value.isEmpty() && !value.isNull() && vb::IsNumeric(value); }

struct MoveDetails {
    std::int32_t operatorId = 0;
    QString transporter, docNo, desc, idMark, transReg;
    float transHours = 0;
    bool dummy = false;
};

MoveDetails unpackDetails(const std::optional<vey::ValueArray> &details)
{
    MoveDetails out;
    if (!details || details->upperBound() == 0)
        return out;
    const vey::ValueArray &d = *details;
    if (holdsNumber(d.valueOr(1)))
        out.operatorId = std::max(vb::CLng(d[1]), 0);
    out.transporter = text(d.valueOr(2));
    out.docNo = text(d.valueOr(3));
    if (d.upperBound() > 6)
        out.desc = text(d[7]);
    if (d.upperBound() > 7)
        out.idMark = text(d[8]);
    if (d.upperBound() > 8)
        out.transReg = text(d[9]);
    if (d.upperBound() > 9 && holdsNumber(d[10]))
        out.transHours = vb::CSng(d[10]);
    if (d.upperBound() > 10 && holdsNumber(d[11]))
        out.dummy = d[11].toBool();
    return out;
}

// The effective user when that is not the home farm, else the first operator customer.
std::int32_t defaultOperator()
{
    if (g().g_lngEffectiveUserNAID > 0 && g().g_lngEffectiveUserNAID != g().g_lngHomeNAID)
        return g().g_lngEffectiveUserNAID;
    dao::Recordset operators;
    pf().LoadCustomers(operators, QStringLiteral("O"));
    const std::int32_t found = operators.eof() ? 0 : vb::CLng(operators.value("NAID"));
    operators.close();
    return found;
}

vb::Variant currentNominal(const char *column)
{
    const auto &nominal = g().g_rsCurrentNominal;
    if (!nominal || !nominal->isOpen())
        throw vb::VbError(91, QStringLiteral("AddAniPurchOrSale"),
                          QStringLiteral("No current nominal account is loaded"));
    return nominal->value(QString::fromLatin1(column));
}

QString lineNominal(const AnimalBatchCall &call)
{
    if (!call.nominal.isEmpty())
        return call.nominal;
    return text(currentNominal("NomType")) + text(currentNominal("NomNo"));
}

QString profitStockType(const AnimalBatchCall &call)
{
    if (!call.nominal.isEmpty())
        return text(pf().GetNominalField(call.nominal, QStringLiteral("NomStkType")));
    return text(currentNominal("NomStkType"));
}

QString exitWord(const QString &kind)
{
    if (kind == QLatin1String("X"))
        return QStringLiteral("Cull ");
    if (kind == QLatin1String("Z"))
        return QStringLiteral("Death ");
    if (kind == QLatin1String("Y"))
        return QStringLiteral("Sale ");
    return QStringLiteral("Exit ");
}

struct Exit {
    const AnimalBatchArray &batch;
    std::int32_t index;
    const AnimalBatchCall &call;
    vb::Variant el(int element) const { return batch.reaches(element) ? batch.at(element, index) : vb::Variant(); }
};

vey::ValueArray invoiceLine(const Exit &exit, const QString &description, const vb::Variant &quantity)
{
    const AnimalBatchCall &call = exit.call;
    vey::ValueArray line(26);
    line[1] = exit.el(9);
    line[2] = call.invNAID;
    line[3] = call.invDate;
    line[4] = call.invRef;
    line[5] = lineNominal(call);
    line[7] = call.invType;
    line[8] = description;
    line[9] = exit.el(5);
    line[10] = exit.el(10);
    line[11] = call.vatRate;
    line[12] = exit.el(1);
    line[14] = exit.el(7);
    line[17] = call.vatClaim;
    line[18] = quantity;
    if (call.dueDate.serial != 0)
        line[19] = call.dueDate;
    if (call.payment && call.payment->upperBound() > 0)
        for (int item = 1; item <= 6; ++item)
            line[19 + item] = call.payment->valueOr(item);
    return line;
}

void postLine(vey::ValueArray &line, const AnimalBatchCall &call, const vey::ValueArray *analysis)
{
    std::int32_t newNumber = 0;
    if (!invoicePosting("AddNewInvoiceLine")
             .AddNewInvoiceLine(line, call.invoices, call.payments, call.quiet, newNumber, analysis, QString(), false,
                                QString()))
        throw vb::VbError(50559, QStringLiteral("Animal Batch Sale"), QStringLiteral("Unable to create Invoice Line"));
}

void recordMovement(std::int32_t animal, std::int32_t source, MovementToAdd &move, const AnimalBatchCall &call)
{
    move.skipRecordings = call.noRecordingsUpdate;
    if (!IndividualAnimalStatusUpdate(animal, call.moveDate, source, move, call.noRecalc))
        throw vb::VbError(50555, QStringLiteral("Animal Batch Sale"),
                          QStringLiteral("Unable to Create Movement off Farm"));
}

MovementToAdd movementOf(const MoveDetails &details, const AnimalBatchCall &call)
{
    MovementToAdd move;
    move.destination = call.sorDestNAID;
    move.desc = details.desc;
    move.docNo = details.docNo;
    move.operatorId = details.operatorId;
    move.idMark = details.idMark;
    move.trans = details.transporter;
    move.time = call.moveTime;
    move.transReg = details.transReg;
    move.transHours = details.transHours;
    move.dummy = details.dummy;
    return move;
}

void saleWeight(const Exit &exit, std::int32_t animal, const QString &subType, const vb::Variant &weight,
                const QString &description, std::int32_t operatorId)
{
    UsageRecordArray usage(22);
    usage[1] = QStringLiteral("ZZ");
    usage[2] = LookUpDSFixed(QStringLiteral("V"));
    usage[3] = currentNominal("NomStkType");
    usage[4] = animal;
    usage[5] = QStringLiteral("U");
    usage[6] = subType;
    usage[7] = exit.call.moveDate;
    usage[8] = exit.call.moveDate;
    usage[9] = weight;
    usage[11] = description;
    usage[13] = operatorId;
    usage[14] = exit.el(6);
    UsageWriteOptions options;
    options.noWeightCalc = exit.call.noRecalc;
    std::int32_t newId = 0;
    CreateSimpleUsageRecord(usage, options, newId);
}

void diaryExit(const Exit &exit, std::int32_t animal, const QString &mode, const MoveDetails &details)
{
    if (mode == QLatin1String("L"))
        throw vb::VbError(324443, QStringLiteral("AAP_Or_S"), QStringLiteral("Can't Lose Diary Types!"));
    const QString kind = text(exit.el(2));
    const QString description = (kind == QLatin1String("Z") ? QStringLiteral("Death of ") : QStringLiteral("Sale of ")) +
                                text(exit.el(4)) + QLatin1Char(' ') + text(exit.el(11));
    vey::ValueArray line = invoiceLine(exit, description, exit.el(4));
    vey::ValueArray analysis(5);
    for (int i = 0; i < 4; ++i)
        analysis[1 + i] = holdsNumber(exit.el(13 + i)) ? exit.el(13 + i) : vb::Variant(0);
    analysis[5] = holdsNumber(exit.el(3)) ? exit.el(3) : vb::Variant(0);
    postLine(line, exit.call, &analysis);

    MovementToAdd move = movementOf(details, exit.call);
    move.code = kind;
    move.invoiceId = vb::CLng(line[1]);
    move.desc = text(exit.el(7));
    move.diaryQty = vb::CLng(exit.el(4));
    move.idMark = text(exit.el(6));
    recordMovement(animal, vb::CLng(exit.el(17)), move, exit.call);

    if (exit.call.invType == QLatin1String("S"))
        invoicePosting("AAPRofitRec")
            .AAPRofitRec(0, line, profitStockType(exit.call), text(exit.el(18)), true, exit.el(20), exit.el(19));
}

void individualExit(const Exit &exit, std::int32_t animal, const QString &mode, MoveDetails details)
{
    const bool sale = mode == QLatin1String("S");
    vey::ValueArray line;
    if (sale) {
        line = invoiceLine(exit, exitWord(text(exit.el(2))) + QStringLiteral("of ") + text(exit.el(11)), 1);
        postLine(line, exit.call, nullptr);
    }
    if (exit.batch.elementBound() > 24 && !text(exit.el(25)).trimmed().isEmpty())
        details.desc = text(exit.el(25));
    if (exit.batch.elementBound() > 25 && !text(exit.el(26)).trimmed().isEmpty())
        details.idMark = text(exit.el(26));
    if (exit.el(24).type() == vb::VarType::Boolean)
        throw vb::VbError(51561, QStringLiteral("Animal Batch Sale"),
                          QStringLiteral("CPP12 Flag (Element 24) is Type Boolean!"));

    MovementToAdd move = movementOf(details, exit.call);
    move.code = sale ? text(exit.el(2)) : QStringLiteral("L");
    move.invoiceId = sale ? vb::CLng(line[1]) : 0;
    const vb::Variant marker = exit.el(8);
    move.qtyTwo = marker.isEmpty() || (holdsNumber(marker) && marker.toDouble() == 0);
    recordMovement(animal, exit.call.holdingNAID, move, exit.call);

    if (sale && exit.call.invType == QLatin1String("S") && exit.call.profitRec)
        invoicePosting("AAPRofitRec")
            .AAPRofitRec(0, line, profitStockType(exit.call), text(exit.el(18)), true, exit.el(20), vb::Variant());
    if (holdsNumber(exit.el(3)))
        saleWeight(exit, animal, QStringLiteral("L"), exit.el(3), QStringLiteral("Sale LWt"), details.operatorId);
    if (holdsNumber(exit.el(4)))
        saleWeight(exit, animal, QStringLiteral("D"), exit.el(4), QStringLiteral("Sale DWt"), details.operatorId);
    EndRunningFeeds(animal, exit.call.moveDate, false);
}

// Returns whether the animal went through the diary path.
bool exitOrLoss(const AnimalBatchArray &batch, std::int32_t index, const QString &mode, const AnimalBatchCall &call,
                MoveDetails details)
{
    const Exit exit{batch, index, call};
    const std::int32_t animal = vb::CLng(exit.el(1));
    // The common part already read the other items; the exit takes the operator as it stands.
    if (call.moveDetails && call.moveDetails->upperBound() > 0)
        details.operatorId = vb::CLng(call.moveDetails->valueOr(1));
    else
        details.operatorId = defaultOperator();
    if (pf().IsAniTypeDiary(text(pf().GetLSField(animal, QStringLiteral("LSIDType"))))) {
        diaryExit(exit, animal, mode, details);
        return true;
    }
    individualExit(exit, animal, mode, details);
    return false;
}

} // namespace

std::int32_t AddAniPurchOrSale(const AnimalBatchArray &batch, std::int32_t animal, const QString &mode,
                               const AnimalBatchCall &call)
{
    const MoveDetails details = unpackDetails(call.moveDetails);
    std::int32_t result = 0;
    bool diary = false;
    if (mode == QLatin1String("S") || mode == QLatin1String("L")) {
        diary = exitOrLoss(batch, animal, mode, call, details);
    } else if (mode == QLatin1String("P") || mode == QLatin1String("A")) {
        const QString member = mode == QLatin1String("P") ? QStringLiteral("AddAniPurchOrSale P")
                                                          : QStringLiteral("AddAniPurchOrSale A");
        throw vb::VbError(438, member, QStringLiteral("%1 is not available in this program").arg(member));
    } else {
        throw vb::VbError(33421, QStringLiteral("AddAniPurchOrSale"), QStringLiteral("Unknown Mode"));
    }
    g().g_blnStatsUp = true;
    if (!diary && g().g_vntScheduleParams.size() >= 3 && g().g_vntScheduleParams.at(2))
        g().g_blnSchUp = true;
    return result;
}

} // namespace herd
