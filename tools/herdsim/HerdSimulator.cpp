#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorDraws.h"
#include "herdsim/HerdSimulatorRecords.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/OwnFiles.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace veyanimals {

namespace {

// Daily chances; tuned so that a herd's figures centre in the sanity bands of the shared notes
// (21-40 clinical cases per 100 cows a year, 6.0-8.8 % new infections a month, 14.1-16.8 %
// dry-period new infections among cows, 14-20 % of cows above 200) and its first-case cure stays
// under the ceiling of about 60 %. A clinical case clears the infection in a minority of cows:
// most of the rest stay high at the next count and fail the cure.
constexpr double kLactationInfection = 0.0017;
constexpr double kLactationCure = 0.008;
constexpr double kDryInfection = 0.0037;
constexpr double kDryCure = 0.02;
constexpr double kClinicalUninfected = 0.0005;
constexpr double kClinicalInfected = 0.0026;
constexpr double kClinicalResolve = 0.36;
constexpr double kRandomCull = 0.0003;

struct Cow {
    std::int32_t id = 0;
    int dob = 0;
    int entered = 0;
    int left = 0; // 0: still in the herd
    bool died = false;
    int calving = 0;     // current lactation's calving, 0 before the first
    int lactation = 0;
    int dryOff = 0;      // planned drying-off day of the current lactation
    int conception = 0;
    int nextService = 0;
    bool infected = false;
    double yieldFactor = 1.0;
    bool purchased = false;
};

class Simulator : private RandomDraws {
public:
    Simulator(dao::Database &db, const HerdSimulationSettings &settings)
        : RandomDraws(settings.seed), m_db(db), m_settings(settings) { }

    HerdSimulationSummary run();

private:
    Cow &addCow(int dob, int entered, bool purchased);
    void calve(Cow &cow, int day);
    void leave(Cow &cow, int day, bool death);
    void dayOf(Cow &cow, int day);
    void record(int day);
    void usage(const Cow &cow, int item, int day, const vb::Variant &subType = QString(), int severity = 0,
               const bool *quarters = nullptr, const QString &dsidType = QStringLiteral("ZZ"));
    void saleWeighings(const Cow &cow, int day);
    void addServiceBull();
    void mastitisCase(Cow &cow, int day);
    void dropEventsAfterLeaving();
    std::int32_t postInvoice(const Cow &cow, const QString &type, std::int32_t customer, int day);
    void markChain(const Cow &cow);

    dao::Database &m_db;
    HerdSimulationSettings m_settings;
    std::vector<Cow> m_cows;
    std::int32_t m_nextId = 1000;
    int m_semenItem = 0;
    std::int32_t m_homeFarm = 0;
    std::int32_t m_herdGroup = 0;
    std::int32_t m_notRecorded = 0; // the customer of trades whose other side is not known
    std::int32_t m_nextInvoice = 1;
    int m_nextRecording = 0;
    int m_end = 0; // nothing is written after the history's end
    HerdSimulationSummary m_summary;
};

vb::Variant dateOf(int day)
{
    return vb::Date{static_cast<double>(day)};
}

Cow &Simulator::addCow(int dob, int entered, bool purchased)
{
    Cow cow;
    cow.id = m_nextId++;
    cow.dob = dob;
    cow.entered = entered;
    cow.purchased = purchased;
    cow.yieldFactor = std::clamp(normal(1.0, 0.12), 0.6, 1.4);
    m_db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSDeleteInd, LSDOB, LSSex, "
                                "LSBreed, LSSize, LSGroup) VALUES (?, 'B1', ?, ?, '', ?, 'F', 'HO', 1, ?)"),
                 {cow.id, QStringLiteral("UK%1").arg(700000 + cow.id), QString::number(cow.id - 999), dateOf(dob),
                  m_herdGroup});
    // The extract's movements carry no text, so the herd's have none either. As a Load enters an
    // animal: an "R" invoice from the home farm (born here) or from the customer not recorded
    // (bought), the movement onto the home farm; the chain's marks are those of an animal that
    // has only come in.
    const int moved = purchased ? entered : dob;
    const std::int32_t invoice = postInvoice(cow, QStringLiteral("R"), purchased ? m_notRecorded : m_homeFarm, moved);
    m_db.execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveSubType, MoveDate, MoveIDType, "
                                "MoveDesc, MoveDestination, MoveInvID, MovePrevID, MoveLastType) "
                                "VALUES (?, 'B1', 'M', 'A', ?, ?, '', ?, ?, 0, 'PM')"),
                 {cow.id, dateOf(moved), purchased ? QStringLiteral("PE") : QStringLiteral("B"), m_homeFarm, invoice});
    // As the program enters an animal: its passport entry, dated at the birth, and its stay in the
    // herd's default group, open (1 January 1961) until it leaves.
    m_db.execute(QStringLiteral("INSERT INTO Usage (UseLSIDType, UseLSID, UseType, UseSubType, UseDate, UseNAID, UseStatus) "
                                "VALUES ('B1', ?, 'S', 'P', ?, 0, 2)"),
                 {cow.id, dateOf(dob)});
    m_db.execute(QStringLiteral("INSERT INTO GroupMove (GPMLSID, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, GPMGroup, "
                                "GPMOperator, GPMDesc) VALUES (?, ?, ?, -1, 0, ?, ?, '')"),
                 {cow.id, dateOf(purchased ? entered : dob), vb::Variant(vb::DateSerial(1961, 1, 1)), m_herdGroup,
                  m_homeFarm});
    ++m_summary.animals;
    m_cows.push_back(cow);
    return m_cows.back();
}

