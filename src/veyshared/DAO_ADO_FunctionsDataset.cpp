// The DAOFuncs members: schema look-ups on the open dataset and closing its connection.
#include "veyshared/DAO_ADO_Functions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

#include <QRegularExpression>

namespace vey {

namespace {
// A database passed in is used as it is, so its caller answers for its being open. Only the
// fallback to the program's dataset is checked, and the error raised then carries the calling
// procedure's name.
dao::Database &datasetOr(dao::Database *db, const Declarations &g, const char *procedure)
{
    if (db)
        return *db;
    if (!g.DBDll || !g.DBDll->isOpen())
        vb::raiseObjectNotSet(QString::fromLatin1(procedure));
    return *g.DBDll;
}
} // namespace

bool DAO_ADO_Functions::TempTableExists(const QString &table, dao::Database *db) const
{
    return datasetOr(db, g(), "TempTableExists").tableExists(table);
}

bool DAO_ADO_Functions::DBTempTableExists(const QString &table, dao::Database *db) const
{
    return TempTableExists(table, db);
}

bool DAO_ADO_Functions::DBFieldExists(const QString &column, const QString &table) const
{
    return datasetOr(nullptr, g(), "DBFieldExists").fieldExists(table, column);
}

void DAO_ADO_Functions::DBDeleteTempQuery(const QString &name) const
{
    dao::Database &db = datasetOr(nullptr, g(), "DBDeleteTempQuery");
    if (db.queryDefExists(name))
        db.deleteQueryDef(name);
}

bool DAO_ADO_Functions::AddRangeToQueryNew(bool checkOnly, const QString &range, QString &sql, const QString &column,
                                           std::vector<vb::Variant> *params) const
{
    // The operator comes from a fixed set and the numbers are bound, so no text of the range
    // itself ever reaches the statement.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:(\d+)\s*(?:-\s*(\d+))?|(<>|<=|>=|<|>|=)\s*(\d+))\s*$)"));
    // Groups 1 and 2 hold a number and the end of its range, groups 3 and 4 an operator and its
    // number. Signs and decimal points do not match, so "-5" and "1.5" are refused.
    const QRegularExpressionMatch match = pattern.match(range);
    if (checkOnly)
        return match.hasMatch();
    // A null params leaves the numbers nowhere to go, so it raises the same error as a bad range.
    if (!match.hasMatch() || !params)
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("AddRangeToQueryNew"), QStringLiteral("Invalid range: ") + range);
    const auto number = [&](int group) {
        // 2147483647 is still bound as a whole number; 2147483648 would overflow the cast and is
        // bound as a double.
        const double value = match.captured(group).toDouble(); // a number beyond a Long still compares right
        return value <= 2147483647.0 ? vb::Variant(static_cast<std::int32_t>(value)) : vb::Variant(value);
    };
    // Each branch pushes its numbers in the order of its question marks: "5-9" appends BETWEEN ?
    // AND ? with 5 and 9. Only the bare condition is added, so the caller puts any WHERE or AND
    // before it.
    if (!match.captured(3).isEmpty()) {
        params->push_back(number(4));
        sql += QStringLiteral("   ") + column + QLatin1Char(' ') + match.captured(3) + QStringLiteral(" ? ");
    } else if (!match.captured(2).isEmpty()) {
        params->push_back(number(1));
        params->push_back(number(2));
        sql += QStringLiteral("   ") + column + QStringLiteral(" BETWEEN ? AND ? ");
    } else {
        params->push_back(number(1));
        sql += QStringLiteral("   ") + column + QStringLiteral(" = ? ");
    }
    return true;
}

void DAO_ADO_Functions::CloseCurrentConnection(std::shared_ptr<dao::Database> &connection) const
{
    // Whoever else shares this connection finds it closed too; the reset empties only the variable
    // passed in.
    if (connection && connection->isOpen())
        connection->close();
    connection.reset();
}

} // namespace vey
