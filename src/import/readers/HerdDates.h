#pragma once

// The dates an outside file may give an animal, and the calvings an import may make up for it:
// one rule for every reader and for the calvings commit (docs/udder-health-rules.md, Calvings
// that cannot be).

#include "vb/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace veyanimals {
class CLivestock;
} // namespace veyanimals

namespace import::readers {

// No file's date is earlier: the herd's records start in the twentieth century.
inline constexpr int kFirstYear = 1900;
bool beforeFirstYear(const vb::Date &date);

// The dataset keeps 01/01/1961 for "no date" and dates no movement (a birth, an arrival, an
// exit) on or before it: its invoice line would be refused.
bool movementDateHeld(const vb::Date &date);

// What a file's date column dates, and so what it is held to beside the date rule.
enum class DateRole {
    Birth,  // the animal's birth: a movement
    Entry,  // its arrival: a movement
    Exit,   // its sale or death: a movement, on or after its birth and entry
    Record, // a recording or event of the animal: on or after its birth
    Other,  // a date of another animal (a parent's birth)
};
bool isMovement(DateRole role);

// One date column of a reader's lines: the record type or kind of line that has it (empty where
// every line has it), the column's heading or field number, and what it dates. Each reader keeps
// its columns in one table, which its check walks.
struct DateColumn {
    QString record;
    QString column;
    DateRole role;
};

// The one rule every date a file gives is held to: no later than today, not before 1900, and a
// movement's not on or before the dataset's first day. Why not, to follow the field's name and
// value ("is before 1900"); empty when the date can be taken. (Whether a text is a date at all is
// the format's own reading.)
QString dateFault(const vb::Date &date, DateRole role, const vb::Date &today);

// Why a date of an animal's line cannot be beside the dates its entry gives (its birth, its
// arrival): a recording or event before its birth, an exit before its birth or arrival. Empty
// when it can be, or when the role is held to neither.
QString beforeEntryFault(const vb::Date &date, DateRole role, std::optional<vb::Date> born,
                         std::optional<vb::Date> arrived = std::nullopt);

// A value a date column gives that is no day-first date, but is one read month first
// ("12/25/2019"): the file's other dates may then be read with day and month swapped, so it is
// refused. Any other value that is no date ("Unknown", "n/a", "0", "00/00/0000", "31/02/2019")
// says that the date is not known.
bool monthFirstDate(const QString &text);

// The day the program runs on, as the readers' checks take "today" when their caller gives none.
vb::Date checkDay();

// The birth date an animal's age counts from: none when it has no date, only the dataset's "no
// date" (01/01/1961) or a default its file left it.
std::optional<vb::Date> knownBirthDate(const vb::Date &dob, bool isDefault = false);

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

// What a file's calving of a herd animal is held to besides the file's own dates: the birth date
// the dataset holds for it (none where it holds only "no date") and its stored calvings.
struct StoredCalvings {
    std::optional<vb::Date> born;
    std::vector<vb::Date> calved;
};
StoredCalvings storedCalvings(const veyanimals::CLivestock &animal);

// The youngest a made-up calving finds an animal, in days from its birth: a guess for a
// lactation the file only counts goes no earlier than herds calve their heifers (22 months, our
// convention: herds aim at 22 to 24 months and average later), though a calving a file dates may
// come as early as the least age at a calving (kLeastFirstCalvingAgeDays).
inline constexpr std::int32_t kLeastMadeUpCalvingAgeDays = 670;

// The missing calvings made up for the lactations an animal's number claims beyond the calvings
// it has (calved): the first a year before its earliest calving (with none, missing + 1 years
// after its birth), each other a year before the last. None when one of them would come before
// 1900, before the animal is kLeastMadeUpCalvingAgeDays old, nearer another calving than the
// least interval, or after today: then why not; so too when there is nothing to count back from.
struct MadeUpCalvings {
    std::vector<vb::Date> dates;
    QString impossible;
};
MadeUpCalvings madeUpCalvings(std::optional<vb::Date> dob, std::int32_t missing, const std::vector<vb::Date> &calved,
                              const vb::Date &today);

} // namespace import::readers
