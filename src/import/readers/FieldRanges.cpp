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

QString cutNumberNote(const QStringList &fields, const std::vector<NumberColumn> &numbers)
{
    const auto holdsItsNumbers = [&](const QStringList &line) {
        return std::all_of(numbers.begin(), numbers.end(), [&](const NumberColumn &column) {
            const QString text = line.value(column.at);
            bool ok = text.isEmpty();
            const double value = ok ? 0 : QLocale::c().toDouble(text, &ok);
            return ok && column.range.holds(value) && (!column.whole || value == std::floor(value));
        });
    };
    QStringList cut;
    for (const NumberColumn &column : numbers) {
        const int at = column.at;
        if (at < 0 || at + 1 >= fields.size() || !looksLikeWholePart(fields.at(at)) || !looksLikeFraction(fields.at(at + 1)))
            continue;
        QStringList joined = fields;
        joined[at] = fields.at(at) + u'.' + fields.at(at + 1);
        joined.removeAt(at + 1);
        if (holdsItsNumbers(joined))
            cut << fields.at(at) + u',' + fields.at(at + 1);
    }
    if (cut.isEmpty())
        return {};
    return cut.join(QStringLiteral(" or ")) + QStringLiteral(" reads as a number cut at a decimal comma");
}

QString NumberRange::text() const
{
    return QStringLiteral("from ") + QString::number(low) + QStringLiteral(" to ") + QString::number(high);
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
