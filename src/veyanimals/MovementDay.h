#pragma once

// The order in which an animal's movements of one day are taken, by the Load that writes them and
// by every reader of the stored rows (the movement chain, the status walk, the live-cow count, the
// herd history). Her movements are keyed by day number and type letter, so on one day the entries
// (B born, P purchased) sort before the exits (X culled, Y sold, Z died): an animal off the farm
// who comes in and goes again that day is bought and sold on it. One who starts the day on the
// farm with an entry and an exit that is no death that day left and came back: her exits X and Y
// go first, then the rest in key order. The rule reads only the movements and where she started
// the day, never the order the rows were written in (other writers, and older datasets, give no
// such order), so every reader finds the same stays.

#include <QChar>
#include <algorithm>

namespace veyanimals {

inline bool IsEntryType(QChar type) { return type == u'B' || type == u'P'; }
inline bool IsLeavingType(QChar type) { return type == u'X' || type == u'Y'; }

// Where the animal is after a movement of the type: on the farm after an entry, off it after an
// exit or a death; any other movement (a transfer, a re-tag) leaves her where she was.
inline bool OnFarmAfter(QChar type, bool onFarm)
{
    if (IsEntryType(type))
        return true;
    if (IsLeavingType(type) || type == u'Z')
        return false;
    return onFarm;
}

// Puts [first, last), one day's movements in key order, in the order they are taken; onFarm: the
// animal starts the day on the farm. typeOf gives a movement's type letter (a null QChar for a
// row that is neither entry nor exit).
template <class It, class TypeOf>
void OrderMovementDay(It first, It last, bool onFarm, const TypeOf &typeOf)
{
    if (!onFarm)
        return;
    const auto leaves = [&](const auto &move) { return IsLeavingType(typeOf(move)); };
    const auto enters = [&](const auto &move) { return IsEntryType(typeOf(move)); };
    if (std::any_of(first, last, leaves) && std::any_of(first, last, enters))
        std::stable_partition(first, last, leaves);
}

// Puts [first, last), one animal's movements sorted by day with each day's in key order, in the
// order they are taken, day by day from where she starts (onFarm). dayOf gives a movement's day.
template <class It, class DayOf, class TypeOf>
void OrderMovementDays(It first, It last, bool onFarm, const DayOf &dayOf, const TypeOf &typeOf)
{
    while (first != last) {
        const auto day = dayOf(*first);
        const It end = std::find_if(first, last, [&](const auto &move) { return dayOf(move) != day; });
        OrderMovementDay(first, end, onFarm, typeOf);
        for (; first != end; ++first)
            onFarm = OnFarmAfter(typeOf(*first), onFarm);
    }
}

} // namespace veyanimals
