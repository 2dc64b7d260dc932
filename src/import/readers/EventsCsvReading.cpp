// The cleaned lines of an events file read into import animals, events, births and grazing
// policies (docs/formats/events-csv.md); the report text of a line; the sex of an offspring.
#include "import/readers/EventsCsvReader.h"
#include "import/readers/EventsCsvValues.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/HerdDates.h"

#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QHash>
#include <QStringBuilder>
#include <limits>
#include <type_traits>
#include <vector>

namespace import::readers {

// Gives a finite number or nothing, so the callers below never have to test for an infinite value
// or a NaN.
std::optional<double> numberOf(const QString &cell)
{
    // A comma is no decimal point here, and no thousands separator either: "2,75" and "1,250" are
    // no numbers (the cleaning rejects such a cell where a number is read).
    if (cell.contains(QLatin1Char(',')))
        return std::nullopt;
    const std::optional<double> number = vb::numberFromText(cell);
    // A NaN fails both limit tests in longOf and both comparisons of a range, so it would slip
    // through them as a good value; it is stopped here.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Rounds before it tests the limits: 2.5 gives 2, 3.5 gives 4, and 2147483648 gives nothing rather
// than a wrapped value.
std::optional<std::int32_t> longOf(const QString &cell)
{
    const std::optional<double> number = numberOf(cell);
    if (!number)
        return std::nullopt;
    const double whole = std::nearbyint(*number); // halves to even, as the language rounds
    // Both limits are exact as doubles, so the test has no rounding error of its own, and the cast
    // after it cannot overflow.
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

// Zero stands for a cell that is no number, for one beyond 1e15 either way and for a real zero, so
// a caller cannot tell these apart. Up to 1e15 a double still holds every whole number exactly,
// and the cast fits.
std::int64_t wholeOrZero(const QString &cell)
{
    const std::optional<double> number = numberOf(cell);
    if (!number || std::fabs(*number) > 1e15)
        return 0;
    return static_cast<std::int64_t>(std::nearbyint(*number));
}

// The common form under which line numbers of the file and of the herd are matched: 123 becomes
// 000123. A longer one keeps its last six characters, so 1234567 and 234567 meet under one key,
// and an empty one becomes 000000.
QString sixCharacterLineNumber(const QString &lineNo) { return (QStringLiteral("000000") + lineNo).right(6); }

// Writes a column for each heading in the order of the headings. COMMENT and USERCODE leave an
// empty column in their own place, and the comment's text follows after the last heading, so a
// file with COMMENT gets one column more than it has headings.
QString FormatEventLineText(const QStringList &cells, const EventHeadings &headings, const EventCodes &severities,
                            const EventCodes &lesions)
{
    const auto pad = [](const QString &text, int width, bool cut = false) {
        return vey::PublicFunctions::PadString(text, width, QStringLiteral(" "), cut);
    };
    const auto described = [](const EventCodes &codes, const QString &code) -> std::optional<QString> {
        for (const EventCode &entry : codes)
            if (entry.code == code)
                return entry.description.trimmed();
        return std::nullopt;
    };
    static const QHash<QString, QString> quarters = {{QStringLiteral("FRLEFT"), QStringLiteral("FL")},
                                                     {QStringLiteral("FRRIGHT"), QStringLiteral("FR")},
                                                     {QStringLiteral("BKLEFT"), QStringLiteral("BL")},
                                                     {QStringLiteral("BKRIGHT"), QStringLiteral("BR")}};
    QStringList columns;
    QString comment;
    for (qsizetype i = 0; i < headings.names().size(); ++i) {
        const QString &heading = headings.names().at(i);
        // A cleaned line ends at its last given cell, so a position past its end is normal and
        // reads as an empty text.
        const QString field = cells.value(headings.positionAt(i));
        QString column;
        if (heading == QLatin1String("DATE")) {
            column = field;
        } else if (heading == QLatin1String("EVENT")) {
            column = pad(field, 20);
        } else if (heading == QLatin1String("LINENO") || heading == QLatin1String("SCORE")) {
            column = pad(field, 8, true);
        } else if (heading == QLatin1String("COMMENT")) {
            comment = pad(field, 20);
        } else if (heading == QLatin1String("SUB-CLINICAL")) {
            // Any number but zero means sub-clinical. A cell that is no number leaves the column
            // empty instead of calling the case clinical.
            if (const auto number = numberOf(field))
                column = *number != 0 ? QStringLiteral("SUB-CLINICAL") : QStringLiteral("CLINICAL");
        } else if (heading == QLatin1String("SEVERITY")) {
            // A code that is not in the severity list is shown as it stands in the cell.
            column = pad(described(severities, field).value_or(field), 7);
        } else if (heading == QLatin1String("LESION")) {
            const int userCode = headings.position(QStringLiteral("USERCODE"));
            // A lesion the list does not know is shown by the line's user code when the headings
            // have USERCODE, even if that cell is blank; the raw lesion code shows only without
            // that column.
            column = pad(described(lesions, field).value_or(userCode >= 0 ? cells.value(userCode) : field), 20);
        } else if (quarters.contains(heading)) {
            // A zero gives two spaces, as wide as the two letters of a quarter, so the columns
            // after it stay in line.
            if (const auto number = numberOf(field))
                column = *number != 0 ? quarters.value(heading) : QStringLiteral("  ");
        } else if (heading != QLatin1String("USERCODE")) {
            column = pad(field, 15);
        }
        columns << column;
    }
    if (headings.has(QStringLiteral("COMMENT")))
        columns << comment;
    return columns.join(QLatin1Char(','));
}

// Tries the cell as a number first, then as a letter, then as a code of the species, and falls
// back to female. For enterprise B1 the cell M gives B; for S1 the cell 1 gives L. An enterprise
// of another species gets an empty text for both male and female.
QString ConvertOffspringSex(const QString &sex, const QString &enterprise,
                            const std::function<bool(const QString &, const QString &)> &sexValid)
{
    const QString species = enterprise.left(1);
    const QString male = species == QLatin1String("B") ? QStringLiteral("B")
                         : species == QLatin1String("S") ? QStringLiteral("M")
                                                         : QString();
    const QString female = species == QLatin1String("B") ? QStringLiteral("H")
                           : species == QLatin1String("S") ? QStringLiteral("L")
                                                           : QString();
    if (const auto number = numberOf(sex)) {
        const double whole = std::nearbyint(*number);
        // After rounding, 0 and 3 are male and 2 is X; every other number, 1 as well as 99, ends
        // as female.
        if (whole == 0 || whole == 3)
            return male;
        if (whole == 2)
            return QStringLiteral("X");
        return female;
    }
    const QString upper = sex.trimmed().toUpper();
    if (upper == QLatin1String("M"))
        return male;
    if (upper == QLatin1String("F"))
        return female;
    if (upper == QLatin1String("X"))
        return sex;
    // Without the test for a function, calling an empty one would throw std::bad_function_call,
    // which the reading loop does not catch, and the whole read would end there.
    if (sexValid && sexValid(enterprise, sex))
        return sex;
    return female;
}

namespace {

// Goes after the line's own text in the reject, while the reason is kept apart from it.
const QString kGrazingMessage =
    QStringLiteral(" # Grazing Policy records can only be created for Bovine, Dairy Enterprises.");

// A line the reader cannot use: its reason, and the text the report shows.
struct LineRefused {
    QString reason;
    QString suffix;
};

// Holds the state of one read: the cells of the current line, the counters and the lookups that
// grow from line to line. It keeps references to the headings, the target and the rejects, so
// these must outlive it, and a new read needs a new Reader to start with empty lookups.
class Reader {
public:
    Reader(const EventHeadings &headings, const EventsTarget &target, ReaderRejects &rejects)
        : m_headings(headings), m_target(target), m_rejects(rejects)
    {
    }

    // The lines are const, or each line's cells go once read.
    template <class Lines>
    bool run(Lines &lines)
    {
        qsizetype done = 0;
        const qsizetype total = countOf(lines);
        makeRoom(lines);
        for (auto &entry : lines) {
            // The first call says 0 and the next ones 200, 400 and so on, each the count of lines
            // already finished. A file of 450 lines gets no call after 400, so the receiver must
            // not wait for one with done equal to total.
            if (m_target.progress && done++ % kEventsProgressEvery == 0)
                m_target.progress(done - 1, total);
            const CleanLine &line = lineOf(entry);
            try {
                readLine(line);
                // Reached when readLine threw nothing, so a line is accounted for as either kept
                // or named, not both.
                keptLine(m_target.account, line.lineNumber);
            } catch (const LineRefused &refused) {
                m_rejects.push_back({line.lineNumber, lineText(line) + refused.suffix, refused.reason});
                namedLine(m_target.account, line.lineNumber);
            } catch (const vb::VbError &error) {
                // An error raised by the language or herd calls costs its line and no more. An
                // exception of any other type leaves this loop and ends the read.
                m_rejects.push_back({line.lineNumber, lineText(line), error.description()});
                namedLine(m_target.account, line.lineNumber);
            }
            // Comes last because both reject branches still build the report text from these
            // cells. For const lines the branch is not compiled at all, and the caller's lines
            // stay whole.
            if constexpr (!std::is_const_v<Lines>)
                entry.cells = QStringList();
        }
        return m_birthsFound;
    }

private:
    // Each line becomes an animal of its own, and a birth's line one more: room for them all at
    // once, instead of a collection of a large file's animals that doubles its way there (and
    // holds both sizes at its last step).
    template <class Lines>
    void makeRoom(const Lines &lines)
    {
        // A file of births needs two places for each line whatever its cells say; otherwise the
        // EVENT cell decides line by line.
        const bool fileOfBirths = m_target.fileEvent == QLatin1String("CALVED") || m_target.fileEvent == QLatin1String("LAMBED");
        const int eventAt = at("EVENT");
        std::size_t animals = 0;
        for (const auto &entry : lines) {
            ++animals;
            const CleanLine &line = lineOf(entry);
            const QString named = eventAt < 0 ? QString() : line.cells.value(eventAt);
            if (fileOfBirths || named.compare(QLatin1String("CALVED"), Qt::CaseInsensitive) == 0 ||
                named.compare(QLatin1String("LAMBED"), Qt::CaseInsensitive) == 0)
                ++animals;
        }
        // An upper estimate on top of the animals already there: 1000 lines with 300 births ask
        // for 1300 places. Refused lines, grazing lines and young already known leave some of them
        // unused.
        m_target.importAnimals.reserve(static_cast<std::size_t>(m_target.importAnimals.count()) + animals);
    }

    // The cleaned line's text with every column: a cleaned line keeps no blank cells after its
    // last given one. A cell holding a comma is written in quotes, as the file gave it, so that
    // the text's commas are its cell breaks.
    QString lineText(const CleanLine &line) const
    {
        QStringList cells = line.cells;
        while (cells.size() < m_headings.width())
            cells.append(QString());
        // The inner quotes are doubled, so left, "hind" is written as "left, ""hind""". A cell
        // with quotes but no comma stays as it is, since quotes there are ordinary characters to
        // the cutting.
        for (QString &cell : cells)
            if (cell.contains(QLatin1Char(',')))
                cell = QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        return cells.join(QLatin1Char(','));
    }

    // These overloads let the one loop in run serve both the dictionary of the const read and the
    // plain list of the read that gives its cells up.
    static const CleanLine &lineOf(const vb::Dictionary<CleanLine>::Entry &entry) { return entry.item; }
    static const CleanLine &lineOf(const CleanLine &line) { return line; }
    static qsizetype countOf(const vb::Dictionary<CleanLine> &lines) { return lines.count(); }
    static qsizetype countOf(const std::vector<CleanLine> &lines) { return static_cast<qsizetype>(lines.size()); }

    // The position is remembered by the address of the text, so the heading must be a string
    // literal; a buffer reused for another heading could get the wrong column.
    int at(const char *heading) const { return m_headings.position(heading); }
    bool has(const char *heading) const { return at(heading) >= 0; }
    // A missing column and a blank cell both read as an empty text. Where the difference matters
    // the caller asks has first, as usageOf does before it demands a number.
    QString cell(const char *heading) const
    {
        const int pos = at(heading);
        return pos < 0 ? QString() : m_cells->value(pos);
    }
    [[noreturn]] static void refuse(const QString &reason, const QString &suffix = {}) { throw LineRefused{reason, suffix}; }
    std::int32_t longCell(const char *heading) const
    {
        const auto value = longOf(cell(heading));
        if (!value)
            refuse(QStringLiteral("%1 is not a whole number that fits").arg(QLatin1String(heading)));
        return *value;
    }
    double numberCell(const char *heading) const
    {
        const auto value = numberOf(cell(heading));
        if (!value)
            refuse(QStringLiteral("%1 is not a number").arg(QLatin1String(heading)));
        return *value;
    }
    // A number the cell must hold within what it can mean; not given: nothing.
    std::optional<double> rangedCell(const char *heading, const NumberRange &range) const
    {
        // A text that is no number comes back as nothing and is not refused here. A caller that
        // needs the value must check that itself before it uses the result.
        const auto value = numberOf(cell(heading));
        if (value && !range.holds(*value))
            refuse(outOfRange(QLatin1String(heading), range));
        return value;
    }

    // Finds the event and the date first, then takes and checks all values, and only then files
    // anything. A new check that can refuse a line belongs before lineAnimal, or the refused line
    // would leave an animal behind.
    void readLine(const CleanLine &line)
    {
        m_cells = &line.cells;
        std::int32_t item = 0;
        bool grazing = false;
        QString event;
        // An event given for the whole file wins, and the EVENT column is then not looked at.
        if (m_target.fileEventItem > 0 || m_target.fileIsGrazing) {
            item = m_target.fileEventItem;
            grazing = m_target.fileIsGrazing;
            event = m_target.fileEvent;
        } else {
            const QString named = cell("EVENT").toUpper();
            if (named == QLatin1String("GRAZING POLICY")) {
                grazing = true;
                event = named;
            } else if (!named.isEmpty() && m_target.items.Exists(named)) {
                const veyanimals::CDeadstock &found = m_target.items.Item(named);
                item = found.DSIDNo;
                // The event is named by the stock item's description, not by the cell, and it is
                // this trimmed, upper-cased name that the comparisons with CALVED, MASTITIS and
                // the others see.
                event = found.DSDesc.trimmed().toUpper();
            }
        }
        // A grazing policy has no stock item, so it is let through with item 0. An empty or
        // unknown event also still has 0 here and is refused.
        if (!grazing && item <= 0)
            refuse(QStringLiteral("the event is not a stock item of the herd"));
        const std::optional<vb::Date> date = vb::dateFromText(ConvertNumericDate(cell("DATE")));
        if (!date)
            refuse(QStringLiteral("the DATE is not a date"));
        if (grazing)
            return grazingPolicy(*date);
        const Usage usage = usageOf(item, event);
        const bool birth = event == QLatin1String("CALVED") || event == QLatin1String("LAMBED");
        const bool lamb = event == QLatin1String("LAMBED");
        std::optional<double> birthWeight;
        if (birth) {
            // The young animal's weighing is filed under this item after the cow's event has gone
            // in, so its absence must be found now.
            if (!m_target.items.Exists(QStringLiteral("WEIGHED")))
                refuse(QStringLiteral("the herd has no weighing item for the birth weight"));
            birthWeight = rangedCell(lamb ? "LAMBWEIGHT" : "CALFWEIGHT", kWeightKg);
        }
        // The last check before filing, because it also remembers the date: a line refused after
        // it would still count as a calving against later lines. Lambings are not checked this
        // way.
        if (birth && !lamb)
            possibleCalving(*date);
        veyanimals::CLivestock &animal = lineAnimal();
        // Each line has an animal of its own: what the commit notes of its event names the line.
        animal.FileLine = line.lineNumber;
        // The quarters are kept front first but passed back first, as BL, BR, FL, FR; keep the
        // indexes 2, 3, 0, 1 in this order.
        animal.Usages.Create(*date, item, birth ? QStringLiteral("B") : QString(), usage.result, 0, usage.type,
                             usage.comment, usage.quantity, usage.subClinical, {}, usage.quarters[2], usage.quarters[3],
                             usage.quarters[0], usage.quarters[1], usage.days, {}, 0, {}, usage.location);
        if (birth)
            offspring(*date, lamb, birthWeight);
    }

    // The defaults are what a file without the columns gets: one day, no quantity, no quarter.
    struct Usage {
        QString result, type, comment;
        double quantity = 0;
        std::int32_t subClinical = 0, days = 1, location = 0;
        std::int16_t quarters[4] = {0, 0, 0, 0}; // FL, FR, BL, BR
    };

    // Every value of the line's event, taken before anything is filed so that a refused line
    // leaves nothing behind.
    Usage usageOf(std::int32_t item, const QString &event)
    {
        Usage usage;
        const EventItemFacts facts = itemFacts(item);
        usage.type = facts.dsidType;
        // QTY is preferred, and QUANTITY is read only in a file that has no QTY column.
        if (has("QTY"))
            usage.quantity = numberCell("QTY");
        else if (has("QUANTITY"))
            usage.quantity = numberCell("QUANTITY");
        // The quantity is made to agree with the item: 5 on an item that records none becomes 0,
        // and 0 on an item that records one becomes 1. A score set further down comes after this
        // and is therefore kept whatever the item's flag says.
        if (usage.quantity != 0 && !facts.qtyFlag)
            usage.quantity = 0;
        else if (usage.quantity == 0 && facts.qtyFlag)
            usage.quantity = 1;
        if (has("DAYS")) {
            usage.days = longCell("DAYS");
            // Zero days become one for every event but PD, where a given 0 stays and a missing
            // DAYS column means 0 as well.
            if (event != QLatin1String("PD") && usage.days == 0)
                usage.days = 1;
        }
        QString comment = cell("COMMENT");
        if (event == QLatin1String("MASTITIS")) {
            if (has("SUB-CLINICAL"))
                usage.subClinical = longCell("SUB-CLINICAL");
            // The severity is stored in the location and is read only for a case that is not
            // sub-clinical, so a sub-clinical line is not refused for what its severity cell
            // holds.
            if (usage.subClinical == 0 && has("SEVERITY"))
                usage.location = longCell("SEVERITY");
        } else if (event == QLatin1String("LAME")) {
            const std::optional<double> lesion = numberOf(cell("LESION"));
            // The limits are tested before the rounding: 3.5 is stored as 4, while 4.2 is left out
            // and the location stays 0. A lesion that is no number does not refuse the line
            // either.
            if (lesion && *lesion >= 0 && *lesion <= 4)
                usage.location = static_cast<std::int32_t>(std::nearbyint(*lesion));
            // The user code goes in front, as in U12: swollen. With a blank comment the last trim
            // leaves U12: alone.
            if (const QString userCode = cell("USERCODE"); !userCode.isEmpty())
                comment = userCode + QStringLiteral(": ") + comment.trimmed();
        } else if (event == QLatin1String("MOBILITY SCORE") || event == QLatin1String("CONDITION SCORE") ||
                   event == QLatin1String("CLEANLINESS SCORE") || event == QLatin1String("LEG ABRASION / LESION CHECK")) {
            if (has("SCORE")) {
                // Refuses a cell that is no number, which rangedCell would return as nothing;
                // without this call the dereference on the next line would have no value to read.
                numberCell("SCORE");
                usage.quantity = *rangedCell("SCORE", kScore);
            }
        } else if (event == QLatin1String("PD")) {
            usage.result = cell("RESULT");
            if (!has("DAYS"))
                usage.days = 0;
        }
        // Lines of these two scores do not read the quarter columns, so they are not refused for
        // what stands in them.
        if (event != QLatin1String("CONDITION SCORE") && event != QLatin1String("MOBILITY SCORE")) {
            const char *quarters[4] = {"FRLEFT", "FRRIGHT", "BKLEFT", "BKRIGHT"};
            for (int q = 0; q < 4; ++q) {
                if (!has(quarters[q]))
                    continue;
                const std::int32_t flag = longCell(quarters[q]);
                // A number such as 40000 fits the 32-bit value but not the 16-bit field, where it
                // would turn into -25536.
                if (flag < std::numeric_limits<std::int16_t>::min() || flag > std::numeric_limits<std::int16_t>::max())
                    refuse(QStringLiteral("%1 does not fit").arg(QLatin1String(quarters[q])));
                usage.quarters[q] = static_cast<std::int16_t>(flag);
            }
        }
        usage.comment = comment.trimmed();
        return usage;
    }

    // The target is asked once for each item and the answer kept for the whole read. Without a
    // function the facts are an empty type and no quantity flag, which makes usageOf set the
    // quantity to 0.
    EventItemFacts itemFacts(std::int32_t item)
    {
        if (const auto cached = m_items.constFind(item); cached != m_items.constEnd())
            return *cached;
        const EventItemFacts facts = m_target.itemFacts ? m_target.itemFacts(item) : EventItemFacts{};
        m_items.insert(item, facts);
        return facts;
    }

    // The import animal of the line: one per event line, keyed by line number and occurrence.
    veyanimals::CLivestock &lineAnimal()
    {
        // The line number's text is kept once, in the count of its lines, and shared by every
        // animal of its lines as their management code.
        const QString number = sixCharacterLineNumber(cell("LINENO"));
        auto counted = m_lineCounts.find(number);
        if (counted == m_lineCounts.end())
            counted = m_lineCounts.insert(number, 0);
        const QString lineNo = counted.key();
        // The first line of number 123 gets the key 000123ID1 and the second 000123ID2, so
        // repeated events of one animal do not overwrite each other.
        const QString key = lineNo % QStringLiteral("ID") % QString::number(++counted.value());
        veyanimals::CAnimals &animals = m_target.importAnimals;
        // An animal filed under this key before the read is used again and takes no temporary
        // number.
        if (animals.Exists(key))
            return animals.Item(key);
        if (m_nextNumber > std::numeric_limits<std::int32_t>::max())
            refuse(QStringLiteral("no temporary ear tag number is left"));
        const QString earTag = QLatin1String(EventsCsvReader::kTemporaryPrefix) % QString::number(m_nextNumber++);
        const QString id = m_target.existingAnimals.GetMainID(earTag, QString(),
                                                               QLatin1String(EventsCsvReader::kTemporaryPrefix));
        // When the herd already has an animal with this temporary tag, a clone of it is filed,
        // because the herd itself is read-only here.
        if (!id.isEmpty() && m_target.cloneExisting)
            return animals.Add(m_target.cloneExisting(m_target.existingAnimals.Item(id)), key);
        veyanimals::CLivestock &animal = animals.Create(earTag, QString(), key);
        animal.MgtCode = lineNo;
        // The padding does not disturb the number: 000123 is read in base ten as 123.
        if (vey::PublicFunctions::NumericMgtCode(lineNo))
            animal.MROID = lineNo.trimmed().toInt();
        return animal;
    }

    // Files a policy in the target and makes no animal. All its checks come before the one Create
    // at the end.
    void grazingPolicy(const vb::Date &date)
    {
        if (!m_target.bovineDairy)
            refuse(QStringLiteral("grazing policies are for bovine dairy enterprises only"), kGrazingMessage);
        const auto days = longOf(cell("NODAYSGRAZED"));
        if (!days)
            refuse(QStringLiteral("NODAYSGRAZED is not a whole number"));
        // Day 0 of the next month is the last day of this one: February 2024 gives the 29th, and
        // December asks for month 13 and still gives 31 December.
        const vb::Date lastOfMonth = vb::DateSerial(vb::Year(date), vb::Month(date) + 1, 0);
        if (*days > vb::Day(lastOfMonth))
            refuse(QStringLiteral("more days grazed than the month has"));
        std::int32_t grazed = 0, inMilk = 0;
        double percent = 0;
        // The two counts are used when the file has both columns, and the percentage otherwise;
        // the side not used is filed as 0.
        if (has("AVRNOCOWSGRAZED") && has("AVRNOCOWSINMILK")) {
            const auto g = longOf(cell("AVRNOCOWSGRAZED")), m = longOf(cell("AVRNOCOWSINMILK"));
            if (!g || !m || *g > *m)
                refuse(QStringLiteral("the cows grazed are not a number up to the cows in milk"));
            grazed = *g;
            inMilk = *m;
        } else {
            // A percentage must be given here, so its absence is refused first; rangedCell then
            // needs to look only at the range.
            const auto value = numberOf(cell("%GRAZED"));
            if (!value)
                refuse(QStringLiteral("%GRAZED is not a number"));
            rangedCell("%GRAZED", kPercent);
            percent = *value;
        }
        // A bare one-letter enterprise is filed as B1; a longer one is used as it is.
        const QString stockType = m_target.enterprise.size() == 1 ? QStringLiteral("B1") : m_target.enterprise;
        m_target.grazingPolicies.Create(date, *days, grazed, inMilk, percent, stockType);
    }

    // A CALVED line's calving must be one its cow can have had, against her birth and her
    // calvings in the herd and earlier in the file. Where the herd holds more than one animal of
    // the line number (one long gone), the calving stands when it could be any one's.
    void possibleCalving(const vb::Date &date)
    {
        const QString lineNo = sixCharacterLineNumber(cell("LINENO"));
        std::vector<vb::Date> &calved = m_fileCalvings[lineNo];
        // The file's own calvings are tried first without a birth date. If they already rule the
        // date out, no animal of the herd could save it and the search is skipped.
        QString impossible = impossibleCalving(std::nullopt, date, calved);
        if (impossible.isEmpty()) {
            for (const veyanimals::CLivestock *cow : herdAnimals(lineNo)) {
                StoredCalvings stored = storedCalvings(*cow);
                // The file's earlier calvings are added to each candidate's stored ones, since the
                // file does not say which of several animals it means. When none fits, the line is
                // refused with the reason found for the last one tried.
                stored.calved.insert(stored.calved.end(), calved.begin(), calved.end());
                impossible = impossibleCalving(stored.born, date, stored.calved);
                if (impossible.isEmpty())
                    break;
            }
        }
        if (!impossible.isEmpty())
            refuse(impossible);
        // Added only once the calving stands, so a refused date does not make a later, good one
        // impossible.
        calved.push_back(date);
    }

    // The herd's animals of a line number, found through an index of the herd made once.
    std::vector<const veyanimals::CLivestock *> herdAnimals(const QString &lineNo)
    {
        // The index is made at the first calving that gets this far, so a file without calvings
        // does not pay for it. It holds pointers to the herd's animals, so the herd must not
        // change during the read.
        if (!m_herdIndexed) {
            for (const veyanimals::CLivestock &animal : m_target.existingAnimals)
                if (!animal.MgtCode.trimmed().isEmpty())
                    m_herdByLine[sixCharacterLineNumber(animal.MgtCode)].push_back(&animal);
            m_herdIndexed = true;
        }
        // An unknown number gives an empty list, and the calving then stands on the file's dates
        // alone.
        return m_herdByLine.value(lineNo);
    }

    // Runs after the dam's event is filed and refuses nothing itself: a young animal that cannot
    // be keyed or is already known is passed over, and the line still counts as kept.
    void offspring(const vb::Date &date, bool lamb, const std::optional<double> &given)
    {
        const char *tagColumn = lamb ? "LAMBEARTAG" : "CALFEARTAG";
        const char *eidColumn = lamb ? "LAMBEID" : "CALFEID";
        const char *lineColumn = lamb ? "LAMBLINENO" : "CALFLINENO";
        // The key is the ear tag, else the EID, else the young one's line number. A second line
        // with the same key adds no second animal.
        QString key = cell(tagColumn);
        if (key.isEmpty())
            key = cell(eidColumn);
        if (key.isEmpty())
            key = cell(lineColumn);
        veyanimals::CAnimals &animals = m_target.importAnimals;
        if (key.isEmpty() || animals.Exists(key))
            return;
        const QString earTag = cell(tagColumn).trimmed(), eid = cell(eidColumn).trimmed();
        // With linkEID2 the EID goes in as the last argument of the search instead of the second.
        const QString found = m_target.linkEID2 ? m_target.existingAnimals.GetMainID(earTag, QString(), {}, {}, eid)
                                                : m_target.existingAnimals.GetMainID(earTag, eid);
        if (!found.isEmpty())
            return;
        // Set past all the early returns, so read reports a birth only when a young animal is
        // really added.
        m_birthsFound = true;
        const QString lineNo = sixCharacterLineNumber(cell("LINENO"));
        veyanimals::CLivestock &young = animals.Create(earTag, eid, key, -1);
        young.LSIDType = m_target.enterprise;
        young.MgtCode = cell(lineColumn).trimmed();
        young.Sex = ConvertOffspringSex(cell(lamb ? "LAMBSEX" : "CALFSEX").trimmed(), m_target.enterprise,
                                        m_target.sexValid);
        young.DOB = date;
        if (has(lamb ? "LAMBBREED" : "CALFBREED"))
            young.Breed = cell(lamb ? "LAMBBREED" : "CALFBREED").trimmed();
        if (has(lamb ? "LAMBCOMMENT" : "CALFCOMMENT"))
            young.LSComment = cell(lamb ? "LAMBCOMMENT" : "CALFCOMMENT").trimmed();
        QString damTag = cell(lamb ? "EWEEARTAG" : "COWEARTAG").trimmed();
        if (damTag.isEmpty())
            damTag = cell("DAMEARTAG").trimmed();
        QString damEID = cell(lamb ? "EWEEID" : "COWEID").trimmed();
        if (damEID.isEmpty())
            damEID = cell("DAMEID").trimmed();
        if (lamb && damTag.isEmpty())
            damTag = damEID.isEmpty() ? QStringLiteral("MGT") + lineNo : QStringLiteral("EID") + damEID.right(5);
        // The file names one dam, so the genetic and the surrogate dam are filled alike. Their
        // birth date is a fixed one and does not come from the file.
        for (veyanimals::CLivestock *dam : {&young.GeneticDam(), &young.SurrogateDam()}) {
            dam->Init(damTag, damEID, lineNo, {}, true);
            dam->Sex = m_target.damSex;
            dam->DOB = vb::DateSerial(1996, 6, 1);
            dam->MgtCode = lineNo;
            if (lamb)
                dam->LSDeleteInd = QStringLiteral("L");
        }
        young.Movements.Create(date, QStringLiteral("B"), QString());
        // A birth weight that is missing or no number is filed as 3 for a lamb and 50 for a calf;
        // one out of range was refused in readLine.
        double weight = lamb ? 3 : 50;
        if (given)
            weight = *given;
        young.Usages.Create(date, m_target.items.Item(QStringLiteral("WEIGHED")).DSIDNo, QStringLiteral("V"),
                            QStringLiteral("L"), 0, {}, {}, weight);
    }

    const EventHeadings &m_headings;
    const EventsTarget &m_target;
    ReaderRejects &m_rejects;
    const QStringList *m_cells = nullptr;
    QHash<QString, std::int32_t> m_lineCounts;
    QHash<std::int32_t, EventItemFacts> m_items;
    // Takes its start from m_target, so it must stay declared after it. It has 64 bits so that the
    // step past the highest 32-bit number cannot overflow before lineAnimal tests it.
    std::int64_t m_nextNumber = m_target.nextTemporaryNumber;
    bool m_birthsFound = false;
    QHash<QString, std::vector<vb::Date>> m_fileCalvings; // by six-character line number
    QHash<QString, std::vector<const veyanimals::CLivestock *>> m_herdByLine;
    // A flag of its own, since a herd without line numbers leaves the index empty and would
    // otherwise be gone through again at every calving.
    bool m_herdIndexed = false;
};

} // namespace

bool EventsCsvReader::read(const CleanedEvents &cleaned, const EventHeadings &headings, const EventsTarget &target,
                           ReaderRejects &rejects)
{
    // The lines are const here, so run leaves their cells in place and the caller can go on using
    // them.
    return Reader(headings, target, rejects).run(cleaned.lines);
}

bool EventsCsvReader::read(CleanedEvents &&cleaned, const EventHeadings &headings, const EventsTarget &target,
                           ReaderRejects &rejects)
{
    // The lines' keys and their index were for the cleaning: they go before the lines' animals come.
    std::vector<CleanLine> lines = cleaned.lines.takeItems();
    // The list is local and not const, which is what makes run empty each line's cells after
    // reading it.
    return Reader(headings, target, rejects).run(lines);
}

} // namespace import::readers
