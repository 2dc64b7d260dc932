#pragma once

#include <QString>
#include <cstdint>
#include <variant>

namespace vb {

// The value kinds a Variant can hold; the numbers are the language's own type codes.
enum class VarType {
    Empty = 0,
    Null = 1,
    Integer = 2,  // 16-bit
    Long = 3,     // 32-bit
    Double = 5,
    Currency = 6, // 64-bit, scaled by 10,000
    Date = 7,     // day number from 30/12/1899, time as the fraction
    String = 8,
    Boolean = 11, // True is -1
};

// Tagged wrapper types so that the constructors say what is meant.
struct Currency {
    std::int64_t scaled = 0; // value * 10,000
    static Currency fromDouble(double value);
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }
    bool operator==(const Currency &) const = default;
};

struct Date {
    double serial = 0; // days from 30/12/1899
    bool operator==(const Date &) const = default;
};

struct NullTag {
    bool operator==(const NullTag &) const = default;
};

// A value that can be Empty, Null or one typed value, with the coercions the program relies on.
// Coercions of Empty give 0 or ""; of Null they raise error 94 ("Invalid use of Null").
class Variant {
public:
    Variant() = default; // Empty
    Variant(bool value) : m_value(value) {}
    Variant(std::int16_t value) : m_value(value) {}
    Variant(std::int32_t value) : m_value(value) {}
    Variant(double value) : m_value(value) {}
    Variant(Currency value) : m_value(value) {}
    Variant(Date value) : m_value(value) {}
    Variant(const QString &value) : m_value(value) {}
    Variant(const char *value) : m_value(QString::fromUtf8(value)) {}
    Variant(NullTag) : m_value(NullTag{}) {}

    static Variant null() { return Variant(NullTag{}); }

    // Inline: asked of nearly every value the program reads or writes.
    VarType type() const
    {
        switch (m_value.index()) {
        case 0: return VarType::Empty;
        case 1: return VarType::Null;
        case 2: return VarType::Boolean;
        case 3: return VarType::Integer;
        case 4: return VarType::Long;
        case 5: return VarType::Double;
        case 6: return VarType::Currency;
        case 7: return VarType::Date;
        default: return VarType::String;
        }
    }
    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNull() const { return std::holds_alternative<NullTag>(m_value); }
    bool isNumeric() const; // Integer, Long, Double, Currency, Boolean (and Empty, as the language does)
    bool isString() const { return std::holds_alternative<QString>(m_value); }

    // Coercions. toLong/toInt round halves to even, as CLng/CInt do.
    double toDouble() const;
    std::int32_t toLong() const;
    std::int16_t toInt() const;
    bool toBool() const;
    QString toString() const; // numbers as the language prints them, dates as dd/mm/yyyy
    Date toDate() const;
    Currency toCurrency() const;

    // Typed access without coercion; the caller must have checked type().
    const QString &stringValue() const { return std::get<QString>(m_value); }

    bool operator==(const Variant &other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, NullTag, bool, std::int16_t, std::int32_t, double, Currency, Date,
                 QString>
        m_value;
};

} // namespace vb
