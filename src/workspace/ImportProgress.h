#pragma once

#include <QString>
#include <cstdint>

namespace workspace {

// The texts the main window shows for the import object's progress events.

// A percentage as the importer passed it: its shortest text, up to seven significant digits.
QString ProgressPercentText(float percent);

// "<section> <p>%", or the section with each "/s%" replaced by "<p>%" when it holds that marker.
QString CheckSectionText(const QString &section, float percent);

// "<count> of <stage total> (<p>%)".
QString StageCountText(std::int32_t count, std::int32_t stageSize, float percent);

} // namespace workspace
