#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vb {

// The runtime error of the language: a number, the source text (the call chain, see
// chainSource) and a description. Thrown by value, caught by reference.
class VbError : public std::exception {
public:
    VbError(long number, QString source, QString description);

    long number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // Re-raise helpers for the error-source chain:
    //   "<3>" + module + ": " + procedure + "|" + previous source  (module form)
    //   "<3> " + procedure + "|" + previous source                   (no module)
    VbError chained(const QString &module, const QString &procedure) const;
    VbError chained(const QString &procedure) const;
    // The settings store's form: the source is "<3>" + module + ": " + procedure and the previous
    // source and description move into the description.
    VbError chainedIntoDescription(const QString &module, const QString &procedure) const;

private:
    long m_number;
    QString m_source;
    QString m_description;
    std::string m_what;
};

// The language's own error numbers that this runtime raises.
namespace err {
constexpr long InvalidCall = 5;       // "Invalid procedure call or argument"
constexpr long Overflow = 6;          // "Overflow"
constexpr long SubscriptRange = 9;    // "Subscript out of range"
constexpr long DivisionByZero = 11;   // "Division by zero"
constexpr long TypeMismatch = 13;     // "Type mismatch"
constexpr long ObjectNotSet = 91;     // "Object variable or With block variable not set"
constexpr long InvalidPattern = 93;   // "Invalid pattern string"
constexpr long InvalidNull = 94;      // "Invalid use of Null"
constexpr long DuplicateKey = 457;    // "This key is already associated with an element of this collection"
constexpr long ElementNotFound = 32811; // "Element not found"
} // namespace err

// The language's text for one of its own error numbers; empty for numbers it does not know.
QString standardErrorText(long number);

// A runtime error with the language's own text; the source is left for the handlers to fill.
[[noreturn]] void raiseStandard(long number, const QString &source = QString());

// Error 91 with its text and the given source: a program-wide object, the open dataset or a
// library object the code needs is not there.
[[noreturn]] void raiseObjectNotSet(const QString &source);

// Raised to end the program; caught in main, which closes the dataset and empties Spool.
class ProgramEnd : public std::exception {
public:
    explicit ProgramEnd(int exitCode = 0) : m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }
    const char *what() const noexcept override { return "program end"; }

private:
    int m_exitCode;
};

} // namespace vb
