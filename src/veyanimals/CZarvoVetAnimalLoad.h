#pragma once

#include "veyshared/LibraryObject.h"

#include <QString>
#include <cstdint>

namespace veyanimals {

// Animal loading for the export.
class CZarvoVetAnimalLoad : public vey::LibraryObject {
public:
    // Text of a query with MoveLSID, MoveDate, MoveLSIDType of the movements of the stock
    // type's family (animal 0) or of one animal, ordered by MoveLSID then MoveDate. Raises 5 for
    // a stock type that is not one letter or a letter and a digit.
    QString LoadAnimalsMovementsSQL(std::int32_t animal, const QString &stockType) const;
};

} // namespace veyanimals
