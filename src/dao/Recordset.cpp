#include "dao/Recordset.h"

#include "dao/Shortcuts.h"
#include "dao/Statement.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace dao {

namespace {

const char kRowIdName[] = "__dao_rowid";

QString utf8(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

[[noreturn]] void noCurrentRecord() { raise(err::NoCurrentRecord, QStringLiteral("No current record.")); }
[[noreturn]] void readOnly() { raise(err::NotUpdatable, QStringLiteral("Cannot update. Database or object is read-only.")); }

// A bare table or query name stands for all its rows.
QString selectText(const QString &sqlOrTable)
{
    // A statement has a blank between words, which a name outside brackets or quotes cannot:
    // most texts are statements, and this is asked at every open.
    const QStringView trimmed = QStringView(sqlOrTable).trimmed();
    if (!trimmed.isEmpty() && trimmed.front() != QLatin1Char('[') && trimmed.front() != QLatin1Char('"') &&
        std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); }))
        return sqlOrTable;
    static const QRegularExpression bareName(QStringLiteral(R"(^\s*(\[[^\]]+\]|"[^"]+"|[\w$]+)\s*$)"));
    const auto match = bareName.match(sqlOrTable);
    if (!match.hasMatch())
        return sqlOrTable;
    QString name = match.captured(1);
    if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(name);
}

// The statement with the row id put in front of its columns, so that rows can be written back.
QString withRowId(const QString &sql, const QString &qualifier)
{
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s+)"), QRegularExpression::CaseInsensitiveOption);
    const auto match = select.match(sql);
    if (!match.hasMatch())
        return QString();
    const QString column = qualifier.isEmpty() ? QStringLiteral("rowid") : quoteIdentifier(qualifier) + QStringLiteral(".rowid");
    return sql.left(match.capturedEnd()) + column + QStringLiteral(" AS ") + QLatin1String(kRowIdName)
           + QStringLiteral(", ") + sql.mid(match.capturedEnd());
}

