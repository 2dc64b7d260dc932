/*
 * Lays out the text log of a mobile or generic import run from its rejected-events dictionary.
 * WriteMobileImportLog opens the file, writes the header line and picks one of three layouts by
 * mode: value-and-key messages, WriteLineMessages, or the counted sections of MobileSections. The
 * keys steer those sections: marker texts and the new-stock-item prefix lead to sections of their
 * own, while other keys name an animal or field whose records are sorted by the code in element 1.
 * The type of the stored items must fit the layout, text for the value-and-key messages and lists
 * of MobileRecord for the sections.
 */
#include "import/MobileImportLog.h"

#include "import/CImportFile.h"
#include "import/ImportLogFiles.h"
#include "import/ImportModes.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <array>
#include <functional>

namespace import {

namespace {

// Marker keys, compared whole and case-sensitively: they must match the spelling used where the
// dictionary is filled, or the entry passes for an ordinary animal or field.
const QString kUnknownField = QStringLiteral("UNKNOWN FIELD");
const QString kUnknownAnimal = QStringLiteral("UNKNOWN ANIMAL");
const QString kInvalidLine = QStringLiteral("INVALID LINE");
// Only a prefix: the character straight after it is the group letter, so this text followed by "M"
// is a new medicine.
const QString kNewStockItem = QStringLiteral("***NEW DEADSTOCK ITEM***");
const QString kTwoTabs = QStringLiteral("\t\t");

struct StockItemGroup {
    QChar letter;
    const char *heading;
};
// Row order is the order of the groups in the log. A new letter needs a row here to be listed, and
// the size must grow with it: too many rows do not compile, too few leave blank ones at the end.
const std::array<StockItemGroup, 12> kStockItemGroups = {{
    {QLatin1Char('E'), "   New Event (Livestock)"},
    {QLatin1Char('F'), "   New Fertility Record"},
    {QLatin1Char('M'), "   New Medicine"},
    {QLatin1Char('O'), "   New Observation"},
    {QLatin1Char('S'), "   New Semen Source"},
    {QLatin1Char('A'), "   New Event (Field)"},
    {QLatin1Char('X'), "   New Arable ACCS"},
    {QLatin1Char('P'), "   New Arable Physical Action"},
    {QLatin1Char('Z'), "   New Fertilizer"},
    {QLatin1Char('D'), "   New Seed"},
    {QLatin1Char('C'), "   New Spray"},
    {QLatin1Char('R'), "   New Arable Revenue"},
}};

bool isFixedKey(const QString &key) { return key == kUnknownField || key == kUnknownAnimal || key == kInvalidLine; }
// Takes the raw key because WriteLineMessages is handed this function as its test.
bool isFixedKeyOf(const vb::Variant &key) { return isFixedKey(key.toString()); }
bool isNewStockItem(const QString &key) { return key.left(kNewStockItem.size()) == kNewStockItem; }
// The key then identifies an animal or field, and the code in each record decides where it is
// reported.
bool isOrdinary(const QString &key) { return !isFixedKey(key) && !isNewStockItem(key); }
bool isUnknown(const QString &key) { return key == kUnknownField || key == kUnknownAnimal; }

bool isBlank(const vb::Variant &value) { return value.isEmpty() || value.isNull() || value.toString().isEmpty(); }

QString plural(std::int32_t count, const QString &noun)
{
    return vey::program().pf->DoPlural(static_cast<float>(count), noun, true);
}

// Returns a reference into the entry, so the dictionary must outlive its use.
const std::vector<MobileRecord> &recordsOf(const RejectedEvents::Entry &entry)
{
    return rejectedEventAs<std::vector<MobileRecord>>(entry.item);
}

// Writes the mobile sections of modes 28 to 30.
class MobileSections {
public:
    // Keeps references, not copies: the file and the dictionary must outlive this object. The flag
    // switches the wording and the key layout from animals to fields.
    MobileSections(vey::AnsiTextFile &file, const RejectedEvents &entries, bool fields)
        : m_file(file), m_entries(entries), m_fields(fields)
    {
    }

    // The calls fix the order of the log, and each makes its own pass over the dictionary. A new
    // record code needs a call here, since a code that no call names leaves no trace in the
    // sections.
    void write()
    {
        automatic(QStringLiteral("N"), "new");
        automatic(QStringLiteral("A"), "amended");
        automatic(QStringLiteral("D"), "deleted");
        byHand(QStringLiteral("C"), " Comment ", " (not processed):");
        byHand(QStringLiteral("M"), " ", " to be Manually Added:");
        section(entriesWhere(isNewStockItem), nounHeading(" New Deadstock ", "item", " created"),
                [&] { newStockItems(); });
        section(entriesWhere(isUnknown), unknownHeading(), [&] { unknownLines(); });
        section(entriesWhere([](const QString &key) { return key == kInvalidLine; }),
                nounHeading(" Invalid Data ", "line", ":"), [&] { invalidLines(); });
        byHand(QStringLiteral("R"), " Rejected ", " (not processed):");
    }

private:
    using Heading = std::function<QString(std::int32_t n)>;

