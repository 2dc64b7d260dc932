// The extract's records of an animal's life: calvings, drying off, services, pregnancy diagnoses,
// test days and movements, each filed with the animal it names, and the stock items they take.
#include "import/readers/HerdDates.h"
#include "import/readers/JvrExtractReading.h"

#include <array>
#include <vector>

namespace import::readers::jvrextract {

namespace {

using veyanimals::CLivestock;

bool isSireItem(const veyanimals::CDeadstock &item)
{
    return item.DSIDType.compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0;
}

// An event of one of the dataset's built-in items, filed as the dataset files them.
void builtIn(veyanimals::CUsage &u, const QString &code)
{
    u.DSIdentifier = code;
    u.UseDSIDType = QStringLiteral("ZZ");
}

// An event as an events file gives one without quantity or days: no quantity, one day (a
// pregnancy diagnosis none). It keeps its line, for what the checks note of it.
template <class Fill>
QString usage(veyanimals::CUsages &holder, const vb::Date &date, std::int32_t item, const QString &what,
              std::int32_t fileLine, const Fill &fill)
{
    veyanimals::CUsage *event = holder.CreateNew(date, item);
    if (!event)
        return what + QStringLiteral(" on this day is already given");
    event->UseDays = 1;
    event->FileLine = fileLine;
    fill(*event);
    return {};
}

std::vector<vb::Date> calvedOn(const CLivestock &cow)
{
    std::vector<vb::Date> days;
    days.reserve(static_cast<std::size_t>(cow.Calvings.Usages.count()));
    for (const veyanimals::CUsage &calving : cow.Calvings.Usages)
        days.push_back(calving.UseDate);
    return days;
}

QString calving(CLivestock &cow, const vb::Date &date, std::int32_t item, std::int32_t fileLine)
{
    if (QString impossible = impossibleCalving(cow.DOB, date, calvedOn(cow)); !impossible.isEmpty())
        return impossible;
    const QString reason = usage(cow.Calvings, date, item, QStringLiteral("a calving"), fileLine,
                                 [](veyanimals::CUsage &u) { builtIn(u, QStringLiteral("B")); });
    if (reason.isEmpty())
        ++cow.LactNo;
    return reason;
}

QString pregnancyDiagnosis(const Fields &f, CLivestock &cow, const vb::Date &date, std::int32_t item,
                           std::int32_t fileLine)
{
    const QString result = f.at(3).toString().toUpper();
    if (!kPdResults.contains(result))
        return QStringLiteral("the result is not one of +, -, T, ?");
    return usage(cow.Usages, date, item, QStringLiteral("a pregnancy diagnosis"), fileLine, [&](veyanimals::CUsage &u) {
        builtIn(u, QStringLiteral("P"));
        u.UseSubType = result;
        u.UseDays = 0;
    });
}

// A test day's three milkings, in kg (-1: not weighed); why one is no such number. A value
// refused names the number a decimal comma cut as typed where the field before it holds a whole
// number and it a fraction's digits ("4,44": fat 4 and protein 44).
QString milkings(const Fields &f, std::array<double, 3> &milk)
{
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> read = parseNumber(f.at(3 + i), kMilkKg.low, kMilkKg.high, -1);
        if (!read)
            return withCutBefore(QStringLiteral("milking %1 is not a number of kg %2").arg(i + 1).arg(kMilkKg.text()),
                                 f, rulesOf(u'T').columns, 3 + i);
        milk[static_cast<std::size_t>(i)] = *read;
    }
    if (milk[0] < 0 && milk[1] < 0 && milk[2] < 0)
        return QStringLiteral("no milking is weighed");
    return {};
}

// A test day's fat, protein and lactose, in percent (0: not analysed); why one is no such share.
QString milkShares(const Fields &f, std::array<double, 3> &shares)
{
    const std::array<QString, 3> names{QStringLiteral("fat"), QStringLiteral("protein"), QStringLiteral("lactose")};
    const std::array<NumberRange, 3> ranges{kFatPercent, kProteinPercent, kLactosePercent};
    for (int i = 0; i < 3; ++i) {
        const NumberRange &range = ranges.at(i);
        std::optional<double> read = parseNumber(f.at(6 + i), range.low, range.high, 0);
        if (!read && range.orNone && parseNumber(f.at(6 + i), 0, 0, 0))
            read = 0;
        if (!read)
            return withCutBefore(QStringLiteral("the %1 is not a percentage %2").arg(names.at(i), range.text()), f,
                                 rulesOf(u'T').columns, 6 + i);
        shares.at(i) = *read;
    }
    return {};
}

QString recording(const Fields &f, CLivestock &cow, const vb::Date &date)
{
    std::array<double, 3> milk{}, shares{};
    if (QString reason = milkings(f, milk); !reason.isEmpty())
        return reason;
    if (QString reason = milkShares(f, shares); !reason.isEmpty())
        return reason;
    const auto cells = f.at(9).isEmpty() ? std::optional<std::int32_t>(0) : parseWhole(f.at(9), 0, 99999);
    if (!cells)
        return withCutBefore(QStringLiteral("the cell count is not a whole number %1").arg(kCellCount.text()), f,
                             rulesOf(u'T').columns, 9);
    veyanimals::CRecording *filed = cow.MilkRecordings.CreateNew(date);
    if (!filed)
        return QStringLiteral("a recording on this day is already given");
    veyanimals::CRecording &r = *filed;
    r.Qty1 = milk[0];
    r.Qty2 = milk[1];
    r.Qty3 = milk[2];
    r.Fat = shares[0];
    r.Protein = shares[1];
    r.Lactose = shares[2];
    r.CellCount = *cells;
    r.SampleID = f.size() > 10 ? f.at(10).toString() : QString();
    return {};
}

QString movement(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date)
{
    const QStringView how = tag == u'I' ? f.at(3) : QStringView();
    if (!comeInHow(how))
        return QStringLiteral("how it came in is not P or B");
    if (!cow.Movements.CreateNew(date, QString(QChar(movementType(tag, how)))))
        return QStringLiteral("this movement on this day is already given");
    return {};
}

} // namespace

