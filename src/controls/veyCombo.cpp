/*
 * Completes typed text in a combo box from a recordset and keeps the box's row and the current
 * record in step. Binding a recordset and naming a list field, in either order, fills the rows,
 * one per record below up to two extra items. Character keys build a search key, which FindItem
 * looks up; the text found goes into the box with its untyped part selected. Row keys, confirm
 * keys, focus changes and the drop-down list work on the same search key and flags, so a change to
 * one handler has to respect what the others expect of them.
 */
#include "controls/veyCombo.h"

#include "vb/Like.h"

#include "controls/ControlLinks.h"
#include "controls/ControlSupport.h"
#include "controls/ParamsAlign.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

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
    // Enter in an editable box would otherwise add the typed text as a row of its own, and rows
    // would no longer match records.
    m_Combo->setInsertPolicy(QComboBox::NoInsert);
    connect(m_Combo, &QComboBox::activated, this, [this] { guarded("Click", [this] { m_Combo_Click(); }); });
    m_listView = m_Combo->view();
    m_blnListHasFocus = false;
    m_listView->installEventFilter(this);
    // The list is sized before it first opens: once Qt has laid the popup out, a new row count
    // shows only from the next opening.
    const auto sizeList = [this] { SizeDropDown(); };
    // These signals come from the model, so the blocker that FillList puts on the combo box does
    // not silence them.
    connect(m_Combo->model(), &QAbstractItemModel::rowsInserted, this, sizeList);
    connect(m_Combo->model(), &QAbstractItemModel::modelReset, this, sizeList);
    // Setting the text emits this signal again, so both rules get applied in turn: with a limit of
    // 3 and capitals on, "abcd" becomes "abc" and then "ABC".
    connect(m_Combo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (m_lngMaxLen > 0 && text.size() > m_lngMaxLen)
            m_Combo->setEditText(text.left(m_lngMaxLen));
        else if (m_blnCapsOnly && text != text.toUpper())
            m_Combo->setEditText(text.toUpper());
    });
}

void veyCombo::setADORecordset(std::shared_ptr<dao::Recordset> rs) { setRecordset(std::move(rs), 1); }

void veyCombo::setDAORecordset(std::shared_ptr<dao::Recordset> rs) { setRecordset(std::move(rs), 2); }

// Binds a recordset of kind 1 (ADO) or 2 (DAO). A VbError raised here or in FillList ends in a
// message box, so the caller gets no exception and no return value that tells of it.
void veyCombo::setRecordset(std::shared_ptr<dao::Recordset> rs, long kind)
{
    try {
        if (!rs || !rs->isOpen())
            throw vb::VbError(kErrWrongType, QStringLiteral("VeyCombo.Recordset"),
                              QStringLiteral("Recordset Object Invalid."));
        (kind == 1 ? m_rsADO : m_rsDAO) = rs;
        // The bound flag and the kind must both be set before FillList runs: it stops on an
        // unbound combo, and listRecordset picks the recordset by kind.
        m_blnBound = true;
        m_Combo->clear();
        resetTypeAhead(); // what was typed belonged to the list before
        m_lngRSType = kind;
        if (m_Combo->isEditable())
            m_Combo->setCompleter(nullptr); // the wrapper completes from the recordset itself
        if (!m_strListField.isEmpty())
            FillList();
    } catch (const vb::VbError &e) {
        links::appMsgBox(QStringLiteral("Error - ") + QString::number(e.number()) + QStringLiteral("\r\r") +
                             QStringLiteral("Error Source - ") + e.source() + QStringLiteral(" (") +
                             QStringLiteral("VeyCombo.Recordset - ") + e.description() + QStringLiteral(")"),
                         16, QString());
    }
}

// Before a recordset is bound this only stores the name, and setRecordset does the filling later.
// An error while filling leaves this method as an exception, unlike in setRecordset.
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

// Rebuilds the rows: extra items first, then one row per record in recordset order. No record may
// be skipped or sorted, not even a blank or a duplicate, because FindItem works out the row from
// the record's position.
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
        // An unknown field name leaves the list wholly empty, extra items included.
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
    // The loop ended behind the last record; this puts the recordset back on a real one.
    rs->moveFirst();
}

void veyCombo::setMaxLen(long value)
{
    m_lngMaxLen = value;
    // 32767 is QLineEdit's own default limit. Zero or less means no limit throughout this class.
    if (QLineEdit *edit = m_Combo->lineEdit())
        edit->setMaxLength(value > 0 ? static_cast<int>(value) : 32767);
}

// Once switched on, capitals stay on until reset(); passing false changes nothing.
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
    // The comparison keeps a repeated call from adding the same row twice. The stored text also
    // lets the next FillList put the row back.
    if (row0 != m_strExtraFirstItem)
        m_Combo->insertItem(0, m_strExtraFirstItem);
}

void veyCombo::AddExtraSecondItem()
{
    // A second item needs a first one above it, since FindItem takes row 1 for it; without a first
    // item the text is dropped.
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
        // The stored text and the row go together, because extraRows counts the texts to find the
        // offset of the records.
        m_strExtraFirstItem.clear();
        m_Combo->removeItem(0);
    }
}

