#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <optional>

// Depreciation of the asset nominals posted as "AutoDep" transfers and kept in step on each run.
namespace accounts {

// For the nominal (every asset nominal when empty) up to the run date (the working date when
// none): re-dates and re-values the transfers it made before, adds the missing ones, zeroes the
// surplus ones that still have a period date and deletes the rest with their payments. With
// lockHeld False it takes the CONTROL lock "Recalculate Depreciation" for the run (refused: a
// message and nothing else). notCalculated receives the straight-line codes whose charge could
// not be worked out, joined with ",". A blank CONTROL CFDepNom raises 55555.
void AutoDepreciation(const QString &nominal, bool lockHeld, const std::optional<vb::Date> &runDate,
                      QString &notCalculated);

// After a run that came back with codes it could not calculate: the warning that the nominal's
// depreciation must now be entered by hand. Nothing when notCalculated is empty.
void WarnDepreciationNotCalculated(const QString &nominal, const QString &notCalculated);

// Both halves of the nominal's depreciation transfers of the current year, ordered by InvID.
dao::Recordset OpenDepreciationTransfers(const QString &nominal);

} // namespace accounts
