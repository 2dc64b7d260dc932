#pragma once

#include <QString>
#include <cstdint>

namespace datasets {

// Warns about Customers rows with NAID 0 (unless messages are suppressed) and runs the dataset
// definition's data check; a failed check is raised as the error it reports. True otherwise.
bool CheckDataOnLoad(QString &unused);

// The customer that stands for an unrecorded source or destination (0: none, none made).
std::int32_t GetNotRecordedNAID(bool create);

} // namespace datasets
