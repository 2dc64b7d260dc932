#pragma once

namespace datasets {

// The program-wide settings of the open dataset onto g (after its version check). Errors reach
// the caller: 10230 / 10231 for a missing VAT office or named diary group.
void SetMainVariables(int unused = 0);

} // namespace datasets
