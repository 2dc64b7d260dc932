// The events commit's group data: the file animals' group moves with the stock-type changes a
// move into another type's group brings, and the grazing policies as Schedule rows of the one
// grazing-policy group.
#include "import/EventsCommit.h"

#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "herd/AnimalStatus.h"
#include "herd/HerdNeighbours.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace import {

using veyanimals::CGroupMove;
using veyanimals::CLivestock;

namespace {

using vey::access::pf;

const QString kGrazingLock = QStringLiteral("Grazing Policy NR");

// The group's stock type; a group the dataset does not hold stops the import, as its move could
// only be written against no group.
QString groupStockType(std::int32_t group)
{
    // NoNull and trimming bring a Null, empty or blank type to the same test.
    const QString type = pf().NoNull(pf().GetSLGField(group, QString(), QStringLiteral("SLGType"), true)).trimmed();
    if (type.isEmpty())
        throw vb::VbError(3021, QStringLiteral("CreateEvents"),
                          QStringLiteral("Group %1 of a group move is not in the dataset").arg(group));
    return type;
}

void setStockType(std::int32_t lsid, const QString &type)
{
    eventsDataset().execute(QStringLiteral("UPDATE Livestock SET LSIDType = ? WHERE LSIDNo = ?"), {type, lsid});
}

// Loads the stored move and overwrites only its date, group, operator and description, so the
// other elements go back as they were loaded. Unlike addNewMove, it does not itself change the
// animal's stock type.
void amendStoredMove(const CGroupMove &move)
{
    herd::GroupMoveArray stored(8);
    herd::groupMoves("LoadGroupMove").LoadGroupMove(move.id, nullptr, stored);
    // Elements count from 1 in the order of the row built in addNewMove: 2 is the date, 6 the
    // group, 7 the operator and 8 the description.
    stored[2] = move.MoveDate;
    stored[6] = move.Group;
    stored[7] = move.Operator;
    stored[8] = move.Description;
    herd::groupMoves("AmendGroupMove").AmendGroupMove(move.id, stored, true, false);
}

// A move into a group of another stock type changes the animal's type first and records the
// change in its status; the change is taken back when the move adds no row.
void addNewMove(const CLivestock &animal, const CGroupMove &move, const QString &groupType)
{
    const QString animalType = animal.LSIDType.trimmed();
    const bool typeChanges = animalType != groupType;
    vb::Variant storedType;
    if (typeChanges) {
        // Read before the update overwrites it: the dataset's type, which may differ from the
        // file's, is what a refused move must restore.
        storedType = pf().GetLSField(animal.LSIDNo, QStringLiteral("LSIDType"));
        setStockType(animal.LSIDNo, groupType);
    }
    herd::GroupMoveArray row{animal.LSIDNo, move.MoveDate, move.LastMoveDate, move.Primary,
                             move.SysDelete,  move.Group,    move.Operator,     move.Description};
    QString message;
    if (!herd::groupMoves("AddGroupMove").AddGroupMove(row, nullptr, !typeChanges, message)) {
        if (typeChanges)
            setStockType(animal.LSIDNo, pf().NoNull(storedType));
        return;
    }
    // The status entry is written only once the move has its row, so a refused move leaves no
    // record of a type change.
    if (!typeChanges)
        return;
    herd::MovementToAdd status;
    const vb::Variant stockTypeCustomer = pf().GetSTField(groupType, QStringLiteral("STNAID"));
    status.destination = stockTypeCustomer.isNull() ? 0 : vb::CLng(stockTypeCustomer);
    status.code = QStringLiteral("0");
    status.desc = move.Description;
    // The old type here is the one the file's animal carries: D1 moving into a D2 group reads D1
    // To D2 between the asterisks.
    status.docNo = QStringLiteral("**") + animal.LSIDType + QStringLiteral(" To ") + groupType + QStringLiteral("**");
    status.operatorId = move.Operator;
    std::int32_t source = 1;
    herd::IndividualAnimalStatusUpdate(animal.LSIDNo, move.MoveDate, source, status);
}

// The SLGNo of the grazing-policy group, made when the dataset lacks it. The number is drawn
// under the CONTROL lock: the run's own when it holds it, else one taken for the draw alone.
std::int32_t grazingPolicyGroup()
{
    // The group is recognised by type NR and by its description in any letter case, so one typed
    // in small letters is found and not made again.
    dao::Database &db = eventsDataset();
    dao::Recordset groups = db.createQueryDef(QString(), QStringLiteral(
                                                  "SELECT * FROM StockLocGroup WHERE SLGType = 'NR' "
                                                  "AND UCASE(SLGDesc) = 'GRAZING POLICY'"))
                                .openRecordset(dao::RecordsetType::Dynaset);
    if (!groups.eof()) {
        const std::int32_t group = groups.value(QStringLiteral("SLGNo")).toLong();
        groups.close();
        return group;
    }
    // Remembered so that the lock is released here only if it was taken here: unlocking the run's
    // own lock would leave the rest of the run without it.
    const bool ownLock = !pf().HoldsControlLock();
    if (ownLock && !pf().LockControl(kGrazingLock, QString(), true, true))
        throw vb::VbError(3260, QStringLiteral("CreateEvents"),
                          QStringLiteral("The Grazing Policy group could not be created: the dataset is locked"));
    try {
        // The number is used first and CONTROL raised after: with CFNextSLGNo at 57 the new group
        // is 57 and CONTROL goes to 58. Both must happen under the lock, or another user could
        // draw 57 too.
        const std::int32_t group = db.scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong();
        groups.addNew();
        groups.setValue(QStringLiteral("SLGType"), QStringLiteral("NR"));
        groups.setValue(QStringLiteral("SLGNo"), group);
        groups.setValue(QStringLiteral("SLGDesc"), QStringLiteral("Grazing Policy"));
        groups.setValue(QStringLiteral("SLGNAID"), 0);
        groups.setValue(QStringLiteral("SLGDFalt"), false);
        groups.setValue(QStringLiteral("SLGCC"), QString());
        groups.update();
        db.execute(QStringLiteral("UPDATE CONTROL SET CFNextSLGNo = ?"), {group + 1});
        // An open CONTROL recordset may still hold the number from before the update, so it is
        // queried again.
        vey::Declarations &g = *vey::program().g;
        if (g.g_rsControl && g.g_rsControl->isOpen())
            g.g_rsControl->requery();
        if (ownLock)
            pf().UnlockControl();
        groups.close();
        return group;
    } catch (...) {
        // A half-filled new row is dropped before the lock goes, so that nothing is left pending
        // on the recordset; the error then goes on to the caller.
        if (groups.isOpen() && groups.editMode() != dao::Recordset::EditMode::None)
            groups.cancelUpdate();
        if (ownLock)
            pf().UnlockControl();
        throw;
    }
}

void writeGrazingPolicy(EventsRun &events, std::int32_t group, const veyanimals::CGrazingPolicy &policy)
{
    // The first character is dropped and a numeric rest is kept as a number: D12 gives 12, DX
    // gives the text X. Search and insert use the same value, so a row written here is found
    // again.
    const QString typeNumber = policy.LSIDType.mid(1);
    const vb::Variant addInfo = vb::IsNumeric(vb::Variant(typeNumber)) && !typeNumber.isEmpty()
                                    ? vb::Variant(vb::CLng(vb::Variant(typeNumber)))
                                    : vb::Variant(typeNumber);
    dao::Recordset rs = eventsDataset().openRecordset(
        QStringLiteral("SELECT * FROM Schedule WHERE SchDate = ? AND SchGroup = ? AND SchAddInfo = ?"),
        dao::RecordsetType::Dynaset, {policy.GPDate, group, addInfo});
    // A row for the same date, group and type is updated instead of a second being added; only a
    // new row needs its type and system fields set.
    if (!rs.eof()) {
        rs.edit();
    } else {
        rs.addNew();
        rs.setValue(QStringLiteral("SchAddInfo"), addInfo);
        rs.setValue(QStringLiteral("SchSysType"), QStringLiteral("GRPOL"));
        rs.setValue(QStringLiteral("SchSys"), false);
    }
    ++events.importer.UsageFileProcessedLines;
    rs.setValue(QStringLiteral("SchDate"), policy.GPDate);
    rs.setValue(QStringLiteral("SchGroup"), group);
    rs.setValue(QStringLiteral("SchDesc"), pf().BuildGrazingPolicyDescription(policy.LSIDType, policy.CowsGrazed,
                                                                               policy.DaysGrazed, policy.CowsInMilk));
    rs.setValue(QStringLiteral("SchDone"), true);
    vey::program().DAOFuncs->NoNullRecordLine(rs);
    rs.update();
    rs.close();
}

} // namespace

void CommitGroupMoves(EventsRun &events)
{
    veyanimals::CAnimalsMain *animals = events.importer.ImportAnimals();
    if (!animals)
        return;
    for (CLivestock &animal : animals->Animals) {
        for (CGroupMove &move : animal.GroupMoves.GroupMoves) {
            // The type is fetched for stored moves too, though only new ones use it, because the
            // call also stops the import on an unknown group.
            const QString groupType = groupStockType(move.Group);
            if (move.id > 0)
                amendStoredMove(move);
            else
                addNewMove(animal, move, groupType);
            events.step();
        }
    }
}

void CommitGrazingPolicies(EventsRun &events)
{
    veyanimals::CGrazingPolicyMain *policies = events.importer.GrazingPolicies();
    // Tested before grazingPolicyGroup, so a file without policies does not create the group.
    if (!policies || policies->GrazingPolicyList.count() == 0)
        return;
    const std::int32_t group = grazingPolicyGroup();
    for (const veyanimals::CGrazingPolicy &policy : policies->GrazingPolicyList) {
        writeGrazingPolicy(events, group, policy);
        events.step();
    }
    // Set only once every policy is written; an error on the way leaves it as it was.
    vey::program().g->g_blnSchUp = true;
}

} // namespace import
