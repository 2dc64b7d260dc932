// Every reader of a separated file, given valid files saved again in every shape a spreadsheet or
// a hand edit makes (SavedShapes.h), stores what the plain file stores with nothing said; and a
// comma typed into any one cell is read as the value it joins or names its line, never moves the
// line's values to other columns in silence. The files: the generated herd's extract and events
// file, and small files of every kind of line of each format.
#include "HerdObjectsText.h"
#include "SavedShapes.h"

#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "import/readers/EventsCsvReader.h"
#include "import/readers/JvrExtractReader.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace saved_shapes_tests {

namespace {

using namespace import::readers;
using importtest::ReadOutcome;
using importtest::ShapeOptions;

vb::Date today() { return vb::fromQDate(QDate(2026, 12, 16)); }

QByteArray fixture(const QString &path)
{
    QFile file(testsupport::dataPath(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void nameAll(ReadOutcome &outcome, const ReaderRejects &rejects)
{
    for (const ReaderReject &reject : rejects)
        outcome.name(reject.lineNumber, reject.reason);
}

// The generated herd's two files: small enough that every shape of both reads in a second or two.
struct GeneratedHerd {
    QByteArray extract, events;
};
const GeneratedHerd &generatedHerd()
{
    static const GeneratedHerd files = [] {
        testsupport::ScratchDir dir;
        auto db = dao::Database::open(testsupport::copyDataTemplate(dir));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 12;
        settings.years = 2;
        settings.seed = 17;
        settings.endDate = vb::fromQDate(QDate(2026, 3, 31));
        veyanimals::simulateHerd(*db, settings);
        GeneratedHerd made{veyanimals::simulatedJvrExtractText(*db), veyanimals::simulatedEventsCsvText(*db)};
        db->close();
        return made;
    }();
    return files;
}

// Runs every shape and comma; the test fails listing each shape and kind of line that does not hold.
void expectEveryShapeHolds(const char *reader, const QByteArray &plain, const importtest::ReadFile &read,
                           const ShapeOptions &options)
{
    const ReadOutcome first = read(plain);
    ASSERT_TRUE(first.refusal.isEmpty()) << first.refusal.toStdString();
    const auto failures = importtest::shapeFailures(plain, read, options);
    EXPECT_TRUE(failures.empty()) << importtest::failureReport(QLatin1String(reader), failures).toStdString();
}

// ---- The events file of the Merge.

ReadOutcome readEvents(const QByteArray &bytes)
{
    ReadOutcome outcome;
    const DecodedLines lines = EventsCsvReader::lines(bytes);
    QString problem;
    const auto header = EventsCsvReader::findHeader(lines, problem);
    if (!header) {
        outcome.refusal = problem;
        return outcome;
    }
    EventHeadings headings = header->headings;
    CleaningSettings settings;
    settings.severities = {{QStringLiteral("1"), QStringLiteral("Mild")},
                           {QStringLiteral("2"), QStringLiteral("Moderate")},
                           {QStringLiteral("3"), QStringLiteral("Severe")}};
    settings.lesions = {{QStringLiteral("1"), QStringLiteral("Sole ulcer")}, {QStringLiteral("2"), QStringLiteral("Foul")}};
    settings.legAbrasionName = [] { return QStringLiteral("LEG ABRASION / LESION CHECK"); };
    settings.today = today();
    const CleanedEvents cleaned = EventsCsvReader::clean(lines, *header, headings, settings);
    nameAll(outcome, cleaned.rejects);
    nameAll(outcome, cleaned.notes);

    veyanimals::CAnimals imported, existing;
    veyanimals::CDeadstockList items;
    veyanimals::CGrazingPolicies grazing;
    std::int32_t id = 10;
    for (const char *name : {"MASTITIS", "LAME", "PD", "CALVED", "LAMBED", "WEIGHED", "CONDITION SCORE",
                             "MOBILITY SCORE", "HEAT"})
        items.Create(QLatin1String(name), id++, QStringLiteral("ZZ"), QLatin1String(name));
    EventsTarget target(imported, existing, items, grazing);
    target.bovineDairy = true;
    target.itemFacts = [](std::int32_t) { return EventItemFacts{QStringLiteral("ZZ"), false}; };
    target.damSex = QStringLiteral("F");
    ReaderRejects rejects;
    EventsCsvReader::read(cleaned, headings, target, rejects);
    nameAll(outcome, rejects);
    outcome.stored = importtest::animalsText(imported) + importtest::grazingText(grazing);
    outcome.stored << QStringLiteral("amalgamated %1").arg(cleaned.amalgamated.size());
    return outcome;
}

ShapeOptions eventsOptions(const QByteArray &plain)
{
    ShapeOptions options;
    options.headingLines = 1;
    const int event = static_cast<int>(QString::fromUtf8(plain.left(plain.indexOf('\n'))).split(u',').indexOf(QStringLiteral("EVENT")));
    options.kindOf = [event](const QStringList &cells) { return cells.value(event).trimmed(); };
    return options;
}

TEST(SavedShapes, EventsFileOfTheGeneratedHerd)
{
    const QByteArray plain = generatedHerd().events;
    ShapeOptions options = eventsOptions(plain);
    options.sampleLines = true;
    expectEveryShapeHolds("events CSV (generated herd)", plain, readEvents, options);
}

TEST(SavedShapes, EventsFileOfEveryEvent)
{
    const QByteArray plain = "DATE,LINENO,EVENT,SUB-CLINICAL,SEVERITY,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,DAYS,QTY,"
                             "RESULT,SCORE,LESION,COMMENT,CALFEARTAG,CALFSEX,CALFWEIGHT,NODAYSGRAZED,"
                             "AVRNOCOWSGRAZED,AVRNOCOWSINMILK\n"
                             "01/03/2026,97,MASTITIS,0,2,1,0,0,1,3,,,,,Hind left,,,,,,\n"
                             "02/03/2026,97,MASTITIS,1,,0,0,1,0,,,,,,,,,,,,\n"
                             "03/03/2026,12,LAME,,,,,,,2,,,,1,Sole ulcer left hind,,,,,,\n"
                             "04/03/2026,12,PD,,,,,,,40,,+,,,recheck,,,,,,\n"
                             "05/03/2026,12,CONDITION SCORE,,,,,,,,,,3.25,,,,,,,,\n"
                             "06/03/2026,12,MOBILITY SCORE,,,,,,,,,,2,,,,,,,,\n"
                             "07/03/2026,44,CALVED,,,,,,,,,,,,,UK1234,F,42.5,,,\n"
                             "08/03/2026,44,HEAT,,,,,,,,,,,,,,,,,,\n"
                             "31/03/2026,,GRAZING POLICY,,,,,,,,,,,,,,,,30,55.5,48\n";
    expectEveryShapeHolds("events CSV (every event)", plain, readEvents, eventsOptions(plain));
}

// ---- The extract of the Load.

ReadOutcome readExtract(const QByteArray &bytes)
{
    veyanimals::CHerdDetails herd;
    veyanimals::CAnimals animals;
    veyanimals::CDeadstockList items;
    items.Create(QStringLiteral("B"), 1, QStringLiteral("ZZ"), QStringLiteral("CALVED"));
    items.Create(QStringLiteral("D"), 2, QStringLiteral("ZZ"), QStringLiteral("DRIED OFF"));
    items.Create(QStringLiteral("P"), 15, QStringLiteral("ZZ"), QStringLiteral("PD"));
    items.Create(QStringLiteral("HOLSTEIN AI"), 1000, QStringLiteral("ZI"), QStringLiteral("HOLSTEIN AI"));
    const JvrExtractReader::Result result = JvrExtractReader::read(bytes, {herd, animals, &items, today()});
    ReadOutcome outcome;
    nameAll(outcome, result.rejects);
    nameAll(outcome, result.notes);
    outcome.refusal = result.refusal;
    outcome.stored = importtest::herdDetailsText(herd) + importtest::animalsText(animals) + importtest::stockItemsText(items);
    return outcome;
}

ShapeOptions extractOptions()
{
    ShapeOptions options;
    options.headingLines = 1; // the version line
    options.kindOf = [](const QStringList &cells) { return cells.value(0).trimmed(); };
    return options;
}

TEST(SavedShapes, ExtractOfTheGeneratedHerd)
{
    ShapeOptions options = extractOptions();
    options.sampleLines = true;
    expectEveryShapeHolds("JVR extract (generated herd)", generatedHerd().extract, readExtract, options);
}

TEST(SavedShapes, ExtractOfEveryRecord)
{
    expectEveryShapeHolds("JVR extract (every record)", fixture(QStringLiteral("jvr/small.DAT")), readExtract,
                          extractOptions());
}

} // namespace

} // namespace saved_shapes_tests
