// Mode "A": an animal kept without an ear tag appears on the farm.
#include "herd/AnimalBatchSteps.h"
#include "herd/AnimalLookup.h"
#include "herd/LivestockRecords.h"
#include "vb/VbError.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd::batch {

ModeResult appearance(const Step &step, const MoveDetails &details)
{
    // Elements 32 to 43 are read without a bound test: a shorter batch fails with error 9.
    const auto el = [&step](int element) { return step.batch.at(element, step.index); };
    if (vey::program().pf->IsAniTypeDiary(text(el(1))))
        throw vb::VbError(324442, QStringLiteral("AAP_Or_S"), QStringLiteral("Can't make Diary Types Appear!"));
    const std::int32_t holding = holdingOf(el(43), step.call.holdingNAID);

    LSIDArray row(25);
    for (int element = 1; element <= 22; ++element)
        row[element] = el(element);
    row[8] = QStringLiteral("N");
    row[23] = el(32);
    row[24] = el(33);
    row[25] = el(36);

    std::int32_t found = 0;
    QString status, realSex, stockType;
    if (GetLSIDNoDetail(text(el(3)), found, status, realSex, stockType))
        throw vb::VbError(324443, QStringLiteral("AAP_Or_S"),
                          QStringLiteral("Can't make No EarTag record - Already on File!"));
    ModeResult done;
    done.lsid = CreateLSRecord(row, false, nullptr, step.call.eidChecker);

    addFirstGroupMove(done.lsid, el(35), el(12), step.call.moveDate);
    MovementToAdd move = movementOf(details, step.call);
    move.code = QStringLiteral("A");
    move.desc.clear();
    move.idMark.clear();
    // The details' operator is not taken here: an appearance is always the default operator's.
    move.operatorId = defaultOperator();
    arriveOnFarm(done.lsid, holding, move, step.call);
    writeAddedAnimalUsages(step, done.lsid);
    return done;
}

} // namespace herd::batch
