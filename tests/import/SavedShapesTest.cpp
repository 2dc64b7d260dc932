// Every reader of a separated file, given valid files saved again in every shape a spreadsheet or
// a hand edit makes (SavedShapes.h), stores what the plain file stores with nothing said; and a
// comma typed into any one cell (into two of one line too, for the events file and the extract)
// is read as the value it joins or names its line, never moves the line's values to other columns
// in silence. The files: the generated herd's extract and events file, and small files of every
// kind of line of each format. Each file's test runs once for the shapes of its lines and once for
// a spreadsheet's saves to the used range, with the commas typed before each.
#include "HerdObjectsText.h"
#include "SavedShapes.h"

#include "import/readers/EventsCsvReader.h"
#include "import/readers/GallagherSmartTsiReader.h"
#include "import/readers/GenericAnimalList.h"
#include "import/readers/IcbfHerdFileReader.h"
#include "import/readers/IconixSeriesReader.h"
#include "import/readers/JvrExtractReader.h"
#include "import/readers/PedigreeCsvReader.h"
#include "import/readers/QuarnelHerdFile.h"
#include "import/readers/TagBucketReader.h"
#include "support/DatasetLineAccount.h"
#include "support/EventsCsvFixture.h"
#include "support/GenericListFixture.h"
#include "support/GeneratedHerdFiles.h"
#include "support/IcbfHerdFileFixture.h"
#include "support/JvrExtractFixture.h"
#include "support/PedigreeListFixture.h"
#include "support/QuarnelReadFixture.h"
#include "support/ReaderLineValues.h"
#include "support/TagBucketFixture.h"
#include "support/WeighFileFixture.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"
#include "veyshared/PublicFunctions.h"
#include "vb/VbError.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <string>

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

// Runs the read; an error that ends it is the outcome's refusal, named with its number.
template <typename Read>
void readOrRefuse(ReadOutcome &outcome, Read &&read)
{
    try {
        read();
    } catch (const vb::VbError &error) {
        outcome.refusal = QStringLiteral("error %1: %2").arg(error.number()).arg(error.description());
    }
}

// The generated herd's two files: small enough that every shape of both reads in a second or two.
const testsupport::GeneratedHerdFiles &generatedHerd()
{
    static const testsupport::GeneratedHerdFiles files = testsupport::generatedHerdFiles(5, 2, 17, QDate(2026, 3, 31));
    return files;
}

// The shapes and kinds of line (as the report groups them) that a reader does not hold yet, one a
// line of this file as "reader | shape | line kind K" ("-" for no kind): their failures are listed
// apart and do not fail the test, and one of them that holds now fails it until it is taken off, so
// that the file says only what is still open.
constexpr const char *kNotYetHeldFile = "saved-shapes-not-yet-held.txt";
using ShapeGroup = std::pair<QString, QString>;

std::set<ShapeGroup> shapesNotYetHeld(const QString &reader)
{
    std::set<ShapeGroup> groups;
    const QString text = QString::fromUtf8(fixture(QLatin1String(kNotYetHeldFile)));
    for (const QString &line : text.split(u'\n')) {
        const QStringList parts = line.split(QStringLiteral(" | "));
        if (parts.size() != 3 || parts.at(0) != reader || !parts.at(2).startsWith(QLatin1String("line kind ")))
            continue;
        QString kind = parts.at(2).mid(10).trimmed();
        if (kind == QLatin1String("-"))
            kind.clear();
        groups.insert({parts.at(1), kind});
    }
    return groups;
}

