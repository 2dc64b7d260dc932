#pragma once

#include "controls/ControlWrapper.h"

#include <QPointer>
#include <memory>

#include <QComboBox>

namespace dao {
class Recordset;
}

namespace controls {

// Wrapper of a combo box as a pick list over one field of a recordset: the list holds up to two
// fixed extra rows and then one row per record, in recordset order; the recordset is kept on the
// record of the row shown. Also a text limit, forced capitals, the drop-down height and the common
// focus and disabled look. An ADO list (kind 1) and a DAO list (kind 2) are both dao::Recordset
// here; the kind only decides which of the two bound recordsets is used.
class veyCombo : public ControlWrapper {
    Q_OBJECT
public:
    explicit veyCombo(QObject *parent = nullptr) : ControlWrapper(parent) {}
    ~veyCombo() override;

    void setClient(QObject *control);
    void setADORecordset(std::shared_ptr<dao::Recordset> rs);
    std::shared_ptr<dao::Recordset> ADORecordset() const { return m_rsADO; }
    void setDAORecordset(std::shared_ptr<dao::Recordset> rs);
    std::shared_ptr<dao::Recordset> DAORecordset() const { return m_rsDAO; }
    void setListField(const QString &name);
    QString listField() const { return m_strListField; }
    void setMatchLen(long value) { m_lngMatchLen = value; }
    long matchLen() const { return m_lngMatchLen; }
    void setMaxLen(long value);
    long maxLen() const { return m_lngMaxLen; }
    void setCapsOnly(bool value);
    void setEXTRA_FIRST_ITEM(const QString &text);
    QString EXTRA_FIRST_ITEM() const { return m_strExtraFirstItem; }
    void setEXTRA_SECOND_ITEM(const QString &text);
    QString EXTRA_SECOND_ITEM() const { return m_strExtraSecondItem; }
    void setMinItemsInDropWindow(int rows) { m_intMinItemsInDropWindow = static_cast<short>(rows); }
    void setNoDropDownTab(bool value) { m_blnNoDropDownTab = value; }
    bool noDropDownTab() const { return m_blnNoDropDownTab; }
    bool enabled() const;
    void setEnabled(bool enable);
    bool disableLite() const { return m_blnDisableLite; }
    void setDisableLite(bool value) { m_blnDisableLite = value; }
    void SetText(const QString &text);
    void setData_Group(long value) { m_lngDataGroup = value; }
    long data_Group() const { return m_lngDataGroup; }
    void setSTR1stAmendParam(const QString &value) { m_str1stAmendParam = value; }
    QString STR1stAmendParam() const { return m_str1stAmendParam; }
    void RemoveExtraFirstItem();
    void RemoveExtraSecondItem();
    void reset();
    void DAORefresh();
    long recordsetKind() const { return m_lngRSType; }
    bool bound() const { return m_blnBound; }

    QComboBox *client() const { return m_Combo; }

protected:
    void onGotFocus() override;
    void onLostFocus() override;
    void onKeyDown(int &keyCode, int shiftState) override;
    bool onOtherEvent(QEvent *event) override;

private:
    void setRecordset(std::shared_ptr<dao::Recordset> rs, long kind);
    void FillList();
    void AddExtraFirstItem();
    void AddExtraSecondItem();
    bool RequeryAfterAmend();
    void SizeDropDown();
    // Puts the list row and the recordset on the item that reads exactly as the text.
    bool FindExact(const QString &text);
    void findTypedText();
    int extraRows() const;
    dao::Recordset *listRecordset() const;

    QPointer<QComboBox> m_Combo;
    std::shared_ptr<dao::Recordset> m_rsADO;
    std::shared_ptr<dao::Recordset> m_rsDAO;
    long m_lngRSType = 0;
    bool m_blnBound = false;
    QString m_strListField;
    long m_lngMatchLen = 2;
    long m_lngMaxLen = 0;
    bool m_blnCapsOnly = false;
    QString m_strExtraFirstItem;
    QString m_strExtraSecondItem;
    short m_intMinItemsInDropWindow = 20;
    bool m_blnNoDropDownTab = false;
    bool m_blnDisableLite = false;
    long m_lngDataGroup = 0;
    QString m_str1stAmendParam;
    bool m_blnFinding = false;
};

} // namespace controls
