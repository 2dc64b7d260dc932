#pragma once

// Keeping an animal's records in step when its date of birth changes: its birth movement, the
// movement's invoice, its primary group move, its dam's calving record and its birth weighing.

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// Opens rs as a dynaset on the movement: mode "+" the movement and the one before it, "-" the
// movement and the one after it (exactly two; an ageing pair); "!+" or "!-" the movement alone
// (exactly one); anything else the movement, standing on it. A movement that cannot be loaded
// is a fatal error (21100): the program ends through ShowFatalDBError.
bool LoadMovementRecord(dao::Recordset &rs, std::int32_t moveId, const QString &mode);

// The values a re-dated birth movement is created again with; each "keep" value keeps the
// stored one.
struct MovementAmendment {
    std::int32_t destination = 0;           // 0 keeps
    QString transfer, docNo, desc;          // blank keeps; others are stored trimmed
    std::int32_t regStatus = -10;           // -10 keeps
    std::int32_t regStatus2 = -10;
    bool resetRegistration = false;         // registration row 0 and TID ""
    bool resetRegistration2 = false;
    bool twoRegistrations = false;
    QString transReg;
    float transHours = 0;
    bool dummy = false;
    bool skipDam = false;                   // leave the dams' calving records alone
    bool quiet = false;                     // handed to the dam look-up
    bool skipFollowUps = false;
    std::int32_t linkRun = 0, linkRun2 = 0;
};

// Moves the animal's birth movement (movement stands on it) to the new date with its invoice,
// primary group move, dam's calving record and birth weighing. weighingMoved tells whether a
// weighing on the old date moved. All or nothing: a failure leaves every row as it was and the
// movement recordset on its row. 50661: no primary group move; 50662: the movement could not
// be created again.
void AmendMovementRecord(dao::Recordset &movement, std::int32_t animal, const vb::Date &newDate,
                         const MovementAmendment &options, bool &weighingMoved);

// Moves the dam's calving record from the old date to the new one and tells the user.
void UpdateDamBirthRecord(std::int32_t dam, const vb::Date &oldDate, const vb::Date &newDate, bool quiet,
                          bool geneticDam);

} // namespace herd