// Runs every shape and comma of the options' family; the test fails listing each shape and kind
// of line that does not hold.
void expectShapesHold(const char *reader, const QByteArray &plain, const importtest::ReadFile &read,
                      const ShapeOptions &options)
{
    // The plain file reads whole with nothing said, so that whatever a shape says is its own; but a
    // line the options say may be noted (one no reader tells from a typed one where the count cannot
    // tell, as it cannot of a line ending with an empty cell at the header's width).
    const ReadOutcome first = read(plain);
    ASSERT_TRUE(first.refusal.isEmpty()) << first.refusal.toStdString();
    for (const auto &[line, reasons] : first.named)
        if (!options.mayBeNoted.count(line))
            ADD_FAILURE() << "the plain file names line " << line << ": " << reasons.join(u'/').toStdString();
    ASSERT_GT(first.stored.size(), 1);
    std::set<ShapeGroup> notYetHeld = shapesNotYetHeld(QLatin1String(reader));
    std::erase_if(notYetHeld, [&](const ShapeGroup &group) { return !importtest::ofFamily(group.first, options.family); });
    std::vector<importtest::ShapeFailure> failures, open;
    std::set<ShapeGroup> stillOpen;
    for (importtest::ShapeFailure &failure : importtest::shapeFailures(plain, read, options)) {
        const ShapeGroup group{importtest::groupedShape(failure), failure.lineKind};
        if (notYetHeld.count(group)) {
            stillOpen.insert(group);
            open.push_back(std::move(failure));
        } else {
            failures.push_back(std::move(failure));
        }
    }
    EXPECT_TRUE(failures.empty()) << importtest::failureReport(QLatin1String(reader), failures).toStdString();
    for (const auto &[shape, kind] : notYetHeld)
        EXPECT_TRUE(stillOpen.count({shape, kind}))
            << reader << " | " << shape.toStdString() << " | line kind " << kind.toStdString()
            << " holds now: take it off " << kNotYetHeldFile;
    if (!open.empty())
        std::cout << "Not yet held (listed, not failed on):\n"
                  << importtest::failureReport(QLatin1String(reader), open).toStdString();
}

// The whole import of a reader's file (read and commit) into a dataset holding the reader's herd:
// the mode, the herd, the import's settings, and the values each line of a file gives.
struct WholeImport {
    std::int32_t mode = 0;
    std::function<void(dao::Database &)> hold;
    std::function<void(import::CImportFile &)> settings;
    std::function<lineaccount::LineValues(const QByteArray &plain)> values;
    bool leftOutLinesNamed = false; // HeldDataset::setLeftOutLinesNamed
};

// Each file's test runs twice, once for each family of saves (importtest::SaveFamily).
class SavedShapes : public ::testing::TestWithParam<importtest::SaveFamily> {
protected:
    void expectEveryShapeHolds(const char *reader, const QByteArray &plain, const importtest::ReadFile &read,
                               ShapeOptions options) const
    {
        options.family = GetParam();
        expectShapesHold(reader, plain, read, options);
    }

    // The plain file imported whole stores every value of its lines; then every shape of it as
    // expectEveryShapeHolds holds them, the plain file and each shape of the whole file imported whole
    // too: a value a line of the plain file gives whose line the import counts kept and the dataset
    // does not hold after it is listed among what the shape stores, so that a shape that loses it
    // differs from the plain file.
    void expectEveryShapeHoldsWhole(const char *reader, const QByteArray &plain, const importtest::ReadFile &read,
                                    ShapeOptions options, const WholeImport &whole) const
    {
        lineaccount::HeldDataset held(whole.hold);
        held.setLeftOutLinesNamed(whole.leftOutLinesNamed);
        const lineaccount::LineValues values = whole.values(plain);
        const lineaccount::Outcome first = held.import(whole.mode, plain, values, whole.settings);
        EXPECT_TRUE(first.imported) << reader << ": " << first.error.toStdString() << held.messages().prompts().join(u'\n').toStdString();
        EXPECT_TRUE(first.lost.empty()) << reader << ":\n" << first.report().toStdString();
        EXPECT_FALSE(values.empty()) << reader << ": the plain file gives no value to hold";
        options.wholeImport = [&](const QByteArray &bytes, ReadOutcome &outcome) {
            for (const lineaccount::LineValue &value : held.import(whole.mode, bytes, values, whole.settings).lost)
                outcome.stored << QStringLiteral("lost by the whole import: line %1 (%2): %3")
                                      .arg(value.line)
                                      .arg(value.animal.text(), value.what);
        };
        expectEveryShapeHolds(reader, plain, read, options);
    }
};

// The two shapes that quote cells (every cell, one cell alone), listed with why.
void quotedCells(std::map<QString, QString> &shapes, const QString &why)
{
    shapes[QStringLiteral("every cell quoted")] = why;
    shapes[QStringLiteral("one cell quoted alone")] = why;
}

