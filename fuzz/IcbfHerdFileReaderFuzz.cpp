// The bytes as an ICBF herd file: checked, with the lines it notes, then, when the check passes,
// read into a fresh herd model with the built-in event items, against a dataset herd holding a
// recording, events and a sale the file's lines may meet again; then imported whole (read and
// commit) into a dataset holding the same herd, every line counted kept held to what the dataset
// holds after it.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/IcbfHerdFileReader.h"
#include "support/IcbfHerdFileFixture.h"
#include "support/ReaderLineValues.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    import::readers::ReaderRejects notes;
    if (readerfixtures::icbfCheck(bytes, vb::fromQDate(QDate(2030, 1, 1)), notes))
        return 0; // refused before any line is read
    for (const import::readers::ReaderReject &note : notes)
        if (note.lineNumber < 1 || note.reason.isEmpty())
            __builtin_trap(); // a note names no line of the file, or says nothing

    const readerfixtures::IcbfHerdFileRead read(bytes);
    for (const import::readers::ReaderReject &note : read.notes)
        if (note.lineNumber < 1 || note.reason.isEmpty() ||
            read.account.fate(note.lineNumber) != import::readers::LineAccount::Fate::Named)
            __builtin_trap(); // a line passed over with a note is named, never kept
    requireEveryLineAccounted(read.account, notedLines(read.notes));

    static lineaccount::HeldDataset held(readerfixtures::icbfHoldHerd);
    held.setLeftOutLinesNamed(true);
    requireValuesHeld(held.import(16, bytes, lineaccount::icbfLineValues(bytes)));
    return 0;
}
