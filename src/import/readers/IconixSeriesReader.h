#pragma once

// The Iconix Series weigh file (docs/formats/iconix-series.md): a tab-separated heading line,
// then one line per animal with one identifier, a weight and, optionally, a condition score.
// Read into the import animals and the notes of the report of rejected and doubtful lines;
// never touches the dataset.

#include "import/readers/WeighFileReader.h"

#include <optional>

namespace import::readers {

class IconixSeriesReader {
public:
    static constexpr const char *kTemporaryPrefix = "ICONIX";

    // The column dictionary (heading -> position) of the heading line, the file's first non-empty
    // line: ID and WEIGHT are needed, and no heading may stand twice.
    static std::optional<ColumnMap> columns(const QStringList &lines, QString &problem);

    // The stock items of the weighing and of the condition score (0: the dataset has none, and
    // such values make no event).
    struct Items {
        std::int32_t weighed = 0;
        std::int32_t conditionScore = 0;
    };
    // Reads the lines after the heading line.
    static void read(const QStringList &lines, const ColumnMap &columns, WeighTarget &target, const Items &items,
                     WeighNoteMaps &notes);
};

} // namespace import::readers
