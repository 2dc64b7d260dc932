// The bytes as a Quarnel herd file: checked, then read in both variants into a fresh herd model.
#include "LineAccountCheck.h"
#include "import/readers/QuarnelHerdFile.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace import::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = quarnel::lines(bytes);
    const vb::Date today = vb::fromQDate(QDate(2030, 1, 1));
    const QuarnelErrors errors = quarnel::check(lines, today);
    (void)quarnel::errorFileText(errors);
    for (std::int32_t mode : {1, 2}) {
        veyanimals::CAnimals imported, existing;
        veyanimals::CDeadstockList stock;
        veyanimals::CHerdDetails herd;
        PedigreeIndex sires, dams;
        existing.Create(QStringLiteral("UK500"), {}, QStringLiteral("E|UK500"), 500);
        stock.Create(QStringLiteral("B"), 1, QStringLiteral("ZZ"), QStringLiteral("CALVED"));
        QuarnelSettings settings;
        settings.mode = mode;
        settings.sirePrefix = QStringLiteral("QSIRE");
        settings.damPrefix = QStringLiteral("QDAM");
        veylinks::CImportFileHandling handling;
        settings.animalKey = handling.AnimalKeyMaker();
        settings.unspecifiedSire = handling.UnspecifiedSire();
        settings.today = today;
        LineAccount account = LineAccount::forBytes(bytes);
        settings.account = &account;
        QuarnelReader reader(settings, {imported, existing, stock, herd, sires, dams});
        try {
            reader.readHeader(lines);
            reader.readAnimals(lines);
            reader.readStockItems(lines);
            reader.readAnimalRecords(lines);
            // A line noted (loaded with a note, or an event line passed over with why) is never one
            // the check refuses.
            for (const ReaderReject &note : reader.notes())
                if (errors.contains(note.lineNumber) || note.reason.isEmpty())
                    __builtin_trap();
            NotedLines noted = notedLines(reader.notes());
            for (auto error = errors.constBegin(); error != errors.constEnd(); ++error)
                noted.insert(error.key());
            requireEveryLineAccounted(account, noted);
        } catch (const vb::VbError &error) {
            requireRefusedReadAccounted(account);
            // Only a date or a value the check lists may end the read, or a date the herd's own
            // animal makes impossible (before the birth the dataset holds for it), which the check
            // of the file alone cannot know.
            const bool herdDate = error.number() == 6 &&
                                  error.description().contains(QRegularExpression(QStringLiteral("^Line \\d+: The (date|calving) ")));
            if ((error.number() != 13 && error.number() != 6) || (errors.isEmpty() && !herdDate))
                __builtin_trap();
        }
    }
    return 0;
}
