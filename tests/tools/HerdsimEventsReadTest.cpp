// Every line of the events file herdsim writes for a generated herd is read by the Merge's reader.
#include "import/readers/EventsCsvReader.h"
#include "support/EventsCsvFixture.h"
#include "support/GeneratedHerdFiles.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace import::readers;

TEST(HerdsimEventsRead, EveryLineIsAnEvent)
{
    qsizetype calves = 0; // of both herds: a herd may have no calving since its last recording
    for (const int seed : {1, 7}) {
        const testsupport::GeneratedHerdFiles herd = testsupport::generatedHerdFiles(60, 3, seed, QDate(2024, 3, 31));
        const QByteArray &text = herd.events;
        const DecodedLines lines = EventsCsvReader::lines(text);

        QString problem;
        const auto header = EventsCsvReader::findHeader(lines, problem);
        ASSERT_TRUE(header) << problem.toStdString();
        EventHeadings headings = header->headings;
        const CleanedEvents cleaned = EventsCsvReader::clean(lines, *header, headings, {});
        EXPECT_TRUE(cleaned.rejects.empty()) << cleaned.rejects.front().text.toStdString();
        EXPECT_EQ(cleaned.linesRead, lines.size() - 1);
        EXPECT_EQ(cleaned.lines.count() + cleaned.amalgamated.size(), cleaned.linesRead);

        readerfixtures::EventsRead read(readerfixtures::EventsRead::Items::EveryEvent);
        veyanimals::CAnimals &imported = read.imported;
        ReaderRejects rejects;
        EventsCsvReader::read(cleaned, headings, read.everyEventTarget(), rejects);
        EXPECT_TRUE(rejects.empty()) << rejects.front().reason.toStdString();
        // Every kind of event the Merge reads is there.
        for (const char *kind : {",MASTITIS,", ",LAME,", ",PD,", ",CONDITION SCORE,", ",GRAZING POLICY,"})
            EXPECT_TRUE(text.contains(kind)) << kind;
        const qsizetype grazingLines = read.grazing.count();
        EXPECT_GT(grazingLines, 0);
        qsizetype herdCalves = 0;
        for (const veyanimals::CLivestock &animal : imported)
            herdCalves += animal.LSIDNo == -1;
        EXPECT_EQ(herdCalves, text.count(",CALVED,"));
        EXPECT_EQ(imported.count(), cleaned.lines.count() - grazingLines + herdCalves);
        calves += herdCalves;
        EXPECT_GT(herd.summary.mastitisEvents, 0);
    }
    EXPECT_GT(calves, 0);
}

// The simulated herd's events file as a spreadsheet may save it again reads as it does: every line
// padded past the widest, a separator ending every line (the header's too, or only the data
// lines'), a byte-order mark before it. No line is rejected and every cleaned line is the same.
TEST(HerdsimEventsRead, ASpreadsheetsSaveReadsAsTheFile)
{
    const QByteArray text = testsupport::generatedHerdFiles(60, 3, 17, QDate(2026, 3, 31)).events;
    const auto cleaned = [](const QByteArray &bytes) {
        const DecodedLines lines = EventsCsvReader::lines(bytes);
        QString problem;
        const auto header = EventsCsvReader::findHeader(lines, problem);
        EXPECT_TRUE(header) << problem.toStdString();
        EventHeadings headings = header ? header->headings : EventHeadings();
        return header ? EventsCsvReader::clean(lines, *header, headings, {}) : CleanedEvents();
    };
    const auto eachLine = [&text](const std::function<QByteArray(const QByteArray &, bool)> &change) {
        QByteArray out;
        bool header = true;
        for (const QByteArray &line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            out += change(line.chopped(1), header) + "\r\n"; // each line ends in CR LF
            header = false;
        }
        return out;
    };
    const CleanedEvents plain = cleaned(text);
    ASSERT_GT(plain.lines.count(), 100);
    const QByteArray variants[] = {
        eachLine([](const QByteArray &line, bool) { return line + QByteArray(22 - line.count(',') - 1, ','); }),
        eachLine([](const QByteArray &line, bool) { return line + ','; }),
        eachLine([](const QByteArray &line, bool header) { return header ? line : line + ','; }),
        "\xEF\xBB\xBF" + text,
    };
    for (const QByteArray &variant : variants) {
        SCOPED_TRACE(variant.left(200).toStdString());
        const CleanedEvents read = cleaned(variant);
        EXPECT_TRUE(read.rejects.empty()) << rejectLogLine(read.rejects.front()).toStdString();
        ASSERT_EQ(read.lines.count(), plain.lines.count());
        for (const auto &key : plain.lines.keys()) {
            const CleanLine *line = read.lines.find(key.toString());
            ASSERT_TRUE(line) << key.toString().toStdString();
            EXPECT_EQ(line->cells, plain.lines.find(key.toString())->cells);
        }
    }
}

} // namespace
