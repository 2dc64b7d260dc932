// The bytes as a Gallagher Smart TSI or Iconix Series weigh file (by the first byte), checked and
// read into a fresh herd model with a small herd.
#include "LineAccountCheck.h"
#include "import/readers/GallagherSmartTsiReader.h"
#include "import/readers/IconixSeriesReader.h"
#include "import/readers/TextLines.h"
#include "veyanimals/HerdObjects.h"

#include <cstddef>
#include <cstdint>

using namespace import::readers;

namespace {

void checkNotes(const WeighNoteMaps &notes, qsizetype lineCount)
{
    std::vector<WeighNote> all = animalNotes(notes.rejectedAnimals);
    for (const NoteMap *map : {&notes.rejectedEvents, &notes.warnings, &notes.amalgamatedEvents})
        for (WeighNote &note : eventNotes(*map))
            all.push_back(std::move(note));
    for (const WeighNote &note : all)
        if (note.lineNumber < 2 || note.lineNumber > lineCount)
            __builtin_trap(); // a note names a line that is no data line
    rejectWarnReportLines(headingsInColumnOrder({}), notes.view());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = DecodedLines::list(bytes);
    veyanimals::CAnimals imported, existing;
    existing.Create(QStringLiteral("UK1234567"), QStringLiteral("982000000000001"), QStringLiteral("E|UK1234567"), 101);
    existing.Create(QStringLiteral("GALLAGHER1"), QString(), QStringLiteral("E|GALLAGHER1"), 102);
    WeighTarget target(imported, existing);
    target.birthWeight = 40;
    target.currentWeights.insert(101, {40000, 500});
    target.animalKey = [](const QString &id) { return QStringLiteral("E|") + id; };
    target.cloneExisting = [](const veyanimals::CLivestock &a) { return a.Clone(); };
    target.numericMgtCode = [](const QString &) { return true; };
    WeighNoteMaps notes;
    QString problem;
    LineAccount account = LineAccount::forBytes(bytes);
    target.account = &account;
    if (size > 0 && data[0] % 2 == 0) {
        const auto items = [](const QString &h) -> std::optional<GallagherSmartTsiReader::EventItem> {
            if (h.size() % 3 == 0 || h == QLatin1String("LIVE WEIGHT"))
                return GallagherSmartTsiReader::EventItem{static_cast<std::int32_t>(h.size()) + 1, QStringLiteral("ZZ")};
            return std::nullopt;
        };
        if (const auto columns = GallagherSmartTsiReader::columns(lines, items, problem)) {
            GallagherSmartTsiReader::read(lines, *columns, target, 4, notes);
            checkNotes(notes, lines.size());
            requireEveryLineAccounted(account);
        }
    } else if (const auto columns = IconixSeriesReader::columns(lines, problem)) {
        IconixSeriesReader::read(lines, *columns, target, {12, 14}, notes);
        checkNotes(notes, lines.size());
        requireEveryLineAccounted(account);
    }
    return 0;
}
