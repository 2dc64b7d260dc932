/*
 * Moves Livestock rows between the database and value arrays whose element numbers follow one
 * fixed column list. Loading joins the animal's row with its breeding values; creating takes the
 * next key from CONTROL and fills either a short diary row or a full animal row; amending rewrites
 * the Livestock row first and then its LSAddInfo row. The write paths share the same clean-up
 * rules for electronic IDs and colours. Errors raised while writing are passed on with the name of
 * the failing function added.
 */
#include "herd/LivestockRecords.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/NewTableRow.h"
#include "herd/UsageRules.h"
#include "vb/BlankValues.h"
#include "vb/VbError.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QStringList>
#include <optional>

namespace herd {

namespace {

// Element numbers, counted from 1: 26 is LSABWEBV and 37 is LSAPV in the column list. They must
// move together with that list.
constexpr int kFirstBreedingValue = 26;
constexpr int kLastBreedingValue = 37;
constexpr long kCannotLocate = 60451;

using vey::access::db;

using vb::blank::text;
// Only a text of length 0 counts. Null and the runtime's Empty do not, which matters wherever a
// blank value is replaced or causes a row to be deleted.
bool isEmptyText(const vb::Variant &value) { return value.isString() && value.stringValue().isEmpty(); }
// Trimmed before the cut, so leading spaces do not use up any of the 20 characters.
QString eidOf(const vb::Variant &value) { return text(value).trimmed().left(20); }

// Empty for the depreciation-type rule: no value, an empty text or zero.
bool isBlankDepreciation(const vb::Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return true;
    // The texts "" and " 0 " are blank, but "0.0" is not, since texts are compared and not
    // converted. A numeric 0.0 is caught by the last test.
    if (value.isString())
        return value.stringValue().isEmpty() || value.stringValue().trimmed() == QLatin1String("0");
    return value.isNumeric() && value.toDouble() == 0;
}

QString colourOf(const vb::Variant &value, const QString &stockType)
{
    // A blank colour becomes "0000" for stock types starting with F in either case and stays empty
    // for the others; a longer text is cut to 10 characters.
    const QString colour = text(value).trimmed();
    if (colour.isEmpty() && stockType.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        return QStringLiteral("0000");
    return colour.left(10);
}

// An element the caller marked as not given: the runtime's Empty.
bool isGiven(const LSIDArray &array, int element) { return array.reaches(element) && !array[element].isEmpty(); }

void copyElements(dao::Recordset &rs, const LSIDArray &array, int first, int last)
{
    const QStringList &columns = LSIDArrayColumns();
    // Elements count from 1 and the list from 0, hence the minus 1: elements 14 to 15 write
    // columns[13] and columns[14], LSSex and LSBreed. The array must reach the last element asked
    // for.
    for (int element = first; element <= last; ++element)
        rs.setValue(columns[element - 1], array[element]);
}

QString reportGroupOf(const veyanimals::CAniPurchase *source) { return source ? source->LSRptGroup : QString(); }

std::int32_t nextStockId(dao::Database &db)
{
    // Only reads the counter. CreateLSRecord raises it after the insert, so two reads without that
    // step between them give the same key.
    return db.scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong();
}

void fillDiaryRow(dao::Recordset &rs, const LSIDArray &array, std::int32_t key)
{
    rs.setValue(QStringLiteral("LSIDType"), array[1]);
    rs.setValue(QStringLiteral("LSIDNo"), key);
    // The tag is made from the key whatever element 3 holds: key 512 gives "#512".
    rs.setValue(QStringLiteral("LSEarTag"), QStringLiteral("#%1").arg(key));
    copyElements(rs, array, 14, 15);
    rs.setValue(QStringLiteral("LSDepType"), QString());
    copyElements(rs, array, 19, 21);
}

void fillAnimalRow(dao::Recordset &rs, const LSIDArray &array, std::int32_t key, bool blankTagToKey,
                   const veyanimals::CAniPurchase *reportGroup, veyanimals::CEIDHandling *eidChecker)
{
    const QString stockType = text(array[1]);
    rs.setValue(QStringLiteral("LSIDType"), array[1]);
    rs.setValue(QStringLiteral("LSIDNo"), key);
    // Only an empty text is replaced by the "#" tag; a Null or Empty tag element is written as it
    // came.
    const bool tagFromKey = blankTagToKey && isEmptyText(array[3]);
    rs.setValue(QStringLiteral("LSEarTag"), tagFromKey ? vb::Variant(QStringLiteral("#%1").arg(key)) : array[3]);
    copyElements(rs, array, 4, 6);
    // A new animal puts its whole stock type on the checker's list, with 1 standing for LSEID and
    // 2 for LSEID2. An amended animal is listed by its own key instead.
    if (eidChecker && !eidOf(array[7]).isEmpty())
        eidChecker->AddEnterpriseToCheck(stockType, 1);
    rs.setValue(QStringLiteral("LSEID"), eidOf(array[7]));
    copyElements(rs, array, 8, 17);
    // Read back from the row, so the test uses the type as the row now holds it.
    const bool animal = IsAnimalLetter(text(rs.value(QStringLiteral("LSIDType"))));
    // Only for animal types is a blank or zero depreciation type turned into an empty text; other
    // types keep the value given.
    rs.setValue(QStringLiteral("LSDepType"),
                animal && isBlankDepreciation(array[18]) ? vb::Variant(QString()) : array[18]);
    copyElements(rs, array, 19, 23);
    rs.setValue(QStringLiteral("LSColour"), colourOf(array[24], stockType));
    if (isGiven(array, 25))
        rs.setValue(QStringLiteral("LSHealthInd"), array[25]);
    // A shorter array says nothing about the second ID, so the column is then not touched.
    if (array.reaches(38)) {
        if (eidChecker && !eidOf(array[38]).isEmpty())
            eidChecker->AddEnterpriseToCheck(stockType, 2);
        rs.setValue(QStringLiteral("LSEID2"), eidOf(array[38]));
    }
    // Taken from the purchase object and not from element 39, which is filled on loading but not
    // used by either write path.
    rs.setValue(QStringLiteral("LSRptGroup"), reportGroupOf(reportGroup));
}

void amendLivestockRow(dao::Recordset &rs, const LSIDArray &array, std::int32_t lsid,
                       const veyanimals::CAniPurchase *reportGroup, veyanimals::CEIDHandling *eidChecker)
{
    rs.edit();
    rs.setValue(QStringLiteral("LSIDType"), array[1]);
    // Starts at 3 because element 2 is the key: the row keeps its LSIDNo even if the array carries
    // another number.
    copyElements(rs, array, 3, 6);
    // Must come before the new ID is stored, as the row still holds the old one to compare with.
    // An unchanged ID is not listed for checking.
    if (eidChecker && eidOf(array[7]) != text(rs.value(QStringLiteral("LSEID"))))
        eidChecker->AddSpecificLSIDToCheck(lsid, 1);
    rs.setValue(QStringLiteral("LSEID"), eidOf(array[7]));
    copyElements(rs, array, 8, 23);
    rs.setValue(QStringLiteral("LSColour"), colourOf(array[24], text(array[1])));
    // Without a given value the stored health indicator stays as it is.
    if (isGiven(array, 25))
        rs.setValue(QStringLiteral("LSHealthInd"), array[25]);
    if (array.reaches(38)) {
        if (eidChecker && text(array[38]) != text(rs.value(QStringLiteral("LSEID2"))))
            eidChecker->AddSpecificLSIDToCheck(lsid, 2);
        rs.setValue(QStringLiteral("LSEID2"), array[38]);
    }
    rs.setValue(QStringLiteral("LSRptGroup"), reportGroupOf(reportGroup));
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
}

void amendBreedingValues(dao::Database &db, const LSIDArray &array, std::int32_t lsid)
{
    bool allEmpty = true;
    // All twelve must be empty texts for the row to count as blank; a single Null or Empty element
    // is enough to make this false.
    for (int element = kFirstBreedingValue; element <= kLastBreedingValue; ++element)
        allEmpty = allEmpty && isEmptyText(array[element]);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM LSAddInfo WHERE LSALSID = ?"),
                                         dao::RecordsetType::Dynaset, {lsid});
    // A missing row is added, an existing row left with no values is deleted, and any other is
    // edited. The delete returns at once because there is no row left to fill.
    if (rs.eof()) {
        rs.addNew();
    } else if (allEmpty) {
        rs.deleteRecord();
        return;
    } else {
        rs.edit();
    }
    rs.setValue(QStringLiteral("LSALSID"), lsid);
    const QStringList &columns = LSIDArrayColumns();
    for (int element = kFirstBreedingValue; element <= kLastBreedingValue; ++element) {
        const QString &column = columns[element - 1];
        // A blank among real values is stored as the column's own default, taken from the table
        // definition.
        rs.setValue(column, isEmptyText(array[element]) ? db.column(QStringLiteral("LSAddInfo"), column).defaultValue
                                                        : array[element]);
    }
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
}

} // namespace

const QStringList &LSIDArrayColumns()
{
    // The order is a contract: loading, copying and the literal element numbers in the fill
    // functions all rely on it. Entries 26 to 37 belong to LSAddInfo, the others to Livestock.
    // Inserting a name in the middle shifts the elements after it.
    static const QStringList columns = {
        QStringLiteral("LSIDType"),   QStringLiteral("LSIDNo"),     QStringLiteral("LSEarTag"),
        QStringLiteral("LSMgtCode"),  QStringLiteral("LSName"),     QStringLiteral("LSPedNo"),
        QStringLiteral("LSEID"),      QStringLiteral("LSDeleteInd"), QStringLiteral("LSDamID"),
        QStringLiteral("LSGenDamID"), QStringLiteral("LSSireID"),   QStringLiteral("LSGroup"),
        QStringLiteral("LSDOB"),      QStringLiteral("LSSex"),      QStringLiteral("LSBreed"),
        QStringLiteral("LSSize"),     QStringLiteral("LSDepRate"),  QStringLiteral("LSDepType"),
        QStringLiteral("LSAddInfo1"), QStringLiteral("LSAddInfo2"), QStringLiteral("LSAddInfo3"),
        QStringLiteral("LSComment"),  QStringLiteral("LSIACSArea"), QStringLiteral("LSColour"),
        QStringLiteral("LSHealthInd"), QStringLiteral("LSABWEBV"),  QStringLiteral("LSAGLEBV"),
        QStringLiteral("LSACEEBV"),   QStringLiteral("LSACV"),      QStringLiteral("LSA2DMEBV"),
        QStringLiteral("LSA2DGEBV"),  QStringLiteral("LSA4DGEBV"),  QStringLiteral("LSAMSEBV"),
        QStringLiteral("LSAMDEBV"),   QStringLiteral("LSABFEBV"),   QStringLiteral("LSABV"),
        QStringLiteral("LSAPV"),      QStringLiteral("LSEID2"),     QStringLiteral("LSRptGroup")};
    return columns;
}

bool LoadLSIDtoArray(std::int32_t lsid, LSIDArray &array, vb::Dictionary<> &fieldIndex, bool quiet)
{
    // The left join keeps an animal that has no LSAddInfo row; its breeding columns then arrive as
    // Null.
    dao::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT * FROM Livestock Left Join LSAddInfo on (Livestock.LSIDNo = LSAddInfo.LSALSID) "
                       "WHERE LSIDNo = ?"),
        dao::RecordsetType::Snapshot, {lsid});
    // Replaced before the row is looked for, so a missing animal cannot leave the index of an
    // earlier one behind.
    fieldIndex = vb::Dictionary<>();
    if (rs.eof()) {
        if (!quiet)
            throw vb::VbError(99091, QStringLiteral("LoadLSIDtoArray"), QStringLiteral("LSID %1 NOT Found").arg(lsid));
        return false;
    }
    const QStringList &columns = LSIDArrayColumns();
    // Filled apart from the caller's array, which is replaced only after every column has been
    // read; an error on the way leaves it unchanged.
    LSIDArray loaded(static_cast<int>(columns.size()));
    for (int element = 1; element <= loaded.upperBound(); ++element) {
        vb::Variant value = rs.value(columns[element - 1]);
        // Turned into an empty text because amending recognises only that as blank; a Null carried
        // back would count as a value and keep the LSAddInfo row.
        if (element >= kFirstBreedingValue && element <= kLastBreedingValue && value.isNull())
            value = QString();
        loaded[element] = value;
        // The count before the add plus 1 is the element number: LSIDType gets 1 and LSEarTag gets
        // 3.
        fieldIndex.add(columns[element - 1], fieldIndex.count() + 1);
    }
    array = loaded;
    return true;
}

