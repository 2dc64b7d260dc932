/*
 * Declares a wrapper that adds list behaviour to a FlexGrid it does not own. Plain option fields
 * can be changed at any time, because the handlers read them when an event arrives; options with a
 * setter also split a comma list, inform the search object or apply a sort string. Results go out
 * as signals, so the program need not watch the grid itself. The cursor fields and flags near the
 * end are shared by the focus, key, mouse and cell-entered handling, so a new method that moves
 * the cursor has to keep them in step.
 */
#pragma once

#include "controls/ControlWrapper.h"
#include "controls/cGridSearch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace controls {

class FlexGrid;
class VeyTextBox;

// Wrapper of a list grid: a highlighted current row that follows the cursor, typed search and
// bar-code match on Enter, tagging (tick or cross in the tag column, "Y"/"N" in the tag text
// column), sorting by a click in the sort row (arrow picture, excluded, linked, specially compared
// and fixed sort columns), partial amend (RowData "first column, last column" digits), coloured
// lines, cell tool tips, a stored position and a filter search bar above the grid.
//
// Rows and columns count from 0; rows below FixedRows are data rows. The wrapper marks its own
// cursor moves (m_blnSkipEnterCell) so the cell-entered handling does not take them for the
// user's.
class veyGrid : public ControlWrapper {
    Q_OBJECT
public:
    explicit veyGrid(QObject *parent = nullptr);
    // Defined in the source file, where VeyTextBox is a complete type; unique_ptr needs that to
    // delete it.
    ~veyGrid() override;

    // Binding and options.
    void setClient(QObject *control);
    // Null until setClient has succeeded, and again once the grid has been destroyed.
    FlexGrid *client() const { return m_msFlexGrid; }
    cGridSearch &gridSearch() { return m_cGridSearch; }

    // Takes pairs of column numbers: "3,7" makes the tip over column 3 show the text of column 7.
    void setToolTipSwitch(const QString &list) { m_toolTipSwitch = splitList(list); }
    QString ToolTipSwitch() const { return joinList(m_toolTipSwitch); }
    bool NoReHighlight = false;
    bool SearchGrid = false;
    void setSearchByRow(bool value);
    bool searchByRow() const { return m_searchByRow; }
    bool TagRowOnFind = false;
    void setAnimalIDSearch(bool value);
    bool animalIDSearch() const { return m_animalIDSearch; }
    bool NextPrevSearch = false;
    bool UseCrossOnTag = false;
    bool MoveWithCurrentRowOnSort = false;
    // While set, entering a cell neither moves the highlight nor holds the cursor in the amendable
    // columns.
    bool IgnoreEnterCell = false;
    bool SwitchSortArrow = false;
    bool TagGrid = false;
    void setTickCrossGrid(bool value)
    {
        // Works both ways: turning this off also turns tagging off, so a TagGrid wanted on its own
        // has to be set afterwards.
        m_tickCrossGrid = value;
        TagGrid = value;
    }
    bool tickCrossGrid() const { return m_tickCrossGrid; }
    long TagCol = 0;
    long TagTextCol = 0;
    long TagMax = 0;
    bool AllowSort = false;
    void setExcludeFromSort(const QString &list) { m_excludeFromSort = splitList(list); }
    QString ExcludeFromSort() const { return joinList(m_excludeFromSort); }
    void setSortColumn(const QString &sort) { ApplySortString(sort, false); }
    QString SortColumn() const { return GetSortString(); }
    void setSortColumn_DataAlreadySorted(const QString &sort) { ApplySortString(sort, true); }
    bool AllowBarCodeMatch = false;
    long BarCodeMatchCol = 0;
    bool UseGridColors = false;
    // Keeps the row highlighted when the focus goes, and lets the highlight follow the cursor
    // while another control has the focus.
    bool HighlightAlways = false;
    void setSortLinks(const QString &list) { m_sortLinks = splitList(list); }
    QString SortLinks() const { return joinList(m_sortLinks); }
    void setSortSpecial(const QString &list) { m_sortSpecial = splitList(list); }
    QString SortSpecial() const { return joinList(m_sortSpecial); }
    // Comma list of tie-break columns. It is split anew at each comparison that needs it, so a
    // change takes effect without any setter.
    QString SortSpecialSubCol;
    // F10 goes by this count: any value but 0 leads to UnTagAll, and 0 leads to TagAll.
    long TagCount = 0;
    // The row in which a click sorts; its texts also serve as the headings that are compared to
    // find columns belonging together.
    long SortRow = 0;
    // The limits apply only while the grid is its window's focus widget, and NoAutoColMove turns
    // them off.
    bool PartialAmend = false;
    // Stops Enter from sending Tab in a grid with neither search nor bar-code match. With either
    // of those, Enter sends Tab when nothing was typed, whatever this option says.
    bool NoReturnTab = false;
    bool NoHighlight = false;
    long LastMouseDownCol() const { return m_lastMouseDownCol; }
    bool NoAutoColMove = false;
    bool ColouredLines = false;
    long LineColourCol = 0;
    // If toggling a tag by mouse leaves another row current, the cursor goes back to the row it
    // was on before.
    bool SetRowOnMouseTag = false;
    bool NoF10 = false;
    bool NoMousePointer = false;

