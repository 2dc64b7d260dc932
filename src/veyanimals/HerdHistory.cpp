#include "veyanimals/HerdHistory.h"

#include "dao/Database.h"
#include "dao/RowReader.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace veyanimals {

void AnimalHistory::sortAll()
{
    std::sort(calvings.begin(), calvings.end());
    calvings.erase(std::unique(calvings.begin(), calvings.end()), calvings.end());
    std::sort(dryOffs.begin(), dryOffs.end());
    std::sort(services.begin(), services.end());
    auto byDate = [](const auto &a, const auto &b) { return a.date < b.date; };
    std::stable_sort(recordings.begin(), recordings.end(), byDate);
    recordings.shrink_to_fit(); // kept for as long as the dataset is unchanged
    std::stable_sort(mastitis.begin(), mastitis.end(), byDate);
    std::stable_sort(diagnoses.begin(), diagnoses.end(), byDate);
    std::stable_sort(movements.begin(), movements.end(), [](const HerdMovement &a, const HerdMovement &b) {
        // On one day an entry comes before an exit.
        return a.date < b.date || (a.date == b.date && a.entry && !b.entry);
    });
}

int HerdHistory::slotDate(int slot) const
{
    if (slot < 1 || slot > static_cast<int>(recordingDates.size()))
        return 0;
    return recordingDates[static_cast<std::size_t>(slot - 1)];
}

void checkStockType(const QString &stockType)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]?$"));
    if (!pattern.match(stockType.trimmed()).hasMatch())
        throw vb::VbError(5, QStringLiteral("checkStockType"),
                          QStringLiteral("Invalid stock type: ") + stockType);
}

namespace {

// The condition on Livestock.LSIDType for a stock type, with its parameter.
QString typeCondition(const QString &stockType, dao::Params &params)
{
    checkStockType(stockType);
    const QString type = stockType.trimmed();
    if (type.size() == 1) {
        params.push_back(type);
        return QStringLiteral("substr(Livestock.LSIDType, 1, 1) = ?");
    }
    params.push_back(type);
    return QStringLiteral("Livestock.LSIDType = ?");
}

int day(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return 0;
    return static_cast<int>(std::floor(value.toDate().serial));
}

double number(const vb::Variant &value)
{
    return (value.isNull() || value.isEmpty()) ? 0.0 : value.toDouble();
}

bool flag(const vb::Variant &value)
{
    return number(value) != 0;
}

// A planned usage without a date carries the absent date.
constexpr int kAbsentDay = static_cast<int>(vb::kAbsentDateSerial);

std::vector<int> readRecordingDates(dao::Database &db, const QString &stockType)
{
    dao::Params params;
    const QString condition = typeCondition(stockType, params);
    dao::RowReader rs(db,
                      QStringLiteral("SELECT DISTINCT MilkAn.MADate FROM MilkAn INNER JOIN Livestock "
                                     "ON MilkAn.MALSID = Livestock.LSIDNo WHERE ")
                          + condition + QStringLiteral(" ORDER BY MilkAn.MADate DESC"),
                      params);
    std::vector<int> dates;
    while (rs.next()) {
        const int d = day(rs.value(0));
        if (d > 0 && (dates.empty() || dates.back() != d))
            dates.push_back(d);
    }
    return dates;
}

using AnimalIndex = QHash<std::int32_t, std::size_t>;

// The statement selecting the animals of loadHerdHistory, with the given Livestock columns.
QString selectionSql(dao::Database &db, const QString &stockType, const QString &animalQuery,
                     const QString &columns, dao::Params &params)
{
    if (animalQuery.trimmed().isEmpty()) {
        return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Livestock WHERE ")
            + typeCondition(stockType, params) + QStringLiteral(" ORDER BY Livestock.LSIDNo");
    }
    if (!db.queryDefExists(animalQuery))
        throw vb::VbError(3078, QStringLiteral("loadHerdHistory"),
                          QStringLiteral("The query '%1' does not exist.").arg(animalQuery));
    return QStringLiteral("SELECT ") + columns
        + QStringLiteral(" FROM Livestock WHERE Livestock.LSIDNo IN (SELECT LSIDNo FROM %1) ORDER BY Livestock.LSIDNo")
              .arg(dao::quoteIdentifier(animalQuery));
}

const QString kAnimalColumns = QStringLiteral("Livestock.LSIDNo, Livestock.LSIDType, Livestock.LSDOB");

// The animals a statement selects (LSIDNo, LSIDType, LSDOB), in its order.
void readAnimals(dao::Database &db, const QString &sql, const dao::Params &params,
                 std::vector<AnimalHistory> &animals, AnimalIndex &index)
{
    dao::RowReader rs(db, sql, params);
    while (rs.next()) {
        AnimalHistory animal;
        animal.id = rs.value(0).toLong();
        animal.stockType = rs.value(1).toString();
        animal.dob = day(rs.value(2));
        index.insert(animal.id, animals.size());
        animals.push_back(std::move(animal));
    }
}

void readEvents(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index);

// Every animal of a dataset with its whole history, kept from one call to the next while the
// dataset is unchanged: the reports ask for the same history for each lactation group.
struct KeptHistories {
    std::weak_ptr<dao::Database> db;
    dao::Database::ChangeStamp stamp;
    // False when reading every animal met a row it could not read: the animals asked for are
    // then read directly, so that only their rows can fail, as they always did.
    bool usable = false;
    std::vector<AnimalList::Item> animals; // in LSIDNo order
    AnimalIndex index;
    QHash<QString, std::vector<int>> recordingDates; // by stock type
    QHash<QString, AnimalList> selections;            // by stock type and query
    std::uint64_t reading = 0;                        // numbers the readings, from 1

