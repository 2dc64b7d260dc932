#pragma once

// The numbering of the temporary ear tags a reader gives the animals it cannot name yet
// ("EVENTSMERGE12", "GALLAGHER3", ...).

#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace import {

// One above the highest all-digit suffix of the dataset's ear tags that start with prefix (letter
// case aside), 1 when there is none. Every Livestock row counts, deleted and reference animals
// too; a suffix with anything but digits, or too large for 64 bits, is passed over.
std::int64_t nextTemporaryTagNumber(dao::Database &db, const QString &prefix);

} // namespace import
