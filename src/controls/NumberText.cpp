#include "controls/NumberText.h"

#include "vb/Conversions.h"
#include "vb/Format.h"
#include "vb/Variant.h"

#include <QString>

// The boxes read and show numbers exactly as the language runtime does; these are the names the
// box rules use for it.
namespace controls::numtext {

std::optional<double> parse(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return vb::numberFromText(text);
}

std::int64_t toCurrency(double value) { return vb::Currency::fromDouble(value).scaled; }

QString format(double value, const QString &pattern) { return vb::formatNumber(value, pattern); }

QString formatCurrency(std::int64_t scaled, const QString &pattern)
{
    return vb::formatNumber(vb::Currency{scaled}.toDouble(), pattern);
}

QString plain(double value) { return vb::Variant(value).toString(); }

QString plainSingle(float value)
{
    QString t = QString::number(static_cast<double>(value), 'g', 7);
    if (t.contains(QLatin1Char('e')))
        return t.toUpper();
    return t;
}

} // namespace controls::numtext