    bool isFor(const dao::Database &dataset) const { return db.lock().get() == &dataset; }
};

thread_local KeptHistories kept;

// Recording dates read while no history was kept, handed to the history read next at the same
// stamp: the indices engine asks for the dates just before it asks for the history.
struct LooseRecordingDates {
    std::weak_ptr<dao::Database> db;
    dao::Database::ChangeStamp stamp;
    QHash<QString, std::vector<int>> byStockType;
};
thread_local LooseRecordingDates looseDates;

// The histories kept for the dataset, read again when it has changed since; null when nothing can
// be kept (inside a transaction, which may yet be rolled back).
KeptHistories *keptHistories(dao::Database &db)
{
    const dao::Database::ChangeStamp stamp = db.changeStamp();
    if (kept.isFor(db) && kept.stamp == stamp)
        return &kept;
    if (db.inTransaction() || db.weak_from_this().expired())
        return nullptr;
    static thread_local std::uint64_t readings = 0;
    KeptHistories fresh;
    fresh.db = db.weak_from_this();
    fresh.stamp = stamp;
    fresh.reading = ++readings;
    if (looseDates.db.lock().get() == &db && looseDates.stamp == stamp)
        fresh.recordingDates = std::move(looseDates.byStockType);
    looseDates = LooseRecordingDates{};
    try {
        std::vector<AnimalHistory> animals;
        readAnimals(db, QStringLiteral("SELECT ") + kAnimalColumns + QStringLiteral(" FROM Livestock ORDER BY Livestock.LSIDNo"),
                    {}, animals, fresh.index);
        // Two animals whose numbers read as one are left to the direct reading.
        fresh.usable = static_cast<std::size_t>(fresh.index.size()) == animals.size();
        if (fresh.usable) {
            readEvents(db, animals, fresh.index);
            fresh.animals.reserve(animals.size());
            for (AnimalHistory &animal : animals)
                fresh.animals.push_back(std::make_shared<const AnimalHistory>(std::move(animal)));
        }
    } catch (const vb::VbError &) {
        fresh.usable = false;
    }
    if (!fresh.usable) {
        fresh.animals.clear();
        fresh.index.clear();
    }
    kept = std::move(fresh);
    return &kept;
}

const std::vector<int> &keptRecordingDates(KeptHistories &histories, dao::Database &db, const QString &stockType)
{
    const QString key = stockType.trimmed();
    auto found = histories.recordingDates.find(key);
    if (found == histories.recordingDates.end())
        found = histories.recordingDates.insert(key, readRecordingDates(db, stockType));
    return *found;
}

// The animals of the selection read straight from the dataset.
void readSelection(dao::Database &db, const QString &stockType, const QString &animalQuery, HerdHistory &herd)
{
    AnimalIndex index;
    dao::Params params;
    std::vector<AnimalHistory> animals;
    readAnimals(db, selectionSql(db, stockType, animalQuery, kAnimalColumns, params), params, animals, index);
    readEvents(db, animals, index);
    herd.animals.reserve(animals.size());
    for (AnimalHistory &animal : animals)
        herd.animals.push_back(std::move(animal));
}

// The animals of the selection shared from the kept histories; false when one is not there.
bool shareSelection(dao::Database &db, KeptHistories &histories, const QString &stockType,
                    const QString &animalQuery, HerdHistory &herd)
{
    const QString key = stockType.trimmed() + QLatin1Char('|') + animalQuery.trimmed();
    if (const auto known = histories.selections.constFind(key); known != histories.selections.constEnd()) {
        herd.animals = *known;
        return true;
    }
    dao::Params params;
    dao::RowReader rs(db, selectionSql(db, stockType, animalQuery, QStringLiteral("Livestock.LSIDNo"), params), params);
    AnimalList selected;
    while (rs.next()) {
        const auto found = histories.index.constFind(rs.value(0).toLong());
        if (found == histories.index.constEnd())
            return false;
        selected.push_back(histories.animals[*found]);
    }
    histories.selections.insert(key, selected);
    herd.animals = std::move(selected);
    return true;
}

} // namespace

