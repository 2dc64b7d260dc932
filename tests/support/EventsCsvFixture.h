#pragma once

// The events file read as its reader's tests, the saved-shapes test, the generated herd's read and
// its fuzz target read it: the event items a dataset has, the cleaning's severity and lesion lists
// and, where asked (heldHerd), a dataset herd whose cow of line number 12 holds her birth,
// calvings, an event, a recording and a move and whose calf UK901 is held, so a line of theirs
// meets what the herd holds. Header alone: the fuzz target, which links no test library, includes
// it.

#include "import/readers/EventsCsvReader.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>

namespace readerfixtures {

struct EventsRead {
    // The items a read meets: a run's, of the event type ZE with DOSE taking a quantity; or one of
    // every kind of event a file may give (EveryEvent), each of the type ZZ, none with a quantity.
    enum class Items { Run, EveryEvent };

    veyanimals::CAnimals imported, existing;
    veyanimals::CDeadstockList items;
    veyanimals::CGrazingPolicies grazing;

    explicit EventsRead(Items kinds = Items::Run)
    {
        if (kinds == Items::EveryEvent) {
            everyEventItem();
            return;
        }
        items.Create(QStringLiteral("MASTITIS"), 10, QStringLiteral("ZE"), QStringLiteral("Mastitis"));
        items.Create(QStringLiteral("LAME"), 11, QStringLiteral("ZE"), QStringLiteral("Lame"));
        items.Create(QStringLiteral("PD"), 12, QStringLiteral("ZE"), QStringLiteral("PD"));
        items.Create(QStringLiteral("CALVED"), 13, QStringLiteral("ZE"), QStringLiteral("Calved"));
        items.Create(QStringLiteral("LAMBED"), 14, QStringLiteral("ZE"), QStringLiteral("Lambed"));
        items.Create(QStringLiteral("WEIGHED"), 15, QStringLiteral("ZE"), QStringLiteral("Weighed"));
        items.Create(QStringLiteral("CONDITION SCORE"), 16, QStringLiteral("ZE"), QStringLiteral("Condition Score"));
        items.Create(QStringLiteral("DOSE"), 17, QStringLiteral("ZT"), QStringLiteral("Dose"));
        existing.Create(QStringLiteral("UK123"), QString(), QStringLiteral("E|UK123"));
    }

    // Cow UK12 (line number 12) as the dataset holds her: born 01/01/2016, calved 01/02/2019 (calf
    // UK901, held too) and 10/02/2020, a mastitis on 01/03/2020, a test day on 15/04/2020, bought
    // 05/06/2017; and cow UK14 (line number 14), sold 01/07/2020 at 610 kg. holdHerd writes it
    // into a dataset for a whole import.
    void heldHerd()
    {
        const auto on = [](int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); };
        veyanimals::CLivestock &cow = existing.Create(QStringLiteral("UK12"), {}, QStringLiteral("E|UK12"), 12);
        cow.MgtCode = QStringLiteral("12");
        cow.DOB = on(2016, 1, 1);
        cow.Calvings.Create(on(2019, 2, 1), 1, QStringLiteral("B"), {}, 21, {}, QStringLiteral("Easy"));
        cow.Calvings.Create(on(2020, 2, 10), 2, QStringLiteral("B"), {}, 22, {}, QStringLiteral("Easy"));
        cow.Usages.Create(on(2020, 3, 1), 10, QStringLiteral("ZE"), QString(), 23, QStringLiteral("ZE"),
                          QStringLiteral("Mastitis"), 1);
        cow.MilkRecordings.Create(on(2020, 4, 15), 23.5, -1, -1, 4.1, 4.8, 3.3, 150);
        cow.Movements.Create(on(2017, 6, 5), QStringLiteral("P"), QString(), 0, vb::Currency::fromDouble(900), 24);
        existing.Create(QStringLiteral("UK901"), {}, QStringLiteral("E|UK901"), 901).DOB = on(2019, 2, 1);
        veyanimals::CLivestock &sold = existing.Create(QStringLiteral("UK14"), {}, QStringLiteral("E|UK14"), 14);
        sold.MgtCode = QStringLiteral("14");
        sold.DOB = on(2016, 2, 1);
        sold.Movements.Create(on(2020, 7, 1), QStringLiteral("Y"), QString(), 0, vb::Currency::fromDouble(800), 25)
            .MoveLiveWeight = 610;
    }
    void holdHerd(dao::Database &db)
    {
        heldHerd();
        lineaccount::holdHerd(db, existing);
    }

    // The cleaning with every severity and two lesions listed, as of the day given.
    static import::readers::CleaningSettings everyListedCleaning(vb::Date today)
    {
        import::readers::CleaningSettings settings;
        settings.severities = {{QStringLiteral("1"), QStringLiteral("Mild")},
                               {QStringLiteral("2"), QStringLiteral("Moderate")},
                               {QStringLiteral("3"), QStringLiteral("Severe")}};
        settings.lesions = {{QStringLiteral("1"), QStringLiteral("Sole ulcer")}, {QStringLiteral("2"), QStringLiteral("Foul")}};
        settings.legAbrasionName = [] { return QStringLiteral("LEG ABRASION / LESION CHECK"); };
        settings.today = today;
        return settings;
    }

    // The cleaning as a run sets it up, with severity 3 and lesions 2 and 4 listed.
    static import::readers::CleaningSettings cleaning()
    {
        import::readers::CleaningSettings settings;
        settings.severities = {{QStringLiteral("3"), QStringLiteral("Severe")}};
        settings.lesions = {{QStringLiteral("2"), QStringLiteral("Foul")}, {QStringLiteral("4"), QStringLiteral("Sole bruise")}};
        settings.legAbrasionName = [] { return QStringLiteral("Leg Abrasion / Lesion Check"); };
        return settings;
    }

    // The read into the herd's animals as a run sets it up: a dairy herd of the enterprise, DOSE
    // the item with a quantity.
    import::readers::EventsTarget target(bool dairy = true, const QString &enterprise = QStringLiteral("B"))
    {
        import::readers::EventsTarget t(imported, existing, items, grazing);
        t.enterprise = enterprise;
        t.bovineDairy = dairy;
        t.nextTemporaryNumber = 42;
        t.itemFacts = [](std::int32_t item) { return import::readers::EventItemFacts{QStringLiteral("ZE"), item == 17}; };
        t.damSex = QStringLiteral("F");
        return t;
    }

    // The read of the items of every event into a dairy herd's animals, with no temporary
    // numbers given before.
    import::readers::EventsTarget everyEventTarget()
    {
        import::readers::EventsTarget t(imported, existing, items, grazing);
        t.bovineDairy = true;
        t.itemFacts = [](std::int32_t) { return import::readers::EventItemFacts{QStringLiteral("ZZ"), false}; };
        t.damSex = QStringLiteral("F");
        return t;
    }

private:
    void everyEventItem()
    {
        std::int32_t id = 10;
        for (const char *name : {"MASTITIS", "LAME", "PD", "CALVED", "LAMBED", "WEIGHED", "CONDITION SCORE",
                                 "MOBILITY SCORE", "HEAT"})
            items.Create(QLatin1String(name), id++, QStringLiteral("ZZ"), QLatin1String(name));
    }
};

} // namespace readerfixtures
