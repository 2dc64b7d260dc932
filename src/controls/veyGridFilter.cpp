// The grid wrapper's filter search bar: a caption, a search box, a button and optionally three
// mode buttons above the grid; every change of the search text hides the rows that do not match.
#include "controls/ControlSupport.h"
#include "controls/FlexGrid.h"
#include "controls/VeyTextBox.h"
#include "controls/veyGrid.h"
#include "vb/VbError.h"

namespace controls {

namespace {

// The grid moves down and loses this much height when the bar is built, and gets both back when
// the bar goes.
constexpr int kBarHeight = 500;
// A matching row gets this height whatever height it had before, because filtering hides a row by
// setting its height to 0 and keeps no record of the old one.
constexpr int kShownRowHeight = 250;
// A mode value other than Any or All is treated as Exact by the matching code, so the search text
// is then looked for as one piece.
enum FilterMode { Exact = 0, Any = 1, All = 2 };

// All six names must be free in the whole window before a bar is built, even when the mode buttons
// are not wanted.
const char *const kBarNames[] = {"lblSearchFilter", "txtSearchFilter", "btnSearchFilter", "btnSearchFilterExact",
                                 "btnSearchFilterAll", "btnSearchFilterAny"};

// Whether a text holds another; an empty text holds nothing.
bool holds(const QString &text, const QString &part) { return !text.isEmpty() && text.contains(part); }

// The container owns the new control. The explicit show is needed because a child added to a
// parent that is already on screen stays hidden.
template <typename Widget>
Widget *barControl(QWidget *container, const char *name, int left, int top, int width, int height)
{
    auto *widget = new Widget(container);
    widget->setObjectName(QString::fromLatin1(name));
    placeTw(widget, left, top, width, height);
    widget->show();
    return widget;
}

// Puts a control just before another in the tab order, after the nearest control that takes the
// focus, so the other keeps its successor.
void placeBeforeInTabOrder(QWidget *control, QWidget *before)
{
    // The focus chain is a ring, so the walk back ends at the latest when it comes round to the
    // control it started from.
    QWidget *previous = before->previousInFocusChain();
    while (previous != before && (previous == control || previous->focusPolicy() == Qt::NoFocus))
        previous = previous->previousInFocusChain();
    // When nothing else in the ring takes the focus there is no control to stand behind, and the
    // order stays as it is.
    if (previous != before)
        QWidget::setTabOrder(previous, control);
}

// Does nothing for a control that is already gone. The name must be cleared here because deletion
// waits for the event loop, and a bar built again before that would still find the old name and
// refuse.
template <typename Widget>
void dropControl(QPointer<Widget> &widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setObjectName(QString()); // the name is free again at once
    widget->deleteLater();            // it may be the button whose click is running
    widget.clear();
}

} // namespace

// The settings are stored before the bar is switched on, since building it reads the caption, the
// mode and the hideable flag from the members. The unnamed second argument is ignored.
void veyGrid::InitFilterSearch(const QString &sSearchText, bool, bool bFilterSearchHideable, bool bFilterSearchActive,
                               bool bFilterCaseSensitive, long filterSearchMode, bool bFilterSearchModeVisible,
                               std::shared_ptr<QSet<int>> dicFilterHiddenColumns)
{
    m_strSearchText = sSearchText;
    m_blnFilterSearchHideable = bFilterSearchHideable;
    m_blnFilterCaseSensitive = bFilterCaseSensitive;
    m_lngFilterSearchMode = filterSearchMode;
    m_blnFilterSearchModeVisible = bFilterSearchModeVisible;
    m_objFilterContainer = m_msFlexGrid->parentWidget();
    // A null set becomes an empty one, because the row test uses the pointer without checking it.
    // The set is shared, so changes made through another holder count at the next filter run.
    m_dicFilterHiddenColumns = dicFilterHiddenColumns ? std::move(dicFilterHiddenColumns) : std::make_shared<QSet<int>>();
    // A bar that cannot be hidden is switched on whatever bFilterSearchActive says.
    SetFilterSearchActive(m_blnFilterSearchHideable ? bFilterSearchActive : true);
}

// Acts only when the state changes. Without that test a second call with the same value would
// shift and resize the grid again.
void veyGrid::SetFilterSearchActive(bool on)
{
    if (on && !m_blnFilterSearchActive)
        buildFilterBar();
    else if (!on && m_blnFilterSearchActive)
        removeFilterBar();
}

void veyGrid::buildFilterBar()
{
    FlexGrid &grid = *m_msFlexGrid;
    m_blnFilterSearchActive = true;
    // The names are looked up before the grid is moved, so a refusal leaves its position and
    // height alone.
    QWidget *form = grid.window();
    for (const char *name : kBarNames)
        if (form->findChild<QWidget *>(QString::fromLatin1(name)))
            throw vb::VbError(360, QStringLiteral("veyGrid.SetFilterSearchActive"),
                              QStringLiteral("Object already loaded"));
    setTwTop(&grid, twTop(&grid) + kBarHeight);
    setTwHeight(&grid, twHeight(&grid) - kBarHeight);
    // Read after the move, so top is the lower edge of the bar and the controls are placed by
    // subtracting from it. The search button at top - 440 starts 60 below the grid's old top.
    const int left = twLeft(&grid);
    const int top = twTop(&grid);
    const int width = twWidth(&grid);
    QWidget *container = m_objFilterContainer ? m_objFilterContainer.data() : grid.parentWidget();

    m_lblSearchFilter = barControl<QLabel>(container, "lblSearchFilter", left, top - 375, 1000, 300);
    m_lblSearchFilter->setText(m_strSearchText);
    const int boxLeft = left + 1080;
    // For a grid at left 100 with width 6000, the box runs from 1180 to 6110 and the button starts
    // at 6210, to the right of the grid.
    const int boxWidth = width - 1000 - 70;
    m_txtSearchFilter = barControl<QLineEdit>(container, "txtSearchFilter", boxLeft, top - 425, boxWidth, 315);
    m_veytxtSearchFilter = std::make_unique<VeyTextBox>();
    m_veytxtSearchFilter->setClient(m_txtSearchFilter);
    m_txtSearchFilter->installEventFilter(this);
    connect(m_txtSearchFilter, &QLineEdit::textChanged, this,
            [this] { guarded("txtSearchFilter_Change", [this] { m_txtSearchFilter_Change(); }); });
    m_btnSearchFilter = barControl<QPushButton>(container, "btnSearchFilter", boxLeft + boxWidth + 100, top - 440, 1000, 315);
    // The caption follows what m_btnSearchFilter_Click does: a hideable bar is closed, a fixed one
    // is only emptied.
    m_btnSearchFilter->setText(m_blnFilterSearchHideable ? QStringLiteral("Exit") : QStringLiteral("Clear"));
    // Without focus the button leaves the cursor in the box when clicked, and
    // placeBeforeInTabOrder passes over it.
    m_btnSearchFilter->setFocusPolicy(Qt::NoFocus);
    connect(m_btnSearchFilter, &QPushButton::clicked, this,
            [this] { guarded("btnSearchFilter_Click", [this] { m_btnSearchFilter_Click(); }); });
    if (m_blnFilterSearchModeVisible)
        buildFilterModeButtons(container, left, top);
    // The box comes just before the grid in the tab order, and the grid keeps the control after it
    // (the box is moved, not the grid); set once every control of the bar exists, since a control
    // made later joins the tab order at the box's side.
    placeBeforeInTabOrder(m_txtSearchFilter, &grid);
}

void veyGrid::buildFilterModeButtons(QWidget *container, int left, int top)
{
    struct Mode {
        QPointer<QRadioButton> *button;
        const char *name;
        const char *caption;
        int offset;
        long mode;
    };
    // Offsets count from the left edge of the grid. The radio buttons exclude one another because
    // they share the container as parent.
    const Mode modes[] = {{&m_btnSearchFilterExact, "btnSearchFilterExact", "Exact", 7500, Exact},
                          {&m_btnSearchFilterAll, "btnSearchFilterAll", "All", 8500, All},
                          {&m_btnSearchFilterAny, "btnSearchFilterAny", "Any", 9250, Any}};
    for (const Mode &mode : modes) {
        QRadioButton *button = barControl<QRadioButton>(container, mode.name, left + mode.offset, top - 375, 1000, 315);
        button->setText(QString::fromLatin1(mode.caption));
        // Setting the check mark does not emit clicked, so showing the current mode runs no
        // filter.
        button->setChecked(m_lngFilterSearchMode == mode.mode);
        // Copied by value because the lambda outlives both the loop variable and the local table.
        const long chosen = mode.mode;
        connect(button, &QRadioButton::clicked, this, [this, chosen] {
            guarded("btnSearchFilterMode_Click", [&] {
                if (chosen == Exact)
                    m_btnSearchFilterExact_Click();
                else if (chosen == All)
                    m_btnSearchFilterAll_Click();
                else
                    m_btnSearchFilterAny_Click();
            });
        });
        *mode.button = button;
    }
}

// Undoes the geometry of buildFilterBar but leaves row heights alone. The rows are shown again by
// emptying the box while the bar is still active, as m_btnSearchFilter_Click does.
void veyGrid::removeFilterBar()
{
    FlexGrid &grid = *m_msFlexGrid;
    m_blnFilterSearchActive = false;
    setTwTop(&grid, twTop(&grid) - kBarHeight);
    setTwHeight(&grid, twHeight(&grid) + kBarHeight);
    // The wrapper goes before the box it was given as client.
    m_veytxtSearchFilter.reset();
    dropControl(m_lblSearchFilter);
    dropControl(m_txtSearchFilter);
    dropControl(m_btnSearchFilter);
    if (m_blnFilterSearchModeVisible) {
        dropControl(m_btnSearchFilterExact);
        dropControl(m_btnSearchFilterAll);
        dropControl(m_btnSearchFilterAny);
    }
}

// With "red box", Exact needs that whole text in one cell, Any needs either word in some cell, and
// All needs both words, which may stand in different cells of the row.
bool veyGrid::rowMatchesFilter(int row, const QString &text, const QStringList &words) const
{
    const FlexGrid &grid = *m_msFlexGrid;
    // Cell and search text both pass through this, so ignoring case means comparing upper case
    // with upper case.
    const auto norm = [this](const QString &s) { return m_blnFilterCaseSensitive ? s : s.toUpper(); };
    const bool byWords = (m_lngFilterSearchMode == Any || m_lngFilterSearchMode == All) && !words.isEmpty();
    // Only spaces in Any or All: the search text counts as empty, so any non-empty cell holds it.
    const QString whole = (m_lngFilterSearchMode == Any || m_lngFilterSearchMode == All) && words.isEmpty()
                              ? QString()
                              : norm(text);
    // One flag for each word, kept across the columns so that All can collect its words from
    // several cells.
    std::vector<bool> found(static_cast<size_t>(words.size()), false);
    for (int c = 0; c < grid.cols(); ++c) {
        // A column of width 0 is searched only if it is listed in m_dicFilterHiddenColumns; the
        // set names hidden columns that still count.
        if (grid.colWidthTw(c) == 0 && !m_dicFilterHiddenColumns->contains(c))
            continue;
        const QString cell = norm(grid.textMatrix(row, c));
        if (!byWords) {
            if (holds(cell, whole))
                return true;
            continue;
        }
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!holds(cell, norm(words[i])))
                continue;
            if (m_lngFilterSearchMode == Any)
                return true;
            found[static_cast<size_t>(i)] = true;
        }
    }
    // Any and the whole-text search have returned by now if they matched, so only All can still
    // succeed, with every word's flag set.
    return byWords && m_lngFilterSearchMode == All && std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}

