#include "import/readers/FieldRanges.h"

#include <algorithm>
#include <cmath>

namespace import::readers {

namespace {

constexpr double kFirstCalvingDays = 365;
constexpr double kGestationDays = 280;
constexpr std::int32_t kMostLactations = 30;

} // namespace

QString NumberRange::text() const
{
    return QStringLiteral("from ") + QString::number(low) + QStringLiteral(" to ") + QString::number(high);
}

std::int32_t mostLactations(std::optional<vb::Date> dob, const vb::Date &latest)
{
    if (!dob)
        return kMostLactations;
    const double age = latest.serial - dob->serial;
    if (age < kFirstCalvingDays)
        return 0;
    const double most = std::floor((age - kFirstCalvingDays) / kGestationDays) + 1;
    return static_cast<std::int32_t>(std::min<double>(most, kMostLactations));
}

} // namespace import::readers
