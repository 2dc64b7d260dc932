#pragma once

#include "dao/Database.h"
#include "dao/Value.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace dao {

// One field of a recordset's layout.
struct FieldInfo {
    QString name;
    ColumnKind kind = ColumnKind::Unknown;
    int size = 0; // defined size of a text field, else 0
};

// The rows of a query, or an in-memory table built field by field.
//
// A copy refers to the same recordset (as an object reference does). Rows are read when the
// recordset opens; a dynaset writes every Update/Delete through to its table at once and keeps
// its rows in step. A snapshot refuses changes with 3027. RecordCount is exact from the start.
//
// Fields are found by name without regard to case; an unknown name raises 3265. Reading or
// changing a field without a current record raises 3021.
//
// In-memory recordsets (ADO style):
//   dao::Recordset rs = dao::Recordset::inMemory();
//   rs.appendField("EarTag", dao::ColumnKind::Text, 20);
//   rs.addNew(); rs.setValue("EarTag", tag); rs.update();
class Recordset {
public:
    enum class EditMode { None, Edit, AddNew };

    Recordset(); // an unset recordset: every member but isOpen raises 3420
    static Recordset inMemory();
    // An in-memory recordset with these fields, as appendField gives them one by one.
    static Recordset inMemory(const std::vector<FieldInfo> &fields);

    // In-memory recordsets only, before the first row is added.
    void appendField(const QString &name, ColumnKind kind, int size = 0);

    bool isOpen() const;
    void close();
    bool isUpdatable() const;
    RecordsetType type() const;

    // Position.
    bool bof() const;
    bool eof() const;
    long recordCount() const;      // rows not deleted
    long absolutePosition() const; // 0-based; -1 without a current record
    void setAbsolutePosition(long position);
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // A bookmark names a row for as long as the recordset is open.
    long bookmark() const;
    void setBookmark(long bookmark);
    long lastModified() const; // bookmark of the row last added or changed (3021 before any)

    // Fields.
    int fieldCount() const;
    QString fieldName(int index) const;
    const FieldInfo &field(int index) const;
    int fieldIndex(const QString &name) const; // 3265 when missing
    bool hasField(const QString &name) const;
    QStringList fieldNames() const;

    vb::Variant value(int index) const;
    // The field holds Null or Empty: asked of every field of a row being written, without a copy.
    bool holdsNothing(int index) const;
    vb::Variant value(const QString &name) const;
    vb::Variant operator[](const QString &name) const { return value(name); }
    // Only between addNew/edit and update; the value is coerced to the field's kind.
    void setValue(int index, const vb::Variant &value);
    // Each field of the row being written that holds Null or Empty, AutoNumber fields aside, is
    // set to filler(its kind): one pass over the row for the writers that store no Nulls.
    void fillNothing(const vb::Variant &(*filler)(ColumnKind));
    void setValue(const QString &name, const vb::Variant &value);

    // Changes. A dynaset writes on update() and refreshes the row from its table (defaults,
    // autonumbers). After update() of an added row the current row is the one current before
    // addNew(); lastModified() names the new row. delete leaves no current record until a move.
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteRecord();
    EditMode editMode() const;

    // Finding: criteria is an SQL expression over the field names, with ? for parameters, e.g.
    // findFirst("LSIDNo = ?", {id}). Text compares without regard to case. A miss leaves the
    // position where it was and sets noMatch().
    bool findFirst(const QString &criteria, const Params &params = {});
    bool findNext(const QString &criteria, const Params &params = {});
    bool findPrevious(const QString &criteria, const Params &params = {});
    bool findLast(const QString &criteria, const Params &params = {});
    bool noMatch() const;

    // Runs the query again; the first row becomes current.
    void requery();

    struct State;

private:
    explicit Recordset(std::shared_ptr<State> state);
    static Recordset openOn(std::shared_ptr<Database> db, const QString &sqlOrTable, RecordsetType type,
                            const Params &params);
    State &state() const;
    void load();
    void requireCurrent() const;
    long findFrom(long start, int direction, const QString &criteria, const Params &params);
    friend class Database;
    friend class QueryDef;
    std::shared_ptr<State> m_state;
};

} // namespace dao