std::vector<int> loadRecordingDates(dao::Database &db, const QString &stockType)
{
    checkStockType(stockType);
    const dao::Database::ChangeStamp stamp = db.changeStamp();
    if (kept.isFor(db) && kept.stamp == stamp)
        return keptRecordingDates(kept, db, stockType);
    std::vector<int> dates = readRecordingDates(db, stockType);
    if (!db.inTransaction() && !db.weak_from_this().expired()) {
        if (!(looseDates.db.lock().get() == &db && looseDates.stamp == stamp))
            looseDates = LooseRecordingDates{db.weak_from_this(), stamp, {}};
        looseDates.byStockType.insert(stockType.trimmed(), dates);
    }
    return dates;
}

HerdHistory loadHerdHistory(dao::Database &db, const QString &stockType, const QString &animalQuery)
{
    checkStockType(stockType);
    HerdHistory herd;
    KeptHistories *histories = keptHistories(db);
    herd.recordingDates = histories ? keptRecordingDates(*histories, db, stockType) : readRecordingDates(db, stockType);
    if (histories && histories->usable && shareSelection(db, *histories, stockType, animalQuery, herd)) {
        herd.keptReading = histories->reading;
        return herd;
    }
    herd.animals.clear();
    readSelection(db, stockType, animalQuery, herd);
    return herd;
}

HerdHistoryUnaffectedWrites::HerdHistoryUnaffectedWrites(dao::Database &db) : m_db(db)
{
    m_current = kept.isFor(db) && kept.stamp == db.changeStamp();
    if (m_current)
        m_before = kept.stamp;
}

HerdHistoryUnaffectedWrites::~HerdHistoryUnaffectedWrites()
{
    if (!m_current || !kept.isFor(m_db) || !(kept.stamp == m_before))
        return;
    try {
        kept.stamp = m_db.changeStamp();
    } catch (...) {
        kept = KeptHistories{};
    }
}