void veyCombo::RemoveExtraSecondItem()
{
    if (m_strExtraSecondItem.isEmpty())
        return;
    // Once the first item is removed, the second one has moved up to row 0.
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

// Row 0 is chosen first as the fallback. An editable box then simply shows the text; a fixed list
// moves to the row with exactly that text and stays on row 0 if there is none.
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

// Unbinds the combo: with the bound flag off, FillList only clears and the keys do no search,
// until a recordset and a list field are set again.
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
    // The first three characters of the object name are left out as its prefix, so "cboFarm" is
    // reported as "Farm".
    links::appMsgBox(QStringLiteral("Error Copying Query Def\r\r") + m_Combo->objectName().mid(3) +
                         QStringLiteral(" list cannot be updated after F2/F3"),
                     16, QString());
    return false;
}

void veyCombo::DAORefresh()
{
    // The text has to be taken before FillList, which clears the box.
    const QString text = m_Combo->currentText();
    if (!RequeryAfterAmend())
        return;
    m_rsDAO->requery();
    FillList();
    // An extra item has no record behind it, so its text is put back directly. Other text goes
    // through FindItem, called here just for moving the row and the record; its result text is not
    // needed.
    if (text == m_strExtraFirstItem || text == m_strExtraSecondItem)
        m_Combo->setEditText(text);
    else {
        QString found;
        FindItem(text, found, FindFirstItem, std::nullopt, true);
    }
}

namespace {

// First and last n characters; none for n <= 0.
QString leftN(const QString &text, qsizetype n) { return n <= 0 ? QString() : text.left(n); }
QString rightN(const QString &text, qsizetype n) { return n <= 0 ? QString() : text.right(n); }
bool sameIgnoringCase(const QString &a, const QString &b) { return a.toUpper() == b.toUpper(); }
// Position from 1 of the key inside the text ignoring case; 0 when absent.
qsizetype positionIn(const QString &text, const QString &key) { return text.indexOf(key, 0, Qt::CaseInsensitive) + 1; }
// Makes a field name an SQL identifier. Doubling a quote inside keeps it part of the name: a"b
// becomes "a""b".
QString quoted(const QString &field) { return QLatin1Char('"') + QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

} // namespace

// Runs an event handler and reports its exception, because none may travel up through Qt's event
// loop. The search flag is cleared as well: a search that threw would leave it set, and
// m_Combo_Click would go on ignoring picks.
template <typename Handler>
void veyCombo::guarded(const char *where, Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        m_blnFinding = false;
        links::reportHandlerError(QStringLiteral("veyCombo.") + QLatin1String(where), e);
    }
}

QString veyCombo::text() const { return m_Combo->currentText(); }

