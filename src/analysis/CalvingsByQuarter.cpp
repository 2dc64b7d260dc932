#include "analysis/CalvingsByQuarter.h"

#include "analysis/HerdIndicesPeriods.h"
#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>

namespace analysis {

namespace {

std::int32_t dayOf(const vb::Date &date)
{
    return static_cast<std::int32_t>(std::floor(date.serial));
}

[[noreturn]] void raiseNotSet()
{
    vb::raiseObjectNotSet(QStringLiteral("CountCalvingsByQuarter"));
}

dao::Database &openDataset()
{
    const auto &g = vey::program().g;
    if (!g || !g->DBDll || !g->DBDll->isOpen())
        raiseNotSet();
    return *g->DBDll;
}

// Calvings are the usages of the built-in item "B"; the whole family of the stock type (its first
// letter) is read, because an animal's type may have changed since it calved. The family letter
// and the end date are bound, not written into the text.
const char *const kCalvingsSql =
    "SELECT "
    "   Livestock.LSIDNo, "
    "   Livestock.LSIDType, "
    "   Usage.UseDate "
    "FROM (("
    "   Livestock "
    "   LEFT JOIN "
    "      Usage ON Livestock.LSIDNo = Usage.UseLSID) "
    "   LEFT JOIN "
    "      Deadstock ON Usage.UseDSID = Deadstock.DSIDNo) "
    "WHERE "
    "   JETLIKE(Livestock.LSIDType, ?) "
    "AND "
    "   Deadstock.DSFixed = 'B' "
    "AND "
    "   Usage.UseDate <= ? "
    "ORDER BY "
    "   Livestock.LSIDNo, "
    "   Usage.UseDate";

// The movement rows in animal and date order, read forward once per count in step with the
// calvings.
class MovementWalk {
public:
    explicit MovementWalk(dao::Recordset &movements) : m_rs(movements) {}

    // The type recorded with the animal's latest movement on or before the date, or the type
    // given when there is none.
    QString typeAt(std::int32_t animal, std::int32_t day, QString type)
    {
        while (!m_rs.eof()) {
            const std::int32_t moveAnimal = m_rs.value(QStringLiteral("MoveLSID")).toLong();
            if (moveAnimal > animal)
                break;
            if (moveAnimal == animal) {
                if (dayOf(m_rs.value(QStringLiteral("MoveDate")).toDate()) > day)
                    break;
                type = m_rs.value(QStringLiteral("MoveLSIDType")).toString();
            }
            m_rs.moveNext();
        }
        return type;
    }

private:
    dao::Recordset &m_rs;
};

} // namespace

void CountCalvingsByQuarter(vb::Date &dtmEndDate, std::vector<std::int32_t> &lngCounts, QString &strStockType,
                            const QString &strRange, std::int16_t intQuarters)
{
    vb::Date startDate;
    const std::vector<HerdPeriod> quarters = buildHerdPeriods(dtmEndDate, intQuarters, startDate);
    lngCounts.assign(quarters.size(), 0);
    if (quarters.empty())
        return;
    const std::int32_t firstDay = dayOf(quarters.front().firstDay);

    dao::Database &db = openDataset();
    dao::QueryDef calvingsQuery = db.createQueryDef(QString(), QString::fromLatin1(kCalvingsSql));
    calvingsQuery.setParameters({strStockType.left(1) + QLatin1Char('*'), vb::DateValue(dtmEndDate)});
    dao::Recordset calvings = calvingsQuery.openRecordset(dao::RecordsetType::Snapshot);
    if (calvings.eof())
        return;

    // Loaded here, so the count does not depend on which Load ran before it.
    const auto loader = app::LoadDLLClassAs<veyanimals::CZarvoVetAnimalLoad>(QStringLiteral("VeyAnimals.dll"),
                                                                            QStringLiteral("CZarvoVetAnimalLoad"));
    dao::Recordset movements = db.createQueryDef(QString(), loader->LoadAnimalsMovementsSQL(0, strStockType))
                                   .openRecordset(dao::RecordsetType::Snapshot);
    MovementWalk walk(movements);
    if (!vey::program().pf)
        raiseNotSet();
    const auto &pf = *vey::program().pf;

    std::int32_t animal = 0;
    std::int32_t lactation = 0;
    QString typeAtCalving;
    for (; !calvings.eof(); calvings.moveNext()) {
        const std::int32_t rowAnimal = calvings.value(QStringLiteral("LSIDNo")).toLong();
        if (rowAnimal != animal) {
            typeAtCalving = calvings.value(QStringLiteral("LSIDType")).toString();
            animal = rowAnimal;
            lactation = 0;
        }
        ++lactation; // every calving read opens the next lactation, counted or not
        const std::int32_t day = dayOf(calvings.value(QStringLiteral("UseDate")).toDate());
        if (!pf.IsValueInRange(strRange, QString::number(lactation)) || day < firstDay)
            continue;
        typeAtCalving = walk.typeAt(animal, day, typeAtCalving);
        if (typeAtCalving != strStockType)
            continue;
        for (std::size_t q = 0; q < quarters.size(); ++q) {
            if (dayOf(quarters[q].firstDay) <= day && day <= dayOf(quarters[q].lastDay)) {
                ++lngCounts[q];
                break;
            }
        }
    }
}

} // namespace analysis
