#include "dao/Database.h"
#include "dao/HeldFolders.h"

#include "dao/JetFunctions.h"
#include "dao/PlainFiles.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "dao/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace dao {

void raise(long number, const QString &description)
{
    throw vb::VbError(number, QStringLiteral("DAO.Database"), ShownHeldPaths(description));
}

namespace {

// The name inside "no such table: X" and friends.
QString nameAfterColon(const QString &message)
{
    const int colon = message.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? message : message.mid(colon + 1).trimmed();
}

// A dataset the engine could not open because a file it needed (its journal) was refused, naming
// that file and why: the dataset itself may be sound.
[[noreturn]] void raiseCannotOpen(const QString &path, const QString &refused, const QString &message)
{
    raise(err::CannotOpen, QStringLiteral("The dataset '%1' cannot be opened: %2. (%3)").arg(path, refused, message));
}

// What the engine failed to do with a dataset's file, by its error's extended code.
QString failedAccess(int rc)
{
    switch (rc) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return QStringLiteral("read");
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return QStringLiteral("written");
    default:
        return QStringLiteral("read or written");
    }
}

[[noreturn]] void raiseTransactionLost(const QString &sql)
{
    raise(err::TransactionLost, QStringLiteral("The database engine ended the transaction after an earlier error; "
                                               "nothing of it was kept. (in '%1')")
                                    .arg(sql));
}

// Settings of the engine for the whole program, made before its first connection (later they
// are refused and the engine's defaults stand).
void configureEngine()
{
    static const bool configured = [] {
        // No count of the engine's memory in use is ever read: without it, each of the engine's
        // many small allocations takes no lock and updates no figures.
        if (shortcutOn("no-memstatus"))
            sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        KeepEngineInHeldFolders();
        return true;
    }();
    (void)configured;
}