    // Heading and details of one section; a section of nothing is left out.
    void section(std::int32_t n, const Heading &heading, const std::function<void()> &details = {})
    {
        if (n == 0)
            return;
        // The number is put in front here, so a heading must begin with its own blank: 2 and "
        // Rejected " join as "2 Rejected ".
        m_file.writeLine(QString::number(n) + heading(n));
        m_file.writeLine();
        // An empty function means a section of heading alone, which is how automatic() uses it.
        if (details)
            details();
    }

    static Heading nounHeading(const char *before, const char *noun, const char *after)
    {
        // The lambda outlives this call and copies the pointers, not the characters, so callers
        // must pass string literals or text that lives as long.
        return [=](std::int32_t n) {
            return QString::fromLatin1(before) + plural(n, QString::fromLatin1(noun)) + QString::fromLatin1(after);
        };
    }

    // Records the import processed itself: counted, not listed.
    void automatic(const QString &code, const char *verb)
    {
        section(recordsWithCode(code), [verb](std::int32_t n) {
            return QLatin1Char(' ') + QString::fromLatin1(verb) + QLatin1Char(' ') +
                   plural(n, QStringLiteral("Event")) + QLatin1Char('/') + plural(n, QStringLiteral("Action")) +
                   QStringLiteral(" processed automatically");
        });
    }

    // Records left to the user: counted and listed by animal or field.
    void byHand(const QString &code, const char *before, const char *after)
    {
        // Capturing the code by reference works because section() calls the function before it
        // returns.
        section(recordsWithCode(code), nounHeading(before, "Record", after), [&] { recordDetails(code); });
    }

    // Counts records, not entries, by the same tests on key and code as recordDetails; change both
    // together, or the number in the heading no longer agrees with the list.
    std::int32_t recordsWithCode(const QString &code) const
    {
        std::int32_t n = 0;
        for (const auto &entry : m_entries) {
            if (!isOrdinary(entry.key.toString()))
                continue;
            for (const MobileRecord &record : recordsOf(entry))
                n += record.valueOr(1).toString() == code ? 1 : 0;
        }
        return n;
    }

    // Counts entries, not the records inside them: one unknown animal with four records adds 1.
    template <class Predicate>
    std::int32_t entriesWhere(Predicate predicate) const
    {
        std::int32_t n = 0;
        for (const auto &entry : m_entries)
            n += predicate(entry.key.toString()) ? 1 : 0;
        return n;
    }

    // An animal key is two parts, the first padded to 30 characters, printed in reverse order:
    // "Daisy" padded to 30 and followed by "UK123" gives "UK123", a tab, then "Daisy". A field key
    // uses only its first 40 characters.
    QString entryHeading(const QString &key) const
    {
        if (m_fields)
            return QStringLiteral("   Field:\t") + key.left(40).trimmed();
        return QStringLiteral("   Animal:\t") + key.mid(30).trimmed() + QLatin1Char('\t') + key.left(30).trimmed();
    }

    void recordDetails(const QString &code)
    {
        for (const auto &entry : m_entries) {
            const QString key = entry.key.toString();
            if (!isOrdinary(key))
                continue;
            // Set at the first matching record, so an animal or field with no record of this code
            // gets no heading and one with several gets it once.
            bool headingWritten = false;
            for (const MobileRecord &record : recordsOf(entry)) {
                if (record.valueOr(1).toString() != code)
                    continue;
                if (!headingWritten) {
                    m_file.writeLine(entryHeading(key));
                    m_file.writeLine();
                    headingWritten = true;
                }
                // Elements 1 and 2 hold the code and the line number, so the text starts at 3;
                // upperBound() is the last index, hence the <=.
                for (int element = 3; element <= record.upperBound(); ++element) {
                    if (!isBlank(record[element]))
                        m_file.writeLine(kTwoTabs + record[element].toString());
                }
                m_file.writeLine();
            }
        }
    }

    void newStockItems()
    {
        // Walks the whole dictionary once for each group, so the items come out by group whatever
        // the order of their keys.
        for (const StockItemGroup &group : kStockItemGroups) {
            bool headingWritten = false;
            for (const auto &entry : m_entries) {
                const QString key = entry.key.toString();
                // The length is tested first because at() needs an index inside the text; a key
                // that is the bare prefix has no letter and fits no group.
                const bool ofGroup = key.size() > kNewStockItem.size() && key.at(kNewStockItem.size()) == group.letter;
                if (!isNewStockItem(key) || !ofGroup)
                    continue;
                if (!headingWritten) {
                    m_file.writeLine(QString::fromLatin1(group.heading));
                    m_file.writeLine();
                    headingWritten = true;
                }
                // Only the first record is printed, and front() on an empty list is undefined, so
                // an item without records raises a subscript error instead.
                const std::vector<MobileRecord> &records = recordsOf(entry);
                if (records.empty())
                    vb::raiseStandard(vb::err::SubscriptRange);
                m_file.writeLine(kTwoTabs + records.front()[3].toString());
                m_file.writeLine();
            }
        }
    }

