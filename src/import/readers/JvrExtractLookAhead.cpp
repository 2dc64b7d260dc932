// The extract's look ahead: the counts of each animal's records, her movements and the ear tags of
// the file, found before the reading takes the first record.
#include "import/readers/JvrExtractLookAhead.h"
#include "import/readers/JvrExtractRecordKinds.h"
#include "import/readers/JvrExtractValues.h"

namespace import::readers::jvrextract {

namespace {

// Counted ahead from each line's tag and line number as most lines write them (a one-letter tag,
// a comma, the digits), so that an animal's holders are made to size once: a line written
// otherwise is only left out of the counts. Animal and movement lines, a few per animal, are read
// whole, and so is a line that starts with a quote, which may be one.
class LookingAhead {
public:
    LookingAhead(LookAhead &ahead, const FileWidth &width) : m_ahead(ahead), m_width(width) {}

    void line(QStringView line, std::int32_t fileLine)
    {
        const qsizetype first = firstNonBlank(line);
        if (first < line.size() && QStringLiteral("AIOZaioz\"").contains(line.at(first))) {
            wholeLine(line, fileLine);
            return;
        }
        if (line.size() < 3 || line.at(1) != u',')
            return;
        std::int32_t number = 0;
        qsizetype i = 2;
        for (; i < line.size() && line.at(i) >= u'0' && line.at(i) <= u'9' && number <= kMaxLineNumber; ++i)
            number = number * 10 + (line.at(i).unicode() - u'0');
        if (i == 2 || number == 0)
            return;
        count(number, line.front().toUpper().unicode());
    }

    void finish() { flush(); }

private:
    static qsizetype firstNonBlank(QStringView line)
    {
        qsizetype i = 0;
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        return i;
    }

    void wholeLine(QStringView line, std::int32_t fileLine)
    {
        QString reason;
        if (isOverlong(line) || !m_fields.split(line, reason))
            return;
        const char16_t tag = recordTag(m_fields.at(0));
        const int wanted = tag == u'A' ? 3 : fewestOf(tag);
        if (wanted == 0 || m_fields.size() < wanted)
            return;
        const auto number = lineNumberOf(m_fields.at(tag == u'A' ? 2 : 1));
        if (!number)
            return;
        if (tag == u'A') {
            m_ahead.animalLines[*number].push_back(fileLine);
            m_ahead.earTags.insert(m_fields.at(1).trimmed().toString().toUpper());
            return;
        }
        count(*number, tag);
        if (!isMovement(tag))
            return;
        const DateField date = parseDate(m_fields.at(2));
        if (!fieldsFit(tag, recordFields(tag, m_fields, line, m_width)) || !date.date || !tooLongField(m_fields).isEmpty())
            return;
        if (tag == u'I' && !comeInHow(m_fields.at(3)))
            return;
        const QStringView how = tag == u'I' ? m_fields.at(3) : QStringView();
        m_ahead.moves[*number].push_back({fileLine, movementType(tag, how), *date.date});
    }

    void count(std::int32_t number, char16_t tag)
    {
        if (number != m_runNumber) {
            flush();
            m_runNumber = number;
        }
        switch (tag) {
        case u'T':
            ++m_run.recordings;
            break;
        case u'C':
            ++m_run.calvings;
            break;
        case u'D':
        case u'S':
        case u'P':
            ++m_run.usages;
            break;
        case u'I':
        case u'O':
        case u'Z':
            ++m_run.movements;
            break;
        default:
            break;
        }
    }

    void flush()
    {
        if (m_runNumber == 0)
            return;
        RecordCounts &total = m_ahead.counts[m_runNumber];
        total.usages += m_run.usages;
        total.calvings += m_run.calvings;
        total.movements += m_run.movements;
        total.recordings += m_run.recordings;
        m_run = {};
    }

    LookAhead &m_ahead;
    const FileWidth &m_width;
    CsvFieldViews m_fields;
    RecordCounts m_run; // the lines of one animal in a row, added up before one look-up
    std::int32_t m_runNumber = 0;
};

} // namespace

LookAhead lookAhead(const DecodedLines &lines, qsizetype firstRecord, qsizetype endLine, const FileWidth &width)
{
    LookAhead ahead;
    LookingAhead looking(ahead, width);
    for (qsizetype at = firstRecord; at < endLine; ++at)
        looking.line(lines.view(at), static_cast<std::int32_t>(at + 1));
    looking.finish();
    return ahead;
}

} // namespace import::readers::jvrextract
