#pragma once

#include <functional>

class QWidget;

// Validation before the focus leaves a box: the box's handlers run when the focus is about to
// move to a control that takes part in validation (every control unless switched off, as Abandon
// and Help buttons are). A refusal keeps the focus in the box; a mouse press that would have moved
// the focus is cancelled with it, so a click on a button never happens.
namespace controls::validation {

// Adds a handler to the box; it returns false to keep the focus there. Every handler of the box
// runs, in the order added, and the box may be left only when all accept.
void addHandler(QWidget *box, std::function<bool()> handler);

// Adds what the box does once the focus has really left it (a move its handlers accepted, a move
// that is not validated, or the focus leaving its window), so that what it does on leaving, such
// as tidying its text, never runs before its checks or after a refusal.
void addLeaveHandler(QWidget *box, std::function<void()> handler);

// Whether moving the focus to this control first validates the box being left (default true).
void setCausesValidation(QWidget *control, bool causes);
bool causesValidation(const QWidget *control);

// Moves the focus to `target` as a click on it would, so the box being left is validated and,
// when it may be left, does what it does on leaving (a number box tidies its text); true when the
// focus is on `target` afterwards (or the box may be left, in a window that is not active, where
// the focus is only recorded). Buttons pressed by a shortcut key call this before they act.
bool takeFocusFor(QWidget *target);

} // namespace controls::validation
