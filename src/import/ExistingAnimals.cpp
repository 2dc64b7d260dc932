// The herd the dataset already holds, loaded into the import's herd collection with its
// calvings, usages and movements attached.
#include "import/CImportFile.h"

#include "dao/Database.h"
#include "import/ColumnValues.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "import/readers/HeldEvents.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <vector>

namespace import {

namespace {

// Builds the herd collection in which the import looks up the animals the dataset holds.
// LoadExistingAnimals groups the usage and movement rows that LoadExistingRecords left in the run
// by animal, then walks the rows of HerdQuery, choosing a key for each animal, filling it through
// SetExistingAnimal and attaching its calvings, usages and movements. The stored rows are used up
// on the way, so they have to be read before each load. The order of the herd query matters, since
// the first animal to claim a key keeps it. Along the way the run also collects parents by
// pedigree number and last weighings.
struct UsageRow {
    vb::Date date;
    std::int32_t dsid = 0;
    QString fixed;
    std::int32_t useId = 0;
    QString desc;
    double qty = 0;
    QString subType;
    std::int32_t addInfo = 0, days = 0, location = 0;
    std::int16_t quarterFL = 0, quarterFR = 0, quarterBL = 0, quarterBR = 0;
    QString batchNo; // a weight's grade

    // The event as the dataset holds it, with the values a file's line is matched by.
    veyanimals::CUsage usage() const
    {
        veyanimals::CUsage held;
        held.UseDate = date;
        held.UseDSID = dsid;
        held.DSIdentifier = fixed;
        held.UseID = useId;
        held.UseDesc = desc;
        held.UseQtyPerDay = qty;
        held.UseSubType = subType;
        held.UseAddInfo1 = addInfo;
        held.UseDays = days;
        held.UseDSLoc = location;
        held.UseQuarterFL = quarterFL;
        held.UseQuarterFR = quarterFR;
        held.UseQuarterBL = quarterBL;
        held.UseQuarterBR = quarterBR;
        held.UseBatchNo = batchNo;
        return held;
    }
};

// One stored movement. The type is just the first character of MoveIDType, and together with the
// date it forms the key by which a repeated movement is found.
struct MovementRow {
    vb::Date date;
    QString type;
    std::int32_t moveId = 0;
    QString desc;
    std::int32_t destination = 0; // the customer a move off went to, and its name
    QString destinationName;
};

// The quarters are held in 16 bits, so the number read is narrowed; one outside -32768 to 32767
// would not keep its value.
std::int16_t quarterOf(const vb::Variant &value) { return static_cast<std::int16_t>(whole(value)); }

// The rows of a set by animal: each animal gets its own rows, whatever order the herd comes in.
QHash<std::int32_t, std::vector<UsageRow>> usagesByAnimal(std::optional<dao::Recordset> &rs)
{
    QHash<std::int32_t, std::vector<UsageRow>> rows;
    // No set means that the mode read no usages. The empty result then gives every animal an empty
    // list.
    if (!rs)
        return rows;
    // The values stand in the order of UsageRow's fields, so a field moved or added there has to
    // be moved or added here. Rows are appended as they come, and as the query sorts by animal and
    // date, each animal's list runs from the oldest event on.
    for (; !rs->eof(); rs->moveNext())
        rows[whole(rs->value("UseLSID"))].push_back(
            {dateOf(rs->value("UseDate")), whole(rs->value("UseDSID")), text(rs->value("DSFixed")), whole(rs->value("UseID")),
             text(rs->value("UseDesc")), real(rs->value("UseQtyPerDay")), text(rs->value("UseSubType")),
             whole(rs->value("UseAddInfo1")), whole(rs->value("UseDays")), whole(rs->value("UseDSLoc")),
             quarterOf(rs->value("UseQuarterFL")), quarterOf(rs->value("UseQuarterFR")), quarterOf(rs->value("UseQuarterBL")),
             quarterOf(rs->value("UseQuarterBR")), text(rs->value("UseBatchNo"))});
    return rows;
}

// Groups the movements as usagesByAnimal does the usages; a set never read gives an empty result
// here too.
QHash<std::int32_t, std::vector<MovementRow>> movementsByAnimal(std::optional<dao::Recordset> &rs)
{
    QHash<std::int32_t, std::vector<MovementRow>> rows;
    if (!rs)
        return rows;
    for (; !rs->eof(); rs->moveNext())
        rows[whole(rs->value("MoveLSID"))].push_back({dateOf(rs->value("MoveDate")), text(rs->value("MoveIDType")).left(1),
                                                       whole(rs->value("MoveID")), text(rs->value("MoveDesc")),
                                                       whole(rs->value("MoveDestination")), text(rs->value("MoveDestName"))});
    return rows;
}

// Keeps one weighing per animal: the latest day's, and of several on that day the heaviest. With
// 400 and then 410 on day 45000 it holds 410; a 390 on day 45001 replaces it, though lighter, and
// a row of an earlier day changes nothing.
void keepLastWeighing(ImportRunData &run, std::int32_t lsid, const UsageRow &row)
{
    // Made with the first weighing, so a run without one leaves it unset.
    if (!run.lastWeighing)
        run.lastWeighing.emplace();
    // The fraction of the serial is the time of day. Without it, 45000.25 and 45000.75 count as
    // one day and are compared by weight.
    const double day = std::floor(row.date.serial);
    auto found = run.lastWeighing->find(lsid);
    if (found == run.lastWeighing->end())
        run.lastWeighing->insert(lsid, {day, row.qty});
    else if (found->first < day)
        *found = {day, row.qty};
    else if (found->first == day && found->second < row.qty)
        found->second = row.qty;
}

} // namespace

// Builds the herd's statement for the mode. Each question mark is added along with its value in
// params, and the two must stay in the same order. A column added for one mode is read only in
// that mode, so a condition changed here has to be changed where the column is read.
QString CImportFile::HerdQuery(dao::Params &params) const
{
    const std::int32_t mode = m_lngImportType;
    QString sql = QStringLiteral("SELECT Livestock.*");
    // The line number's column and its join further down are left out under the same test, and
    // SetExistingAnimal does not ask for it in that mode.
    if (mode != kModeMobileField)
        sql += QStringLiteral(", iif(MROLineNos.MROLNo IS NULL, '', MROLineNos.MROLNo) AS MROLNo");
    // The date of the animal's latest movement of type M whose sub type contains X, Y or Z, or
    // null if it has none. LoadExistingAnimals passes over animals by it.
    if (ParlourLinksLoad && mode == kModeATL)
        sql += QStringLiteral(", (SELECT Max(Movements.MoveDate) FROM Movements WHERE Movements.MoveType = 'M' AND "
                              "JETLIKE(Movements.MoveSubType, '*[XYZ]*') AND Movements.MoveLSID = Livestock.LSIDNo) AS OffFarm");
    if (mode == kModeGrassroots)
        sql += QStringLiteral(", Sire.LSDeleteInd AS SireLSDeleteInd, SurDam.LSDeleteInd AS SurDamLSDeleteInd, "
                              "GenDam.LSDeleteInd AS GenDamLSDeleteInd");
    sql += QStringLiteral(" FROM Livestock");
    if (mode != kModeMobileField)
        sql += QStringLiteral(" LEFT JOIN MROLineNos ON Livestock.LSIDNo = MROLineNos.MROLSID");
    // This join gives an animal one row for each matching treatment; LoadExistingAnimals keeps the
    // first and skips the others.
    if (mode == kModeEventsFromTreatments)
        sql += QStringLiteral(" LEFT JOIN Usage ON Livestock.LSIDNo = Usage.UseLSID");
    if (mode == kModeGrassroots)
        sql += QStringLiteral(" LEFT JOIN Livestock AS Sire ON Livestock.LSSireID = Sire.LSIDNo"
                              " LEFT JOIN Livestock AS GenDam ON Livestock.LSGenDamID = GenDam.LSIDNo"
                              " LEFT JOIN Livestock AS SurDam ON Livestock.LSDamID = SurDam.LSIDNo");
    const bool partial = RecordingsLoad() || TreatmentsLoad() || JohnesLoad();
    // An exact match needs more than a family letter. With an enterprise of BD, a partial load or
    // an exact match asks for BD alone, and any other load for B%; an enterprise of B gives B% in
    // each case.
    if ((partial || ExactEnterpriseMatch) && Enterprise.size() > 1) {
        sql += QStringLiteral(" WHERE Livestock.LSIDType = ?");
        params.push_back(Enterprise);
    } else {
        sql += QStringLiteral(" WHERE Livestock.LSIDType LIKE ?");
        params.push_back((partial ? Enterprise : Enterprise.left(1)) + QLatin1Char('%'));
    }
    // Though the join is a left one, this test drops the animals that never had the treatment.
    if (mode == kModeEventsFromTreatments) {
        sql += QStringLiteral(" AND Usage.UseDSID = ?");
        params.push_back(TreatmentDSID);
    }
    // Live animals first, then every other deletion state, reference animals last: a live
    // animal keeps a key it shares with another.
    return sql + QStringLiteral(" ORDER BY iif(Livestock.LSDeleteInd = '', 0, iif(Livestock.LSDeleteInd = 'R', 2, 1)), "
                                "Livestock.LSIDNo");
}

void CImportFile::LoadExistingAnimals(ImportRunData &run)
{
    const std::int32_t mode = m_lngImportType;
    // These modes load no herd. Leaving before the rows are grouped also leaves the run's stored
    // rows as they were.
    if (mode == kModeMobile31 || mode == kModeMobile32 || mode == kModeMobile33 || mode == kModeEmployeeHours)
        return;
    vey::PublicFunctions &pf = *vey::program().pf;
    const vb::Date today = vey::program().g->g_dtmToday;
    const QString family = Enterprise.left(1);
    const QString sireSex = pf.GetSireSex(family), damSex = pf.GetDamSex(family);
    // A comparison of mode numbers: a new mode numbered between these two would have its animals
    // keyed by id as well.
    const bool plainById = mode >= kModeMobileBovine && mode <= kModeMobileField;
    // An events file attaches usages only where its check named stock items, which is the same
    // test by which LoadExistingRecords reads them.
    const bool attachUsages = isQuarnelVariant(mode) || isHoldingListMode(mode) || mode == kModeICBF ||
                              (mode == kModeEventsCSV && !run.stockItemList.trimmed().isEmpty()) ||
                              mode == kModeEventsFromTreatments || isWeighScaleMode(mode) ||
                              (ParlourLinksLoad && TreatmentsLoad());
    const bool attachMovements = isQuarnelVariant(mode) || isHoldingListMode(mode) || mode == kModeICBF;
    const auto usages = usagesByAnimal(run.existingUsages);
    const auto movements = movementsByAnimal(run.existingMovements);
    // Nothing reads the stored rows again: a large herd's events are let go before the file's
    // lines are read.
    run.existingUsages.reset();
    run.existingMovements.reset();
    veyanimals::CAnimals &animals = m_cExistingAnimals->Animals;

    dao::Params params;
    const QString sql = HerdQuery(params);
    dao::Recordset rs = vey::program().g->DBDll->openRecordset(sql, dao::RecordsetType::Snapshot, params);
    QSet<std::int32_t> loaded;
    // A large herd takes seconds: the window is told now and then that the run goes on.
    constexpr int kProgressEvery = 200;
    int read = 0;
    for (; !rs.eof(); rs.moveNext()) {
        // The count stands before the skips below, so rows passed over move the progress on too.
        if (++read % kProgressEvery == 0)
            ReaderStep(run.counter, QStringLiteral("Initialising Data"));
        const std::int32_t lsid = whole(rs.value("LSIDNo"));
        if (mode == kModeEventsFromTreatments && loaded.contains(lsid))
            continue; // one herd object per animal, however often it was treated
        // An animal whose last such movement lies before today is left out of the herd. One that
        // moved today, or has no such movement, stays.
        if (ParlourLinksLoad && mode == kModeATL) {
            const vb::Variant offFarm = rs.value("OffFarm");
            if (!offFarm.isNull() && dateOf(offFarm).serial < today.serial)
                continue;
        }
        const QString earTag = text(rs.value("LSEarTag"));
        // Parents are indexed by pedigree number in capitals, the first to come keeping the
        // number. As live animals come first, a deleted one does not displace them. An empty
        // number is not indexed.
        if (isQuarnelVariant(mode)) {
            const QString pedNo = text(rs.value("LSPedNo")).trimmed().toUpper();
            const QString sex = text(rs.value("LSSex"));
            if (!pedNo.isEmpty()) {
                // Any sex but the sire's picks the dams' index here; the next test then keeps out
                // an animal that is of neither parent's sex.
                auto &index = sex == sireSex ? run.siresByPedNo : run.damsByPedNo;
                if ((sex == sireSex || sex == damSex) && !index.contains(pedNo))
                    index.insert(pedNo, {lsid, earTag});
            }
        }
        const bool plainKey = plainById || run.keyByEarTag;
        // The id goes before the ear tag: animal 57 gets the key 57 in the modes keyed by id, even
        // if the run asks for ear tags. Capitals make the ear tag key independent of how the tag
        // was typed.
        const QString key = plainById          ? QString::number(lsid)
                            : run.keyByEarTag ? earTag.toUpper()
                                               : m_cImportFunctions.CreateExistingAnimalKey(earTag);
        const QString eid = text(rs.value("LSEID")), eid2 = text(rs.value("LSEID2"));
        veyanimals::CLivestock *animal = nullptr;
        // An animal whose key is taken is still loaded, with its id, calvings and events, but
        // under the next temporary number instead of its ear tag. By the order of the query, it is
        // the live animal that keeps the real key.
        if (animals.Exists(key)) {
            const QString temporary = animals.GetNextInvalidNumber();
            animal = &animals.Create(temporary, eid, m_cImportFunctions.CreateExistingAnimalKey(temporary), lsid, {},
                                     false, eid2);
        } else {
            animal = &animals.Create(earTag, eid, key, lsid, {}, plainKey, eid2);
        }
        loaded.insert(lsid);
        SetExistingAnimal(*animal, rs, mode);
        // Calvings are attached whatever the mode; other usages only where the mode reads them.
        for (const UsageRow &row : usages.value(lsid)) {
            // A calving goes to the animal's calvings and never on to its usages. A second one of
            // the same item on the same day is dropped.
            if (row.fixed == QLatin1String("B")) {
                veyanimals::CUsage probe;
                probe.UseDate = row.date;
                probe.UseDSID = row.dsid;
                if (!animal->Calvings.Usages.Exists(probe.UsageKey()))
                    animal->Calvings.Create(row.date, row.dsid, row.fixed, {}, row.useId, {}, row.desc);
                continue;
            }
            if (!attachUsages)
                continue;
            // Done before the test for a repeated key, so a second weight on one day still counts
            // towards the last weighing even though only the first is attached.
            if (isWeighScaleMode(mode) && row.fixed == QLatin1String("V"))
                keepLastWeighing(run, lsid, row);
            veyanimals::CUsage probe;
            probe.UseDate = row.date;
            probe.UseDSID = row.dsid;
            // The key of the event's day and item, which hides the animal's key within this loop.
            const QString key = probe.UsageKey();
            if (isQuarnelVariant(mode) || mode == kModeICBF) {
                // A Quarnel or ICBF file gives an item twice a day: each event held, with its
                // values, is matched by one line that gives them.
                int n = 1;
                // Finds the first free number, so the events of one item and day are numbered from
                // 1 without a gap: a third one finds 1 and 2 taken and gets 3.
                while (animal->Usages.Usages.Exists(readers::heldEventKey(key, n)))
                    ++n;
                animal->Usages.Usages.Add(std::make_shared<veyanimals::CUsage>(row.usage()), readers::heldEventKey(key, n));
            } else if (isWeighScaleMode(mode) && !animal->Usages.Usages.Exists(key)) {
                // With its sub type: a weight a file gives again is written back onto it.
                animal->Usages.Usages.Add(std::make_shared<veyanimals::CUsage>(row.usage()), key);
            } else if (!animal->Usages.Usages.Exists(key)) {
                // The other modes hold a shorter event, without sub type, days, location, quarters
                // or batch number, and only the first of an item and day.
                animal->Usages.Create(row.date, row.dsid, row.fixed, {}, row.useId, {}, row.desc, row.qty);
            }
        }
        if (attachMovements)
            for (const MovementRow &row : movements.value(lsid)) {
                // Made only for its key: of two movements of one type on the same day, the first
                // is held.
                veyanimals::CMovement probe;
                probe.MoveDate = row.date;
                probe.MoveType = row.type;
                if (animal->Movements.Movements.Exists(probe.MovementKey()))
                    continue;
                veyanimals::CMovement &held = animal->Movements.Create(row.date, row.type, QString(), 0, {}, row.moveId);
                held.MoveDesc = row.desc;
                // Where a move off went, so that a line giving it another destination is told
                // from the file read again; its customer is the one held, not looked up again.
                if (row.type.size() == 1 && !veyanimals::OnFarmAfter(row.type.front(), true) && row.destination > 0) {
                    held.MoveSorDest = row.destinationName;
                    held.MoveSorDestNAID = row.destination;
                }
            }
    }
    rs.close();
}

// Fills the animal from the current row of HerdQuery. Create has already given it its id, which
// the lookup of the real sex relies on.
void CImportFile::SetExistingAnimal(veyanimals::CLivestock &animal, const dao::Recordset &rs, std::int32_t mode) const
{
    vey::PublicFunctions &pf = *vey::program().pf;
    animal.Breed = text(rs.value("LSBreed"));
    animal.Colour = text(rs.value("LSColour"));
    animal.DOB = dateOf(rs.value("LSDOB"));
    animal.setEID(text(rs.value("LSEID")));
    animal.setEID2(text(rs.value("LSEID2")));
    animal.LSDeleteInd = text(rs.value("LSDeleteInd"));
    animal.LSIDType = text(rs.value("LSIDType"));
    animal.MgtCode = text(rs.value("LSMgtCode"));
    // An animal without a line number has an empty text here, which toInt turns into 0.
    if (mode != kModeMobileField)
        animal.MROID = text(rs.value("MROLNo")).toInt();
    animal.PedName = text(rs.value("LSName"));
    animal.PedNo = text(rs.value("LSPedNo"));
    animal.Sex = text(rs.value("LSSex"));
    // One lookup for each animal, made in the events file mode alone.
    if (mode == kModeEventsCSV)
        animal.SexReal = pf.GetRealSex(animal.LSIDNo);
    const std::int32_t sire = whole(rs.value("LSSireID")), genDam = whole(rs.value("LSGenDamID"));
    const std::int32_t dam = whole(rs.value("LSDamID"));
    // The dam counts as a surrogate only where she is not the genetic dam: dam 15 with genetic dam
    // 12 gives surrogate 15, while 12 and 12 give 0.
    const std::int32_t surDam = dam != genDam ? dam : 0;
    // A parent never made reads as one of id 0: it is made only for an id.
    const auto made = animal.madeParents();
    // The first argument is the parent's place in madeParents, so the calls below must keep its
    // order of sire, genetic dam and surrogate dam. The second is the accessor, which makes the
    // parent when called.
    const auto link = [&](std::size_t which, veyanimals::CLivestock &(veyanimals::CLivestock::*parent)(),
                          std::int32_t id) {
        // An id of 0 is still written to a parent that has been made, so that no other id is left
        // on it.
        if (id == 0 && !made[which])
            return;
        veyanimals::CLivestock &linked = (animal.*parent)();
        linked.LSIDNo = id;
        linked.OldLSIDNo = id;
    };
    link(0, &veyanimals::CLivestock::Sire, sire);
    link(1, &veyanimals::CLivestock::GeneticDam, genDam);
    link(2, &veyanimals::CLivestock::SurrogateDam, surDam);
    // Calling the accessors makes the parents, so in this mode an animal has all three, even those
    // with an id of 0.
    if (mode == kModeGrassroots) {
        animal.Sire().LSDeleteInd = text(rs.value("SireLSDeleteInd"));
        animal.GeneticDam().LSDeleteInd = text(rs.value("GenDamLSDeleteInd"));
        animal.SurrogateDam().LSDeleteInd = text(rs.value("SurDamLSDeleteInd"));
    }
}

} // namespace import
