/*
 * Replaces the wheel behaviour of a widget with a fixed scroll step. Hooking creates an event
 * filter object owned by the widget and keeps its pointer in a dynamic property, which is both the
 * mark of a hooked widget and the way back to the filter when unhooking. Wheel events that the
 * filter catches become three actions on the vertical scroll bar, looked up on the widget or on
 * its parent.
 */
#include "controls/modWndProc.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>

namespace controls {

namespace {

constexpr const char *kProperty = "OldWndProc";

// Scroll codes of a vertical-scroll request.
enum ScrollCode { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3 };

QScrollBar *verticalBarOf(QWidget *control)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        return area->verticalScrollBar();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control->parentWidget()))
        return area->verticalScrollBar(); // the viewport of a scroll area receives the wheel
    return nullptr;
}

void verticalScroll(QWidget *control, ScrollCode code)
{
    QScrollBar *bar = verticalBarOf(control);
    if (!bar)
        return; // a single-line box has nothing to scroll
    // Indexed by ScrollCode, so the order here must follow the values of that enum.
    static const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepSub, QAbstractSlider::SliderPageStepAdd};
    bar->triggerAction(actions[code]);
}

class WheelHook : public QObject {
public:
    explicit WheelHook(QWidget *control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
        // A scroll area gets its wheel events at the viewport, so the filter has to sit there too.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
            area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !m_control)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        // geometry() is in the parent's coordinates, so the global pointer position is brought
        // there before the test.
        const QPoint inParent = m_control->mapToParent(m_control->mapFromGlobal(wheel->globalPosition().toPoint()));
        if (!m_control->geometry().contains(inParent))
            return false; // pointer elsewhere: the control handles the wheel as it would anyway
        const int delta = wheel->angleDelta().y();
        // One notch is 120: a delta of 120 gives three single steps up, 240 gives three page steps
        // up.
        const ScrollCode code = delta == 120 ? LineUp : delta > 0 ? PageUp : delta == -120 ? LineDown : PageDown;
        for (int i = 0; i < 3; ++i)
            verticalScroll(m_control, code);
        // The three scroll steps are the wheel's whole effect: the control's own wheel
        // scrolling would otherwise move it a second time.
        return verticalBarOf(m_control) != nullptr;
    }

private:
    QPointer<QWidget> m_control;
};

} // namespace

bool HookMouseWheel(QWidget *control)
{
    if (!control)
        return false;
    if (IsMouseWheelHooked(control))
        return true;
    auto *hook = new WheelHook(control);
    control->setProperty(kProperty, QVariant::fromValue<QObject *>(hook));
    return true;
}

void UnhookMouseWheel(QWidget *control)
{
    if (!control)
        return;
    const QVariant stored = control->property(kProperty);
    if (auto *hook = stored.value<QObject *>()) {
        control->removeEventFilter(hook);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
            area->viewport()->removeEventFilter(hook);
        delete hook;
    }
    // An invalid QVariant removes the dynamic property, so IsMouseWheelHooked answers false again
    // and a new hook is possible.
    control->setProperty(kProperty, QVariant());
}

bool IsMouseWheelHooked(const QWidget *control) { return control && control->property(kProperty).isValid(); }

} // namespace controls
