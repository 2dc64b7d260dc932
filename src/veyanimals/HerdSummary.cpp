/*
 * Answers questions about one animal at a time from a shared herd history, working its slot values
 * out on each call and storing none. Single cells are taken from those values and then fitted to
 * the width of their field. The first day covered is fixed at construction and lets an animal
 * without events be recognised cheaply.
 */
#include "veyanimals/HerdSummary.h"

#include "veyanimals/HerdReportTypes.h"

#include <algorithm>

namespace veyanimals {

// The first day is computed from the two members before it, so they must stay declared ahead of
// it. A negative last slot becomes 0.
HerdSummary::HerdSummary(HerdHistory herd, int lastSlot)
    : m_herd(std::move(herd)), m_lastSlot(std::max(lastSlot, 0)), m_firstDay(firstSlotDay(m_herd, m_lastSlot))
{
}

bool HerdSummary::isQuiet(std::size_t animal) const
{
    if (m_firstDay == 0)
        return true; // no slot has a date: every cell is the empty slot's
    const AnimalHistory &history = m_herd.animals[animal];
    const auto after = [this](int date) { return date >= m_firstDay; };
    // An event dated on the first day itself counts, and so does any later one.
    return std::none_of(history.recordings.begin(), history.recordings.end(),
                        [&](const MilkRecording &rec) { return after(rec.date); })
           && std::none_of(history.calvings.begin(), history.calvings.end(), after);
}

std::vector<SlotValues> HerdSummary::animalValues(std::size_t animal, unsigned parts) const
{
    return hdsumSlotValues(AnimalTimeline(m_herd.animals[animal]), m_herd, m_lastSlot, parts);
}

HdsumCellValue HerdSummary::cell(std::size_t animal, int slot, int field) const
{
    // Slots count from 1; slot 0 or one past the last makes at() throw. Each call works out all
    // the animal's slots again.
    return hdsumShownCell(animalValues(animal).at(static_cast<std::size_t>(slot - 1)), field);
}

bool hdsumShownNumber(const SlotValues &values, int field, double &number)
{
    if (!hdsumCellNumber(values, field, number))
        return false;
    number = hdsumShownNumber(number, kHdsumFields[static_cast<std::size_t>(field)].width);
    return true;
}

HdsumCellValue hdsumShownCell(const SlotValues &values, int field)
{
    HdsumCellValue cell = hdsumCellValue(values, field);
    const int width = kHdsumFields[static_cast<std::size_t>(field)].width;
    if (cell.isNumber)
        cell.number = hdsumShownNumber(cell.number, width);
    else if (cell.text.size() > width)
        cell.text.truncate(width);
    return cell;
}

std::shared_ptr<const HerdSummary> loadHerdSummary(dao::Database &db, const QString &stockType,
                                                   const QString &animalQuery, int lastSlot)
{
    return std::make_shared<const HerdSummary>(loadHerdHistory(db, stockType, animalQuery), lastSlot);
}

} // namespace veyanimals
