#pragma once

#include <QString>
#include <optional>

namespace vey {

// A condition on a number as the program's range texts write it: an operator (">=", "=>", "<=",
// "=<", "<>", "<", ">", "=" or none for "=") and a bound, blanks allowed around both: ">=1",
// "> 1", "= 1", "<3", "2.5". The lactation ranges of the herd reports and the shared library's
// range test read the same texts, so both use this one reader.
class ValueRange {
public:
    // No range for a text it cannot read.
    static std::optional<ValueRange> parse(const QString &text);
    bool contains(double value) const;

private:
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    Op m_op = Op::Equal;
    double m_bound = 0;
};

} // namespace vey