int veyCombo::selStart() const
{
    const QLineEdit *edit = m_Combo->lineEdit();
    if (!edit)
        return 0;
    // QLineEdit gives -1 as the selection start when nothing is selected, so the caret position
    // stands in.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int veyCombo::selLength() const { return static_cast<int>(selText().size()); }

QString veyCombo::selText() const { return m_Combo->lineEdit() ? m_Combo->lineEdit()->selectedText() : QString(); }

// Moving the caret drops the selection, so setSelStart goes before setSelLength and never after
// it.
void veyCombo::setSelStart(int start)
{
    if (QLineEdit *edit = m_Combo->lineEdit())
        edit->setCursorPosition(std::clamp(start, 0, static_cast<int>(edit->text().size())));
}

void veyCombo::setSelLength(int length)
{
    QLineEdit *edit = m_Combo->lineEdit();
    if (!edit)
        return;
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // The length is cut to what follows the start: in "abcdef" with start 4, a length of 5 becomes
    // 2.
    edit->setSelection(start, std::clamp(length, 0, static_cast<int>(edit->text().size()) - start));
}

void veyCombo::SetComboText(const QString &text)
{
    if (!m_Combo->isEditable())
        return;
    m_Combo->setEditText(m_lngMaxLen > 0 ? text.left(m_lngMaxLen) : text);
}

QString veyCombo::EscapeLikeText(const QString &text)
{
    return vb::LikeLiteral(text);
}

// Looks for a record by the given criteria, by the exact text, or by the text as a beginning. A
// hit moves the recordset and the combo row and puts the record's text into found; a miss puts the
// recordset back where it was. Extra items are tried before any record, and a hit there leaves the
// recordset alone.
bool veyCombo::FindItem(const QString &text, QString &found, int searchType, const std::optional<Criteria> &criteria,
                        bool exact)
{
    const int k = extraRows();
    // An extra item matches by its beginning, so "al" finds "All". Given criteria skip this step,
    // since they ask about a column that the extra items do not have.
    if (!m_strExtraFirstItem.isEmpty() && !criteria && m_strSearchText.size() >= m_lngMatchLen) {
        if (sameIgnoringCase(text, m_strExtraFirstItem.left(text.size()))) {
            found = m_strExtraFirstItem;
            m_Combo->setCurrentIndex(0);
            return true;
        }
        if (!m_strExtraSecondItem.isEmpty() && sameIgnoringCase(text, m_strExtraSecondItem.left(text.size()))) {
            found = m_strExtraSecondItem;
            m_Combo->setCurrentIndex(1);
            return true;
        }
    }
    if (m_strListField.isEmpty() || (m_lngRSType != 1 && m_lngRSType != 2))
        return false;
    dao::Recordset *rs = listRecordset();
    if (m_lngRSType == 1 && !align::recordsExist(rs)) {
        found.clear();
        return false;
    }
    const long q = rs->absolutePosition();
    // The typed text always travels as a parameter: exact searches compare it as it stands,
    // patterns carry it escaped.
    const QString field = quoted(m_strListField);
    const QString escaped = EscapeLikeText(text);
    bool secondAttemptDue = false;
    Criteria search;
    if (criteria) {
        search = *criteria;
    } else if (exact) {
        search = {field + QStringLiteral(" = ?"), {vb::Variant(text)}};
    } else {
        const QString prefix = escaped + QLatin1Char('*');
        // This field is searched together with a second column, hence two placeholders and the
        // same pattern twice.
        if (m_strListField == QLatin1String("NADispName"))
            search = {QStringLiteral("JETLIKE(\"NABusName\", ?) OR JETLIKE(%1, ?)").arg(field),
                      {vb::Variant(prefix), vb::Variant(prefix)}};
        else
            search = {QStringLiteral("JETLIKE(%1, ?)").arg(field), {vb::Variant(prefix)}};
        // Only a longer text earns a second search anywhere inside the field: with a MatchLen of
        // 1, "ab" is tried as a beginning only, while "abc" is tried again as *abc*. The length
        // counted is that of the escaped text.
        secondAttemptDue = escaped.size() >= m_lngMatchLen + 2;
    }
    // Runs at most twice, as secondAttemptDue is cleared before the second pass. That pass starts
    // from the restored position and searches the list field alone.
    for (;;) {
        bool matched = false;
        switch (searchType) {
        case FindNextItem: matched = rs->findNext(search.sql, search.params); break;
        case FindPreviousItem: matched = rs->findPrevious(search.sql, search.params); break;
        default: matched = rs->findFirst(search.sql, search.params); break;
        }
        if (matched)
            break;
        if (q >= 0)
            rs->setAbsolutePosition(q);
        if (!secondAttemptDue) {
            found.clear();
            return false;
        }
        secondAttemptDue = false;
        search = {QStringLiteral("JETLIKE(%1, ?)").arg(field),
                  {vb::Variant(QLatin1Char('*') + escaped + QLatin1Char('*'))}};
    }
    // The blank put behind the value stays in the box; findTypedText and confirmLookup trim it off
    // before they compare.
    found = rs->value(m_strListField).toString().trimmed() + QLatin1Char(' ');
    // Positions count from 0 and the extra items lie above the records: position 4 with one extra
    // item is row 5.
    const int row = k + static_cast<int>(rs->absolutePosition());
    // A row change makes Qt write the row's text into the edit box, so callers who want the found
    // text shown set it after this call.
    if (row != m_Combo->currentIndex())
        m_Combo->setCurrentIndex(row);
    return true;
}

// Tells whether the text is acceptable as it stands. An unbound combo or one without a list field
// fails. An extra item passes although no record holds it, and text with * or ? is taken as a
// pattern only if the caller allows it.
bool veyCombo::Validate(bool blnAllowPartial)
{
    if (m_strListField.isEmpty() || !m_blnBound)
        return false;
    if (m_lngRSType != 1 && m_lngRSType != 2)
        return true;
    const QString t = text();
    if ((t == m_strExtraFirstItem && !m_strExtraFirstItem.trimmed().isEmpty()) ||
        (t == m_strExtraSecondItem && !m_strExtraSecondItem.trimmed().isEmpty()))
        return true;
    const bool partial = blnAllowPartial && (t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('?')));
    return align::alignRecordset(listRecordset(), t, m_strListField, partial);
}

// Brings the row and the record in line with the text in the box, if an exact match exists. The
// flag marks the row change as a search, which m_Combo_Click must not take for a pick.
void veyCombo::findTypedText()
{
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty())
        return;
    m_blnFinding = true;
    QString found;
    FindItem(trimmed, found, FindFirstItem, std::nullopt, true);
    m_blnFinding = false;
}

void veyCombo::SizeDropDown()
{
    // Lists of up to eight rows keep the size they have. The null test allows
    // setMinItemsInDropWindow to be called before a combo box is bound.
    if (m_Combo && m_Combo->count() > 8 && m_intMinItemsInDropWindow > 8)
        m_Combo->setMaxVisibleItems(m_intMinItemsInDropWindow);
}

void veyCombo::setMinItemsInDropWindow(int rows)
{
    m_intMinItemsInDropWindow = static_cast<short>(rows);
    SizeDropDown();
}

void veyCombo::onGotFocus()
{
    guarded("GotFocus", [this] {
        m_blnGotFocus = true;
        // Leftovers of an earlier visit are cleared first, so that typing begins a new search key;
        // the lookup at the end then places the record on the text already shown.
        m_strPendingText.clear();
        m_strSearchText.clear();
        m_strTypedText.clear();
        m_blnHasFocus = true;
        setBackColour(m_Combo, links::highlightColour());
        m_blnShiftDown = false;
        findTypedText();
    });
    // Stands outside the guarded part so that the flag also falls after an error.
    m_blnGotFocus = false;
}