// The name the engine opens a file by that nothing changes while it is open: a "file:" name of its
// whole path (every character but the unreserved ones and '/' escaped) that says so.
QByteArray immutableFileName(const QString &path)
{
    return "file://" + QFile::encodeName(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/") + "?immutable=1";
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    // Made for every column of every row some callers write: one allocation.
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('"');
    if (name.contains(QLatin1Char('"')))
        quoted += QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    else
        quoted += name;
    quoted += QLatin1Char('"');
    return quoted;
}

// --- Statement -----------------------------------------------------------------------------

StatementCache::Entry *StatementCache::find(const QString &sql)
{
    const auto found = m_kept.find(sql);
    return found == m_kept.end() ? nullptr : &*found;
}

sqlite3_stmt *StatementCache::take(const QString &sql, Place *place)
{
    static const bool keeps = shortcutOn("statement-cache");
    if (!keeps)
        return nullptr;
    Entry *entry = find(sql);
    if (!entry)
        return nullptr;
    Kept &kept = entry->second;
    if (place) {
        *place = {entry, m_clears};
        ++kept.outstanding;
    }
    if (kept.statements.empty())
        return nullptr;
    sqlite3_stmt *statement = kept.statements.back();
    kept.statements.pop_back();
    kept.lastUse = ++m_uses;
    --m_count;
    return statement;
}

void StatementCache::forget(const Place &place)
{
    if (place.entry && place.clears == m_clears)
        --place.entry->second.outstanding;
}

void StatementCache::giveBack(const QString &sql, sqlite3_stmt *statement, const Place &place)
{
    static const bool keeps = shortcutOn("statement-cache");
    if (!keeps) {
        sqlite3_finalize(statement);
        return;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    forget(place);
    if (m_count >= kMaxKept)
        evictLeastUsed();
    Kept &kept = place.entry && place.clears == m_clears ? place.entry->second : m_kept[sql];
    kept.statements.push_back(statement);
    kept.lastUse = ++m_uses;
    ++m_count;
}

void StatementCache::evictLeastUsed()
{
    auto oldest = m_kept.end();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        if (!it->second.statements.empty() && (oldest == m_kept.end() || it->second.lastUse < oldest->second.lastUse))
            oldest = it;
    if (oldest == m_kept.end())
        return;
    for (sqlite3_stmt *statement : oldest->second.statements)
        sqlite3_finalize(statement);
    m_count -= static_cast<int>(oldest->second.statements.size());
    oldest->second.statements.clear();
    // A text whose statement is out stays, so that it comes back to where it was taken from.
    if (oldest->second.outstanding > 0)
        return;
    m_kept.erase(oldest);
}

void StatementCache::clear()
{
    for (auto &kept : m_kept)
        for (sqlite3_stmt *statement : kept.second.statements)
            sqlite3_finalize(statement);
    m_kept.clear();
    m_count = 0;
    ++m_clears;
}

Statement::Statement(const Database &db, const QString &sql, QString *tail, Compiled compiled)
    : m_db(db), m_sql(sql)
{
    prepare(tail, compiled);
}

Statement::~Statement()
{
    const std::shared_ptr<StatementCache> cache = m_cache.lock();
    if (m_stmt && cache && m_keep) {
        cache->giveBack(m_sql, m_stmt, m_place);
        return;
    }
    if (cache)
        cache->forget(m_place);
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::prepare(QString *tail, Compiled compiled)
{
    if (!m_db.isOpen())
        raise(err::NotOpen, QStringLiteral("Object invalid or no longer set."));
    // A text of one statement is taken from the connection's kept ones, and kept after use.
    if (m_db.m_statements) {
        m_cache = m_db.m_statements;
        if (compiled == Compiled::Kept && (m_stmt = m_db.m_statements->take(m_sql, &m_place))) {
            m_keep = true;
            if (tail)
                tail->clear();
            return;
        }
    }
    const QByteArray utf8Sql = m_sql.toUtf8();
    const char *rest = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.handle(), utf8Sql.constData(), static_cast<int>(utf8Sql.size()), &m_stmt,
                                      &rest);
    if (rc != SQLITE_OK) {
        if (m_db.m_statements)
            m_db.m_statements->forget(m_place);
        m_db.raiseLastError(rc, m_sql);
    }
    // Only a text that holds exactly one statement is kept.
    m_keep = true;
    for (const char *c = rest; c && *c; ++c)
        if (!QChar::isSpace(static_cast<unsigned char>(*c))) {
            m_keep = false;
            break;
        }
    if (tail)
        *tail = m_keep ? QString() : QString::fromUtf8(rest);
}

void Statement::bind(const Params &params)
{
    const int wanted = sqlite3_bind_parameter_count(m_stmt);
    if (wanted > static_cast<int>(params.size()))
        raise(err::General + 61, QStringLiteral("Too few parameters. Expected %1.").arg(wanted - params.size()));
    for (int i = 0; i < wanted; ++i)
        bindVariant(m_stmt, i + 1, params[static_cast<size_t>(i)]);
}

bool Statement::step()
{
    // Without its transaction a write would be kept at once, outside the caller's all-or-nothing.
    if (m_db.m_transactionDepth > 0 && m_db.transactionLost() && !sqlite3_stmt_readonly(m_stmt))
        raiseTransactionLost(m_sql);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.raiseLastError(rc, m_sql);
}

// --- SchemaFacts -------------------------------------------------------------------------

void SchemaFacts::moveTo(qint64 schemaVersion, const QString &schemaText)
{
    m_version = schemaVersion;
    auto found = m_bySchema.constFind(schemaText);
    if (found != m_bySchema.constEnd()) {
        m_current = *found;
        return;
    }
    if (m_bySchema.size() >= kMaxSchemas)
        m_bySchema.clear();
    m_current = std::make_shared<Facts>();
    m_bySchema.insert(schemaText, m_current);
}

void SchemaFacts::clear()
{
    m_version = -1;
    m_bySchema.clear();
    m_current = std::make_shared<Facts>();
}

namespace {

// Without it a benchmark finds no facts kept, so every recordset works its own out again.
bool keepsSchemaFacts()
{
    static const bool keeps = shortcutOn("schema-facts");
    return keeps;
}

} // namespace

std::shared_ptr<const RecordsetShape> SchemaFacts::shape(const QString &sql, bool dynaset) const
{
    if (!keepsSchemaFacts())
        return {};
    const auto &shapes = m_current->shapes[dynaset ? 1 : 0];
    const auto found = shapes.find(sql);
    return found == shapes.end() ? nullptr : found->second;
}

void SchemaFacts::keepShape(const QString &sql, bool dynaset, std::shared_ptr<const RecordsetShape> shape)
{
    m_current->shapes[dynaset ? 1 : 0][sql] = std::move(shape);
}

std::shared_ptr<const std::vector<ColumnInfo>> SchemaFacts::columns(const QString &table) const
{
    if (!keepsSchemaFacts())
        return {};
    return m_current->columns.value(table.toLower());
}

void SchemaFacts::keepColumns(const QString &table, std::shared_ptr<const std::vector<ColumnInfo>> columns)
{
    m_current->columns.insert(table.toLower(), std::move(columns));
}

// --- Database ------------------------------------------------------------------------------

std::shared_ptr<Database> Database::open(const QString &path, OpenMode mode)
{
    if (struct stat standing {}; !ChosenStatus(path, standing) || !S_ISREG(standing.st_mode))
        raise(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    std::shared_ptr<Database> db(new Database);
    db->m_readOnly = mode != OpenMode::ReadWrite;
    db->openFile(path, db->m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, mode == OpenMode::Immutable);
    // A file that is no database fails here rather than at the first query.
    sqlite3_stmt *probe = nullptr;
    int rc = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db->m_db));
        db->close();
        // A file beside it the engine had to open and was refused (a journal that is no plain file,
        // or one this account may not read) is what is wrong, not the dataset's format.
        if (const QString refused = TakeRefusedOpen(); !refused.isEmpty())
            raiseCannotOpen(path, refused, message);
        raise(err::General + 49, QStringLiteral("Unrecognized database format '%1'. (%2)").arg(path, message));
    }
    return db;
}

