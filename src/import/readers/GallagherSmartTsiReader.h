#pragma once

// The Gallagher Smart TSI weigh file (docs/formats/gallagher-smart-tsi.md): a comma-separated
// heading line, then one line per animal handled, naming it by ear tag, management code or EID,
// with its live weight, a note and further event columns. Read into the import animals and the
// notes of the report of rejected and doubtful lines; never touches the dataset.

#include "import/readers/WeighFileReader.h"

#include <functional>
#include <optional>

namespace import::readers {

// One column of the file as the column dictionary holds it ("position|kind|item|item type|skip").
struct GallagherColumn {
    int position = -1;
    QString kind;           // "E": an event column
    std::int32_t item = 0;  // the stock item of the column's events
    QString itemType;       // that item's stock type
    QString skip;           // not empty: the column is not read

    vb::Variant entry() const;
    static GallagherColumn from(const vb::Variant &entry);
};

class GallagherSmartTsiReader {
public:
    static constexpr const char *kTemporaryPrefix = "GALLAGHER";

    struct EventItem {
        std::int32_t item = 0;
        QString itemType;
    };
    // The column dictionary of the heading line (the file's first non-empty line): LIVE WEIGHT and
    // a TAG NUMBER or ELECTRONIC ID column are needed, and no heading may stand twice. eventItem
    // gives the stock item of an event heading (LIVE WEIGHT: the weighing), nothing for others.
    static std::optional<ColumnMap> columns(const QStringList &lines,
                                          const std::function<std::optional<EventItem>(const QString &)> &eventItem,
                                          QString &problem);

    // Reads the lines after the heading line. calvingItem: the stock item whose events are
    // calvings (0: none).
    static void read(const QStringList &lines, const ColumnMap &columns, WeighTarget &target,
                     std::int32_t calvingItem, WeighNoteMaps &notes);
};

} // namespace import::readers
