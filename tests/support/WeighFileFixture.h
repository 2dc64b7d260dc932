#pragma once

// A weigh-scale file read (Gallagher Smart TSI or Iconix Series) as the saved-shapes test and the
// weigh files' fuzz target read it, whose run settings and items the readers' tests take too:
// against a dataset herd of cow UK1234567 (EID 982000000000001, LSIDNo 101, her latest weighing
// 480 kg, her calving of 01/03/2023) and bull UK7654321 (102), each with a recording and a move,
// and heifer UK5550001 (103) sold on 01/03/2024 at 600 kg, with the import's date 01/05/2024.
// heldWeighing gives the cow a weighing of that date, which a line of hers then meets; holdHerd
// writes the herd into a dataset for a whole import. Header alone: the fuzz target, which links no test library, includes it.

#include "import/readers/GallagherSmartTsiReader.h"
#include "import/readers/WeighFileReader.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <optional>

namespace readerfixtures {

struct WeighFileRead {
    static constexpr std::int32_t kWeighed = 12, kScore = 14; // the stock items of the events

    veyanimals::CAnimals imported, existing;
    import::readers::WeighTarget target{imported, existing};
    import::readers::WeighNoteMaps notes;

    WeighFileRead()
    {
        const auto on = [](int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); };
        veyanimals::CLivestock &cow =
            existing.Create(QStringLiteral("UK1234567"), QStringLiteral("982000000000001"), QStringLiteral("E|UK1234567"), 101);
        veyanimals::CLivestock &bull = existing.Create(QStringLiteral("UK7654321"), QString(), QStringLiteral("E|UK7654321"), 102);
        for (veyanimals::CLivestock *animal : {&cow, &bull}) {
            animal->LSIDType = QStringLiteral("B1");
            animal->MilkRecordings.Create(on(2024, 4, 10), 21.5, -1, -1, 4.1, 4.8, 3.3, 150);
            animal->Movements.Create(on(2020, 1, 1), QStringLiteral("P"), QString(), 0, {}, animal->LSIDNo * 10);
        }
        cow.Usages.Create(on(2024, 4, 1), kWeighed, QStringLiteral("V"), QStringLiteral("L"), 9000, QStringLiteral("ZZ"), {}, 480);
        cow.Calvings.Create(on(2023, 3, 1), 1, QStringLiteral("B"), {}, 9002, {}, QStringLiteral("Easy"));
        veyanimals::CLivestock &sold = existing.Create(QStringLiteral("UK5550001"), QString(), QStringLiteral("E|UK5550001"), 103);
        sold.LSIDType = QStringLiteral("B1");
        sold.Movements.Create(on(2022, 1, 1), QStringLiteral("P"), QString(), 0, {}, 1031);
        sold.Movements.Create(on(2024, 3, 1), QStringLiteral("Y"), QString(), 0, {}, 1032).MoveLiveWeight = 600;
        runSettings(target);
        target.currentWeights.insert(101, {on(2024, 4, 1).serial, 480.0});
    }
    // The target as a run sets it: the import's date 01/05/2024, operator 7, temporary numbers
    // from 13, birth weights of item 40, an animal's key its id after "E|", a management code
    // numeric where it is a number above 0.
    static void runSettings(import::readers::WeighTarget &target)
    {
        target.thisDate = vb::fromQDate(QDate(2024, 5, 1));
        target.thisOperator = 7;
        target.nextTemporaryNumber = 13;
        target.birthWeight = 40;
        target.animalKey = [](const QString &id) { return QStringLiteral("E|") + id; };
        target.cloneExisting = [](const veyanimals::CLivestock &a) { return a.Clone(); };
        target.numericMgtCode = [](const QString &code) { return !code.isEmpty() && code.toInt() > 0; };
    }
    // The stock items of a Gallagher file's event headings: the weighing and the condition score.
    static std::optional<import::readers::GallagherSmartTsiReader::EventItem> gallagherItem(const QString &heading)
    {
        if (heading == QLatin1String("LIVE WEIGHT"))
            return import::readers::GallagherSmartTsiReader::EventItem{kWeighed, QStringLiteral("ZZ")};
        if (heading == QLatin1String("CONDITION SCORE"))
            return import::readers::GallagherSmartTsiReader::EventItem{kScore, QStringLiteral("ZZ")};
        return std::nullopt;
    }
    void holdHerd(dao::Database &db) { lineaccount::holdHerd(db, existing); }
    // The cow's weighing of the import's date, as the dataset holds one the file gives again.
    void heldWeighing(double kg)
    {
        existing.Item(QStringLiteral("E|UK1234567"))
            .Usages.Create(target.thisDate, kWeighed, QStringLiteral("V"), QStringLiteral("L"), 9001, QStringLiteral("ZZ"), {}, kg);
    }
};

} // namespace readerfixtures