std::shared_ptr<Database> Database::create(const QString &path)
{
    if (QFileInfo::exists(path))
        raise(err::QueryExists, QStringLiteral("Database already exists: '%1'.").arg(path));
    std::shared_ptr<Database> db(new Database);
    db->openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return db;
}

std::shared_ptr<Database> Database::openInMemory()
{
    std::shared_ptr<Database> db(new Database);
    db->openFile(QString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    return db;
}

std::shared_ptr<Database> Database::openBytes(const QByteArray &bytes)
{
    std::shared_ptr<Database> db = openInMemory();
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(static_cast<sqlite3_uint64>(std::max<qsizetype>(bytes.size(), 1))));
    if (!copy)
        raise(err::General + 49, QStringLiteral("Out of memory reading a dataset of %1 bytes.").arg(bytes.size()));
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    const int rc = sqlite3_deserialize(db->m_db, "main", copy, bytes.size(), bytes.size(),
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    sqlite3_stmt *probe = nullptr;
    int step = rc;
    if (rc == SQLITE_OK && (step = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr)) == SQLITE_OK)
        step = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (step != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db->m_db));
        db->close();
        raise(err::General + 49, QStringLiteral("Unrecognized database format. (%1)").arg(message));
    }
    db->m_readOnly = true;
    return db;
}