void veyCombo::onLostFocus()
{
    guarded("LostFocus", [this] {
        m_blnShiftDown = false;
        // A last lookup, so that the record fits the text before other controls read it. Setting
        // the text again afterwards applies the length limit.
        findTypedText();
        SetComboText(text());
        setBackColour(m_Combo, m_Combo->isEnabled() ? kColWindowBackground : kColButtonFace);
        m_blnDroppedDown = false;
        m_blnHasFocus = false;
    });
}

void veyCombo::m_Combo_DropDown()
{

    SizeDropDown();
    setBackColour(m_Combo, links::highlightColour());
    findTypedText();
    // Set last, after the lookup has moved the row: from here on m_Combo_Click accepts a pick.
    m_blnDroppedDown = true;
}

void veyCombo::m_Combo_Click()
{
    // Text saved by pendingTextKey takes precedence: it goes back into the box once, and the click
    // counts as no pick.
    if (!m_strPendingText.isEmpty()) {
        SetComboText(m_strPendingText);
        m_strPendingText.clear();
        return;
    }
    if (m_blnFinding || m_blnCharKeyDown || !m_blnDroppedDown)
        return; // a row change of a search, of typing, or without an open list
    m_blnDroppedDown = false;
    // A real pick moves on by a simulated key. Without Shift it does so only if the combo still is
    // its window's focus widget, so that the key does not land in another control.
    if (m_blnShiftDown)
        links::sendKeysTo(QStringLiteral("{HOME}"));
    else if (m_Combo->window()->focusWidget() == m_Combo)
        links::sendKeysTo(m_blnNoDropDownTab ? QStringLiteral("{ENTER}") : QStringLiteral("{TAB}"));
}

void veyCombo::m_Combo_KeyUp(int keyCode, int shiftState)
{
    // This range must equal the one in m_Combo_KeyDown; a key that sets the flag there without
    // clearing it here would block later picks.
    if (keyCode == vk::Space || (keyCode >= 48 && keyCode <= 111))
        m_blnCharKeyDown = false;
    if (keyCode == vk::Up || keyCode == vk::Down)
        m_blnFinding = false;
    if (shiftState != 1 && shiftState != 3 && shiftState != 5)
        m_blnShiftDown = false;
}

void veyCombo::onKeyPress(int &charCode)
{
    guarded("KeyPress", [&] { m_Combo_KeyPress(charCode); });
}

// Passes a character to the completion and acts on its answer: 0 or -1 means the key is used up, a
// positive code is left for the combo box to type.
void veyCombo::m_Combo_KeyPress(int &keyAscii)
{
    if (keyAscii == 0 || !m_blnBound)
        return;
    const int s = selStart();
    const int l = selLength();
    // A full box refuses a character only if nothing is selected, since a selection would be
    // replaced and make room.
    if (keyAscii >= 32 && m_lngMaxLen > 0 && text().size() >= m_lngMaxLen && l == 0) {
        beep();
        keyAscii = 0;
    } else {
        keyAscii = AutoCompleteKeyPress(keyAscii);
    }
    if (keyAscii == -1)
        keyAscii = 0;
    if (keyAscii > 0) { // the combo box applies the key where the user left the caret
        setSelStart(s);
        setSelLength(l);
    }
}

