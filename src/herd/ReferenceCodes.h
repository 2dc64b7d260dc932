#pragma once

#include <QString>
#include <cstdint>

namespace dao {
class Recordset;
}

namespace herd {

// DSIDNo of the one stock item whose DSFixed is the code; none or several end the program (44320).
std::int32_t LookUpDSFixed(const QString &code);

// Refreshes g's ten livestock-type counters from LDTypes; returns True (-1) with refreshOnly,
// otherwise the counter of the family letter (0 for a valid letter without a counter). A letter
// that is not one valid family letter, and any database failure, end the program.
std::int32_t GetNoLSTypes(const QString &familyLetter, bool refreshOnly);

// NAID and NABusName of the operators (and of the row operatorId when above 0), the home farm first.
dao::Recordset OpenOperatorList(const QString &sortExpression, std::int32_t &operatorId);

// The customer that stands for an unrecorded source or destination (0: none, none made).
std::int32_t GetNotRecordedNAID(bool create);

} // namespace herd
