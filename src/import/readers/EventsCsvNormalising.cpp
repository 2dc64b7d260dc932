// The cells of a cleaned events line as the import takes them: severities, lesions, scores,
// results, flags and counts written as codes, and dates written in numbers.
#include "import/readers/EventsCsvCleaner.h"
#include "import/readers/EventsCsvValues.h"

#include "vb/Conversions.h"

#include <QDate>
#include <QRegularExpression>

namespace import::readers {

namespace eventscsv {

namespace {

// Expects text already upper-cased, as the callers pass it. It does not trim, so a "Y" with a
// space beside it is no yes.
bool isYes(const QString &upper) { return upper == QLatin1String("Y") || upper == QLatin1String("YES"); }

// The first code of the list whose description is the text (upper-cased, trimmed).
std::optional<QString> codeOf(const EventCodes &codes, const QString &upper)
{
    // The text must come in trimmed and upper-cased, since only the descriptions are made so here.
    // Where two codes share a description, the earlier one wins.
    for (const EventCode &code : codes)
        if (code.description.trimmed().toUpper() == upper)
            return code.code;
    return std::nullopt;
}

// A numeric severity or lesion cell: the exact texts "0" to "4" stand; any other number is "0".
QString codeDigit(const QString &cell)
{
    // Compared as text and not by value, so "3" stands while "7", "2.5" and "3.0" all become "0".
    static const QStringList digits = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4")};
    return digits.contains(cell) ? cell : QStringLiteral("0");
}

const QStringList &severityWords()
{
    // A word's place in this list is its severity code (MILD is 1, TOXIC is 4), so the order must
    // not change.
    static const QStringList words = {QStringLiteral("UNKNOWN"), QStringLiteral("MILD"), QStringLiteral("MODERATE"),
                                      QStringLiteral("SEVERE"), QStringLiteral("TOXIC")};
    return words;
}

// Tries a number first, then the built-in words, then the user's list, so a built-in word keeps
// its code even if the list describes another one the same way. Text that none of them knows
// becomes "0".
QString severityOf(const QString &cell, const EventCodes &severities)
{
    if (isNumber(cell))
        return codeDigit(cell);
    const QString upper = cell.toUpper();
    if (upper.isEmpty())
        return QStringLiteral("0");
    if (const qsizetype word = severityWords().indexOf(upper); word >= 0)
        return QString::number(word);
    if (const auto code = codeOf(severities, upper.trimmed()))
        return QString::number(wholeOrZero(*code));
    return QStringLiteral("0");
}

QString scoreOf(const QString &cell, bool legCheck)
{
    // A score that is no number stays 0, except that a leg check also takes Y or YES as 1.
    double score = 0;
    if (const auto number = numberOf(cell))
        score = *number;
    else if (legCheck)
        score = isYes(cell.toUpper()) ? 1 : 0;
    // A leg check records only whether something was found, so a 3 becomes 1. Other scores keep
    // their value, and 2.50 is written "2.5".
    if (legCheck && score != 0)
        score = 1;
    return QString::number(score, 'g', 15);
}

// A date written in numbers day first (d/m/yy to dd-mm-yyyy, or the bare digits ConvertNumericDate
// cuts up, a time after it allowed): its two leading numbers and its year, whether or not they
// make a date.
struct NumericDate {
    int first = 0, second = 0, year = 0;

