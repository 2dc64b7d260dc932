#include "controls/veyCombo.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace controls {

veyCombo::~veyCombo()
{
    m_rsADO.reset();
    m_rsDAO.reset();
}

void veyCombo::setClient(QObject *control)
{
    checkType(control, QStringLiteral("ComboBox"), QStringLiteral("VeyDBCombo.Client"));
    m_Combo = static_cast<QComboBox *>(control);
    attach(m_Combo);
    m_Combo->setInsertPolicy(QComboBox::NoInsert);
    connect(m_Combo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (m_lngMaxLen > 0 && text.size() > m_lngMaxLen)
            m_Combo->setEditText(text.left(m_lngMaxLen));
        else if (m_blnCapsOnly && text != text.toUpper())
            m_Combo->setEditText(text.toUpper());
    });
}

void veyCombo::setADORecordset(std::shared_ptr<dao::Recordset> rs) { setRecordset(std::move(rs), 1); }

void veyCombo::setDAORecordset(std::shared_ptr<dao::Recordset> rs) { setRecordset(std::move(rs), 2); }

void veyCombo::setRecordset(std::shared_ptr<dao::Recordset> rs, long kind)
{
    try {
        if (!rs || !rs->isOpen())
            throw vb::VbError(kErrWrongType, QStringLiteral("VeyCombo.Recordset"),
                              QStringLiteral("Recordset Object Invalid."));
        (kind == 1 ? m_rsADO : m_rsDAO) = rs;
        m_blnBound = true;
        m_Combo->clear();
        m_lngRSType = kind;
        if (!m_strListField.isEmpty())
            FillList();
    } catch (const vb::VbError &e) {
        links::appMsgBox(QStringLiteral("Error - ") + QString::number(e.number()) + QStringLiteral("\r\r") +
                             QStringLiteral("Error Source - ") + e.source() + QStringLiteral(" (") +
                             QStringLiteral("VeyCombo.Recordset - ") + e.description() + QStringLiteral(")"),
                         16, QString());
    }
}

void veyCombo::setListField(const QString &name)
{
    m_strListField = name;
    if (!name.isEmpty())
        FillList();
}

dao::Recordset *veyCombo::listRecordset() const
{
    if (m_lngRSType == 1)
        return m_rsADO.get();
    if (m_lngRSType == 2)
        return m_rsDAO.get();
    throw vb::VbError(kErrSetUp, QStringLiteral("VeyDBCombo.Let ListField"), QStringLiteral("Unknown Data Type"));
}

void veyCombo::FillList()
{
    const QSignalBlocker quiet(m_Combo); // filling is no pick
    m_Combo->clear();
    if (!m_blnBound)
        return;
    if (!m_strExtraFirstItem.isEmpty())
        m_Combo->addItem(m_strExtraFirstItem);
    if (!m_strExtraSecondItem.isEmpty())
        m_Combo->addItem(m_strExtraSecondItem);
    dao::Recordset *rs = listRecordset();
    int field = -1;
    for (int i = 0; i < rs->fieldCount(); ++i)
        if (rs->fieldName(i) == m_strListField) { // exact, case-sensitive
            field = i;
            break;
        }
    if (field < 0) {
        m_Combo->clear();
        return;
    }
    if (rs->recordCount() == 0)
        return;
    QStringList rows;
    rows.reserve(rs->recordCount());
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        rows << rs->value(field).toString().trimmed(); // a Null value raises 94, as specified
    m_Combo->addItems(rows);
    rs->moveFirst();
}

void veyCombo::setMaxLen(long value)
{
    m_lngMaxLen = value;
    if (QLineEdit *edit = m_Combo->lineEdit())
        edit->setMaxLength(value > 0 ? static_cast<int>(value) : 32767);
}

void veyCombo::setCapsOnly(bool value) { m_blnCapsOnly = m_blnCapsOnly || value; }

void veyCombo::setEXTRA_FIRST_ITEM(const QString &text)
{
    m_strExtraFirstItem = text;
    AddExtraFirstItem();
}

void veyCombo::setEXTRA_SECOND_ITEM(const QString &text)
{
    m_strExtraSecondItem = text;
    AddExtraSecondItem();
}

void veyCombo::AddExtraFirstItem()
{
    const QString row0 = m_Combo->count() > 0 ? m_Combo->itemText(0) : QString();
    if (row0 != m_strExtraFirstItem)
        m_Combo->insertItem(0, m_strExtraFirstItem);
}

void veyCombo::AddExtraSecondItem()
{
    if (m_strExtraFirstItem.isEmpty()) {
        m_strExtraSecondItem.clear();
        return;
    }
    const QString row1 = m_Combo->count() > 1 ? m_Combo->itemText(1) : QString();
    if (row1 != m_strExtraSecondItem)
        m_Combo->insertItem(1, m_strExtraSecondItem);
}

