#pragma once

// The caches and shortcuts of docs/performance.md, each with a name there: a benchmark run with
// JVR_BENCH_WITHOUT naming some of them (separated by commas) runs without those, so that the
// figure an entry gives can be measured again. A knob for the benchmarks, not for users: nothing
// else sets it, and every shortcut is on when it is not set. Kept here, in the lowest layer, so
// that the scripting dictionary can be measured too; the layers above ask through dao/Shortcuts.h.

namespace vb {

// False when the shortcut is named in JVR_BENCH_WITHOUT (read once, at the first question);
// callers ask once and keep the answer.
bool shortcutOn(const char *name);

} // namespace vb