// S is the key to search for, Y the text as the user typed it, T the text in the box. The first
// half applies the key to S and Y, the second looks S up. Typing "s" may find "Smith " and select
// "mith "; a following "m" replaces that selection, so S becomes "Sm" and Y "sm". Returns the
// character if the combo box should still apply it, and 0 or -1 if not.
int veyCombo::AutoCompleteKeyPress(int c)
{
    QString &S = m_strSearchText;
    QString &Y = m_strTypedText;
    QString T = text();
    const int s = selStart();
    const int l = selLength();
    QString sel = selText();
    const qsizetype lenT = T.size();
    m_lngSelStart = s;
    int r = -1;
    bool lookupWanted = false;

    if (c == vk::Back) {
        if (s == 0) {
            m_blnSkipFind = true;
        } else if (S.isEmpty()) {
            Y.clear();
            m_blnSkipFind = true;
        } else if (!sameIgnoringCase(sel, S)) {
            if (sameIgnoringCase(leftN(T, lenT - l), S)) { // the completed part is selected
                if (m_blnNewSearch) {
                    r = vk::Back;
                    Y = leftN(Y, s - 1) + rightN(Y, lenT - s);
                } else {
                    // The box is rewritten here and the key swallowed. With "Smith " shown, "ith "
                    // selected and S being "Sm", a plain Back would remove just the selection;
                    // this way one character of the key goes too and "s" remains.
                    S.chop(1);
                    Y.chop(1);
                    SetComboText(Y);
                    setSelStart(static_cast<int>(text().size()));
                    r = 0;
                }
            } else if (l < 1) {
                // Works out the text as it will read after the combo box has deleted: "abcd" with
                // the caret at 2 gives "a" + "cd".
                S = Y = leftN(T, s - 1) + rightN(T, lenT - s);
                --m_lngSelStart;
            } else if (l == lenT) {
                S.clear();
            } else {
                // The same for a selected part: "abcdef" with start 1 and length 2 leaves "a" +
                // "def".
                S = Y = leftN(T, s) + rightN(T, lenT - s - l);
            }
            // Deleting must not start a lookup, which would complete the removed text again.
            m_blnSkipFind = true;
        } else { // the search key itself is selected
            if (s != 0) {
                S = sel;
                Y = leftN(Y, l);
                SetComboText(S);
                setSelStart(static_cast<int>(text().size()));
            } else {
                S.chop(1);
                Y.chop(1);
            }
            m_blnSkipFind = true;
        }
    } else if (c >= 32) {
        const QString ch(QChar(static_cast<char16_t>(c)));
        // The key itself is selected after a match inside the text. The character extends it
        // rather than replacing it, so "mit" and "h" make "mith".
        if (l > 0 && sameIgnoringCase(sel, S)) {
            if (m_blnNewSearch) {
                S = Y = ch;
                m_blnNewSearch = false;
            } else {
                S += ch;
                Y += ch;
            }
        } else if (l == lenT) {
            S = Y = ch;
        } else if (m_blnNewSearch) {
            S = leftN(T, s) + ch + rightN(T, lenT - s - l);
            Y = leftN(Y, s) + ch + rightN(Y, lenT - s - l);
        } else {
            // S is read from the box and takes over the record's spelling, while Y grows by what
            // was typed and keeps the user's.
            S = leftN(T, s) + ch + rightN(T, lenT - s - l);
            Y += ch;
        }
        m_blnSkipFind = false;
        m_blnSelectCompletion = true;
        m_blnFindArmed = true;
        lookupWanted = true;
    }

    m_blnNewSearch = false;
    // Read again, because the Back branch may have rewritten the box.
    T = text();
    sel = selText();
    // No lookup yet: the key is shorter than MatchLen, the last key was a deletion, or no
    // character came since the last hit.
    if (S.size() < m_lngMatchLen || m_blnSkipFind || !m_blnFindArmed) {
        if (T.isEmpty())
            return c;
        if (c >= 32) {
            // With the key selected, the combo box would replace all of it by the new character,
            // so the extended key is written instead.
            if (sameIgnoringCase(sel, leftN(S, S.size() - 1))) {
                SetComboText(S);
                setSelStart(static_cast<int>(text().size()));
                return 0;
            }
            if (selLength() == T.size()) {
                SetComboText(Y);
                setSelStart(static_cast<int>(text().size()));
                return 0;
            }
            // A key short of a lookup is typed as usual: dropping it would keep a list with a
            // longer MatchLen from taking more than one character.
            return c;
        }
        return r == 0 ? 0 : c;
    }
    if (!lookupWanted)
        return r;

    QString found;
    if (FindItem(S, found, FindFirstItem, std::nullopt, false)) {
        m_blnSkipFind = true;
        if (c == vk::Space && S.endsWith(QLatin1Char(' ')))
            found += QLatin1Char(' ');
        SetComboText(found);
        m_blnSelectCompletion = true;
        // Disarmed until the next printable character arms it again.
        m_blnFindArmed = false;
        HighlightCompletion();
        return 0;
    }
    m_blnSkipFind = true;
    // No record matches. If the box holds the key without its last character, the completion is
    // replaced by the typed text: "Smith " with key "sm" and a new "x" gives position 1, shows
    // "smx" and puts the caret at 2 + 1 = 3. If it does not, the combo box types the character
    // itself.
    const qsizetype p = positionIn(text(), leftN(S, S.size() - 1));
    if (c == vk::Space) {
        if (p == 0)
            return vk::Space;
        SetComboText(Y);
        setSelStart(p == 1 ? m_lngSelStart + 1 : static_cast<int>(text().size()));
        return -1;
    }
    if (p == 0) {
        r = c;
    } else {
        SetComboText(Y);
        setSelStart(p == 1 ? m_lngSelStart + 1 : static_cast<int>(text().size()));
    }
    if (selStart() + selLength() == text().size() - 2)
        setSelStart(selStart() + 2);
    return r;
}

// Shows what was matched. At the start of the text the rest is selected, so that further typing
// replaces it: "Smith " with key "sm" selects 4 characters from 2. Inside the text the key is
// selected: "John Smith " with "smi" has position 6 and selects 3 characters from 5.
// AutoCompleteKeyPress tells the two cases apart by this selection. Position 0 is handled like the
// start.
void veyCombo::HighlightCompletion()
{
    if (m_blnSelectCompletion) {
        const QString T = text();
        const qsizetype p = positionIn(T, m_strSearchText);
        const int lenS = static_cast<int>(m_strSearchText.size());
        if (p <= 1) {
            setSelStart(lenS);
            setSelLength(T.size() >= lenS ? static_cast<int>(T.size()) - lenS : 0);
        } else {
            setSelStart(static_cast<int>(p) - 1);
            setSelLength(lenS);
        }
    } else {
        setSelStart(m_lngSelStart);
    }
    m_blnSelectCompletion = false;
}

