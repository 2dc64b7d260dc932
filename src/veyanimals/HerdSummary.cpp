#include "veyanimals/HerdSummary.h"

#include "veyanimals/HerdHistory.h"
#include "veyanimals/HerdReportTypes.h"

#include <array>
#include <cstring>
#include <limits>

namespace veyanimals {

namespace {

// Where each field's cell sits in a packed record and how many bytes it takes. A text cell is
// stored as the type's lowest value plus its code's number; a number as itself (a cell of width
// w shows at least -(10^w - 1) / 10, well above those).
struct Packing {
    std::array<int, kHdsumFields.size()> offset{};
    std::array<int, kHdsumFields.size()> bytes{};
    int recordBytes = 0;
};

// The fields whose cells hold codes: one byte names the code. (Should one ever hold a number
// that does not fit, the animal is kept unpacked.)
bool isCodeField(const char *name)
{
    for (const char *code : {"CurrentINF", "CurrentLIMI", "ThirtyDay", "CurrentDP"}) {
        if (std::strcmp(name, code) == 0)
            return true;
    }
    return false;
}

const Packing &packing()
{
    static const Packing layout = [] {
        Packing p;
        for (std::size_t f = 0; f < kHdsumFields.size(); ++f) {
            const int width = kHdsumFields[f].width;
            p.bytes[f] = width <= 2 || isCodeField(kHdsumFields[f].name) ? 1 : width <= 4 ? 2 : 4;
            p.offset[f] = p.recordBytes;
            p.recordBytes += p.bytes[f];
        }
        return p;
    }();
    return layout;
}

std::int64_t lowest(int bytes)
{
    return bytes == 1 ? std::numeric_limits<std::int8_t>::min()
         : bytes == 2 ? std::numeric_limits<std::int16_t>::min()
                      : std::numeric_limits<std::int32_t>::min();
}

std::int64_t highest(int bytes)
{
    return bytes == 1 ? std::numeric_limits<std::int8_t>::max()
         : bytes == 2 ? std::numeric_limits<std::int16_t>::max()
                      : std::numeric_limits<std::int32_t>::max();
}

void store(unsigned char *at, int bytes, std::int64_t value)
{
    if (bytes == 1) {
        const auto v = static_cast<std::int8_t>(value);
        std::memcpy(at, &v, 1);
    } else if (bytes == 2) {
        const auto v = static_cast<std::int16_t>(value);
        std::memcpy(at, &v, 2);
    } else {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(at, &v, 4);
    }
}

std::int64_t load(const unsigned char *at, int bytes)
{
    if (bytes == 1) {
        std::int8_t v;
        std::memcpy(&v, at, 1);
        return v;
    }
    if (bytes == 2) {
        std::int16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    std::int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

constexpr int kMaxCodes = 100; // a text cell's code number stays below this

} // namespace

HerdSummary::HerdSummary(int lastSlot) : m_lastSlot(std::max(lastSlot, 0)) {}

void HerdSummary::reserve(std::size_t animals)
{
    m_keys.reserve(animals);
    m_wideIndex.reserve(animals);
    m_cells.reserve(animals * static_cast<std::size_t>(packing().recordBytes) * static_cast<std::size_t>(m_lastSlot));
}

void HerdSummary::add(std::int32_t key, const std::vector<SlotValues> &values)
{
    const Packing &p = packing();
    const std::size_t recordSize = static_cast<std::size_t>(p.recordBytes) * static_cast<std::size_t>(m_lastSlot);
    const std::size_t start = m_cells.size();
    m_cells.resize(start + recordSize); // the animal's cells, written in place
    bool packed = values.size() == static_cast<std::size_t>(m_lastSlot);
    for (int s = 0; packed && s < m_lastSlot; ++s) {
        unsigned char *slot = m_cells.data() + start + static_cast<std::size_t>(s) * static_cast<std::size_t>(p.recordBytes);
        for (std::size_t f = 0; packed && f < kHdsumFields.size(); ++f) {
            const HdsumCellValue cell = hdsumCellValue(values[static_cast<std::size_t>(s)], static_cast<int>(f));
            std::int64_t stored = 0;
            if (cell.isNumber) {
                stored = static_cast<std::int64_t>(hdsumShownNumber(cell.number, kHdsumFields[f].width));
                packed = stored > lowest(p.bytes[f]) + kMaxCodes && stored <= highest(p.bytes[f]);
            } else {
                const QString text = cell.text.left(kHdsumFields[f].width);
                qsizetype code = m_codeNumbers.value(text, -1);
                if (code < 0 && m_codes.size() < kMaxCodes) {
                    code = m_codes.size();
                    m_codes << text;
                    m_codeNumbers.insert(text, code);
                }
                packed = code >= 0;
                stored = lowest(p.bytes[f]) + code;
            }
            store(slot + p.offset[f], p.bytes[f], stored);
        }
    }
    m_keys.push_back(key);
    if (packed) {
        m_wideIndex.push_back(-1);
        return;
    }
    // Kept as they are; the packed cells of the animal stay unused.
    m_wideIndex.push_back(static_cast<std::int32_t>(m_wide.size()));
    m_wide.push_back(values);
}

HdsumCellValue HerdSummary::cell(std::size_t animal, int slot, int field) const
{
    const std::size_t f = static_cast<std::size_t>(field);
    const std::size_t s = static_cast<std::size_t>(slot - 1);
    if (m_wideIndex[animal] >= 0) {
        HdsumCellValue value = hdsumCellValue(m_wide[static_cast<std::size_t>(m_wideIndex[animal])][s], field);
        if (value.isNumber)
            value.number = hdsumShownNumber(value.number, kHdsumFields[f].width);
        else
            value.text = value.text.left(kHdsumFields[f].width);
        return value;
    }
    const Packing &p = packing();
    const std::size_t record = (animal * static_cast<std::size_t>(m_lastSlot) + s) * static_cast<std::size_t>(p.recordBytes);
    const std::int64_t stored = load(m_cells.data() + record + static_cast<std::size_t>(p.offset[f]), p.bytes[f]);
    const std::int64_t code = stored - lowest(p.bytes[f]);
    if (code < kMaxCodes)
        return HdsumCellValue{false, 0, m_codes.at(static_cast<qsizetype>(code))};
    return HdsumCellValue{true, static_cast<double>(stored), {}};
}

namespace {

struct KeptSummary {
    std::uint64_t reading = 0;
    QString key;
    std::shared_ptr<const HerdSummary> summary;
};

thread_local KeptSummary keptSummary;

} // namespace

std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot)
{
    const HerdHistory herd = loadHerdHistory(db, stockType, animalQuery);
    const QString key = stockType.trimmed() + QLatin1Char('|') + animalQuery.trimmed() + QLatin1Char('|')
                        + QString::number(lastSlot);
    if (herd.keptReading != 0 && keptSummary.reading == herd.keptReading && keptSummary.key == key)
        return keptSummary.summary;

    keptSummary = KeptSummary{}; // the summary of an older reading goes before the new one is made
    auto summary = std::make_shared<HerdSummary>(lastSlot);
    summary->reserve(herd.animals.size());
    for (const AnimalHistory &animal : herd.animals)
        summary->add(animal.id, hdsumSlotValues(AnimalTimeline(animal), herd, lastSlot));
    if (herd.keptReading != 0)
        keptSummary = KeptSummary{herd.keptReading, key, summary};
    return summary;
}

} // namespace veyanimals
