// The bytes as an events file: header found, lines cleaned, then read into a fresh herd model
// over a herd whose cow of line number 12 holds calvings, an event, a recording and a move, and
// whose calf UK901 is held (the fixture the reader's tests read through); then imported whole
// (read and commit, as a Merge) into a dataset holding the same herd, every line counted kept
// held to the event the dataset holds after it.
#include "LineAccountCheck.h"
#include "WholeImportOptions.h"
#include "import/readers/EventsCsvReader.h"
#include "import/readers/TextLines.h"
#include "support/EventsCsvFixture.h"
#include "support/ReaderLineValues.h"
#include "vb/Conversions.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace import::readers;

namespace {

// The whole text's lines, as one decoding of all the bytes gives them: UTF-8 when they all are,
// after a byte-order mark; else Windows-1252, in which only the bytes 0x80 to 0x9F are not
// Latin-1 (see comparable).
struct WholeText {
    QStringList lines;
    bool windows1252 = false;
};

WholeText wholeText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    WholeText whole;
    QString text = utf8.decode(view);
    whole.windows1252 = utf8.hasError();
    if (whole.windows1252)
        text = QString::fromLatin1(view);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        whole.lines.append(text.sliced(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        whole.lines.append(text.sliced(start));
    return whole;
}

// A line with every character that came of a byte 0x80 to 0x9F made U+FFFD, whichever of the
// two decodings made it.
QString comparable(QString line, bool windows1252)
{
    if (windows1252)
        for (QChar &c : line)
            if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() <= 0x9F))
                c = QChar(0xFFFD);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DecodedLines lines = EventsCsvReader::lines(bytes);
    // Lines decoded one at a time, as asked for, decoded once and kept, or listed, are the lines
    // of the whole decoded text.
    const WholeText whole = wholeText(bytes);
    const QStringList listed = DecodedLines::list(bytes);
    DecodedLines kept(bytes, 64);
    kept.keepDecoded();
    const qsizetype count = whole.lines.size();
    if (lines.size() != count || listed.size() != count || kept.size() != count)
        std::abort();
    for (qsizetype i = 0; i < count; ++i) {
        const QString line = comparable(lines.at(i), whole.windows1252);
        const QString expected = comparable(whole.lines.at(i), whole.windows1252);
        if (line != expected || kept.view(i) != lines.at(i) ||
            listed.at(i) != lines.at(i).first(std::min(lines.at(i).size(), kLongestLine + 1)))
            std::abort();
    }
    QString problem;
    const auto header = EventsCsvReader::findHeader(lines, problem);
    if (!header)
        return 0;
    EventHeadings headings = header->headings;
    CleaningSettings settings = readerfixtures::EventsRead::cleaning();
    settings.today = vb::fromQDate(QDate(2026, 12, 16));
    LineAccount account = LineAccount::forBytes(bytes);
    settings.account = &account;
    const CleanedEvents cleaned = EventsCsvReader::clean(lines, *header, headings, settings);
    // No line kept is of a day after today.
    const int dateAt = headings.position(QStringLiteral("DATE"));
    for (const auto &entry : cleaned.lines) {
        const auto date = vb::dateFromText(entry.item.cells.value(dateAt));
        if (!date || std::floor(date->serial) > settings.today->serial)
            std::abort();
    }

    readerfixtures::EventsRead herd;
    herd.heldHerd();
    EventsTarget target = herd.target();
    target.account = &account;
    ReaderRejects rejects = cleaned.rejects;
    EventsCsvReader::read(cleaned, headings, target, rejects);
    requireEveryLineHasAFate(account);
    // A line named is rejected with its reason, or merged into a line filed before it, which the
    // amalgamation notes tell by the two lines' text: one note each at least.
    const NotedLines rejected = notedLines(rejects);
    qsizetype merged = 0;
    for (std::int32_t line = 1; line <= account.size(); ++line)
        merged += account.fate(line) == LineAccount::Fate::Named && !rejected.count(line);
    if (merged > cleaned.amalgamated.size())
        __builtin_trap(); // a line named with no note saying why
    for (const ReaderReject &reject : rejects)
        if (reject.lineNumber <= header->linesBefore || reject.lineNumber > lines.size())
            __builtin_trap(); // a reject names a line that is no data line

    static lineaccount::HeldDataset held([](dao::Database &db) { readerfixtures::EventsRead().holdHerd(db); });
    requireValuesHeld(held.import(10, bytes, lineaccount::eventsLineValues(bytes), [](import::CImportFile &importer) {
        // As a Merge sets it.
        importer.Enterprise = QStringLiteral("B");
        importer.AdvancedAnimalMatching = true;
    }));
    return 0;
}
