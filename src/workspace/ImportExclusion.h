#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace workspace {

// The real sex ("F", "M" ...) of a sex code for an enterprise, from the open dataset's Sex table
// (the row of the code for the enterprise's stock-type letter); "" when the code is not known.
QString GetRealSexFromCode(const QString &sexCode, const QString &enterprise);

// Keeps only the file animals this program imports: females with at least one calving. Every
// other animal, and every reference animal ("R"), is marked excluded ("X") in place. The mode and
// the flag have no effect. Always True.
//
// Animals is the import's file-animal collection: iterating it gives animal objects with the
// members LSDeleteInd and Sex (texts) and calvingCount() (the number of its calving events).
// realSex is the female test, GetRealSexFromCode by default.
template <class Animals>
bool ExcludeUncalvedAnimals(std::int16_t mode, Animals &animals, const QString &enterprise, bool flag,
                            const std::function<QString(const QString &, const QString &)> &realSex = GetRealSexFromCode)
{
    (void)mode;
    (void)flag;
    for (auto &animal : animals) {
        const bool keep = animal.LSDeleteInd != QLatin1String("R") &&
                          realSex(animal.Sex, enterprise) == QLatin1String("F") && animal.calvingCount() > 0;
        if (!keep)
            animal.LSDeleteInd = QStringLiteral("X");
    }
    return true;
}

} // namespace workspace
