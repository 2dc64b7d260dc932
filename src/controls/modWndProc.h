#pragma once

class QWidget;

// Mouse-wheel scrolling for boxes and grids: one notch of the wheel over a hooked control scrolls
// it three lines (rows), a larger turn in one event three pages. A hooked control carries the
// property "OldWndProc"; it is never hooked twice and unhooks itself when destroyed.
namespace controls {

bool HookMouseWheel(QWidget *control);
void UnhookMouseWheel(QWidget *control);
bool IsMouseWheelHooked(const QWidget *control);

} // namespace controls
