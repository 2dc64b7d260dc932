#include "herd/HerdParameters.h"

#include "app/DLLFunctions.h"
#include "dao/Recordset.h"
#include "veyanimals/CAniHandling.h"

#include <array>

namespace herd {

void GetRecordingDates(const QString &stockType, dao::Recordset &first, dao::Recordset &second, bool flag1,
                       bool flag2, std::int32_t number, const QString &text1, const QString &text2, bool flag3,
                       bool flag4, bool flag5)
{
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    QString type = stockType, firstText = text1, secondText = text2;
    // The library takes everything by reference; the recordsets it leaves are already the
    // in-memory kind the callers read, so they go back as they are.
    handling->GetRecordingDatesRS1(type, first, second, flag1, flag2, number, firstText, secondText, flag3, flag4,
                                   flag5);
}

std::int32_t MonthsToBand(std::int32_t months)
{
    static constexpr std::array<std::int32_t, 14> upperBounds = {24, 38, 52, 65, 79, 93, 107,
                                                                 121, 135, 148, 162, 176, 190, 204};
    for (std::size_t band = 0; band < upperBounds.size(); ++band) {
        if (months <= upperBounds[band])
            return static_cast<std::int32_t>(band);
    }
    return 14;
}

} // namespace herd