void veyCombo::onKeyDown(int &keyCode, int shiftState)
{
    guarded("KeyDown", [&] { m_Combo_KeyDown(keyCode, shiftState); });
}

void veyCombo::m_Combo_KeyDown(int &keyCode, int shiftState)
{
    constexpr int F2 = 113, F3 = 114, F4 = 115, F14 = 125;
    if (shiftState == shift::Shift)
        m_blnShiftDown = true;
    // Without a list there is nothing to search, and only moving on with Return and the
    // pending-text key remain.
    if (!m_blnBound) {
        if (keyCode == vk::Return)
            links::sendKeysTo(QStringLiteral("{Tab}"));
        else if (keyCode == F14)
            pendingTextKey(keyCode);
        return;
    }
    if (keyCode == vk::Space || (keyCode >= 48 && keyCode <= 111))
        m_blnCharKeyDown = true;
    switch (keyCode) {
    case vk::Up:
    case vk::Down: searchKeyOnList(keyCode, keyCode == vk::Down, shiftState); break;
    case vk::PageUp:
    case vk::PageDown: {
        const bool forward = keyCode == vk::PageDown;
        // Cleared so that the combo box does not page a second time by its own rule.
        keyCode = 0;
        pageList(forward);
        break;
    }
    case vk::Left:
    case vk::Right:
    case vk::Home:
    case vk::End: keepSearchOnCaretKey(); break;
    case vk::Delete: keepSearchOnDelete(); break;
    case vk::Return:
    case vk::Tab:
    case F2:
    case F3:
        // A failed lookup may clear keyCode. The test for Return below then does not hold, and the
        // focus stays in the box.
        confirmLookup(keyCode);
        resetTypeAhead();
        // F2 and F3 amend nothing here: they only look the text up and start the typing afresh.
        if (keyCode == vk::Return)
            links::sendKeysTo(shiftState == shift::Shift ? QStringLiteral("{HOME}") : QStringLiteral("{Tab}"));
        break;
    case F14: pendingTextKey(keyCode); break;
    case F4: m_blnDroppedDown = !m_blnDroppedDown; break;
    default: break;
    }
}

void veyCombo::searchKeyOnList(int &keyCode, bool forward, int shiftState)
{
    // The search flag outlives this method, so that the row change is no pick; m_Combo_KeyUp
    // clears it when the arrow is released.
    m_blnSkipFind = m_blnNewSearch = m_blnFinding = true;
    // With Shift held and a key of two or more characters, the arrows step through the matching
    // records. The key is kept, so the next press continues from the record just found.
    if (m_strSearchText.size() >= 2 && m_blnShiftDown) {
        QString found;
        if (FindItem(m_strSearchText, found, forward ? FindNextItem : FindPreviousItem, std::nullopt, false)) {
            SetComboText(found);
            m_blnSelectCompletion = true;
            m_blnFindArmed = false;
            keyCode = 0;
            HighlightCompletion();
        } else {
            beep();
            keyCode = 0;
        }
        return;
    }
    // One row on or back, as the combo box itself moves: the row's text in the box, wholly
    // selected. The row change is no pick (m_blnFinding). With Alt held either arrow opens the
    // list, as F4 does, and moves no row (the open list takes Alt+Up/Down itself, to close).
    const int i = m_Combo->currentIndex();
    const bool atEnd = forward ? i >= m_Combo->count() - 1 : i <= 0;
    if (atEnd)
        beep();
    if (shiftState & shift::Alt) {
        m_Combo->showPopup();
        keyCode = 0;
    } else if (!atEnd) {
        showRow(forward ? i + 1 : i - 1);
        keyCode = 0;
    }
    // The box now shows a whole row, so the old key no longer describes it.
    m_strSearchText.clear();
}

void veyCombo::showRow(int row)
{
    SetComboText(m_Combo->itemText(row));
    m_Combo->setCurrentIndex(row);
    // The selection comes last, because replacing the text would drop it.
    setSelStart(0);
    setSelLength(static_cast<int>(text().size()));
}

void veyCombo::pageList(bool forward)
{
    constexpr int page = 7; // fixed, whatever the drop-down shows
    m_blnSkipFind = m_blnNewSearch = m_blnFinding = true;
    const int i = m_Combo->currentIndex();
    const int n = m_Combo->count();
    int target = -1;
    // Moves seven rows but stops at the last one: among 20 rows, row 5 leads to 12 and row 14 to
    // 19. Backwards, row 10 leads to 3 and row 7 to 0. At the end, or in an empty list, the target
    // stays -1 and the box beeps.
    if (forward)
        target = i >= n - 1 ? -1 : (i >= n - page ? n - 1 : i + page);
    else
        target = i <= 0 ? -1 : (i <= page ? 0 : i - page);
    if (target < 0)
        beep();
    else
        showRow(target);
    m_strSearchText.clear();
}

// The caret is about to move, so the next character may go in anywhere. The key is kept as long as
// the text contains it, otherwise the whole text becomes the key; the new-search flag makes the
// next character go into both texts at the caret.
void veyCombo::keepSearchOnCaretKey()
{
    m_strTypedText = text();
    if (m_strSearchText.isEmpty() || !m_strTypedText.contains(m_strSearchText))
        m_strSearchText = m_strTypedText;
    m_blnSkipFind = m_blnNewSearch = true;
}

