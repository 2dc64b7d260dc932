#include "herdsim/HerdSimulatorRecords.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorDraws.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace veyanimals {

namespace {

// Daily chance of a lameness case: about 40 cases per 100 cows a year, within the UK's published
// range; lesions as foot trimmers find them (unknown, digital dermatitis, foul, sole ulcer, white line).
constexpr double kLameness = 0.0011;
constexpr double kLesionShares[] = {0.10, 0.35, 0.10, 0.25, 0.20};
// Sub-clinical mastitis recorded after a high cell count, by a quarter test on some of them.
constexpr int kHighCellCount = 200;
constexpr double kSubClinicalRecorded = 0.25;
// Condition scored at a share of calvings and again at about a hundred days in milk.
constexpr double kScoredAtCalving = 0.6;
constexpr double kScoredInLactation = 0.4;
// The farm's own vet re-checks a share of pregnancies, and finds some of the failed services empty
// before the cow is seen bulling again.
constexpr double kPregnancyRechecked = 0.5;
constexpr double kEmptyDiagnosed = 0.3;

struct Event {
    int item = 0;
    int day = 0;
};

struct CowRecords {
    std::int32_t id = 0;
    int exit = 0; // 0: still in the herd
    std::vector<int> calvings, services, positiveDiagnoses;
    std::vector<std::pair<int, int>> recordings; // day, cell count
    QSet<qint64> taken;                          // item and day of every event she has
};

int dayOf(const vb::Variant &value)
{
    return static_cast<int>(std::floor(value.toDate().serial));
}

qint64 slot(int item, int day)
{
    return static_cast<qint64>(item) * 1000000 + day;
}

class FarmRecords : private RandomDraws {
public:
    FarmRecords(dao::Database &db, const HerdSimulationSettings &settings)
        : RandomDraws(settings.seed * 2654435761u + 0x5eed), m_db(db)
    {
        m_end = static_cast<int>(std::floor(settings.endDate.serial));
        m_start = m_end - static_cast<int>(std::lround(settings.years * 365.25));
    }

    void run()
    {
        m_homeFarm = m_db.scalar(QStringLiteral("SELECT Min(NAID) FROM Customers WHERE NARecType LIKE '%^%'")).toLong();
        loadCows();
        for (CowRecords &cow : m_cows)
            addCowRecords(cow);
        addGrazing();
    }

private:
    void loadCows();
    void addCowRecords(CowRecords &cow);
    void addEvent(CowRecords &cow, int item, int day, const QString &subType, double quantity, int days, int code,
                  int subClinical, int quarter);
    void addGrazing();

    // The cow's last day in the herd with records of her own: the day before she left.
    int lastDay(const CowRecords &cow) const { return cow.exit > 0 ? std::min(cow.exit - 1, m_end) : m_end; }