namespace {

void readEvents(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index)
{
    auto animalOf = [&](const vb::Variant &id) -> AnimalHistory * {
        const auto it = index.constFind(id.toLong());
        return it == index.constEnd() ? nullptr : &animals[*it];
    };

    {
        // The usages of the items fixed as calving, drying off, mastitis and diagnosis, and the
        // services: the items' codes are looked up here rather than joined row by row, and the
        // planner is kept off the animal index ("+"): nearly every usage belongs to an animal.
        QHash<double, QString> fixedOf; // DSIDNo -> DSFixed, upper case; numbers compare as the join's
        {
            dao::RowReader items(db, QStringLiteral("SELECT DSIDNo, DSFixed FROM Deadstock WHERE DSIDNo IS NOT NULL"));
            while (items.next())
                fixedOf.insert(items.value(0).toDouble(),
                               items.isNull(1) ? QString() : items.value(1).toString().toUpper());
        }
        dao::RowReader rs(
            db,
            QStringLiteral("SELECT Usage.UseLSID, Usage.UseDate, Usage.UseDSID, Usage.UseDSIDType, "
                           "Usage.UseQuarterFL, Usage.UseQuarterFR, Usage.UseQuarterBL, Usage.UseQuarterBR, "
                           "Usage.UseDSLoc, Usage.UseAddInfo1, Usage.UseSubType "
                           "FROM Usage WHERE +Usage.UseLSID > 0"));
        while (rs.next()) {
            const QString fixed = rs.isNull(2) ? QString() : fixedOf.value(rs.value(2).toDouble());
            const bool service =
                !rs.isNull(3) && rs.value(3).toString().compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0;
            if (!service && fixed != QLatin1String("B") && fixed != QLatin1String("D") && fixed != QLatin1String("Z")
                && fixed != QLatin1String("P"))
                continue;
            AnimalHistory *animal = animalOf(rs.value(0));
            const int date = day(rs.value(1));
            if (animal == nullptr || date <= 0 || date == kAbsentDay)
                continue;
            if (service) {
                animal->services.push_back(date);
            } else if (fixed == QLatin1String("B")) {
                animal->calvings.push_back(date);
            } else if (fixed == QLatin1String("D")) {
                animal->dryOffs.push_back(date);
            } else if (fixed == QLatin1String("Z")) {
                MastitisEvent event;
                event.date = date;
                event.fl = flag(rs.value(4));
                event.fr = flag(rs.value(5));
                event.bl = flag(rs.value(6));
                event.br = flag(rs.value(7));
                event.severity = static_cast<int>(number(rs.value(8)));
                event.subClinical = flag(rs.value(9));
                animal->mastitis.push_back(event);
            } else if (fixed == QLatin1String("P")) {
                animal->diagnoses.push_back({date, rs.value(10).toString() == QLatin1String("+")});
            }
        }
    }
    {
        dao::RowReader rs(
            db, QStringLiteral("SELECT MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MASCC FROM MilkAn"));
        while (rs.next()) {
            AnimalHistory *animal = animalOf(rs.value(0));
            if (animal == nullptr)
                continue;
            // Some million cells at 10,000 cows: the numbers are read straight from the row.
            auto numberAt = [&rs](int column) { return rs.isNull(column) ? 0.0 : rs.number(column); };
            MilkRecording rec;
            rec.date = day(rs.value(1));
            rec.yieldKg = numberAt(2) + numberAt(3) + numberAt(4);
            rec.fat = numberAt(5);
            rec.protein = numberAt(6);
            rec.cellCount = static_cast<int>(std::lround(numberAt(7)));
            animal->recordings.push_back(rec);
        }
    }
    {
        dao::RowReader rs(db, QStringLiteral("SELECT MoveLSID, MoveDate, MoveIDType, MoveSubType FROM Movements"));
        while (rs.next()) {
            AnimalHistory *animal = animalOf(rs.value(0));
            if (animal == nullptr)
                continue;
            const QString type = rs.value(2).isNull() ? QString() : rs.value(2).toString().toUpper();
            const QString sub = rs.value(3).isNull() ? QString() : rs.value(3).toString().toUpper();
            const QChar first = type.isEmpty() ? QChar() : type.at(0);
            if (first == QLatin1Char('B') || first == QLatin1Char('P'))
                animal->movements.push_back({day(rs.value(1)), true, false});
            else if (first == QLatin1Char('X') || first == QLatin1Char('Y') || first == QLatin1Char('Z'))
                animal->movements.push_back({day(rs.value(1)), false,
                                             first == QLatin1Char('Z') || sub == QLatin1String("Z")});
        }
    }
    for (AnimalHistory &animal : animals)
        animal.sortAll();
}

} // namespace

} // namespace veyanimals