// The extract and the events file carry no description of an event, so the herd's events have
// none either; their operator is the home farm, as the program gives an event without one. As
// the program takes an event from a file without quantity or days: no quantity (the built-in
// items count none), one day, none for a pregnancy diagnosis.
void Simulator::usage(const Cow &cow, int item, int day, const vb::Variant &subType, int severity,
                      const bool *quarters, const QString &dsidType)
{
    if (day > m_end)
        return;
    m_db.execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                                "UseDate, UseQtyPerDay, UseDays, UseDesc, UseLSSize, UseDSLoc, UseAddInfo1, UseStatus, "
                                "UseQuarterFL, UseQuarterFR, UseQuarterBL, UseQuarterBR, UseNAID) "
                                "VALUES (?, ?, 'B1', ?, 'U', ?, ?, 0, ?, '', 0, ?, 0, 2, ?, ?, ?, ?, ?)"),
                 {dsidType, item, cow.id, subType, dateOf(day), item == kPdItem ? 0 : 1, severity,
                  quarters && quarters[0] ? 1 : 0, quarters && quarters[1] ? 1 : 0,
                  quarters && quarters[2] ? 1 : 0, quarters && quarters[3] ? 1 : 0, m_homeFarm});
}

void Simulator::calve(Cow &cow, int day)
{
    cow.calving = day;
    ++cow.lactation;
    cow.conception = 0;
    cow.dryOff = day + 305;
    cow.nextService = day + between(45, 70);
    usage(cow, kCalvingItem, day);
    ++m_summary.calvings;
}

void Simulator::leave(Cow &cow, int day, bool death)
{
    if (day > m_end)
        return;
    cow.left = day;
    cow.died = death;
    // An exit's kind is its letter and where the animal was before it: on the farm ("I"). The
    // program's batch exit writes the movement with the quantity 2; a Load posts it as a "D"
    // invoice to the customer not recorded.
    const std::int32_t invoice = postInvoice(cow, QStringLiteral("D"), m_notRecorded, day);
    m_db.execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveSubType, MoveDate, MoveIDType, "
                                "MoveDesc, MoveQty, MoveDestination, MoveInvID) VALUES (?, 'B1', 'M', ?, ?, ?, '', 2, ?, ?)"),
                 {cow.id, death ? QStringLiteral("Z") : QStringLiteral("X"), dateOf(day),
                  death ? QStringLiteral("ZI") : QStringLiteral("XI"), m_notRecorded, invoice});
    markChain(cow);
    saleWeighings(cow, day);
    m_db.execute(QStringLiteral("UPDATE GroupMove SET GPMLDate = ? WHERE GPMLSID = ?"), {dateOf(day), cow.id});
    // A replacement heifer comes in and calves within weeks.
    const int entry = day + between(1, 10);
    if (entry > m_end)
        return;
    Cow &heifer = addCow(day - 700 - between(0, 60), entry, false);
    heifer.nextService = 0;
    heifer.conception = heifer.entered + between(5, 50) - 283;
}

// One animal's line of a Load's invoice, as the batch routine posts it: the stock type's asset
// nominal, no value, no VAT, no second date. Returns its InvID.
std::int32_t Simulator::postInvoice(const Cow &cow, const QString &type, std::int32_t customer, int day)
{
    const std::int32_t id = m_nextInvoice++;
    m_db.execute(QStringLiteral("INSERT INTO Invoice (InvID, InvNAID, InvDate, InvRef, InvNom, InvCC, InvType, InvDesc, "
                                "InvNet, InvVAT, InvVATRate, InvStkID, InvVatClaim, InvQty, InvSorDestID) "
                                "VALUES (?, ?, ?, ?, 'A110', '', ?, '', 0, 0, 'VO', ?, -2, 1, ?)"),
                 {id, customer, dateOf(day), QString::number(id), type, cow.id, customer});
    return id;
}