std::int32_t CreateLSRecord(const LSIDArray &array, bool blankTagToKey, const veyanimals::CAniPurchase *reportGroup,
                            veyanimals::CEIDHandling *eidChecker, bool undoneWhole)
{
    try {
        vey::ProgramObjects &objects = vey::program();
        dao::Database &db = vey::access::db();
        // Stays empty when the caller undoes everything itself; otherwise it spans the insert and
        // the counter step.
        std::optional<dao::Transaction> together;
        if (!undoneWhole)
            together.emplace(db);
        const std::int32_t key = nextStockId(db);
        NewTableRow row(db, QStringLiteral("Livestock"));
        if (objects.pf->IsAniTypeDiary(text(array[1])))
            fillDiaryRow(row.row(), array, key);
        else
            fillAnimalRow(row.row(), array, key, blankTagToKey, reportGroup, eidChecker);
        objects.DAOFuncs->NoNullRecordLine(row.row());
        row.insert();
        // Stores the key after the one just used: key 512 leaves 513. It runs only after the
        // insert has succeeded.
        db.execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = ?"), {key + 1});
        if (together)
            together->commit();
        // The program-wide CONTROL row shows the counter as it now stands.
        if (objects.g->g_rsControl && objects.g->g_rsControl->isOpen())
            objects.g->g_rsControl->requery();
        return key;
    } catch (const vb::VbError &error) {
        // The former source goes into the description here: source "A" with description "b"
        // becomes the description "A(b)". The error number is kept.
        throw vb::VbError(error.number(), QStringLiteral("<3> CreateLSRecord"),
                          error.source() + QLatin1Char('(') + error.description() + QLatin1Char(')'));
    }
}

bool AmendLSRecord(const LSIDArray &array, std::int32_t lsid, const veyanimals::CAniPurchase *reportGroup,
                   veyanimals::CEIDHandling *eidChecker)
{
    try {
        dao::Database &db = vey::access::db();
        dao::Transaction together(db);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Livestock WHERE LSIDNo = ?"),
                                             dao::RecordsetType::Dynaset, {lsid});
        // Checked before any edit, so a missing animal changes neither table.
        if (rs.recordCount() != 1)
            throw vb::VbError(kCannotLocate, QStringLiteral("Amend Livestock Record"), QStringLiteral("Cannot Locate Record"));
        amendLivestockRow(rs, array, lsid, reportGroup, eidChecker);
        rs.close();
        if (array.upperBound() >= 36)
            amendBreedingValues(db, array, lsid);
        together.commit();
        return true;
    } catch (const vb::VbError &error) {
        // Here the former source stays in the source, after a bar, and the description is passed
        // on unchanged, unlike in CreateLSRecord.
        throw vb::VbError(error.number(), QStringLiteral("<3> AmendLSRecord|") + error.source(), error.description());
    }
}

} // namespace herd