// A default that stores the same value in every row: a number, a quoted text, NULL, TRUE or
// FALSE (an expression in brackets or a CURRENT_ value need not).
bool isConstantDefault(const QString &sqlText)
{
    static const QRegularExpression constant(
        QStringLiteral(R"(^\s*(?:[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?|'(?:[^']|'')*'|NULL|TRUE|FALSE)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return constant.match(sqlText).hasMatch();
}

bool isPlainSelect(const QString &sql)
{
    static const QRegularExpression grouped(QStringLiteral(R"(\b(DISTINCT|GROUP\s+BY|UNION|HAVING)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !grouped.match(sql).hasMatch();
}

} // namespace

struct Recordset::State {
    struct Row {
        std::vector<vb::Variant> values;
        qint64 rowId = 0;
        bool deleted = false;
    };

    std::shared_ptr<Database> db; // null for an in-memory recordset
    QString sql;
    Params params;
    RecordsetType type = RecordsetType::Snapshot;
    bool open = false;
    bool inMemory = false;
    bool updatable = false;
    QString table;                  // the table a dynaset writes to
    std::vector<FieldInfo> fields;
    std::vector<QString> columns;   // a dynaset's table column behind each field
    std::vector<vb::Variant> defaults;
    std::vector<Row> rows;
    long pos = -1;                  // index into rows; -1 before the first, rows.size() after the last
    long live = 0;                  // rows not deleted
    EditMode mode = EditMode::None;
    std::vector<vb::Variant> buffer;
    std::vector<bool> dirty;
    long lastModified = -1;
    bool noMatch = false;
    int autoField = -1;             // the field holding the table's autonumber, if selected
    std::shared_ptr<const RecordsetShape> shape; // null for an in-memory recordset
    QString findHead;               // the row sub-query finds run against; empty until the first find
    // By criteria text: the fields a find binds per row (those the text may name); cleared with findHead.
    QHash<QString, std::vector<int>> findColumns;
    quint64 rowsVersion = 0;        // changes whenever a row's values (or the fields) may have changed
    // Rows found by findFirst with a criteria that compares one field with a parameter, by
    // criteria and parameters; they hold while rowsVersion is foundAt.
    std::unordered_map<QString, long, TextKeyHash> found;
    QString foundKey; // the key of the find being made, its room kept from find to find
    quint64 foundAt = 0;
    FieldNames ownNames; // an in-memory recordset's fields by name; a query's are its shape's
    // The autonumber addNew gave the row being added, and the one after the row this recordset
    // added last: it holds while no row of the connection changed since, within the same
    // transaction, and nothing was rolled back.
    qint64 givenId = 0;
    qint64 nextId = 0;
    qint64 nextIdAtChanges = -1;
    quint64 nextIdAtMarks = 0;
    // The write last run, kept compiled with its plan (see writeThrough): a dynaset adds rows of
    // one shape many times over. The texts bound to it live in boundTexts until its next use.
    std::unique_ptr<Statement> write;
    QByteArray writePlan;
    std::string boundTexts;
    // What writeThrough builds per write, kept so that a run of writes allocates them once.
    QByteArray nextPlan;
    std::vector<std::pair<size_t, vb::Variant>> stored;

    bool hasCurrent() const
    {
        return pos >= 0 && pos < static_cast<long>(rows.size()) && !rows[static_cast<size_t>(pos)].deleted;
    }
};

Recordset::Recordset() = default;
Recordset::Recordset(std::shared_ptr<State> state) : m_state(std::move(state)) {}

Recordset::State &Recordset::state() const
{
    if (!m_state || !m_state->open)
        raise(err::NotOpen, QStringLiteral("Object invalid or no longer set."));
    return *m_state;
}

Recordset Recordset::inMemory()
{
    auto state = std::make_shared<State>();
    state->open = true;
    state->inMemory = true;
    state->updatable = true;
    state->type = RecordsetType::Dynaset;
    return Recordset(state);
}

Recordset Recordset::inMemory(const std::vector<FieldInfo> &fields)
{
    Recordset rs = inMemory();
    State &s = *rs.m_state;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString &name = fields[i].name;
        for (size_t before = 0; before < i; ++before)
            if (fields[before].name.size() == name.size() && fields[before].name.compare(name, Qt::CaseInsensitive) == 0)
                raise(err::QueryExists, QStringLiteral("Object '%1' already exists.").arg(name));
    }
    s.fields = fields;
    s.ownNames.index(s.fields);
    s.defaults.assign(s.fields.size(), vb::Variant::null());
    return rs;
}

void Recordset::appendField(const QString &name, ColumnKind kind, int size)
{
    State &s = state();
    if (!s.inMemory || !s.rows.empty())
        raise(err::InvalidOperation, QStringLiteral("Operation is not allowed in this context."));
    if (hasField(name))
        raise(err::QueryExists, QStringLiteral("Object '%1' already exists.").arg(name));
    s.fields.push_back({name, kind, size});
    s.ownNames.index(s.fields);
    s.defaults.push_back(vb::Variant::null());
    s.findHead.clear();
    s.findColumns.clear();
    ++s.rowsVersion;
}

Recordset Recordset::openOn(std::shared_ptr<Database> db, const QString &sqlOrTable, RecordsetType type,
                            const Params &params)
{
    auto state = std::make_shared<State>();
    state->db = std::move(db);
    state->sql = selectText(sqlOrTable);
    state->params = params;
    state->type = type == RecordsetType::Table ? RecordsetType::Dynaset : type;
    state->open = true;
    Recordset rs(state);
    rs.load();
    return rs;
}

namespace {

// Reads a query's shape from the compiled statement and its table's columns.
std::shared_ptr<const RecordsetShape> readShape(Database &db, const QString &sql, bool dynaset)
{
    auto shape = std::make_shared<RecordsetShape>();
    Statement plain(db, sql, nullptr, Statement::Compiled::Fresh);
    sqlite3_stmt *meta = plain.get();
    const int count = sqlite3_column_count(meta);

    QString table;
    bool oneTable = count > 0;
    for (int i = 0; i < count; ++i) {
        const QString decl = utf8(sqlite3_column_decltype(meta, i));
        shape->fields.push_back({utf8(sqlite3_column_name(meta, i)), kindFromDeclaredType(decl), sizeFromDeclaredType(decl)});
        const QString origin = utf8(sqlite3_column_table_name(meta, i));
        shape->columns.push_back(utf8(sqlite3_column_origin_name(meta, i)));
        if (origin.isEmpty() || (!table.isEmpty() && origin.compare(table, Qt::CaseInsensitive) != 0))
            oneTable = false;
        table = origin;
    }
    shape->fieldNames.index(shape->fields);
    shape->runSql = sql;
    shape->defaults.assign(shape->fields.size(), vb::Variant::null());

    // A dynaset on the columns of one table can write back; otherwise it reads only.
    if (!dynaset || !oneTable || !isPlainSelect(sql))
        return shape;
    for (const QString &qualifier : {table, QString()}) {
        const QString withId = withRowId(sql, qualifier);
        if (withId.isEmpty())
            break;
        sqlite3_stmt *probe = nullptr;
        const QByteArray text = withId.toUtf8();
        const bool compiles = sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &probe,
                                                 nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        if (compiles) {
            shape->runSql = withId;
            shape->updatable = true;
            shape->table = table;
            break;
        }
    }
    if (!shape->updatable)
        return shape;

    const std::vector<ColumnInfo> cols = db.columns(table);
    const auto keys = std::count_if(cols.begin(), cols.end(), [](const ColumnInfo &c) { return c.primaryKey; });
    for (size_t i = 0; i < shape->fields.size(); ++i)
        for (const ColumnInfo &c : cols)
            if (c.name.compare(shape->columns[i], Qt::CaseInsensitive) == 0) {
                shape->defaults[i] = c.defaultValue;
                // An INTEGER primary key alone is the row id: the table's autonumber.
                if (c.primaryKey && keys == 1 && c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    shape->autoField = static_cast<int>(i);
            }
    shape->constantDefault.assign(shape->fields.size(), false);
    shape->learnt.assign(shape->fields.size(), false);
    shape->learntDefault.assign(shape->fields.size(), vb::Variant::null());
    Statement defaults(db, QStringLiteral("SELECT name, dflt_value FROM pragma_table_info(?)"));
    defaults.bind({table});
    while (defaults.step()) {
        const QString column = utf8(reinterpret_cast<const char *>(sqlite3_column_text(defaults.get(), 0)));
        const bool constant = sqlite3_column_type(defaults.get(), 1) == SQLITE_NULL
                              || isConstantDefault(utf8(reinterpret_cast<const char *>(sqlite3_column_text(defaults.get(), 1))));
        for (size_t i = 0; i < shape->fields.size(); ++i)
            if (shape->columns[i].compare(column, Qt::CaseInsensitive) == 0)
                shape->constantDefault[i] = constant;
    }
    shape->rereadAfterWrite =
        !db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
                                  "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' "
                                  "AND tbl_name = ?1 COLLATE NOCASE"),
                   {table})
             .isNull();
    for (const QString &c : shape->columns)
        shape->quotedColumns << quoteIdentifier(c);
    shape->rereadSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                           .arg(shape->quotedColumns.join(QStringLiteral(", ")), quoteIdentifier(table));
    if (shape->autoField >= 0) {
        // The autonumber continues after the highest number ever given, as the engine's does.
        const QString given = db.tableExists(QStringLiteral("sqlite_sequence"))
                                  ? QStringLiteral("(SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE)")
                                  : QStringLiteral("NULL");
        shape->nextIdSql = QStringLiteral("SELECT max(coalesce(%1, 0), coalesce((SELECT max(rowid) FROM %2), 0)) + 1")
                               .arg(given, quoteIdentifier(table));
    }
    return shape;
}

} // namespace

void Recordset::load()
{
    State &s = *m_state;
    Database &db = *s.db;
    const bool dynaset = s.type == RecordsetType::Dynaset && !db.isReadOnly();
    SchemaFacts &facts = db.schemaFacts();
    std::shared_ptr<const RecordsetShape> shape = facts.shape(s.sql, dynaset);
    if (!shape) {
        shape = readShape(db, s.sql, dynaset);
        db.schemaFacts().keepShape(s.sql, dynaset, shape);
    }
    s.write.reset();
    s.shape = shape;
    s.fields = shape->fields;
    s.columns = shape->columns;
    s.defaults = shape->defaults;
    s.updatable = shape->updatable;
    s.table = shape->table;
    s.autoField = shape->autoField;
    s.findHead.clear();
    s.findColumns.clear();
    s.nextIdAtChanges = -1;

    Statement stmt(db, shape->runSql);
    const int offset = s.updatable ? 1 : 0;
    const size_t count = s.fields.size();
    stmt.bind(s.params);
    s.rows.clear();
    while (stmt.step()) {
        State::Row row;
        row.values.reserve(count);
        for (size_t i = 0; i < count; ++i)
            row.values.push_back(readColumn(stmt.get(), static_cast<int>(i) + offset, s.fields[i].kind));
        if (s.updatable)
            row.rowId = sqlite3_column_int64(stmt.get(), 0);
        s.rows.push_back(std::move(row));
    }
    s.live = static_cast<long>(s.rows.size());
    s.pos = s.rows.empty() ? -1 : 0;
    s.mode = EditMode::None;
    s.lastModified = -1;
    ++s.rowsVersion;
}

bool Recordset::isOpen() const { return m_state && m_state->open; }

void Recordset::close()
{
    if (!m_state)
        return;
    m_state->open = false;
    m_state->write.reset();
    m_state->rows.clear();
    ++m_state->rowsVersion;
    m_state->db.reset();
}

bool Recordset::isUpdatable() const { return state().updatable && state().type != RecordsetType::Snapshot; }
RecordsetType Recordset::type() const { return state().type; }

bool Recordset::bof() const
{
    const State &s = state();
    return s.live == 0 || s.pos < 0;
}

bool Recordset::eof() const
{
    const State &s = state();
    return s.live == 0 || s.pos >= static_cast<long>(s.rows.size());
}

long Recordset::recordCount() const { return state().live; }

long Recordset::absolutePosition() const
{
    const State &s = state();
    if (!s.hasCurrent())
        return -1;
    long n = 0;
    for (long i = 0; i < s.pos; ++i)
        n += s.rows[static_cast<size_t>(i)].deleted ? 0 : 1;
    return n;
}

void Recordset::setAbsolutePosition(long position)
{
    State &s = state();
    s.mode = EditMode::None;
    long n = 0;
    for (long i = 0; i < static_cast<long>(s.rows.size()); ++i) {
        if (s.rows[static_cast<size_t>(i)].deleted)
            continue;
        if (n++ == position) {
            s.pos = i;
            return;
        }
    }
    raise(err::InvalidOperation, QStringLiteral("Invalid argument."));
}

void Recordset::moveFirst()
{
    State &s = state();
    s.mode = EditMode::None;
    if (s.live == 0)
        noCurrentRecord();
    s.pos = 0;
    while (s.rows[static_cast<size_t>(s.pos)].deleted)
        ++s.pos;
}

void Recordset::moveLast()
{
    State &s = state();
    s.mode = EditMode::None;
    if (s.live == 0)
        noCurrentRecord();
    s.pos = static_cast<long>(s.rows.size()) - 1;
    while (s.rows[static_cast<size_t>(s.pos)].deleted)
        --s.pos;
}

void Recordset::moveNext()
{
    State &s = state();
    s.mode = EditMode::None;
    if (eof())
        noCurrentRecord();
    const long size = static_cast<long>(s.rows.size());
    do
        ++s.pos;
    while (s.pos < size && s.rows[static_cast<size_t>(s.pos)].deleted);
}

void Recordset::movePrevious()
{
    State &s = state();
    s.mode = EditMode::None;
    if (bof())
        noCurrentRecord();
    do
        --s.pos;
    while (s.pos >= 0 && s.rows[static_cast<size_t>(s.pos)].deleted);
}

long Recordset::bookmark() const
{
    requireCurrent();
    return state().pos;
}

void Recordset::setBookmark(long bookmark)
{
    State &s = state();
    if (bookmark < 0 || bookmark >= static_cast<long>(s.rows.size()) || s.rows[static_cast<size_t>(bookmark)].deleted)
        raise(err::General + 159, QStringLiteral("Not a valid bookmark."));
    s.mode = EditMode::None;
    s.pos = bookmark;
}

long Recordset::lastModified() const
{
    const State &s = state();
    if (s.lastModified < 0)
        noCurrentRecord();
    return s.lastModified;
}

int Recordset::fieldCount() const { return static_cast<int>(state().fields.size()); }

namespace {

// The field at the index, on the state already checked open: a row's fields are read and set by
// index many times over.
const FieldInfo &fieldOf(const Recordset::State &s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.fields.size()))
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return s.fields[static_cast<size_t>(index)];
}

} // namespace

