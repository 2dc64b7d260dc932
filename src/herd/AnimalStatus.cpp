/*
 * Works out an animal's status on a date by walking its movement, claim and event rows in order,
 * and can record a new movement on top. StatusWalk holds the running state: each row updates its
 * periods, status letter and claim, while withdrawals, weights and calvings build up for the
 * results. animalStatus drives it all: it fetches the rows, checks them, walks them, closes open
 * periods, records the movement if one is asked for, and only then writes the results. Diary stock
 * types skip the walk and most results. The update entry point uses the same engine and then runs
 * the herd follow-ups for cattle and sheep families.
 */
#include "herd/AnimalStatus.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "dao/Shortcuts.h"
#include "dao/Value.h"
#include "herd/AnimalFollowUps.h"
#include "herd/AnimalStatusQuery.h"
#include "herd/MovementRecording.h"
#include "herd/SchemaMark.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/MovementDay.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace herd {

namespace {

constexpr long kAnimalStatusError = 2003;

using vb::blank::text;
// Null and Empty count as 0, so rows that lack a value can go through the same arithmetic as the
// others.
double num(const vb::Variant &v) { return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble(); }
std::int32_t lng(const vb::Variant &v) { return v.isNull() || v.isEmpty() ? 0 : v.toLong(); }
using vb::blank::dateOf;
vb::Date addDays(const vb::Date &d, double n) { return vb::Date{d.serial + n}; }
bool before(const vb::Date &a, const vb::Date &b) { return a.serial < b.serial; }
// Counts calendar days by dropping the time of day first: serials 10.9 to 12.1 give 2, though they
// lie only 1.2 days apart.
std::int32_t daysBetween(const vb::Date &from, const vb::Date &to)
{
    return static_cast<std::int32_t>(std::floor(to.serial) - std::floor(from.serial));
}
// Invoice values reach the stored query's rows untyped; Null counts as 0.
vb::Currency money(const vb::Variant &v)
{
    const vb::Variant value = dao::currencyFromStored(v);
    return value.isNull() || value.isEmpty() ? vb::Currency{} : value.toCurrency();
}
// Stands for "not weighed since the last arrival"; event() compares with it to recognise the first
// weighing.
vb::Date noWeighing() { return vb::DateSerial(1961, 1, 1); }

// A stay in days, open while its end lies before its start. start(100) sets the end to 99, and
// closeWith(130) then makes it 130, which gives 30 days. closeWith leaves a period alone that
// already has its end, so the date of an exit survives. Taking days() of an open period would give
// -1.
struct Period {
    vb::Date from, to;
    void start(const vb::Date &d)
    {
        from = d;
        to = addDays(d, -1);
    }
    void closeWith(const vb::Date &d)
    {
        if (before(to, from))
            to = d;
    }
    std::int32_t days() const { return daysBetween(from, to); }
};

// Claim sub-types rank by their place in "P12BSC"; the empty text ranks 1 as the language's
// InStr gives it, any other letter 0.
int claimRank(const QString &letter)
{
    // P ranks 1, 1 ranks 2, 2 ranks 3, B ranks 4, S ranks 5 and C ranks 6. The blank that a walk
    // starts with ranks 0, so each of these replaces it.
    return letter.isEmpty() ? 1 : static_cast<int>(QStringLiteral("P12BSC").indexOf(letter, 0, Qt::CaseSensitive) + 1);
}

// The running state of one walk over the status rows.
class StatusWalk {
public:
    StatusWalk(const vb::Date &date, AnimalStatusResults &out) : m_date(date), m_out(out)
    {
        // Retention and withdrawal are judged against the program's current day, not against the
        // date the status is asked for.
        m_today = vey::program().g->g_dtmToday;
    }

    void row(const dao::Recordset &rs)
    {
        const QString type = text(rs[QStringLiteral("UseType")]);
        if (type == QLatin1String("M") || type == QLatin1String("N"))
            movement(rs);
        else if (type == QLatin1String("S"))
            claim(rs);
        else if (type == QLatin1String("U"))
            event(rs);
        // Read after the row's own effect, so that a mark other than N replaces the status a
        // movement has just set.
        const QString deleteInd = text(rs[QStringLiteral("LSDeleteInd")]);
        if (deleteInd == QLatin1String("N"))
            m_out.deleteIndN = true;
        else if (deleteInd == QLatin1String("D"))
            status = QStringLiteral("E");
        else if (!deleteInd.isEmpty())
            status = deleteInd;
    }

