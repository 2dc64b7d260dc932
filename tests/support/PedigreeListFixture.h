#pragma once

// The pedigree list read as its reader's tests, the saved-shapes test and its fuzz target read
// it: against a dataset herd (smallHerd: cows IE101, IE102 and D1 and bull S5, each whose sire is
// a reference animal but IE102, whose sire is the herd's bull S5, and each with an event, a
// recording and a move, IE101 a calving and D1 a sale with its weight), with the links library's
// key maker; holdHerd writes the herd into a dataset for a whole import. Header alone: the fuzz target,
// which links no test library, includes it.

#include "import/readers/PedigreeCsvReader.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <vector>

namespace readerfixtures {

struct PedigreeListRead {
    static constexpr std::int32_t kUnknownSire = 900, kUnknownDam = 901;

    veyanimals::CAnimals herd, animals;
    veylinks::CImportFileHandling keys;
    std::vector<int> steps;
    import::readers::LineAccount account;

    veyanimals::CLivestock &add(const QString &tag, std::int32_t lsid)
    {
        return herd.Create(tag, {}, QStringLiteral("H|") + tag, lsid);
    }
    void smallHerd()
    {
        const auto on = [](int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); };
        std::int32_t lsid = 100;
        for (const char *tag : {"IE101", "IE102", "S5", "D1"}) {
            veyanimals::CLivestock &animal = add(QLatin1String(tag), ++lsid);
            animal.Sire().LSDeleteInd = QStringLiteral("R");
            animal.Sex = QLatin1String(tag).startsWith(QLatin1Char('S')) ? QStringLiteral("B") : QStringLiteral("C");
            animal.Usages.Create(on(2023, 4, 5), 4, QStringLiteral("V"), QStringLiteral("L"), lsid * 10, QStringLiteral("ZZ"),
                                 QStringLiteral("Weighed"), 500);
            animal.MilkRecordings.Create(on(2023, 5, 10), 23.5, -1, -1, 4.1, 4.8, 3.3, 150);
            animal.Movements.Create(on(2020, 1, 1), QStringLiteral("P"), QString(), 0, {}, lsid * 10);
        }
        herd.Item(QStringLiteral("H|IE101")).Calvings.Create(on(2022, 3, 1), 1, QStringLiteral("B"), {}, 1011, {}, QStringLiteral("Easy"));
        herd.Item(QStringLiteral("H|D1")).Movements.Create(on(2024, 2, 1), QStringLiteral("Y"), QString(), 0, {}, 1041).MoveLiveWeight = 580;
        veyanimals::CLivestock &sired = herd.Item(QStringLiteral("H|IE102"));
        sired.Sire().Init(QStringLiteral("S5"), QString(), QString(), {}, true);
        sired.Sire().LSIDNo = 103;
        sired.Sire().LSDeleteInd.clear();
    }
    void holdHerd(dao::Database &db)
    {
        smallHerd();
        lineaccount::holdHerd(db, herd);
    }
    import::readers::PedigreeCsvReader::Target target()
    {
        return {
            .herd = herd,
            .animals = animals,
            .keyOf = [this](const QString &tag) { return keys.GetJVRAnimalKey({}, {}, tag, {}, {}); },
            .noKey = veylinks::CImportFileHandling::NoAnimalKey,
            .unknownSireId = kUnknownSire,
            .unknownDamId = kUnknownDam,
            .sireSex = QStringLiteral("B"),
            .damSex = QStringLiteral("C"),
            .realSex = [](const QString &sex) {
                return sex == QLatin1String("C") ? QStringLiteral("F") : sex == QLatin1String("B") ? QStringLiteral("M") : QString();
            },
        };
    }
    // The notes of the read; a vb::VbError for a list the read refuses, naming the line.
    import::readers::ReaderRejects read(const QByteArray &bytes)
    {
        account = import::readers::LineAccount::forBytes(bytes);
        return import::readers::PedigreeCsvReader::read(bytes, target(), [this](int step) { steps.push_back(step); }, &account);
    }
    veyanimals::CLivestock &imported(const QString &tag) { return animals.Item(QStringLiteral("E|") + tag); }
};

} // namespace readerfixtures
