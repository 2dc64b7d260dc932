// The bytes as an extract's .DAT: checked, then read into a fresh herd model with a dataset's
// stock items (the fixture the reader's tests read through).
#include "LineAccountCheck.h"
#include "import/readers/JvrExtractReader.h"
#include "support/JvrExtractFixture.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const bool valid = import::readers::JvrExtractReader::check(bytes);
    readerfixtures::JvrExtractRead read;
    const auto result = read.read(bytes, vb::fromQDate(QDate(2030, 1, 1)));
    const import::readers::LineAccount &account = read.account;
    const veyanimals::CAnimals &animals = read.animals;
    if (result.refusal.isEmpty())
        requireEveryLineAccounted(account, notedLines(result.rejects));
    else
        requireRefusedReadAccounted(account);
    const auto &rejects = result.rejects;
    if (valid == (!rejects.empty() && animals.count() == 0 &&
                  rejects.front().reason.startsWith(QLatin1String("not a JVR extract"))))
        __builtin_trap(); // check and read disagree on the file
    if (valid != import::readers::JvrExtractReader::problem(bytes).isEmpty())
        __builtin_trap(); // check and the reason it gives disagree
    if (result.refusal.isEmpty() && animals.count() == 0)
        __builtin_trap(); // a file the reader takes holds animals
    return 0;
}
