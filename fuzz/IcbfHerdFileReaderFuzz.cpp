// The bytes as an ICBF herd file: checked, with the lines it notes, then, when the check passes,
// read into a fresh herd model with the built-in event items.
#include "LineAccountCheck.h"
#include "import/readers/IcbfHerdFileReader.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    veyanimals::CAnimals animals, existing;
    existing.Create(QStringLiteral("IE1001"), {}, QStringLiteral("E|IE1001"), 55);
    import::readers::ReaderRejects notes;
    if (import::readers::IcbfHerdFileReader::check(bytes, vb::fromQDate(QDate(2030, 1, 1)), &existing, &notes))
        return 0;
    for (const import::readers::ReaderReject &note : notes)
        if (note.lineNumber < 1 || note.reason.isEmpty())
            __builtin_trap(); // a note names no line of the file, or says nothing

    veyanimals::CHerdDetails herd;
    veyanimals::CDeadstockList items;
    std::int32_t id = 0;
    for (const char *code : {"B", "D", "C", "V", "1", "Q", "U"})
        items.Create(QLatin1String(code), ++id, QStringLiteral("ZZ"), QLatin1String(code));
    import::readers::IcbfHerdFileReader::Target target(herd, animals, existing, items);
    target.sex = {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("H")};
    veylinks::CImportFileHandling handling;
    target.animalKey = handling.AnimalKeyMaker();
    import::readers::ReaderRejects passedOver;
    auto account = import::readers::LineAccount::forBytes(bytes);
    target.notes = &passedOver;
    target.account = &account;
    import::readers::IcbfHerdFileReader::read(bytes, target, 4);
    for (const import::readers::ReaderReject &note : passedOver)
        if (note.lineNumber < 1 || note.reason.isEmpty() || account.fate(note.lineNumber) == import::readers::LineAccount::Fate::None)
            __builtin_trap();
    requireEveryLineAccounted(account);
    return 0;
}
