// The packed herd summary reads every cell as the text report's cell reads: the number the cell
// shows, or its code (blanks trimmed).
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdHistory.h"
#include "veyanimals/HerdReportTypes.h"
#include "veyanimals/HerdSummary.h"
#include "veyanimals/UdderHealthRules.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace veyanimals;

namespace {

const int D0 = static_cast<int>(vb::fromQDate(QDate(2023, 1, 10)).serial);

MilkRecording rec(int date, int count, double kg)
{
    MilkRecording r;
    r.date = date;
    r.cellCount = count;
    r.yieldKg = kg;
    r.fat = 4.1;
    r.protein = 3.3;
    return r;
}

AnimalHistory animal(std::int32_t id, std::vector<int> calvings, std::vector<MilkRecording> recordings,
                     std::vector<int> dryOffs = {})
{
    AnimalHistory a;
    a.id = id;
    a.calvings = std::move(calvings);
    a.recordings = std::move(recordings);
    a.dryOffs = std::move(dryOffs);
    a.sortAll();
    return a;
}

} // namespace

TEST(HerdSummary, EveryCellReadsAsItsTextCell)
{
    HerdHistory herd;
    herd.recordingDates = {D0 + 100, D0 + 70, D0 + 40};
    // An ordinary cow; a heifer never recorded; a cow whose yields outgrow the packed cells (the
    // cells of width 10 then hold their left part of a clamped number).
    herd.animals.push_back(animal(7, {D0}, {rec(D0 + 40, 150, 25), rec(D0 + 70, 250, 20.5)}, {D0 + 90}));
    herd.animals.push_back(animal(8, {}, {}));
    herd.animals.push_back(animal(9, {D0 - 300, D0}, {rec(D0 + 40, 90, 2500000.25), rec(D0 + 100, 400, 9e9)}));
    const int lastSlot = 4; // one slot beyond the dates

    HerdSummary summary(lastSlot);
    for (const AnimalHistory &a : herd.animals)
        summary.add(a.id, hdsumSlotValues(AnimalTimeline(a), herd, lastSlot));
    ASSERT_EQ(summary.animalCount(), 3u);

    for (std::size_t a = 0; a < herd.animals.size(); ++a) {
        EXPECT_EQ(summary.key(a), herd.animals[a].id);
        const QStringList fields = hdsumFieldArray(AnimalTimeline(herd.animals[a]), herd, lastSlot);
        for (int s = 1; s <= lastSlot; ++s) {
            for (std::size_t f = 0; f < kHdsumFields.size(); ++f) {
                const int width = kHdsumFields[f].width;
                const QString text = fields[static_cast<qsizetype>(f)].mid(width * s, width);
                const HdsumCellValue cell = summary.cell(a, s, static_cast<int>(f));
                const std::optional<double> number = vb::numberFromText(text);
                const auto where = [&] { return std::string(kHdsumFields[f].name) + " slot " + std::to_string(s)
                                                + " animal " + std::to_string(a); };
                ASSERT_EQ(cell.isNumber, number.has_value()) << where() << " text '" << text.toStdString() << "'";
                if (cell.isNumber)
                    EXPECT_EQ(cell.number, *number) << where();
                else
                    EXPECT_EQ(cell.text.leftJustified(width, QLatin1Char(' ')), text) << where();
            }
        }
    }
}