const FieldInfo &Recordset::field(int index) const { return fieldOf(state(), index); }

QString Recordset::fieldName(int index) const { return field(index).name; }

namespace {

// The field by this name without regard to case (the one named exactly so first); -1 when none.
int findField(const Recordset::State &s, const QString &name)
{
    return (s.shape ? s.shape->fieldNames : s.ownNames).find(name);
}

} // namespace

int Recordset::fieldIndex(const QString &name) const
{
    const int found = findField(state(), name);
    if (found < 0)
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection. (%1)").arg(name));
    return found;
}

bool Recordset::hasField(const QString &name) const { return findField(state(), name) >= 0; }

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const FieldInfo &f : state().fields)
        names << f.name;
    return names;
}

void Recordset::requireCurrent() const
{
    const State &s = state();
    if (s.pos >= 0 && s.pos < static_cast<long>(s.rows.size()) && s.rows[static_cast<size_t>(s.pos)].deleted)
        raise(err::RecordDeleted, QStringLiteral("Record is deleted."));
    if (!s.hasCurrent())
        noCurrentRecord();
}

vb::Variant Recordset::value(int index) const
{
    const State &s = state();
    fieldOf(s, index);
    if (s.mode != EditMode::None)
        return s.buffer[static_cast<size_t>(index)];
    requireCurrent();
    return s.rows[static_cast<size_t>(s.pos)].values[static_cast<size_t>(index)];
}