    void finish()
    {
        // An end date is written only when its flag was raised; otherwise the caller's earlier
        // date stays in the results, so the flag has to be read first.
        if (m_out.claimRetention)
            m_out.claimRetentionEnd = m_retentionEnd;
        if (m_out.meatWithdrawal)
            m_out.meatWithdrawalEnd = m_meatEnd;
        if (m_out.milkWithdrawal)
            m_out.milkWithdrawalEnd = m_milkEnd;
    }

    void closePeriods()
    {
        // Ends whatever is still open at statusDate: the date asked for after an arrival, the day
        // of leaving after an exit.
        for (Period *p : {&onFarm, &holding, &location, &local})
            p->closeWith(statusDate);
    }

    QString status;
    vb::Date statusDate;
    Period onFarm, holding, location, local;
    std::int32_t currentLocation = 0;
    std::int32_t source = 0;
    QString sequenceLetter = QStringLiteral("A");
    // A blank means that no claim was met, which differs from the empty text, a claim row without
    // a sub-type.
    QString claimLetter = QStringLiteral(" ");
    vb::Date claimDate;

private:
    void movement(const dao::Recordset &rs)
    {
        const vb::Date when = dateOf(rs[QStringLiteral("UseDate")]);
        const QString subType = text(rs[QStringLiteral("UseSubType")]);
        const bool arrival = lng(rs[QStringLiteral("IsOnFarmRecord")]) != 0;
        const bool exit = lng(rs[QStringLiteral("IsOffFarmRecord")]) == -1;
        const bool toLocal = lng(rs[QStringLiteral("IsMoveToLocal")]) == -1;
        // A destination without a Customers row leaves no location: that is an error.
        currentLocation = vb::CLng(rs[QStringLiteral("MoveNAID")]);
        // Gives a new movement on the same date the letter after the last one found: an existing A
        // leads to B. Sub-types starting with X, Y or Z do not take part in this sequence.
        if (when == m_date && !subType.isEmpty() && !QStringLiteral("XYZ").contains(subType.left(1)))
            sequenceLetter = QChar(subType.at(0).unicode() + 1);
        if (arrival) {
            onFarm.start(when);
            statusDate = m_date;
            status = QStringLiteral("A");
            source = lng(rs[QStringLiteral("SourceNAID")]);
            m_out.lastOnFarm = when;
            if (!m_arrived) {
                m_out.firstOnFarm = when;
                m_arrived = true;
            }
            // Each arrival starts the weighing afresh, so gains are measured within the latest
            // stay and not across an absence.
            m_firstWeighDate = noWeighing();
            m_out.sourceInvID = lng(rs[QStringLiteral("SourceInvID")]);
            m_out.sourceNet = money(rs[QStringLiteral("SourceNet")]);
        }
        if (exit) {
            onFarm.to = when;
            m_out.destNet = money(rs[QStringLiteral("DestNet")]);
        }
        // Opens the local period only when none is running, so several local moves in a row keep
        // the first one's date. The initial period has equal ends and therefore counts as closed.
        if (toLocal && !before(local.to, local.from))
            local.start(when);
        if (!exit) {
            status = toLocal ? QStringLiteral("A") : QStringLiteral("F");
            // Holding and location restart only on a change. A move between two locations under
            // one holding number restarts the location but lets the days on the holding run on.
            const QString holdingNo = text(rs[QStringLiteral("MoveNAMAFFHold")]);
            if (holdingNo != m_lastHolding) {
                holding.start(when);
                m_lastHolding = holdingNo;
            }
            if (currentLocation != m_lastLocation) {
                location.start(when);
                m_lastLocation = currentLocation;
            }
        } else {
            // Leaving ends all the stays on that day. Forgetting the last holding and location
            // makes a later return to the same place start a new period instead of continuing the
            // old one.
            local.to = holding.to = location.to = when;
            m_lastLocation = 0;
            m_lastHolding.clear();
            statusDate = when;
            status = subType;
        }
    }

