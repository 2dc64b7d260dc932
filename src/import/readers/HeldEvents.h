#pragma once

// The events the dataset holds of one item and day, as a file's lines meet them again: each held
// event is one line's, so a file read again unchanged adds nothing, and a line given once more
// than the dataset holds it adds its event.

#include "veyanimals/HerdObjects.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace import::readers {

// The key the dataset's n-th event (from 1) of one item and day is held under: the first under the
// event's own key, each later one beside it.
inline QString heldEventKey(const QString &eventKey, int n)
{
    return n == 1 ? eventKey : eventKey + QStringLiteral("#held") + QString::number(n);
}

// The key of the first event the dataset holds of the item and day that no line has claimed yet
// (claims go by "animal key|event key") and whose values `matches` takes; none where there is none.
template <typename Matches>
std::optional<QString> unclaimedHeldEvent(const veyanimals::CUsages &events, const QString &eventKey,
                                          const QString &animalKey, const QHash<QString, std::int32_t> &claims,
                                          Matches matches)
{
    for (int n = 1;; ++n) {
        const QString stored = heldEventKey(eventKey, n);
        if (!events.Usages.Exists(stored))
            return std::nullopt;
        const veyanimals::CUsage &held = events.Usages.Item(stored);
        if (held.UseID != 0 && !claims.contains(animalKey + QLatin1Char('|') + stored) && matches(held))
            return stored;
    }
}

} // namespace import::readers