    // Highlight and sorting.
    void ResetHighlight();
    void SwapSortColumn(long newCol);
    void SetFixedSortColumns(long lngSortColIn, long lngNumSubColsIn);

    // Tagging and locking.
    void UpdateTags();
    void UnTagAll();
    void TagAll();
    void TagRow(long lngRowIn, bool blnNoEventRaiseIn);
    void UnTagRow(long lngRowIn, bool blnNoEventRaiseIn);
    void LockGridForItemAmend(bool blnNoHighlight);
    void LockGrid();
    void UnLockGrid(bool blnAllRows);

    // Stored state.
    void StoreState(long lngUniqueIDColIn, long lNewKey = 0);
    QString StoredState() const;
    void setStoredState(const QString &text);
    QString StoredSortColumn() const { return m_blnStateStored ? m_strStoredSort : QString(); }
    bool SetToStoredState(bool blnFindOnly = false, bool blnDefaultLastRow = false);
    bool SetToStoredSortRow(bool blnDefaultLastRow = false);
    // Only the flag falls. The stored fields keep their old values, so they must not be read
    // without testing the flag, as StoredSortColumn does.
    void ResetStoredState() { m_blnStateStored = false; }
    void ClearSortColArrow(long lngSortColIn);
    bool StateStored() const { return m_blnStateStored; }

    // Filter search bar.
    void InitFilterSearch(const QString &sSearchText, bool bFilterSearch, bool bFilterSearchHideable,
                          bool bFilterSearchActive, bool bFilterCaseSensitive, long filterSearchMode,
                          bool bFilterSearchModeVisible, std::shared_ptr<QSet<int>> dicFilterHiddenColumns = {});
    bool FilterSearchActive() const { return m_blnFilterSearchActive; }
    void ClearSearchFilter();
    void RefreshSearchFilter();
    void SetFilterSearchActive(bool on);
    void m_btnSearchFilterExact_Click();
    void m_btnSearchFilterAll_Click();
    void m_btnSearchFilterAny_Click();
    void m_txtSearchFilter_Change();
    void m_btnSearchFilter_Click();
    bool ProcessEscape();
    void SetFilterFocus();
    // Null while no filter box exists, so callers have to test it.
    QLineEdit *searchFilterBox() const { return m_txtSearchFilter; }

signals:
    void SortChanging();
    void SortChange(long lngSortCol, bool blnASC);
    void TagCell(long lngRow);
    void UnTagCell(long lngRow);
    void TagsUpdated(long lngTagCount);
    void TagLimitExceeded();
    // Raised before AllowSort and the excluded columns are tested, so a click that sorts nothing
    // raises it too.
    void OldRowOnSort(long lngOldRowOut);
    // The event filter raises this when the filter box, not the grid, takes the focus.
    void OnGotFocus();
    void OnSearchFilterChanged();

protected:
    void onGotFocus() override;
    void onLostFocus() override;
    // The key code returns to the caller, as 0 once a repeat search has used the key; the shift
    // state is a copy, so changes to it stay inside.
    void onKeyDown(int &keyCode, int shiftState) override;
    void onKeyPress(int &charCode) override;
    bool onOtherEvent(QEvent *event) override;

private:
    // Empty text gives a list without elements, where QString::split alone would give one empty
    // element.
    static std::optional<QStringList> splitList(const QString &list);
    static QString joinList(const std::optional<QStringList> &list);
    // Runs a handler of the grid's events; an error in it is reported, never left to end the program.
    void guarded(const char *where, const std::function<void()> &handler);

