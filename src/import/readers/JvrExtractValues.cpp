// The extract's values: dates, numbers, line numbers and codes as its reader reads them.
#include "import/readers/JvrExtractValues.h"
#include "import/readers/FieldRanges.h"

#include "dao/Shortcuts.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace import::readers::jvrextract {

namespace {

// The ASCII digits of text as a number; nothing when its length is outside the widths or it holds
// anything else.
std::optional<int> digitRun(QStringView text, qsizetype minWidth, qsizetype maxWidth)
{
    // The width limits also guard the sum: the callers here ask for four digits at most, which
    // cannot overflow an int, and for at least one, so an empty part is not read as 0.
    if (text.size() < minWidth || text.size() > maxWidth)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Digits with an optional decimal part, as nearly every number of an extract is written: read
// without the locale's general parser, whose correctly rounded answer for them is the same.
// Nothing for any other form (signs, exponents, leading zeros, a bare point, long texts).
std::optional<double> plainDecimal(QStringView text)
{
    // This is also the size of the buffer below, so the length must be tested before any character
    // is copied.
    constexpr qsizetype kLongest = 15;
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return std::nullopt;
    char digits[kLongest];
    qsizetype point = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        // A second point falls through to the digit test and is refused there.
        if (c == u'.' && point < 0)
            point = i;
        else if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[i] = static_cast<char>(c);
    }
    // Refuses ".5", "5.", "007" and "05.2", but lets "0" and "0.5" through: a leading zero must
    // stand alone or have the point right after it.
    if (point == 0 || point == size - 1 || (digits[0] == '0' && size > 1 && point != 1))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + size, value);
    if (error != std::errc() || end != digits + size)
        return std::nullopt;
    return value;
}

} // namespace

DateField parseDate(QStringView view)
{
    DateField read;
    // Form is set at the start, so each early return below already carries the right fault.
    read.fault = DateField::Fault::Form;
    const qsizetype dayEnd = view.indexOf(u'/');
    const qsizetype monthEnd = dayEnd < 0 ? -1 : view.indexOf(u'/', dayEnd + 1);
    if (monthEnd < 0)
        return read;
    const auto day = digitRun(view.first(dayEnd), 1, 2);
    const auto month = digitRun(view.sliced(dayEnd + 1, monthEnd - dayEnd - 1), 1, 2);
    // A third slash ends up in the year's text, which then fails as not being four digits.
    const auto year = digitRun(view.sliced(monthEnd + 1), 4, 4);
    if (!day || !month || !year)
        return read;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) {
        read.fault = DateField::Fault::Calendar;
        // For 4/13/2025 the month is 13 and 13 April exists, so the flag is set. 31/2/2024 is
        // wrong in either order and leaves it unset. 4/5/2025 is valid as it stands and is read as
        // 4 May.
        read.monthFirst = *month > 12 && QDate(*year, *day, *month).isValid();
    } else if (date.year() < 1900) {
        // The date stays unset here, so callers that test only for a date refuse 31/12/1899 too.
        read.fault = DateField::Fault::Before1900;
    } else {
        read.fault = DateField::Fault::None;
        read.date = vb::fromQDate(date);
    }
    return read;
}

QString dateFault(const DateField &read, QStringView text, const QString &what)
{
    switch (read.fault) {
    case DateField::Fault::Calendar:
        return what + QLatin1Char(' ') + text.toString() + QStringLiteral(" is not a calendar date");
    case DateField::Fault::Before1900:
        return what + QStringLiteral(" is before 1900");
    // A date without a fault would get this text as well, so ask only about one that failed.
    default:
        return what + QStringLiteral(" is not a date written dd/mm/yyyy");
    }
}

QString shownDay(const vb::Date &date)
{
    return vb::toQDate(date).toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<std::int32_t> parseWhole(QStringView text, std::int32_t low, std::int32_t high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt accepts a leading plus, so it is refused by hand; a minus is kept out only by a low of
    // 0 or more.
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> lineNumberOf(QStringView text)
{
    // Only a text with a point needs the spreadsheet form undone. The result is held to the same
    // range as a plain number.
    if (text.contains(u'.'))
        return parseWhole(wholeLineNumber(text.toString()), 1, kMaxLineNumber);
    return parseWhole(text, 1, kMaxLineNumber);
}

std::optional<double> parseNumber(QStringView text, double low, double high, double fallback)
{
    // The fallback is returned without a range test, so a caller may pick one outside low to high
    // to tell "not given" from a real value.
    if (text.isEmpty())
        return fallback;
    // It starts true because plainDecimal does not touch it; only the locale's parser can clear
    // it.
    bool ok = true;
    // The setting is looked up once and holds for the rest of the run. When it is off, or the text
    // is not in the plain form, the C locale reads the number.
    static const bool byHand = dao::shortcutOn("hand-read-numbers");
    const std::optional<double> plain = byHand ? plainDecimal(text) : std::nullopt;
    const double value = plain ? *plain : QLocale::c().toDouble(text, &ok);
    // A NaN compares false with both bounds and would pass the range test, hence the separate
    // check for a finite value.
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

QString tooLongField(const CsvFieldViews &fields)
{
    // The tag is skipped but still counted in the message: index 3 is shown as field 4. A field of
    // exactly kTextColumn characters is accepted.
    for (qsizetype i = 1; i < fields.size(); ++i)
        if (fields.at(i).size() > kTextColumn)
            return QStringLiteral("field %1 is longer than %2 characters").arg(i + 1).arg(kTextColumn);
    return {};
}

bool comeInHow(QStringView how)
{
    return how.isEmpty() || how.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ||
           how.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
}

char16_t movementType(char16_t tag, QStringView how)
{
    if (tag == u'O')
        return u'X';
    // Only the first character of how is used, so comeInHow should have accepted the field first;
    // "p" and an empty field both give P.
    if (tag == u'I')
        return how.isEmpty() ? u'P' : how.front().toUpper().unicode();
    return tag;
}

QString shownLine(QStringView line)
{
    constexpr qsizetype kShown = 40;
    const QStringView text = line.trimmed();
    // The text is cut before it is escaped, so the 40 are the line's own characters and an escape
    // is not split. The dots appear from the 41st on.
    return QLatin1Char('"') + escapeControls(text.first(std::min(text.size(), kShown))) +
           (text.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

} // namespace import::readers::jvrextract
