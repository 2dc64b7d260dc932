// The bytes as a generic animal list: columns, holdings and every line read into a fresh herd
// model over a herd whose cow UK1 holds an event, a recording and moves (the fixture the reader's
// tests read through), so a line of hers meets what the herd holds. A short line may end the
// read with its error, and a second line of one animal with its own; nothing else may. Then the
// list imported whole (read and commit) into a dataset holding the same herd: a line counted kept
// whose animal, pedigree number or sale weight the dataset does not hold after it is a fault.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/GenericAnimalList.h"
#include "support/GenericListFixture.h"
#include "support/ReaderLineValues.h"
#include "vb/VbError.h"

#include <cstddef>
#include <cstdint>

using namespace import::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = GenericAnimalList::lines(bytes);
    QString problem;
    const auto columns = GenericAnimalList::columns(lines, problem);
    if (!columns)
        return 0;
    // The check's verdict on the lines; the reader takes the lines whatever it says.
    (void)GenericAnimalList::lineProblem(lines, *columns);
    readerfixtures::GenericListRead read;
    read.heldHerd();
    read.settings.homeHolding = QStringLiteral("UK123");
    read.settings.advancedMatching = size % 2 == 0;
    read.settings.linkEID2 = size % 3 == 0;
    read.settings.monthsToBand = [](std::int32_t months) { return months / 14; };
    GenericHoldings holdings;
    try {
        holdings = read.holdings(lines, *columns);
    } catch (const vb::VbError &e) {
        // A short line met while the holdings are gathered ends the run before any line is read.
        if (e.number() != 9)
            __builtin_trap();
        return 0;
    }
    try {
        read.read(bytes, lines, *columns, holdings);
        requireEveryLineAccounted(read.account, notedLines(read.notes));
    } catch (const vb::VbError &e) {
        if (e.number() != 9 && e.number() != 457)
            __builtin_trap();
        requireRefusedReadAccounted(read.account);
    }
    static lineaccount::HeldDataset held([](dao::Database &db) { readerfixtures::GenericListRead().holdHerd(db); });
    requireValuesHeld(held.import(17, bytes, lineaccount::genericListLineValues(bytes), [&](import::CImportFile &importer) {
        importer.AdvancedAnimalMatching = size % 2 == 0;
        importer.bLinkEID2 = size % 3 == 0;
    }));
    return 0;
}