// The two shapes that leave empty last cells off (every line's, one line's), listed with why.
void emptyLastCellsLeftOff(std::map<QString, QString> &shapes, const QString &why)
{
    shapes[QStringLiteral("every line's empty last cells left off")] = why;
    shapes[QStringLiteral("one line's empty last cells left off")] = why;
}

// The options of a file of one heading line whose quotes are characters of their cells.
ShapeOptions unquotedBelowAHeading()
{
    ShapeOptions options;
    options.quotes = false;
    options.headingLines = 1;
    return options;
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
    const CleanedEvents cleaned =
        EventsCsvReader::clean(lines, *header, headings, readerfixtures::EventsRead::everyListedCleaning(today()));
    nameAll(outcome, cleaned.rejects);
    nameAll(outcome, cleaned.notes);

    readerfixtures::EventsRead read(readerfixtures::EventsRead::Items::EveryEvent);
    ReaderRejects rejects;
    EventsCsvReader::read(cleaned, headings, read.everyEventTarget(), rejects);
    nameAll(outcome, rejects);
    outcome.stored = importtest::animalsText(read.imported) + importtest::grazingText(read.grazing);
    outcome.stored << QStringLiteral("amalgamated %1").arg(cleaned.amalgamated.size());
    return outcome;
}

ShapeOptions eventsOptions(const QByteArray &plain)
{
    ShapeOptions options;
    options.headingLines = 1;
    const int event = static_cast<int>(QString::fromUtf8(plain.left(plain.indexOf('\n'))).split(u',').indexOf(QStringLiteral("EVENT")));
    options.kindOf = [event](const QStringList &cells) { return cells.value(event).trimmed(); };
    options.twoCells = true;
    return options;
}

// The whole import of an events file, a Merge's, into the fixture's herd.
WholeImport eventsImport()
{
    return {10, [](dao::Database &db) { readerfixtures::EventsRead().holdHerd(db); },
            [](import::CImportFile &importer) {
                // As a Merge sets it.
                importer.Enterprise = QStringLiteral("B");
                importer.AdvancedAnimalMatching = true;
            },
            lineaccount::eventsLineValues};
}

TEST_P(SavedShapes, EventsFileOfTheGeneratedHerd)
{
    const QByteArray plain = generatedHerd().events;
    ShapeOptions options = eventsOptions(plain);
    options.sampleLines = true;
    expectEveryShapeHolds("events CSV (generated herd)", plain, readEvents, options);
}

TEST_P(SavedShapes, EventsFileOfEveryEvent)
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
                             "31/03/2026,,GRAZING POLICY,,,,,,,,,,,,,,,,30,45.5,48\n";
    expectEveryShapeHoldsWhole("events CSV (every event)", plain, readEvents, eventsOptions(plain), eventsImport());
}

// Severities as words, out of the list and as numbers out of it, flags as words and numbers other
// than 0 and 1, a DAYS that is no number: values the reading takes (as 0, or as a yes), which no
// save may refuse or move; and calvings with the calf columns, each followed by an empty one a
// typed comma may fill (a calf's line number before no weight, its tag before no sex).
TEST_P(SavedShapes, EventsFileOfWordSeveritiesAndACalving)
{
    const QByteArray plain = "DATE,LINENO,EVENT,SUB-CLINICAL,SEVERITY,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,DAYS,RESULT,"
                             "COMMENT,CALFEARTAG,CALFSEX,CALFLINENO,CALFWEIGHT\n"
                             "06/01/2026,21,MASTITIS,0,Mild,0,0,0,1,,,,,,,\n"
                             "07/01/2026,22,MASTITIS,0,Severe,1,0,0,0,,,,,,,\n"
                             "08/01/2026,23,MASTITIS,0,TOXIC,0,TRUE,0,0,,,,,,,\n"
                             "09/01/2026,24,MASTITIS,0,5,x,0,2,0,,,,,,,\n"
                             "10/01/2026,25,MASTITIS,0,x,0,0,0,1,,,,,,,\n"
                             "11/01/2026,26,MASTITIS,0,-1,YES,0,0,0,,,,,,,\n"
                             "12/01/2026,27,PD,,,,,,,x,+,recheck,,,,\n"
                             "13/01/2026,44,CALVED,,,,,,,,,,UK1234,F,,42.5\n"
                             "14/01/2026,45,CALVED,,,,,,,,,,UK1235,,2,\n";
    ShapeOptions options = eventsOptions(plain);
    // Where the count cannot tell, 0,5,x,0,2,0 is also what line 6 gives with its SUB-CLINICAL
    // typed 0,5 (0.5,x,0,0,0 as 0,5,x,0,0,0), and 0,2 a quarter typed 0,2 before a quarter's 0:
    // every value is one its column's reading takes either way, so the line may be loaded as split
    // with a note naming the cut; never refused.
    options.mayBeNoted[5] = QStringLiteral("0,5 and 0,2 read as numbers a decimal comma cut, by their values alone");
    expectEveryShapeHoldsWhole("events CSV (word severities)", plain, readEvents, options, eventsImport());
}