    void claim(const dao::Recordset &rs)
    {
        const QString subType = text(rs[QStringLiteral("UseSubType")]);
        // Only a claim of higher rank than the one held gets further, so on a tie the earlier row
        // stays. Lower claims are not looked at for retention either.
        if (claimRank(subType) <= claimRank(claimLetter))
            return;
        claimLetter = subType;
        claimDate = dateOf(rs[QStringLiteral("UseDate")]);
        // The empty text needs its own test, because contains() is true for it. P and C claims
        // carry no retention.
        if (subType.isEmpty() || !QStringLiteral("12BS").contains(subType))
            return;
        // Retention lasts six months for S and two for 1, 2 and B. A B claim of 10 March ends on
        // 10 May, and it still counts on that last day.
        const vb::Date end = vb::DateAdd(QStringLiteral("m"), subType == QLatin1String("S") ? 6 : 2, claimDate);
        if (!before(end, m_today)) {
            m_out.claimRetention = true;
            if (before(m_retentionEnd, end))
                m_retentionEnd = end;
        }
    }

    // A withdrawal runs UseDays plus the longer of the two day counts, the treatment day included.
    void withdrawal(const dao::Recordset &rs, const char *qDays, const char *addInfo, bool &flag, vb::Date &latest)
    {
        const double days = num(rs[QString::fromLatin1(qDays)]);
        const double extra = num(rs[QString::fromLatin1(addInfo)]);
        if (days <= 0 && extra <= 0)
            return;
        const double w = days > extra ? days : extra;
        // With a treatment on serial 100, UseDays 3 and day counts of 7 and 5, the end is 100 + 3
        // + 7 - 2 = 108. Treatment runs from 100 to 102, and 102 is the first of the seven days.
        const vb::Date end = addDays(dateOf(rs[QStringLiteral("UseDate")]), num(rs[QStringLiteral("UseDays")]) + w - 2);
        if (!before(end, m_today)) {
            flag = true;
            if (before(latest, end))
                latest = end;
        }
    }

    void event(const dao::Recordset &rs)
    {
        const vb::Date when = dateOf(rs[QStringLiteral("UseDate")]);
        const QString itemType = text(rs[QStringLiteral("DSIDType")]);
        const vb::Variant fixedValue = rs[QStringLiteral("DSFixed")];
        const QString fixed = text(fixedValue);
        const double useDays = num(rs[QStringLiteral("UseDays")]);
        if (lng(rs[QStringLiteral("UseDSID")]) > 0) {
            if (itemType.size() >= 2 && !QStringLiteral("RIZ").contains(itemType.at(1))) {
                withdrawal(rs, "DSMeatQDays", "DSAddInfo2", m_out.meatWithdrawal, m_meatEnd);
                withdrawal(rs, "DSMilkQDays", "DSAddInfo1", m_out.milkWithdrawal, m_milkEnd);
            }
            // Notes an item whose course of several days is still running today: from serial 100
            // with 5 days it runs to 104 inclusive. When several qualify, the last row walked
            // wins.
            if (useDays > 1 && !fixedValue.isNull() && fixed != QLatin1String("P") && fixed != QLatin1String("R") &&
                itemType != QLatin1String("ZG") && !before(addDays(when, useDays - 1), m_today))
                m_out.currentDSID = lng(rs[QStringLiteral("UseDSID")]);
        }
        const double quantity = num(rs[QStringLiteral("UseQtyPerDay")]);
        if (fixed == QLatin1String("V") && text(rs[QStringLiteral("UseSubType")]) != QLatin1String("D")) {
            // The first weighing after an arrival becomes the base for the gains. The cast rounds
            // it to single precision, and that rounded value is what later weights are compared
            // with.
            if (m_firstWeighDate == noWeighing()) {
                m_firstWeighDate = when;
                m_firstWeight = static_cast<float>(quantity);
                m_out.firstWeight = m_firstWeight;
            }
            m_out.lastWeight = quantity;
            const std::int32_t n = daysBetween(m_firstWeighDate, when);
            // Weighings on one day would divide by zero, so the daily gain is 0 there and
            // weightGain is left alone. A weight of 200 followed by 260 thirty days later gives a
            // gain of 60, or 2 a day.
            if (n < 1) {
                m_out.dailyGain = 0;
            } else {
                m_out.weightGain = m_out.lastWeight - m_firstWeight;
                m_out.dailyGain = m_out.weightGain / n;
            }
        } else if (fixed == QLatin1String("B")) {
            ++m_out.calvings;
            m_out.lastCalving = when;
        } else if (fixed == QLatin1String("Q")) {
            m_out.lastQValue = quantity;
        }
        // The length test is needed because contains() looks for a substring, and would accept the
        // empty text or a pair such as AB.
        if (itemType == QLatin1String("ZI") || (fixed.size() == 1 && QStringLiteral("ABDHPRU").contains(fixed)))
            m_out.lastSelectedEvent = when;
    }

