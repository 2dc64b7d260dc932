// The bytes as a Gallagher Smart TSI or Iconix Series weigh file (by the first byte), checked and
// read into a fresh herd model against a small herd, whose cow holds a weighing of the import's
// date when the second byte is even; then imported whole (read and commit) into a dataset holding
// the same herd, every line counted kept held to the weighing the dataset holds after it.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/GallagherSmartTsiReader.h"
#include "import/readers/IconixSeriesReader.h"
#include "import/readers/TextLines.h"
#include "support/ReaderLineValues.h"
#include "support/WeighFileFixture.h"

#include <cstddef>
#include <cstdint>

using namespace import::readers;

namespace {

// Every note names a data line; the lines they name.
NotedLines checkNotes(const WeighNoteMaps &notes, qsizetype lineCount)
{
    std::vector<WeighNote> all = animalNotes(notes.rejectedAnimals);
    for (const NoteMap *map : {&notes.rejectedEvents, &notes.warnings, &notes.amalgamatedEvents})
        for (WeighNote &note : eventNotes(*map))
            all.push_back(std::move(note));
    NotedLines noted;
    for (const WeighNote &note : all) {
        if (note.lineNumber < 2 || note.lineNumber > lineCount || note.message.isEmpty())
            __builtin_trap(); // a note names a line that is no data line, or says nothing
        noted.insert(note.lineNumber);
    }
    rejectWarnReportLines(headingsInColumnOrder({}), notes.view());
    return noted;
}

lineaccount::HeldDataset &heldDataset()
{
    static lineaccount::HeldDataset held([](dao::Database &db) { readerfixtures::WeighFileRead().holdHerd(db); });
    return held;
}

// The whole import of the bytes, as Gallagher (mode 25) or Iconix (27), on the fixture's date.
void importWhole(const QByteArray &bytes, bool gallagher, bool heldWeighing)
{
    const vb::Date date = readerfixtures::WeighFileRead().target.thisDate;
    const lineaccount::LineValues values = lineaccount::weighLineValues(bytes, gallagher ? u',' : u'\t', date);
    requireValuesHeld(heldDataset().import(gallagher ? 25 : 27, bytes, values, [&](import::CImportFile &importer) {
        importer.ThisDate = date;
        if (heldWeighing)
            lineaccount::HeldRows{*vey::program().g->DBDll}.event(101, QStringLiteral("V"), date, 500);
    }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = DecodedLines::list(bytes);
    readerfixtures::WeighFileRead read;
    if (size > 1 && data[1] % 2 == 0)
        read.heldWeighing(500);
    QString problem;
    LineAccount account = LineAccount::forBytes(bytes);
    read.target.account = &account;
    if (size > 0 && data[0] % 2 == 0) {
        // The fixture's items, and one of its own for every heading of a length a multiple of 3.
        const auto items = [](const QString &h) -> std::optional<GallagherSmartTsiReader::EventItem> {
            if (const auto item = readerfixtures::WeighFileRead::gallagherItem(h))
                return item;
            if (h.size() % 3 == 0)
                return GallagherSmartTsiReader::EventItem{static_cast<std::int32_t>(h.size()) + 100, QStringLiteral("ZZ")};
            return std::nullopt;
        };
        if (const auto columns = GallagherSmartTsiReader::columns(lines, items, problem)) {
            GallagherSmartTsiReader::read(lines, *columns, read.target, 4, read.notes);
            requireEveryLineAccounted(account, checkNotes(read.notes, lines.size()));
        }
    } else if (const auto columns = IconixSeriesReader::columns(lines, problem)) {
        IconixSeriesReader::read(lines, *columns, read.target,
                                 {readerfixtures::WeighFileRead::kWeighed, readerfixtures::WeighFileRead::kScore}, read.notes);
        requireEveryLineAccounted(account, checkNotes(read.notes, lines.size()));
    }
    importWhole(bytes, size > 0 && data[0] % 2 == 0, size > 1 && data[1] % 2 == 0);
    return 0;
}