    // QDate takes year, month, day: for 25/12/2024 the second number, 12, goes in as the month.
    bool dayFirst() const { return QDate(year, second, first).isValid(); }
    bool monthFirst() const { return QDate(year, first, second).isValid(); }
};

std::optional<NumericDate> numericDate(const QString &cell)
{
    // The \2 asks for the same separator twice, so 1/2/2024 matches and 1/2-2024 does not. A time
    // must be set off by a blank or a T.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*(\d{1,2})([/\-. ])(\d{1,2})\2(\d{2,4})(?:(?:\s+|T)\S.*)?\s*$)"));
    // Bare digits get their slashes first (1022024 becomes 1/02/2024). Digits that cannot be cut
    // up come back empty and fail the match.
    const QString text = isNumber(cell) ? ConvertNumericDate(cell) : cell;
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(4).toInt();
    // Two-digit years run from 1930 to 2029: 29 is 2029 and 30 is 1930.
    if (match.captured(4).size() <= 2)
        year += year < 30 ? 2000 : 1900;
    return NumericDate{match.captured(1).toInt(), match.captured(3).toInt(), year};
}

} // namespace

// The rule columnOf sets for SEVERITY asks this which words may stand in the cell. It looks in the
// same two lists as severityOf, so a word added to either is known to both.
bool severityNamed(QStringView value, const EventCodes &severities)
{
    const QString upper = value.trimmed().toString().toUpper();
    return severityWords().contains(upper) || codeOf(severities, upper).has_value();
}

// The result is not always a digit: a listed lesion gives its code as the list writes it, and an
// unknown text comes back upper-cased. Only in that last case is userCode set, to the cell as
// written; it may be null.
QString lesionOf(const QString &cell, const EventCodes &lesions, QString *userCode)
{
    if (isNumber(cell))
        return codeDigit(cell);
    const QString upper = cell.toUpper();
    if (upper.isEmpty() || upper == QLatin1String("UNKNOWN") || upper == QLatin1String("OTHER"))
        return QStringLiteral("0");
    static const QStringList words = {QStringLiteral("DIGITAL DERMATITIS"), QStringLiteral("FOUL"),
                                      QStringLiteral("SOLAR ULCER"), QStringLiteral("WHITE LINE LESION")};
    // The words count from 1 because 0 means unknown: FOUL, second in the list, is "2".
    if (const qsizetype word = words.indexOf(upper); word >= 0)
        return QString::number(word + 1);
    if (const auto code = codeOf(lesions, upper.trimmed()))
        return *code;
    if (userCode)
        *userCode = cell;
    return upper;
}

// Letters are matched in capitals only. No value means the result cannot be read, which fails both
// the column's check and normalisePD.
std::optional<QString> pdResult(const QString &cell)
{
    if (const auto number = numberOf(cell))
        return *number > 0 ? QStringLiteral("+") : QStringLiteral("-");
    if (cell == QLatin1String("+") || cell == QLatin1String("-") || cell == QLatin1String("T") || cell == QLatin1String("?"))
        return cell;
    if (cell == QLatin1String("Y"))
        return QStringLiteral("+");
    if (cell == QLatin1String("N"))
        return QStringLiteral("-");
    if (cell == QLatin1String("M"))
        return QStringLiteral("T");
    return std::nullopt;
}

QString noDateReason(const QString &cell)
{
    // A date in numbers that is impossible day first, such as 31/02/2024, is quoted in the reason;
    // any other text gets the general wording.
    if (const auto numeric = numericDate(cell); numeric && !numeric->dayFirst())
        return QStringLiteral("the DATE ") + cell + QStringLiteral(" is not a calendar date");
    return QStringLiteral("the DATE is not a date");
}

// Rewrites the event's own cells in place and hands the mastitis and lesion values back through
// the arguments. A column the file lacks is skipped. It returns false only for a PD result that
// cannot be read.
bool Cleaner::normalise(const QString &event, QStringList &cells, Mastitis &mastitis, QString &lesion)
{
    if (event == kMastitis) {
        if (const int pos = at("SUB-CLINICAL"); pos >= 0) {
            const QString value = cells.at(pos);
            if (const auto number = numberOf(value))
                mastitis.subClinical = *number != 0 ? 1 : 0;
            else
                mastitis.subClinical = isYes(value.toUpper()) ? 1 : 0;
            cells[pos] = QString::number(mastitis.subClinical);
        }
        // Relies on the sub-clinical flag settled just above. For a sub-clinical case the severity
        // is not read, and its cell stays as written.
        if (const int pos = at("SEVERITY"); pos >= 0 && mastitis.subClinical == 0) {
            cells[pos] = severityOf(cells.at(pos), m_settings.severities);
            mastitis.severity = cells.at(pos).toInt();
        }
    } else if (event == kLame) {
        lesion = QStringLiteral("0");
        if (const int pos = at("LESION"); pos >= 0) {
            QString userCode;
            lesion = lesionOf(cells.at(pos), m_settings.lesions, &userCode);
            // Keeps the user's own wording, which the LESION cell is about to lose to the
            // upper-cased text.
            if (!userCode.isEmpty() && at("USERCODE") >= 0)
                cells[at("USERCODE")] = userCode;
            cells[pos] = lesion;
        }
    } else if (event == kMobility || event == kCondition || event == kCleanliness || event == kLegCheck) {
        if (const int pos = at("SCORE"); pos >= 0)
            cells[pos] = scoreOf(cells.at(pos), event == kLegCheck);
    } else if (event == kPD) {
        if (const int pos = at("RESULT"); pos >= 0)
            return normalisePD(cells, pos);
    }
    return true;
}

bool Cleaner::normalisePD(QStringList &cells, int pos)
{
    std::optional<QString> result = pdResult(cells.at(pos));
    if (!result)
        return false;
    // A numeric result ends here, so neither the comment nor DAYS is looked at: "1" with the
    // comment "twins" stays "+", while "Y" with it becomes "T".
    if (isNumber(cells.at(pos))) {
        cells[pos] = *result;
        return true;
    }
    if (*result == QLatin1String("+") && cell(cells, at("COMMENT")).toUpper().contains(QLatin1String("TWIN")))
        result = QStringLiteral("T");
    // A negative or doubtful result carries no days, whatever the cell held.
    if (const int days = at("DAYS"); days >= 0 && (*result == QLatin1String("-") || *result == QLatin1String("?")))
        cells[days] = QStringLiteral("0");
    cells[pos] = *result;
    return true;
}

void Cleaner::commonRules(const QString &event, QStringList &cells) const
{
    // For these three events the quarter cells stay as written; for the others they become 1 or 0,
    // an empty cell being 0.
    if (event != kMobility && event != kCondition && event != kGrazing) {
        for (const QString &quarter : kQuarters) {
            const int pos = m_headings.position(quarter);
            if (pos < 0)
                continue;
            const QString value = cells.at(pos);
            const auto number = numberOf(value);
            cells[pos] = (number ? *number != 0 : isYes(value.toUpper())) ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    // Each call adds another pair of spaces, so this must run once per line.
    if (const int pos = at("COMMENT"); pos >= 0 && !cells.at(pos).isEmpty())
        cells[pos] = QLatin1Char(' ') + cells.at(pos) + QLatin1Char(' ');
    for (const char *quantity : {"QTY", "QUANTITY"})
        if (const int pos = at(quantity); pos >= 0 && !isNumber(cells.at(pos)))
            cells[pos] = QStringLiteral("1");
    // A number is kept, 0 included; an empty or text cell takes the default.
    if (const int pos = at("DAYS"); pos >= 0 && !isNumber(cells.at(pos)))
        cells[pos] = event == kPD ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace eventscsv

bool IsMonthFirstDate(const QString &cell)
{
    // Nearly every cell is a day-first date whose second number is a month: told without a match.
    qsizetype i = 0;
    while (i < cell.size() && cell.at(i).isSpace())
        ++i;
    while (i < cell.size() && cell.at(i).isDigit())
        ++i;
    if (i < cell.size()) {
        int second = 0;
        qsizetype digits = 0;
        // Stopping at three digits keeps the sum small, and a run that long is no day or month
        // anyway.
        for (++i; i < cell.size() && cell.at(i).isDigit() && digits < 3; ++i, ++digits)
            second = second * 10 + cell.at(i).digitValue();
        // With a second number of 12 or less the answer is always no: either the day-first reading
        // is valid too, or the first number is above 12 and cannot be a month. Bare digits have no
        // separator and go on to the full match.
        if (digits == 0 || second <= 12)
            return false;
    }
    const auto numeric = eventscsv::numericDate(cell);
    // True only when day first fails, month first works and the general date reading fails as
    // well.
    return numeric && !numeric->dayFirst() && numeric->monthFirst() && !vb::dateFromText(cell);
}

QString ConvertNumericDate(const QString &text)
{
    if (vb::dateFromText(text))
        return text;
    if (!isNumber(text))
        return QString();
    // Seven digits are a day without its leading zero. The pieces are not checked as a date:
    // 12252024 gives 12/25/2024, so callers must test the result.
    if (text.size() == 7)
        return text.left(1) + QLatin1Char('/') + text.mid(1, 2) + QLatin1Char('/') + text.mid(3);
    if (text.size() == 8)
        return text.left(2) + QLatin1Char('/') + text.mid(2, 2) + QLatin1Char('/') + text.mid(4);
    return QString();
}

} // namespace import::readers
