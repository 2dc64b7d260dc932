// The bytes as a generic animal list: columns, holdings and every line read into a fresh herd
// model holding one animal. A short line may end the read with its error; nothing else may.
#include "LineAccountCheck.h"
#include "import/readers/GenericAnimalList.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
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
    veyanimals::CAnimals imported, existing;
    existing.Create(QStringLiteral("UK1"), QStringLiteral("123"), QStringLiteral("H1"), 7);
    GenericListSettings settings;
    settings.today = vb::fromQDate(QDate(2024, 6, 1));
    settings.sireSex = QStringLiteral("B");
    settings.steerSex = QStringLiteral("S");
    settings.damSex = QStringLiteral("C");
    settings.lact0Sex = QStringLiteral("H");
    settings.weighingItem = 40;
    settings.homeHolding = QStringLiteral("UK123");
    settings.advancedMatching = size % 2 == 0;
    settings.linkEID2 = size % 3 == 0;
    settings.numericMgtCode = [](const QString &code) {
        bool ok = false;
        return code.toInt(&ok) >= 0 && ok;
    };
    settings.monthsToBand = [](std::int32_t months) { return months / 14; };
    LineAccount account = LineAccount::forBytes(bytes);
    try {
        const GenericHoldings holdings = GenericAnimalList::holdings(
            {{5, QStringLiteral("Home"), QStringLiteral("UK123"), QStringLiteral("^")}}, lines, *columns,
            settings.homeHolding, 5);
        ReaderRejects notes;
        GenericAnimalList::read(lines, *columns, holdings, settings, {imported, existing}, &notes, &account);
        requireEveryLineAccounted(account, notedLines(notes));
    } catch (const vb::VbError &e) {
        // A short line, or a second line for an animal already read.
        if (e.number() != 9 && e.number() != 457)
            __builtin_trap();
        requireRefusedReadAccounted(account);
    }
    return 0;
}
