/*
 * Turns the parts of a parameterised test case into one line of text, and such a line into a test
 * name. printCase writes the text to a stream; caseName takes printed text back, spells out what a
 * name cannot hold and tidies the underscores. Neither keeps state between calls.
 */
#include "support/CaseNames.h"

namespace testsupport {

namespace {

// Test names hold only letters, digits and '_'.
QString spelt(QChar c)
{
    switch (c.unicode()) {
    case '*': return QStringLiteral("Star");
    case '?': return QStringLiteral("Any");
    case '#': return QStringLiteral("Digit");
    case '!': return QStringLiteral("Not");
    case '^': return QStringLiteral("Caret");
    case '[': return QStringLiteral("Set");
    case '.': return QStringLiteral("Dot");
    case '-': return QStringLiteral("Minus");
    case '+': return QStringLiteral("Plus");
    case '/': return QStringLiteral("Slash");
    case ':': return QStringLiteral("Colon");
    case '@': return QStringLiteral("At");
    case '=': return QStringLiteral("Eq");
    case '<': return QStringLiteral("Lt");
    case '>': return QStringLiteral("Gt");
    case '%': return QStringLiteral("Pct");
    case '\\': return QStringLiteral("Backslash");
    case '"': return QStringLiteral("Quote");
    // Closing and grouping marks vanish: "[AB]" becomes SetAB.
    case ']': case '(': case ')': case '\'': return {};
    default: return QStringLiteral("_");
    }
}

} // namespace

void printCase(std::ostream *os, std::initializer_list<CasePart> parts)
{
    QString printed;
    for (const CasePart &part : parts) {
        if (!printed.isEmpty())
            printed += u' ';
        // A blank part still adds two quotes, so printed is empty only before the first part.
        printed += part.text().isEmpty() ? QStringLiteral("\"\"") : part.text();
    }
    *os << printed.toStdString();
}

std::string caseName(std::size_t index, const std::string &printed)
{
    QString name;
    // isLetterOrNumber also accepts letters such as é, hence the ASCII bound.
    for (const QChar c : QString::fromStdString(printed))
        name += c.unicode() < 128 && c.isLetterOrNumber() ? QString(c) : spelt(c);
    name += u'_' + QString::number(index);
    // One pass can leave a pair: "____" becomes "__", then "_". "B* 1" at index 3 ends as
    // BStar_1_3.
    while (name.contains(QStringLiteral("__")))
        name.replace(QStringLiteral("__"), QStringLiteral("_"));
    if (name.startsWith(u'_'))
        name.remove(0, 1);
    return name.toStdString();
}

} // namespace testsupport
