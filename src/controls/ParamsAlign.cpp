/*
 * Walks a recordset from its first row to find one whose field matches a text, and leaves it
 * standing on that row. The row position is the state shared with the caller: a match moves it,
 * and a search without one puts the old position back.
 */
#include "controls/ParamsAlign.h"

#include "dao/Recordset.h"
#include "vb/Like.h"

namespace controls::align {

bool alignRecordset(dao::Recordset *rs, const QString &text, const QString &field, bool partial)
{
    if (!rs || !rs->isOpen() || rs->recordCount() == 0 || !rs->hasField(field))
        return false;
    const QString wanted = text.trimmed();
    const long start = rs->absolutePosition();
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const vb::Variant value = rs->value(field);
        // A null field matches nothing, not even an empty text.
        if (value.isNull())
            continue;
        const QString item = value.toString().trimmed();
        if (partial ? vb::JetLike(item, wanted) : item.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (start >= 0)
        rs->setAbsolutePosition(start);
    return false;
}

bool recordsExist(const dao::Recordset *rs) { return rs && rs->isOpen() && rs->recordCount() > 0; }

} // namespace controls::align
