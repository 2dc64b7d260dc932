#pragma once

// The tag bucket EID list (docs/formats/tag-bucket.md): a comma-separated list of ear tags with
// their electronic ids, one animal a line, read into rows of the reconciliation list. Touches
// neither the herd nor the dataset.

#include "import/readers/LineAccount.h"
#include "vb/Variant.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace import::readers {

struct TagBucketRow {
    QString earTag;
    QString decimalEid;
    QString displayEid; // the EID's display form where it differs from decimalEid
    QString error;
};

// The EID services of the read.
struct TagBucketEids {
    std::function<QString(const QString &hex)> hexToDecimal;
    std::function<bool(const QString &decimal, QString &display)> isValid;
};

class TagBucketReader {
public:
    using Columns = QMap<QString, vb::Variant>;

    // The column dictionary (name -> position): from the header line when the first non-blank
    // line names an EARTAG column (hasHeader is then set), else EARTAG 0 and DECEID 1 (hasHeader
    // cleared). Nothing, with problem, when the caller said there is a header and that line names
    // no EARTAG column, or when a heading stands twice. An empty file has no rows to refuse.
    static std::optional<Columns> columns(const QStringList &lines, bool &hasHeader, QString &problem);

    // Each line not blank (the header apart; a line of commas, blanks and control characters alone is
    // blank) is a row, with its error where it has one; account
    // gets them kept, the header and blank lines passed over by rule.
    static std::vector<TagBucketRow> read(const QStringList &lines, const Columns &columns, bool hasHeader,
                                          const TagBucketEids &eids, LineAccount *account = nullptr);
};

} // namespace import::readers
