// The extract's records read one line at a time: the checks every record passes, then the animal
// it names, its date and the days she is away.
#include "import/readers/JvrExtractReading.h"

#include "veyanimals/CHerdDetails.h"

#include <utility>

namespace import::readers::jvrextract {

namespace {

using veyanimals::CLivestock;

// The checks run in order and the first that fails sets the reason, which stays untouched on
// success. Both limits are inclusive: for an animal born on 3 May, an event on 3 May passes and
// one on 2 May is refused. An unreadable date has to be caught first, because the later checks
// dereference it.
std::optional<vb::Date> parseEventDate(const DateField &read, QStringView text, const CLivestock &animal,
                                       const std::optional<vb::Date> &today, QString &reason)
{
    const auto &date = read.date;
    if (!date)
        reason = dateFault(read, text, QStringLiteral("the date"));
    else if (date->serial < animal.DOB.serial)
        reason = QStringLiteral("the date is before the animal's birth date");
    else if (afterToday(*date, today))
        reason = QStringLiteral("the date is later than today");
    else
        return date;
    return std::nullopt;
}

} // namespace

// The target and the width are held by reference and must outlive this object; the look-ahead is
// moved in and owned.
ExtractReading::ExtractReading(const JvrExtractReader::Target &target, LookAhead ahead, const FileWidth &width)
    : m_target(target), m_ahead(std::move(ahead)), m_width(width)
{
    m_calvingItem = fixedItem(QStringLiteral("B"));
    m_dryOffItem = fixedItem(QStringLiteral("D"));
    m_pdItem = fixedItem(QStringLiteral("P"));
}

QString ExtractReading::take(const Fields &fields, QStringView line, std::int32_t fileLine)
{
    // Only a view is stored, so the line's text must stay alive until noteIfTwoWay has run for the
    // same line.
    m_line = line;
    const char16_t tag = recordTag(fields.at(0));
    if (QString fault = formFault(tag, fields, line); !fault.isEmpty())
        return fault;
    if (tag == u'A')
        return animal(fields, fileLine);
    return animalsRecord(tag, fields, fileLine);
}

// The order decides which reason the user sees. The tag comes first because the field count and
// column rules are looked up by it. A header or end record is refused even when well formed, since
// neither is read through take.
QString ExtractReading::formFault(char16_t tag, const Fields &fields, QStringView line) const
{
    const int needed = fieldsOf(tag);
    if (needed == 0)
        return QStringLiteral("unknown record type \"") + fields.at(0).toString() + QLatin1Char('"');
    if (const qsizetype counted = recordFields(tag, fields, line, m_width); !fieldsFit(tag, counted))
        return fieldCountFault(tag, fields, counted, line);
    // Where the count cannot tell (a padded or short line), a text typed with its comma that
    // leaves a value where its column never holds one is named as typed, not by that value.
    if (QString text = textTypedWithCommaMoving(line, fields, rulesOf(tag).columns); !text.isEmpty())
        return text;
    if (tag == u'H')
        return QStringLiteral("the herd header is given twice");
    if (QString tooLong = tooLongField(fields); !tooLong.isEmpty())
        return tooLong;
    if (tag == u'E')
        return QStringLiteral("an end record before the last line");
    return {};
}

QString ExtractReading::animalsRecord(char16_t tag, const Fields &fields, std::int32_t fileLine)
{
    QString reason;
    std::int32_t number = 0;
    CLivestock *cow = animalOf(fields.at(1), number, reason);
    if (!cow) {
        if (tag == u'C' && m_repeatedAt.contains(number) && !m_lostCalvings.contains(number))
            m_lostCalvings.insert(number, fileLine);
        return reason;
    }
    // Goes through dated rather than parseDate so that a month-first date is remembered even if
    // the checks below refuse the record.
    const DateField read = dated(fields.at(2), fileLine);
    const auto date = parseEventDate(read, fields.at(2), *cow, m_target.today, reason);
    if (!date)
        return reason;
    if (const auto away = m_away.constFind(number); away != m_away.constEnd()) {
        const std::optional<QString> verdict = isMovement(tag) ? away->verdict(fileLine) : std::nullopt;
        // A movement's own verdict replaces the date test, and an empty verdict lets it through.
        // Other records, and movements without a verdict, are refused if their date falls while
        // she is off the farm.
        if (QString off = verdict ? *verdict : away->offFarm(*date); !off.isEmpty())
            return off;
    }
    return event(tag, fields, *cow, *date, fileLine);
}

void ExtractReading::noteIfTwoWay(const Fields &fields, std::int32_t fileLine)
{
    const char16_t tag = recordTag(fields.at(0));
    const RecordRules &rules = rulesOf(tag);
    QString note = twoWayNote(fields, rules.columns, rules.fields, m_width, m_line);
    if (note.isEmpty() && tag == u'A')
        note = movedDamNote(fields);
    if (!note.isEmpty())
        m_notes.push_back({fileLine, rejectText(m_line), note});
}

// Fields are taken by position after the tag at 0, so the list must hold at least 11 entries.
void ExtractReading::header(const QStringList &fields, veyanimals::CHerdDetails &herd)
{
    herd.HerdNumber = fields.at(1);
    herd.HerdName1 = fields.at(2);
    herd.HerdName2 = fields.at(3);
    herd.ContactName = fields.at(4);
    herd.HerdAddress1 = fields.at(5);
    herd.HerdAddress2 = fields.at(6);
    herd.HerdAddress3 = fields.at(7);
    herd.HerdPrefix = fields.at(8);
    herd.RecordingOrganisation = fields.at(9);
    herd.RecordingNumber = fields.at(10);
}

DateField ExtractReading::dated(QStringView text, std::int32_t fileLine)
{
    DateField read = parseDate(text);
    // Zero can mean "none yet" because file lines count from 1. The text is copied, as the view
    // does not outlive its line.
    if (read.monthFirst && m_monthFirstLine == 0) {
        m_monthFirstLine = fileLine;
        m_monthFirstDate = text.toString();
    }
    return read;
}

CLivestock *ExtractReading::animalOf(QStringView lineNumber, std::int32_t &number, QString &reason) const
{
    const auto given = lineNumberOf(lineNumber);
    if (!given) {
        reason = QStringLiteral("the line number is not a whole number from 1 to 999999");
        return nullptr;
    }
    number = *given;
    // Tested before m_byLine, which may still hold the first animal; otherwise the record would be
    // filed under her though the number is ambiguous.
    if (const std::int32_t again = m_repeatedAt.value(number); again != 0) {
        reason = QStringLiteral("line number %1 is given to two animals, at lines %2 and %3")
                     .arg(number)
                     .arg(m_fileLines.value(number))
                     .arg(again);
        return nullptr;
    }
    CLivestock *cow = m_byLine.value(number);
    if (cow)
        return cow;
    // The stored value is a file line, not an animal's line number, and is also the key into
    // m_overlongAnimals.
    if (const std::int32_t rejected = m_rejectedAt.value(number); rejected != 0)
        reason = QStringLiteral("its animal (line %1) was rejected").arg(rejected) +
                 (m_overlongAnimals.contains(rejected) ? QStringLiteral(": ") + overlongReason() : QString());
    else
        reason = QStringLiteral("no animal with line number %1 comes before this line").arg(number);
    return nullptr;
}

} // namespace import::readers::jvrextract
