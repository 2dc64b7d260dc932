#pragma once

// Rows of a dataset herd as the program writes them, for the readers' fixtures to hold the herd
// they read against in a dataset too (DatasetLineAccount.h). Header alone: the fuzz targets,
// which link no test library, include it.

#include "dao/Database.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QString>
#include <cstdint>

namespace lineaccount {

// Rows of the held herd, as the program writes them.
struct HeldRows {
    dao::Database &db;

    void animal(std::int32_t id, const QString &tag, const QString &sex, vb::Date born, const QString &eid = {},
                const QString &mgtCode = {}) const
    {
        db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSEID, LSDeleteInd, "
                                  "LSSireID, LSDamID, LSGenDamID, LSSex, LSDOB, LSBreed) VALUES (?, 'B1', ?, ?, ?, '', 0, 0, 0, ?, ?, 'HO')"),
                   {id, tag, mgtCode, eid, sex, born});
    }
    // An event of the item of that fixed code (Deadstock.DSFixed), else of that description.
    void event(std::int32_t id, const QString &fixed, vb::Date day, double quantity = 0, const QString &description = {},
               const QString &subType = {}) const
    {
        db.execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseLSIDType, UseDSIDType, UseDSID, UseType, UseSubType, UseDate, "
                                  "UseQtyPerDay, UseDesc, UseDays) SELECT ?, 'B1', 'ZZ', DSIDNo, 'U', ?, ?, ?, ?, 1 FROM Deadstock "
                                  "WHERE DSIDNo = coalesce((SELECT DSIDNo FROM Deadstock WHERE DSFixed = ?), "
                                  "(SELECT DSIDNo FROM Deadstock WHERE upper(DSDesc) = upper(?)))"),
                   {id, subType, day, quantity, description, fixed, description});
    }
    // A movement: kind B birth, P purchase, Y sale (with its live weight, a weighing of the day).
    void move(std::int32_t id, const QString &kind, vb::Date day, double liveKg = 0) const
    {
        db.execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveDate, MoveIDType, MoveSource, "
                                  "MoveDestination) VALUES (?, 'B1', 'M', ?, ?, 0, 0)"),
                   {id, day, kind});
        if (liveKg > 0)
            event(id, QStringLiteral("V"), day, liveKg, QStringLiteral("Sale LWt"), QStringLiteral("L"));
    }
};

// A fixture's herd as dataset rows: each animal with her events (by their items' fixed codes),
// calvings, test days and movements (a sale's live weight a weighing of its day), so that the herd
// a reader's tests read against is the herd a whole import meets.
inline void holdHerd(dao::Database &db, veyanimals::CAnimals &herd)
{
    const HeldRows rows{db};
    for (veyanimals::CLivestock &animal : herd) {
        const QString sex = animal.Sex.isEmpty() ? QStringLiteral("F") : QString(animal.Sex);
        db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSEID, LSPedNo, LSDeleteInd, "
                                  "LSSireID, LSDamID, LSGenDamID, LSSex, LSDOB, LSBreed) VALUES (?, 'B1', ?, ?, ?, ?, '', 0, 0, 0, "
                                  "?, ?, 'HO')"),
                   {animal.LSIDNo, animal.EarTag(), animal.MgtCode, animal.EID(), QString(animal.PedNo), sex,
                    animal.DOB.serial > 0 ? vb::Variant(animal.DOB) : vb::Variant()});
        for (veyanimals::CUsage &event : animal.Usages.Usages)
            rows.event(animal.LSIDNo, event.DSIdentifier, event.UseDate, event.UseQtyPerDay, event.UseDesc, event.UseSubType);
        for (veyanimals::CUsage &calving : animal.Calvings.Usages)
            rows.event(animal.LSIDNo, QStringLiteral("B"), calving.UseDate, 0, calving.UseDesc);
        // A milking without a quantity (-1) is stored empty, as the commit stores it.
        const auto milking = [](double qty) { return qty < 0 ? vb::Variant() : vb::Variant(qty); };
        for (veyanimals::CRecording &day : animal.MilkRecordings.Recordings)
            db.execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                      "MALactose, MASCC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {animal.LSIDNo, day.RecordingDate, milking(day.Qty1), milking(day.Qty2), milking(day.Qty3), day.Fat,
                        day.Protein, day.Lactose, day.CellCount});
        for (veyanimals::CMovement &move : animal.Movements.Movements)
            rows.move(animal.LSIDNo, move.MoveType, move.MoveDate, move.MoveLiveWeight);
    }
}

inline vb::Date on(int y, int m, int d) { return vb::DateSerial(y, m, d); }

} // namespace lineaccount
