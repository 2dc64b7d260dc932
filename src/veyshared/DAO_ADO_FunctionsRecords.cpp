// The DAOFuncs members that work on one recordset.
#include "veyshared/DAO_ADO_Functions.h"

#include "dao/Recordset.h"
#include "vb/DateFunctions.h"

namespace vey {

namespace {
// The fillers are static because a reference to them is handed out. An Unknown column is filled as
// text, and a kind not named here gets 0.
const vb::Variant &fillerFor(dao::ColumnKind kind)
{
    static const vb::Variant noText{QString()};
    static const vb::Variant no{false};
    static const vb::Variant absentDate{vb::kAbsentDate};
    static const vb::Variant zero{std::int32_t{0}};
    switch (kind) {
    case dao::ColumnKind::Text:
    case dao::ColumnKind::Memo:
    case dao::ColumnKind::Unknown:
        return noText;
    case dao::ColumnKind::YesNo:
        return no;
    case dao::ColumnKind::Date:
    case dao::ColumnKind::DateTime:
        return absentDate;
    default:
        return zero;
    }
}
} // namespace

void DAO_ADO_Functions::NoNullRecordLine(dao::Recordset &rs) const
{
    rs.fillNothing(fillerFor);
}

bool DAO_ADO_Functions::RSExistsNew(const dao::Recordset &rs) const
{
    return rs.isOpen();
}

bool DAO_ADO_Functions::ADORecordsExistNew(const dao::Recordset &rs) const
{
    return rs.isOpen() && rs.recordCount() > 0;
}

bool DAO_ADO_Functions::AlignDAORS(dao::Recordset &rs, const vb::Variant &value, const QString &column) const
{
    // A recordset is aligned on one column over and over (an item per event of an import).
    thread_local QString lastColumn;
    thread_local QString criteria;
    // The criteria are kept per thread and rebuilt when the column changes. The empty test makes
    // the first call build them even for an empty column name, which would equal the initial
    // lastColumn.
    if (criteria.isEmpty() || column != lastColumn) {
        lastColumn = column;
        criteria = dao::quoteIdentifier(column) + QStringLiteral(" = ?");
    }
    return rs.findFirst(criteria, {value});
}

bool DAO_ADO_Functions::AlignADORS(dao::Recordset &list, const QString &value, const QString &field) const
{
    if (list.recordCount() == 0)
        return false;
    // -1 marks a list that stood on no row and so has no position to restore; a failed search
    // leaves it past its last row.
    const long before = list.eof() || list.bof() ? -1 : list.bookmark();
    // The search starts at the first row, not the current one, so of several equal rows the first
    // is found. Case counts in the comparison.
    for (list.moveFirst(); !list.eof(); list.moveNext()) {
        if (list.value(field).toString() == value)
            return true;
    }
    if (before >= 0)
        list.setBookmark(before);
    return false;
}

} // namespace vey
