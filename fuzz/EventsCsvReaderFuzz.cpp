// The bytes as an events file: header found, lines cleaned, then read into a fresh herd model.
#include "import/readers/EventsCsvReader.h"
#include "import/readers/TextLines.h"
#include "veyanimals/HerdObjects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace import::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DecodedLines lines = EventsCsvReader::lines(bytes);
    // Lines decoded one at a time, as asked for or all at once, are the lines of the whole
    // decoded text.
    const QString text = decodeText(bytes);
    const QList<QStringView> whole = lineViews(text);
    if (decodeLines(bytes) != splitLines(text) || lines.size() != whole.size())
        std::abort();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i) != whole.at(i))
            std::abort();
    QString problem;
    const auto header = EventsCsvReader::findHeader(lines, problem);
    if (!header)
        return 0;
    EventHeadings headings = header->headings;
    CleaningSettings settings;
    settings.severities = {{QStringLiteral("3"), QStringLiteral("Severe")}};
    settings.lesions = {{QStringLiteral("2"), QStringLiteral("Foul")}};
    settings.legAbrasionName = [] { return QStringLiteral("LEG ABRASION / LESION CHECK"); };
    const CleanedEvents cleaned = EventsCsvReader::clean(lines, *header, headings, settings);

    veyanimals::CAnimals imported, existing;
    veyanimals::CDeadstockList items;
    veyanimals::CGrazingPolicies grazing;
    const char *names[] = {"MASTITIS", "LAME", "PD", "CALVED", "LAMBED", "WEIGHED", "CONDITION SCORE", "HEAT"};
    std::int32_t id = 10;
    for (const char *name : names)
        items.Create(QLatin1String(name), id++, QStringLiteral("ZZ"), QLatin1String(name));
    existing.Create(QStringLiteral("UK1"), QStringLiteral("123"), QStringLiteral("E|UK1"));
    EventsTarget target(imported, existing, items, grazing);
    target.bovineDairy = true;
    target.nextTemporaryNumber = 1;
    target.itemFacts = [](std::int32_t item) { return EventItemFacts{QStringLiteral("ZZ"), item % 2 == 0}; };
    target.damSex = QStringLiteral("F");
    ReaderRejects rejects = cleaned.rejects;
    EventsCsvReader::read(cleaned, headings, target, rejects);
    for (const ReaderReject &reject : rejects)
        if (reject.lineNumber <= header->linesBefore || reject.lineNumber > lines.size())
            __builtin_trap(); // a reject names a line that is no data line
    return 0;
}