void Database::openFile(const QString &path, int flags, bool immutable)
{
    configureEngine();
    TakeRefusedOpen(); // nothing refused before this opening is its cause
    const QByteArray name = path.isEmpty() ? QByteArray(":memory:")
                            : immutable    ? immutableFileName(path)
                                           : QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0),
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        if (const QString refused = TakeRefusedOpen(); !refused.isEmpty())
            raiseCannotOpen(path, refused, message);
        raise(err::General + 44, QStringLiteral("'%1' is not a valid path. (%2)").arg(path, message));
    }
    TakeRefusedOpen(); // one refusal the engine got over (a read-only file opened for reading) is none
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    sqlite3_extended_result_codes(m_db, 1);
    // Another connection writing waits a little before the dataset reports itself locked.
    sqlite3_busy_timeout(m_db, 2000);
    // Every nested transaction is a savepoint whose journal, like a temporary table, would
    // otherwise go to a file of its own: kept in memory, a write of many small savepoints
    // (one per record the import adds) does no file writes until the commit.
    sqlite3_exec(m_db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    registerJetFunctions(m_db);
    m_statements = std::make_shared<StatementCache>(m_db);
    m_schema = std::make_shared<SchemaFacts>();
}

void Database::compactFile(const QString &path, const QString &target)
{
    auto db = open(path);
    if (target.isEmpty())
        db->compact();
    else
        db->compactInto(target);
    db->close();
}

Database::~Database() { close(); }

void Database::close()
{
    if (!m_db)
        return;
    // Kept statements go now; those still held by recordsets are finalised by their owners
    // (close lazily if any).
    if (m_statements)
        m_statements->clear();
    m_statements.reset();
    m_schema.reset();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_transactionDepth = 0;
}

sqlite3 *Database::handle() const { return m_db; }

void Database::raiseLastError(int rc, const QString &sql) const
{
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    const int primary = rc & 0xff;
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        raise(err::DuplicateKey,
              QStringLiteral("The changes you requested to the table were not successful because they would "
                             "create duplicate values in the index, primary key, or relationship. (%1)")
                  .arg(message));
    case SQLITE_CONSTRAINT_NOTNULL:
        raise(err::NullNotAllowed, QStringLiteral("The field '%1' cannot contain a Null value.").arg(nameAfterColon(message)));
    default:
        break;
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        raise(err::TableLocked, QStringLiteral("The table is locked by another user or process. (%1)").arg(message));
    // The statement that met a full disk, a failing disk or a file that could not be opened is of no
    // use to the user: the dataset's file and the system's reason are.
    const QString dataset = m_path.isEmpty() ? QStringLiteral("the dataset") : ShownHeldPaths(m_path);
    const bool ofAFile = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR;
    const int systemError = ofAFile ? sqlite3_system_errno(m_db) : 0;
    const QString refused = ofAFile ? TakeRefusedOpen() : QString();
    // A journal that cannot be made on a disk out of room for another file (its inodes used up) is
    // a full disk too.
    if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
        raise(err::DiskFull, QStringLiteral("The disk holding '%1' is full (%2)")
                                 .arg(dataset, QString::fromLocal8Bit(std::strerror(systemError ? systemError : ENOSPC))));
    if (ofAFile) {
        const QString reason = systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : message;
        if (!refused.isEmpty())
            raise(err::CannotOpen, QStringLiteral("A file of the dataset '%1' cannot be opened: %2. (%3)")
                                       .arg(dataset, refused, message));
        if (primary == SQLITE_CANTOPEN)
            raise(err::CannotOpen, QStringLiteral("A file of the dataset '%1' cannot be opened (%2)").arg(dataset, reason));
        raise(err::DiskError, QStringLiteral("The dataset '%1' could not be %2 (%3)").arg(dataset, failedAccess(rc), reason));
    }
    // Bytes the engine cannot read as its own (a disk that gave back other bytes than it was given):
    // the statement that met them says nothing of which file holds them.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        raise(err::General + 49, QStringLiteral("The dataset '%1' is damaged (%2)").arg(dataset, message));
    if (primary == SQLITE_READONLY)
        raise(err::NotUpdatable, QStringLiteral("Cannot update. Database or object is read-only."));
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such view")))
        raise(err::NoSuchTable,
              QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it exists "
                             "and that its name is spelled correctly.")
                  .arg(nameAfterColon(message)));
    if (message.startsWith(QLatin1String("no such column")))
        raise(err::General + 61, QStringLiteral("Too few parameters. Unknown field '%1'.").arg(nameAfterColon(message)));
    if (primary == SQLITE_ERROR && message.contains(QLatin1String("syntax error")))
        raise(err::SyntaxError, QStringLiteral("Syntax error in query expression '%1'. (%2)").arg(sql, message));
    raise(err::General, QStringLiteral("%1 (in '%2')").arg(message, sql));
}