// ---- The extract of the Load.

ReadOutcome readExtract(const QByteArray &bytes)
{
    readerfixtures::JvrExtractRead read;
    const JvrExtractReader::Result result = read.read(bytes, today());
    ReadOutcome outcome;
    nameAll(outcome, result.rejects);
    nameAll(outcome, result.notes);
    outcome.refusal = result.refusal;
    outcome.stored =
        importtest::herdDetailsText(read.herd) + importtest::animalsText(read.animals) + importtest::stockItemsText(read.items);
    return outcome;
}

ShapeOptions extractOptions()
{
    ShapeOptions options;
    options.headingLines = 1; // the version line
    options.kindOf = [](const QStringList &cells) { return cells.value(0).trimmed(); };
    options.twoCells = true;
    const QString counted = QStringLiteral("each record has its count of fields exactly (docs/formats/jvr-extract.md): "
                                           "a line short of it is rejected naming it");
    emptyLastCellsLeftOff(options.refused, counted);
    return options;
}

TEST_P(SavedShapes, ExtractOfTheGeneratedHerd)
{
    ShapeOptions options = extractOptions();
    options.sampleLines = true;
    expectEveryShapeHolds("JVR extract (generated herd)", generatedHerd().extract, readExtract, options);
}

TEST_P(SavedShapes, ExtractOfEveryRecord)
{
    expectEveryShapeHolds("JVR extract (every record)", fixture(QStringLiteral("jvr/small.DAT")), readExtract,
                          extractOptions());
}

// Every record with every field given, and test days of four-digit cell counts, one of them
// without its sample id (where a thousands comma's digits would read as one).
TEST_P(SavedShapes, ExtractOfEveryFieldAndLargeCellCounts)
{
    const QByteArray plain = "JVREXTRACT,1\r\n"
                             "H,12/345/0001,Top Farm,Lower Yard,J Brook,Lane End,Dale,Moor,BRK,JVR,0042\r\n"
                             "A,UK100001,1,Daisy,01/02/2019,F,HO,UK900001,HOAI001\r\n"
                             "A,UK100002,2,Bee,15/03/2020,F,FR,UK900002,HOAI001\r\n"
                             "I,1,01/02/2019,B\r\n"
                             "I,2,20/05/2021,P\r\n"
                             "C,1,10/03/2021\r\n"
                             "D,1,05/01/2022\r\n"
                             "S,1,20/05/2022,HOAI001,HOLSTEIN AI\r\n"
                             "P,1,25/06/2022,+\r\n"
                             "T,1,12/04/2022,15.2,14.8,3.1,4.12,3.31,4.6,2500,S001\r\n"
                             "T,2,12/04/2022,12,10.5,2,3.9,3.25,4.75,1190,S002\r\n"
                             "T,2,12/05/2022,11,10,0,3.8,3.2,4.7,2500,\r\n"
                             "O,2,30/09/2022\r\n"
                             "Z,1,01/10/2023\r\n"
                             "E,13\r\n";
    expectEveryShapeHolds("JVR extract (large cell counts)", plain, readExtract, extractOptions());
}

