#pragma once

#include "vb/Variant.h"

#include <QString>
#include <memory>

namespace dao {
class Database;
}

namespace datasets {

// The herd's main cattle stock type: the first "B" type not kept in batches, else "B1". A null
// database means the open dataset.
QString GetMainBreedingStockType(dao::Database *db = nullptr);

// The latest event date of the stock type (fixed events other than weighings, and services with a
// service-sire item), never later than the working date g.g_dtmToday; the working date when there
// is none.
vb::Date GetLastEventDate(const QString &stockType, dao::Database *db = nullptr);

// g.g_dtmLastRecordingDate from the milk recordings of g.g_strMainBreedingStockType; the zero date
// when there are none.
void LoadLastRecordingDate();

// After a Load: the main stock type, the working date moved to the data date, and the last
// recording date. Database errors reach the caller.
void SetDataDate();

} // namespace datasets