// The chain marks of the cow's movements as the program keeps them: each names the one before it
// in date order (an entry before an exit of its day); her entry is marked "P", her last exit "S"
// and her last movement also "M". A cow can be given a second, earlier exit (a culling while a
// death is pending), so the marks are laid again from her rows.
void Simulator::markChain(const Cow &cow)
{
    struct Move {
        std::int32_t id;
        bool exit;
    };
    std::vector<Move> moves;
    dao::Recordset rs = m_db.openRecordset(
        QStringLiteral("SELECT MoveID, MoveSubType FROM Movements WHERE MoveLSID = ? "
                       "ORDER BY MoveDate, CASE WHEN MoveSubType IN ('X', 'Y', 'Z') THEN 1 ELSE 0 END, MoveID"),
        dao::RecordsetType::Snapshot, {cow.id});
    for (; !rs.eof(); rs.moveNext()) {
        const QString subType = rs.value(1).toString();
        moves.push_back({static_cast<std::int32_t>(rs.value(0).toLong()),
                         subType.size() == 1 && QStringLiteral("XYZ").contains(subType)});
    }
    rs.close();
    std::int32_t lastExit = 0;
    for (const Move &move : moves)
        if (move.exit)
            lastExit = move.id;
    std::int32_t previous = 0;
    for (const Move &move : moves) {
        QString mark = !move.exit ? QStringLiteral("P") : move.id == lastExit ? QStringLiteral("S") : QString();
        if (move.id == moves.back().id)
            mark += QLatin1Char('M');
        m_db.execute(QStringLiteral("UPDATE Movements SET MovePrevID = ?, MoveLastType = ? WHERE MoveID = ?"),
                     {previous, mark, move.id});
        previous = move.id;
    }
}

// The program weighs every animal that leaves, as the exit gives it: nothing given is 0 kg.
void Simulator::saleWeighings(const Cow &cow, int day)
{
    for (const auto &[subType, desc] : {std::pair{"L", "Sale LWt"}, std::pair{"D", "Sale DWt"}})
        m_db.execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                                    "UseDate, UseQtyPerDay, UseDays, UseDesc, UseLSSize, UseDSLoc, UseAddInfo1, UseStatus, UseNAID) "
                                    "VALUES ('ZZ', ?, 'B1', ?, 'U', ?, ?, 0, 0, ?, 0, 0, 0, 2, 0)"),
                     {kWeighingItem, cow.id, QString::fromLatin1(subType), dateOf(day), QString::fromLatin1(desc)});
}

// The semen item's bull, a reference animal as the program keeps every service sire's bull; the
// item is stocked, as the program keeps the item of a reference bull.
void Simulator::addServiceBull()
{
    const std::int32_t bull = m_nextId++;
    m_db.execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSName, LSMgtCode, LSDeleteInd, LSSex, "
                                "LSBreed, LSSize) VALUES (?, 'B1', 'HOLSTEIN AI', 'HOLSTEIN AI', '', 'R', 'B', 'HO', 0)"),
                 {bull});
    m_db.execute(QStringLiteral("UPDATE Deadstock SET DSAddInfo1 = ?, DSStkFlag = -1, DSQtyFlag = -1, DSUseUoM = 1, "
                                "DSPurchUoM = 1, DSGroup = (SELECT Min(SLGNo) FROM StockLocGroup WHERE SLGType = 'ZI'), "
                                "DSTradNom = (SELECT STTradNom FROM StockTypes WHERE STType = 'ZI') WHERE DSIDNo = ?"),
                 {bull, m_semenItem});
}

void Simulator::mastitisCase(Cow &cow, int day)
{
    bool quarters[4] = {false, false, false, false};
    quarters[between(0, 3)] = true;
    if (chance(0.15))
        quarters[between(0, 3)] = true;
    const double pick = uniform();
    const int severity = pick < 0.1 ? 0 : pick < 0.65 ? 1 : pick < 0.92 ? 2 : pick < 0.985 ? 3 : 4;
    usage(cow, kMastitisItem, day, QString(), severity, quarters);
    ++m_summary.mastitisEvents;
    if (chance(0.25)) { // treated again a few days on: the same case
        usage(cow, kMastitisItem, day + between(2, 4), QString(), severity, quarters);
        ++m_summary.mastitisEvents;
    }
    cow.infected = !chance(kClinicalResolve);
    if (severity == 4 && chance(0.2))
        leave(cow, day + between(1, 5), true);
}