// ---- The Quarnel herd file of modes 1, 2 and 20: the check's list, then the read of mode 1.

ReadOutcome readQuarnel(const QByteArray &bytes)
{
    ReadOutcome outcome;
    const QStringList lines = quarnel::lines(bytes);
    const QuarnelErrors errors = quarnel::check(lines, today());
    for (auto it = errors.begin(); it != errors.end(); ++it)
        outcome.name(it.key(), it.value().at(0) + u' ' + it.value().at(1));
    testsupport::QuarnelRead read;
    read.settings.today = today();
    readOrRefuse(outcome, [&] { read.read(lines); });
    nameAll(outcome, read.notes);
    outcome.stored =
        importtest::herdDetailsText(read.herd) + importtest::animalsText(read.imported) + importtest::stockItemsText(read.stock);
    return outcome;
}

ShapeOptions quarnelOptions()
{
    ShapeOptions options = unquotedBelowAHeading(); // the herd header
    options.kindOf = [](const QStringList &cells) { return cells.value(2).trimmed(); };
    const QString noQuotes = QStringLiteral("a line is cut at every comma, nothing is quoted, and a quoted field is "
                                            "named (docs/formats/quarnel-herd-file.md)");
    quotedCells(options.refused, noQuotes);
    options.commaParts = [](const QStringList &cells, qsizetype cell) {
        return cells.value(2).trimmed() == QLatin1String("97") && cell >= 5 && cell <= 8
                   ? QStringLiteral("a cell-count quarter pair that joins to a fraction is two quarters, never a number "
                                    "cut (docs/formats/quarnel-herd-file.md)")
                   : QString();
    };
    return options;
}

// The whole import of a Quarnel file (mode 20, whose check settles the variant) into the
// fixture's herd.
WholeImport quarnelImport()
{
    return {20, [](dao::Database &db) { testsupport::QuarnelRead().holdHerd(db); }, {}, lineaccount::quarnelLineValues, true};
}

TEST_P(SavedShapes, QuarnelFileOfEveryKind)
{
    const QByteArray plain = "HN123,Hill Farm,1\r\n"
                             "101,,11,10/03/2020,Daisy,,HO,01/01/2016,UK101,P100,,3,HO,,SP9,FR,UK77,,Market,850.5,F,bought\r\n"
                             "101,,13,15/04/2020,10.5,11.25,0,21.75,S1,,,3.95,3.21,4.6,125\r\n"
                             "101,,43,01/05/2020,Heifer calf,,,,,,,,Easy\r\n"
                             "101,,55,02/05/2020\r\n"
                             "101,,61,03/05/2020\r\n"
                             "101,,64,20/06/2020,,,,,,HO,SP9\r\n"
                             "101,,65,01/07/2020\r\n"
                             "101,,66,02/08/2020,,45,positive\r\n"
                             "101,,67,03/08/2020,,,cyst\r\n"
                             "101,,68,04/08/2020\r\n"
                             "101,,73,05/08/2020,Lame,Y,,\r\n"
                             "101,,76,06/08/2020,Mastitis,Y,,,Y,Y,2\r\n"
                             "101,,90,07/08/2020,Bulling\r\n"
                             "101,,91,08/08/2020,scan,1\r\n"
                             "101,,92,09/08/2020,weighed,512.5\r\n"
                             "101,,93,10/08/2020,,3.5\r\n"
                             "101,,94,11/08/2020,,2\r\n"
                             "101,,96,01/09/2020,10/09/2020,UK500\r\n"
                             "101,,97,12/08/2020,SCC,120,85,300,40\r\n"
                             "101,1,10001,21/06/2020,Penicillin,1\r\n"
                             "101,X,20001,22/06/2020,Foot trim\r\n"
                             "101,,79,01/10/2020,Knackery,0,died\r\n"
                             "102,,11,05/05/2018,Bella,,FR,05/05/2018,UK200,,,1,FR,UK500,,FR,,,HOME BRED,,F,\r\n"
                             "102,,43,01/03/2020,Bull calf,,,,,,,,Easy\r\n"
                             "102,,82,01/09/2020,Meat Co,1200,sold\r\n";
    expectEveryShapeHoldsWhole("Quarnel herd file (every kind)", plain, readQuarnel, quarnelOptions(), quarnelImport());
}

