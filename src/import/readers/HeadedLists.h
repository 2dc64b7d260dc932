#pragma once

// What the lists whose heading line names their columns and whose fields are cut at every comma,
// unquoted, share (the generic animal list, the pedigree CSV, the tag bucket EID list): how many
// fields the heading names, and why a line of them cannot be read as its heading names it.

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace import::readers {

// The fields a heading line names: up to its last heading that is not empty. Empty headings past
// it are a spreadsheet's padding, as the empty fields past a data line's last value are.
qsizetype namedFields(const QStringList &headings);

// Why a line cannot be read for a quoted field, naming the first: a field that begins or ends
// with a quote would be read with its quote, and a comma it quotes would cut it. Where every
// field that holds anything is quoted, the list was saved with every cell quoted, and the reason
// says so. Nothing where no field is quoted. lineNumber counts from 1.
std::optional<QString> quotedFieldProblem(const QStringList &fields, qsizetype lineNumber);

// "Line 4 has 6 fields, its header line names 5." for a line of more fields than its heading names
// (cells: its counted fields, padding dropped), the number a decimal comma cut named before the
// full stop where one reads the line at the heading's count (": 850,5 reads as a number cut at a
// decimal comma").
QString tooManyFields(qsizetype lineNumber, const CsvFieldViews &cells, const ColumnRules &rules, const KindFields &kind);

} // namespace import::readers
