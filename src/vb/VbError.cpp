/*
 * Builds the runtime error and the longer source texts it gains on its way up the call chain. The
 * chained functions do not throw and do not alter the error they are called on: each returns a new
 * one with the same number, for the caller to throw. The raise functions do throw, taking their
 * description from standardErrorText.
 */
#include "vb/VbError.h"

namespace vb {

VbError::VbError(long number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description))
{
    // Built here because what() is noexcept and returns a pointer into this string. The members
    // are read, as the parameters have been moved from. Description and source go in with one arg
    // call, so a "%3" inside the description is not taken for a marker.
    m_what = QStringLiteral("Error %1 (%2) [%3]").arg(m_number).arg(m_description, m_source).toStdString();
}

VbError VbError::chained(const QString &module, const QString &procedure) const
{
    // The new procedure goes in front, so after several calls the outermost one stands first and
    // the origin last.
    return VbError(m_number, QStringLiteral("<3>") + module + QStringLiteral(": ") + procedure
                                 + QLatin1Char('|') + m_source,
                   m_description);
}

VbError VbError::chained(const QString &procedure) const
{
    return VbError(m_number, QStringLiteral("<3> ") + procedure + QLatin1Char('|') + m_source,
                   m_description);
}

VbError VbError::chainedIntoDescription(const QString &module, const QString &procedure) const
{
    const QString head = QStringLiteral("<3>") + module + QStringLiteral(": ") + procedure;
    // The head is both the whole source and the start of the description, where the old source and
    // description follow, parted by "|".
    return VbError(m_number, head,
                   head + QLatin1Char('|') + m_source + QLatin1Char('|') + m_description);
}

QString standardErrorText(long number)
{
    switch (number) {
    case err::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::SubscriptRange: return QStringLiteral("Subscript out of range");
    case err::DivisionByZero: return QStringLiteral("Division by zero");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::ObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case err::InvalidPattern: return QStringLiteral("Invalid pattern string");
    case err::InvalidNull: return QStringLiteral("Invalid use of Null");
    case err::DuplicateKey: return QStringLiteral("This key is already associated with an element of this collection");
    case err::ElementNotFound: return QStringLiteral("Element not found");
    // raiseStandard still throws for such a number, with an empty description.
    default: return QString();
    }
}

void raiseObjectNotSet(const QString &source)
{
    throw VbError(err::ObjectNotSet, source, standardErrorText(err::ObjectNotSet));
}

void raiseStandard(long number, const QString &source)
{
    throw VbError(number, source, standardErrorText(number));
}

} // namespace vb
