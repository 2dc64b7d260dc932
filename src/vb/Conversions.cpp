#include "vb/Conversions.h"

#include "vb/DateFunctions.h"
#include "vb/Shortcuts.h"
#include "vb/VbError.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vb {

namespace {

// 1 to 12 for an English month name or its first three letters or more ("Sep", "Sept"), else 0.
int monthFromName(const QString &word)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString lower = word.toLower();
    if (lower.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (QString::fromLatin1(names[i]).startsWith(lower))
            return i + 1;
    }
    return 0;
}

// hh:mm[:ss] with an optional AM/PM; -1 when there is no valid time.
int timeSeconds(const QRegularExpressionMatch &match, int first)
{
    if (match.captured(first).isEmpty())
        return 0;
    int hour = match.captured(first).toInt();
    const int minute = match.captured(first + 1).toInt();
    const int second = match.captured(first + 2).toInt();
    const QString half = match.captured(first + 3).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return -1;
        hour = (hour % 12) + (half == QLatin1String("PM") ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return -1;
    return hour * 3600 + minute * 60 + second;
}

std::optional<Date> makeDate(int year, int month, int day, int seconds)
{
    const QDate date(year, month, day);
    if (!date.isValid() || seconds < 0 || year < 100)
        return std::nullopt;
    Date result = fromQDate(date);
    result.serial += seconds / 86400.0;
    return result;
}

} // namespace

namespace {

// The blanks a number may have around it and after its sign: tab, line feed, vertical tab,
// form feed, carriage return and space.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

} // namespace

std::optional<double> numberFromText(QStringView text)
{
    // Read by hand: this runs for every numeric text a Variant is asked for, so it must not cost a
    // pattern match. Shape: blanks, sign, blanks, "£" or "$", blanks, sign, digits with commas,
    // point and digits, exponent ([eEdD] with sign and digits), blanks.
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    auto takeSign = [&]() -> char16_t {
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            return text[i++].unicode();
        return 0;
    };
    skipBlanks();
    const char16_t outerSign = takeSign();
    skipBlanks();
    if (i < n && (text[i] == u'\u00A3' || text[i] == u'$'))
        ++i;
    skipBlanks();
    const char16_t innerSign = takeSign();
    if (outerSign != 0 && innerSign != 0)
        return std::nullopt;

    // Digits (the first no comma), then an optional point with digits.
    const qsizetype bodyStart = i;
    bool anyDigit = false, plainDigits = true;
    int digitCount = 0;
    if (i < n && isDigit(text[i])) {
        while (i < n && (isDigit(text[i]) || text[i] == u',')) {
            if (text[i] == u',')
                plainDigits = false;
            else
                ++digitCount;
            ++i;
        }
        anyDigit = true;
    }
    if (i < n && text[i] == u'.') {
        plainDigits = false;
        ++i;
        while (i < n && isDigit(text[i])) {
            anyDigit = true;
            ++i;
        }
    }
    const qsizetype bodyEnd = i;

    // Exponent: a letter, an optional sign and at least one digit.
    qsizetype expStart = -1, expEnd = -1;
    if (i < n) {
        const char16_t e = text[i].unicode();
        if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
            qsizetype j = i + 1;
            if (j < n && (text[j] == u'+' || text[j] == u'-'))
                ++j;
            const qsizetype firstDigit = j;
            while (j < n && isDigit(text[j]))
                ++j;
            if (j > firstDigit) {
                expStart = i + 1;
                expEnd = j;
                i = j;
            }
        }
    }
    skipBlanks();
    if (i != n || !anyDigit)
        return std::nullopt;
    const char16_t sign = outerSign != 0 ? outerSign : innerSign;

    // Whole numbers of up to 15 digits are exact as doubles: no text conversion needed.
    if (plainDigits && expStart < 0 && digitCount <= 15) {
        double value = 0;
        for (qsizetype k = bodyStart; k < bodyEnd; ++k)
            value = value * 10 + (text[k].unicode() - u'0');
        return sign == u'-' ? -value : value;
    }

    QString plain;
    plain.reserve(bodyEnd - bodyStart + (expEnd - expStart) + 3);
    if (sign != 0)
        plain += QChar(sign);
    for (qsizetype k = bodyStart; k < bodyEnd; ++k) {
        if (text[k] != u',')
            plain += text[k];
    }
    if (expStart >= 0) {
        plain += QLatin1Char('e');
        plain += text.mid(expStart, expEnd - expStart);
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> numberFromText(const QString &text)
{
    return numberFromText(QStringView(text));
}

namespace {

// The files' own form, dd/mm/yyyy and nothing else, read without the patterns below (a large
// events file has several dates a line); a day or month out of range is left to them.
std::optional<Date> plainDayFirstDate(const QString &text)
{
    if (text.size() != 10 || text.at(2) != QLatin1Char('/') || text.at(5) != QLatin1Char('/'))
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6}, widths[3] = {2, 2, 4};
    for (int f = 0; f < 3; ++f)
        for (int i = starts[f]; i < starts[f] + widths[f]; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            fields[f] = fields[f] * 10 + (c - u'0');
        }
    return makeDate(fields[2], fields[1], fields[0], 0);
}

} // namespace