vb::Variant Recordset::value(const QString &name) const { return value(fieldIndex(name)); }

bool Recordset::holdsNothing(int index) const
{
    const State &s = state();
    fieldOf(s, index);
    if (s.mode == EditMode::None)
        requireCurrent();
    const vb::Variant &held = s.mode != EditMode::None ? s.buffer[static_cast<size_t>(index)]
                                                       : s.rows[static_cast<size_t>(s.pos)].values[static_cast<size_t>(index)];
    return held.isNull() || held.isEmpty();
}

namespace {

// A value that coerceToKind gives back as it is: most values a writer sets are already of their
// field's kind.
bool isOfKind(const vb::Variant &value, ColumnKind kind)
{
    if (kind == ColumnKind::Unknown)
        return !value.isEmpty();
    switch (value.type()) {
    case vb::VarType::String:
        return kind == ColumnKind::Text || kind == ColumnKind::Memo;
    case vb::VarType::Long:
        return kind == ColumnKind::Long || kind == ColumnKind::AutoNumber;
    case vb::VarType::Integer:
        return kind == ColumnKind::Integer16;
    case vb::VarType::Double:
        return kind == ColumnKind::Double;
    case vb::VarType::Boolean:
        return kind == ColumnKind::YesNo;
    case vb::VarType::Currency:
        return kind == ColumnKind::Currency;
    case vb::VarType::Date: {
        const double day = value.toDate().serial;
        return kind == ColumnKind::DateTime || (kind == ColumnKind::Date && day == std::floor(day));
    }
    case vb::VarType::Null:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void fieldTooSmall(const FieldInfo &f)
{
    raise(err::FieldTooSmall, QStringLiteral("The field is too small to accept the amount of data you attempted "
                                             "to add. Try inserting or pasting less data. (%1)")
                                  .arg(f.name));
}

} // namespace

void Recordset::setValue(int index, const vb::Variant &value)
{
    State &s = state();
    const FieldInfo &f = fieldOf(s, index);
    if (s.mode == EditMode::None)
        raise(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    vb::Variant &held = s.buffer[static_cast<size_t>(index)];
    if (isOfKind(value, f.kind)) {
        if (f.size > 0 && value.isString() && value.stringValue().size() > f.size)
            fieldTooSmall(f);
        held = value;
    } else {
        vb::Variant v = coerceToKind(value, f.kind);
        if (f.size > 0 && v.isString() && v.stringValue().size() > f.size)
            fieldTooSmall(f);
        held = std::move(v);
    }
    s.dirty[static_cast<size_t>(index)] = true;
}

void Recordset::fillNothing(const vb::Variant &(*filler)(ColumnKind))
{
    State &s = state();
    const int count = static_cast<int>(s.fields.size());
    for (int i = 0; i < count; ++i) {
        const ColumnKind kind = s.fields[static_cast<size_t>(i)].kind;
        if (kind == ColumnKind::AutoNumber)
            continue;
        // Outside an edit the row's own values are asked, and a write is refused, as one at a time.
        if (s.mode == EditMode::None ? holdsNothing(i) : s.buffer[static_cast<size_t>(i)].isNull() ||
                                                              s.buffer[static_cast<size_t>(i)].isEmpty())
            setValue(i, filler(kind));
    }
}

void Recordset::setValue(const QString &name, const vb::Variant &value) { setValue(fieldIndex(name), value); }

void Recordset::addNew()
{
    State &s = state();
    if (!isUpdatable())
        readOnly();
    s.buffer = s.defaults;
    s.dirty.assign(s.fields.size(), false);
    if (s.autoField >= 0) {
        // The autonumber is known as soon as the row is started, as callers read it before
        // saving.
        Database &db = *s.db;
        vb::Variant next;
        static const bool guesses = shortcutOn("next-id-guess");
        if (guesses && s.nextIdAtChanges == sqlite3_total_changes64(db.handle()) && db.inTransaction()
            && s.nextIdAtMarks == db.transactionMarks())
            next = s.nextId <= INT32_MAX ? vb::Variant(static_cast<std::int32_t>(s.nextId))
                                         : vb::Variant(static_cast<double>(s.nextId));
        else
            next = db.scalar(s.shape->nextIdSql, {s.table});
        s.givenId = next.isNull() ? 0 : static_cast<qint64>(next.toDouble());
        s.buffer[static_cast<size_t>(s.autoField)] = coerceToKind(next, s.fields[static_cast<size_t>(s.autoField)].kind);
        s.dirty[static_cast<size_t>(s.autoField)] = true;
    }
    s.mode = EditMode::AddNew;
}

void Recordset::edit()
{
    State &s = state();
    if (!isUpdatable())
        readOnly();
    requireCurrent();
    s.buffer = s.rows[static_cast<size_t>(s.pos)].values;
    s.dirty.assign(s.fields.size(), false);
    s.mode = EditMode::Edit;
}

void Recordset::cancelUpdate()
{
    State &s = state();
    if (s.mode == EditMode::None)
        raise(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    s.mode = EditMode::None;
}

Recordset::EditMode Recordset::editMode() const { return state().mode; }

namespace {

// What a write does with each field of the row: leaves it to the table, sets it and keeps the
// value set, or sets it and takes the value the table stores.
constexpr char kLeft = 'l';
constexpr char kSet = 's';
constexpr char kSetReadBack = 'r';
constexpr char kLearnt = 'k'; // left to the table, whose constant default is known

const double kFirstPlainDay = static_cast<double>(QDate(1000, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
const double kLastPlainDay = static_cast<double>(QDate(9999, 12, 31).toJulianDay() - QDate(1899, 12, 30).toJulianDay());

// Whether a column of the kind gives back exactly the value set (already of the kind), so that
// the row need not be read for it: texts in a column of text affinity, whole numbers, money,
// yes/no and days of the years 1000 to 9999 do. A memo column (of numeric affinity, it stores
// "1e2" as 100.0), a time of day (stored to the second), a double that is no number or is
// minus zero, and a column of no known kind may not.
bool storedAsSet(const vb::Variant &value, ColumnKind kind)
{
    if (value.isNull())
        return true;
    switch (kind) {
    case ColumnKind::Text:
        return value.isString() && value.stringValue().isValidUtf16();
    case ColumnKind::YesNo:
    case ColumnKind::Integer16:
    case ColumnKind::Long:
    case ColumnKind::AutoNumber:
    case ColumnKind::Currency:
        return true;
    case ColumnKind::Double:
    case ColumnKind::Single: {
        const double number = value.toDouble();
        return !std::isnan(number) && !(number == 0 && std::signbit(number));
    }
    case ColumnKind::Date: {
        const double day = value.toDate().serial;
        return day >= kFirstPlainDay && day <= kLastPlainDay;
    }
    default:
        return false;
    }
}

// Appends the text's UTF-8 form to texts (whose capacity must take it) and binds it from there.
void bindKeptText(sqlite3_stmt *statement, int index, const QString &text, std::string &texts)
{
    const size_t from = texts.size();
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain) {
        for (const QChar c : text)
            texts.push_back(static_cast<char>(c.unicode()));
    } else {
        const QByteArray utf8 = text.toUtf8();
        texts.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    sqlite3_bind_text(statement, index, texts.data() + from, static_cast<int>(texts.size() - from), SQLITE_STATIC);
}

// The most bytes the UTF-8 forms of the row's set texts take.
size_t boundTextBytes(const Recordset::State &s)
{
    size_t bytes = 0;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (!s.dirty[i])
            continue;
        const vb::Variant &value = s.buffer[i];
        if (value.isString())
            bytes += 3 * static_cast<size_t>(value.stringValue().size()); // per UTF-16 unit at most
    }
    return bytes;
}

// Binds the values of the row's set fields in their order, each already of its field's kind
// (setValue made it so), as bindForKind would. Texts are bound without a copy from texts, kept
// with the statement: each use binds them all again before it runs.
int bindSetFields(sqlite3_stmt *statement, const Recordset::State &s, std::string &texts)
{
    texts.clear();
    texts.reserve(boundTextBytes(s)); // no reallocation while binding: the bound bytes stay put
    int parameter = 1;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (!s.dirty[i])
            continue;
        const vb::Variant &value = s.buffer[i];
        const ColumnKind kind = s.fields[i].kind;
        const int index = parameter++;
        if (value.type() == vb::VarType::Date) {
            const vb::Date date = value.toDate();
            const bool withTime = kind == ColumnKind::Date || kind == ColumnKind::DateTime
                                      ? kind == ColumnKind::DateTime
                                      : date.serial != std::floor(date.serial);
            bindDate(statement, index, date, withTime);
        } else if (value.isString()) {
            bindKeptText(statement, index, value.stringValue(), texts);
        } else {
            bindVariant(statement, index, value);
        }
    }
    return parameter;
}

// The write of a plan (its first letter I for an insert, U for an update, then one letter per
// field); what it leaves or reads back it returns, unless triggers may change the row after.
QString writeText(const RecordsetShape &shape, const QByteArray &plan)
{
    const auto kept = shape.writeTexts.constFind(plan);
    if (kept != shape.writeTexts.constEnd())
        return *kept;
    const bool adding = plan[0] == 'I';
    QStringList set, back;
    for (qsizetype i = 1; i < plan.size(); ++i) {
        const QString &column = shape.quotedColumns[i - 1];
        if (plan[i] == kSet || plan[i] == kSetReadBack)
            set << column;
        if (plan[i] == kLeft || plan[i] == kSetReadBack)
            back << column;
    }
    const QString table = quoteIdentifier(shape.table);
    QString sql;
    if (adding && set.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    else if (adding)
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, set.join(QStringLiteral(", ")),
                       QStringList(set.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    else
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, set.join(QStringLiteral(" = ?, ")));
    if (!back.isEmpty() && !shape.rereadAfterWrite)
        sql += QStringLiteral(" RETURNING ") + back.join(QStringLiteral(", "));
    shape.writeTexts.insert(plan, sql);
    return sql;
}

// The row being added or edited as its table holds it; it stays as it is when the row is gone.
void readRowBack(Database &db, Recordset::State &s, qint64 rowId)
{
    Statement reread(db, s.shape->rereadSql);
    sqlite3_bind_int64(reread.get(), 1, rowId);
    if (reread.step())
        for (size_t i = 0; i < s.fields.size(); ++i)
            s.buffer[i] = readColumn(reread.get(), static_cast<int>(i), s.fields[i].kind);
}

// The compiled write of the plan: the one kept from the recordset's last write when it had the
// same plan on the same connection, else a new one (which is kept in its place).
Statement &keptWrite(Recordset::State &s, const QByteArray &plan)
{
    Database &db = *s.db;
    if (!s.write || s.writePlan != plan || !db.isOpen() || sqlite3_db_handle(s.write->get()) != db.handle()) {
        s.write.reset();
        s.write = std::make_unique<Statement>(db, writeText(*s.shape, plan));
        s.writePlan = plan;
    }
    return *s.write;
}

// Writes the row being added or edited through to the table. The row comes back with what the
// table stores (defaults, the autonumber, stored forms): the write returns the fields it left
// to the table and those whose stored form may differ from the value set.
void writeThrough(Recordset::State &s, bool adding, qint64 &rowId)
{
    Database &db = *s.db;
    const size_t count = s.fields.size();
    QByteArray &plan = s.nextPlan;
    plan.fill(kLeft, static_cast<qsizetype>(count) + 1);
    plan[0] = adding ? 'I' : 'U';
    bool anySet = false;
    const RecordsetShape &shape = *s.shape;
    for (size_t i = 0; i < count; ++i) {
        if (!s.dirty[i]) {
            if (adding && shape.learnt[i])
                plan[static_cast<qsizetype>(i) + 1] = kLearnt;
            continue;
        }
        anySet = true;
        const vb::Variant &value = s.buffer[i];
        // An autonumber left Null is the engine's to give; one changed moves the row.
        const bool autoNumber = static_cast<int>(i) == s.autoField && (value.isNull() || !adding);
        plan[static_cast<qsizetype>(i) + 1] = !autoNumber && storedAsSet(value, s.fields[i].kind) ? kSet : kSetReadBack;
    }
    if (!adding && !anySet) {
        readRowBack(db, s, rowId);
        return;
    }
    s.nextIdAtChanges = -1;
    Statement &write = keptWrite(s, plan);
    // Reset whatever happens, so that the kept statement holds nothing of the connection open.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> resetAfter(write.get(), sqlite3_reset);
    const int parameter = bindSetFields(write.get(), s, s.boundTexts);
    if (!adding)
        sqlite3_bind_int64(write.get(), parameter, rowId);
    const bool returned = write.step();
    if (adding)
        rowId = db.lastInsertId();
    std::vector<std::pair<size_t, vb::Variant>> &stored = s.stored;
    stored.clear();
    if (returned) {
        int column = 0;
        for (size_t i = 0; i < count; ++i) {
            const char part = plan[static_cast<qsizetype>(i) + 1];
            if (part == kLeft || part == kSetReadBack)
                stored.emplace_back(i, readColumn(write.get(), column++, s.fields[i].kind));
        }
        // Stepped to its end, so that nothing of the write is left to report.
        while (write.step()) {
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const char part = plan[static_cast<qsizetype>(i) + 1];
        if (part == kLearnt)
            stored.emplace_back(i, shape.learntDefault[i]);
    }
    if (adding && returned)
        for (const auto &[field, value] : stored)
            if (!s.dirty[field] && shape.constantDefault[field] && !shape.learnt[field]) {
                shape.learntDefault[field] = value;
                shape.learnt[field] = true;
            }
    // The row being added or edited stays as it was until the write has succeeded.
    for (auto &[field, value] : stored)
        s.buffer[field] = std::move(value);
    stored.clear();
    // A row that took the number addNew gave it leaves the next one known.
    if (adding && s.autoField >= 0 && plan[s.autoField + 1] == kSet && rowId == s.givenId && !s.shape->rereadAfterWrite) {
        s.nextId = rowId + 1;
        s.nextIdAtChanges = sqlite3_total_changes64(db.handle());
        s.nextIdAtMarks = db.transactionMarks();
    }
    if (s.shape->rereadAfterWrite)
        readRowBack(db, s, rowId);
}

} // namespace

void Recordset::update()
{
    State &s = state();
    if (s.mode == EditMode::None)
        raise(err::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const bool adding = s.mode == EditMode::AddNew;
    State::Row row;
    if (!s.inMemory) {
        row.rowId = adding ? 0 : s.rows[static_cast<size_t>(s.pos)].rowId;
        writeThrough(s, adding, row.rowId);
    }
    row.values = std::move(s.buffer);
    s.buffer.clear();
    s.mode = EditMode::None;
    ++s.rowsVersion;
    if (adding) {
        const bool atEnd = s.pos >= static_cast<long>(s.rows.size());
        s.rows.push_back(std::move(row));
        ++s.live;
        s.lastModified = static_cast<long>(s.rows.size()) - 1;
        if (atEnd)
            s.pos = static_cast<long>(s.rows.size());
        if (s.live == 1 && s.pos < 0)
            s.pos = 0; // the first row of an empty recordset becomes current
    } else {
        s.rows[static_cast<size_t>(s.pos)].values = std::move(row.values);
        s.lastModified = s.pos;
    }
}

void Recordset::deleteRecord()
{
    State &s = state();
    if (!isUpdatable())
        readOnly();
    requireCurrent();
    s.mode = EditMode::None;
    State::Row &row = s.rows[static_cast<size_t>(s.pos)];
    if (!s.inMemory) {
        Statement stmt(*s.db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(s.table)));
        sqlite3_bind_int64(stmt.get(), 1, row.rowId);
        stmt.step();
    }
    row.deleted = true;
    --s.live;
    ++s.rowsVersion;
}

namespace {

bool isNameStart(QChar c) { return c.unicode() >= 0x80 || c == QLatin1Char('_') || (c.isLetter() && c.unicode() < 0x80); }
bool isNamePart(QChar c) { return isNameStart(c) || c == QLatin1Char('$') || (c.isDigit() && c.unicode() < 0x80); }

// The names a criteria text may refer to (lower case), found as SQL reads it: bare words and
// quoted or bracketed names; quoted texts are skipped. Empty optional when the text holds
// anything this reading cannot be sure of (comments, unclosed quotes): then every field counts.
std::optional<std::vector<QString>> readNames(const QString &criteria)
{
    std::vector<QString> names;
    const qsizetype n = criteria.size();
    qsizetype i = 0;
    // Reads up to the closing character (doubled, it stands for itself); false when unclosed.
    auto quoted = [&](QChar close, QString *name) {
        for (++i; i < n; ++i) {
            if (criteria[i] != close) {
                if (name)
                    *name += criteria[i];
                continue;
            }
            if (close != QLatin1Char(']') && i + 1 < n && criteria[i + 1] == close) {
                if (name)
                    *name += close;
                ++i;
                continue;
            }
            ++i;
            return true;
        }
        return false;
    };
    while (i < n) {
        const QChar c = criteria[i];
        const QChar next = i + 1 < n ? criteria[i + 1] : QChar();
        if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return std::nullopt;
        QString name;
        if (c == QLatin1Char('\'')) {
            if (!quoted(c, nullptr))
                return std::nullopt;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            if (!quoted(c == QLatin1Char('[') ? QLatin1Char(']') : c, &name))
                return std::nullopt;
            names.push_back(name.toLower());
        } else if (isNameStart(c)) {
            const qsizetype from = i;
            while (i < n && isNamePart(criteria[i]))
                ++i;
            names.push_back(criteria.mid(from, i - from).toLower());
        } else if (c.isDigit()) {
            while (i < n && (isNamePart(criteria[i]) || criteria[i] == QLatin1Char('.')))
                ++i;
        } else {
            ++i;
        }
    }
    return names;
}

// One of the names (lower case) is the field's, compared without regard to case so that no
// field name is lowered per find (names alike so are of one size: a fold keeps a character's
// plane). A field name past ASCII, which may lower otherwise than it folds, is lowered.
bool namesField(const std::vector<QString> &names, const QString &field)
{
    for (const QString &name : names)
        if (name.size() == field.size() && name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return !QtPrivate::isAscii(field) && std::find(names.begin(), names.end(), field.toLower()) != names.end();
}

// The fields whose values a criteria may read; a field it cannot name stays NULL in the row
// sub-query without changing what the criteria finds.
std::vector<int> namedFields(const QString &criteria, const std::vector<FieldInfo> &fields)
{
    static thread_local QHash<QString, std::optional<std::vector<QString>>> seen;
    auto kept = seen.constFind(criteria);
    if (kept == seen.constEnd()) {
        if (seen.size() >= 1024)
            seen.clear();
        kept = seen.insert(criteria, readNames(criteria));
    }
    std::vector<int> named;
    for (size_t c = 0; c < fields.size(); ++c)
        if (!kept->has_value() || namesField(**kept, fields[c].name))
            named.push_back(static_cast<int>(c));
    return named;
}

} // namespace

long Recordset::findFrom(long start, int direction, const QString &criteria, const Params &params)
{
    State &s = state();
    // The criteria run against one row at a time: the row's values are the columns of a
    // one-row sub-query, bound as parameters 1..n, the caller's parameters follow.
    if (s.findHead.isEmpty() && s.shape)
        s.findHead = s.shape->findHead;
    if (s.findHead.isEmpty()) {
        QStringList columns;
        for (size_t i = 0; i < s.fields.size(); ++i)
            columns << QStringLiteral("?%1%2 AS %3")
                           .arg(i + 1)
                           .arg(isTextKind(s.fields[i].kind) ? QStringLiteral(" COLLATE NOCASE") : QString())
                           .arg(quoteIdentifier(s.fields[i].name));
        s.findHead = QStringLiteral("SELECT 1 FROM (SELECT %1) WHERE (").arg(columns.join(QStringLiteral(", ")));
        if (s.shape)
            s.shape->findHead = s.findHead; // a dynaset's or snapshot's fields are its query's
    }
    const QString sql = s.findHead + criteria + QLatin1Char(')');
    static thread_local std::shared_ptr<Database> scratch;
    Database *db = s.db.get();
    if (!db) {
        if (!scratch)
            scratch = Database::openInMemory();
        db = scratch.get();
    }
    Statement stmt(*db, sql);
    auto columns = s.findColumns.constFind(criteria);
    if (columns == s.findColumns.constEnd())
        columns = s.findColumns.insert(criteria, namedFields(criteria, s.fields));
    const int n = static_cast<int>(s.fields.size());
    // A reset keeps what is bound: the caller's parameters are bound once, at the first row tried.
    bool paramsBound = false;
    for (long i = start; i >= 0 && i < static_cast<long>(s.rows.size()); i += direction) {
        const State::Row &row = s.rows[static_cast<size_t>(i)];
        if (row.deleted)
            continue;
        stmt.reset();
        for (const int c : *columns)
            bindForKind(stmt.get(), c + 1, row.values[static_cast<size_t>(c)], s.fields[static_cast<size_t>(c)].kind);
        if (!paramsBound) {
            for (size_t p = 0; p < params.size(); ++p)
                bindVariant(stmt.get(), n + 1 + static_cast<int>(p), params[p]);
            paramsBound = true;
        }
        if (stmt.step())
            return i;
    }
    return -1;
}

namespace {

bool settle(Recordset::State &s, long found)
{
    s.noMatch = found < 0;
    if (found >= 0) {
        s.pos = found;
        s.mode = Recordset::EditMode::None;
    }
    return found >= 0;
}

} // namespace

namespace {

// A criteria that compares one field with one parameter depends on nothing but the rows:
// blanks, a field name (bare, in double quotes or in brackets), a comparison, blanks, "?",
// blanks. Read by hand, as it is asked at every find.
bool comparesFieldWithParameter(QStringView criteria)
{
    const qsizetype n = criteria.size();
    qsizetype i = 0;
    const auto blanks = [&] {
        while (i < n && criteria[i].isSpace())
            ++i;
    };
    blanks();
    if (i == n)
        return false;
    const QChar first = criteria[i];
    if (first == u'"') {
        const qsizetype from = ++i;
        while (i < n && (criteria[i] != u'"' || (i + 1 < n && criteria[i + 1] == u'"')))
            i += criteria[i] == u'"' ? 2 : 1;
        if (i == n || i == from)
            return false;
        ++i;
    } else if (first == u'[') {
        const qsizetype from = ++i;
        while (i < n && criteria[i] != u']')
            ++i;
        if (i == n || i == from)
            return false;
        ++i;
    } else if (first == u'_' || (first.unicode() < 0x80 && first.isLetter())) {
        ++i;
        while (i < n && (criteria[i] == u'_' || criteria[i].isLetterOrNumber()))
            ++i;
    } else {
        return false;
    }
    blanks();
    if (i < n && (criteria[i] == u'=' || criteria[i] == u'<' || criteria[i] == u'>')) {
        const QChar op = criteria[i++];
        if (i < n && op != u'=' && (criteria[i] == u'=' || (op == u'<' && criteria[i] == u'>')))
            ++i;
    } else {
        return false;
    }
    blanks();
    if (i == n || criteria[i] != u'?')
        return false;
    ++i;
    blanks();
    return i == n;
}

// The criteria with its parameters as a key: each parameter by its type and value, so that
// values SQL compares apart (5 and "5") stay apart. Empty when a parameter has no such form.
// Appends a whole number's digits without making a text of them first (a key is made per find).
void appendWhole(QString &key, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    key += QLatin1StringView(digits, end - digits);
}

// Makes the key in place of the last one, in its room (a find of the same criteria needs no
// more); false when a parameter has no such form.
bool findKey(QString &key, const QString &criteria, const Params &params)
{
    key.resize(0);
    key += criteria;
    for (const vb::Variant &value : params) {
        key += QChar(0x1f);
        appendWhole(key, static_cast<int>(value.type()));
        key += QLatin1Char(':');
        switch (value.type()) {
        case vb::VarType::Empty:
        case vb::VarType::Null:
            break;
        case vb::VarType::Integer:
        case vb::VarType::Long:
        case vb::VarType::Boolean:
            appendWhole(key, value.toLong());
            break;
        case vb::VarType::Double:
            key += QString::number(value.toDouble(), 'g', 17);
            break;
        case vb::VarType::Currency:
            key += QString::number(value.toCurrency().scaled);
            break;
        case vb::VarType::Date:
            key += QString::number(value.toDate().serial, 'g', 17);
            break;
        case vb::VarType::String:
            key += QString::number(value.stringValue().size()) + QLatin1Char(':') + value.stringValue();
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool Recordset::findFirst(const QString &criteria, const Params &params)
{
    State &s = state();
    // Items are looked up by id once per event of an import: the first row found for a simple
    // comparison is kept until the rows change.
    if (s.foundAt != s.rowsVersion) {
        s.found.clear();
        s.foundAt = s.rowsVersion;
    }
    static const bool keepsFound = shortcutOn("find-kept-row");
    if (!keepsFound || !comparesFieldWithParameter(criteria))
        return settle(s, findFrom(0, 1, criteria, params));
    const bool keyed = findKey(s.foundKey, criteria, params);
    if (keyed) {
        const auto kept = s.found.find(s.foundKey);
        if (kept != s.found.end())
            return settle(s, kept->second);
    }
    const long found = findFrom(0, 1, criteria, params);
    if (keyed)
        s.found.emplace(s.foundKey, found);
    return settle(s, found);
}

bool Recordset::findLast(const QString &criteria, const Params &params)
{
    return settle(state(), findFrom(static_cast<long>(state().rows.size()) - 1, -1, criteria, params));
}

bool Recordset::findNext(const QString &criteria, const Params &params)
{
    const State &s = state();
    return settle(state(), findFrom(s.pos < 0 ? 0 : s.pos + 1, 1, criteria, params));
}

bool Recordset::findPrevious(const QString &criteria, const Params &params)
{
    const State &s = state();
    const long size = static_cast<long>(s.rows.size());
    return settle(state(), findFrom(s.pos >= size ? size - 1 : s.pos - 1, -1, criteria, params));
}

bool Recordset::noMatch() const { return state().noMatch; }

void Recordset::requery()
{
    State &s = state();
    if (s.inMemory) {
        s.pos = s.live == 0 ? -1 : 0;
        while (s.pos >= 0 && s.rows[static_cast<size_t>(s.pos)].deleted)
            ++s.pos;
        return;
    }
    load();
}

} // namespace dao
