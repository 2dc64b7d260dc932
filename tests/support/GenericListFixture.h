#pragma once

// The generic animal list read as its reader's tests and its fuzz target read it: a weighing item
// 40, sex codes of their own, a market customer (7, Mart, M1) and, where asked (heldHerd), a
// dataset herd whose cow UK1 holds an event, a recording and moves, so a line of hers meets what
// the herd holds. Header alone: the fuzz target, which links no test library, includes it.

#include "import/readers/GenericAnimalList.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>

namespace readerfixtures {

struct GenericListRead {
    veyanimals::CAnimals imported, existing;
    import::readers::GenericListSettings settings;
    import::readers::ReaderRejects notes;
    import::readers::LineAccount account;

    GenericListRead()
    {
        settings.today = vb::fromQDate(QDate(2024, 6, 1));
        settings.sireSex = QStringLiteral("B");
        settings.steerSex = QStringLiteral("S");
        settings.damSex = QStringLiteral("C");
        settings.lact0Sex = QStringLiteral("H");
        settings.weighingItem = 40;
        settings.homeHolding = QStringLiteral("Home");
        settings.numericMgtCode = [](const QString &code) { return !code.isEmpty() && code.toInt() > 0; };
    }

    // Cow UK1 as the dataset holds her: born 01/02/2010 and weighed at birth (item 40), bought
    // 05/03/2012 for 300, calved 01/06/2012, a test day on 10/05/2023, sold 10/05/2024 at 620 kg.
    // holdHerd writes it into a dataset for a whole import.
    void heldHerd()
    {
        const auto on = [](int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); };
        veyanimals::CLivestock &cow = existing.Create(QStringLiteral("UK1"), {}, QStringLiteral("H|UK1"), 101);
        cow.DOB = on(2010, 2, 1);
        cow.Usages.Create(cow.DOB, 40, QStringLiteral("V"), QStringLiteral("L"), 11, QStringLiteral("ZZ"),
                          QStringLiteral("Birth weight"), 45);
        cow.MilkRecordings.Create(on(2023, 5, 10), 23.5, -1, -1, 4.1, 4.8, 3.3, 150);
        cow.Movements.Create(on(2012, 3, 5), QStringLiteral("P"), QStringLiteral("MART"), 7,
                             vb::Currency::fromDouble(300), 12);
        cow.Calvings.Create(on(2012, 6, 1), 1, QStringLiteral("B"), {}, 14, {}, QStringLiteral("Easy"));
        cow.Movements.Create(on(2024, 5, 10), QStringLiteral("Y"), QString(), 0, vb::Currency::fromDouble(900), 13)
            .MoveLiveWeight = 620;
    }
    void holdHerd(dao::Database &db)
    {
        heldHerd();
        lineaccount::holdHerd(db, existing);
    }

    // The holdings of the list's lines: a short line met among them ends the run (error 9).
    import::readers::GenericHoldings holdings(const QStringList &lines, const import::readers::GenericColumns &columns) const
    {
        return import::readers::GenericAnimalList::holdings(
            {{7, QStringLiteral("Mart"), QStringLiteral("M1"), QStringLiteral("B")}}, lines, columns, settings.homeHolding, 5);
    }
    // The data lines read into imported, the notes and account filled; a vb::VbError for a list
    // the read refuses, naming the line.
    std::int32_t read(const QByteArray &bytes, const QStringList &lines, const import::readers::GenericColumns &columns,
                      const import::readers::GenericHoldings &holdings)
    {
        notes.clear();
        account = import::readers::LineAccount::forBytes(bytes);
        return import::readers::GenericAnimalList::read(lines, columns, holdings, settings, {imported, existing}, &notes,
                                                        &account);
    }
};

} // namespace readerfixtures
