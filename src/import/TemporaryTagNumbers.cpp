/*
 * Finds the next free number for a tag prefix by reading the suffixes of the matching ear tags and
 * taking the highest in code.
 */
#include "import/TemporaryTagNumbers.h"

#include "dao/Database.h"
#include "dao/Recordset.h"

#include <algorithm>
#include <limits>

namespace import {

namespace {

// Accepts the characters 0 to 9 alone, so a sign or blank fails; an empty text fails too, which
// passes over a tag equal to the bare prefix.
bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::int64_t nextTemporaryTagNumber(dao::Database &db, const QString &prefix)
{
    std::int64_t highest = 0;
    // SQL substr counts from 1: for "GALLAGHER", 9 characters long, the suffix starts at 10.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT substr(LSEarTag, ?) AS Suffix FROM Livestock WHERE upper(substr(LSEarTag, 1, ?)) = ?"),
        dao::RecordsetType::Snapshot,
        {static_cast<std::int32_t>(prefix.size() + 1), static_cast<std::int32_t>(prefix.size()), prefix.toUpper()});
    for (; !rs.eof(); rs.moveNext()) {
        const QString suffix = rs.value(0).toString();
        if (!allDigits(suffix))
            continue;
        bool ok = false;
        const std::int64_t value = suffix.toLongLong(&ok);
        // The largest 64-bit value is left out as well, so that highest + 1 cannot overflow.
        if (ok && value < std::numeric_limits<std::int64_t>::max())
            highest = std::max(highest, value);
    }
    rs.close();
    return highest + 1;
}

} // namespace import
