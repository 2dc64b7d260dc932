// The extract's record kinds: their fields, their columns' rules and the count of a line's fields.
#include "import/readers/JvrExtractRecordKinds.h"
#include "import/readers/JvrExtractValues.h"

#include <array>
#include <optional>

namespace import::readers::jvrextract {

namespace {

// A line's record kind for the padding rule, by its tag as its first field gives it (quoted or not).
std::optional<LineKind> lineKind(QStringView line)
{
    // The tag is found on the raw line, before it is split into fields: all text up to the first
    // comma, or the whole line when it has none.
    const qsizetype comma = line.indexOf(u',');
    QStringView first = trimmedCell(comma < 0 ? line : line.first(comma));
    // A quoted tag is exactly three characters, so "A" with its quotes becomes A and is looked up
    // like a bare one.
    if (first.size() == 3 && first.front() == u'"' && first.back() == u'"')
        first = first.sliced(1, 1);
    if (first.compare(kFormatTag, Qt::CaseInsensitive) == 0)
        return LineKind{2, false}; // the version line
    const char16_t tag = recordTag(first);
    // recordTag gives 0 for a field of more than one character and fieldsOf gives 0 for a letter
    // that is no kind, so both end with no kind at all.
    if (const int fields = fieldsOf(tag); fields > 0)
        return LineKind{fields, false};
    return std::nullopt;
}

// "a C record", "an A record": the article as the tag letter is said.
QString kindOf(char16_t tag)
{
    // H and S are here because their names begin with a vowel sound ("an S record"), and U is left
    // out because its name does not.
    const bool vowelSound = QStringView(u"AEFHILMNORSX").contains(QChar(tag));
    return (vowelSound ? QStringLiteral("an ") : QStringLiteral("a ")) + QChar(tag) + QStringLiteral(" record");
}

ColumnRule lineNumberColumn(int at)
{
    return ColumnRule::number(at, {1, kMaxLineNumber}, true, false);
}

ColumnRule dateColumn(int at)
{
    // A date that parseDate faults for any reason fails the column, so 31/2/2024 fails as surely
    // as a word does.
    return ColumnRule::check(at, [](QStringView text) { return parseDate(text).date.has_value(); });
}

ColumnRules animalColumns()
{
    // Column numbers count the tag as 0, so 1 is the first field after it. An animal has nine
    // fields, and its columns 6 to 8 carry no rule.
    return {ColumnRule::check(1, [](QStringView earTag) { return !earTag.isEmpty() && earTag.size() <= kMaxEarTag; }),
            lineNumberColumn(2),
            ColumnRule::text(3),
            dateColumn(4),
            ColumnRule::codes(5, kSexes, false)};
}

ColumnRules testDayColumns()
{
    // Column 10 is the last of the eleven fields, the one a test day may leave off.
    return {lineNumberColumn(1),
            dateColumn(2),
            ColumnRule::number(3, kMilkKg),
            ColumnRule::number(4, kMilkKg),
            ColumnRule::number(5, kMilkKg),
            ColumnRule::number(6, kFatPercent),
            ColumnRule::number(7, kProteinPercent),
            ColumnRule::number(8, kLactosePercent),
            ColumnRule::number(9, kCellCount, true),
            ColumnRule::text(10)};
}

RecordRules recordRules(char16_t tag)
{
    const qsizetype fields = fieldsOf(tag);
    // The third value says that the kind may be given short: a test day gets 11, 10, true and an
    // animal 9, 9, false.
    RecordRules rules{{fields, fewestOf(tag), fewestOf(tag) < fields}, {}};
    switch (tag) {
    case u'A':
        rules.columns = animalColumns();
        break;
    case u'T':
        rules.columns = testDayColumns();
        break;
    case u'P':
        rules.columns = {lineNumberColumn(1), dateColumn(2), ColumnRule::codes(3, kPdResults, false)};
        break;
    case u'I':
        rules.columns = {lineNumberColumn(1), dateColumn(2),
                         ColumnRule::check(3, [](QStringView how) { return comeInHow(how); })};
        break;
    case u'C':
    case u'D':
    case u'S':
    case u'O':
    case u'Z':
        rules.columns = {lineNumberColumn(1), dateColumn(2)};
        break;
    // Letters that are no record kind also end here, since rulesOf asks for every letter from A to
    // Z; they get zero fields and no columns.
    default: // the herd header and the end record, which refuse the file instead
        break;
    }
    return rules;
}

} // namespace

FileWidth extractWidth(const DecodedLines &lines)
{
    return FileWidth(lines, lineKind);
}

const RecordRules &rulesOf(char16_t tag)
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference they are given.
    static const std::array<RecordRules, 26> byLetter = [] {
        std::array<RecordRules, 26> rules;
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
            rules[letter - u'A'] = recordRules(letter);
        return rules;
    }();
    // A tag outside A to Z, such as the 0 recordTag may give, makes an index past the table, and
    // at() throws.
    return byLetter.at(static_cast<std::size_t>(tag - u'A'));
}

QString fieldCountFault(char16_t tag, const Fields &fields, qsizetype counted, QStringView line)
{
    // A test day with 9 fields is told "9 or 10", and one with 12 is told only 10, the full count
    // without its tag.
    const bool fewer = counted < fewestOf(tag);
    const QString given = fewer && fewestOf(tag) < fieldsOf(tag)
                              ? QStringLiteral("%1 or %2").arg(fewestOf(tag) - 1).arg(fieldsOf(tag) - 1)
                              : QString::number(fieldsOf(tag) - 1);
    const QString count =
        QStringLiteral("%1 has %2 fields after its tag; this one has %3").arg(kindOf(tag), given).arg(counted - 1);
    // A comma typed inside a value only adds fields, so a short record gets the bare count with no
    // guess at a cause.
    if (fewer)
        return count;
    const RecordRules &rules = rulesOf(tag);
    if (const QString cut = cutNumberNote(fields, rules.columns, rules.fields, false); !cut.isEmpty())
        return count + QStringLiteral(": ") + cut;
    if (const QString text = firstTextTypedWithComma(line, fields); !text.isEmpty())
        return count + QStringLiteral(": ") + textWithCommaReason(text);
    return withCutNumberNote(count, fields, rules.columns, rules.fields);
}

qsizetype recordFields(char16_t tag, const Fields &fields, QStringView line, const FileWidth &width)
{
    const qsizetype counted = countedFields(fields, fieldsOf(tag), width);
    const RecordRules &rules = rulesOf(tag);
    // The count is tested first, so the kind's last field is looked at only on a longer line.
    // "E,,3130" has that field empty and keeps its count of 3, which fieldsFit then refuses.
    if (rules.columns.empty() && (counted <= fieldsOf(tag) || fields.at(fieldsOf(tag) - 1).trimmed().isEmpty()))
        return counted;
    const QStringView typed = tag == u'E' ? QStringView() : line;
    // A line that reads as padded answers its kind's full count, so it passes fieldsFit; any other
    // keeps the count it came with.
    return readsPadded(fields, counted, rules.columns, rules.fields, typed) ? fieldsOf(tag) : counted;
}

} // namespace import::readers::jvrextract
