#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Reading and writing numbers the way the input boxes show them: numbers typed with thousands
// separators, a sign or a pound sign are numeric; display patterns such as "#,##0.00##" round
// halves away from zero on the decimal digits (so 1.005 shows as 1.01).
namespace controls::numtext {

// The text read as a number, when it is numeric at all (blank is not numeric).
std::optional<double> parse(const QString &text);
inline bool isNumeric(const QString &text) { return parse(text).has_value(); }
inline bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// Amount in currency precision: ten-thousandths, halves to even.
std::int64_t toCurrency(double value);

// Formats with a pattern made of an optional literal head, "#", "0" and "," digits, an optional
// "." with "0" (always shown) and "#" (shown when not zero) decimals, and an optional literal tail.
QString format(double value, const QString &pattern);
QString formatCurrency(std::int64_t scaled, const QString &pattern);

// A number as text without a pattern (0.01 gives "0.01", -1 gives "-1"); Single values keep
// seven significant digits.
QString plain(double value);
QString plainSingle(float value);

} // namespace controls::numtext