QString ExtractReading::event(char16_t tag, const Fields &f, CLivestock &cow, const vb::Date &date,
                              std::int32_t fileLine)
{
    switch (tag) {
    case u'C':
        return calving(cow, date, m_calvingItem, fileLine);
    case u'D':
        return usage(cow.Usages, date, m_dryOffItem, QStringLiteral("a drying off"), fileLine,
                     [](veyanimals::CUsage &u) { builtIn(u, QStringLiteral("D")); });
    case u'S':
        return service(f, cow, date, fileLine);
    case u'P':
        return pregnancyDiagnosis(f, cow, date, m_pdItem, fileLine);
    case u'T':
        return recording(f, cow, date);
    default:
        return movement(tag, f, cow, date);
    }
}

QString ExtractReading::service(const Fields &f, CLivestock &cow, const vb::Date &date, std::int32_t fileLine)
{
    const QString code = shared(f.at(3)), name = shared(f.at(4));
    if (code.isEmpty() && name.isEmpty())
        return QStringLiteral("the service names no sire");
    std::int32_t item = sireItem(name);
    const QString key = item != 0 ? code : newSireKey(code, name);
    if (key.isEmpty())
        return QStringLiteral("the sire's code names a stock item that is no service sire");
    if (item == 0 && m_target.items)
        item = m_target.items->Item(key).DSIDNo;
    return usage(cow.Usages, date, item, QStringLiteral("a service of this sire"), fileLine, [&](veyanimals::CUsage &u) {
        u.DSIdentifier = shared(key);
        u.UseDSIDType = QStringLiteral("ZI");
        u.ImplantSireName = name;
    });
}

std::int32_t ExtractReading::fixedItem(const QString &letter) const
{
    const auto *item = m_target.items ? m_target.items->Find(letter) : nullptr;
    return item ? item->DSIDNo : 0;
}

std::int32_t ExtractReading::sireItem(const QString &name) const
{
    const auto *items = m_target.items;
    const QString key = name.trimmed().toUpper();
    const veyanimals::CDeadstock *item = items && !key.isEmpty() ? items->Find(key) : nullptr;
    return item && isSireItem(*item) ? item->DSIDNo : 0;
}

// The key of a sire the dataset does not know by name: its code (else its name). The commit
// writes the item, and the bull it needs, from what is filed here; a sire met again takes the
// same item. Empty when the key belongs to a stock item of another kind.
QString ExtractReading::newSireKey(const QString &code, const QString &name)
{
    const QString key = (code.isEmpty() ? name : code).trimmed().toUpper();
    auto *items = m_target.items;
    if (!items)
        return key;
    const veyanimals::CDeadstock *held = items->Find(key);
    if (!held) {
        veyanimals::CDeadstock &item = items->Create(key, 0, QStringLiteral("ZI"), name.isEmpty() ? code : name);
        item.SireAINumber = code;
        return key;
    }
    return isSireItem(*held) ? key : QString();
}

// One copy of each text that repeats from record to record (sire codes, names and item keys):
// a herd's services name a few dozen sires thousands of times.
// A text is looked up as it lies in the line, and copied only the first time.
const QString &ExtractReading::shared(QStringView text)
{
    auto held = m_texts.find(text);
    if (held == m_texts.end())
        held = m_texts.insert(text.toString()).first;
    return *held;
}

} // namespace import::readers::jvrextract
