/*
 * Drives a check box by keyboard and swaps its look between enabled and disabled. Binding the box
 * records its caption, left and width; disabling then cuts the box down to its square and lets the
 * bound label carry the caption, and enabling puts the recorded values back. A caption or position
 * changed after binding must therefore be passed to SetLabelValues, or the next enabling brings
 * back the old one.
 */
#include "controls/veyCheckBox.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"

#include <QCheckBox>
#include <QLabel>

namespace controls {

namespace {
constexpr int kSquare = 200; // twips taken by the tick square
constexpr int kGap = 85;     // twips between square and caption
} // namespace

int veyCheckBox::value(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void veyCheckBox::setValue(QCheckBox *box, int value)
{
    if (value == 2)
        box->setTristate(true);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

int veyCheckBox::alignment(const QCheckBox *box) { return box->layoutDirection() == Qt::RightToLeft ? 1 : 0; }

void veyCheckBox::setClientLabel(QObject *label)
{
    checkType(label, QStringLiteral("Label"), QStringLiteral("VeyCheckBox.ClientLabel"),
              QStringLiteral("ClientLabel"));
    m_label = static_cast<QLabel *>(label);
}

void veyCheckBox::setClient(QObject *control)
{
    checkType(control, QStringLiteral("CheckBox"), QStringLiteral("VeyCheckBox.Client"));
    m_CheckBox = static_cast<QCheckBox *>(control);
    attach(m_CheckBox);
    SetLabelValues(m_CheckBox->text(), twLeft(m_CheckBox), twWidth(m_CheckBox));
}

void veyCheckBox::SetLabelValues(const QString &caption, int left, int width)
{
    m_savedCaption = caption;
    m_savedLeft = left;
    m_savedWidth = width;
    // With the square on the right, the shrunk box must stay at the right edge: left 1000 and
    // width 2000 give 1000 + 2000 - 200 = 2800.
    if (alignment(m_CheckBox) == 1)
        m_disabledLeft = m_savedLeft + m_savedWidth - kSquare;
}

bool veyCheckBox::enabled() const { return m_CheckBox->isEnabled(); }

void veyCheckBox::setEnabled(bool enable)
{
    m_CheckBox->setEnabled(enable);
    // Without a label the caption has nowhere else to go, so the box keeps its text and size.
    if (!m_label)
        return;
    if (enable) {
        m_label->setVisible(false);
        setTwLeft(m_CheckBox, m_savedLeft);
        setTwWidth(m_CheckBox, m_savedWidth);
        if (!m_savedCaption.isEmpty())
            m_CheckBox->setText(m_savedCaption);
        return;
    }
    if (alignment(m_CheckBox) == 1)
        setTwLeft(m_CheckBox, m_disabledLeft);
    setTwWidth(m_CheckBox, kSquare);
    m_CheckBox->setText(QString());
    m_label->setText(m_savedCaption);
    setTwHeight(m_label, twHeight(m_CheckBox));
    setTwTop(m_label, twTop(m_CheckBox));
    // The box has its final place and width by now, and the label is set from them: a box at 1000
    // puts the label at 1000 + 200 + 85 = 1285.
    if (alignment(m_CheckBox) != 0)
        setTwLeft(m_label, twLeft(m_CheckBox) - twWidth(m_label) - kGap);
    else
        setTwLeft(m_label, twLeft(m_CheckBox) + twWidth(m_CheckBox) + kGap);
    // isVisibleTo also holds while the form itself is not shown yet, whereas a hidden box keeps
    // its label hidden.
    if (m_CheckBox->isVisibleTo(m_CheckBox->parentWidget()))
        m_label->setVisible(true);
}

void veyCheckBox::onKeyDown(int &keyCode, int)
{
    if (keyCode == vk::Return) {
        links::sendKeysTo(QStringLiteral("{Tab}"));
        keyCode = 0;
    }
}

void veyCheckBox::onKeyPress(int &charCode)
{
    const int current = value(m_CheckBox);
    // The keys leave a greyed box as it is.
    if (current == 2)
        return;
    switch (charCode) {
    case '+':
    case '-': setValue(m_CheckBox, current == 0 ? 1 : 0); break;
    case 'Y':
    case 'y': setValue(m_CheckBox, 1); break;
    case 'N':
    case 'n': setValue(m_CheckBox, 0); break;
    case vk::Return: charCode = 0; break;
    default: break;
    }
}

} // namespace controls
