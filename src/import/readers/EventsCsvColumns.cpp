// The columns of an events file the import knows, and the rules each event's lines are held to
// there; the event a line names.
#include "import/readers/EventsCsvCleaner.h"
#include "import/readers/EventsCsvValues.h"

#include "vb/Conversions.h"

#include <QLocale>
#include <algorithm>

namespace import::readers {

namespace eventscsv {

namespace {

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

} // namespace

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

bool readAsNumber(EventCell holds)
{
    return holds != EventCell::Date && holds != EventCell::Event && holds != EventCell::Comment && holds != EventCell::Birth;
}

const EventKind &Cleaner::kindOf(const QString &event)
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
    kind.fields = {m_header.fields, fewest, false, true};
    return m_kinds.emplace(event, std::move(kind)).first->second;
}

std::optional<EventColumn> Cleaner::columnOf(const EventsFileColumn &column, int pos, const QString &event)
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
    case EventCell::Score: {
        // Read as a number, any text as 0: a score "x" is read, never refused.
        EventColumn score = measure(kScore);
        score.rule = score.rule.takesAny();
        return score;
    }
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

QString Cleaner::eventOf(QStringList &cells)
{
    const int pos = at("EVENT");
    if (m_settings.fileEvent.isEmpty() && pos >= 0)
        if (const QString *alias = aliasOf(cells.at(pos).trimmed().toUpper()))
            cells[pos] = *alias;
    return eventIn(cells);
}

QString Cleaner::eventIn(const QStringList &cells)
{
    if (!m_settings.fileEvent.isEmpty())
        return m_settings.fileEvent;
    const int pos = at("EVENT");
    return pos < 0 ? QString() : eventNamed(cells.value(pos));
}

QString Cleaner::eventNamed(const QString &cell)
{
    const QString named = cell.trimmed().toUpper();
    const QString *alias = aliasOf(named);
    return alias ? alias->trimmed().toUpper() : named;
}

const QString *Cleaner::aliasOf(const QString &named)
{
    if (const QString *alias = m_aliases.find(named))
        return alias;
    if (named != QLatin1String("LEG ABRASIONS") && named != QLatin1String("LEG ABRASION/LESION CHECK"))
        return nullptr;
    m_aliases.add(named, m_settings.legAbrasionName ? m_settings.legAbrasionName() : QString());
    return m_aliases.find(named);
}

} // namespace eventscsv

} // namespace import::readers
