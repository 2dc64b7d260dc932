#pragma once

// How the events file's cells read as numbers: "." decimals, whatever the system's settings.

#include "import/readers/FieldRanges.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>

namespace import::readers {

// The cell's value when it reads as a (finite) number; an empty cell does not, nor one holding a
// comma (a decimal comma or a thousands separator).
std::optional<double> numberOf(const QString &cell);
inline bool isNumber(const QString &cell) { return numberOf(cell).has_value(); }

// The cell as a Long (halves to even); nothing when it is no number or does not fit.
std::optional<std::int32_t> longOf(const QString &cell);

// The cell as a whole number for comparisons; 0 when it is no number.
std::int64_t wholeOrZero(const QString &cell);

// Why a measure's value rejects its line: "SCORE is not a number from 0 to 10".
inline QString outOfRange(const QString &heading, const NumberRange &range)
{
    return heading + QStringLiteral(" is not a number ") + range.text();
}

// The animal's line number as the file's keys carry it: filled on the left with "0" to six
// characters, of a longer one its last six.
QString sixCharacterLineNumber(const QString &lineNo);

} // namespace import::readers
