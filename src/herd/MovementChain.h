#pragma once

#include <QString>
#include <cstdint>

namespace herd {

// Rebuilds the derived columns of the animals' Movements rows (MovePrevID, MoveIDType,
// MoveSubType, MoveLSIDType, MoveLastType; on ageing rows also MoveDocNo, MoveSource and
// MoveDestination) and, when the dataset has a GroupMove table, their group moves and LSGroup.
// animal above 0: that animal only; typeFilter "": every qualifying animal, one character: types
// beginning with it, longer: that type. The second argument is not read. Rows are written as
// they are rebuilt and no transaction is opened: callers that need all-or-nothing hold one.
// An N row whose sub-type is neither A nor S raises 2134223; earlier animals stay rebuilt.
void UpdateMovementsNew(std::int32_t animal, std::int32_t unused, const QString &typeFilter);

} // namespace herd
