// The events file's header and the cleaning of its lines: rejected, normalised, keyed and
// amalgamated (docs/formats/events-csv.md).
#include "import/readers/EventsCsvReader.h"
#include "import/readers/EventsCsvValues.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TextLines.h"

#include "dao/Shortcuts.h"

#include "vb/Conversions.h"
#include "vb/Format.h"
#include "vb/VbError.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace import::readers {

namespace {

const QString kMastitis = QStringLiteral("MASTITIS");
const QString kLame = QStringLiteral("LAME");
const QString kPD = QStringLiteral("PD");
const QString kMobility = QStringLiteral("MOBILITY SCORE");
const QString kCondition = QStringLiteral("CONDITION SCORE");
const QString kCleanliness = QStringLiteral("CLEANLINESS SCORE");
const QString kLegCheck = QStringLiteral("LEG ABRASION / LESION CHECK");
const QString kGrazing = QStringLiteral("GRAZING POLICY");
const QStringList kQuarters = {QStringLiteral("FRLEFT"), QStringLiteral("FRRIGHT"), QStringLiteral("BKLEFT"),
                               QStringLiteral("BKRIGHT")};

bool isYes(const QString &upper) { return upper == QLatin1String("Y") || upper == QLatin1String("YES"); }

// The first code of the list whose description is the text (upper-cased, trimmed).
std::optional<QString> codeOf(const EventCodes &codes, const QString &upper)
{
    for (const EventCode &code : codes)
        if (code.description.trimmed().toUpper() == upper)
            return code.code;
    return std::nullopt;
}

// A numeric severity or lesion cell: the exact texts "0" to "4" stand; any other number is "0".
QString codeDigit(const QString &cell)
{
    static const QStringList digits = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4")};
    return digits.contains(cell) ? cell : QStringLiteral("0");
}

const QStringList &severityWords()
{
    static const QStringList words = {QStringLiteral("UNKNOWN"), QStringLiteral("MILD"), QStringLiteral("MODERATE"),
                                      QStringLiteral("SEVERE"), QStringLiteral("TOXIC")};
    return words;
}

// Whether a severity cell that is no number names a severity: a word of the scale, or a
// description of the herd's list.
bool severityNamed(QStringView value, const EventCodes &severities)
{
    const QString upper = value.trimmed().toString().toUpper();
    return severityWords().contains(upper) || codeOf(severities, upper).has_value();
}

QString severityOf(const QString &cell, const EventCodes &severities)
{
    if (isNumber(cell))
        return codeDigit(cell);
    const QString upper = cell.toUpper();
    if (upper.isEmpty())
        return QStringLiteral("0");
    if (const qsizetype word = severityWords().indexOf(upper); word >= 0)
        return QString::number(word);
    if (const auto code = codeOf(severities, upper.trimmed()))
        return QString::number(wholeOrZero(*code));
    return QStringLiteral("0");
}

// The lesion code of a LAME line; a text found nowhere goes to USERCODE as read.
QString lesionOf(const QString &cell, const EventCodes &lesions, QString *userCode)
{
    if (isNumber(cell))
        return codeDigit(cell);
    const QString upper = cell.toUpper();
    if (upper.isEmpty() || upper == QLatin1String("UNKNOWN") || upper == QLatin1String("OTHER"))
        return QStringLiteral("0");
    static const QStringList words = {QStringLiteral("DIGITAL DERMATITIS"), QStringLiteral("FOUL"),
                                      QStringLiteral("SOLAR ULCER"), QStringLiteral("WHITE LINE LESION")};
    if (const qsizetype word = words.indexOf(upper); word >= 0)
        return QString::number(word + 1);
    if (const auto code = codeOf(lesions, upper.trimmed()))
        return *code;
    if (userCode)
        *userCode = cell;
    return upper;
}

QString scoreOf(const QString &cell, bool legCheck)
{
    double score = 0;
    if (const auto number = numberOf(cell))
        score = *number;
    else if (legCheck)
        score = isYes(cell.toUpper()) ? 1 : 0;
    if (legCheck && score != 0)
        score = 1;
    return QString::number(score, 'g', 15);
}

// The whole-number value of a quarter cell as the merge compares them (not a number: 0).
std::int64_t quarterValue(const QStringList &cells, int position)
{
    return position < 0 ? 0 : wholeOrZero(cells.value(position));
}

// A date written in numbers day first (d/m/yy to dd-mm-yyyy, or the bare digits ConvertNumericDate
// cuts up, a time after it allowed): its two leading numbers and its year, whether or not they
// make a date.
struct NumericDate {
    int first = 0, second = 0, year = 0;

    bool dayFirst() const { return QDate(year, second, first).isValid(); }
    bool monthFirst() const { return QDate(year, first, second).isValid(); }
};

std::optional<NumericDate> numericDate(const QString &cell)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*(\d{1,2})([/\-. ])(\d{1,2})\2(\d{2,4})(?:(?:\s+|T)\S.*)?\s*$)"));
    const QString text = isNumber(cell) ? ConvertNumericDate(cell) : cell;
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(4).toInt();
    if (match.captured(4).size() <= 2)
        year += year < 30 ? 2000 : 1900;
    return NumericDate{match.captured(1).toInt(), match.captured(3).toInt(), year};
}

// Why the DATE cell gives no date.
QString noDateReason(const QString &cell)
{
    if (const auto numeric = numericDate(cell); numeric && !numeric->dayFirst())
        return QStringLiteral("the DATE ") + cell + QStringLiteral(" is not a calendar date");
    return QStringLiteral("the DATE is not a date");
}

// Whether the line ends inside a quoted cell: one that starts (after blanks) with a double quote
// whose closing quote is not on the line. Quoted: the line starts inside such a cell of the line
// above. A quote within a cell, or a cell's quotes closed on its line, are ordinary characters.
bool endsInQuotes(QStringView line, bool quoted)
{
    if (!quoted && !line.contains(u'"'))
        return false;
    bool cellStart = !quoted;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"')
                continue;
            if (i + 1 < line.size() && line.at(i + 1) == u'"')
                ++i; // a doubled quote stands for one within the cell
            else
                quoted = false;
        } else if (c == u',') {
            cellStart = true;
        } else if (cellStart && c == u'"') {
            quoted = true;
            cellStart = false;
        } else if (c != u' ' && c != u'\t') {
            cellStart = false;
        }
    }
    return quoted;
}

