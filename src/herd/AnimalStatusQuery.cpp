#include "herd/AnimalStatusQuery.h"

#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

// Every column of the status rows, or only those the status walk reads (and sorts by).
enum class Columns { All, Walk };

// Columns both halves share, taken from the animal's row.
QString animalColumns(Columns columns)
{
    if (columns == Columns::Walk)
        return QStringLiteral("Livestock.LSIDNo AS LSIDNo, Livestock.LSIDType AS LSIDType, "
                              "Livestock.LSDeleteInd AS LSDeleteInd, ");
    return QStringLiteral(
               "Livestock.LSIDNo AS LSIDNo, Livestock.LSIDType AS LSIDType, Livestock.LSEarTag AS LSEarTag, "
               "(coalesce(LEFTSTR(Livestock.LSEarTag, 8), '') || coalesce(RIGHTSTR(Livestock.LSEarTag, 5), '')) "
               "AS LSEarTagSort, Livestock.LSMgtCode AS LSMgtCode, Livestock.LSDOB AS LSDoB, Livestock.LSSex AS LSSex, "
               "Livestock.LSBreed AS LSBreed, Breed.%1 AS BrdOfficial, Livestock.LSDeleteInd AS LSDeleteInd, ")
        .arg(vey::program().pf->BreedShortCodeField());
}

// Columns the walk does not read, in the place each half has them.
QString onlyForAll(Columns columns, const QString &text) { return columns == Columns::All ? text : QString(); }

const QString kBreedJoin = QStringLiteral(
    "Livestock LEFT JOIN Breed ON (Livestock.LSBreed = Breed.BrdCode AND LEFTSTR(Livestock.LSIDType, 1) = Breed.BrdLiveType) ");

QString eventHalf(const QString &ageColumn, const QString &condition, Columns columns)
{
    return QStringLiteral("SELECT ") + animalColumns(columns) +
           QStringLiteral(
               "0 AS SourceInvID, 0 AS SourceNAID, 0 AS SourceNet, Usage.UseID AS UseID, Usage.UseType AS UseType, "
               "Usage.UseSubType AS UseSubType, Usage.UseDate AS UseDate, 0 AS MoveNAID, '' AS MoveNAMAFFHold, "
               "0 AS IsOnFarmRecord, 0 AS IsOffFarmRecord, 0 AS IsMoveToLocal, 0 AS DestNet, "
               "Deadstock.DSMeatQDays AS DSMeatQDays, Deadstock.DSMilkQDays AS DSMilkQDays, Usage.UseDSID AS UseDSID, "
               "Usage.UseDays AS UseDays, Deadstock.DSFixed AS DSFixed, Usage.UseQtyPerDay AS UseQtyPerDay, "
               "Deadstock.DSIDType AS DSIDType, ") +
           onlyForAll(columns, QStringLiteral(
               "Usage.UseDSLoc AS UseDSLoc, Usage.UseLSSize AS MoveQty, "
               "iif(Usage.UseType = 'S', coalesce(Customers.NAMAFFHold, ''), '') AS SubsidyMAFFHold, ")) +
           QStringLiteral(
               "('Z' || Usage.UseType) AS UseTypeSort, Deadstock.DSAddInfo1 AS DSAddInfo1, "
               "Deadstock.DSAddInfo2 AS DSAddInfo2") +
           ageColumn + QStringLiteral(" FROM ") + kBreedJoin +
           QStringLiteral("LEFT JOIN Usage ON Usage.UseLSID = Livestock.LSIDNo "
                          "LEFT JOIN Deadstock ON Deadstock.DSIDNo = Usage.UseDSID "
                          "LEFT JOIN Customers ON Usage.UseNAID = Customers.NAID "
                          "WHERE ") +
           condition + QStringLiteral("AND Usage.UseID IS NOT NULL ");
}