    vb::Date m_date, m_today;
    AnimalStatusResults &m_out;
    bool m_arrived = false;
    QString m_lastHolding;
    std::int32_t m_lastLocation = 0;
    vb::Date m_firstWeighDate = noWeighing();
    double m_firstWeight = 0;
    vb::Date m_retentionEnd, m_meatEnd, m_milkEnd;
};

// The checks before a live animal's walk: it has an M movement and came on to the farm.
void checkLiveAnimal(dao::Recordset &rs, std::int32_t lsid)
{
    // Expects the recordset on its first row. When that is no movement, findFirst moves on to the
    // first M row, and the arrival test below then reads that row. The caller has to rewind
    // afterwards.
    const vb::Variant firstType = rs[QStringLiteral("UseType")];
    if (!firstType.isNull() && text(firstType) != QLatin1String("M") && !rs.findFirst(QStringLiteral("UseType = 'M'")))
        throw vb::VbError(kAnimalStatusError, QStringLiteral("IndividualAnimalStatus"),
                          QStringLiteral("Animal has no Movements: #") + QString::number(lsid));
    if (lng(rs[QStringLiteral("IsOnFarmRecord")]) != -1)
        throw vb::VbError(kAnimalStatusError, QStringLiteral("IndividualAnimalStatus"),
                          QStringLiteral("Animal Never Came On-Farm: #") + QString::number(lsid));
}

// The bookmarks of the rows from the current one on, each day's movements in the order the Load
// takes them (veyanimals/MovementDay.h): the query gives a day's entries before its exits, but
// one on the farm who leaves and comes back that day leaves first.
std::vector<long> rowsAsTaken(dao::Recordset &rs)
{
    struct Row {
        long bookmark = 0;
        double day = 0;
        QChar type; // P on to the farm, X or Z off it
    };
    const int date = rs.fieldIndex(QStringLiteral("UseDate")), type = rs.fieldIndex(QStringLiteral("UseType")),
              subType = rs.fieldIndex(QStringLiteral("UseSubType")),
              arrival = rs.fieldIndex(QStringLiteral("IsOnFarmRecord")),
              exit = rs.fieldIndex(QStringLiteral("IsOffFarmRecord"));
    std::vector<Row> rows;
    for (; !rs.eof(); rs.moveNext()) {
        // The day is cut to a whole number so that movements at different times of one day fall
        // into the same group. Rows other than M movements keep a null type.
        Row row{rs.bookmark(), std::floor(dateOf(rs.value(date)).serial), QChar()};
        if (text(rs.value(type)) == QLatin1String("M")) {
            // Arrival is tested first, so a movement flagged both on and off the farm is ordered
            // as an arrival.
            if (lng(rs.value(arrival)) != 0)
                row.type = u'P';
            else if (lng(rs.value(exit)) == -1)
                row.type = text(rs.value(subType)).startsWith(u'Z') ? u'Z' : u'X';
        }
        rows.push_back(row);
    }
    veyanimals::OrderMovementDays(rows.begin(), rows.end(), false, [](const Row &row) { return row.day; },
                                  [](const Row &row) { return row.type; });
    std::vector<long> order;
    order.reserve(rows.size());
    for (const Row &row : rows)
        order.push_back(row.bookmark);
    return order;
}

// The rows are the stored query's rows of the animal, read with only the columns the walk uses.
// The stored query of that text is left in the dataset, or taken out, as each path leaves it; it
// is created or dropped only when that changes, since every change of the dataset's tables or
// views makes the connection compile each of its kept statements again.
dao::Recordset openStatusRows(dao::Database &db, std::int32_t lsid)
{
    return db.openRecordset(statusQueryForOneAnimal(), dao::RecordsetType::Snapshot, {lsid, lsid});
}

// The animal's stock type as stored, none when there is no such animal. Without a walk this is
// all the status rows are wanted for: every animal row gives at least one of them.
std::optional<vb::Variant> stockTypeOf(dao::Database &db, std::int32_t lsid)
{
    dao::RowReader row(db, QStringLiteral("SELECT LSIDType FROM Livestock WHERE LSIDNo = ?"), {lsid});
    if (!row.next())
        return std::nullopt;
    return row.value(0);
}

void keepStoredStatusQuery(dao::Database &db, const QString &name)
{
    const QString &sql = statusQueryForAllAnimals();
    // What the last check found: the view stays as it was while the schema's mark does.
    thread_local QString checkedName, checkedSql;
    thread_local SchemaMark checkedAt;
    const SchemaMark now = SchemaMark::of(db);
    // Read once for the whole run of the program. When the shortcut is off, the early return is
    // never taken and the query is replaced at each call.
    static const bool keeps = dao::shortcutOn("status-query-kept"); // else made anew each time
    if (keeps && checkedAt.sameAs(now) && checkedName == name && checkedSql == sql)
        return;
    const vb::Variant stored = db.scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"), {name});
    // The dataset keeps the text without its closing blank.
    if (!keeps || stored.isNull() || db.queryDef(name).sql().trimmed() != sql.trimmed()) {
        vey::program().DAOFuncs->DBDeleteTempQuery(name);
        db.createQueryDef(name, sql);
    }
    checkedName = name;
    checkedSql = sql;
    // The mark is taken again because replacing the query changes the schema. Storing the one read
    // at the start would make the next call repeat the check for nothing.
    checkedAt = SchemaMark::of(db);
}

// The reports library, loaded when a result first needs it.
class StatusReports {
public:
    // Loads the library on first use and keeps it for the life of this object, which is one run of
    // animalStatus.
    veyanimals::CAniReports &operator*()
    {
        if (!m_loaded)
            m_loaded = app::LoadDLLClassAs<veyanimals::CAniReports>(QStringLiteral("VeyAnimals.dll"),
                                                                     QStringLiteral("CAniReports"));
        return *m_loaded;
    }

private:
    std::shared_ptr<veyanimals::CAniReports> m_loaded;
};

void claimResults(StatusWalk &walk, AnimalStatusResults &out, bool checkPassport, StatusReports &reports,
                  std::int32_t lsid)
{
    // A claim found by the walk takes precedence. Only without one, and only when asked, does the
    // passport query run; a row from it gives status W dated with the animal's birth.
    if (walk.claimLetter != QLatin1String(" ") || !checkPassport) {
        out.claimStatus = walk.claimLetter;
        out.claimDate = walk.claimDate;
        return;
    }
    dao::Recordset passport = vey::program().g->DBDll->openRecordset(
        (*reports).PassportQuery(QStringLiteral("Livestock.LSIDNo = ?"), 4), dao::RecordsetType::Snapshot, {lsid});
    if (!passport.eof()) {
        out.claimStatus = QStringLiteral("W");
        out.claimDate = dateOf(passport[QStringLiteral("LSDOB")]);
    } else {
        out.claimStatus = walk.claimLetter;
        out.claimDate = walk.claimDate;
    }
    passport.close();
}

// What the walk found: all a movement's writer reads of the results.
void writeWalkResults(StatusWalk &walk, AnimalStatusResults &out, AnimalPeriods *animal)
{
    out.status = walk.status;
    out.location = walk.currentLocation;
    out.source = walk.source;
    out.daysOnFarm = walk.onFarm.days();
    out.daysOnHolding = walk.holding.days();
    out.daysAtNAID = walk.location.days();
    if (animal) {
        animal->onFarmFrom = walk.onFarm.from;
        animal->onFarmTo = walk.onFarm.to;
        animal->onHoldingFrom = walk.holding.from;
        animal->onHoldingTo = walk.holding.to;
        animal->onNAIDFrom = walk.location.from;
        animal->onNAIDTo = walk.location.to;
    }
    out.onFarmTo = walk.onFarm.to;
    // The location counts as away when the status is F, X, Y, Z or empty. On the farm, with status
    // A, it is 0.
    out.awayNAID = walk.status.isEmpty() || QStringLiteral("FXYZ").contains(walk.status) ? walk.currentLocation : 0;
}

// The animal's age and eligibility on the date, read from her row.
void writeAgeResults(StatusWalk &walk, AnimalStatusResults &out, AnimalPeriods *animal, veyanimals::CAniReports &reports,
                     std::int32_t lsid, const vb::Date &date)
{
    const vb::Variant dob = vey::program().g->DBDll->scalar(QStringLiteral("SELECT LSDOB FROM Livestock WHERE LSIDNo = ?"),
                                                            {lsid});
    if (animal)
        animal->dob = dob;
    // Age is taken at statusDate, so for an animal whose last movement was an exit it stops at the
    // day of leaving.
    out.ageDays = daysBetween(dateOf(dob), walk.statusDate);
    vb::Date onFarmEnd = walk.onFarm.to, localStart = walk.local.from, asAt = date;
    if (!reports.xTMSEligibleByDate(dob, onFarmEnd, localStart, asAt, out.tmsStatus))
        out.tmsStatus = QStringLiteral(" ");
}

// withAge: the age and eligibility results are worked out too (a movement's writer reads none).
bool animalStatus(std::int32_t lsid, bool movementOnly, const vb::Date &date, const MovementToAdd &move,
                  AnimalStatusResults &out, bool checkPassport, AnimalPeriods *animal, bool withAge)
{
    vey::ProgramObjects &p = vey::program();
    // These flags are only ever raised during the walk, so they must be cleared first or an
    // earlier animal's would remain. The same goes for the calving count below.
    out.meatWithdrawal = out.milkWithdrawal = out.claimRetention = false;
    StatusReports reports;
    out.lastQValue = 0;
    out.lastCalving = out.lastSelectedEvent = vb::Date{};
    try {
        out.calvings = 0;
        out.sourceInvID = 0;
        dao::Database &db = *p.g->DBDll;
        const QString queryName = QStringLiteral("TEMP_INDIVIDUAL_ANIMAL_STATUS_QUERY") + p.g->g_strPCID;
        dao::Recordset rs;
        std::optional<vb::Variant> stockType;
        // With movementOnly nothing is walked, so the stock type alone is fetched. An id without
        // an animal leaves stockType unset on both paths and ends in the error below.
        if (movementOnly) {
            stockType = stockTypeOf(db, lsid);
            keepStoredStatusQuery(db, queryName);
        } else {
            rs = openStatusRows(db, lsid);
            keepStoredStatusQuery(db, queryName);
            if (!rs.eof())
                stockType = rs[QStringLiteral("LSIDType")];
        }
        if (!stockType)
            throw vb::VbError(kAnimalStatusError, QStringLiteral("Animal Not Found: ") + QString::number(lsid), QString());
        const bool diaryType = p.pf->IsAniTypeDiary(text(*stockType));

        StatusWalk walk(date, out);
        // Without a walk all periods keep equal ends, and closing them at the empty date leaves
        // each at 0 days.
        walk.statusDate = movementOnly ? vb::Date{} : date;
        if (!movementOnly && diaryType) {
            vb::Date asAt = date;
            std::int32_t id = lsid;
            out.daysOnFarm = p.pf->SheepNumbersToDate(vb::Variant(), asAt, id, 1);
        } else if (!movementOnly) {
            walk.statusDate = date;
            const QString deleteInd = text(rs[QStringLiteral("LSDeleteInd")]);
            if (deleteInd.isEmpty() || !QStringLiteral("RDN").contains(deleteInd))
                checkLiveAnimal(rs, lsid);
            // The checks may have moved the cursor, and rowsAsTaken reads from the current row
            // onwards; without the rewind, earlier rows would be lost.
            rs.moveFirst();
            // The marks R, D and N are found at 1, 2 and 3; no mark gives 0 and any other -1. So
            // only animals without one of those three get their periods ended on the day before
            // their first row, until a movement opens them.
            if (QStringLiteral("*RDN").indexOf(deleteInd) < 1) {
                const vb::Date dayBefore = addDays(dateOf(rs[QStringLiteral("UseDate")]), -1);
                walk.onFarm.to = walk.holding.to = walk.location.to = dayBefore;
            }
            // The rows are collected before walking because ordering a day's movements needs all
            // of them at once; the bookmarks then bring the cursor back to each.
            for (const long row : rowsAsTaken(rs)) {
                rs.setBookmark(row);
                walk.row(rs);
            }
            walk.finish();
            claimResults(walk, out, checkPassport, reports, lsid);
        }
        // Has to come before the results are written, as a period still open would count -1 days.
        walk.closePeriods();
        if (rs.isOpen())
            rs.close();
        bool added = false;
        // Recording waits for the walk because it needs the sequence letter found there. Of the
        // results only the location follows the new movement; status and day counts still describe
        // the animal before it.
        if (move.destination > 0 && lsid > 0) {
            added = RecordStatusMovement(lsid, *stockType, date, move, walk.sequenceLetter, diaryType);
            walk.currentLocation = move.destination;
        }
        // Diary types leave status, location, source and days on the holding as the caller preset
        // them. Both GetLSIDNoDetail and IndividualAnimalStatusUpdate rely on this.
        if (!diaryType) {
            writeWalkResults(walk, out, animal);
            if (withAge)
                writeAgeResults(walk, out, animal, *reports, lsid, date);
        }
        return added;
    } catch (const vb::VbError &e) {
        // The engine's message (and the statement it names) is what tells the user why.
        throw e.chained(QStringLiteral("IndividualAnimalStatusModule"), QStringLiteral("IndividualAnimalStatus"));
    }
}

} // namespace