// What a column of the file holds, as the cleaning reads and judges it.
enum class EventCell {
    Date,
    Event,
    Flag,     // 1 for a number other than 0, Y or YES; 0 for anything else
    Count,    // DAYS, QTY, QUANTITY: a number, else a default
    Comment,  // free text
    Severity, // a mastitis severity: 0 to 4, a name of one, or 0
    Lesion,   // a lesion code or name, or a text of the user's
    Score,
    Result,   // a pregnancy diagnosis result
    Weight,
    Sex,      // an offspring's sex, read by the reading alone
    Birth,    // a calf's, lamb's or dam's particulars, read by the reading alone
    DaysGrazed,
    Cows,     // the cows grazed and in milk, where the file has both
    Percent,  // the share grazed, where it has not
};

// The columns of an events file the import knows: what each holds, and the events whose lines are
// judged by it (none named: every event's). A column the cleaning does not judge is still read
// as a number where it holds one.
struct EventsFileColumn {
    const char *heading;
    EventCell holds;
    QStringList events;
};

const std::vector<EventsFileColumn> &fileColumns()
{
    static const QStringList scores = {kMobility, kCondition, kCleanliness, kLegCheck};
    static const std::vector<EventsFileColumn> columns = {
        {"DATE", EventCell::Date, {}},
        {"EVENT", EventCell::Event, {}},
        {"FRLEFT", EventCell::Flag, {}},
        {"FRRIGHT", EventCell::Flag, {}},
        {"BKLEFT", EventCell::Flag, {}},
        {"BKRIGHT", EventCell::Flag, {}},
        {"DAYS", EventCell::Count, {}},
        {"QTY", EventCell::Count, {}},
        {"QUANTITY", EventCell::Count, {}},
        {"COMMENT", EventCell::Comment, {}},
        {"SUB-CLINICAL", EventCell::Flag, {kMastitis}},
        {"SEVERITY", EventCell::Severity, {kMastitis}},
        {"LESION", EventCell::Lesion, {kLame}},
        {"SCORE", EventCell::Score, scores},
        {"RESULT", EventCell::Result, {kPD}},
        {"CALFWEIGHT", EventCell::Weight, {QStringLiteral("CALVED")}},
        {"LAMBWEIGHT", EventCell::Weight, {QStringLiteral("LAMBED")}},
        {"CALFSEX", EventCell::Sex, {QStringLiteral("CALVED")}},
        {"LAMBSEX", EventCell::Sex, {QStringLiteral("LAMBED")}},
        {"CALFEARTAG", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"CALFEID", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"CALFLINENO", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"CALFBREED", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"CALFCOMMENT", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"COWEARTAG", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"COWEID", EventCell::Birth, {QStringLiteral("CALVED")}},
        {"LAMBEARTAG", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"LAMBEID", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"LAMBLINENO", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"LAMBBREED", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"LAMBCOMMENT", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"EWEEARTAG", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"EWEEID", EventCell::Birth, {QStringLiteral("LAMBED")}},
        {"DAMEARTAG", EventCell::Birth, {QStringLiteral("CALVED"), QStringLiteral("LAMBED")}},
        {"DAMEID", EventCell::Birth, {QStringLiteral("CALVED"), QStringLiteral("LAMBED")}},
        {"NODAYSGRAZED", EventCell::DaysGrazed, {kGrazing}},
        {"AVRNOCOWSGRAZED", EventCell::Cows, {kGrazing}},
        {"AVRNOCOWSINMILK", EventCell::Cows, {kGrazing}},
        {"%GRAZED", EventCell::Percent, {kGrazing}},
    };
    return columns;
}

// Whether the cells of such a column are read as numbers. A comma in such a cell, which only
// quotes keep in a cell, is a decimal comma (or a thousands one): read, it would be another number.
bool readAsNumber(EventCell holds)
{
    return holds != EventCell::Date && holds != EventCell::Event && holds != EventCell::Comment && holds != EventCell::Birth;
}

// A cell that would read as a number but for its comma (2,75; 1,250).
bool isCommaNumber(const QString &cell)
{
    return cell.contains(QLatin1Char(',')) &&
           (vb::numberFromText(cell) || vb::numberFromText(QString(cell).replace(QLatin1Char(','), QLatin1Char('.'))));
}

// A pregnancy diagnosis result as the cleaning writes it: a number above 0 "+", any other "-";
// "+", "-", "T" and "?" as written, Y "+", N "-" and M "T". Nothing for any other cell.
std::optional<QString> pdResult(const QString &cell)
{
    if (const auto number = numberOf(cell))
        return *number > 0 ? QStringLiteral("+") : QStringLiteral("-");
    if (cell == QLatin1String("+") || cell == QLatin1String("-") || cell == QLatin1String("T") || cell == QLatin1String("?"))
        return cell;
    if (cell == QLatin1String("Y"))
        return QStringLiteral("+");
    if (cell == QLatin1String("N"))
        return QStringLiteral("-");
    if (cell == QLatin1String("M"))
        return QStringLiteral("T");
    return std::nullopt;
}

