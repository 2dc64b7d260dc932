#pragma once

// The ICBF herd file read as its reader's tests, the saved-shapes test and its fuzz target read
// it: with the built-in event items, against a dataset herd whose cow IE1001 holds what a file's
// line may meet again, a recording, an event and a calving of the fixture file's days (of the
// fixture's values) and a sale with its weight, so that the lines the dataset already holds are
// read too. Header alone: the fuzz target, which links no test library, includes it.

#include "import/readers/IcbfHerdFileReader.h"
#include "support/HeldRows.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <QList>
#include <optional>

namespace readerfixtures {

// The dataset herd of the read: cow IE1001 (LSIDNo 55) of stock type B2 and pedigree number OLD.
inline void icbfDatasetHerd(veyanimals::CAnimals &existing)
{
    veyanimals::CLivestock &cow = existing.Create(QStringLiteral("IE1001"), {}, QStringLiteral("E|IE1001"), 55);
    cow.LSIDType = QStringLiteral("B2");
    cow.PedNo = QStringLiteral("OLD");
    const auto on = [](int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); };
    cow.MilkRecordings.Create(on(2023, 5, 10), 23.5, -1, -1, 4.12, 0, 0, 152);
    cow.Calvings.Create(on(2023, 3, 1), 1, QStringLiteral("B"), {}, 901, {}, QStringLiteral("ICBF-Considerable difficulty"));
    cow.Usages.Create(on(2023, 12, 1), 2, QStringLiteral("D"), {}, 902, QStringLiteral("ZZ"), QStringLiteral("ICBF Event"), 0);
    cow.Movements.Create(on(2024, 3, 1), QStringLiteral("Y"), QString(), 0, {}, 903).MoveLiveWeight = 600;
}

// The dataset herd written into a dataset, for a whole import.
inline void icbfHoldHerd(dao::Database &db)
{
    veyanimals::CAnimals existing;
    icbfDatasetHerd(existing);
    lineaccount::holdHerd(db, existing);
}

// The check of the bytes as of today against the dataset herd, the lines it notes added to notes:
// why it refuses them, nothing where it takes them.
inline std::optional<QString> icbfCheck(const QByteArray &bytes, vb::Date today, import::readers::ReaderRejects &notes)
{
    veyanimals::CAnimals existing;
    icbfDatasetHerd(existing);
    return import::readers::IcbfHerdFileReader::check(bytes, today, &existing, &notes);
}

struct IcbfHerdFileRead {
    veyanimals::CHerdDetails herd;
    veyanimals::CAnimals animals, existing;
    veyanimals::CDeadstockList items;
    veylinks::CImportFileHandling handling;
    QList<std::int32_t> sections;
    import::readers::ReaderRejects notes;
    import::readers::LineAccount account;

    // Reads bytes that the check let through.
    explicit IcbfHerdFileRead(const QByteArray &bytes, bool recordingsLoad = false)
        : account(import::readers::LineAccount::forBytes(bytes))
    {
        std::int32_t id = 0;
        for (const char *code : {"B", "D", "C", "V", "1", "Q", "U"})
            items.Create(QLatin1String(code), ++id, QStringLiteral("ZZ"), QLatin1String(code));
        icbfDatasetHerd(existing);
        import::readers::IcbfHerdFileReader::Target target(herd, animals, existing, items);
        target.recordingsLoad = recordingsLoad;
        target.sex = {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("H")};
        target.numericMgtCode = [](const QString &code) { return !code.isEmpty() && code.toInt() > 0; };
        target.progress = [this](std::int32_t section, bool) { sections << section; };
        target.animalKey = handling.AnimalKeyMaker();
        target.notes = &notes;
        target.account = &account;
        import::readers::IcbfHerdFileReader::read(bytes, target, 4);
    }
    veyanimals::CLivestock &animal(const char *key) const { return animals.Item(QLatin1String(key)); }
};

} // namespace readerfixtures
