#pragma once

// An animal's history as the herd reports read it from a dataset: calvings, drying off, milk
// recordings, clinical-mastitis events, fertility events and movements. Dates are day numbers
// (days from 30/12/1899).

#include "dao/Database.h"

#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace veyanimals {

// The two whole numbers side by side: a 10,000-cow herd keeps about a million recordings.
struct MilkRecording {
    int date = 0;
    int cellCount = 0;    // '000 cells/ml; 0 = no count
    double yieldKg = 0;   // MAQty1 + MAQty2 + MAQty3
    double fat = 0;       // %
    double protein = 0;   // %
    bool hasCount() const { return cellCount > 0; }
};

// An animal's recordings, sorted by date: a list of its own, or its run of one block of memory that
// the animals of a reading share (a 10,000-cow herd keeps about a million recordings: one block
// rather than one list per animal). Changing a shared run first makes it a list of its own.
class MilkRecordings {
public:
    using Block = std::vector<MilkRecording>;

    MilkRecordings() = default;
    MilkRecordings(std::vector<MilkRecording> own) : m_own(std::move(own)) {} // NOLINT: a list converts
    MilkRecordings(std::shared_ptr<const Block> block, std::size_t first, std::size_t count)
        : m_block(std::move(block)), m_first(first), m_count(count)
    {
    }

    const MilkRecording *begin() const { return m_block ? m_block->data() + m_first : m_own.data(); }
    const MilkRecording *end() const { return begin() + size(); }
    std::size_t size() const { return m_block ? m_count : m_own.size(); }
    bool empty() const { return size() == 0; }
    const MilkRecording &operator[](std::size_t i) const { return begin()[i]; }
    const MilkRecording &front() const { return *begin(); }
    const MilkRecording &back() const { return end()[-1]; }
    void push_back(const MilkRecording &rec)
    {
        own();
        m_own.push_back(rec);
    }
    // Sorts by date, recordings of one date kept in their order; a list of its own is made to fit.
    void sortByDate();

private:
    void own();

    std::shared_ptr<const Block> m_block;
    std::size_t m_first = 0, m_count = 0;
    std::vector<MilkRecording> m_own;
};

// One usage of the mastitis item.
struct MastitisEvent {
    int date = 0;
    bool fl = false, fr = false, bl = false, br = false;
    int severity = 0;         // UseDSLoc: 0 not stated, 1 mild, 2 moderate, 3 severe, 4 toxic
    bool subClinical = false; // UseAddInfo1 <> 0
};

struct PregnancyDiagnosis {
    int date = 0;
    bool positive = false;
};

struct HerdMovement {
    int date = 0;
    bool entry = false; // on to the farm (birth, purchase); otherwise off it
    bool death = false;
};

struct AnimalHistory {
    std::int32_t id = 0;
    QString stockType;
    int dob = 0;
    std::vector<int> calvings; // sorted
    std::vector<int> dryOffs;  // sorted
    MilkRecordings recordings; // sorted by date, one per date
    std::vector<MastitisEvent> mastitis;   // sorted by date
    std::vector<int> services;             // sorted
    std::vector<PregnancyDiagnosis> diagnoses; // sorted
    std::vector<HerdMovement> movements;       // sorted
    void sortAll();
};

// The animals of a history. Histories kept between calls are shared by every list that names
// them, never copied; an animal lives as long as a list holds it.
class AnimalList {
public:
    using Item = std::shared_ptr<const AnimalHistory>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AnimalHistory;
        using difference_type = std::ptrdiff_t;
        using pointer = const AnimalHistory *;
        using reference = const AnimalHistory &;
        const_iterator() = default;
        explicit const_iterator(std::vector<Item>::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_at; return before; }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        std::vector<Item>::const_iterator m_at;
    };

    void push_back(AnimalHistory animal) { m_items.push_back(std::make_shared<const AnimalHistory>(std::move(animal))); }
    void push_back(Item animal) { m_items.push_back(std::move(animal)); }
    void reserve(std::size_t count) { m_items.reserve(count); }
    void clear() { m_items.clear(); }
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    const AnimalHistory &operator[](std::size_t i) const { return *m_items[i]; }
    const AnimalHistory &front() const { return *m_items.front(); }
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

private:
    std::vector<Item> m_items;
};

struct HerdHistory {
    AnimalList animals;                 // in LSIDNo order
    std::vector<int> recordingDates;    // the herd's recording dates, newest first
    // Which kept reading the animals are shared from; 0 when they were read for this call alone.
    // Two histories of one selection with the same number hold the same figures.
    std::uint64_t keptReading = 0;
    // Date of slot s (1 = newest); 0 beyond the dates.
    int slotDate(int slot) const;
};

// Recording dates of a stock type (one letter: its family), newest first. Taken from the herd
// history, which is read for them when it is not kept (the reports that ask for the dates ask for
// the history next).
std::vector<int> loadRecordingDates(dao::Database &db, const QString &stockType);

// The newest of those dates, 0 when there is none: one value read from the dataset, for a caller
// that needs no history.
int loadLatestRecordingDate(dao::Database &db, const QString &stockType);

// The animals of a stored query (its first column holds LSIDNo) with their whole history, and
// the stock type's recording dates. An empty query name takes every animal of the stock type.
// The histories of every animal, and the animals each query selects, are read once and kept
// while the dataset is unchanged (dao::Database::changeStamp): repeated calls share them.
HerdHistory loadHerdHistory(dao::Database &db, const QString &stockType, const QString &animalQuery);

// A usage of the item fixed as calving as the dataset stores its date: the day and, for a date
// stored with a time of day, the second of that day (-1 without one). Ordered as the stored dates.
struct StoredCalving {
    int day = 0;
    int second = -1;
    bool operator<(const StoredCalving &other) const
    {
        return day < other.day || (day == other.day && second < other.second);
    }
};
using CalvingUsages = QHash<std::int32_t, std::vector<StoredCalving>>; // by animal number, ordered

// Every usage of the item fixed as calving ("B", letter case aside) of every animal, taken from the
// histories kept for the dataset as it is now; null when none are kept, or when an animal number,
// an item number or a usage date was stored in a form that the dataset would compare otherwise
// than as the number or date read (the caller then asks the dataset).
std::shared_ptr<const CalvingUsages> keptCalvingUsages(dao::Database &db);

// Declared around writes (before their transaction) that touch only tables the history never
// reads, such as the reports' own work tables: histories kept from before stay current after.
class HerdHistoryUnaffectedWrites {
public:
    explicit HerdHistoryUnaffectedWrites(dao::Database &db);
    ~HerdHistoryUnaffectedWrites();
    HerdHistoryUnaffectedWrites(const HerdHistoryUnaffectedWrites &) = delete;
    HerdHistoryUnaffectedWrites &operator=(const HerdHistoryUnaffectedWrites &) = delete;

private:
    dao::Database &m_db;
    bool m_current = false;
    dao::Database::ChangeStamp m_before;
};

// Raises 5 unless the stock type is one letter, or a letter followed by a letter or digit.
void checkStockType(const QString &stockType);

} // namespace veyanimals
