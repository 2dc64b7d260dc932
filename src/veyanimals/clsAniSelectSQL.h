#pragma once

#include "veyshared/LibraryObject.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace veyanimals {

// Builds the text of a query that selects animals, with one row per animal and LSIDNo first.
class clsAniSelectSQL : public vey::LibraryObject {
public:
    struct SelectionSettings {
        QString LSIDType;          // exact stock type; one letter: the family
        std::int32_t Status = 0;   // 16: on the farm at DateStatusAt; 0: every animal
        vb::Date DateStatusAt;
        bool DairyOnly = false;    // only animals that have calved by DateStatusAt
    };
    struct ReturnSettings {
        bool DestinationData = false; // ExitDate, ExitType
        bool SaleData = false;        // SaleDate
        bool SourceData = false;      // EntryDate, EntryType
        bool LactNo = false;          // LactNo: calvings so far
        bool DueDate = false;         // DueDate: last calving + 365 days, Null without one
        bool DOBDetail = false;       // LSDOB
    };

    QString SubQueryName; // not needed: the query stands alone, no sub-query is stored
    SelectionSettings Selection;
    ReturnSettings Returns;

    // Raises 5 when the stock type is not one letter or a letter and a digit.
    QString SQL() const;
};

} // namespace veyanimals
