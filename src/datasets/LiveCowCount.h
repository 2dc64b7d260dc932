#pragma once

#include <cstdint>

namespace datasets {

// The live cows of the open dataset (g.DBDll): females that are not reference animals, have at
// least one calving and whose last identity movement leaves them on the farm. Reads three sorted
// sets once each, in step; changes nothing. Database errors reach the caller.
std::int32_t CountLiveCowsInDataSet();

} // namespace datasets
