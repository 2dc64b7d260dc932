// The bytes as a pedigree list: checked, then read against a small herd. A broken line may end
// the read with its error, which then keeps no line; anything else that escapes, or a change to
// the herd, is a finding. Then the list imported whole (read and commit) into a dataset holding
// the same herd: a line counted kept whose registration number or name the dataset does not hold
// after it is a fault.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/PedigreeCsvReader.h"
#include "support/PedigreeListFixture.h"
#include "support/ReaderLineValues.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!import::readers::PedigreeCsvReader::check(bytes))
        return 0;
    readerfixtures::PedigreeListRead read;
    read.smallHerd();
    const auto herdText = [&read] {
        QStringList text;
        for (veyanimals::CLivestock &animal : read.herd)
            text << animal.EarTag() + u'|' + animal.Sire().LSDeleteInd + u'|' + QString::number(animal.Sire().LSIDNo) + u'|' +
                        animal.PedNo + u'|' + animal.PedName;
        return text;
    };
    const QStringList before = herdText();
    try {
        const import::readers::ReaderRejects notes = read.read(bytes);
        if (read.steps.size() != 5)
            __builtin_trap(); // every read reports its five steps
        requireEveryLineAccounted(read.account, notedLines(notes));
    } catch (const vb::VbError &) {
        // A line too short for a column it reads refuses the file, naming it.
        requireRefusedReadAccounted(read.account);
    }
    if (herdText() != before)
        __builtin_trap(); // the herd's own animals are never edited
    if (read.animals.count() > read.herd.count())
        __builtin_trap(); // the reader creates no animal
    static lineaccount::HeldDataset held([](dao::Database &db) { readerfixtures::PedigreeListRead().holdHerd(db); });
    requireValuesHeld(held.import(24, bytes, lineaccount::pedigreeLineValues(bytes)));
    return 0;
}
