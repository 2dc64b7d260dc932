#pragma once

#include <QString>

class QComboBox;

namespace dao {
class Recordset;
}

// The list checks of the parameter dialog: whether a combo's text is a row of its recordset (and
// putting the recordset on that row), and whether a list has rows.
namespace controls::align {

// True when a row's field equals the text (trimmed, ignoring case, as the dataset compares
// text), or with partial matches the text as a pattern (* any run, ? one character, # one digit,
// [..] one of); the recordset then stands on the first such row. On False it stays where it was.
bool alignRecordset(dao::Recordset *rs, const QString &text, const QString &field, bool partial = false);

// True when the recordset is set and holds at least one row.
bool recordsExist(const dao::Recordset *rs);

} // namespace controls::align