void veyCombo::keepSearchOnDelete()
{
    // The texts as they will read once the combo box has deleted.
    const QString t = text();
    const int len = static_cast<int>(t.size());
    const int s = selStart();
    const int l = selLength();
    if (l == len) {
        m_strSearchText.clear();
        m_strTypedText.clear();
        m_blnSkipFind = true;
        return;
    }
    // A selection is cut out whole; without one the character behind the caret goes, so "abcd"
    // with the caret at 2 leaves "abd". At the end of the text nothing changes. The combo box does
    // the actual deleting.
    if (l > 0)
        m_strSearchText = m_strTypedText = leftN(t, s) + rightN(t, len - (s + l));
    else if (s != len)
        m_strSearchText = m_strTypedText = leftN(t, s) + rightN(t, len - s - 1);
    m_blnSkipFind = false;
}

// Gives the index of the first field whose name satisfies the test, or -1. The source text goes
// into the error, so that a report names the lookup that asked.
int veyCombo::fieldWith(const std::function<bool(const QString &)> &wanted, const QString &source) const
{
    if (m_lngRSType != 1 && m_lngRSType != 2)
        throw vb::VbError(kErrSetUp, source, QStringLiteral("Unknown Data Type"));
    const dao::Recordset *rs = m_lngRSType == 1 ? m_rsADO.get() : m_rsDAO.get();
    for (int i = 0; i < rs->fieldCount(); ++i)
        if (wanted(rs->fieldName(i)))
            return i;
    return -1;
}

void veyCombo::failedLookup(const QString &message, int &keyCode)
{
    beep();
    links::appMsgBox(message, 0, QString());
    // Using up the key keeps m_Combo_KeyDown from moving the focus on.
    keyCode = 0;
}

// Lets the user enter a reference instead of the listed text. A number is sought in the reference
// column, a text shaped like 12/345/6789 in the holding column if the data group is 1, and other
// text in the reference column again. A hit replaces the box's text by the list field of the
// record found.
void veyCombo::confirmLookup(int &keyCode)
{
    const QString t = text();
    const QString trimmed = t.trimmed();
    const auto isReference = [](const QString &name) { return name.contains(QLatin1String("UserRef")); };
    // Looks the trimmed text up, compared as it stands, in one column.
    const auto lookUp = [&](int field) {
        const dao::Recordset *rs = m_lngRSType == 1 ? m_rsADO.get() : m_rsDAO.get();
        const Criteria byColumn{QStringLiteral("CSTR(%1) = ? COLLATE NOCASE").arg(quoted(rs->fieldName(field))),
                                {vb::Variant(trimmed)}};
        QString found;
        // The search text is empty because the criteria alone decide here.
        if (!FindItem(QString(), found, FindFirstItem, byColumn, false))
            return false;
        SetComboText(found);
        return true;
    };
    const auto selectAll = [this] {
        setSelStart(0);
        setSelLength(static_cast<int>(text().size()));
    };
    if (vb::IsNumeric(vb::Variant(t))) {
        const int ref = fieldWith(isReference, QStringLiteral("VeyDBCombo.KeyDown(Numeric)"));
        if (ref >= 0 && !lookUp(ref)) {
            failedLookup(QStringLiteral("Cannot find this User Reference Number"), keyCode);
            selectAll();
        }
        return;
    }
    // The length test must come first, as at(6) needs at least seven characters.
    if (m_lngDataGroup == 1 && t.size() >= 7 && t.at(2) == QLatin1Char('/') && t.at(6) == QLatin1Char('/')) {
        const int holding = fieldWith([](const QString &name) { return name == QLatin1String("NAMAFFHold"); },
                                      QStringLiteral("VeyDBCombo.KeyDown (MAFFHold)"));
        if (holding < 0) {
            failedLookup(QStringLiteral("Select by MAFF Holding No is not currently available."), keyCode);
        } else if (!lookUp(holding)) {
            failedLookup(QStringLiteral("Cannot find this MAFF Holding Number"), keyCode);
            selectAll();
        }
        return;
    }
    const int ref = fieldWith(isReference, QStringLiteral("VeyDBCombo.KeyDown(Numeric)"));
    // A miss stays silent here, since ordinary text need not be a reference.
    if (ref >= 0 && !trimmed.isEmpty())
        lookUp(ref);
}

// Forgets the key and the typed text but leaves the search armed, so the next character can start
// a lookup at once.
void veyCombo::resetTypeAhead()
{
    m_blnSelectCompletion = m_blnSkipFind = false;
    m_strSearchText.clear();
    m_strTypedText.clear();
    m_lngSelStart = 0;
    m_blnNewSearch = false;
    m_blnFindArmed = true;
}