bool IndividualAnimalStatus(std::int32_t lsid, bool movementOnly, const vb::Date &date, const MovementToAdd &move,
                            AnimalStatusResults &out, bool checkPassport, AnimalPeriods *animal)
{
    return animalStatus(lsid, movementOnly, date, move, out, checkPassport, animal, true);
}

bool IndividualAnimalStatusUpdate(std::int32_t lsid, const vb::Date &date, std::int32_t &source, MovementToAdd &move,
                                  bool skipFollowUps)
{
    MovementToAdd request = move;
    // Only the first letter counts, in upper case: " xa " becomes X.
    request.code = move.code.trimmed().toUpper().left(1);
    request.diarySource = source;
    AnimalStatusResults results;
    // These presets carry the caller's values through for diary types, whose walk results are not
    // written. For other types the engine overwrites all three.
    results.location = source;
    results.source = move.invoiceId;
    results.daysOnHolding = move.diaryQty;
    // A source of 0 means there is nothing to walk, so the movement is added directly. For a
    // non-diary animal sent to 12, source then comes back as 12, and invoiceId and diaryQty as 0.
    const bool added = animalStatus(lsid, source == 0, date, request, results, false, nullptr, false);
    // Copied back only after the engine has returned, so an error leaves the caller's source and
    // move as they were.
    source = results.location;
    move.invoiceId = results.source;
    move.diaryQty = results.daysOnHolding;
    if (!added || skipFollowUps)
        return added;
    vey::PublicFunctions &pf = *vey::program().pf;
    const QString type = pf.NoNull(pf.GetLSField(lsid, QStringLiteral("LSIDType")));
    const QString family = type.left(1);
    // Only stock types starting with B or S have follow-ups. Days at risk are set for B alone,
    // between the fertility data and the weights, which both families get.
    if (family != QLatin1String("B") && family != QLatin1String("S"))
        return added;
    AnimalFollowUps &followUps = animalFollowUps();
    followUps.GatherFertilityData(lsid, family);
    if (family == QLatin1String("B"))
        followUps.SetLivestockDaysAtRisk(lsid);
    followUps.CalculateAnimalWeights(lsid, type);
    return added;
}

} // namespace herd