    // Event handling.
    int m_msFlexGrid_Compare(int row1, int row2) const;
    void m_msFlexGrid_EnterCell();
    void m_msFlexGrid_GotFocus();
    void m_msFlexGrid_LostFocus();
    void m_msFlexGrid_KeyDown(int &keyCode, int &shiftState);
    void m_msFlexGrid_KeyUp(int keyCode);
    void m_msFlexGrid_KeyPress(int &keyAscii);
    void m_msFlexGrid_MouseDown(int button, double x);
    void m_msFlexGrid_MouseMove(double x, double y);
    void enterPressed();
    bool barCodeMatch();
    void showFound(long row, long col);
    void sortRowClicked(long clickedCol);
    void keepInAmendableColumns();
    bool isActiveControl() const;
    bool formVisible() const;
    // The redraw lock of the key handlers: the grid only, not recorded program-wide.
    void lockRedraw();
    void unlockRedraw();
    void toggleTag()
    {
        // TagCurCell takes this by reference, so it needs a variable; whatever is left in it is
        // dropped.
        bool noEvent = false;
        TagCurCell(std::nullopt, noEvent);
    }
    // The wrapper's own cursor moves: the cell-entered handling ignores them.
    void skipMoveRow(long row);
    void skipMoveCol(long col);
    QString headingText(long col) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Highlight and sorting.
    void HighlightRow(long row);
    void UnHighlightRow(long row);
    void SortGrid(bool dataAlreadySorted);
    bool FindSortGroupStart(long &startCol) const;
    void KeepLinkedRowsOnSort(long sortCol, int setting);
    void ApplySortString(const QString &sort, bool dataAlreadySorted);
    QString GetSortString() const;
    void placeSortArrow();
    void colourDSItemsRow(long row);

    // Tagging.
    void TagCurCell(const std::optional<QString> &force, bool &noEvent);
    void setRowTag(const QString &force, long row, bool noEvent);
    void tagEveryRow(const QString &force);
    void greyGrid();

    // Stored state.
    bool restore(bool blnFindOnly, bool blnDefaultLastRow, bool restoreSort, bool setColumn);
    void applyDefaultRow(bool lastRow);

    // Filter bar.
    void buildFilterBar();
    void buildFilterModeButtons(QWidget *container, int left, int top);
    void removeFilterBar();
    bool rowMatchesFilter(int row, const QString &text, const QStringList &words) const;

    // Not owned. It turns null when the grid is destroyed, which the destructor relies on.
    QPointer<FlexGrid> m_msFlexGrid;
    cGridSearch m_cGridSearch;
    // No value means the option was never assigned, and reading it through joinList then raises a
    // type mismatch. An empty list is a proper value and reads back as empty text.
    std::optional<QStringList> m_toolTipSwitch;
    std::optional<QStringList> m_excludeFromSort;
    std::optional<QStringList> m_sortLinks;
    std::optional<QStringList> m_sortSpecial;
    bool m_searchByRow = false;
    bool m_animalIDSearch = false;
    bool m_tickCrossGrid = false;
    long m_lastMouseDownCol = 0;

    long m_lngSortCol = 0;
    // The compare function reads this for each pair of rows, so it must not change while a sort
    // runs.
    bool m_blnSortAscending = true;
    // The row highlighted last. Entering it again leaves the highlight alone unless
    // m_blnForceReHighlight is set.
    long m_lngCurrentRow = 0;
    // The row left by the last handled move, or the one that was current when Enter started a
    // match; OldRowOnSort passes it on.
    long m_lngPreviousRow = 0;
    long m_lngCurrentCol = 0;
    bool m_blnHasFocus = false;
    bool m_blnSkipEnterCell = false;
    // What links::redrawLocked answered when a handler last asked, not the present state.
    bool m_blnWindowLocked = false;
    bool m_blnGridLocked = false;
    // The text of the last Enter search that found something. More typing, backspace or loss of
    // focus clears it.
    QString m_strLastSearch;
    // Characters collected for the next Enter. In a search or bar-code grid Enter clears them
    // whether or not anything matched.
    QString m_strTypedKeys;
    bool m_blnForceReHighlight = false;
    std::vector<long> m_lngFixedSortCols;
    bool m_blnFixedSortCols = false;

    bool m_blnStateStored = false;
    long m_lngStoredRow = 0;
    long m_lngStoredCol = 0;
    long m_lngStoredTopRow = 0;
    long m_lngStoredLeftCol = 0;
    QString m_strStoredSort;
    long m_lngStoredKeyCol = 0;
    long m_lngStoredKey = 0;
    bool m_blnStoredByPosition = false;

    bool m_blnFilterSearchActive = false;
    bool m_blnFilterSearchHideable = false;
    bool m_blnFilterCaseSensitive = false;
    long m_lngFilterSearchMode = 0;
    bool m_blnFilterSearchModeVisible = false;
    QPointer<QWidget> m_objFilterContainer;
    QString m_strSearchText;
    std::shared_ptr<QSet<int>> m_dicFilterHiddenColumns;
    QPointer<QLabel> m_lblSearchFilter;
    QPointer<QLineEdit> m_txtSearchFilter;
    // Owned here, while the filter widgets around it are only tracked and turn null when they are
    // destroyed.
    std::unique_ptr<VeyTextBox> m_veytxtSearchFilter;
    QPointer<QPushButton> m_btnSearchFilter;
    QPointer<QRadioButton> m_btnSearchFilterExact;
    QPointer<QRadioButton> m_btnSearchFilterAll;
    QPointer<QRadioButton> m_btnSearchFilterAny;
};

} // namespace controls
