#pragma once

#include <QPixmap>
#include <QTableView>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace controls {

// A list grid with the members the grid wrapper uses: fixed (heading) rows and columns, a cursor
// (Row, Col) with a selection corner (RowSel, ColSel), cell texts, colours, pictures and
// alignment, a number per row (RowData), hidden rows (height 0), sorting and the clipboard text
// of the selection. Sizes are in twips. Moving Row or Col from code raises enterCell at once,
// inside the call, as a move by the user does, but leaves the view where it is: only the user's
// own moves and TopRow / LeftCol scroll. With FillStyle 1 the cell properties act on every
// cell of the selection. Colour 0 for a cell means the grid's normal colour. The fixed rows stay
// in view at the top and the fixed columns at the left while the data scrolls beneath them.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    // Row order of a custom sort (Sort 9): -1 row 1 first, 1 row 2 first, 0 a tie.
    using CompareRows = std::function<int(int row1, int row2)>;

    explicit FlexGrid(QWidget *parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int rows);
    int cols() const { return columnCount(); }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    int row() const { return m_row; }
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);
    int rowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int colSel() const { return m_colSel; }
    void setColSel(int col);
    int fillStyle() const { return m_fillStyle; }
    void setFillStyle(int style) { m_fillStyle = style; }
    // Stored only: this grid never draws a focus rectangle or a selection highlight of its own.
    int focusRect() const { return m_focusRect; }
    void setFocusRect(int value) { m_focusRect = value; }
    int selectionModeSetting() const { return m_selectionMode; }
    void setSelectionModeSetting(int value) { m_selectionMode = value; }
    int highLight() const { return m_highLight; }
    void setHighLight(int value) { m_highLight = value; }

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    QString text() const { return textMatrix(m_row, m_col); }
    void setText(const QString &text) { setTextMatrix(m_row, m_col, text); }
    long rowData(int row) const;
    void setRowData(int row, long value);
    int rowHeightTw(int row) const;
    void setRowHeightTw(int row, int twips); // 0 hides the row
    int colWidthTw(int col) const;
    void setColWidthTw(int col, int twips);

    // Cell properties of the current cell (read) or of the cells they act on (write).
    long cellBackColor() const;
    void setCellBackColor(long colour);
    long cellForeColor() const;
    void setCellForeColor(long colour);
    QPixmap cellPicture() const;
    void setCellPicture(const QPixmap &picture);
    int cellPictureAlignment() const;
    void setCellPictureAlignment(int alignment);
    int cellAlignment() const;
    void setCellAlignment(int alignment);

    long backColor() const { return m_backColor; }
    void setBackColor(long colour);
    long foreColor() const { return m_foreColor; }
    void setForeColor(long colour) { m_foreColor = colour; }
    long backColorSel() const { return m_backColorSel; }
    void setBackColorSel(long colour) { m_backColorSel = colour; }
    long foreColorSel() const { return m_foreColorSel; }
    void setForeColorSel(long colour) { m_foreColorSel = colour; }

    int topRow() const;
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);
    bool rowIsVisible(int row) const;
    bool colIsVisible(int col) const;
    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

    // Sorts whole rows: those from Row to RowSel, or every data row when the two are equal, keyed
    // on the columns from Col to ColSel. 1 and 2 generic ascending and descending (numbers as
    // numbers), 9 by the compare callback, 0 nothing.
    void setSort(int setting);
    void setCompare(CompareRows compare) { m_compare = std::move(compare); }
    // The selection's texts, cells joined by tabs and rows by carriage returns.
    QString clip() const;
    void setClip(const QString &text);

    // Equal neighbouring texts of a merge row are drawn as one cell while MergeCells is not 0.
    bool mergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    int mergeCells() const { return m_mergeCells; }
    void setMergeCells(int setting);

    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }
    // The row and column under a point of the grid in twips, or -1 when it lies past the cells.
    int rowAtTw(double y) const;
    int colAtTw(double x) const;

signals:
    void enterCell();
    // Button 1 left, 2 right, 4 middle; shift state as on a key; position in twips.
    void gridMouseDown(int button, int shift, double x, double y);
    void gridMouseMove(int button, int shift, double x, double y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // Typed characters do not move the cursor; the grid wrapper collects them for its search.
    void keyboardSearch(const QString &) override {}
    // Brings a data cell into view beside the frozen headings; a heading cell is always in view.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Range {
        int top, left, bottom, right;
    };
    Range selection() const;
    // The cells a cell property acts on: the selection with FillStyle 1, else the current cell.
    Range fillRange() const;
    QTableWidgetItem *cell(int row, int col);
    const QTableWidgetItem *cellAt(int row, int col) const;
    void forEachCell(const Range &range, const std::function<void(QTableWidgetItem *)> &action);
    void placeCursor(int row, int col, bool byUser);
    void keepCursorOffHeadings();
    // Where the user's move onto a heading lands: the first data row (column) not hidden.
    int firstShownDataRow() const;
    int firstShownDataCol() const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void styleFixedCells();
    void mergeRowCells(int row);
    int genericCompare(int row1, int row2, int left, int right) const;
    // The frozen headings: views of the same cells laid over the top (fixed rows), the left (fixed
    // columns) and their corner, kept to the grid's sizes and scrolled with it.
    QTableView *makeFrozenView();
    void placeFrozenViews();
    int frozenHeight() const;
    int frozenWidth() const;
    void syncFrozenRow(int row);
    void syncFrozenCol(int col);
    void spanCells(int row, int col, int count);
    // The row (column) under a point of the viewport, the frozen headings included.
    int rowAtPixel(int y) const;
    int colAtPixel(int x) const;
    void pressAt(QMouseEvent *event);
    void applyRowOrder(int top, const std::vector<int> &order);
    // Scroll positions at which a data row starts just below the headings (a row's edge).
    int rowEdge(int row) const;
    int firstRowFrom(int scroll) const;
    int rowEdgeAtOrAfter(int scroll) const; // -1 past the last row
    int rowEdgeAtOrBefore(int scroll) const;
    void scrollToRowEdge(int action);

    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_fillStyle = 0;
    int m_focusRect = 1;
    int m_selectionMode = 0;
    int m_highLight = 1;
    long m_backColor = static_cast<long>(0x80000005);
    long m_foreColor = static_cast<long>(0x80000008);
    long m_backColorSel = static_cast<long>(0x8000000D);
    long m_foreColorSel = static_cast<long>(0x8000000E);
    bool m_redraw = true;
    bool m_wordWrap = false;
    int m_mergeCells = 0;
    std::vector<long> m_rowData;
    std::vector<int> m_rowHeights; // twips as set, so a width or height reads back exactly
    std::vector<int> m_colWidths;
    std::vector<bool> m_mergeRows;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_moving = false;
    int m_wheelDelta = 0; // a wheel's turn short of a notch, kept for the next
    int m_topRowKept = -1; // the row at the top, kept there while rows change above it
    CompareRows m_compare;
    QTableView *m_frozenTop = nullptr;
    QTableView *m_frozenLeft = nullptr;
    QTableView *m_frozenCorner = nullptr;
};

// The column (row) under a position of the grid in twips; negative when there is none.
int GetGridColumn(double x, const FlexGrid &grid);
int GetGridRow(double y, const FlexGrid &grid);

} // namespace controls
