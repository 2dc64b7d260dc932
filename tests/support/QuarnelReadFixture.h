#pragma once

// The Quarnel herd file reader set up as a run sets it up, over a herd that holds events, a
// calving, a test day and moves: the reader's tests, its saved-shapes test and its fuzz target
// read through it. Header only, so the fuzz target needs no test library.

#include "import/readers/LineAccount.h"
#include "import/readers/QuarnelHerdFile.h"
#include "import/readers/TextLines.h"
#include "support/HeldRows.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QScopeGuard>
#include <QSet>
#include <optional>

namespace testsupport {

struct QuarnelRead {
    veyanimals::CAnimals imported, existing;
    veyanimals::CDeadstockList stock;
    veyanimals::CHerdDetails herd;
    import::readers::PedigreeIndex sires, dams;
    veylinks::CImportFileHandling handling;
    import::readers::QuarnelSettings settings;
    import::readers::ReaderRejects notes; // of the last read, a read that ended too

    QuarnelRead()
    {
        settings.animalKey = handling.AnimalKeyMaker();
        settings.homeNAID = 77;
        settings.sireSex = QStringLiteral("B");
        settings.damSex = QStringLiteral("F");
        settings.sirePrefix = QStringLiteral("QSIRE");
        settings.damPrefix = QStringLiteral("QDAM");
        settings.unspecifiedSire = handling.UnspecifiedSire();
        std::int32_t id = 1;
        for (const char *code : {"B", "D", "G", "P", "O", "A", "L", "Z", "H", "N", "V", "Q", "1", "F", "R", "X"})
            stock.Create(QLatin1String(code), id++, QStringLiteral("ZZ"), QLatin1String(code));
        existing.Create(QStringLiteral("UK500"), {}, QStringLiteral("E|UK500"), 500);
        holdRecords(existing.Create(QStringLiteral("UK600"), {}, QStringLiteral("E|UK600"), 600));
    }

    // Cow UK600 as the dataset holds her: weighed 550 on 10/04/2020 (the item V, id 11) and a
    // mastitis in one quarter that day (Z, 8), calved 01/01/2020 ("Easy"), a test day on
    // 15/04/2020, sold 01/09/2020 for 1200 ("sold") at 640 kg. holdHerd writes the herd into a
    // dataset for a whole import.
    static void holdRecords(veyanimals::CLivestock &cow)
    {
        const vb::Date weighed{43931}, calved{43831}, tested{43936}, sold{44075};
        cow.Usages.Create(weighed, 11, QStringLiteral("V"), QStringLiteral("L"), 21, QStringLiteral("ZZ"),
                          QStringLiteral("weighed"), 550, 0, {}, 0, 0, 0, 0, 1);
        veyanimals::CUsages &events = cow.Usages;
        auto mastitis = std::make_shared<veyanimals::CUsage>();
        mastitis->UseDate = weighed;
        mastitis->UseDSID = 8;
        mastitis->DSIdentifier = QStringLiteral("Z");
        mastitis->UseID = 22;
        mastitis->UseDesc = QStringLiteral("Mastitis");
        mastitis->UseQuarterFL = 1;
        mastitis->UseAddInfo1 = 2;
        mastitis->UseDays = 1;
        events.Usages.Add(mastitis, mastitis->UsageKey());
        cow.Calvings.Create(calved, 1, QStringLiteral("B"), {}, 23, {}, QStringLiteral("Easy"));
        cow.MilkRecordings.Create(tested, 10.5, 11.25, 0, 3.95, 4.6, 3.21, 125, {}, 41);
        veyanimals::CMovement &sale = cow.Movements.Create(sold, QStringLiteral("Y"), QString(), 0, vb::Currency::fromDouble(1200), 31);
        sale.MoveDesc = QStringLiteral("sold");
        sale.MoveLiveWeight = 640;
    }
    void holdHerd(dao::Database &db) { lineaccount::holdHerd(db, existing); }

    import::readers::QuarnelReader reader() { return import::readers::QuarnelReader(settings, {imported, existing, stock, herd, sires, dams}); }
    // The passes a run makes; a fault that ends the read is thrown, the notes kept all the same.
    void read(const QStringList &lines)
    {
        import::readers::QuarnelReader r = reader();
        const auto keepNotes = qScopeGuard([&] { notes = r.notes(); });
        if (!settings.recordingsLoad)
            r.readHeader(lines);
        r.readAnimals(lines);
        if (!settings.recordingsLoad)
            r.readStockItems(lines);
        r.readAnimalRecords(lines);
    }
    veyanimals::CLivestock &animal(int at = 0) { return imported.Item(imported.Keys().at(static_cast<size_t>(at))); }

    // The first line the account names that no note names: its own, or for a line that goes with
    // an animal line passed over, that animal line's. Nothing where each has one. Of a read that
    // ended, the refusal names every line.
    std::optional<std::int32_t> namedWithoutNote(const QStringList &lines, const import::readers::LineAccount &account) const
    {
        QSet<std::int32_t> noted;
        for (const import::readers::ReaderReject &note : notes)
            if (!note.reason.isEmpty())
                noted.insert(note.lineNumber);
        std::int32_t animalLine = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto number = static_cast<std::int32_t>(i + 1);
            if (const auto line = import::readers::quarnel::record(lines.at(i), number, import::readers::FileWidth());
                line && line->kind == 11)
                animalLine = number;
            if (account.fate(number) == import::readers::LineAccount::Fate::Named && !noted.contains(number) &&
                !(animalLine != 0 && noted.contains(animalLine)))
                return number;
        }
        return std::nullopt;
    }
};

} // namespace testsupport