void Simulator::dayOf(Cow &cow, int day)
{
    if (cow.left != 0 && day >= cow.left)
        return;
    if (day < cow.entered)
        return;
    const bool milking = cow.calving > 0 && day < cow.dryOff;
    // Calving, drying off, fertility.
    if (cow.conception > 0 && day == cow.conception + 283) {
        calve(cow, day);
        return;
    }
    if (cow.calving > 0 && day == cow.dryOff) {
        if (cow.conception == 0 || cow.lactation >= 7) {
            leave(cow, day, false);
            return;
        }
        usage(cow, kDryOffItem, day);
    }
    if (milking && cow.conception == 0 && cow.nextService > 0 && day == cow.nextService) {
        usage(cow, m_semenItem, day, QString(), 0, nullptr, QStringLiteral("ZI"));
        if (chance(0.45)) {
            cow.conception = day;
            cow.dryOff = std::min(cow.dryOff + 30, day + 283 - 60);
            usage(cow, kPdItem, day + 35, QStringLiteral("+"));
        } else {
            cow.nextService = day + between(19, 24);
            if (day - cow.calving > 250)
                cow.nextService = 0; // given up: culled at drying off
        }
    }
    // Infection comes and goes; the dry period has its own chances.
    if (milking) {
        const bool fresh = day - cow.calving <= 30;
        if (!cow.infected && chance(kLactationInfection * (fresh ? 1.5 : 1.0)))
            cow.infected = true;
        else if (cow.infected && chance(kLactationCure))
            cow.infected = false;
        if (chance((cow.infected ? kClinicalInfected : kClinicalUninfected) * (fresh ? 3.0 : 1.0)))
            mastitisCase(cow, day);
    } else if (cow.calving > 0) {
        if (!cow.infected && chance(kDryInfection))
            cow.infected = true;
        else if (cow.infected && chance(kDryCure))
            cow.infected = false;
    }
    if (cow.left == 0 && chance(kRandomCull * (cow.infected ? 2.0 : 1.0)))
        leave(cow, day, chance(0.15));
}

void Simulator::record(int day)
{
    for (const Cow &cow : m_cows) {
        if (cow.calving == 0 || day < cow.calving || day >= cow.dryOff || day < cow.entered)
            continue;
        if (cow.left != 0 && day > cow.left)
            continue;
        const double t = day - cow.calving + 1;
        // Wood's lactation curve; heifers give less; an infection costs some milk.
        double kg = 18.0 * std::pow(t, 0.2) * std::exp(-0.004 * t) * cow.yieldFactor;
        kg *= cow.lactation == 1 ? 0.8 : 1.0;
        kg *= cow.infected ? 0.93 : 1.0;
        kg = std::max(2.0, kg * std::clamp(normal(1.0, 0.06), 0.8, 1.2));
        int count = 0;
        if (!chance(0.03)) {
            const double median = cow.infected ? 420.0 : 55.0 + 3.0 * cow.lactation;
            count = std::clamp(static_cast<int>(std::lround(median * std::exp(normal(0, 0.5)))), 8, 9999);
        }
        const double half = std::round(kg * 5) / 10; // two milkings, to 0.1 kg
        m_db.execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                    "MALactose, MASCC, MASampleID, MABScan) VALUES (?, ?, ?, ?, 0, ?, ?, 4.6, ?, '', 0)"),
                     {cow.id, dateOf(day), half, half, std::round(normal(4.1, 0.35) * 100) / 100,
                      std::round(normal(3.3, 0.2) * 100) / 100, count});
        ++m_summary.recordings;
    }
}

// Follow-ups are drawn when their cause happens (a retreat, a pregnancy diagnosis), so a cow
// that left in between would carry events after her exit: a herd never records those.
void Simulator::dropEventsAfterLeaving()
{
    const QString exitDate = QStringLiteral("(SELECT Min(MoveDate) FROM Movements WHERE MoveLSID = %1 AND MoveType = 'M' "
                                            "AND substr(MoveIDType, 1, 1) IN ('X', 'Z'))");
    m_db.execute(QStringLiteral("DELETE FROM Usage WHERE UseDate > ") + exitDate.arg(QStringLiteral("Usage.UseLSID")));
    m_db.execute(QStringLiteral("DELETE FROM MilkAn WHERE MADate > ") + exitDate.arg(QStringLiteral("MilkAn.MALSID")));
    const auto count = [this](const QString &sql) { return static_cast<int>(m_db.scalar(sql).toLong()); };
    m_summary.calvings = count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDSID = %1").arg(kCalvingItem));
    m_summary.mastitisEvents = count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDSID = %1").arg(kMastitisItem));
    m_summary.recordings = count(QStringLiteral("SELECT Count(*) FROM MilkAn"));
}

