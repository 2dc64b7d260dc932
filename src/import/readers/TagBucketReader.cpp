#include "import/readers/TagBucketReader.h"

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/HeadedLists.h"
#include "import/readers/TextLines.h"
#include "import/readers/WeighNotes.h"

#include <algorithm>

namespace import::readers {

namespace {

const QString kEarTag = QStringLiteral("EARTAG");
const QString kDecimal = QStringLiteral("DECEID");
const QString kHex = QStringLiteral("HEXEID");

// Fields split at every comma, trimmed, every blank inside removed.
QStringList bucketFields(const QString &line)
{
    QStringList fields = line.split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed().remove(QLatin1Char(' '));
    return fields;
}

QString fieldAt(const QStringList &fields, const TagBucketReader::Columns &columns, const QString &name)
{
    const auto found = columns.constFind(name);
    if (found == columns.constEnd())
        return QString();
    const int position = found->toLong();
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

// A line giving both a DECEID and a HEXEID whose DECEID is no EID (by the run's EID check) had a
// comma typed in a cell before them (a tag "UK1, left", an EID typed 982000000000,001): its values
// stand a column on, and reading the decimal EID from it would store another animal's number in
// silence.
QString shiftedEidProblem(const QStringList &fields, const TagBucketReader::Columns &columns, const TagBucketEids &eids,
                          qsizetype line)
{
    const QString decimal = fieldAt(fields, columns, kDecimal);
    const QString hex = fieldAt(fields, columns, kHex);
    QString display;
    if (decimal.isEmpty() || hex.isEmpty() || eids.isValid(decimal, display))
        return QString();
    return QStringLiteral("Line %1: DECEID %2 is no EID and HEXEID holds %3: a value holding a comma moved the cells after it")
        .arg(line)
        .arg(decimal, hex);
}

qsizetype firstNonBlank(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines.at(i).trimmed().isEmpty())
            return i;
    return lines.size();
}

} // namespace

std::optional<TagBucketReader::Columns> TagBucketReader::columns(const QStringList &lines, bool &hasHeader,
                                                                 QString &problem)
{
    if (const std::optional<QString> overlong = overlongLineProblem(lines)) {
        problem = *overlong;
        return std::nullopt;
    }
    const qsizetype first = firstNonBlank(lines);
    Columns columns;
    if (first < lines.size()) {
        // A spreadsheet's save with every cell quoted quotes the first line as well.
        if (const std::optional<QString> quoted = quotedFieldProblem(lines.at(first).split(QLatin1Char(',')), first + 1)) {
            problem = *quoted;
            return std::nullopt;
        }
        const std::optional<QMap<QString, int>> positions = headingPositions(bucketFields(lines.at(first)), problem);
        if (!positions)
            return std::nullopt;
        for (auto it = positions->constBegin(); it != positions->constEnd(); ++it)
            columns.insert(it.key(), it.value());
    }
    if (first == lines.size()) {
        problem = QStringLiteral("The file holds no ear tag.");
        return std::nullopt;
    }
    if (columns.contains(kEarTag)) {
        hasHeader = true;
        // A header alone lists nothing to reconcile.
        for (qsizetype i = first + 1; i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty())
                return columns;
        problem = QStringLiteral("The file holds no ear tag below its header.");
        return std::nullopt;
    }
    if (hasHeader && first < lines.size()) {
        problem = QStringLiteral("The header has no EARTAG column.");
        return std::nullopt;
    }
    return Columns{{kEarTag, 0}, {kDecimal, 1}};
}

std::vector<TagBucketRow> TagBucketReader::read(const QStringList &lines, const Columns &columns, bool hasHeader,
                                               const TagBucketEids &eids, LineAccount *account)
{
    std::vector<TagBucketRow> rows;
    const bool decimal = columns.contains(kDecimal);
    const bool hex = columns.contains(kHex);
    const qsizetype headerAt = firstNonBlank(lines);
    // A line of more fields than the header names (two without one) has a value cut in two: its
    // EID would be read from the wrong column.
    const qsizetype most = hasHeader && headerAt < lines.size() ? namedFields(bucketFields(lines.at(headerAt))) : 2;
    const FileWidth width = FileWidth::belowHeading(lines, hasHeader ? headerAt : -1, most, commaCutIn({}, {most, 1}));
    if (account)
        for (qsizetype i = 0; i < (hasHeader ? std::min(headerAt + 1, lines.size()) : 0); ++i)
            account->byRule(static_cast<std::int32_t>(i + 1));
    for (qsizetype i = hasHeader ? headerAt + 1 : 0; i < lines.size(); ++i) {
        QStringList fields = bucketFields(lines.at(i));
        // A line of nothing but commas, blanks and control characters (a spreadsheet's empty row,
        // a Ctrl-Z ending the file) names no animal: passed over as a blank line is, not listed.
        if (std::all_of(fields.begin(), fields.end(), [](const QString &field) { return holdsNoText(field); })) {
            lineByRule(account, static_cast<std::int32_t>(i + 1));
            continue;
        }
        keptLine(account, static_cast<std::int32_t>(i + 1));
        dropPadding(fields, most, width);
        TagBucketRow row;
        row.earTag = fieldAt(fields, columns, kEarTag);
        if (fields.size() > most)
            row.error = quotedFieldProblem(fields, i + 1)
                            .value_or(QStringLiteral("Line %1 has %2 fields, at most %3").arg(i + 1).arg(fields.size()).arg(most));
        else if (const QString shifted = decimal && hex ? shiftedEidProblem(fields, columns, eids, i + 1) : QString();
                 !shifted.isEmpty())
            row.error = shifted;
        else if (decimal)
            row.decimalEid = fieldAt(fields, columns, kDecimal);
        else if (hex)
            row.decimalEid = eids.hexToDecimal(fieldAt(fields, columns, kHex));
        else
            row.error = QStringLiteral("No EID Specified");
        // Values only in columns the list does not read name no animal: the row says so.
        if (row.error.isEmpty() && row.earTag.isEmpty() && row.decimalEid.isEmpty())
            row.error = QStringLiteral("The line gives neither an ear tag nor an EID");
        QString display;
        if (!row.decimalEid.isEmpty() && eids.isValid(row.decimalEid, display) && display != row.decimalEid)
            row.displayEid = display;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace import::readers
