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
