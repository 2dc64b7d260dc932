#include "workspace/ImportProgress.h"

#include "appcore/TextHelpers.h"

namespace workspace {

QString ProgressPercentText(float percent)
{
    return QString::number(static_cast<double>(percent), 'g', 7);
}

QString CheckSectionText(const QString &section, float percent)
{
    const QString shown = ProgressPercentText(percent) + QLatin1Char('%');
    if (section.contains(QLatin1String("/s%"), Qt::CaseSensitive))
        return app::ReplaceText(section, QStringLiteral("/s%"), shown);
    return section + QLatin1Char(' ') + shown;
}

QString StageCountText(std::int32_t count, std::int32_t stageSize, float percent)
{
    return QString::number(count) + QStringLiteral(" of ") + QString::number(stageSize) + QStringLiteral(" (") +
           ProgressPercentText(percent) + QStringLiteral("%)");
}

} // namespace workspace
