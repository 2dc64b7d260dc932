/*
 * Answers small lookups on stock codes, livestock-type counters, operators and the not-recorded
 * customer, all through the program's shared objects. The stock-code and counter lookups throw a
 * VbError inside their own try block when the data is not as expected, so bad data and a failed
 * query end in the same fatal message. The operator list and the not-recorded lookup have no
 * handler, and an error there reaches the caller. The counter lookup also rewrites the counters
 * held in g, which other code then reads from there.
 */
#include "herd/ReferenceCodes.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {
using vey::access::g;
} // namespace

std::int32_t LookUpDSFixed(const QString &code)
{
    try {
        // Asked per sale weight and usage row: two rows at most tell one from several.
        dao::RowReader rows(*g().DBDll, QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSFixed = ?"), {code});
        const bool one = rows.next();
        const std::int32_t id = one ? rows.value(0).toLong() : 0;
        // The second next() runs only when there was a first row, and a second row makes the code
        // ambiguous, so none and several raise the same error. The id is read before this line
        // because next() moves off the first row.
        if (!one || rows.next())
            throw vb::VbError(44320, QStringLiteral("LookUpDSFixed"),
                              QStringLiteral("No or Multiple ID Nos returned for Type '") + code + QLatin1Char('\''));
        return id;
    } catch (const vb::VbError &e) {
        app::ShowFatalDBError(e.number(), QString(), e.source(), e.description());
    }
}

std::int32_t GetNoLSTypes(const QString &familyLetter, bool refreshOnly)
{
    // The counters in the order of the crosstab columns they come from.
    struct Counter {
        char letter;
        std::int16_t vey::Declarations::*member;
    };
    // The refresh loop and the final lookup share this table. A letter added here also needs a row
    // of type 'L' in LDTypes, or each call fails in the refresh.
    static const Counter counters[] = {
        {'A', &vey::Declarations::g_intNoATypes}, {'B', &vey::Declarations::g_intNoBTypes},
        {'D', &vey::Declarations::g_intNoDTypes}, {'F', &vey::Declarations::g_intNoFTypes},
        {'G', &vey::Declarations::g_intNoGTypes}, {'O', &vey::Declarations::g_intNoOTypes},
        {'P', &vey::Declarations::g_intNoPTypes}, {'S', &vey::Declarations::g_intNoSTypes},
        {'V', &vey::Declarations::g_intNoVTypes}, {'M', &vey::Declarations::g_intNoMTypes},
    };
    try {
        vey::Declarations &gl = g();
        // The crosstab of LDSNoUsed per family letter: one summed row per letter; a letter with
        // no livestock row is a missing column, as in the pivot.
        dao::Recordset rs = gl.DBDll->openRecordset(
            QStringLiteral("SELECT UPPER(LDSCode) AS Code, SUM(LDSNoUsed) AS Used FROM LDTypes "
                           "WHERE LDSType = 'L' GROUP BY UPPER(LDSCode)"),
            dao::RecordsetType::Snapshot);
        if (rs.eof())
            throw vb::VbError(dao::err::NoCurrentRecord, QStringLiteral("GetNoLSTypes"), QStringLiteral("No current record."));
        for (const Counter &counter : counters) {
            // A missing letter stops the refresh part-way: the counters before it in the table
            // already hold their new values by then.
            if (!rs.findFirst(QStringLiteral("Code = ?"), {QString(QLatin1Char(counter.letter))}))
                throw vb::VbError(dao::err::ItemNotFound, QStringLiteral("GetNoLSTypes"),
                                  QStringLiteral("Item not found in this collection."));
            gl.*counter.member = static_cast<std::int16_t>(rs.value(1).toLong());
        }
        rs.close();
        if (refreshOnly)
            return -1;
        // The commas go so that a comma cannot pass as a family letter. The size test is needed
        // because contains() is true for an empty text and also for several neighbouring letters.
        const QString valid = QString(gl.g_cnstValidLSTypes).remove(QLatin1Char(','));
        if (familyLetter.size() != 1 || !valid.contains(familyLetter))
            throw vb::VbError(25301, QStringLiteral("GetNoLSTypes"), familyLetter + QStringLiteral(" is an invalid LS Code)"));
        for (const Counter &counter : counters)
            if (familyLetter.at(0) == QLatin1Char(counter.letter))
                return gl.*counter.member;
        return 0;
    } catch (const vb::VbError &e) {
        app::ShowFatalDBError(e.number(), QString(), e.source(), e.description());
    }
}

dao::Recordset OpenOperatorList(const QString &sortExpression, std::int32_t &operatorId)
{
    // Only a column name is accepted as the sort expression (every caller passes "NAID").
    if (!g().DBDll->fieldExists(QStringLiteral("Customers"), sortExpression))
        throw vb::VbError(dao::err::ItemNotFound, QStringLiteral("OpenOperatorList"),
                          QStringLiteral("Item not found in this collection."));
    // A bound parameter cannot name a column, so the checked name is put into the SQL text itself.
    // Rows that match the second NARecType pattern sort as 0, ahead of the others as 1, and the
    // column orders the rows within each group. With operatorId 0 or below the second condition
    // adds no row.
    return g().DBDll->openRecordset(
        QStringLiteral("SELECT NAID, NABusName FROM Customers WHERE JETLIKE(NARecType, '*[O]*') OR "
                       "(? > 0 AND NAID = ?) ORDER BY iif(JETLIKE(NARecType, '*[^]*'), 0, 1), [%1]")
            .arg(sortExpression),
        dao::RecordsetType::Snapshot, {operatorId, operatorId});
}

std::int32_t GetNotRecordedNAID(bool create)
{
    return vey::program().pf->GetNOTRECORDEDNAID(create);
}

} // namespace herd