    Heading unknownHeading() const
    {
        const auto &g = vey::program().g;
        const QString where = QStringLiteral(" unable to be located in the ") + (g ? g->g_strProgName : QString()) +
                              QStringLiteral(" data:");
        const QString noun = m_fields ? QStringLiteral("field") : QStringLiteral("animal");
        // Copies its texts, since the heading is called after this function has returned and its
        // locals are gone.
        return [=](std::int32_t n) { return QLatin1Char(' ') + plural(n, noun) + where; };
    }

    void unknownLines()
    {
        for (const auto &entry : m_entries) {
            if (!isUnknown(entry.key.toString()) || recordsOf(entry).empty())
                continue;
            // Records whose element 2 is 4, 9 and 15 share one line, "Line Numbers: 4, 9, 15".
            QStringList lines;
            for (const MobileRecord &record : recordsOf(entry))
                lines << record[2].toString();
            m_file.writeLine(kTwoTabs + QStringLiteral("   Line Numbers: ") + lines.join(QStringLiteral(", ")));
            m_file.writeLine();
            m_file.writeLine(kTwoTabs + QStringLiteral("Please contact Veyro for assistance"));
            m_file.writeLine();
        }
    }

    void invalidLines()
    {
        // Invalid lines share one key, so a lookup replaces the loop over entries; the pointer
        // stays null when the key is absent.
        const std::vector<MobileRecord> *records = nullptr;
        if (const RejectedEvent *item = m_entries.find(kInvalidLine))
            records = &rejectedEventAs<std::vector<MobileRecord>>(*item);
        if (!records)
            return;
        for (const MobileRecord &record : *records)
            m_file.writeLine(kTwoTabs + record[3].toString() + QStringLiteral(" (Line ") + record[2].toString() +
                             QLatin1Char(')'));
        m_file.writeLine();
        m_file.writeLine(kTwoTabs + QStringLiteral("Please contact Veyro for assistance if required"));
        m_file.writeLine();
    }

    vey::AnsiTextFile &m_file;
    const RejectedEvents &m_entries;
    bool m_fields;
};

// Modes 31 and 33: each value, a blank and its key (a key beginning with "-" is left out), then an
// empty line.
void writeGenericMessages(vey::AnsiTextFile &file, const RejectedEvents &entries)
{
    for (const auto &entry : entries) {
        const QString key = entry.key.toString();
        // The blank is written even when the key is dropped: "Done" under the key "-3" gives
        // "Done" with a trailing blank.
        file.writeLine(rejectedEventAs<QString>(entry.item) + QLatin1Char(' ') +
                       (key.startsWith(QLatin1Char('-')) ? QString() : key));
        file.writeLine();
    }
}

} // namespace

QString MobileLogCode(std::int32_t mode)
{
    switch (mode) {
    case kModeMobileBovine: return QStringLiteral("BM");
    case kModeMobileSheep: return QStringLiteral("SM");
    case kModeMobileField: return QStringLiteral("FM");
    case kModeMobile31: return QStringLiteral("CD");
    case kModeMobile32: return QStringLiteral("PR");
    case kModeMobile33: return QStringLiteral("W");
    default: return {};
    }
}

void WriteMobileImportLog(CImportFile &importer, const RejectedEvents *dicRejectedEvents)
{
    if (!dicRejectedEvents || dicRejectedEvents->count() == 0)
        return;
    const std::int32_t mode = importer.ImportType();
    // Opened only after the check for an empty dictionary, so a run with nothing to report creates
    // no file. The mode's code leads the prefix, "SM_MobileImport_" for sheep.
    const auto file = OpenImportLogFile(importer, QStringLiteral("Import/Mobile"),
                                        MobileLogCode(mode) + QStringLiteral("_MobileImport_"));
    const auto &g = vey::program().g;
    const QString source = QStringLiteral("Mobile") + (g && g->conZarvo > 0 ? QStringLiteral(" Zarvo ") : QString());
    file->writeLine(QStringLiteral("Log file for import from ") + source + QStringLiteral(" to ") +
                    (g ? g->g_strCurrentDataSetName : QString()) + QStringLiteral(" on ") + LogHeaderTime());
    file->writeLine();
    switch (mode) {
    case kModeMobile31:
    case kModeMobile33: writeGenericMessages(*file, *dicRejectedEvents); break;
    case kModeMobile32: WriteLineMessages(*file, *dicRejectedEvents, isFixedKeyOf); break;
    // A mode without a case of its own lands here and has its items read as record lists, so a new
    // mode that stores text needs a case above.
    default: MobileSections(*file, *dicRejectedEvents, mode == kModeMobileField).write(); break;
    }
    file->close();
}

} // namespace import