// An offspring's sex as the reading takes it of its own: a number, or the letters of a sex of
// either species (M, F and X, B and H of cattle, L of sheep). Any other is read as female.
bool isOffspringSex(QStringView value)
{
    if (value.isEmpty() || isNumber(value.toString()))
        return true;
    for (const char16_t *sex : {u"M", u"F", u"X", u"B", u"H", u"L"})
        if (value.compare(QStringView(sex), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A flag as flags are written: 1 or 0, -1 (a database's yes), or the words Y, YES, N and NO in
// any case. The cleaning reads any number as one (not 0: yes) and any text (not Y or YES: no).
bool isFlag(QStringView value)
{
    // Nearly every cell of a large file is one of the first three: told without a text of its own.
    if (value.isEmpty() || value == u"0" || value == u"1")
        return true;
    for (const char16_t *word : {u"Y", u"YES", u"N", u"NO"})
        if (value.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return true;
    const std::optional<double> number = numberOf(value.toString());
    return number && (*number == 0 || *number == 1 || *number == -1);
}

// A number a flag seldom holds (5): read as yes, but a decimal comma may have put it there; so
// may zeros written more than once (000, the rest of a number typed 2,000), read as no.
bool seldomFlag(QStringView value)
{
    if (value.size() > 1 && std::all_of(value.begin(), value.end(), [](QChar c) { return c == u'0'; }))
        return true;
    return !isFlag(value) && isNumber(value.toString());
}

// One of the codes 0 to 4 as written, the codes of a severity and of a lesion.
bool isCode(QStringView value)
{
    return value.size() == 1 && value.at(0) >= u'0' && value.at(0) <= u'4';
}

// A severity number other than the codes 0 to 4 (7, 2.5): read as 0, not stated.
bool seldomSeverity(QStringView value)
{
    return isNumber(value.toString()) && !isCode(value);
}

// Digits alone in a LESION cell that are no lesion code (12): read as 0, unknown. A code is what
// the column holds, so it is no sign of a number cut before it.
bool seldomLesion(QStringView value)
{
    return !value.isEmpty() && !isCode(value) &&
           std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What a column of an event's line holds: the rule a decimal comma is judged by (a line read as
// its commas split it, and read again with a number joined) and, of a measure held to a range,
// the range. Every other value is read as the cleaning reads it (any number a flag's yes, a
// severity other than 0 to 4 not stated) and rejects nothing.
struct EventColumn {
    ColumnRule rule;
    QString heading;
    std::optional<NumberRange> measure;
};

// The columns of one event's lines, the file's fewest and full count of cells for it.
struct EventKind {
    std::vector<EventColumn> columns;
    ColumnRules rules; // in column order
    KindFields fields;
};

class Cleaner {
public:
    Cleaner(const EventsCsvHeader &header, EventHeadings &headings, const CleaningSettings &settings)
        : m_header(header), m_headings(headings), m_settings(settings)
    {
        if (!m_headings.has(QStringLiteral("COMMENT")))
            m_headings.add(QStringLiteral("COMMENT"), m_headings.width());
        m_headings.add(QStringLiteral("USERCODE"), m_headings.width());
        for (const EventsFileColumn &column : fileColumns())
            if (const int at = m_header.headings.position(QLatin1String(column.heading)); at >= 0 && readAsNumber(column.holds))
                m_numberColumns.push_back({at, QLatin1String(column.heading)});
    }

    CleanedEvents run(const DecodedLines &lines)
    {
        m_width = EventsCsvReader::width(lines, m_header, [this](QStringView line) {
            CsvFieldViews views;
            QString broken;
            if (!EventsCsvReader::cutCells(line, views, broken))
                return true;
            // Judged by the columns of the line's event; a number cut before the EVENT cell moves it,
            // so the line may also read as the event in the cell after it.
            const QStringList cells = views.toList();
            const QString event = eventIn(cells);
            if (commaMayCut(line, views, kindOf(event).rules, kindOf(event).fields))
                return true;
            const QString shifted = shiftedEvent(cells, event);
            return shifted != event && !cutNumberNote(views, kindOf(shifted).rules, kindOf(shifted).fields).isEmpty();
        });
        m_out.lines.reserve(static_cast<std::size_t>(std::max<qsizetype>(0, lines.size() - m_header.linesBefore)));
        for (qsizetype i = 0; i < m_header.linesBefore; ++i)
            lineByRule(m_settings.account, static_cast<std::int32_t>(i + 1)); // the header and what is above it
        for (qsizetype i = m_header.linesBefore; i < lines.size(); ++i) {
            if (m_settings.progress && (i - m_header.linesBefore) % kEventsProgressEvery == 0)
                m_settings.progress(i, lines.size());
            const QString raw = lines.at(i);
            if (const qsizetype last = quotedRunEnd(lines, i, raw); last > i) {
                rejectQuotedRun(lines, i, last);
                i = last;
                continue;
            }
            cleanLine(raw, static_cast<std::int32_t>(i + 1));
        }
        return std::move(m_out);
    }

private:
    int at(const char *heading) const { return m_headings.position(heading); }
    QString cell(const QStringList &cells, int position) const { return position < 0 ? QString() : cells.at(position); }

    void reject(const QString &raw, std::int32_t lineNumber, const QString &reason)
    {
        if (raw.trimmed().isEmpty()) {
            lineByRule(m_settings.account, lineNumber);
            return;
        }
        m_out.rejects.push_back({lineNumber, raw, reason});
        namedLine(m_settings.account, lineNumber);
    }

    // The last line of a quoted cell that goes on over line breaks from line i (a spreadsheet writes
    // a cell's own line break so): the lines up to the one that closes it, none giving an event
    // date of its own, no longer together than a line may be. Else the quote is an ordinary
    // character, and i is returned.
    qsizetype quotedRunEnd(const DecodedLines &lines, qsizetype i, const QString &raw) const
    {
        if (isOverlong(raw) || !endsInQuotes(raw, false))
            return i;
        qsizetype length = raw.size();
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QString next = lines.at(j);
            length += next.size() + 1;
            if (length > kLongestLine || givesDate(next))
                return i;
            if (!endsInQuotes(next, true))
                return j;
        }
        return i;
    }

    bool givesDate(const QString &line) const
    {
        const int datePos = at("DATE");
        if (datePos < 0)
            return false;
        QString broken;
        const QString given = EventsCsvReader::cells(line, broken).value_or(QStringList()).value(datePos).trimmed();
        return vb::dateFromText(ConvertNumericDate(given)).has_value();
    }

    // Each part of a line cut by a quoted cell's line break is rejected: read apart, the first
    // would keep half the cell and the cells after it would be lost.
    void rejectQuotedRun(const DecodedLines &lines, qsizetype first, qsizetype last)
    {
        for (qsizetype j = first; j <= last; ++j) {
            const QString raw = lines.at(j);
            if (raw.trimmed().isEmpty()) {
                lineByRule(m_settings.account, static_cast<std::int32_t>(j + 1));
                continue;
            }
            ++m_out.linesRead;
            reject(raw, static_cast<std::int32_t>(j + 1),
                   j == first ? QStringLiteral("its quoted cell goes on over a line break to line %1, which cuts the "
                                               "line in two")
                                    .arg(last + 1)
                              : QStringLiteral("it is the rest of line %1, whose quoted cell goes on over a line break")
                                    .arg(first + 1));
        }
    }

    void cleanLine(const QString &raw, std::int32_t lineNumber)
    {
        if (isOverlong(raw))
            return reject(rejectText(raw), lineNumber, overlongReason());
        QString broken;
        CsvFieldViews views;
        if (!EventsCsvReader::cutCells(raw, views, broken)) {
            ++m_out.linesRead; // its quotes and comma are values
            return reject(raw, lineNumber, broken + QStringLiteral(", so the line's cells cannot be told apart"));
        }
        QStringList cells = views.toList();
        bool anyValue = false;
        qsizetype tooLong = -1;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            QString &value = cells[i];
            value = value.trimmed();
            anyValue = anyValue || !value.isEmpty();
            if (tooLong < 0 && value.size() > kTextColumn)
                tooLong = i;
        }
        if (!anyValue)
            return reject(raw, lineNumber, QStringLiteral("the line holds no values"));
        if (tooLong >= 0)
            return reject(raw, lineNumber,
                          QStringLiteral("the value of column %1 is longer than %2 characters").arg(tooLong + 1).arg(kTextColumn));
        ++m_out.linesRead;
        if (const QString wide = tooManyCells(raw, views, cells); !wide.isEmpty())
            return reject(raw, lineNumber, wide);
        // What is left past the header's columns is padding.
        if (cells.size() > m_header.headings.width())
            cells.resize(m_header.headings.width());
        while (cells.size() < m_headings.width())
            cells.append(QString());
        for (const auto &[at, heading] : m_numberColumns)
            if (isCommaNumber(cells.at(at)))
                return reject(raw, lineNumber,
                              QStringLiteral("the %1 %2 is a number written with a comma: a number takes a decimal point "
                                             "and no thousands separator")
                                  .arg(heading, cells.at(at)));
        const QString event = eventOf(cells);
        const EventKind &kind = kindOf(event);
        if (const QString refused = cutMeasure(views, cells, kind); !refused.isEmpty())
            return reject(raw, lineNumber, refused);
        // A text typed with its comma before the EVENT cell moves the event to the cell after it:
        // an event no column is of, followed by one a column is of. Judged by that event's columns
        // first, as the line's own event is then a part of the text.
        if (const QString shifted = shiftedEvent(cells, event); shifted != event && !columnsOf(event) && columnsOf(shifted)) {
            const EventKind &moved = kindOf(shifted);
            if (const QString refused = heldToColumns(views, moved.rules, moved.fields, m_width, raw).refused; !refused.isEmpty())
                return reject(raw, lineNumber, refused);
            // Its columns may hold the moved reading as well (a lame line's flag in its LESION): the
            // text typed with its comma that moved the event is named, as no event stands in its cell.
            const int eventPos = m_header.headings.position(QStringLiteral("EVENT"));
            if (const QString typed = typedBeforeEvent(raw, views, eventPos); !typed.isEmpty() && countCannotTell(views))
                return reject(raw, lineNumber, textWithCommaReason(typed));
        }
        // Refused now; noted once the line is kept. A line at its header's count, its last cell
        // filled, in a file that leaves off empty last cells, is one a comma may have lengthened.
        KindFields fields = kind.fields;
        fields.openEndedAsFile = true;
        const HeldReading twoWays = heldToColumns(views, kind.rules, fields, m_width, raw);
        if (!twoWays.refused.isEmpty())
            return reject(raw, lineNumber, twoWays.refused);
        if (const QString refused = lesionAfterTypedComma(raw, views, cells, event); !refused.isEmpty())
            return reject(raw, lineNumber, refused);

        const int datePos = at("DATE");
        const QString given = cell(cells, datePos);
        const QString dateText = ConvertNumericDate(given);
        if (datePos >= 0)
            cells[datePos] = dateText;
        const std::optional<vb::Date> date = vb::dateFromText(dateText);
        if (!date)
            return reject(raw, lineNumber, noDateReason(given));
        if (m_settings.today && std::floor(date->serial) > std::floor(m_settings.today->serial))
            return reject(raw, lineNumber, QStringLiteral("the DATE %1 is later than today").arg(given));
        const int linePos = at("LINENO");
        if (linePos >= 0)
            cells[linePos] = wholeLineNumber(cells.at(linePos));
        const QString line = sixCharacterLineNumber(cell(cells, linePos));

        static const QStringList refused = {QStringLiteral("IMPLANT"), QStringLiteral("RUN WITH BULL"),
                                            QStringLiteral("RUN WITH RAM"), QStringLiteral("FOSTER")};
        if (refused.contains(event))
            return reject(raw, lineNumber, event + QStringLiteral(" events cannot be merged"));

        Mastitis mastitis;
        QString lesion;
        if (!normalise(event, cells, mastitis, lesion))
            return reject(raw, lineNumber, QStringLiteral("the RESULT is not a pregnancy diagnosis result"));
        commonRules(event, cells);

        QString key = line + QLatin1Char('|') + vb::formatDate(*date, QStringLiteral("dd/mm/yyyy")) +
                      QLatin1Char('|') + event;
        if (event == kMastitis) {
            key = mastitisKey(key, mastitis, cells);
        } else if (event == kLame) {
            key += QLatin1Char('|') + lesion;
        } else if (event == QLatin1String("CALVED") || event == QLatin1String("LAMBED")) {
            const QString birth = key;
            key += QLatin1Char('|') + QString::number(m_births++);
            twins(birth, key, cells, event);
        }
        shareCells(cells);
        file(key, CleanLine{cells, lineNumber}, event, mastitis);
        if (!twoWays.note.isEmpty())
            m_out.notes.push_back({lineNumber, raw, twoWays.note});
    }

    // Why the line has a cell too many, or nothing when it has none. A data line may be padded past
    // the header's headings with empty cells where the header line is too (a spreadsheet pads
    // every line to the widest, and some programs end every line with a separator): FileWidth
    // tells where they are padding. A line with more cells than that, or with a value past the
    // header's headings, holds a value typed with a comma that moves every cell after it; but one
    // only ending with empty cells more is read as padded where its columns hold it (readsPadded).
    QString tooManyCells(const QString &raw, const CsvFieldViews &views, const QStringList &cells)
    {
        const qsizetype columns = m_header.fields;
        const qsizetype counted = countedFields(cells, columns, m_width);
        if (counted <= columns || readsPadded(views, counted, kindOf(eventIn(cells)).rules, kindOf(eventIn(cells)).fields, raw))
            return {};
        return QStringLiteral("the line has %1 cells, its header line %2: ").arg(counted).arg(columns) +
               commaTooMany(raw, views, cells);
    }

    // Why a lame line whose LESION is the second part of a text typed with its comma (a comment
    // "Sole ulcer, left hind" before an empty LESION) is refused; empty for any other. A LESION
    // column holds any text, as the user's own code, so the split reading holds in every column;
    // but a lesion is a code or a name the herd's list knows, and a text no list knows standing
    // where a comma and a blank cut a value in two is that value's second half. Asked only where
    // the count cannot tell (countCannotTell).
    QString lesionAfterTypedComma(const QString &raw, const CsvFieldViews &views, const QStringList &cells,
                                  const QString &event)
    {
        const int pos = m_header.headings.position(QStringLiteral("LESION"));
        if (event != kLame || pos <= 0 || pos >= views.size())
            return {};
        QString userCode;
        lesionOf(cells.at(pos), m_settings.lesions, &userCode);
        if (userCode.isEmpty())
            return {};
        const QString typed = textTypedWithCommaAt(raw, views, pos - 1);
        return typed.isEmpty() || !countCannotTell(views) ? QString() : textWithCommaReason(typed);
    }

    // The value before the EVENT cell and the cell's own, as typed with their comma, of a line whose
    // EVENT cell names no event and whose next cell does ("Hind left, mild"; a line number typed
    // 1,024): the event cell holds the value's second part, whether or not a blank follows the comma.
    static QString typedBeforeEvent(const QString &raw, const CsvFieldViews &views, int eventPos)
    {
        if (eventPos < 1 || eventPos >= views.size())
            return {};
        if (QString typed = textTypedWithCommaAt(raw, views, eventPos - 1); !typed.isEmpty())
            return typed;
        const QStringView first = views.at(eventPos - 1).trimmed(), second = views.at(eventPos).trimmed();
        if (first.isEmpty() || second.isEmpty())
            return {};
        return first.toString() + (blankAfterEverySeparator(raw) ? QStringLiteral(", ") : QStringLiteral(",")) +
               second.toString();
    }

    // Whether a line's count of cells cannot show a comma typed in a value (countTells, held to
    // its header's count: a line at it, its last cell filled, in a file that leaves off empty last
    // cells, may be one a comma lengthened).
    bool countCannotTell(const CsvFieldViews &views) const
    {
        return !countTells(views, {m_header.fields, m_header.fields, false, true}, m_width, LineCount::KindAlone);
    }

    // The columns of the event's lines, found once per event. Quarter flags are judged on every
    // line, those of an event that leaves them as read too: the column is a flag whatever the event.
    const EventKind &kindOf(const QString &event)
    {
        if (const auto found = m_kinds.find(event); found != m_kinds.end())
            return found->second;
        EventKind kind;
        for (const EventsFileColumn &column : fileColumns()) {
            const int pos = m_header.headings.position(QLatin1String(column.heading));
            if (pos < 0)
                continue;
            if (!column.events.isEmpty() && !column.events.contains(event)) {
                // Another event's column: a line of this event leaves it empty, so a value there
                // is one a number cut before it may have moved.
                kind.columns.push_back({ColumnRule::leftEmpty(pos), QLatin1String(column.heading), {}});
                continue;
            }
            if (std::optional<EventColumn> judged = columnOf(column, pos, event)) {
                judged->heading = QLatin1String(column.heading);
                kind.columns.push_back(std::move(*judged));
            }
        }
        for (const EventColumn &column : kind.columns)
            kind.rules.push_back(column.rule.named(column.heading));
        std::sort(kind.rules.begin(), kind.rules.end(), [](const ColumnRule &a, const ColumnRule &b) { return a.at() < b.at(); });
        // A line may leave off every cell after the last it must give: its DATE, LINENO and EVENT,
        // and what its event cannot do without (a PD's RESULT, a grazing policy's figures).
        qsizetype fewest = m_header.headings.position(QStringLiteral("LINENO")) + 1;
        for (const ColumnRule &rule : kind.rules)
            if (!rule.holds(QStringView()))
                fewest = std::max<qsizetype>(fewest, rule.at() + 1);
        kind.fields = {m_header.fields, fewest};
        return m_kinds.emplace(event, std::move(kind)).first->second;
    }

    // How a column at pos of the file is judged on the event's lines; nothing where it is not. A
    // grazing policy's figures: the days grazed, and the cows grazed and in milk where the file
    // has both (then each must be given), else the share grazed.
    std::optional<EventColumn> columnOf(const EventsFileColumn &column, int pos, const QString &event)
    {
        const auto number = [pos](NumberRange range, bool optional = true) {
            return EventColumn{ColumnRule::number(pos, range, false, optional), {}, {}};
        };
        const auto measure = [&](NumberRange range, bool optional = true) {
            EventColumn judged = number(range, optional);
            judged.measure = range;
            return judged;
        };
        const bool cows = m_header.headings.has(QStringLiteral("AVRNOCOWSGRAZED")) &&
                          m_header.headings.has(QStringLiteral("AVRNOCOWSINMILK"));
        switch (column.holds) {
        case EventCell::Date:
            return EventColumn{ColumnRule::check(pos, [](QStringView value) {
                                   return vb::dateFromText(ConvertNumericDate(value.toString())).has_value();
                               }),
                               {}, {}};
        case EventCell::Event:
            if (!m_settings.fileEvent.isEmpty())
                return std::nullopt;
            return EventColumn{ColumnRule::check(pos, [this, event](QStringView value) { return eventNamed(value.toString()) == event; }),
                               {}, {}};
        case EventCell::Flag:
            return EventColumn{ColumnRule::check(pos, isFlag).seldom(seldomFlag).takesAny(), {}, {}};
        case EventCell::Count: {
            EventColumn count = number(QLatin1String(column.heading) == QLatin1String("DAYS") ? kAnyDays : kAnyQuantity);
            count.rule = count.rule.takesAny();
            return count;
        }
        case EventCell::Comment:
            return EventColumn{ColumnRule::text(pos), {}, {}};
        case EventCell::Lesion:
            return EventColumn{ColumnRule::text(pos).seldom(seldomLesion), {}, {}};
        case EventCell::Severity: {
            EventColumn severity = number({0, 4, false, true});
            severity.rule = severity.rule.seldom(seldomSeverity)
                                .orWords([this](QStringView value) { return severityNamed(value, m_settings.severities); })
                                .takesAny();
            return severity;
        }
        case EventCell::Score:
            return measure(kScore);
        case EventCell::Result:
            return EventColumn{ColumnRule::check(pos, [](QStringView value) { return pdResult(value.toString()).has_value(); }),
                               {}, {}};
        case EventCell::Weight: {
            EventColumn weight = measure(kWeightKg);
            // No calf is born under 10 kg (a lamb may be): such a weight is the digits a decimal
            // comma cut off the cell before (a line number 2,5).
            if (QLatin1String(column.heading) == QLatin1String("CALFWEIGHT"))
                weight.rule = weight.rule.seldom([](QStringView value) {
                    bool ok = false;
                    const double kg = QLocale::c().toDouble(value.trimmed(), &ok);
                    return ok && kg > 0 && kg < 10;
                });
            return weight;
        }
        case EventCell::Sex:
            return EventColumn{ColumnRule::check(pos, isOffspringSex).takesAny(), {}, {}};
        case EventCell::Birth:
            // An offspring's line number is its management code: digits as a rule, any text as
            // written, so that a number typed with a thousands comma there is named.
            if (QLatin1String(column.heading).endsWith(QLatin1String("LINENO")))
                return EventColumn{ColumnRule::number(pos, {0, 1e15}, true).asWritten(), {}, {}};
            return EventColumn{ColumnRule::text(pos), {}, {}};
        case EventCell::DaysGrazed:
            return number({0, 31}, false);
        case EventCell::Cows:
            return cows ? std::optional(number({0, 1e9}, false)) : std::nullopt;
        case EventCell::Percent:
            return cows ? std::nullopt : std::optional(measure(kPercent, false));
        }
        return std::nullopt;
    }

    // Why a measure of the line, read as its commas split it, is out of its range where a number a
    // decimal comma cut there explains it ("SCORE is not a number from 0 to 10: 1,25 reads as a
    // number cut at a decimal comma"): the line is rejected here, naming the number as typed.
    // Empty otherwise: a measure out of its range with no cut before it is rejected by the reading.
    static QString cutMeasure(const CsvFieldViews &views, const QStringList &cells, const EventKind &kind)
    {
        for (const EventColumn &column : kind.columns) {
            const QString &value = cells.at(column.rule.at());
            if (!column.measure || column.rule.holds(value) || !isNumber(value))
                continue;
            const QString reason = outOfRange(column.heading, *column.measure);
            if (const QString named = withCutBefore(reason, views, kind.rules, column.rule.at()); named != reason)
                return named;
        }
        return {};
    }

    // What the comma too many is: a number cut at a decimal comma, held to the columns of the line's
    // event (or, where the cut came before the EVENT cell, of the event in the cell after it); else
    // the one text written with a comma and a blank, as typed.
    QString commaTooMany(const QString &raw, const CsvFieldViews &views, const QStringList &cells)
    {
        if (const QString cut = numberCut(views, cells, false); !cut.isEmpty())
            return cut;
        // As typed, or quoted apart by a save that quotes every cell ("Moderate"," clots").
        const std::vector<TypedText> texts = textsTypedWithComma(raw, views);
        if (texts.size() == 1)
            return textWithCommaReason(texts.front().typed);
        // Or typed with no blank after its comma, judged by the columns of the line's event.
        if (const QString bare = textTypedBare(raw, views, kindOf(eventIn(cells)).rules); texts.empty() && !bare.isEmpty())
            return textWithCommaReason(bare);
        if (const QString cut = numberCut(views, cells, true); !cut.isEmpty())
            return cut;
        return QStringLiteral("a value holding a comma and not in double quotes moves every cell after it");
    }

    // The numbers a decimal comma may have cut in a line of a cell too many (cutNumberNote), held to
    // the columns of the line's event (or, where the cut came before the EVENT cell, of the event
    // in the cell after it); empty where none reads the line at its header's count. zeros: a join
    // whose fraction is zeros alone too (a severity 1 then a flag 0), asked after a text typed
    // with its comma, which such a join would hide.
    QString numberCut(const CsvFieldViews &views, const QStringList &cells, bool zeros)
    {
        const QString event = eventIn(cells);
        QString cut = cutNumberNote(views, kindOf(event).rules, kindOf(event).fields, zeros);
        if (const QString shifted = shiftedEvent(cells, event); cut.isEmpty() && shifted != event)
            cut = cutNumberNote(views, kindOf(shifted).rules, kindOf(shifted).fields, zeros);
        return cut;
    }

    // Whether a column of the file's layout is of the event's lines alone (a severity of a mastitis).
    static bool columnsOf(const QString &event)
    {
        const std::vector<EventsFileColumn> &columns = fileColumns();
        return std::any_of(columns.begin(), columns.end(), [&](const EventsFileColumn &column) { return column.events.contains(event); });
    }

    // The event a line names in the cell after its EVENT cell, which a number cut before the EVENT
    // cell moves it to; the line's own event where the file names one event for every line or has no
    // EVENT column.
    QString shiftedEvent(const QStringList &cells, const QString &event)
    {
        const int pos = at("EVENT");
        return pos < 0 || !m_settings.fileEvent.isEmpty() ? event : eventNamed(cells.value(pos + 1));
    }

    // Two birth lines of one dam and day are twins: each line stays, but their births are one,
    // which the checks keep once; the note says where the second went. The Merge takes in only
    // animals that have calved, so neither line's calf or lamb is stored.
    void twins(const QString &birth, const QString &key, const QStringList &cells, const QString &event)
    {
        const auto first = m_firstBirths.constFind(birth);
        if (first == m_firstBirths.constEnd()) {
            m_firstBirths.insert(birth, key);
            return;
        }
        const CleanLine *filed = m_out.lines.find(*first);
        if (!filed)
            return;
        m_out.amalgamated << FormatEventLineText(cells, m_headings, m_settings.severities, m_settings.lesions) +
                                 QStringLiteral(" amalgamated into ") +
                                 FormatEventLineText(filed->cells, m_headings, m_settings.severities, m_settings.lesions) +
                                 (event == QLatin1String("CALVED") ? QStringLiteral(" (twins: one calving; no calf is stored)")
                                                                   : QStringLiteral(" (twins: one lambing; no lamb is stored)"));
    }

    // A large file's lines are held until read: their cells, mostly dates, events and scores met
    // on many lines, share one copy of each text, in a list that ends at the last cell given (the
    // columns after it, most of a line's, are blank: readers take a missing cell for a blank one).
    void shareCells(QStringList &cells)
    {
        for (QString &cell : cells) {
            if (cell.isEmpty())
                continue;
            const auto held = m_cellTexts.constFind(cell);
            if (held == m_cellTexts.constEnd())
                m_cellTexts.insert(cell);
            else
                cell = *held;
        }
        dropTrailingBlanks(cells);
    }
    static void dropTrailingBlanks(QStringList &cells)
    {
        while (!cells.isEmpty() && cells.constLast().isEmpty())
            cells.removeLast();
        cells.squeeze();
    }

    // The event of the line, its EVENT cell written as the built-in check's name where it gives a
    // leg-abrasion alias.
    QString eventOf(QStringList &cells)
    {
        const int pos = at("EVENT");
        if (m_settings.fileEvent.isEmpty() && pos >= 0)
            if (const QString *alias = aliasOf(cells.at(pos).trimmed().toUpper()))
                cells[pos] = *alias;
        return eventIn(cells);
    }

    // The event of a line's cells: the file's, or the one its EVENT cell names.
    QString eventIn(const QStringList &cells)
    {
        if (!m_settings.fileEvent.isEmpty())
            return m_settings.fileEvent;
        const int pos = at("EVENT");
        return pos < 0 ? QString() : eventNamed(cells.value(pos));
    }

    // The event an EVENT cell names, upper-cased: of an alias, the name it stands for.
    QString eventNamed(const QString &cell)
    {
        const QString named = cell.trimmed().toUpper();
        const QString *alias = aliasOf(named);
        return alias ? alias->trimmed().toUpper() : named;
    }

    // The name an upper-cased event name stands for: a leg-abrasion alias stands for the built-in
    // check's description, asked for once per file; nothing for any other name.
    const QString *aliasOf(const QString &named)
    {
        if (const QString *alias = m_aliases.find(named))
            return alias;
        if (named != QLatin1String("LEG ABRASIONS") && named != QLatin1String("LEG ABRASION/LESION CHECK"))
            return nullptr;
        m_aliases.add(named, m_settings.legAbrasionName ? m_settings.legAbrasionName() : QString());
        return m_aliases.find(named);
    }

    struct Mastitis {
        int subClinical = 0;
        int severity = 0;
    };

    // False when the line must be rejected.
    bool normalise(const QString &event, QStringList &cells, Mastitis &mastitis, QString &lesion)
    {
        if (event == kMastitis) {
            if (const int pos = at("SUB-CLINICAL"); pos >= 0) {
                const QString value = cells.at(pos);
                if (const auto number = numberOf(value))
                    mastitis.subClinical = *number != 0 ? 1 : 0;
                else
                    mastitis.subClinical = isYes(value.toUpper()) ? 1 : 0;
                cells[pos] = QString::number(mastitis.subClinical);
            }
            if (const int pos = at("SEVERITY"); pos >= 0 && mastitis.subClinical == 0) {
                cells[pos] = severityOf(cells.at(pos), m_settings.severities);
                mastitis.severity = cells.at(pos).toInt();
            }
        } else if (event == kLame) {
            lesion = QStringLiteral("0");
            if (const int pos = at("LESION"); pos >= 0) {
                QString userCode;
                lesion = lesionOf(cells.at(pos), m_settings.lesions, &userCode);
                if (!userCode.isEmpty() && at("USERCODE") >= 0)
                    cells[at("USERCODE")] = userCode;
                cells[pos] = lesion;
            }
        } else if (event == kMobility || event == kCondition || event == kCleanliness || event == kLegCheck) {
            if (const int pos = at("SCORE"); pos >= 0)
                cells[pos] = scoreOf(cells.at(pos), event == kLegCheck);
        } else if (event == kPD) {
            if (const int pos = at("RESULT"); pos >= 0)
                return normalisePD(cells, pos);
        }
        return true;
    }

    bool normalisePD(QStringList &cells, int pos)
    {
        std::optional<QString> result = pdResult(cells.at(pos));
        if (!result)
            return false;
        if (isNumber(cells.at(pos))) {
            cells[pos] = *result;
            return true;
        }
        if (*result == QLatin1String("+") && cell(cells, at("COMMENT")).toUpper().contains(QLatin1String("TWIN")))
            result = QStringLiteral("T");
        if (const int days = at("DAYS"); days >= 0 && (*result == QLatin1String("-") || *result == QLatin1String("?")))
            cells[days] = QStringLiteral("0");
        cells[pos] = *result;
        return true;
    }

    void commonRules(const QString &event, QStringList &cells) const
    {
        if (event != kMobility && event != kCondition && event != kGrazing) {
            for (const QString &quarter : kQuarters) {
                const int pos = m_headings.position(quarter);
                if (pos < 0)
                    continue;
                const QString value = cells.at(pos);
                const auto number = numberOf(value);
                cells[pos] = (number ? *number != 0 : isYes(value.toUpper())) ? QStringLiteral("1") : QStringLiteral("0");
            }
        }
        if (const int pos = at("COMMENT"); pos >= 0 && !cells.at(pos).isEmpty())
            cells[pos] = QLatin1Char(' ') + cells.at(pos) + QLatin1Char(' ');
        for (const char *quantity : {"QTY", "QUANTITY"})
            if (const int pos = at(quantity); pos >= 0 && !isNumber(cells.at(pos)))
                cells[pos] = QStringLiteral("1");
        if (const int pos = at("DAYS"); pos >= 0 && !isNumber(cells.at(pos)))
            cells[pos] = event == kPD ? QStringLiteral("0") : QStringLiteral("1");
    }

    // Whether the filed line's quarters include every quarter of the new one.
    bool covers(const QStringList &filed, const QStringList &fresh) const
    {
        for (const QString &quarter : kQuarters) {
            const int pos = m_headings.position(quarter);
            if (pos >= 0 && quarterValue(filed, pos) < quarterValue(fresh, pos))
                return false;
        }
        return true;
    }

    // A case of unknown severity joins the most severe case filed for the animal, day and flag
    // whose quarters include its own; a case of known severity an unknown-severity one.
    QString mastitisKey(const QString &base, const Mastitis &mastitis, const QStringList &cells) const
    {
        const QString stem = base + QLatin1Char('|') + QString::number(mastitis.subClinical) + QLatin1Char('|');
        const auto coveringAt = [&](int v) {
            const CleanLine *filed = m_out.lines.find(stem + QString::number(v));
            return filed && covers(filed->cells, cells);
        };
        if (mastitis.severity != 0) {
            if (m_out.lines.exists(stem + QString::number(mastitis.severity)))
                return stem + QString::number(mastitis.severity);
            return stem + (coveringAt(0) ? QStringLiteral("0") : QString::number(mastitis.severity));
        }
        for (int v = 4; v >= 1; --v)
            if (coveringAt(v))
                return stem + QString::number(v);
        return stem + QStringLiteral("0");
    }

    void file(const QString &key, CleanLine fresh, const QString &event, const Mastitis &mastitis)
    {
        CleanLine *filed = m_out.lines.find(key);
        if (!filed) {
            m_out.lines.add(key, std::move(fresh));
            return;
        }
        namedLine(m_settings.account, fresh.lineNumber); // merged into the line filed first, and noted
        m_out.amalgamated << FormatEventLineText(fresh.cells, m_headings, m_settings.severities, m_settings.lesions) +
                                 QStringLiteral(" amalgamated into ") +
                                 FormatEventLineText(filed->cells, m_headings, m_settings.severities,
                                                     m_settings.lesions);
        QStringList &merged = filed->cells;
        for (QStringList *cells : {&merged, &fresh.cells})
            while (cells->size() < m_headings.width())
                cells->append(QString());
        QString refileAs;
        const bool scored = event == kMobility || event == kCondition;
        if (const int pos = at("SEVERITY"); event == kMastitis && mastitis.subClinical == 0 && pos >= 0) {
            if (numberOf(merged.at(pos)).value_or(0) == 0) {
                merged[pos] = fresh.cells.at(pos);
                refileAs = key.section(QLatin1Char('|'), 0, -2) + QLatin1Char('|') + QString::number(mastitis.severity);
            }
        }
        if (const int pos = at("SCORE"); scored && pos >= 0 &&
                                         numberOf(merged.at(pos)).value_or(0) < numberOf(fresh.cells.at(pos)).value_or(0))
            merged[pos] = fresh.cells.at(pos);
        if (!scored) {
            for (const QString &quarter : kQuarters) {
                const int pos = m_headings.position(quarter);
                if (pos >= 0 && quarterValue(fresh.cells, pos) > quarterValue(merged, pos))
                    merged[pos] = fresh.cells.at(pos);
            }
        }
        if (const int pos = at("COMMENT"); pos >= 0) {
            const QString comment = fresh.cells.at(pos);
            if (!comment.isEmpty() && !merged.at(pos).contains(comment))
                merged[pos] = QLatin1Char(' ') + merged.at(pos).trimmed() + comment;
        }
        dropTrailingBlanks(merged);
        if (!refileAs.isEmpty()) {
            CleanLine moved = std::move(*filed);
            m_out.lines.remove(key);
            m_out.lines.add(refileAs, std::move(moved));
        }
    }

    const EventsCsvHeader &m_header;
    EventHeadings &m_headings;
    const CleaningSettings &m_settings;
    CleanedEvents m_out;
    vb::Dictionary<QString> m_aliases;
    int m_births = 0;
    QHash<QString, QString> m_firstBirths; // a birth's dam, day and event -> the key of its first line
    QSet<QString> m_cellTexts;
    FileWidth m_width;
    std::map<QString, EventKind> m_kinds; // by event; a kind found stays where it is
    std::vector<std::pair<int, QString>> m_numberColumns; // the header's columns read as numbers
};

} // namespace

void EventHeadings::add(const QString &heading, int position)
{
    if (m_index.contains(heading))
        vb::raiseStandard(vb::err::DuplicateKey);
    m_index.insert(heading, position);
    m_literals.clear();
    m_names.append(heading);
    m_positions.append(position);
    m_width = std::max(m_width, position + 1);
}

void EventHeadings::coverColumns(int count) { m_width = std::max(m_width, count); }

int EventHeadings::position(const QString &heading) const { return m_index.value(heading, -1); }

int EventHeadings::position(const char *literal) const
{
    static const bool foundOnce = dao::shortcutOn("heading-found-once");
    if (!foundOnce)
        return position(QLatin1String(literal));
    for (const auto &[known, position] : m_literals)
        if (known == literal)
            return position;
    const int position = this->position(QLatin1String(literal));
    m_literals.emplace_back(literal, position);
    return position;
}

namespace {

// Of the first line that would be the header if its fields were cut at semicolons or tabs, what
// it holds: ": line 1 names them, but ...". The file's cells are cut at commas only, so such a
// file is refused, not read another way. Nothing when no line would be.
QString headerLookalike(const DecodedLines &lines)
{
    const struct {
        QChar separator;
        const char *found;
    } separators[] = {{u';', "its fields are separated by ';' (not by commas)"},
                      {u'\t', "its fields are separated by tabs (not by commas)"}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (isOverlong(line))
            continue;
        for (const auto &way : separators) {
            QStringList cells = line.split(way.separator);
            for (QString &cell : cells) {
                cell = cell.trimmed();
                if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
                    cell = cell.sliced(1, cell.size() - 2).trimmed();
                cell = cell.toUpper();
            }
            if (!cells.contains(QLatin1String("DATE")) || !cells.contains(QLatin1String("LINENO")))
                continue;
            return QStringLiteral(": line %1 names them, but %2. Save the file again with its fields separated by commas")
                .arg(i + 1)
                .arg(QLatin1String(way.found));
        }
    }
    return {};
}

} // namespace

DecodedLines EventsCsvReader::lines(QByteArray bytes) { return DecodedLines(std::move(bytes), DecodedLines::kWhole); }

std::optional<EventsCsvHeader> EventsCsvReader::findHeader(const DecodedLines &lines, QString &problem)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        // No header is that long: the line is never split.
        if (isOverlong(line))
            continue;
        QString broken;
        std::optional<QStringList> split = cells(line, broken);
        if (!split)
            continue;
        QStringList &names = *split;
        for (QString &name : names)
            name = name.trimmed().toUpper();
        if (!names.contains(QLatin1String("DATE")) || !names.contains(QLatin1String("LINENO")))
            continue;
        EventsCsvHeader header;
        header.linesBefore = static_cast<int>(i + 1);
        for (qsizetype c = 0; c < names.size(); ++c) {
            if (!names.at(c).isEmpty())
                header.fields = static_cast<int>(c + 1);
            // USERCODE is the cleaning's own column: the file's is carried through unread.
            if (names.at(c).isEmpty() || names.at(c) == QLatin1String("USERCODE"))
                continue;
            if (header.headings.has(names.at(c))) {
                problem = QStringLiteral("The heading '%1' appears twice.").arg(names.at(c));
                return std::nullopt;
            }
            header.headings.add(names.at(c), static_cast<int>(c));
        }
        // Every column the file has counts, so the columns the cleaning adds come after them all.
        header.headings.coverColumns(static_cast<int>(names.size()));
        return header;
    }
    problem = QStringLiteral("No header line naming DATE and LINENO was found") + headerLookalike(lines) +
              QLatin1Char('.');
    return std::nullopt;
}

bool EventsCsvReader::cutCells(QStringView line, CsvFieldViews &cells, QString &problem)
{
    return cells.split(line, problem, StrayQuotes::AsWritten);
}

std::optional<QStringList> EventsCsvReader::cells(QStringView line, QString &problem)
{
    CsvFieldViews fields;
    if (!cutCells(line, fields, problem))
        return std::nullopt;
    return fields.toList();
}

FileWidth EventsCsvReader::width(const DecodedLines &lines, const EventsCsvHeader &header, CutInLine cutIn)
{
    // Cut as the cleaning cuts them, to tell whether the file leaves off empty last cells.
    const auto fieldsOf = [](QStringView line) -> std::optional<qsizetype> {
        CsvFieldViews cut;
        QString broken;
        return cutCells(line, cut, broken) ? std::optional<qsizetype>(cut.size()) : std::nullopt;
    };
    return FileWidth::belowHeading(lines, header.linesBefore - 1, header.fields, std::move(cutIn), fieldsOf);
}

CleanedEvents EventsCsvReader::clean(const DecodedLines &lines, const EventsCsvHeader &header, EventHeadings &headings,
                                     const CleaningSettings &settings)
{
    return Cleaner(header, headings, settings).run(lines);
}

bool IsMonthFirstDate(const QString &cell)
{
    // Nearly every cell is a day-first date whose second number is a month: told without a match.
    qsizetype i = 0;
    while (i < cell.size() && cell.at(i).isSpace())
        ++i;
    while (i < cell.size() && cell.at(i).isDigit())
        ++i;
    if (i < cell.size()) {
        int second = 0;
        qsizetype digits = 0;
        for (++i; i < cell.size() && cell.at(i).isDigit() && digits < 3; ++i, ++digits)
            second = second * 10 + cell.at(i).digitValue();
        if (digits == 0 || second <= 12)
            return false;
    }
    const auto numeric = numericDate(cell);
    return numeric && !numeric->dayFirst() && numeric->monthFirst() && !vb::dateFromText(cell);
}

QString ConvertNumericDate(const QString &text)
{
    if (vb::dateFromText(text))
        return text;
    if (!isNumber(text))
        return QString();
    if (text.size() == 7)
        return text.left(1) + QLatin1Char('/') + text.mid(1, 2) + QLatin1Char('/') + text.mid(3);
    if (text.size() == 8)
        return text.left(2) + QLatin1Char('/') + text.mid(2, 2) + QLatin1Char('/') + text.mid(4);
    return QString();
}

} // namespace import::readers
