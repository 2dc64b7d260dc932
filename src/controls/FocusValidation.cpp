#include "controls/FocusValidation.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace controls::validation {

namespace {

class Monitor : public QObject {
public:
    Monitor()
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &Monitor::focusChanged);
    }

    QHash<QWidget *, std::vector<std::function<bool()>>> handlers;
    QHash<QWidget *, std::vector<std::function<void()>>> leaveHandlers;

    bool runFor(QWidget *box)
    {
        auto it = handlers.find(box);
        if (it == handlers.end())
            return true;
        bool accepted = true;
        const auto list = it.value(); // a handler may add or remove others
        for (const auto &handler : list)
            accepted = handler() && accepted;
        return accepted;
    }

    // The validated box a focused widget belongs to (a picker's or combo's inner edit field).
    QWidget *boxOf(QWidget *w) const { return ownerIn(handlers, w); }

    // Forgets a box when it goes; called once per box, whichever kind of handler comes first.
    void watch(QWidget *box)
    {
        if (handlers.contains(box) || leaveHandlers.contains(box))
            return;
        connect(box, &QObject::destroyed, this, [this, box] {
            handlers.remove(box);
            leaveHandlers.remove(box);
        });
    }

    bool validateMove(QWidget *fromWidget, QWidget *to)
    {
        QWidget *from = boxOf(fromWidget);
        if (from && to && from->isAncestorOf(to))
            return true;
        if (!from || !to || from == to || !handlers.contains(from) || !causesValidation(to))
            return true;
        if (m_passed == from) {
            m_passed = nullptr;
            return true;
        }
        if (m_running)
            return true;
        m_running = true;
        const bool ok = runFor(from);
        m_running = false;
        return ok;
    }

    // The move was validated already (a mouse press); the focus change that follows skips it.
    void markPassed(QWidget *box) { m_passed = box; }

protected:
    // The application gives the focus to a clicked control before the press reaches it; when
    // that move was refused the focus is back in the box, and the press is dropped so the click
    // never happens.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto *target = static_cast<QWidget *>(watched);
            QWidget *taker = target;
            while (taker && !(taker->focusPolicy() & Qt::ClickFocus))
                taker = taker->isWindow() ? nullptr : taker->parentWidget();
            if (taker && taker->focusProxy())
                taker = taker->focusProxy();
            QWidget *focus = QApplication::focusWidget();
            if (taker && taker->isEnabled() && focus && focus != taker && !isInside(taker, focus) &&
                focus->window() == taker->window() && boxOf(focus) && causesValidation(taker))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    template <typename Map>
    static QWidget *ownerIn(const Map &map, QWidget *w)
    {
        for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (map.contains(w))
                return w;
        return nullptr;
    }

    static bool isInside(QWidget *outer, QWidget *inner)
    {
        return inner && outer->isAncestorOf(inner);
    }

    void focusChanged(QWidget *old, QWidget *now)
    {
        if (!old || !now || old->window() != now->window()) {
            m_passed = nullptr;
            left(old, now);
            return;
        }
        if (validateMove(old, now)) {
            left(old, now);
        } else if (QWidget *back = boxOf(old)) {
            back->setFocus(Qt::OtherFocusReason);
        }
        m_passed = nullptr;
    }

    // A move made while a box's checks run (a message they show) does not leave that box.
    void left(QWidget *old, QWidget *now)
    {
        QWidget *box = ownerIn(leaveHandlers, old);
        if (!box || m_running || (now && (box == now || box->isAncestorOf(now))))
            return;
        const auto list = leaveHandlers.value(box);
        for (const auto &handler : list)
            handler();
    }

    QPointer<QWidget> m_passed;
    bool m_running = false;
};

Monitor &monitor()
{
    static Monitor *m = new Monitor; // lives as long as the application
    return *m;
}

} // namespace

void addHandler(QWidget *box, std::function<bool()> handler)
{
    Monitor &m = monitor();
    m.watch(box);
    m.handlers[box].push_back(std::move(handler));
}

void addLeaveHandler(QWidget *box, std::function<void()> handler)
{
    Monitor &m = monitor();
    m.watch(box);
    m.leaveHandlers[box].push_back(std::move(handler));
}

void setCausesValidation(QWidget *control, bool causes) { control->setProperty("CausesValidation", causes); }

bool causesValidation(const QWidget *control)
{
    const QVariant v = control->property("CausesValidation");
    return !v.isValid() || v.toBool();
}

bool takeFocusFor(QWidget *target)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == target || focus->window() != target->window() || !target->isActiveWindow())
        return monitor().validateMove(focus, target);
    target->setFocus(Qt::ShortcutFocusReason);
    return QApplication::focusWidget() == target;
}

} // namespace controls::validation
