#pragma once

// What a field of an outside file can mean, shared by every reader and check: a value outside
// its range rejects its line (or refuses the file, where the format's check refuses whole files)
// instead of reaching the dataset. docs/formats/*.md give each field its range from these.

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace import::readers {

// A number of the herd's world, both ends allowed.
struct NumberRange {
    double low = 0, high = 0;

    bool holds(double value) const { return value >= low && value <= high; }
    // "from 0 to 99999"
    QString text() const;
};

// Milk of one milking or of one day, in kg.
inline constexpr NumberRange kMilkKg{0, 200};
// Fat, protein and lactose, in percent.
inline constexpr NumberRange kPercent{0, 100};
// Somatic cells, in thousands per ml (99999 is the largest count a recording keeps).
inline constexpr NumberRange kCellCount{0, 99999};
// A live or carcass weight, in kg.
inline constexpr NumberRange kWeightKg{0, 3000};
// A locomotion, condition or similar score.
inline constexpr NumberRange kScore{0, 10};

// The most characters a text column of the dataset holds (TEXT(255)).
inline constexpr qsizetype kTextColumn = 255;

// Whether a field that follows a number is what a decimal comma leaves of its fraction: one to
// three digits ("510,5", "23,46", "3,125").
bool looksLikeFraction(const QString &field);

// The youngest an animal can calve, in days from its birth (docs/udder-health-rules.md, Calvings
// that cannot be): after the shortest pregnancy seen (262 days) a calving at a year old means
// conceiving some 100 days old, which no heifer can; herds calve heifers at two years or more.
inline constexpr std::int32_t kLeastFirstCalvingAgeDays = 365;
// The fewest days between two calvings of one animal (the same page): the shortest pregnancies
// are about 262 days, and a cow conceives no sooner than a few weeks after calving; 200 leaves two
// months for a premature or induced calving. Two calvings on one day are one calving (twins).
inline constexpr std::int32_t kLeastCalvingIntervalDays = 200;

// Why a calving on date cannot be: the animal born on dob is too young, or another of its calvings
// (calved, in any order) is too close; empty when it can be. A calving on the day of another is
// left to the caller, which tells twins from a record given twice.
QString impossibleCalving(std::optional<vb::Date> dob, const vb::Date &date, const std::vector<vb::Date> &calved);

// The most lactations an animal born on dob can have had by latest: none before its first
// possible calving (one year old), then one at most per gestation (280 days), never over 30.
// An animal of no known birth date is held to 30 alone.
std::int32_t mostLactations(std::optional<vb::Date> dob, const vb::Date &latest);

} // namespace import::readers