void veyCombo::RemoveExtraFirstItem()
{
    if (m_strExtraFirstItem.isEmpty())
        return;
    if (m_Combo->count() > 0 && m_Combo->itemText(0) == m_strExtraFirstItem) {
        m_strExtraFirstItem.clear();
        m_Combo->removeItem(0);
    }
}

void veyCombo::RemoveExtraSecondItem()
{
    if (m_strExtraSecondItem.isEmpty())
        return;
    const int row = m_strExtraFirstItem.isEmpty() ? 0 : 1;
    if (m_Combo->count() > row && m_Combo->itemText(row) == m_strExtraSecondItem) {
        m_strExtraSecondItem.clear();
        m_Combo->removeItem(row);
    }
}

int veyCombo::extraRows() const
{
    return (m_strExtraFirstItem.isEmpty() ? 0 : 1) + (m_strExtraSecondItem.isEmpty() ? 0 : 1);
}

bool veyCombo::enabled() const { return m_Combo->isEnabled(); }

void veyCombo::setEnabled(bool enable)
{
    if (enable) {
        m_Combo->setEnabled(true);
        setBackColour(m_Combo, kColWindowBackground);
        return;
    }
    if (m_blnDisableLite) {
        setBackColour(m_Combo, kColLightDisabled);
        QFont f = m_Combo->font();
        f.setBold(true);
        m_Combo->setFont(f);
    } else {
        setBackColour(m_Combo, kColButtonFace);
    }
    m_Combo->setEnabled(false);
}

void veyCombo::SetText(const QString &text)
{
    if (m_Combo->count() > 0)
        m_Combo->setCurrentIndex(0);
    m_Combo->setEditText(text);
    if (!m_Combo->isEditable()) {
        const int row = m_Combo->findText(text, Qt::MatchExactly);
        if (row >= 0)
            m_Combo->setCurrentIndex(row);
    }
}

void veyCombo::reset()
{
    m_Combo->clear();
    m_lngMatchLen = 0;
    m_lngMaxLen = 0;
    m_blnBound = false;
    m_blnCapsOnly = false;
    m_strListField.clear();
    m_str1stAmendParam.clear();
    m_lngDataGroup = 0;
    m_lngRSType = 0;
    m_strExtraFirstItem.clear();
    m_strExtraSecondItem.clear();
    m_intMinItemsInDropWindow = 20;
}

bool veyCombo::RequeryAfterAmend()
{
    // Only a list read from the dataset by a query can be read again.
    if (m_rsDAO && m_rsDAO->isOpen() && m_rsDAO->type() != dao::Recordset::inMemory().type())
        return true;
    links::appMsgBox(QStringLiteral("Error Copying Query Def\r\r") + m_Combo->objectName().mid(3) +
                         QStringLiteral(" list cannot be updated after F2/F3"),
                     16, QString());
    return false;
}

void veyCombo::DAORefresh()
{
    const QString text = m_Combo->currentText();
    if (!RequeryAfterAmend())
        return;
    m_rsDAO->requery();
    FillList();
    if (text == m_strExtraFirstItem || text == m_strExtraSecondItem)
        m_Combo->setEditText(text);
    else
        FindExact(text);
}

bool veyCombo::FindExact(const QString &text)
{
    const int row = m_Combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    m_blnFinding = true;
    m_Combo->setCurrentIndex(row);
    if (m_blnBound && row >= extraRows()) {
        dao::Recordset *rs = listRecordset();
        if (rs && rs->isOpen())
            rs->setAbsolutePosition(row - extraRows());
    }
    m_blnFinding = false;
    return true;
}

void veyCombo::findTypedText()
{
    const QString text = m_Combo->currentText().trimmed();
    if (!text.isEmpty())
        FindExact(text);
}

void veyCombo::SizeDropDown()
{
    if (m_Combo->count() > 8 && m_intMinItemsInDropWindow > 8)
        m_Combo->setMaxVisibleItems(m_intMinItemsInDropWindow);
}

void veyCombo::onGotFocus()
{
    setBackColour(m_Combo, links::highlightColour());
    findTypedText();
}

void veyCombo::onLostFocus()
{
    setBackColour(m_Combo, m_Combo->isEnabled() ? kColWindowBackground : kColButtonFace);
}

void veyCombo::onKeyDown(int &keyCode, int)
{
    // Enter moves on; the key itself goes on to the list as well.
    if (keyCode == vk::Return)
        links::sendKeysTo(QStringLiteral("{Tab}"));
}

bool veyCombo::onOtherEvent(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::MouseButtonPress) {
        SizeDropDown();
        setBackColour(m_Combo, links::highlightColour());
    }
    return false;
}

} // namespace controls