HerdSimulationSummary Simulator::run()
{
    const int end = static_cast<int>(std::floor(m_settings.endDate.serial));
    m_end = end;
    const int start = end - static_cast<int>(std::lround(m_settings.years * 365.25));
    dao::Transaction transaction(m_db);
    m_nextId = std::max<std::int32_t>(1000, m_db.scalar(QStringLiteral("SELECT CFNextStockID FROM CONTROL")).toLong());
    m_semenItem = m_nextId++;
    m_homeFarm = m_db.scalar(QStringLiteral("SELECT Min(NAID) FROM Customers WHERE NARecType LIKE '%^%'")).toLong();
    m_herdGroup = m_db.scalar(QStringLiteral("SELECT Min(SLGNo) FROM StockLocGroup WHERE SLGType = 'B1' AND SLGDFalt <> 0")).toLong();
    m_nextInvoice = std::max<std::int32_t>(1, m_db.scalar(QStringLiteral("SELECT CFNextInv FROM CONTROL")).toLong());
    m_db.execute(QStringLiteral("INSERT INTO Customers (NABusName, NARecType) VALUES ('NOT RECORDED', 'B')"));
    m_notRecorded = static_cast<std::int32_t>(m_db.lastInsertId());
    m_db.execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed, DSLTypeUse, DSUserRef) "
                                "VALUES (?, 'ZI', 'HOLSTEIN AI', '', 'B', 'HOAI001')"),
                 {m_semenItem});
    m_cows.reserve(static_cast<std::size_t>(m_settings.cows) * (m_settings.years + 2) * 2);
    for (int i = 0; i < m_settings.cows; ++i) {
        const int lactations = between(1, 5);
        const int lastCalving = start - between(0, 364);
        // Bought in as a youngster, some time after her birth and before her first calving.
        const int dob = lastCalving - 730 - 395 * (lactations - 1);
        Cow &cow = addCow(dob, dob + between(30, 400), true);
        // Earlier lactations before the history starts are written as calvings too.
        for (int l = lactations - 1; l >= 1; --l)
            usage(cow, kCalvingItem, lastCalving - 395 * l);
        cow.lactation = lactations - 1;
        calve(cow, lastCalving);
        if (lastCalving + 90 < start) {
            cow.conception = std::min(lastCalving + between(80, 130), start - 1);
            cow.dryOff = cow.conception + 283 - 60;
        }
    }
    m_nextRecording = start + between(0, 20);
    for (int day = start; day <= end; ++day) {
        const std::size_t count = m_cows.size(); // cows added today start tomorrow
        for (std::size_t i = 0; i < count; ++i)
            dayOf(m_cows[i], day);
        if (day == m_nextRecording) {
            record(day);
            m_nextRecording = day + between(28, 35);
        }
    }
    dropEventsAfterLeaving();
    addServiceBull();
    addFarmRecords(m_db, m_settings);
    m_db.execute(QStringLiteral("UPDATE CONTROL SET CFNextStockID = ?, CFNextInv = ?, CFFullName = 'Simulated Herd', "
                                "CFBusinessName = 'Simulated Herd'"),
                 {m_nextId, m_nextInvoice});
    transaction.commit();
    return m_summary;
}

} // namespace

HerdSimulationSummary simulateHerd(dao::Database &db, const HerdSimulationSettings &settings)
{
    return Simulator(db, settings).run();
}

HerdSimulationSummary writeSimulatedDataset(const QString &templatePath, const QString &path,
                                            const HerdSimulationSettings &settings)
{
    // Written through the folders held open, as the program writes its own files: no link on the
    // way followed, a file that stood there replaced (never a folder).
    QString why;
    const vey::Standing standing = vey::WhatStandsAt(path);
    if (standing == vey::Standing::Folder || standing == vey::Standing::Other || !vey::RemoveOwn(path, &why))
        throw vb::VbError(75, QStringLiteral("writeSimulatedDataset"), QStringLiteral("Path/File access error: ") + path);
    if (!vey::CopyToNewPrivateFile(templatePath, path, why))
        throw vb::VbError(53, QStringLiteral("writeSimulatedDataset"),
                          QStringLiteral("File not found: ") + templatePath + QStringLiteral(" (") + why + QLatin1Char(')'));
    vey::SetOwnRights(path, 0644);
    auto db = dao::Database::open(path);
    const HerdSimulationSummary summary = simulateHerd(*db, settings);
    db->close();
    return summary;
}

} // namespace veyanimals
