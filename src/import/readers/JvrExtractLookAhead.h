#pragma once

// What the extract's reading needs to know of the whole file before it takes the first record:
// records come in any order, so a test day may come before the move-out that ends its cow's stay.

#include "import/readers/TextLines.h"
#include "vb/Variant.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace import::readers::jvrextract {

// How many records of each kind name an animal's line number.
struct RecordCounts {
    std::size_t usages = 0, calvings = 0, movements = 0, recordings = 0;
};
using CountsByLine = QHash<std::int32_t, RecordCounts>;

// A movement as the look ahead finds it: where it is, its type as the herd files it (B or P for a
// move-in, X for a move-out, Z for a death) and its day.
struct AheadMove {
    std::int32_t fileLine = 0;
    char16_t type = 0;
    vb::Date date;
};

// What the look ahead finds, for the whole file.
struct LookAhead {
    CountsByLine counts;
    // By line number: the movements that could be taken, and the file lines of every animal
    // record giving the number.
    QHash<std::int32_t, std::vector<AheadMove>> moves;
    QHash<std::int32_t, std::vector<std::int32_t>> animalLines;
    // The ear tags the animal lines give, upper-cased: a dam's ear tag names one of them or an
    // animal outside the herd.
    QSet<QString> earTags;
};

// The look ahead over the records, from the file's line firstRecord to the end record (indexes
// from 0; endLine not included).
LookAhead lookAhead(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine, const FileWidth &width);

} // namespace import::readers::jvrextract
