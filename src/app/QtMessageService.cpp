/*
 * Turns a numeric message-box style into a Qt message box and the button pressed into an answer
 * number. The style is read in separate bit groups: one chooses the buttons, one the icon, one the
 * default button. The list of button and answer pairs ties it together, since it fills the box,
 * places the default and translates the click back.
 */
#include "app/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <utility>
#include <vector>

namespace app {

namespace {

using Choice = std::pair<QMessageBox::StandardButton, long>;

// The order of the pairs matters: the default button is picked by position, and the last pair
// gives the answer when no button was clicked.
std::vector<Choice> choicesFor(long style)
{
    using vey::mb::AnsAbort, vey::mb::AnsCancel, vey::mb::AnsIgnore, vey::mb::AnsNo, vey::mb::AnsOK,
        vey::mb::AnsRetry, vey::mb::AnsYes;
    // Only the low three bits count here: 0x24 & 7 is 4, while iconFor takes 0x24 & 0x70, which is
    // 0x20.
    switch (style & 7) {
    case vey::mb::OKCancel: return {{QMessageBox::Ok, AnsOK}, {QMessageBox::Cancel, AnsCancel}};
    case vey::mb::AbortRetryIgnore:
        return {{QMessageBox::Abort, AnsAbort}, {QMessageBox::Retry, AnsRetry}, {QMessageBox::Ignore, AnsIgnore}};
    case vey::mb::YesNoCancel:
        return {{QMessageBox::Yes, AnsYes}, {QMessageBox::No, AnsNo}, {QMessageBox::Cancel, AnsCancel}};
    case vey::mb::YesNo: return {{QMessageBox::Yes, AnsYes}, {QMessageBox::No, AnsNo}};
    case vey::mb::RetryCancel: return {{QMessageBox::Retry, AnsRetry}, {QMessageBox::Cancel, AnsCancel}};
    default: return {{QMessageBox::Ok, AnsOK}};
    }
}

QMessageBox::Icon iconFor(long style)
{
    switch (style & 0x70) {
    case vey::mb::Critical: return QMessageBox::Critical;
    case vey::mb::Question: return QMessageBox::Question;
    case vey::mb::Exclamation: return QMessageBox::Warning;
    case vey::mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

QString QtMessageService::displayText(const QString &prompt)
{
    QString text = prompt;
    return text.replace(QStringLiteral("[BREAK]"), QStringLiteral("\n"));
}

long QtMessageService::show(const QString &prompt, long buttons, const QString &title, QObject *owner)
{
    // A null owner and one that is not a widget both end at the active window.
    QWidget *parent = qobject_cast<QWidget *>(owner);
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(iconFor(buttons), title.isEmpty() ? QApplication::applicationName() : title,
                    displayText(prompt), QMessageBox::NoButton, parent);
    const auto choices = choicesFor(buttons);
    for (const auto &choice : choices)
        box.addButton(choice.first);
    // Clamped below to the last button: a third default on an OK/Cancel box gives min(2, 1) = 1,
    // Cancel.
    const std::size_t defaultIndex = (buttons & vey::mb::DefaultButton3) ? 2 : (buttons & vey::mb::DefaultButton2) ? 1 : 0;
    box.setDefaultButton(choices[std::min(defaultIndex, choices.size() - 1)].first);
    if (choices.back().first == QMessageBox::Cancel || choices.size() == 1)
        box.setEscapeButton(choices.back().first);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &choice : choices) {
        if (choice.first == clicked)
            return choice.second;
    }
    return choices.back().second; // closed without a button: the escape answer
}

} // namespace app
