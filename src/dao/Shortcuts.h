#pragma once

// The benchmarks' knob for running without a shortcut of docs/performance.md (vb/Shortcuts.h),
// as the dataset layer and the layers above name it.

#include "vb/Shortcuts.h"

namespace dao {

using vb::shortcutOn;

} // namespace dao