long Database::execute(const QString &sql, const Params &params)
{
    QString rest = sql;
    long changed = 0;
    while (!rest.trimmed().isEmpty()) {
        QString tail;
        Statement stmt(*this, rest, &tail);
        if (!stmt.isEmpty()) {
            stmt.bind(params);
            while (stmt.step()) {
            }
            changed = sqlite3_changes(m_db);
        }
        rest = tail;
    }
    m_recordsAffected = changed;
    return changed;
}

qint64 Database::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

vb::Variant Database::scalar(const QString &sql, const Params &params)
{
    Statement stmt(*this, sql);
    stmt.bind(params);
    if (!stmt.step())
        return vb::Variant::null();
    const char *decl = sqlite3_column_decltype(stmt.get(), 0);
    return readColumn(stmt.get(), 0, kindFromDeclaredType(decl));
}

Database::ChangeStamp Database::changeStamp()
{
    auto pragma = [this](const char *sql) {
        Statement stmt(*this, QString::fromLatin1(sql));
        return stmt.step() ? sqlite3_column_int64(stmt.get(), 0) : -1;
    };
    ChangeStamp stamp;
    stamp.dataVersion = pragma("PRAGMA main.data_version"); // raises when the dataset is closed
    stamp.changes = sqlite3_total_changes64(handle());
    stamp.schemaVersion = pragma("PRAGMA main.schema_version");
    stamp.tempSchemaVersion = pragma("PRAGMA temp.schema_version");
    return stamp;
}