int fullYear(const QString &digits)
{
    int year = digits.toInt();
    if (digits.size() <= 2)
        year += year < 30 ? 2000 : 1900;
    return year;
}

std::optional<Date> dateFromText(const QString &text)
{
    static const bool byHand = shortcutOn("plain-date-read");
    if (const std::optional<Date> plain = byHand ? plainDayFirstDate(text) : std::nullopt)
        return plain;
    static const QString time = QStringLiteral(R"((?:(?:\s+|T)(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?)?\s*$)");
    static const QRegularExpression yearFirst(QStringLiteral(R"(^\s*(\d{4})([/\-.])(\d{1,2})\2(\d{1,2}))") + time);
    static const QRegularExpression dayFirst(QStringLiteral(R"(^\s*(\d{1,2})([/\-. ])(\d{1,2})\2(\d{2,4}))") + time);
    static const QRegularExpression named(
        QStringLiteral(R"(^\s*(\d{1,2})[ \-/]([A-Za-z]{3,9})[ \-/,]+(\d{2,4}))") + time);

    static const QRegularExpression timeOnly(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?\s*$)"));

    QRegularExpressionMatch match = timeOnly.match(text);
    if (match.hasMatch()) { // a time alone is that time on day 0
        const int seconds = timeSeconds(match, 1);
        if (seconds < 0)
            return std::nullopt;
        return Date{seconds / 86400.0};
    }
    match = yearFirst.match(text);
    if (match.hasMatch()) {
        return makeDate(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt(),
                        timeSeconds(match, 5));
    }
    match = dayFirst.match(text);
    if (match.hasMatch()) {
        const int first = match.captured(1).toInt();
        const int second = match.captured(3).toInt();
        const int year = fullYear(match.captured(4));
        const int seconds = timeSeconds(match, 5);
        // Never read the other way round: a text that is no day-first date is no date, or a file
        // saved month first would give its days up to 12 swapped and the rest as they stand.
        return makeDate(year, second, first, seconds);
    }
    match = named.match(text);
    if (match.hasMatch()) {
        const int month = monthFromName(match.captured(2));
        if (month == 0)
            return std::nullopt;
        return makeDate(fullYear(match.captured(3)), month, match.captured(1).toInt(), timeSeconds(match, 4));
    }
    return std::nullopt;
}

std::int32_t CLng(const Variant &value) { return value.toLong(); }
std::int16_t CInt(const Variant &value) { return value.toInt(); }
double CDbl(const Variant &value) { return value.toDouble(); }

float CSng(const Variant &value)
{
    const double number = value.toDouble();
    if (std::fabs(number) > std::numeric_limits<float>::max())
        raiseStandard(err::Overflow);
    return static_cast<float>(number);
}

QString CStr(const Variant &value) { return value.toString(); }

Date CDate(const Variant &value)
{
    const Date date = value.toDate();
    if (!(date.serial >= kMinDateSerial && date.serial < kMaxDateSerial + 1))
        raiseStandard(err::Overflow);
    return date;
}

bool CBool(const Variant &value) { return value.toBool(); }
Currency CCur(const Variant &value) { return value.toCurrency(); }

double Val(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            compact.append(c);
    }
    static const QRegularExpression leading(QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?)"));
    const QRegularExpressionMatch match = leading.match(compact);
    if (!match.hasMatch())
        return 0.0;
    QString number = match.captured(0);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        raiseStandard(err::Overflow);
    return value;
}

double Int(double value) { return std::floor(value); }
double Fix(double value) { return std::trunc(value); }

bool IsNumeric(const Variant &value) { return value.isNumeric(); }

bool IsDate(const Variant &value)
{
    if (value.type() == VarType::Date)
        return true;
    return value.isString() && dateFromText(value.stringValue()).has_value();
}

} // namespace vb
