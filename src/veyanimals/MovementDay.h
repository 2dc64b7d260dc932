#pragma once

// The order in which an import takes one animal's movements of one day. Her movements are keyed
// by day number and type letter, so on one day the entries (B born, P purchased) sort before the
// exits (X culled, Y sold, Z died): an animal off the farm who comes in and goes again that day is
// bought and sold on it. One who starts the day on the farm with an entry and an exit that is no
// death that day left and came back: her exits X and Y go first, then the rest in key order. The
// livestock stage walks a new animal's movements so, and the extract reader, which must reject
// every movement the walk would pass over, checks them in the same order.

#include <QChar>
#include <algorithm>

namespace veyanimals {

inline bool IsEntryType(QChar type) { return type == u'B' || type == u'P'; }
inline bool IsLeavingType(QChar type) { return type == u'X' || type == u'Y'; }

// Puts [first, last), one day's movements in key order, in the order they are taken; onFarm: the
// animal starts the day on the farm. typeOf gives a movement's type letter.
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

} // namespace veyanimals
