#pragma once

// The shapes in which the herd reports hand their figures to the indices engine and the export.
//
// Herd summary ("HDSUM", clsLWRSReports::GetLWRSIndices1):
//   AnimalDictionary  one entry per animal, key = LSIDNo, in the order the animals were added;
//                     item = the animal's field array (AnimalFieldArray).
//   AnimalFieldIndex  field name -> 0-based position of that field in every field array.
//   Each field text is a run of fixed-width cells, one per recording slot, cell 0 first (cell 0
//   is filler and never read): cell s of a field of width w is text.mid(w * s, w). Slot 1 is the
//   herd's newest recording date, slot 2 the one before, as CAniHandling::GetRecordingDatesRS1
//   lists them. Numbers are right-aligned (leading blanks), codes left-aligned (trailing blanks).
//   Every numeric cell holds a number; dates are day numbers (0 = no date); a count of 99999
//   means "no cell count".
//
// Clinical-mastitis contributions (CAniReports::GetMastitisContribution1):
//   ContributionTable rows 1..n (n = the period count, or 4 when it is below 1; row 1 the
//   earliest quarter), columns 1..9 (c1..c9), all numbers.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace veyanimals {

using AnimalFieldArray = QStringList;
using AnimalFieldIndex = QHash<QString, int>;

// Insertion-ordered dictionary from LSIDNo to the animal's field array.
class AnimalDictionary {
public:
    void add(std::int32_t key, AnimalFieldArray fields);
    bool contains(std::int32_t key) const { return m_items.contains(key); }
    const AnimalFieldArray &item(std::int32_t key) const; // raises 5 for an unknown key
    const std::vector<std::int32_t> &keys() const { return m_keys; }
    int count() const { return static_cast<int>(m_keys.size()); }
    void clear();

private:
    std::vector<std::int32_t> m_keys;
    QHash<std::int32_t, AnimalFieldArray> m_items;
};

// The 39 herd-summary fields with their cell widths, in field-array order.
struct HdsumField {
    const char *name;
    int width;
};
inline constexpr std::array<HdsumField, 39> kHdsumFields{{
    {"RecordingDate", 10},     {"LactationNo", 2},        {"CurrentYield", 10},
    {"CurrentCellCount", 10},  {"CurrentINF", 10},        {"CurrentLIMI", 10},
    {"ThirtyDay", 10},         {"CurrentDP", 10},         {"CowInMilkAtRec", 1},
    {"SCCOver200", 1},         {"Calved", 1},             {"CurrentFat", 10},
    {"CurrentProtein", 10},    {"CMCowMild", 4},          {"CMCowModerate", 4},
    {"CMCowSevere", 4},        {"CMCowToxic", 4},         {"CMCowFatal", 4},
    {"CMCowUnknown", 4},       {"LastComplete305LactNo", 2}, {"LastComplete305Yield", 10},
    {"FirstServeDate", 10},    {"LastServeDate", 10},     {"NoServes", 4},
    {"CalvedDate", 10},        {"DueDate", 10},           {"PregnancyDate", 10},
    {"PDDate", 10},            {"PDResult", 1},           {"DiM", 4},
    {"CowInHerd", 1},          {"CowInHerdAtRec", 1},     {"CowInMilk", 1},
    {"YieldToDate", 10},       {"ThisSCCThresh", 10},     {"PrevCellCount", 10},
    {"PrevSCCThresh", 10},     {"LastFullLactDiM", 4},    {"CI", 5},
}};

// Width of a herd-summary field; 0 for a name that is not one.
int hdsumFieldWidth(const QString &name);
// Field name -> position in kHdsumFields.
const AnimalFieldIndex &hdsumFieldIndex();

// c1..c9 per row; value(row, column) with both from 1.
class ContributionTable {
public:
    ContributionTable() = default;
    explicit ContributionTable(int rows) : m_rows(static_cast<std::size_t>(rows)) { }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    double value(int row, int column) const; // raises 9 outside 1..rowCount, 1..9
    void set(int row, int column, double value);
    void add(int row, int column, double amount) { set(row, column, value(row, column) + amount); }

private:
    std::vector<std::array<double, 9>> m_rows;
};

} // namespace veyanimals
