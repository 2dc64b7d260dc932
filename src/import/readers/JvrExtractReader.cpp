// The extract's frame and its reader's public face: the version line, the herd header and the
// end record that counts the records between them; the file checked, read and refused whole; and
// what became of each line. The records themselves are read by the class ExtractReading, declared
// in JvrExtractReading.h (its checks in JvrExtractReading.cpp, the animals in JvrExtractAnimals.cpp,
// the events in JvrExtractEvents.cpp).
#include "import/readers/JvrExtractReader.h"
#include "import/readers/JvrExtractReading.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace import::readers {

namespace jvrextract {

namespace {

constexpr qsizetype kProgressEvery = 1000;

// Whether the line's fields start with the format's tag; fields then holds them.
bool startsWithFormatTag(QStringView line, CsvFieldViews &fields)
{
    QString reason;
    return !isOverlong(line) && fields.split(line, reason) && fields.size() >= 2 &&
           fields.at(0).compare(kFormatTag, Qt::CaseInsensitive) == 0;
}

bool isVersionLine(QStringView line)
{
    CsvFieldViews fields;
    return startsWithFormatTag(line, fields) && fields.at(1) == QString::number(JvrExtractReader::kVersion);
}

std::optional<QStringList> headerFields(QStringView line, const FileWidth &width)
{
    if (isOverlong(line))
        return std::nullopt;
    CsvFieldViews fields;
    QString reason;
    if (!fields.split(line, reason) || recordFields(u'H', fields, line, width) != fieldsOf(u'H') ||
        recordTag(fields.at(0)) != u'H')
        return std::nullopt;
    return fields.toList().first(fieldsOf(u'H'));
}

// Where the version line and the herd header are among count lines (lineAt(i) gives one): the
// first two that are not blank (-1 for one that is missing).
template <typename LineAt>
std::pair<qsizetype, qsizetype> headerLines(qsizetype count, const LineAt &lineAt)
{
    std::array<qsizetype, 2> at{-1, -1};
    qsizetype i = 0;
    for (qsizetype &line : at) {
        while (i < count && isBlankLine(lineAt(i)))
            ++i;
        if (i == count)
            break;
        line = i++;
    }
    return {at[0], at[1]};
}

// Where the extract starts: its version line and herd header (headerLines), and the header's
// fields where the one is the format's version line and the other a whole herd header. What the
// check takes and what the reading reads as the herd are this one answer.
struct ExtractStart {
    qsizetype versionLine = -1;
    qsizetype headerLine = -1;
    std::optional<QStringList> header;
};

template <typename LineAt>
ExtractStart extractStart(qsizetype count, const LineAt &lineAt, const FileWidth &width)
{
    ExtractStart start;
    std::tie(start.versionLine, start.headerLine) = headerLines(count, lineAt);
    if (start.headerLine >= 0 && isVersionLine(lineAt(start.versionLine)))
        start.header = headerFields(lineAt(start.headerLine), width);
    return start;
}

// The records between the herd header and the end record, which must be the last line that is
// not empty and count them: a file cut short, or added to, is told by it.
struct RecordsExtent {
    qsizetype endLine = 0; // index of the end record
    qsizetype records = 0; // lines that are not empty between the header and the end record
    QString refusal;
};

// The first herd header among the records (-1: none): a second extract pasted after the first.
qsizetype secondHerdLine(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine)
{
    CsvFieldViews fields;
    QString reason;
    for (qsizetype i = firstRecord; i < endLine; ++i) {
        const QStringView line = lines.view(i).trimmed();
        if (!line.isEmpty() && QStringView(u"Hh\"").contains(line.front()) && fields.split(line, reason) &&
            recordTag(fields.at(0)) == u'H')
            return i;
    }
    return -1;
}

// Where a line among the records ends inside a quoted field, the first: a field that holds a line
// break (a name typed over two lines in a spreadsheet) splits its record over two lines, which
// the count of records then tells. Empty where none does.
QString lineBreakNote(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine)
{
    CsvFieldViews fields;
    QString reason;
    for (qsizetype i = firstRecord; i < endLine; ++i) {
        const QStringView line = lines.view(i);
        if (line.count(u'"') % 2 == 1 && !isOverlong(line) && !fields.split(line, reason))
            return QStringLiteral(" Line %1 (%2) ends inside a quoted field: a field that holds a line break splits "
                                  "its record over two lines.")
                .arg(i + 1)
                .arg(shownLine(line));
    }
    return {};
}

// The count of records the end record at index last gives; nothing, with the refusal, where the
// last line is no end record or gives no count.
std::optional<std::int32_t> endRecordCount(const DecodedLines &lines, qsizetype firstRecord, qsizetype last,
                                           const FileWidth &width, QString &refusal)
{
    const QString where = QString::number(last + 1);
    const QStringView lastLine = last >= 0 ? lines.view(last) : QStringView();
    CsvFieldViews fields;
    QString reason;
    if (last < firstRecord || !fields.split(lastLine, reason) || recordTag(fields.at(0)) != u'E') {
        refusal = QStringLiteral("The extract is incomplete: it ends at line %1 (%2) without its end record.")
                      .arg(where, shownLine(lastLine));
        return std::nullopt;
    }
    if (const qsizetype given = recordFields(u'E', fields, lastLine, width); given != fieldsOf(u'E')) {
        refusal = QStringLiteral("The extract's end record at line %1 has %2 fields after its tag, it must have "
                                 "%3 (the count of records): it reads %4.")
                      .arg(where)
                      .arg(given - 1)
                      .arg(fieldsOf(u'E') - 1)
                      .arg(shownLine(lastLine));
        return std::nullopt;
    }
    const auto counted = parseWhole(fields.at(1), 0, std::numeric_limits<std::int32_t>::max());
    if (!counted)
        refusal = QStringLiteral("The extract is incomplete: its end record at line %1 gives no count of records: "
                                 "it reads %2.")
                      .arg(where, shownLine(lastLine));
    return counted;
}

// Why the records before the end record (records of them, the end record at index last) are not
// the count it gives: a second extract pasted after the first, else a file cut short or added to.
QString miscountRefusal(const DecodedLines &lines, qsizetype firstRecord, qsizetype last, std::int32_t counted,
                        qsizetype records)
{
    if (const qsizetype second = secondHerdLine(lines, firstRecord, last); second >= 0)
        return QStringLiteral("The file holds more than one extract: line %1 (%2) is a second herd line. "
                              "Each extract is to be loaded on its own.")
            .arg(second + 1)
            .arg(shownLine(lines.view(second)));
    return QStringLiteral("The extract is incomplete: its end record at line %1 counts %2 records, "
                          "but %3 come before it.")
               .arg(last + 1)
               .arg(counted)
               .arg(records) +
           lineBreakNote(lines, firstRecord, last);
}

RecordsExtent recordsExtent(const DecodedLines &lines, qsizetype firstRecord, const FileWidth &width)
{
    RecordsExtent extent;
    qsizetype last = lines.size() - 1;
    while (last >= firstRecord && isBlankLine(lines.view(last)))
        --last;
    const auto counted = endRecordCount(lines, firstRecord, last, width, extent.refusal);
    if (!counted)
        return extent;
    extent.endLine = last;
    for (qsizetype i = firstRecord; i < last; ++i)
        if (!isBlankLine(lines.view(i)))
            ++extent.records;
    if (extent.records != *counted)
        extent.refusal = miscountRefusal(lines, firstRecord, last, *counted, extent.records);
    return extent;
}

// A file of which no animal, or under half of the records, could be read is not the herd it
// claims to be (another format, another separator, a damaged copy): nothing of it is taken.
QString tooLittleRead(const ReaderRejects &rejects, qsizetype records, qsizetype animals)
{
    const auto rejected = static_cast<qsizetype>(rejects.size());
    QString refusal;
    if (animals == 0 && rejects.empty())
        return QStringLiteral("The extract holds no animal.");
    if (animals == 0)
        refusal = QStringLiteral("No animal of the extract could be read.");
    else if (2 * rejected > records)
        refusal = QStringLiteral("Only %1 of the extract's %2 records could be read.").arg(records - rejected).arg(records);
    else
        return {};
    const ReaderReject &first = rejects.front();
    return refusal + QStringLiteral(" The first line refused is line %1 (%2): %3.")
                         .arg(first.lineNumber)
                         .arg(shownLine(first.text), first.reason);
}

// Dates saved month first read day first where they can (4/3/2023 as 4 March): one that cannot be
// shows that none of them can be trusted.
QString monthFirstRefusal(const ExtractReading &reading)
{
    return QStringLiteral("The extract's dates are written month first: %1 at line %2 is a date only when read month "
                          "first, so none of its dates can be trusted.")
        .arg(reading.monthFirstDate())
        .arg(reading.monthFirstLine());
}

// A text that is no extract: one reject for its first line that is not blank, and the refusal.
void refuseAsNoExtract(const DecodedLines &lines, qsizetype versionLine, JvrExtractReader::Result &result)
{
    const qsizetype first = std::max<qsizetype>(versionLine, 0);
    const QString why = QStringLiteral("not a JVR extract of version 1 with its herd header");
    result.rejects.push_back(
        {static_cast<std::int32_t>(first + 1), rejectText(first < lines.size() ? lines.view(first) : QStringView()), why});
    result.refusal = QStringLiteral("It is %1.").arg(why);
}

// The lines passed over by the format's rule: the version line and what is blank before the
// herd header, which is kept; the end record and the blank lines after it.
void markFrame(LineAccount *account, qsizetype headerLine, qsizetype endLine, qsizetype lineCount)
{
    if (!account)
        return;
    for (qsizetype i = 0; i <= headerLine; ++i)
        account->byRule(static_cast<std::int32_t>(i + 1));
    account->kept(static_cast<std::int32_t>(headerLine + 1)); // the herd header
    for (qsizetype i = endLine; i < lineCount; ++i)
        account->byRule(static_cast<std::int32_t>(i + 1)); // the end record, blank lines
}

// One record line taken, or rejected with its reason; fields: room for its fields.
void readLine(QStringView line, std::int32_t fileLine, Fields &fields, ExtractReading &reading,
              JvrExtractReader::Result &result, LineAccount *account)
{
    if (isBlankLine(line)) {
        lineByRule(account, fileLine);
        return;
    }
    QString reason;
    if (isOverlong(line))
        reason = overlongReason();
    else if (fields.split(line, reason))
        reason = reading.take(fields, line, fileLine);
    if (!reason.isEmpty()) {
        reading.rejected(line, fileLine);
        result.rejects.push_back({fileLine, rejectText(line), reason});
        namedLine(account, fileLine);
    } else {
        reading.noteIfTwoWay(fields, fileLine);
        keptLine(account, fileLine);
    }
}

// The records from the line firstRecord to the end record, each read in turn.
void readRecords(DecodedLines &lines, qsizetype firstRecord, qsizetype endLine, ExtractReading &reading,
                 JvrExtractReader::Result &result, LineAccount *account, const JvrExtractReader::Progress &progress)
{
    Fields fields;
    for (qsizetype i = firstRecord; i < endLine; ++i) {
        if (i % kProgressEvery == 0) {
            lines.dropBefore(i); // the herd read so far takes the room of the bytes read
            if (progress)
                progress(i, endLine);
        }
        readLine(lines.view(i), static_cast<std::int32_t>(i + 1), fields, reading, result, account);
    }
}

// Why the first line that is not blank (at index version) is no version line of this program's
// extracts; empty where it is one.
QString versionLineProblem(const QString &first, qsizetype version)
{
    constexpr int kVersion = JvrExtractReader::kVersion;
    // Only text is blamed on a spreadsheet: bytes that are no text (an archive, say) hold tabs by
    // chance, among characters no text file has.
    const bool text = std::none_of(first.cbegin(), first.cend(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t') || c == QChar::ReplacementCharacter;
    });
    if (text && first.count(u'\t') > first.count(u','))
        return QStringLiteral("its fields are separated by tabs, not commas: it is no extract as the recording service "
                              "sends it (a spreadsheet's \"save as text\" writes such files)");
    if (isVersionLine(first))
        return {};
    CsvFieldViews fields;
    if (startsWithFormatTag(first, fields))
        return QStringLiteral("it is a JVR extract of version %1, and the program reads version %2")
            .arg(shownLine(fields.at(1)))
            .arg(kVersion);
    return QStringLiteral("it does not begin with the line \"%1,%2\" of a JVR extract: its line %3 reads %4")
        .arg(kFormatTag)
        .arg(kVersion)
        .arg(version + 1)
        .arg(shownLine(first));
}

// Why the line after the version line (at index header) is no whole herd header.
QString herdLineProblem(const DecodedLines &lines, qsizetype header)
{
    constexpr int kVersion = JvrExtractReader::kVersion;
    CsvFieldViews fields;
    QString reason;
    const QString herdLine = lines.at(header);
    if (fields.split(herdLine, reason) && recordTag(fields.at(0)) == u'H') {
        const FileWidth width = extractWidth(lines);
        if (const qsizetype counted = countedFields(fields, fieldsOf(u'H'), width); counted > fieldsOf(u'H')) {
            qsizetype filled = counted - 1;
            while (filled > 0 && fields.at(filled).isEmpty())
                --filled;
            return QStringLiteral("its herd line (line %1) has %2 fields after its tag, it must have %3: the last "
                                  "filled reads %4")
                .arg(header + 1)
                .arg(counted - 1)
                .arg(fieldsOf(u'H') - 1)
                .arg(shownLine(fields.at(filled)));
        }
    }
    return QStringLiteral("its herd line is missing or short: the line after \"%1,%2\" must be the herd line "
                          "(\"H,\" and %3 fields), and its line %4 reads %5")
        .arg(kFormatTag)
        .arg(kVersion)
        .arg(fieldsOf(u'H') - 1)
        .arg(header + 1)
        .arg(shownLine(herdLine));
}

} // namespace

} // namespace jvrextract

