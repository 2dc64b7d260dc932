#pragma once

// The pieces the modes of the batch routine share: one animal of the batch with the call, the
// unpacked movement details, the default operator, the invoice line and the movement. Private
// to the AnimalBatch sources.

#include "herd/AnimalBatch.h"
#include "herd/AnimalStatus.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace herd::batch {

QString text(const vb::Variant &value);
// A value that reads as a number; an empty one does not count here.
bool holdsNumber(const vb::Variant &value);

struct MoveDetails {
    std::int32_t operatorId = 0;
    QString transporter, docNo, desc, idMark, transReg;
    float transHours = 0;
    bool dummy = false;
};

MoveDetails unpackDetails(const std::optional<vey::ValueArray> &details);

// The effective user when that is not the home farm, else the first operator customer (0: none).
std::int32_t defaultOperator();

// One animal of the batch and the call's other arguments.
struct Step {
    const AnimalBatchArray &batch;
    std::int32_t index;
    const AnimalBatchCall &call;
    // The element, Empty past the bound.
    vb::Variant el(int element) const { return batch.reaches(element) ? batch.at(element, index) : vb::Variant(); }
};

// What a mode hands back to the frame for its closing flags.
struct ModeResult {
    std::int32_t lsid = 0;
    bool diary = false;                               // went through a diary path
    std::optional<std::vector<vb::Variant>> eidBatch; // loaded during the call
};

// The current nominal account's column; error 91 when none is loaded.
vb::Variant currentNominal(const char *column);
QString lineNominal(const AnimalBatchCall &call);

// The 26 values of an invoice line with the call's document values and the line's own.
struct LineValues {
    vb::Variant invId, net, vat, stockId, batchNo, quantity;
    QString description;
};
vey::ValueArray invoiceLine(const AnimalBatchCall &call, const LineValues &values);

// Posts the line; a refusal raises the error given (number, source).
void postLine(vey::ValueArray &line, const AnimalBatchCall &call, const vey::ValueArray *analysis,
              std::int32_t refusedNumber, const char *refusedSource);

// The movement of the call's details, before the mode's own values.
MovementToAdd movementOf(const MoveDetails &details, const AnimalBatchCall &call);

// Records the movement; False from the update raises the error given.
void recordMovement(std::int32_t animal, std::int32_t source, MovementToAdd &move, const AnimalBatchCall &call,
                    std::int32_t failNumber, const char *failSource, const char *failDescription);

// Element 43 when it names a holding (a number other than 0), else the holding passed.
std::int32_t holdingOf(const vb::Variant &element43, std::int32_t holding);
// The group of element 12: a number, or the first of a list separated by ",".
std::int32_t firstGroup(const vb::Variant &group);
// The first group move of an added animal: from start when it is a date, else the move date;
// open, not primary, operator the home farm. A move into the group the animal is in adds nothing.
void addFirstGroupMove(std::int32_t lsid, const vb::Variant &start, const vb::Variant &group, const vb::Date &moveDate);
// The movement onto the holding; False from the update raises 51555.
void arriveOnFarm(std::int32_t lsid, std::int32_t holding, MovementToAdd &move, const AnimalBatchCall &call);

// The stored details of an EID batch id (an element that holds a number), else none.
std::optional<std::vector<vb::Variant>> loadEIDBatch(const vb::Variant &batchId);
// Sets item n (from 1) of the batch details.
void setItem(std::vector<vb::Variant> &details, int item, const vb::Variant &value);

// The modes.
ModeResult exitOrLoss(const Step &step, const QString &mode, MoveDetails details);
ModeResult purchaseOrBirth(const Step &step, const MoveDetails &details);
ModeResult appearance(const Step &step, const MoveDetails &details);

// The usages the caller prepared for the animal just added.
void writeAddedAnimalUsages(const Step &step, std::int32_t lsid);

} // namespace herd::batch