TEST_P(SavedShapes, QuarnelFileOfTheSecondVariant)
{
    expectEveryShapeHoldsWhole("Quarnel herd file (variant 2)", fixture(QStringLiteral("readers/quarnel/mode2.csv")),
                               readQuarnel, quarnelOptions(), quarnelImport());
}

// ---- The ICBF herd file: its check (with the lines it notes), then its read.

ReadOutcome readIcbf(const QByteArray &bytes)
{
    ReadOutcome outcome;
    ReaderRejects notes;
    if (const auto problem = readerfixtures::icbfCheck(bytes, today(), notes)) {
        outcome.refusal = *problem;
        return outcome;
    }
    nameAll(outcome, notes);
    const readerfixtures::IcbfHerdFileRead read(bytes);
    nameAll(outcome, read.notes);
    outcome.stored = importtest::herdDetailsText(read.herd) + importtest::animalsText(read.animals) +
                     importtest::stockItemsText(read.items);
    return outcome;
}

TEST_P(SavedShapes, IcbfHerdFileOfEveryRecord)
{
    ShapeOptions options;
    options.quotes = false;
    options.kindOf = [](const QStringList &cells) { return cells.value(0).trimmed(); };
    const QString noQuotes = QStringLiteral("the file has no quoting, and its check refuses a quoted cell naming its line "
                                            "(docs/formats/icbf-herd-file.md)");
    options.refused[QStringLiteral("every cell quoted")] = noQuotes;
    options.excluded[QStringLiteral("one cell quoted alone")] =
        QStringLiteral("a quote is part of its field (docs/formats/icbf-herd-file.md): a quoted value is another value; "
                       "only a quoted record type is refused");
    const QString counted = QStringLiteral("each record needs its fields, and the check refuses a line short of them "
                                           "naming it (docs/formats/icbf-herd-file.md)");
    emptyLastCellsLeftOff(options.refused, counted);
    expectEveryShapeHoldsWhole("ICBF herd file (every record)", fixture(QStringLiteral("icbf/icbf_herd.csv")), readIcbf, options,
                               {16, readerfixtures::icbfHoldHerd, {}, lineaccount::icbfLineValues, true});
}

// ---- The pedigree list: its check, then its read against a small herd.

ReadOutcome readPedigree(const QByteArray &bytes)
{
    ReadOutcome outcome;
    if (const auto problem = PedigreeCsvReader::problem(bytes, today())) {
        outcome.refusal = *problem;
        return outcome;
    }
    readerfixtures::PedigreeListRead read;
    read.smallHerd();
    readOrRefuse(outcome, [&] { nameAll(outcome, read.read(bytes)); });
    outcome.stored = importtest::animalsText(read.animals);
    return outcome;
}

TEST_P(SavedShapes, PedigreeListOfEveryColumn)
{
    const QByteArray plain = "TAG_NO,REG_NO,NAME,SIRE_TAG,SIRE_REG_NO,SIRE_DOB,SIRE_NAME,DAM_TAG,DAM_REG_NO,DAM_DOB,DAM_NAME\r\n"
                             "IE101,REG101,Daisy,S9,SR9,01/01/2010,Big Bull,D7,DR7,01/01/2012,Mother\r\n"
                             "IE102,REG102,Rosie,S5,,,,D1,,,\r\n"
                             "S5,REG5,Sam,,SR7,02/02/2011,Reg Bull,,,,\r\n";
    ShapeOptions options = unquotedBelowAHeading();
    const QString quotes = QStringLiteral("quotes are ordinary characters of a field (docs/formats/pedigree-csv.md): a quoted "
                                          "tag is another tag; a quoted heading is refused naming its line");
    quotedCells(options.excluded, quotes);
    const QString short_ = QStringLiteral("a data line shorter than a column the reader reads ends the read with error 9 "
                                          "naming the line (docs/formats/pedigree-csv.md)");
    emptyLastCellsLeftOff(options.refused, short_);
    expectEveryShapeHoldsWhole("pedigree list", plain, readPedigree, options,
                               {24, [](dao::Database &db) { readerfixtures::PedigreeListRead().holdHerd(db); }, {},
                                lineaccount::pedigreeLineValues});
}