bool Database::inTransaction() const { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

bool Database::transactionLost() const { return m_transactionDepth > 0 && m_db != nullptr && !inTransaction(); }

QueryDef Database::createQueryDef(const QString &name, const QString &sql)
{
    if (name.isEmpty())
        return QueryDef(shared_from_this(), QString(), sql);
    if (tableExists(name))
        raise(err::QueryExists, QStringLiteral("Object '%1' already exists.").arg(name));
    execute(QStringLiteral("CREATE VIEW %1 AS %2").arg(quoteIdentifier(name), sql));
    return QueryDef(shared_from_this(), name, sql);
}

QueryDef Database::queryDef(const QString &name)
{
    const vb::Variant sql = scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"), {name});
    if (sql.isNull())
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    // The stored text is "CREATE VIEW name AS select"; callers want the select.
    static const QRegularExpression head(QStringLiteral(R"(^\s*CREATE\s+VIEW\s+(?:"(?:[^"]|"")*"|\S+)\s+AS\s+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = sql.toString();
    text.remove(head);
    return QueryDef(shared_from_this(), name, text);
}

void Database::deleteQueryDef(const QString &name)
{
    if (!queryDefExists(name))
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    execute(QStringLiteral("DROP VIEW %1").arg(quoteIdentifier(name)));
}

bool Database::queryDefExists(const QString &name)
{
    return objectIsView(name).value_or(false);
}

bool Database::tableExists(const QString &table) { return objectIsView(table).has_value(); }

bool Database::fieldExists(const QString &table, const QString &field)
{
    if (const auto cols = columnsOf(table))
        for (const ColumnInfo &info : *cols)
            if (info.name.compare(field, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList Database::tableNames()
{
    QStringList names;
    Statement stmt(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"));
    while (stmt.step())
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
    return names;
}

SchemaFacts &Database::schemaFacts()
{
    Statement version(*this, QStringLiteral("PRAGMA main.schema_version"));
    const qint64 now = version.step() ? sqlite3_column_int64(version.get(), 0) : -1;
    if (!m_schema->isAt(now)) {
        // Running a statement over the schema also makes the connection read it again: a change
        // by another connection is otherwise unknown to the statements compiled next.
        Statement schema(*this, QStringLiteral(
            "SELECT group_concat(type || char(31) || name || char(31) || coalesce(sql, ''), char(30)) "
            "FROM (SELECT type, name, sql FROM sqlite_master ORDER BY type, name)"));
        const QString text = schema.step() ? readColumn(schema.get(), 0, ColumnKind::Memo).toString() : QString();
        m_schema->moveTo(now, text);
    }
    return *m_schema;
}

std::optional<bool> Database::objectIsView(const QString &name)
{
    // NOCASE folds ASCII letters only, as the engine compares names.
    Statement stmt(*this, QStringLiteral("SELECT type = 'view' FROM sqlite_master WHERE type IN ('table', 'view') "
                                         "AND name = ? COLLATE NOCASE"));
    stmt.bind({name});
    if (!stmt.step())
        return std::nullopt;
    return sqlite3_column_int(stmt.get(), 0) != 0;
}

std::shared_ptr<const std::vector<ColumnInfo>> Database::columnsOf(const QString &table)
{
    SchemaFacts &facts = schemaFacts();
    if (auto kept = facts.columns(table))
        return kept;
    auto result = std::make_shared<std::vector<ColumnInfo>>();
    Statement stmt(*this, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
    stmt.bind({table});
    while (stmt.step()) {
        ColumnInfo info;
        info.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
        info.declaredType = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1)));
        info.kind = kindFromDeclaredType(info.declaredType);
        info.size = sizeFromDeclaredType(info.declaredType);
        info.notNull = sqlite3_column_int(stmt.get(), 2) != 0;
        info.primaryKey = sqlite3_column_int(stmt.get(), 4) != 0;
        if (sqlite3_column_type(stmt.get(), 3) != SQLITE_NULL) {
            // The default is stored as SQL text; let the engine evaluate it.
            const QString expr = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 3)));
            Statement eval(*this, QStringLiteral("SELECT ") + expr);
            if (eval.step())
                info.defaultValue = coerceToKind(readColumn(eval.get(), 0, ColumnKind::Unknown), info.kind);
        } else {
            info.defaultValue = vb::Variant::null();
        }
        result->push_back(std::move(info));
    }
    if (result->empty())
        return nullptr;
    facts.keepColumns(table, result);
    return result;
}

std::vector<ColumnInfo> Database::columns(const QString &table)
{
    if (const auto cols = columnsOf(table))
        return *cols;
    raise(err::NoSuchTable,
          QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it exists "
                         "and that its name is spelled correctly.")
              .arg(table));
}

ColumnInfo Database::column(const QString &table, const QString &field)
{
    for (ColumnInfo &info : columns(table))
        if (info.name.compare(field, Qt::CaseInsensitive) == 0)
            return info;
    raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

namespace {

// A savepoint's statement by its level: nested transactions open and close many times a run,
// at a few levels.
const QString &levelText(bool release, int depth)
{
    static thread_local std::vector<QString> texts[2];
    std::vector<QString> &byDepth = texts[release ? 1 : 0];
    while (static_cast<int>(byDepth.size()) <= depth)
        byDepth.push_back(QStringLiteral("%1 dao_level_%2")
                              .arg(release ? QStringLiteral("RELEASE") : QStringLiteral("SAVEPOINT"))
                              .arg(byDepth.size()));
    return byDepth[static_cast<size_t>(depth)];
}

} // namespace

void Database::beginTrans()
{
    // A savepoint with no transaction around it would begin one of its own, outside the caller's.
    if (transactionLost())
        raiseTransactionLost(QStringLiteral("SAVEPOINT"));
    if (m_transactionDepth == 0) {
        ++m_transactionMarks;
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        execute(levelText(false, m_transactionDepth));
    }
    ++m_transactionDepth;
}

void Database::commitTrans()
{
    if (m_transactionDepth == 0)
        raise(err::TransactionNotOpen, QStringLiteral("Commit or Rollback without BeginTrans."));
    if (transactionLost())
        raiseTransactionLost(QStringLiteral("COMMIT"));
    if (m_transactionDepth == 1) {
        ++m_transactionMarks;
        execute(QStringLiteral("COMMIT"));
    } else {
        execute(levelText(true, m_transactionDepth - 1));
    }
    --m_transactionDepth;
}

void Database::rollback()
{
    if (m_transactionDepth == 0)
        raise(err::TransactionNotOpen, QStringLiteral("Commit or Rollback without BeginTrans."));
    --m_transactionDepth;
    ++m_transactionMarks;
    // A change of the tables undone here may leave the schema version where it was.
    m_schema->clear();
    // The engine ends the transaction itself on some failures ("database or disk is full"): then
    // nothing is left to undo, and a ROLLBACK would only fail and hide the error that ended it.
    if (!inTransaction())
        return;
    if (m_transactionDepth == 0) {
        execute(QStringLiteral("ROLLBACK"));
    } else {
        execute(QStringLiteral("ROLLBACK TO dao_level_%1").arg(m_transactionDepth));
        execute(QStringLiteral("RELEASE dao_level_%1").arg(m_transactionDepth));
    }
}

void Database::releaseCachedPages()
{
    if (m_db)
        sqlite3_db_release_memory(m_db);
}

void Database::setPageCacheKb(int kb)
{
    if (!m_db)
        return;
    const QByteArray pragma = "PRAGMA cache_size = -" + QByteArray::number(kb);
    sqlite3_exec(m_db, pragma.constData(), nullptr, nullptr, nullptr);
}

namespace {
// The engine's own default page cache (SQLITE_DEFAULT_CACHE_SIZE, in KiB).
constexpr int kDefaultPageCacheKb = 2000;
} // namespace

int WritePageCache::writeKb()
{
    static const bool raised = shortcutOn("write-page-cache");
    return raised ? 16384 : kDefaultPageCacheKb;
}

WritePageCache::WritePageCache(Database &db) : m_db(db.weak_from_this())
{
    db.setPageCacheKb(writeKb());
}

WritePageCache::~WritePageCache()
{
    if (const std::shared_ptr<Database> db = m_db.lock()) {
        db->setPageCacheKb(kDefaultPageCacheKb);
        db->releaseCachedPages();
    }
}

void Database::compact()
{
    if (m_transactionDepth > 0)
        raise(err::InvalidOperation, QStringLiteral("Invalid operation."));
    execute(QStringLiteral("VACUUM"));
}

void Database::compactInto(const QString &target)
{
    if (QFileInfo::exists(target))
        raise(err::QueryExists, QStringLiteral("Database already exists: '%1'.").arg(target));
    try {
        execute(QStringLiteral("VACUUM INTO ?"), {QFileInfo(target).absoluteFilePath()});
    } catch (const vb::VbError &error) {
        // The disk that is full is the target's, not this dataset's.
        if (error.number() != err::DiskFull)
            throw;
        raise(err::DiskFull, QStringLiteral("The disk holding '%1' is full (%2)")
                                 .arg(QFileInfo(target).absoluteFilePath(), QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }
}

Recordset Database::openRecordset(const QString &sqlOrTable, RecordsetType type, const Params &params)
{
    return Recordset::openOn(shared_from_this(), sqlOrTable, type, params);
}

} // namespace dao
