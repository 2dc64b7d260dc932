#pragma once

#include <QString>
#include <cstdint>

namespace datasets {

// Warns about Customers rows with NAID 0 (unless messages are suppressed) and runs the dataset
// definition's data check; a failed check is raised as the error it reports. True otherwise.
bool CheckDataOnLoad(QString &unused);

} // namespace datasets