QString movementHalf(const QString &ageColumn, const QString &condition, Columns columns)
{
    // A movement counts for the registration when the family has a "B" sex row, it is no exit,
    // it leaves a holding that is not marked N and reaches a registered one (H, @ or ^) not marked N.
    // The family's sex rows are asked about rather than joined, so that each movement gives one row.
    const QString registration = QStringLiteral(
        "(EXISTS (SELECT 1 FROM Sex WHERE Sex.SexAT = LEFTSTR(Livestock.LSIDType, 1) AND Sex.Sex = 'B') "
        "AND JETLIKE(Movements.MoveSubType, '[!XYZ]') "
        "AND (CustomersFrom.NAMAFFHold IS NULL OR NOT JETLIKE(CustomersFrom.NARecType, '*[N]*')) "
        "AND JETLIKE(CustomersMove.NARecType, '*[H@^]*') "
        "AND NOT JETLIKE(CustomersMove.NARecType, '*[N]*'))");
    return QStringLiteral("SELECT ") + animalColumns(columns) +
           QStringLiteral(
               "InvoiceOn.InvID AS SourceInvID, InvoiceOn.InvSorDestID AS SourceNAID, InvoiceOn.InvNet AS SourceNet, "
               "Movements.MoveID AS UseID, Movements.MoveType AS UseType, Movements.MoveSubType AS UseSubType, "
               "Movements.MoveDate AS UseDate, CustomersMove.NAID AS MoveNAID, CustomersMove.NAMAFFHold AS MoveNAMAFFHold, "
               "iif((Movements.MoveType = 'M' AND InvoiceOn.InvID IS NOT NULL) "
               "OR (Movements.MoveType = 'N' AND Movements.MoveIDType = 'A'), -1, 0) AS IsOnFarmRecord, "
               "iif(Movements.MoveType = 'M' AND InvoiceOff.InvID IS NOT NULL, -1, 0) AS IsOffFarmRecord, "
               "iif(JETLIKE(CustomersMove.NARecType, '*[^@]*'), -1, 0) AS IsMoveToLocal, InvoiceOff.InvNet AS DestNet, "
               "0 AS DSMeatQDays, 0 AS DSMilkQDays, 0 AS UseDSID, iif(") +
           registration +
           QStringLiteral(", Movements.MoveRegStatus, Movements.MoveRegStatus2) AS UseDays, '' AS DSFixed, "
                          "(Movements.MoveOperator + 0.0) AS UseQtyPerDay, '' AS DSIDType, ") +
           onlyForAll(columns, QStringLiteral("Movements.MoveInvID AS UseDSLoc, (Movements.MoveQty + 0.0) AS MoveQty, "
                                              "'' AS SubsidyMAFFHold, ")) +
           QStringLiteral("('A' || iif(Movements.MoveType = 'N', iif(Movements.MoveSubType = 'S', '3', '1'), '2') "
                          "|| Movements.MoveType) AS UseTypeSort, 0 AS DSAddInfo1, 0 AS DSAddInfo2") +
           ageColumn + QStringLiteral(" FROM ") + kBreedJoin +
           QStringLiteral(
               "LEFT JOIN Movements ON Movements.MoveLSID = Livestock.LSIDNo "
               "LEFT JOIN Invoice AS InvoiceOff ON (Movements.MoveInvID = InvoiceOff.InvID "
               "AND JETLIKE(InvoiceOff.InvType, '[SD]')) "
               "LEFT JOIN Invoice AS InvoiceOn ON (Movements.MoveInvID = InvoiceOn.InvID "
               "AND JETLIKE(InvoiceOn.InvType, '[PR]')) "
               "LEFT JOIN Customers AS CustomersOn ON CustomersOn.NAID = InvoiceOn.InvSorDestID "
               "LEFT JOIN Customers AS CustomersMove ON CustomersMove.NAID = Movements.MoveDestination "
               "LEFT JOIN Movements AS MoveFrom ON MoveFrom.MoveID = Movements.MovePrevID "
               "LEFT JOIN Customers AS CustomersFrom ON MoveFrom.MoveDestination = CustomersFrom.NAID "
               "WHERE ") +
           condition;
}

QString unionOf(const QString &ageColumn, const QString &condition, Columns columns = Columns::All)
{
    // The movement half comes first: its columns are table columns where the event half has
    // constants, so the rows read with their columns' kinds (currency, dates). The two halves
    // hold the same columns in the same order and ORDER BY alone decides the order of rows.
    return movementHalf(ageColumn, condition, columns) + QStringLiteral("UNION ALL ") +
           eventHalf(ageColumn, condition, columns);
}

} // namespace

QString statusQueryOrder()
{
    return QStringLiteral("ORDER BY LSIDNo, UseDate ASC, UseTypeSort, UseSubType ASC, UseID ASC");
}

BoundQuery BuildIASQuery(std::int32_t lsid, const QString &stockType, bool &withAge, vb::Date &ageDate)
{
    vey::ProgramObjects &p = vey::program();
    QString ageColumn;
    if (withAge) {
        if (ageDate.serial == 0)
            ageDate = p.g->g_dtmToday;
        ageColumn = QStringLiteral(", ") + p.pf->AgeInMonthsSQL(QStringLiteral("Livestock.LSDOB"), QStringLiteral("?"));
    }
    dao::Params half;
    if (withAge)
        half.push_back(ageDate);
    QString condition;
    if (lsid > 0) {
        condition = QStringLiteral("Livestock.LSIDNo = ? ");
        half.push_back(lsid);
    } else {
        condition = QStringLiteral("Livestock.LSDeleteInd <> 'R' AND JETLIKE(Livestock.LSIDType, ?) ");
        half.push_back(stockType + QLatin1Char('*'));
    }
    BoundQuery query;
    query.sql = unionOf(ageColumn, condition) + QStringLiteral("ORDER BY ") +
                (lsid == 0 ? QStringLiteral("LSEarTagSort, ") : QString()) +
                QStringLiteral("LSIDNo, UseDate ASC, UseTypeSort, UseSubType ASC, UseID ASC");
    query.params = half;
    query.params.insert(query.params.end(), half.begin(), half.end());
    return query;
}

const QString &statusQueryForAllAnimals()
{
    // Built once per breed column: the status engine asks for it for every movement it adds.
    thread_local QString breedField, text;
    const QString field = vey::program().pf->BreedShortCodeField();
    if (text.isEmpty() || field != breedField) {
        text = unionOf(QString(), QStringLiteral("1 = 1 "));
        breedField = field;
    }
    return text;
}

const QString &statusQueryForOneAnimal()
{
    // The breed's code is no column of the walk's rows, but its join is: the text holds for every
    // breed column. Read through a sub-query, as the stored query's rows are, the columns come with
    // the same kinds (the invoice values untyped).
    thread_local const QString text = QStringLiteral("SELECT * FROM (") +
                                      unionOf(QString(), QStringLiteral("Livestock.LSIDNo = ? "), Columns::Walk) +
                                      QStringLiteral(") ") + statusQueryOrder();
    return text;
}

} // namespace herd
