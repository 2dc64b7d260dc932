#pragma once

#include "controls/ControlWrapper.h"
#include "dao/Database.h"

#include <QPointer>
#include <memory>
#include <functional>
#include <optional>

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
//
// Typing completes from the bound recordset: each character looks the text up (from the start of
// the items, or anywhere inside them once the text is long enough) and shows the item with the
// part not typed selected. Shift+Up/Down search on, Page Up/Down move seven rows, and the confirm
// keys look a text up by reference or holding number; the keys work so with the list open too.
class veyCombo : public ControlWrapper {
    Q_OBJECT
public:
    // A ready search condition over the recordset's fields; the typed text goes in its parameters.
    struct Criteria {
        QString sql;
        dao::Params params;
    };
    enum SearchType { FindFirstItem = 1, FindNextItem = 2, FindPreviousItem = 3 };

    // True only while the focus-gained handling runs.
    bool m_blnGotFocus = false;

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
    void setMinItemsInDropWindow(int rows);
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
    // True when the text is an extra row or a record of the list field (a pattern with * or ?
    // when partial is allowed); the recordset is then on that record.
    bool Validate(bool blnAllowPartial);
    // Finds an item from the wrapper's search key (type 1 first, 2 next, 3 previous); on a match
    // the found text is the item trimmed plus one blank, the list row and the recordset follow it.
    bool FindItem(const QString &text, QString &found, int searchType, const std::optional<Criteria> &criteria,
                  bool exact);
    // Escapes a text for a LIKE pattern of the dataset: [ ] ? * # stand for themselves.
    static QString EscapeLikeText(const QString &text);
    long recordsetKind() const { return m_lngRSType; }
    bool bound() const { return m_blnBound; }

    QComboBox *client() const { return m_Combo; }

protected:
    void onGotFocus() override;
    void onLostFocus() override;
    void onKeyDown(int &keyCode, int shiftState) override;
    void onKeyPress(int &charCode) override;
    bool onOtherEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRecordset(std::shared_ptr<dao::Recordset> rs, long kind);
    void FillList();
    void AddExtraFirstItem();
    void AddExtraSecondItem();
    bool RequeryAfterAmend();
    void SizeDropDown();
    // Runs a handler; an error in it is reported, never left to end the program.
    template <typename Handler>
    void guarded(const char *where, Handler &&handler);
    void m_Combo_Click();
    void m_Combo_DropDown();
    void m_Combo_KeyDown(int &keyCode, int shiftState);
    void m_Combo_KeyUp(int keyCode, int shiftState);
    void m_Combo_KeyPress(int &keyAscii);
    int AutoCompleteKeyPress(int keyAscii);
    void HighlightCompletion();
    void SetComboText(const QString &text);
    void searchKeyOnList(int &keyCode, bool forward, int shiftState);
    void pageList(bool forward);
    // Puts the box on a list row: its text, wholly selected.
    void showRow(int row);
    void keepSearchOnCaretKey();
    void keepSearchOnDelete();
    void confirmLookup(int &keyCode);
    void resetTypeAhead();
    void pendingTextKey(int &keyCode);
    int fieldWith(const std::function<bool(const QString &)> &wanted, const QString &source) const;
    void failedLookup(const QString &message, int &keyCode);
    // Puts the list row and the recordset on the item that reads exactly as the text.
    void findTypedText();
    int extraRows() const;
    dao::Recordset *listRecordset() const;
    // The edit part of the combo box: text, caret and selection.
    QString text() const;
    int selStart() const;
    int selLength() const;
    QString selText() const;
    void setSelStart(int start);
    void setSelLength(int length);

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
    // Type-ahead state.
    bool m_blnSkipFind = false;
    bool m_blnSelectCompletion = false;
    QString m_strSearchText;
    QString m_strTypedText;
    int m_lngSelStart = 0;
    bool m_blnNewSearch = false;
    bool m_blnFindArmed = true;
    // Pick handling.
    bool m_blnDroppedDown = false;
    bool m_blnShiftDown = false;
    bool m_blnCharKeyDown = false;
    bool m_blnHasFocus = false;
    QString m_strPendingText;
    QPointer<QWidget> m_listView;
    bool m_blnListHasFocus = false; // the open drop-down list holds the focus for the combo box
    bool listKey(QKeyEvent *key);
    // The open list shows the box's row.
    void showComboRow();
};

} // namespace controls