void veyCombo::pendingTextKey(int &keyCode)
{
    constexpr int F13 = Qt::Key_F13;
    // Kept for m_Combo_Click, which puts it back in place of the row's text.
    m_strPendingText = text();
    const bool listOpen = m_Combo->view() && m_Combo->view()->isVisible();
    if (!listOpen) {
        QKeyEvent f13(QEvent::KeyPress, F13, Qt::NoModifier);
        // sendEvent returns only after the window has handled the key, so the event can live on
        // the stack.
        QApplication::sendEvent(m_Combo->window(), &f13);
        keyCode = 0;
    }
    m_blnDroppedDown = false;
}

bool veyCombo::onOtherEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        guarded("KeyUp", [&] { m_Combo_KeyUp(vbKeyCode(key), vbShiftState(key)); });
    }
    // The key release is only observed; the combo box gets it as well.
    return false;
}

bool veyCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listView.data()) {
        if (event->type() == QEvent::Show) {
            // The lookup runs before the list is positioned, so the list opens on the row of the
            // text in the box.
            guarded("DropDown", [this] { m_Combo_DropDown(); });
            showComboRow();
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
            event->type() == QEvent::ShortcutOverride)
            return listKey(static_cast<QKeyEvent *>(event));
        return false;
    }
    // Opening and closing the drop-down list moves the focus to the list and back; the combo box
    // keeps the focus all the same.
    if (event->type() == QEvent::FocusOut && m_listView && m_listView->isVisible()) {
        m_blnListHasFocus = true;
        // The first opening hands the focus to the list as to any widget, which would drop the
        // box's selection (a completion's untyped part); every opening is a popup's.
        auto *out = static_cast<QFocusEvent *>(event);
        if (out->reason() != Qt::PopupFocusReason && QApplication::focusWidget() == m_listView.data()) {
            QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
            // The replacement passes through this filter again, now with the popup reason, and so
            // reaches the box; the original event is swallowed.
            QApplication::sendEvent(watched, &popupOut);
            return true;
        }
        return false;
    }
    // Belongs to the FocusOut noted above. It does not reach the base class, so closing the list
    // is no new arrival in the box, and the search key survives.
    if (event->type() == QEvent::FocusIn && m_blnListHasFocus) {
        m_blnListHasFocus = false;
        return false;
    }
    return ControlWrapper::eventFilter(watched, event);
}

// While the list is open the keys reach the list, yet they are the box's keys all the same: each
// goes through the box's own key handling (typing, row moves, page keys, caret keys, look-ups) and
// the list then shows the box's row; a row the box moves to for a key is no pick. Escape, F4 and
// Alt+Up/Down stay with the list, which they close; their key-up, which follows the key that opened
// the list, is the box's. A confirm key closes the list first, so its look-up and its one move of
// the focus run as with the list closed; an access key closes it and then reaches the form.
bool veyCombo::listKey(QKeyEvent *key)
{
    const int code = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool altArrow = (code == Qt::Key_Up || code == Qt::Key_Down) && (mods & Qt::AltModifier);
    const bool listOwn = code == Qt::Key_Escape || code == Qt::Key_F4 || altArrow;
    if (!m_listView->isVisible())
        return false;
    if (listOwn && key->type() != QEvent::KeyRelease) {
        if (altArrow && key->type() == QEvent::KeyPress) {
            m_Combo->hidePopup(); // the list of its own closes on Alt+Down, not on Alt+Up
            return true;
        }
        return false;
    }
    // Ctrl must be absent because AltGr arrives as Ctrl+Alt on Windows, and its characters are
    // typed text.
    const bool accessKey = (mods & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier &&
                           !key->text().isEmpty() && key->text().at(0).isPrint();
    if (key->type() == QEvent::ShortcutOverride) {
        if (accessKey)
            return false;
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // comes through here again.
        key->accept(); // the box's key: no shortcut, and not the list's own pick of its row
        return true;
    }
    const bool confirm = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Tab ||
                         code == Qt::Key_Backtab || code == Qt::Key_F2 || code == Qt::Key_F3;
    if (key->type() == QEvent::KeyPress && (confirm || accessKey))
        m_Combo->hidePopup();
    QKeyEvent copy(key->type(), code, mods, key->text(), key->isAutoRepeat(), key->count());
    if (key->type() == QEvent::KeyPress) {
        // The arrow and page handlers set this flag too; the rollback returns it to its earlier
        // value, so a later pick with the mouse still counts.
        const QScopedValueRollback<bool> noPick(m_blnFinding, true);
        QApplication::sendEvent(m_Combo, &copy);
    } else {
        QApplication::sendEvent(m_Combo, &copy); // a key-up may end a search (m_blnFinding)
    }
    // Asked again, since the key may have closed the list.
    if (m_listView && m_listView->isVisible())
        showComboRow();
    return true;
}

// Marks the box's row in the open list and scrolls to it. Only the view changes, not the box. With
// no current row the index is invalid, which clears the mark and needs no scrolling.
void veyCombo::showComboRow()
{
    auto *view = qobject_cast<QAbstractItemView *>(m_listView.data());
    if (!view)
        return;
    const QModelIndex row =
        m_Combo->model()->index(m_Combo->currentIndex(), m_Combo->modelColumn(), m_Combo->rootModelIndex());
    view->setCurrentIndex(row);
    if (row.isValid())
        view->scrollTo(row);
}

} // namespace controls