// Runs on each change of the text, on a change of mode and on RefreshSearchFilter. Heading rows
// are left out, and OnSearchFilterChanged is raised even when no row changed its state.
void veyGrid::m_txtSearchFilter_Change()
{
    if (!m_blnFilterSearchActive || !m_txtSearchFilter)
        return;
    FlexGrid &grid = *m_msFlexGrid;
    const QString text = m_txtSearchFilter->text();
    QStringList words;
    // Repeated and outer spaces give no empty words: " red  box " yields "red" and "box", while a
    // text of spaces alone yields an empty list, which rowMatchesFilter handles separately.
    if ((m_lngFilterSearchMode == Any || m_lngFilterSearchMode == All) && !text.isEmpty())
        words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        // An empty box shows every data row, also one whose cells are all empty and which
        // rowMatchesFilter would turn down.
        const bool match = text.isEmpty() || rowMatchesFilter(r, text, words);
        grid.setRowHeightTw(r, match ? kShownRowHeight : 0);
    }
    emit OnSearchFilterChanged();
}

void veyGrid::m_btnSearchFilterExact_Click()
{
    // The mode must be stored before the filter runs, since the row test reads it from the member.
    m_lngFilterSearchMode = Exact;
    m_txtSearchFilter_Change();
}

void veyGrid::m_btnSearchFilterAll_Click()
{
    m_lngFilterSearchMode = All;
    m_txtSearchFilter_Change();
}