// ---- The generic animal list: its columns and check, then its read.

ReadOutcome readGenericList(const QByteArray &bytes)
{
    ReadOutcome outcome;
    const QStringList lines = GenericAnimalList::lines(bytes);
    QString problem;
    const auto columns = GenericAnimalList::columns(lines, problem);
    if (!columns) {
        outcome.refusal = problem;
        return outcome;
    }
    if (const auto fault = GenericAnimalList::lineProblem(lines, *columns, today())) {
        outcome.refusal = *fault;
        return outcome;
    }
    readerfixtures::GenericListRead read;
    veylinks::CImportFileHandling handling;
    read.settings.animalKey = handling.AnimalKeyMaker();
    read.settings.today = today();
    read.settings.homeHolding = QStringLiteral("UK123");
    read.settings.monthsToBand = [](std::int32_t months) { return months / 14; };
    readOrRefuse(outcome, [&] { read.read(bytes, lines, *columns, read.holdings(lines, *columns)); });
    nameAll(outcome, read.notes);
    outcome.stored = importtest::animalsText(read.imported);
    return outcome;
}

TEST_P(SavedShapes, GenericAnimalListOfEveryColumn)
{
    const QByteArray plain =
        "Eartag,DOB,Sex,Lact No,Sire ID,Dam Eartag,Breed,Source,1st Holding,Purchase Date,Purchase Gross,"
        "Date Off,Destination,Sale LWT,Sale Gross,Sale Net,Sale VAT\r\n"
        "UK1,01/02/2010,F,3,S1,D1,HO,farm x,UK77,02/03/2011,850.5,,,,,,\r\n"
        "UK2,15/03/2021,M,,,,FR,,,,,10/05/2024,Slaughter Co,612.5,1200,1000,200\r\n";
    ShapeOptions options = unquotedBelowAHeading();
    const QString noQuotes = QStringLiteral("nothing is quoted, and the check refuses a quoted field naming its line "
                                            "(docs/formats/generic-animal-list.md)");
    quotedCells(options.refused, noQuotes);
    const QString short_ = QStringLiteral("a data line that ends before a column the reader reads ends the read with "
                                          "error 9 naming the line (docs/formats/generic-animal-list.md)");
    emptyLastCellsLeftOff(options.refused, short_);
    expectEveryShapeHoldsWhole("generic animal list", plain, readGenericList, options,
                               {17, [](dao::Database &db) { readerfixtures::GenericListRead().holdHerd(db); }, {},
                                lineaccount::genericListLineValues});
}

// ---- The tag bucket EID list.

ReadOutcome readTagBucket(const QByteArray &bytes)
{
    ReadOutcome outcome;
    const QStringList lines = DecodedLines::list(bytes);
    bool hasHeader = true;
    QString problem;
    const auto columns = TagBucketReader::columns(lines, hasHeader, problem);
    if (!columns) {
        outcome.refusal = problem;
        return outcome;
    }
    const TagBucketEids eids = readerfixtures::tagBucketEids();
    outcome.stored << QStringLiteral("header %1").arg(hasHeader);
    // A row for each line that is not blank below the header: a row's error names its line.
    std::int32_t line = 0;
    bool headerPassed = !hasHeader;
    const std::vector<TagBucketRow> rows = TagBucketReader::read(lines, *columns, hasHeader, eids);
    auto row = rows.begin();
    for (const QString &text : lines) {
        ++line;
        if (text.trimmed().isEmpty())
            continue;
        if (!headerPassed) {
            headerPassed = true;
            continue;
        }
        if (row == rows.end())
            break;
        if (!row->error.isEmpty())
            outcome.name(line, row->error);
        outcome.stored << QStringList{row->earTag, row->decimalEid, row->displayEid}.join(u'|');
        ++row;
    }
    return outcome;
}

