/*
 * Ties a date picker to the wrapper's focus and key events and keeps its last non-null date for
 * refilling it. The client must be set first, since the other methods use the picker without a
 * check. A cover is optional, but its presence decides whether contents are hidden behind it or by
 * blanking the picker's own format.
 */
#include "controls/VeyDTPicker.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/DTPicker.h"
#include "vb/VbError.h"

namespace controls {

void VeyDTPicker::setClient(QObject *control)
{
    checkType(control, QStringLiteral("DTPicker"), QStringLiteral("VeyDTPicker.Client"));
    m_DTPicker = static_cast<DTPicker *>(control);
    attach(m_DTPicker);
    connect(m_DTPicker, &DTPicker::valueChanged, this, &VeyDTPicker::remember);
    const vb::Variant value = m_DTPicker->value();
    // A date is required at the start so that a later refill always has one to put back.
    if (value.isNull())
        throw vb::VbError(kErrSetUp, QStringLiteral("VeyDTPicker.Client"),
                          QStringLiteral("veyDTPicker must have date set when created"));
    m_remembered = value;
}

void VeyDTPicker::setCover(QObject *pictureBox)
{
    checkType(pictureBox, QStringLiteral("PictureBox"), QStringLiteral("VeyDTPicker.Cover"),
              QStringLiteral("Cover"));
    m_cover = static_cast<QWidget *>(pictureBox);
    // Over the text area only, so the drop-down button stays uncovered.
    placeTw(m_cover, twLeft(m_DTPicker) + 30, twTop(m_DTPicker) + 30,
            twWidth(m_DTPicker) - 60 - static_cast<int>(links::scrollBarSize()), twHeight(m_DTPicker) - 60);
}

bool VeyDTPicker::enabled() const { return m_DTPicker->isEnabled(); }

void VeyDTPicker::setEnabled(bool enable) { m_DTPicker->setEnabled(enable); }

void VeyDTPicker::setHideContents(bool hide)
{
    // With a cover the picker's format is left alone; the cover is raised because it must lie
    // above the picker to hide the text.
    if (m_cover) {
        m_cover->setVisible(hide);
        m_cover->raise();
        m_DTPicker->setEnabled(!hide);
        return;
    }
    if (hide) {
        // A saved format of -1 means none is saved. Hiding twice must not save again, or the blank
        // format would replace the real one.
        if (m_savedFormat == -1) {
            m_savedFormat = m_DTPicker->format();
            m_savedCustomFormat = m_DTPicker->customFormat();
        }
        // A custom format of one space blanks the display without setting the value.
        m_DTPicker->setCustomFormat(QStringLiteral(" "));
        m_DTPicker->setFormat(3);
        m_DTPicker->setEnabled(false);
    } else {
        if (m_savedFormat != -1) {
            m_DTPicker->setCustomFormat(m_savedCustomFormat);
            m_DTPicker->setFormat(m_savedFormat);
            m_savedFormat = -1;
            m_savedCustomFormat.clear();
        }
        m_DTPicker->setEnabled(true);
    }
}

void VeyDTPicker::remember()
{
    const vb::Variant value = m_DTPicker->value();
    // Clearing the picker makes its value null, which must not overwrite the date needed for a
    // refill.
    if (!value.isNull())
        m_remembered = value;
}

void VeyDTPicker::onGotFocus() { remember(); }

void VeyDTPicker::onKeyDown(int &keyCode, int)
{
    if (keyCode == vk::Return) {
        links::sendKeysTo(QStringLiteral("{Tab}"));
        keyCode = 0;
    }
}

void VeyDTPicker::onKeyPress(int &charCode)
{
    // Without a tick box the picker is not to be cleared by a key, so the character passes on
    // untouched.
    if (!m_DTPicker->checkBox())
        return;
    switch (charCode) {
    case '+':
    case '-':
        // Plus and minus do the same thing: each switches between empty and the remembered date.
        m_DTPicker->setValue(m_DTPicker->value().isNull() ? m_remembered : vb::Variant::null());
        break;
    case 'Y':
    case 'y': m_DTPicker->setValue(m_remembered); break;
    case 'N':
    case 'n': m_DTPicker->setValue(vb::Variant::null()); break;
    default: return;
    }
    charCode = 0;
}

} // namespace controls
