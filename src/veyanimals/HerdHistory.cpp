#include "veyanimals/HerdHistory.h"

#include "dao/Database.h"
#include "dao/RowReader.h"
#include "dao/Shortcuts.h"
#include "dao/TypedRowReader.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/MovementDay.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace veyanimals {

void AnimalHistory::sortAll()
{
    std::sort(calvings.begin(), calvings.end());
    calvings.erase(std::unique(calvings.begin(), calvings.end()), calvings.end());
    std::sort(dryOffs.begin(), dryOffs.end());
    std::sort(services.begin(), services.end());
    auto byDate = [](const auto &a, const auto &b) { return a.date < b.date; };
    recordings.sortByDate();
    std::stable_sort(mastitis.begin(), mastitis.end(), byDate);
    std::stable_sort(diagnoses.begin(), diagnoses.end(), byDate);
    std::stable_sort(movements.begin(), movements.end(), [](const HerdMovement &a, const HerdMovement &b) {
        // Key order: on one day an entry comes before an exit.
        return a.date < b.date || (a.date == b.date && a.entry && !b.entry);
    });
    // Then as the Load takes them: one on the farm who leaves and comes back on one day leaves first.
    OrderMovementDays(movements.begin(), movements.end(), false, [](const HerdMovement &m) { return m.date; },
                      [](const HerdMovement &m) { return m.entry ? QChar(u'P') : m.death ? QChar(u'Z') : QChar(u'X'); });
}

namespace {

bool byDate(const MilkRecording &a, const MilkRecording &b) // one date's recordings stay in order
{
    return a.date < b.date;
}

} // namespace

void MilkRecordings::own()
{
    if (!m_block)
        return;
    m_own.assign(begin(), end());
    m_block.reset();
    m_first = m_count = 0;
}

