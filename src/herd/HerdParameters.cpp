/*
 * Provides herd-wide figures to the rest of the program. Recording dates and bovine weights are
 * obtained from classes of the VeyAnimals library, loaded for each call, while month bands come
 * from a fixed table. The minimum for a valid record is worked out from the herd's size once and
 * then kept as a parameter.
 */
#include "herd/HerdParameters.h"

#include "appcore/DLLFunctions.h"
#include "dao/Recordset.h"
#include "dao/Database.h"
#include "vb/Conversions.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <algorithm>
#include <array>

namespace herd {

void GetRecordingDates(const QString &stockType, dao::Recordset &first, dao::Recordset &second, bool flag1,
                       bool flag2, std::int32_t number, const QString &text1, const QString &text2, bool flag3,
                       bool flag4, bool flag5)
{
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    // Changes the library makes to these copies are lost to the caller; only the two recordsets
    // carry results back.
    QString type = stockType, firstText = text1, secondText = text2;
    // The library takes everything by reference; the recordsets it leaves are already the
    // in-memory kind the callers read, so they go back as they are.
    handling->GetRecordingDatesRS1(type, first, second, flag1, flag2, number, firstText, secondText, flag3, flag4,
                                   flag5);
}

std::int32_t MonthsToBand(std::int32_t months)
{
    // The bounds are inclusive and must stay ascending, since the first one not exceeded decides:
    // 24 gives band 0, 25 and 38 give band 1, 204 gives band 13.
    static constexpr std::array<std::int32_t, 14> upperBounds = {24, 38, 52, 65, 79, 93, 107,
                                                                 121, 135, 148, 162, 176, 190, 204};
    for (std::size_t band = 0; band < upperBounds.size(); ++band) {
        if (months <= upperBounds[band])
            return static_cast<std::int32_t>(band);
    }
    // Above the last bound, so from 205 months on, the band equals the table's length and must
    // change with it.
    return 14;
}

std::int32_t SetHerdMinimumForValidRecord(const QString &stockType)
{
    vey::ProgramObjects &p = vey::program();
    const QString name = QStringLiteral("BMHdForValidRec");
    const std::int32_t stored = vb::CLng(p.pf->GetParameterField(name, true));
    // A stored 0 counts as not set and leads to a new calculation.
    if (stored != 0)
        return stored;

    auto select = app::LoadDLLClassAs<veyanimals::clsAniSelectSQL>(QStringLiteral("VeyAnimals.dll"),
                                                                   QStringLiteral("clsAniSelectSQL"));
    // The PC's id in the subquery name keeps the names of different PCs apart.
    select->SubQueryName = QStringLiteral("TEMP_ANI_CONV_SUBQ") + p.g->g_strPCID;
    select->Selection.Status = 16;
    select->Selection.DateStatusAt = p.g->g_dtmToday;
    select->Selection.DairyOnly = true;
    select->Selection.LSIDType = stockType.isEmpty() ? QStringLiteral("B") : stockType;
    const QString sql = select->SQL();
    select.reset();

    dao::Recordset animals = p.g->DBDll->openRecordset(sql, dao::RecordsetType::Snapshot);
    long count = 0;
    // The count is complete only after the last row has been visited.
    if (!animals.eof()) {
        animals.moveLast();
        animals.moveFirst();
        count = animals.recordCount();
    }
    // The minimum is 15 percent of the animals, but not below 10, or 2 in a demo: 200 animals give
    // 30, while 40 give 6 and are raised to 10. The result is thus never 0, and the next call
    // finds it stored.
    std::int32_t minimum = count > 0 ? vb::CLng(static_cast<double>(count) * 0.15) : 0;
    minimum = std::max(minimum, p.g->g_blnDemo ? 2 : 10);
    p.pf->Add_Amend_Parameter_Field(name, QString::number(minimum));
    animals.close();
    return minimum;
}

void LoadBovineWeights(const QString &stockType)
{
    // Only the first letter after trimming counts, and a blank type is treated as bovine. Other
    // types leave the existing weights untouched.
    const QString first = stockType.trimmed().left(1);
    if (!first.isEmpty() && first != QLatin1String("B"))
        return;
    auto handling = app::LoadDLLClassAs<veyanimals::CAniHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                  QStringLiteral("CAniHandling"));
    vey::Declarations &g = *vey::program().g;
    // The new dictionary is in place before the calculation starts, so weights from an earlier
    // call do not linger.
    g.g_dicBovineWeights = std::make_shared<vb::Dictionary<>>();
    handling->CalculateAnimalWeights(0, QStringLiteral("B"), g.g_dtmToday);
}

} // namespace herd