bool JvrExtractReader::check(const QByteArray &bytes)
{
    const DecodedLines lines(bytes, DecodedLines::kWhole);
    return jvrextract::extractStart(lines.size(), [&](qsizetype i) { return lines.at(i); },
                                    jvrextract::extractWidth(lines))
        .header.has_value();
}

QString JvrExtractReader::problem(const QByteArray &bytes)
{
    if (check(bytes))
        return {};
    const DecodedLines lines(bytes, DecodedLines::kWhole);
    const auto [version, header] = jvrextract::headerLines(lines.size(), [&](qsizetype i) { return lines.at(i); });
    if (version < 0)
        return QStringLiteral("it is empty");
    if (QString first = jvrextract::versionLineProblem(lines.at(version), version); !first.isEmpty())
        return first;
    if (header < 0)
        return QStringLiteral("it has no herd line (the line starting \"H,\" after \"%1,%2\")")
            .arg(jvrextract::kFormatTag)
            .arg(kVersion);
    return jvrextract::herdLineProblem(lines, header);
}

JvrExtractReader::Result JvrExtractReader::read(QByteArray bytes, const Target &target, const Progress &progress)
{
    DecodedLines lines(std::exchange(bytes, QByteArray()));
    // The look ahead and the reading each go through the lines: decoded once, for both.
    lines.keepDecoded();
    // Found before the reading lets go of the lines it has passed.
    const FileWidth width = jvrextract::extractWidth(lines);
    width.width();
    Result result;
    const auto start = jvrextract::extractStart(lines.size(), [&](qsizetype i) { return lines.view(i); }, width);
    if (!start.header) {
        jvrextract::refuseAsNoExtract(lines, start.versionLine, result);
        refusedWhole(target.account);
        return result;
    }
    const qsizetype firstRecord = start.headerLine + 1;
    const jvrextract::RecordsExtent extent = jvrextract::recordsExtent(lines, firstRecord, width);
    if (!extent.refusal.isEmpty()) {
        result.refusal = extent.refusal;
        refusedWhole(target.account);
        return result;
    }
    jvrextract::markFrame(target.account, start.headerLine, extent.endLine, lines.size());
    jvrextract::ExtractReading::header(*start.header, target.herd);
    jvrextract::ExtractReading reading(target, jvrextract::lookAhead(lines, firstRecord, extent.endLine, width), width);
    jvrextract::readRecords(lines, firstRecord, extent.endLine, reading, result, target.account, progress);
    reading.leaveOutUncalvedHolders(result.rejects);
    result.notes = reading.takeNotes();
    result.refusal = reading.monthFirstLine() != 0
                         ? jvrextract::monthFirstRefusal(reading)
                         : jvrextract::tooLittleRead(result.rejects, extent.records, reading.animalsRead());
    if (!result.refusal.isEmpty())
        refusedWhole(target.account);
    if (progress)
        progress(extent.endLine, extent.endLine);
    return result;
}

} // namespace import::readers