TEST_P(SavedShapes, TagBucketListOfEveryColumn)
{
    const QByteArray plain = "EARTAG,DECEID,HEXEID\r\n"
                             "UK 12 345,982000000000001,\r\n"
                             "UK2,,0000F58000000001\r\n"
                             "UK3,982000000000003,\r\n";
    ShapeOptions options = unquotedBelowAHeading();
    const QString quotes = QStringLiteral("quotes are ordinary characters of a field (docs/formats/tag-bucket.md): a quoted "
                                          "tag is another tag; a quoted heading is refused naming its line");
    quotedCells(options.excluded, quotes);
    expectEveryShapeHolds("tag bucket", plain, readTagBucket, options);
}

// ---- The weigh files: Gallagher Smart TSI (commas) and Iconix Series (tabs).

struct WeighRead : readerfixtures::WeighFileRead {
    ReadOutcome outcome() const
    {
        ReadOutcome outcome;
        for (const WeighNote &note : animalNotes(notes.rejectedAnimals))
            outcome.name(note.lineNumber, note.message);
        for (const NoteMap *map : {&notes.rejectedEvents, &notes.warnings, &notes.amalgamatedEvents})
            for (const WeighNote &note : eventNotes(*map))
                outcome.name(note.lineNumber, note.message);
        outcome.stored = importtest::animalsText(imported);
        outcome.stored << QStringLiteral("unmatched %1").arg(notes.unmatchedAnimals.size());
        return outcome;
    }
};

// The whole import of a weigh file of the mode, on the fixture's date, into its herd.
WholeImport weighImport(std::int32_t mode, QChar separator)
{
    const vb::Date date = readerfixtures::WeighFileRead().target.thisDate;
    return {mode, [](dao::Database &db) { readerfixtures::WeighFileRead().holdHerd(db); },
            [date](import::CImportFile &importer) { importer.ThisDate = date; },
            [separator, date](const QByteArray &plain) { return lineaccount::weighLineValues(plain, separator, date); }};
}

ReadOutcome readGallagher(const QByteArray &bytes)
{
    const QStringList lines = DecodedLines::list(bytes);
    QString problem;
    const auto columns = GallagherSmartTsiReader::columns(lines, readerfixtures::WeighFileRead::gallagherItem, problem);
    if (!columns)
        return ReadOutcome{{}, {}, problem};
    WeighRead read;
    GallagherSmartTsiReader::read(lines, *columns, read.target, 4, read.notes);
    return read.outcome();
}

TEST_P(SavedShapes, GallagherWeighFileOfEveryColumn)
{
    const QByteArray plain = "TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES\r\n"
                             "UK1234567,982000000000001,489.5,first\r\n"
                             "UK7654321,,1250,heavy bull\r\n";
    ShapeOptions options;
    options.headingLines = 1;
    expectEveryShapeHoldsWhole("Gallagher weigh file", plain, readGallagher, options, weighImport(25, u','));
}

ReadOutcome readIconix(const QByteArray &bytes)
{
    const QStringList lines = DecodedLines::list(bytes);
    QString problem;
    const auto columns = IconixSeriesReader::columns(lines, problem);
    if (!columns)
        return ReadOutcome{{}, {}, problem};
    WeighRead read;
    IconixSeriesReader::read(lines, *columns, read.target, {WeighRead::kWeighed, WeighRead::kScore}, read.notes);
    return read.outcome();
}

TEST_P(SavedShapes, IconixWeighFileOfEveryColumn)
{
    const QByteArray plain = "ID\tWEIGHT\tCODE\tSCORE\r\n"
                             "UK1234567\t1310\tA\t3.5\r\n"
                             "UK7654321\t300.5\t\t2\r\n";
    ShapeOptions options = unquotedBelowAHeading();
    options.separator = u'\t';
    expectEveryShapeHoldsWhole("Iconix weigh file", plain, readIconix, options, weighImport(27, u'\t'));
}

INSTANTIATE_TEST_SUITE_P(Saves, SavedShapes,
                         ::testing::Values(importtest::SaveFamily::LineShapes, importtest::SaveFamily::Spreadsheet),
                         [](const ::testing::TestParamInfo<importtest::SaveFamily> &info) {
                             return std::string(importtest::familyName(info.param));
                         });

} // namespace

} // namespace saved_shapes_tests