    dao::Database &m_db;
    int m_start = 0, m_end = 0;
    std::int32_t m_homeFarm = 0;
    std::vector<CowRecords> m_cows;
};

void FarmRecords::loadCows()
{
    QMap<std::int32_t, std::size_t> index;
    for (auto rs = m_db.openRecordset(QStringLiteral("SELECT LSIDNo FROM Livestock WHERE LSIDType = 'B1' "
                                                     "AND LSMgtCode <> '' ORDER BY LSIDNo"),
                                      dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext()) {
        index.insert(rs.value(0).toLong(), m_cows.size());
        m_cows.push_back({});
        m_cows.back().id = rs.value(0).toLong();
    }
    const auto cowOf = [&](const vb::Variant &id) -> CowRecords * {
        const auto found = index.constFind(id.toLong());
        return found == index.cend() ? nullptr : &m_cows[*found];
    };
    for (auto rs = m_db.openRecordset(QStringLiteral("SELECT MoveLSID, MoveDate FROM Movements WHERE MoveType = 'M' "
                                                     "AND substr(MoveIDType, 1, 1) IN ('X', 'Z') ORDER BY MoveDate"),
                                      dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        if (CowRecords *cow = cowOf(rs.value(0)); cow && cow->exit == 0)
            cow->exit = dayOf(rs.value(1));
    for (auto rs = m_db.openRecordset(QStringLiteral("SELECT UseLSID, UseDSID, UseDSIDType, UseSubType, UseDate FROM Usage "
                                                     "WHERE UseType = 'U' ORDER BY UseLSID, UseDate, UseID"),
                                      dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext()) {
        CowRecords *cow = cowOf(rs.value(0));
        if (!cow)
            continue;
        const int item = rs.value(1).toLong();
        const int day = dayOf(rs.value(4));
        cow->taken.insert(slot(item, day));
        if (item == kCalvingItem)
            cow->calvings.push_back(day);
        else if (rs.value(2).toString() == QLatin1String("ZI"))
            cow->services.push_back(day);
        else if (item == kPdItem && rs.value(3).toString() == QLatin1String("+"))
            cow->positiveDiagnoses.push_back(day);
    }
    for (auto rs = m_db.openRecordset(QStringLiteral("SELECT MALSID, MADate, MASCC FROM MilkAn ORDER BY MALSID, MADate"),
                                      dao::RecordsetType::Snapshot);
         !rs.eof(); rs.moveNext())
        if (CowRecords *cow = cowOf(rs.value(0)))
            cow->recordings.push_back({dayOf(rs.value(1)), rs.value(2).toLong()});
}

// As the Merge writes an events-file line: no description, the home farm as operator, no quantity
// where the item counts none, one day (a diagnosis its days in calf).
void FarmRecords::addEvent(CowRecords &cow, int item, int day, const QString &subType, double quantity, int days,
                           int code, int subClinical, int quarter)
{
    if (day < m_start || day > lastDay(cow) || cow.taken.contains(slot(item, day)))
        return;
    cow.taken.insert(slot(item, day));
    m_db.execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                                "UseDate, UseQtyPerDay, UseDays, UseDesc, UseLSSize, UseDSLoc, UseAddInfo1, UseStatus, "
                                "UseQuarterFL, UseQuarterFR, UseQuarterBL, UseQuarterBR, UseNAID) "
                                "VALUES ('ZZ', ?, 'B1', ?, 'U', ?, ?, ?, ?, '', 0, ?, ?, 2, ?, ?, ?, ?, ?)"),
                 {item, cow.id, subType, vb::Variant(vb::Date{static_cast<double>(day)}), quantity, days, code,
                  subClinical, quarter == 0 ? 1 : 0, quarter == 1 ? 1 : 0, quarter == 2 ? 1 : 0, quarter == 3 ? 1 : 0,
                  m_homeFarm});
}

void FarmRecords::addCowRecords(CowRecords &cow)
{
    if (cow.calvings.empty())
        return;
    // From her first calving in the history: the herd keeps no records of its heifers.
    const int first = std::max(m_start, cow.calvings.front());
    for (int day = first; day <= lastDay(cow); ++day) {
        if (!chance(kLameness))
            continue;
        double pick = uniform();
        int lesion = 0;
        while (lesion < 4 && pick >= kLesionShares[lesion])
            pick -= kLesionShares[lesion++];
        addEvent(cow, kLameItem, day, QString(), 0, 1, lesion, 0, -1);
    }
    // Each draw is a statement of its own: the order in which a call's arguments are worked out is
    // the compiler's, and the same seed must give the same file from every build.
    const auto scoreAfter = [this, &cow](int calving, int earliest, int latest) {
        const int day = calving + between(earliest, latest);
        const double score = std::clamp(std::round(normal(2.9, 0.35) * 4) / 4, 1.5, 4.5);
        addEvent(cow, kConditionScoreItem, day, QString(), score, 1, 0, 0, -1);
    };
    for (const int calving : cow.calvings) {
        if (chance(kScoredAtCalving))
            scoreAfter(calving, 0, 7);
        if (chance(kScoredInLactation))
            scoreAfter(calving, 90, 110);
    }
    for (const auto &[day, cells] : cow.recordings)
        if (cells > kHighCellCount && chance(kSubClinicalRecorded)) {
            const int tested = day + between(1, 4);
            const int quarter = between(0, 3);
            addEvent(cow, kMastitisItem, tested, QString(), 0, 1, 0, 1, quarter);
        }
    for (const int diagnosis : cow.positiveDiagnoses) {
        // A re-check before her next calving, with the days since the service that held.
        const int conception = diagnosis - 35;
        const auto next = std::upper_bound(cow.calvings.begin(), cow.calvings.end(), diagnosis);
        const int recheck = diagnosis + between(40, 60);
        if (chance(kPregnancyRechecked) && (next == cow.calvings.end() || recheck < *next))
            addEvent(cow, kPdItem, recheck, QStringLiteral("+"), 0, recheck - conception, 0, 0, -1);
    }
    for (const int service : cow.services) {
        const bool held = std::find(cow.positiveDiagnoses.begin(), cow.positiveDiagnoses.end(), service + 35) !=
                          cow.positiveDiagnoses.end();
        if (!held && chance(kEmptyDiagnosed))
            addEvent(cow, kPdItem, service + between(28, 35), QStringLiteral("-"), 0, 0, 0, 0, -1);
    }
}

// The monthly grazing figures of the summer months, dated on each month's last day, in the herd
// group the Merge keeps them under.
void FarmRecords::addGrazing()
{
    std::int32_t group = m_db.scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong();
    bool grouped = false;
    const QDate first = vb::toQDate(vb::Date{static_cast<double>(m_start)});
    for (QDate month(first.year(), first.month(), 1); ; month = month.addMonths(1)) {
        const QDate last(month.year(), month.month(), month.daysInMonth());
        const int day = static_cast<int>(vb::fromQDate(last).serial);
        if (day > m_end)
            break;
        if (day < m_start || month.month() < 4 || month.month() > 10)
            continue;
        int inMilk = 0;
        for (const CowRecords &cow : m_cows) {
            const auto calved = std::upper_bound(cow.calvings.begin(), cow.calvings.end(), day);
            if (calved != cow.calvings.begin() && day - *(calved - 1) < 305 && lastDay(cow) >= day)
                ++inMilk;
        }
        if (inMilk == 0)
            continue;
        const bool earlyOrLate = month.month() == 4 || month.month() == 10;
        const int days = earlyOrLate ? between(8, 20) : between(std::max(1, last.daysInMonth() - 6), last.daysInMonth());
        const int grazed = std::clamp(static_cast<int>(std::lround(inMilk * normal(0.9, 0.05))), 1, inMilk);
        if (!grouped) {
            m_db.execute(QStringLiteral("INSERT INTO StockLocGroup (SLGType, SLGNo, SLGDesc, SLGNAID, SLGDFalt, SLGCC) "
                                        "VALUES ('NR', ?, 'Grazing Policy', 0, 0, '')"),
                         {group});
            m_db.execute(QStringLiteral("UPDATE CONTROL SET CFNextSLGNo = ?"), {group + 1});
            grouped = true;
        }
        m_db.execute(QStringLiteral("INSERT INTO Schedule (SchDate, SchGroup, SchDesc, SchSys, SchDone, SchSysType, "
                                    "SchAddInfo) VALUES (?, ?, ?, 0, -1, 'GRPOL', 1)"),
                     {vb::Variant(vb::Date{static_cast<double>(day)}), group,
                      QStringLiteral("B1 Grazing: %1 Cows Grazed %2 Days, %3 Cows In Milk").arg(grazed).arg(days).arg(inMilk)});
    }
}

} // namespace

void addFarmRecords(dao::Database &db, const HerdSimulationSettings &settings)
{
    FarmRecords(db, settings).run();
}

QString eventsFileOnlyCondition(const QString &usage)
{
    return QStringLiteral("((%1.UseDSID = %2 AND %1.UseDate > (SELECT Max(MADate) FROM MilkAn) "
                          "AND EXISTS (SELECT 1 FROM Usage AS earlier WHERE earlier.UseLSID = %1.UseLSID "
                          "AND earlier.UseDSID = %2 AND earlier.UseDate < %1.UseDate)) "
                          "OR (%1.UseDSID = %3 AND (%1.UseSubType <> '+' OR %1.UseDays > 0)))")
        .arg(usage)
        .arg(kCalvingItem)
        .arg(kPdItem);
}

SimulatedCalf calfOfCalving(std::int32_t calvingUseId)
{
    // A fixed mix of the calving's id: the same calf on every writing of the files.
    const std::uint32_t mixed = static_cast<std::uint32_t>(calvingUseId) * 2654435761u;
    return {QStringLiteral("UK8%1").arg(calvingUseId, 5, 10, QLatin1Char('0')),
            (mixed >> 16) % 2 == 0 ? QStringLiteral("F") : QStringLiteral("M"),
            QString::number(5000 + calvingUseId % 4000)};
}

} // namespace veyanimals
