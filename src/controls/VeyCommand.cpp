#include "controls/VeyCommand.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "vb/VbError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace controls {

void VeyCommand::setUse(const QString &value)
{
    m_use.clear();
    m_helpKind = 0;
    if (value.trimmed().isEmpty())
        return;
    const QString upper = value.toUpper();
    const bool menu = upper.contains(QLatin1String("MENU"));
    const bool help = upper.contains(QLatin1String("HELP"));
    if (!menu && !help)
        throw vb::VbError(kErrSetUp, QStringLiteral("VeyCommand.Client"),
                          QStringLiteral("Error Setting Use of ") +
                              (m_Command ? m_Command->objectName() : QString()));
    if (menu)
        m_use = QStringLiteral("MENU");
    if (help)
        m_helpKind = 1;
    if (upper.contains(QLatin1String("HELP-ISH")))
        m_helpKind = 2;
}

void VeyCommand::setClient(QObject *control)
{
    checkType(control, QStringLiteral("CommandButton"), QStringLiteral("VeyCommand.Client"));
    m_Command = static_cast<QPushButton *>(control);
    attach(m_Command);
    m_Command->raise();
    m_boldWhenBound = m_Command->font().bold();
    connect(m_Command, &QPushButton::clicked, this, &VeyCommand::click);
}

void VeyCommand::setEnabled(bool enable)
{
    if (!enable)
        showUnfocusedLook();
    m_Command->setEnabled(enable);
}

void VeyCommand::setDefault(bool isDefault)
{
    m_Command->setDefault(isDefault);
    if (m_defaultOf)
        m_defaultOf->removeEventFilter(this);
    m_defaultOf = isDefault ? m_Command->window() : nullptr;
    if (m_defaultOf)
        m_defaultOf->installEventFilter(this);
}

bool VeyCommand::eventFilter(QObject *watched, QEvent *event)
{
    // A key that the focused control leaves reaches its form: there Enter presses the default
    // button, while the button can be seen and used (a step's panel hides it).
    if (watched == m_defaultOf.data() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (vbKeyCode(key) == vk::Return && vbShiftState(key) == 0 && m_Command->isVisible() &&
            m_Command->isEnabled()) {
            m_Command->click();
            return true;
        }
        return false;
    }
    return ControlWrapper::eventFilter(watched, event);
}

void VeyCommand::onGotFocus()
{
    QFont f = m_Command->font();
    f.setBold(true);
    f.setUnderline(true);
    m_Command->setFont(f);
    setBackColour(m_Command, links::highlightColour());
}

void VeyCommand::onLostFocus() { showUnfocusedLook(); }

void VeyCommand::showUnfocusedLook()
{
    QFont f = m_Command->font();
    if (!m_boldWhenBound)
        f.setBold(false);
    f.setUnderline(false);
    m_Command->setFont(f);
    setBackColour(m_Command, kColButtonFace);
}

void VeyCommand::onKeyDown(int &keyCode, int shiftState)
{
    // The usual rule for a focused command button: Enter presses it, never the form's default
    // button.
    if (keyCode != vk::Return || shiftState != 0 || !m_Command->isEnabled())
        return;
    keyCode = 0;
    m_Command->click();
}

void VeyCommand::onMouseMove()
{
    if (links::introFormIsActive() && m_use == QLatin1String("MENU") &&
        m_Command->window() == QApplication::activeWindow())
        m_Command->setFocus(Qt::MouseFocusReason);
}

void VeyCommand::click()
{
    // A help button opens the help of the form it stands on, as the F1 key does.
    if (m_helpKind == 1)
        links::sendKeysTo(QStringLiteral("{F1}"));
}

} // namespace controls
