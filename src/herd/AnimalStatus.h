#pragma once

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace herd {

// The movement a caller asks the status engine to add (the engine's "in" values).
struct MovementToAdd {
    QString code;                     // movement code (A, L, S/Y, D/Z, X, + or -, else an ordinary move)
    std::int32_t diarySource = 0;     // MoveSource of a diary-type movement
    std::int32_t invoiceId = 0;       // MoveInvID, written when above 0
    std::int32_t diaryQty = 0;        // MoveQty of a diary-type movement
    std::int32_t destination = 0;     // 0 or less: no movement is added
    QString docNo, desc, idMark, trans, transReg;
    QString time;                     // time of day, used when it reads as a date-time
    bool qtyTwo = false;              // an individual's movement gets MoveQty 2
    std::int32_t operatorId = 0;
    std::int32_t regRow = 0, regStatus = 0, regRow2 = 0, regStatus2 = 0;
    QString regTID, regTID2;
    bool twoRegistrations = false;
    float transHours = 0;
    bool dummy = false;
    std::optional<std::vector<vb::Variant>> eidBatch; // element 18 (index 17) gets the new MoveID
    bool skipRecordings = false;
    // The caller rolls its whole transaction back on any failure: the movement needs no savepoint.
    bool undoneWhole = false;
    // The caller rebuilds the animal's movement chain itself once its movements are in
    // (UpdateMovementsNew), before anything reads the chain's columns: none is rebuilt here.
    bool chainLeftToCaller = false;
    std::int32_t linkRun = 0, linkRun2 = 0;
};

// What the engine works out. A member the engine does not write keeps the caller's value;
// tmsStatus is read by the eligibility test before it is overwritten.
struct AnimalStatusResults {
    QString status;                    // A, F, X/Y/Z, E, another LSDeleteInd letter, or empty
    std::int32_t location = 0;         // current location (NAID)
    std::int32_t source = 0;           // invoice counterparty of the latest arrival
    std::int32_t daysOnFarm = 0;       // for a diary type: the head count
    std::int32_t daysOnHolding = 0;
    std::int32_t daysAtNAID = 0;
    vb::Currency sourceNet;
    vb::Date firstOnFarm, lastOnFarm, onFarmTo;
    QString claimStatus;
    vb::Date claimDate;
    std::int32_t awayNAID = 0;
    vb::Currency destNet;
    bool claimRetention = false;
    vb::Date claimRetentionEnd;
    bool meatWithdrawal = false;
    vb::Date meatWithdrawalEnd;
    bool milkWithdrawal = false;
    vb::Date milkWithdrawalEnd;
    std::int32_t currentDSID = 0;
    QString tmsStatus;
    double lastWeight = 0, dailyGain = 0, weightGain = 0, firstWeight = 0;
    std::int32_t ageDays = 0;
    std::int32_t calvings = 0;
    std::int32_t sourceInvID = 0;
    bool deleteIndN = false;
    double lastQValue = 0;
    vb::Date lastCalving, lastSelectedEvent;
};

// The caller object that receives the periods and the date of birth.
struct AnimalPeriods {
    vb::Date onFarmFrom, onFarmTo, onHoldingFrom, onHoldingTo, onNAIDFrom, onNAIDTo;
    vb::Variant dob;
};

// The animal's status on the date from its events and movements; with a destination it then
// adds the movement (the row, the chain rebuild, the recordings and the registration stand or
// fall together). True when a movement was added. Errors keep their number; the source becomes
// "<3>IndividualAnimalStatusModule: IndividualAnimalStatus|" and the previous source.
bool IndividualAnimalStatus(std::int32_t lsid, bool movementOnly, const vb::Date &date, const MovementToAdd &move,
                            AnimalStatusResults &results, bool checkPassport = false, AnimalPeriods *animal = nullptr);

// Records a movement: the walk runs only when source is not 0. source, move.invoiceId and
// move.diaryQty come back as the engine's location, source and days on holding. After an added
// movement of cattle or sheep the fertility data, days at risk (cattle) and weights follow
// unless skipFollowUps. move.code counts by its first character.
bool IndividualAnimalStatusUpdate(std::int32_t lsid, const vb::Date &date, std::int32_t &source, MovementToAdd &move,
                                  bool skipFollowUps = false);

} // namespace herd
