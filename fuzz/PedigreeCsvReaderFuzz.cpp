// The bytes as a pedigree list: checked, then read against a small herd. A broken line may end
// the read with its error; anything else that escapes, or a change to the herd, is a finding.
#include "LineAccountCheck.h"
#include "import/readers/PedigreeCsvReader.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <cstddef>
#include <cstdint>

using import::readers::PedigreeCsvReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!PedigreeCsvReader::check(bytes))
        return 0;
    veyanimals::CAnimals herd, animals;
    veylinks::CImportFileHandling keys;
    for (const char *tag : {"IE101", "IE102", "S5", "D1"}) {
        veyanimals::CLivestock &animal = herd.Create(QLatin1String(tag), {}, QStringLiteral("E|") + QLatin1String(tag));
        animal.Sire().LSDeleteInd = QStringLiteral("R");
        animal.Sex = QLatin1String(tag).startsWith(QLatin1Char('S')) ? QStringLiteral("B") : QStringLiteral("C");
    }
    const PedigreeCsvReader::Target target{
        .herd = herd,
        .animals = animals,
        .keyOf = [&keys](const QString &tag) { return keys.GetJVRAnimalKey({}, {}, tag, {}, {}); },
        .noKey = veylinks::CImportFileHandling::NoAnimalKey,
        .unknownSireId = 900,
        .unknownDamId = 901,
        .sireSex = QStringLiteral("B"),
        .damSex = QStringLiteral("C"),
        .realSex = [](const QString &sex) { return sex == QLatin1String("C") ? QStringLiteral("F") : QStringLiteral("M"); },
    };
    int steps = 0;
    try {
        auto account = import::readers::LineAccount::forBytes(bytes);
        PedigreeCsvReader::read(bytes, target, [&steps](int) { ++steps; }, &account);
        if (steps != 5)
            __builtin_trap(); // every read reports its five steps
        requireEveryLineAccounted(account);
    } catch (const vb::VbError &) {
        // A line too short for a column it reads refuses the file, naming it.
    }
    for (veyanimals::CLivestock &animal : herd)
        if (animal.Sire().LSDeleteInd != QLatin1String("R") || !animal.PedNo.isEmpty())
            __builtin_trap(); // the herd's own animals are never edited
    if (animals.count() > herd.count())
        __builtin_trap(); // the reader creates no animal
    return 0;
}
