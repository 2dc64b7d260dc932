#include "import/readers/FieldRanges.h"

#include "vb/DateFunctions.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace import::readers {

namespace {

constexpr double kGestationDays = 280;
constexpr std::int32_t kMostLactations = 30;

} // namespace

bool looksLikeFraction(const QString &field)
{
    return !field.isEmpty() && field.size() <= 3 &&
           std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

namespace {

// The digits of a number's whole part, a minus before them allowed.
bool looksLikeWholePart(const QString &field)
{
    const QStringView digits = field.startsWith(u'-') ? QStringView(field).sliced(1) : QStringView(field);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString wholeLineNumber(const QString &cell)
{
    if (!cell.contains(QLatin1Char('.')))
        return cell;
    static const QRegularExpression shape(QStringLiteral(R"(^(\d+)\.0+$)"));
    const QRegularExpressionMatch match = shape.match(cell);
    return match.hasMatch() ? match.captured(1) : cell;
}

namespace {

// The number columns at which a decimal comma may have cut a number in two, each as typed
// ("4,6"): a whole number followed by a fraction that, joined again, leaves every number column
// holding a number of its range. Only the fractions that fits lets through (column, digits) are
// tried. Where moved, a value joining moves into a column holds its range itself, not the 0 a
// column may hold for none (a cell count of 0 is no lactose not analysed).
template <class Fits>
std::vector<CutNumber> cutNumbers(const QStringList &fields, const std::vector<NumberColumn> &numbers, const Fits &fits,
                                  bool moved)
{
    const auto holdsItsNumbers = [&](const QStringList &line, int joinedAt) {
        return std::all_of(numbers.begin(), numbers.end(), [&](const NumberColumn &column) {
            const QString text = line.value(column.at);
            bool ok = text.isEmpty();
            const double value = ok ? 0 : QLocale::c().toDouble(text, &ok);
            const bool none = !text.isEmpty() && value == 0 && column.range.orNone && column.range.low > 0;
            return ok && column.range.holds(value) && (!column.whole || value == std::floor(value)) &&
                   !(moved && none && column.at > joinedAt);
        });
    };
    std::vector<CutNumber> cut;
    for (const NumberColumn &column : numbers) {
        const int i = column.at;
        if (i < 0 || i + 1 >= fields.size() || !looksLikeWholePart(fields.at(i)) || !looksLikeFraction(fields.at(i + 1)) ||
            !fits(i, fields.at(i + 1).size()))
            continue;
        QStringList joined = fields;
        joined[i] = fields.at(i) + u'.' + fields.at(i + 1);
        joined.removeAt(i + 1);
        if (holdsItsNumbers(joined, i))
            cut.push_back({i, fields.at(i) + u',' + fields.at(i + 1)});
    }
    return cut;
}

QString cutText(const std::vector<CutNumber> &cut)
{
    if (cut.empty())
        return {};
    QStringList typed;
    for (const CutNumber &number : cut)
        typed << number.typed;
    return typed.join(QStringLiteral(" or ")) + QStringLiteral(" reads as a number cut at a decimal comma");
}

QString columnKey(const QString &kind, int at)
{
    return kind + u'\t' + QString::number(at);
}

} // namespace

QString cutNumberNote(const QStringList &fields, const std::vector<NumberColumn> &numbers)
{
    return cutText(cutNumbers(fields, numbers, [](int, qsizetype) { return true; }, false));
}

QString withCutNote(const QString &reason, const QStringList &fields, const std::vector<NumberColumn> &numbers)
{
    if (reason.isEmpty())
        return reason;
    const QString cut = cutNumberNote(fields, numbers);
    return cut.isEmpty() ? reason : reason + QStringLiteral(": ") + cut;
}

void DecimalColumns::see(const QString &kind, const QStringList &fields, const std::vector<NumberColumn> &numbers)
{
    for (const NumberColumn &column : numbers) {
        const QString value = fields.value(column.at);
        if (const qsizetype point = value.indexOf(u'.'); point >= 0)
            mark(kind, column.at, value.size() - point - 1);
    }
}

void DecimalColumns::mark(const QString &kind, int at, qsizetype decimals)
{
    qsizetype &most = m_decimals[columnKey(kind, at)];
    most = std::max(most, decimals);
}

qsizetype DecimalColumns::decimals(const QString &kind, int at) const
{
    return m_decimals.isEmpty() ? 0 : m_decimals.value(columnKey(kind, at));
}

std::vector<CutNumber> twoWayCuts(const QString &kind, const QStringList &fields, const std::vector<NumberColumn> &numbers,
                                  const DecimalColumns &decimals)
{
    return cutNumbers(
        fields, numbers, [&](int at, qsizetype digits) { return digits <= decimals.decimals(kind, at); }, true);
}

QString twoWayNote(const QString &kind, const QStringList &fields, const std::vector<NumberColumn> &numbers,
                   const DecimalColumns &decimals)
{
    const QString cut = cutText(twoWayCuts(kind, fields, numbers, decimals));
    return cut.isEmpty() ? cut : cut + QStringLiteral(", where the file's other lines write a decimal point");
}

QString NumberRange::text() const
{
    return (orNone ? QStringLiteral("0 (none) or from ") : QStringLiteral("from ")) + QString::number(low) +
           QStringLiteral(" to ") + QString::number(high);
}

QString impossibleCalving(std::optional<vb::Date> dob, const vb::Date &date, const std::vector<vb::Date> &calved)
{
    if (dob && date.serial - dob->serial < kLeastFirstCalvingAgeDays)
        return QStringLiteral("the animal is %1 days old at this calving; no animal calves younger than %2 days")
            .arg(static_cast<qint64>(date.serial - dob->serial))
            .arg(kLeastFirstCalvingAgeDays);
    for (const vb::Date &other : calved) {
        const double apart = std::abs(date.serial - other.serial);
        if (apart == 0 || apart >= kLeastCalvingIntervalDays)
            continue;
        return QStringLiteral("this calving is %1 days %2 the one on %3; two calvings are at least %4 days apart")
            .arg(static_cast<qint64>(apart))
            .arg(date.serial > other.serial ? QStringLiteral("after") : QStringLiteral("before"),
                 vb::toQDate(other).toString(QStringLiteral("dd/MM/yyyy")))
            .arg(kLeastCalvingIntervalDays);
    }
    return {};
}

std::int32_t mostLactations(std::optional<vb::Date> dob, const vb::Date &latest)
{
    if (!dob)
        return kMostLactations;
    const double age = latest.serial - dob->serial;
    if (age < kLeastFirstCalvingAgeDays)
        return 0;
    const double most = std::floor((age - kLeastFirstCalvingAgeDays) / kGestationDays) + 1;
    return static_cast<std::int32_t>(std::min<double>(most, kMostLactations));
}

} // namespace import::readers
