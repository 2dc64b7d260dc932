// The last stage of the commit: service-sire items that no longer count as active lose the
// enterprise's family letter, and every service-sire item's stock flags follow its bull.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"

#include "appcore/TextHelpers.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

namespace import {

namespace {

constexpr std::int32_t kModeNoSireFlags = 30;

// The bull of the item (DSAddInfo1) is a reference animal, or has a movement of type 'M' whose
// MoveLastType is 'SM'. A bull whose MoveLastType is Null meets only the first half.
const QString kStockedSires = QStringLiteral(
    "UPDATE Deadstock SET DSStkFlag = ?, DSQtyFlag = ?, "
    "DSTradNom = (SELECT StockTypes.STTradNom FROM StockTypes WHERE StockTypes.STType = Deadstock.DSIDType) "
    "WHERE Deadstock.DSIDType = 'ZI' AND EXISTS (SELECT 1 FROM Livestock "
    "LEFT JOIN Movements ON Movements.MoveLSID = Livestock.LSIDNo "
    "WHERE Livestock.LSIDNo = Deadstock.DSAddInfo1 AND (Livestock.LSDeleteInd = 'R' "
    "OR (Movements.MoveType = 'M' AND Movements.MoveLastType = 'SM')))");

// The bull has a movement of type 'M' whose MoveLastType is another than 'SM' (a Null is none).
// Run after the first, so that a bull meeting both ends unstocked.
const QString kUnstockedSires = QStringLiteral(
    "UPDATE Deadstock SET DSStkFlag = ?, DSQtyFlag = ?, DSTradNom = '' "
    "WHERE Deadstock.DSIDType = 'ZI' AND EXISTS (SELECT 1 FROM Livestock "
    "INNER JOIN Movements ON Movements.MoveLSID = Livestock.LSIDNo "
    "WHERE Livestock.LSIDNo = Deadstock.DSAddInfo1 AND Movements.MoveType = 'M' "
    "AND Movements.MoveLastType <> 'SM')");

// Items whose entry in the active sires is False lose the family letter (the same case only).
void withdrawInactiveSires(dao::Database &db, const QMap<std::int32_t, bool> &activeSires, const QString &family)
{
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT * FROM Deadstock WHERE DSIDType = 'ZI' AND DSLTypeUse LIKE ?"),
        dao::RecordsetType::Dynaset, {QLatin1Char('%') + family + QLatin1Char('%')});
    for (; !rs.eof(); rs.moveNext()) {
        const auto entry = activeSires.constFind(rs.value(QStringLiteral("DSIDNo")).toLong());
        if (entry == activeSires.constEnd() || *entry)
            continue;
        rs.edit();
        rs.setValue(QStringLiteral("DSLTypeUse"),
                    app::ReplaceText(rs.value(QStringLiteral("DSLTypeUse")).toString(), family, QString(), 0));
        rs.update();
    }
    rs.close();
}

} // namespace

bool UpdateSireStockItems(CImportFile &importer, ImportRunData &)
{
    if (importer.ImportType() == kModeNoSireFlags)
        return true;
    dao::Database &db = *vey::program().g->DBDll;
    if (!importer.RecordingsLoad() && !importer.JohnesLoad() && importer.ActiveSires())
        withdrawInactiveSires(db, *importer.ActiveSires(), importer.Enterprise.left(1));
    db.execute(kStockedSires, {true, true});
    db.execute(kUnstockedSires, {false, false});
    return true;
}

} // namespace import