void veyGrid::m_btnSearchFilterAny_Click()
{
    m_lngFilterSearchMode = Any;
    m_txtSearchFilter_Change();
}

void veyGrid::m_btnSearchFilter_Click()
{
    if (!m_blnFilterSearchActive)
        return;
    // Emptying the box fires textChanged, which shows all rows again at once. This has to come
    // before the bar is switched off, because the change handler returns early when the bar is
    // inactive.
    m_txtSearchFilter->clear();
    if (m_blnFilterSearchHideable)
        SetFilterSearchActive(false);
    else
        m_txtSearchFilter->setFocus();
}

// Works through the textChanged signal, so a box that is already empty causes no new filter run.
void veyGrid::ClearSearchFilter()
{
    if (m_blnFilterSearchActive)
        m_txtSearchFilter->clear();
}

// Applies the unchanged search text again, for rows that were added or altered since the last run.
void veyGrid::RefreshSearchFilter()
{
    if (m_blnFilterSearchActive)
        m_txtSearchFilter_Change();
}

// Returns false when the key was used up by emptying the box, and true when there was nothing to
// clear and the caller may act on Escape itself.
bool veyGrid::ProcessEscape()
{
    if (m_txtSearchFilter && m_txtSearchFilter->isVisible() && !m_txtSearchFilter->text().isEmpty()) {
        m_txtSearchFilter->clear();
        return false;
    }
    return true;
}

void veyGrid::SetFilterFocus()
{
    if (!m_txtSearchFilter)
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("veyGrid.SetFilterFocus"),
                          QStringLiteral("Object variable or With block variable not set"));
    m_txtSearchFilter->setFocus();
}

} // namespace controls
