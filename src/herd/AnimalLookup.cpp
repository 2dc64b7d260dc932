/*
 * Looks an animal up by ear tag, first in the Livestock table and, only when no row there carries
 * the tag, in a batch held in memory. The query returns all matching rows, and their number
 * decides the rest: one match is read in full and usually sent through the status engine, several
 * are merely counted. Results go straight into the caller's references, so what a path does not
 * write keeps its earlier value.
 */
#include "herd/AnimalLookup.h"

#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "herd/AnimalStatus.h"
#include "vb/BlankValues.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

using vb::blank::text;

dao::Database &dataset()
{
    return vey::programDataset(QStringLiteral("GetLSIDNoDetail"));
}

dao::Recordset openMatches(dao::Database &db, const QString &tag, const EarTagSearch &search)
{
    // Sex codes are looked up per family: the first letter of the stock type joined to LSSex must
    // equal SexAT joined to Sex. The left join keeps an animal whose code has no Sex row.
    QString sql = QStringLiteral(
        "SELECT Livestock.LSIDNo, Livestock.LSIDType, Livestock.LSDeleteInd, Livestock.LSSex, Sex.SexReal "
        "FROM Livestock LEFT JOIN Sex ON (LEFTSTR(IFNULL(Livestock.LSIDType, ''), 1) || IFNULL(Livestock.LSSex, '')) = "
        "(IFNULL(Sex.SexAT, '') || IFNULL(Sex.Sex, '')) COLLATE NOCASE");
    if (search.stockTypeFilter)
        sql += QStringLiteral(" LEFT JOIN StockTypes ON Livestock.LSIDType = StockTypes.STType");
    sql += search.exactMatch ? QStringLiteral(" WHERE Livestock.LSEarTag = ?")
                             : QStringLiteral(" WHERE JETLIKE(Livestock.LSEarTag, ?)");
    sql += QStringLiteral(" AND JETLIKE(LEFTSTR(Livestock.LSIDType, 1), '[!F]')");
    if (search.stockTypeFilter)
        sql += QStringLiteral(" AND (LEFTSTR(Livestock.LSIDType, 1) = 'B' OR StockTypes.STBNoFlag <> 0)");
    dao::QueryDef query = db.createQueryDef(QString(), sql);
    // Without exactMatch the tag is wrapped in wildcards, so 123 is searched for as *123* and also
    // finds A1234.
    query.setParameters({search.exactMatch ? tag : QLatin1Char('*') + vb::LikeLiteral(tag) + QLatin1Char('*')});
    return query.openRecordset(dao::RecordsetType::Snapshot);
}

void takeOneMatch(const dao::Recordset &rs, std::int32_t &animalId, QString &status, QString &realSex,
                  QString &stockType, EarTagDetail &detail)
{
    detail.matchCount = 1;
    animalId = rs[QStringLiteral("LSIDNo")].toLong();
    stockType = text(rs[QStringLiteral("LSIDType")]);
    realSex = text(rs[QStringLiteral("SexReal")]);
    const QString mark = text(rs[QStringLiteral("LSDeleteInd")]);
    // A mark other than N settles the status by itself; only unmarked animals and those marked N
    // need the engine.
    if (!mark.isEmpty() && mark != QLatin1String("N")) {
        status = mark == QLatin1String("D") ? QStringLiteral("E") : mark;
        detail.referenceCount = 1;
        detail.markedN = false;
    } else {
        AnimalStatusResults results;
        // The engine writes no status for diary stock types, so presetting the caller's text hands
        // it back unchanged for them. An unmarked animal of another type without movements makes
        // the engine throw, and that error goes on to the caller.
        results.status = status;
        IndividualAnimalStatus(animalId, false, vb::Date{}, MovementToAdd{}, results);
        status = results.status;
        detail.markedN = results.deleteIndN;
    }
    detail.sexCode = text(rs[QStringLiteral("LSSex")]);
    detail.diaryType = vey::program().pf->IsAniTypeDiary(stockType);
}

QString batchAnimalSex(dao::Database &db, const QString &batchStockType, const vb::Variant &sex)
{
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT SexReal FROM Sex WHERE SexAT = ? AND Sex = ?"),
                                         dao::RecordsetType::Snapshot, {batchStockType.left(1), text(sex)});
    return rs.eof() ? QString() : text(rs[QStringLiteral("SexReal")]);
}

bool searchBatch(dao::Database &db, const QString &tag, const EarTagSearch &search, QString &status, QString &realSex,
                 QString &stockType)
{
    const AnimalBatchArray &batch = *search.batch;
    // Animals count from 1, so the default skipIndex of 0 skips none. The first animal with a hit
    // wins, its own tag being tried before dam and sire, and the tags must be equal here even when
    // exactMatch is off.
    for (int animal = 1; animal <= batch.animals(); ++animal) {
        if (animal == search.skipIndex)
            continue;
        if (text(batch.at(3, animal)) == tag) {
            realSex = batchAnimalSex(db, search.batchStockType, batch.at(14, animal));
            status = QStringLiteral("UM");
        } else if (text(batch.at(23, animal)) == tag) {
            realSex = QStringLiteral("F");
            status = QStringLiteral("UD");
        } else if (text(batch.at(25, animal)) == tag) {
            realSex = QStringLiteral("M");
            status = QStringLiteral("US");
        } else {
            continue;
        }
        // The stock type is that of the batch animal, also when the tag belongs to its dam or
        // sire.
        stockType = text(batch.at(1, animal));
        return true;
    }
    return false;
}

} // namespace

bool GetLSIDNoDetail(const QString &earTag, std::int32_t &animalId, QString &status, QString &realSex,
                     QString &stockType, const EarTagSearch &search, EarTagDetail *detail)
{
    EarTagDetail scratch;
    EarTagDetail &out = detail ? *detail : scratch;
    out.matchCount = 0;
    out.referenceCount = 0;
    dao::Database &db = dataset();
    const QString tag = earTag.trimmed();
    dao::Recordset rs = openMatches(db, tag, search);
    if (rs.eof()) {
        const bool found = search.batch && searchBatch(db, tag, search, status, realSex, stockType);
        rs.close();
        return found;
    }
    // A DAO recordset knows its full count only after the last row has been visited.
    rs.moveLast();
    rs.moveFirst();
    const long count = rs.recordCount();
    if (count == 1) {
        takeOneMatch(rs, animalId, status, realSex, stockType, out);
    } else {
        out.matchCount = static_cast<std::int32_t>(count);
        // Marks R, none and R give a matchCount of 3 and a referenceCount of 2.
        for (; !rs.eof(); rs.moveNext())
            if (text(rs[QStringLiteral("LSDeleteInd")]) == QLatin1String("R"))
                ++out.referenceCount;
        rs.moveFirst();
        animalId = 0;
        stockType.clear();
        realSex.clear();
        out.sexCode = QString();
        out.diaryType = false;
    }
    rs.close();
    return true;
}

} // namespace herd