void MilkRecordings::sortByDate()
{
    if (std::is_sorted(begin(), end(), byDate))
        return;
    own();
    std::stable_sort(m_own.begin(), m_own.end(), byDate);
    m_own.shrink_to_fit(); // kept for as long as the dataset is unchanged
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
        throw vb::VbError(vb::err::InvalidCall, QStringLiteral("checkStockType"),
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

// Animal number -> its place in the animals read. Numbers are mostly a dense run from 1: a table
// then finds them at one look; a hash takes the rest.
class AnimalIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The later of two animals of one number takes the number.
    void build(const std::vector<AnimalHistory> &animals)
    {
        clear();
        std::int32_t highest = 0;
        bool dense = true;
        for (const AnimalHistory &animal : animals) {
            dense = dense && animal.id >= 0;
            highest = std::max(highest, animal.id);
        }
        dense = dense && static_cast<std::size_t>(highest) <= 4 * animals.size() + 1024;
        if (dense)
            m_table.assign(static_cast<std::size_t>(highest) + 1, npos);
        for (std::size_t i = 0; i < animals.size(); ++i) {
            const std::int32_t id = animals[i].id;
            if (dense) {
                std::size_t &slot = m_table[static_cast<std::size_t>(id)];
                m_count += slot == npos ? 1 : 0;
                slot = i;
            } else {
                m_hash.insert(id, i);
            }
        }
        if (!dense)
            m_count = static_cast<std::size_t>(m_hash.size());
    }
    std::size_t find(std::int32_t id) const
    {
        if (!m_table.empty())
            return id >= 0 && static_cast<std::size_t>(id) < m_table.size() ? m_table[static_cast<std::size_t>(id)] : npos;
        const auto found = m_hash.constFind(id);
        return found == m_hash.constEnd() ? npos : *found;
    }
    std::size_t size() const { return m_count; } // distinct numbers
    void clear()
    {
        m_table.clear();
        m_hash.clear();
        m_count = 0;
    }

private:
    std::vector<std::size_t> m_table;
    QHash<std::int32_t, std::size_t> m_hash;
    std::size_t m_count = 0;
};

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

// A whole number stored as one, from 1 to the largest animal number.
bool isPlainAnimalNumber(const dao::TypedRowReader &rs, int column)
{
    std::int64_t number = 0;
    return rs.storedWhole(column, number) && number > 0 && number <= std::numeric_limits<std::int32_t>::max();
}

// The animals a statement selects (LSIDNo, LSIDType, LSDOB), in its order; plainNumbers (when
// given) tells whether every number was stored as a plain animal number.
void readAnimals(dao::Database &db, const QString &sql, const dao::Params &params,
                 std::vector<AnimalHistory> &animals, AnimalIndex &index, bool *plainNumbers = nullptr)
{
    dao::TypedRowReader rs(db, sql, params);
    while (rs.next()) {
        AnimalHistory animal;
        if (plainNumbers)
            *plainNumbers = *plainNumbers && isPlainAnimalNumber(rs, 0);
        animal.id = rs.whole(0);
        animal.stockType = rs.value(1).toString();
        animal.dob = rs.day(2);
        animals.push_back(std::move(animal));
    }
    index.build(animals);
}

// The usages of the calving item, gathered while every number and date read is the one the
// dataset compares.
struct CalvingCollector {
    bool exact = true;
    std::vector<std::pair<std::int32_t, StoredCalving>> rows; // animal number, usage

    // The usages by animal, each animal's in stored date order.
    CalvingUsages usages()
    {
        std::stable_sort(rows.begin(), rows.end());
        CalvingUsages byAnimal;
        for (std::size_t first = 0, last = 0; first < rows.size(); first = last) {
            while (last < rows.size() && rows[last].first == rows[first].first)
                ++last;
            std::vector<StoredCalving> &usages = byAnimal[rows[first].first];
            usages.reserve(last - first);
            for (std::size_t i = first; i < last; ++i)
                usages.push_back(rows[i].second);
        }
        return byAnimal;
    }
};

// True when every recording's date was stored as a date (or not at all). The calving usages are
// gathered too when a collector is given.
bool readEvents(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index,
                CalvingCollector *calvings = nullptr);

// Every animal of a dataset with its whole history, kept from one call to the next while the
// dataset is unchanged: the reports ask for the same history for each lactation group.
struct KeptHistories {
    std::weak_ptr<dao::Database> db;
    dao::Database::ChangeStamp stamp;
    // False when reading every animal met a row it could not read: the animals asked for are
    // then read directly, so that only their rows can fail, as they always did.
    bool usable = false;
    // True when every recording's date was stored as a date: the stock types' recording dates
    // are then taken from the animals' recordings, as the dataset would list them.
    bool datesInMemory = false;
    std::vector<AnimalList::Item> animals; // in LSIDNo order
    AnimalIndex index;
    std::shared_ptr<const CalvingUsages> calvings; // null unless exact
    QHash<QString, std::vector<int>> recordingDates; // by stock type
    QHash<QString, AnimalList> selections;            // by stock type and query
    std::uint64_t reading = 0;                        // numbers the readings, from 1

    bool isFor(const dao::Database &dataset) const { return db.lock().get() == &dataset; }
};

thread_local KeptHistories kept;

// The histories kept for the dataset, read again when it has changed since; null when nothing can
// be kept (inside a transaction, which may yet be rolled back).
KeptHistories *keptHistories(dao::Database &db)
{
    const dao::Database::ChangeStamp stamp = db.changeStamp();
    if (kept.isFor(db) && kept.stamp == stamp)
        return &kept;
    static const bool keeps = dao::shortcutOn("herd-history-kept"); // else every call reads its own
    if (!keeps || db.inTransaction() || db.weak_from_this().expired())
        return nullptr;
    static thread_local std::uint64_t readings = 0;
    kept = KeptHistories{}; // the older reading goes first: two never share the memory
    KeptHistories fresh;
    fresh.db = db.weak_from_this();
    fresh.stamp = stamp;
    fresh.reading = ++readings;
    try {
        std::vector<AnimalHistory> animals;
        CalvingCollector calvings;
        readAnimals(db, QStringLiteral("SELECT ") + kAnimalColumns + QStringLiteral(" FROM Livestock ORDER BY Livestock.LSIDNo"),
                    {}, animals, fresh.index, &calvings.exact);
        // Two animals whose numbers read as one are left to the direct reading.
        fresh.usable = static_cast<std::size_t>(fresh.index.size()) == animals.size();
        if (fresh.usable) {
            fresh.datesInMemory = readEvents(db, animals, fresh.index, &calvings);
            if (calvings.exact)
                fresh.calvings = std::make_shared<const CalvingUsages>(calvings.usages());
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

bool keptIsCurrent(dao::Database &db)
{
    return kept.isFor(db) && kept.stamp == db.changeStamp();
}

// Whether an animal's type is the stock type as the dates' query compares them: the family
// letter exactly, a whole type without regard to the case of its ASCII letters.
bool isOfStockType(const QString &animalType, const QString &type)
{
    if (type.size() == 1)
        return animalType.left(1) == type;
    if (animalType.size() != type.size())
        return false;
    for (qsizetype i = 0; i < type.size(); ++i) {
        const char16_t a = animalType.at(i).unicode(), b = type.at(i).unicode();
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

// The recording dates of the stock type's animals, newest first.
std::vector<int> recordingDatesOf(const std::vector<AnimalList::Item> &animals, const QString &stockType)
{
    const QString type = stockType.trimmed();
    std::vector<const AnimalHistory *> ofType;
    std::size_t count = 0;
    int first = std::numeric_limits<int>::max(), last = 0;
    for (const AnimalList::Item &animal : animals) {
        if (!isOfStockType(animal->stockType, type))
            continue;
        ofType.push_back(animal.get());
        for (const MilkRecording &rec : animal->recordings) {
            if (rec.date > 0) {
                ++count;
                first = std::min(first, rec.date);
                last = std::max(last, rec.date);
            }
        }
    }
    std::vector<int> dates;
    if (count == 0)
        return dates;
    // A herd's recordings (a million at 10,000 cows) fall on a few hundred days: each day is
    // marked rather than every date sorted, unless the days lie too far apart for the marks.
    const std::size_t span = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
    const bool marked = span <= 4 * count + 65536;
    std::vector<char> marks(marked ? span : 0, 0);
    for (const AnimalHistory *animal : ofType) {
        for (const MilkRecording &rec : animal->recordings) {
            if (rec.date <= 0)
                continue;
            if (marked)
                marks[static_cast<std::size_t>(rec.date - first)] = 1;
            else
                dates.push_back(rec.date);
        }
    }
    if (marked) {
        for (std::size_t d = span; d-- > 0;) {
            if (marks[d])
                dates.push_back(first + static_cast<int>(d));
        }
        return dates;
    }
    std::sort(dates.begin(), dates.end(), std::greater<>());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

const std::vector<int> &keptRecordingDates(KeptHistories &histories, dao::Database &db, const QString &stockType)
{
    const QString key = stockType.trimmed();
    auto found = histories.recordingDates.find(key);
    if (found == histories.recordingDates.end())
        found = histories.recordingDates.insert(key, histories.usable && histories.datesInMemory
                                                         ? recordingDatesOf(histories.animals, stockType)
                                                         : readRecordingDates(db, stockType));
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
        const std::size_t found = histories.index.find(rs.value(0).toLong());
        if (found == AnimalIndex::npos)
            return false;
        selected.push_back(histories.animals[found]);
    }
    histories.selections.insert(key, selected);
    herd.animals = std::move(selected);
    return true;
}

} // namespace

std::vector<int> loadRecordingDates(dao::Database &db, const QString &stockType)
{
    checkStockType(stockType);
    // The reports that ask for the dates ask for the history next: both come from one reading.
    if (KeptHistories *histories = keptHistories(db))
        return keptRecordingDates(*histories, db, stockType);
    return readRecordingDates(db, stockType);
}

int loadLatestRecordingDate(dao::Database &db, const QString &stockType)
{
    checkStockType(stockType);
    if (keptIsCurrent(db)) {
        const std::vector<int> &dates = keptRecordingDates(kept, db, stockType);
        return dates.empty() ? 0 : dates.front();
    }
    // Each animal's newest recording is found through the animal-and-date index.
    dao::Params params;
    const QString condition = typeCondition(stockType, params);
    dao::RowReader rs(db,
                      QStringLiteral("SELECT MAX((SELECT MAX(MilkAn.MADate) FROM MilkAn WHERE MilkAn.MALSID = "
                                     "Livestock.LSIDNo)) FROM Livestock WHERE ")
                          + condition,
                      params);
    const int latest = rs.next() ? day(rs.value(0)) : 0;
    return std::max(latest, 0);
}

std::shared_ptr<const CalvingUsages> keptCalvingUsages(dao::Database &db)
{
    return keptIsCurrent(db) && kept.usable ? kept.calvings : nullptr;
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
    m_current = keptIsCurrent(db);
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

// The fixed code of an item as the history reads it: calving, drying off, mastitis, diagnosis.
char fixedCode(const vb::Variant &fixed)
{
    if (fixed.isNull())
        return 0;
    const QString code = fixed.toString().toUpper();
    if (code == QLatin1String("B") || code == QLatin1String("D") || code == QLatin1String("Z")
        || code == QLatin1String("P"))
        return code.at(0).toLatin1();
    return 0;
}

// The item type is the service type "ZI" (letter case aside).
bool isServiceType(const dao::TypedRowReader &rs, int column)
{
    if (rs.isNull(column))
        return false;
    const QByteArrayView type = rs.bytes(column);
    const bool ascii = std::all_of(type.begin(), type.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return QString::fromUtf8(type).compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0;
    return type.size() == 2 && (type[0] | 0x20) == 'z' && (type[1] | 0x20) == 'i';
}

// The first letter of a text column in upper case; 0 for an empty text, Null or a letter that is
// no ASCII one (none of those is a movement type the history reads).
char upperFirst(const dao::TypedRowReader &rs, int column)
{
    if (rs.isNull(column))
        return 0;
    const QByteArrayView text = rs.bytes(column);
    if (text.isEmpty() || static_cast<unsigned char>(text[0]) >= 0x80)
        return 0;
    const char c = text[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The items the calvings are counted by, as the dataset selects them (DSFixed = 'B'), must be
// those read as fixed "B", each by a number stored as one.
bool calvingItemsAgree(dao::Database &db, const QHash<double, char> &fixedOf)
{
    dao::TypedRowReader items(db, QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSFixed = 'B'"));
    qsizetype count = 0;
    while (items.next()) {
        std::int64_t id = 0;
        if (!items.storedWhole(0, id) || id != static_cast<std::int32_t>(id)
            || fixedOf.value(static_cast<double>(id), 0) != 'B')
            return false;
        ++count;
    }
    return count == std::count(fixedOf.cbegin(), fixedOf.cend(), 'B');
}

// One usage of the calving item, kept as the dataset would compare it: rows whose animal, item or
// date is stored in another form leave the collection inexact.
void collectCalving(const dao::TypedRowReader &rs, const AnimalIndex &index, CalvingCollector &calvings)
{
    std::int64_t item = 0;
    if (!isPlainAnimalNumber(rs, 0) || !rs.storedWhole(2, item) || item != static_cast<std::int32_t>(item)) {
        calvings.exact = false;
        return;
    }
    StoredCalving calving;
    if (!rs.storedDay(1, calving.day)) {
        calvings.exact = calvings.exact && rs.isNull(1); // a Null date is never on or before a date
        return;
    }
    const QByteArrayView text = rs.bytes(1);
    if (text.size() == 19) {
        const auto two = [&text](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
        calving.second = two(11) * 3600 + two(14) * 60 + two(17);
    }
    const std::int32_t animal = rs.whole(0);
    if (index.find(animal) != AnimalIndex::npos)
        calvings.rows.emplace_back(animal, calving);
}

// Events of one kind gathered row by row, then given to their animals at once: each animal's list
// is made at its size instead of growing event by event. An animal's events keep the rows' order.
template <class Event>
class EventRows {
public:
    void add(std::size_t animal, const Event &event) { m_rows.emplace_back(static_cast<std::uint32_t>(animal), event); }
    void giveTo(std::vector<AnimalHistory> &animals, std::vector<Event> AnimalHistory::*list)
    {
        std::vector<std::uint32_t> counts(animals.size(), 0);
        for (const auto &row : m_rows)
            ++counts[row.first];
        for (std::size_t a = 0; a < animals.size(); ++a) {
            if (counts[a] > 0)
                (animals[a].*list).reserve((animals[a].*list).size() + counts[a]);
        }
        for (const auto &row : m_rows)
            (animals[row.first].*list).push_back(row.second);
        m_rows = {};
    }

private:
    std::vector<std::pair<std::uint32_t, Event>> m_rows;
};

void readUsages(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index,
                CalvingCollector *calvings)
{
    // The usages of the items fixed as calving, drying off, mastitis and diagnosis, and the
    // services: the items' codes are looked up here rather than joined row by row, and the
    // planner is kept off the animal index ("+"): nearly every usage belongs to an animal.
    QHash<double, char> fixedOf; // DSIDNo -> fixed code; numbers compare as the join's
    {
        dao::RowReader items(db, QStringLiteral("SELECT DSIDNo, DSFixed FROM Deadstock WHERE DSIDNo IS NOT NULL"));
        while (items.next())
            fixedOf.insert(items.value(0).toDouble(), fixedCode(items.value(1)));
    }
    if (calvings && calvings->exact)
        calvings->exact = calvingItemsAgree(db, fixedOf);
    if (calvings && !calvings->exact)
        calvings = nullptr;
    dao::TypedRowReader rs(
        db,
        QStringLiteral("SELECT Usage.UseLSID, Usage.UseDate, Usage.UseDSID, Usage.UseDSIDType, "
                       "Usage.UseQuarterFL, Usage.UseQuarterFR, Usage.UseQuarterBL, Usage.UseQuarterBR, "
                       "Usage.UseDSLoc, Usage.UseAddInfo1, Usage.UseSubType "
                       "FROM Usage WHERE +Usage.UseLSID > 0"));
    EventRows<int> services, calvingDays, dryOffs;
    EventRows<MastitisEvent> mastitis;
    EventRows<PregnancyDiagnosis> diagnoses;
    while (rs.next()) {
        const char fixed = rs.isNull(2) ? 0 : fixedOf.value(rs.number(2), 0);
        if (fixed == 'B' && calvings)
            collectCalving(rs, index, *calvings);
        const bool service = isServiceType(rs, 3);
        if (!service && fixed == 0)
            continue;
        const std::size_t at = index.find(rs.whole(0));
        const int date = rs.day(1);
        if (at == AnimalIndex::npos || date <= 0 || date == kAbsentDay)
            continue;
        if (service) {
            services.add(at, date);
        } else if (fixed == 'B') {
            calvingDays.add(at, date);
        } else if (fixed == 'D') {
            dryOffs.add(at, date);
        } else if (fixed == 'Z') {
            MastitisEvent event;
            event.date = date;
            event.fl = rs.number(4) != 0;
            event.fr = rs.number(5) != 0;
            event.bl = rs.number(6) != 0;
            event.br = rs.number(7) != 0;
            event.severity = static_cast<int>(rs.number(8));
            event.subClinical = rs.number(9) != 0;
            mastitis.add(at, event);
        } else if (fixed == 'P') {
            diagnoses.add(at, {date, rs.value(10).toString() == QLatin1String("+")});
        }
    }
    services.giveTo(animals, &AnimalHistory::services);
    calvingDays.giveTo(animals, &AnimalHistory::calvings);
    dryOffs.giveTo(animals, &AnimalHistory::dryOffs);
    mastitis.giveTo(animals, &AnimalHistory::mastitis);
    diagnoses.giveTo(animals, &AnimalHistory::diagnoses);
}

// The recordings read into one block in the table's order, then put in animal order in place (a
// second block would double the memory), each animal's run sorted by date with one date's
// recordings in the table's order, as a list of its own sorts them. Every animal shares its run.
class RecordingBlock {
public:
    RecordingBlock(std::vector<AnimalHistory> &animals, std::size_t rows) : m_animals(animals)
    {
        m_block.reserve(rows);
        m_owners.reserve(rows);
    }
    void add(std::size_t animal, const MilkRecording &rec)
    {
        m_block.push_back(rec);
        m_owners.push_back(static_cast<std::uint32_t>(animal));
    }
    void share()
    {
        std::vector<std::size_t> starts(m_animals.size() + 1, 0);
        for (const std::uint32_t owner : m_owners)
            ++starts[owner + 1];
        for (std::size_t a = 0; a < m_animals.size(); ++a)
            starts[a + 1] += starts[a];
        putInAnimalOrder(starts);
        const auto block = std::make_shared<const MilkRecordings::Block>(std::move(m_block));
        for (std::size_t a = 0; a < m_animals.size(); ++a) {
            if (starts[a + 1] > starts[a])
                m_animals[a].recordings = MilkRecordings(block, starts[a], starts[a + 1] - starts[a]);
        }
    }

private:
    void putInAnimalOrder(const std::vector<std::size_t> &starts)
    {
        std::vector<std::uint32_t> rowNos(m_block.size());
        for (std::size_t i = 0; i < rowNos.size(); ++i)
            rowNos[i] = static_cast<std::uint32_t>(i);
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t a = 0; a < next.size(); ++a) {
            while (next[a] < starts[a + 1]) {
                const std::size_t i = next[a];
                const std::uint32_t owner = m_owners[i];
                if (owner == a) {
                    ++next[a];
                    continue;
                }
                const std::size_t j = next[owner]++;
                std::swap(m_block[i], m_block[j]);
                std::swap(m_owners[i], m_owners[j]);
                std::swap(rowNos[i], rowNos[j]);
            }
        }
        m_owners = {};
        std::vector<std::pair<std::uint32_t, MilkRecording>> run;
        const auto earlier = [](const auto &x, const auto &y) {
            return x.second.date < y.second.date || (x.second.date == y.second.date && x.first < y.first);
        };
        for (std::size_t a = 0; a + 1 < starts.size(); ++a) {
            run.clear();
            for (std::size_t i = starts[a]; i < starts[a + 1]; ++i)
                run.emplace_back(rowNos[i], m_block[i]);
            if (std::is_sorted(run.begin(), run.end(), earlier))
                continue;
            std::sort(run.begin(), run.end(), earlier);
            for (std::size_t i = starts[a]; i < starts[a + 1]; ++i)
                m_block[i] = run[i - starts[a]].second;
        }
    }

    std::vector<AnimalHistory> &m_animals;
    MilkRecordings::Block m_block;
    std::vector<std::uint32_t> m_owners;
};

bool readRecordings(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index)
{
    bool datesStored = true;
    std::size_t rows = 0;
    {
        dao::TypedRowReader count(db, QStringLiteral("SELECT COUNT(*) FROM MilkAn"));
        rows = count.next() ? static_cast<std::size_t>(std::max(count.number(0), 0.0)) : 0;
    }
    RecordingBlock block(animals, rows);
    dao::TypedRowReader rs(
        db, QStringLiteral("SELECT MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MASCC FROM MilkAn"));
    while (rs.next()) {
        const std::size_t at = index.find(rs.whole(0));
        if (at == AnimalIndex::npos)
            continue;
        MilkRecording rec;
        if (!rs.storedDay(1, rec.date)) {
            rec.date = rs.day(1);
            datesStored = datesStored && rs.isNull(1);
        }
        rec.yieldKg = rs.number(2) + rs.number(3) + rs.number(4);
        rec.fat = rs.number(5);
        rec.protein = rs.number(6);
        rec.cellCount = static_cast<int>(std::lround(rs.number(7)));
        block.add(at, rec);
    }
    block.share();
    return datesStored;
}

void readMovements(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index)
{
    dao::TypedRowReader rs(db, QStringLiteral("SELECT MoveLSID, MoveDate, MoveIDType, MoveSubType FROM Movements"));
    while (rs.next()) {
        const std::size_t at = index.find(rs.whole(0));
        if (at == AnimalIndex::npos)
            continue;
        const char first = upperFirst(rs, 2);
        if (first == 'B' || first == 'P') {
            animals[at].movements.push_back({rs.day(1), true, false});
        } else if (first == 'X' || first == 'Y' || first == 'Z') {
            const bool subZ = !rs.isNull(3) && rs.bytes(3).size() == 1 && upperFirst(rs, 3) == 'Z';
            animals[at].movements.push_back({rs.day(1), false, first == 'Z' || subZ});
        }
    }
}

bool readEvents(dao::Database &db, std::vector<AnimalHistory> &animals, const AnimalIndex &index,
                CalvingCollector *calvings)
{
    readUsages(db, animals, index, calvings);
    const bool datesStored = readRecordings(db, animals, index);
    readMovements(db, animals, index);
    for (AnimalHistory &animal : animals)
        animal.sortAll();
    return datesStored;
}

} // namespace

} // namespace veyanimals
