// The Iconix Series weigh file read into import animals, events and report notes.
#include "import/readers/IconixSeriesReader.h"

#include "support/WeighFileFixture.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace iconix_series_reader_tests {

using namespace import::readers;
using veyanimals::CLivestock;

namespace {

constexpr std::int32_t kWeighed = readerfixtures::WeighFileRead::kWeighed, kScore = readerfixtures::WeighFileRead::kScore;

struct Outcome {
    QStringList notes;  // rejected animals and events as "label:message"
    QStringList events; // of the line's animal, "item=value"
};

class IconixReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        existing.Create(QStringLiteral("UK123456789012"), QString(), QStringLiteral("E|UK123456789012"), 101);
        existing.Create(QStringLiteral("UK999"), QStringLiteral("982000000000001"), QStringLiteral("E|UK999"), 102);
        readerfixtures::WeighFileRead::runSettings(target);
        target.nextTemporaryNumber = 5;
        target.numericMgtCode = [](const QString &) { return true; };
    }
    Outcome read(const QString &heading, const QString &line, IconixSeriesReader::Items items = {kWeighed, kScore})
    {
        imported = veyanimals::CAnimals();
        QString problem;
        const QStringList lines{heading, line};
        const ColumnMap columns = *IconixSeriesReader::columns(lines, problem);
        // Each line is the heading, a line of an animal the read holds, or one with a note.
        LineAccount account(lines.size());
        target.account = &account;
        IconixSeriesReader::read(lines, columns, target, items, notes);
        target.account = nullptr;
        EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
        EXPECT_FALSE(account.markedOutside());
        Outcome out;
        for (const WeighNote &note : animalNotes(notes.rejectedAnimals))
            out.notes << QStringLiteral("animal:") + note.message;
        for (const WeighNote &note : eventNotes(notes.rejectedEvents))
            out.notes << note.label + QLatin1Char(':') + note.message;
        for (const CLivestock &animal : imported)
            for (const veyanimals::CUsage &usage : animal.Usages.Usages)
                out.events << QStringLiteral("%1=%2").arg(usage.UseDSID).arg(usage.UseQtyPerDay);
        return out;
    }

    veyanimals::CAnimals existing, imported;
    WeighTarget target{imported, existing};
    WeighNoteMaps notes;
};

TEST_F(IconixReaderTest, IdentifiersValuesAndScores)
{
    const QString idWeight = QStringLiteral("ID\tWEIGHT");
    const QString withCode = QStringLiteral("ID\tWEIGHT\tCODE");
    const QString withScore = QStringLiteral("ID\tWEIGHT\tSCORE");
    const QString both = QStringLiteral("ID\tWEIGHT\tCODE\tSCORE");
    const QString noField = QStringLiteral("animal:No valid field to match animal to");
    // A line of its animal alone loads nothing: it is named, never counted loaded.
    const QString nothing = QStringLiteral("animal:The line gives no value to load");
    struct Case {
        QString heading, line;
        QStringList notes, events;
    };
    const Case cases[] = {
        {idWeight, QStringLiteral("0000\t300"), {noField}, {}},
        {idWeight, QStringLiteral("0\t300"), {noField}, {}},
        {idWeight, QStringLiteral("982000000000009\t300"), {noField}, {}},
        {idWeight, QStringLiteral("982000000000001\t300"), {}, {QStringLiteral("12=300")}},
        {idWeight, QStringLiteral("uk123456789012\t300"), {}, {QStringLiteral("12=300")}},
        {idWeight, QStringLiteral("UK555555555555\t300"), {QStringLiteral("animal:No match on Tag Number")}, {}},
        {idWeight, QStringLiteral("UK123456789012\t0"), {QStringLiteral("Weighed:Quantity cannot be less than or equal to zero")}, {}},
        {idWeight, QStringLiteral("UK123456789012\theavy"), {QStringLiteral("Weighed:Quantity must be numeric")}, {}},
        {idWeight, QStringLiteral("UK123456789012"), {nothing}, {}},
        {withScore, QStringLiteral("UK123456789012\t\t0"), {nothing}, {}},
        {withScore, QStringLiteral("UK123456789012\t\t-1"), {QStringLiteral("Condition Score:Quantity cannot be less than or equal to zero")}, {}},
        {withCode, QStringLiteral("UK123456789012\t\t3.5"), {}, {QStringLiteral("14=3.5")}},
        {withCode, QStringLiteral("UK123456789012\t\t3"), {nothing}, {}},
        {withCode, QStringLiteral("UK123456789012\t\tA"), {nothing}, {}},
        {withCode, QStringLiteral("UK123456789012\t\t3.x"), {QStringLiteral("Condition Score:Quantity must be numeric")}, {}},
        {both, QStringLiteral("UK123456789012\t\t3.5\t2.5"), {}, {QStringLiteral("14=2.5")}},
        {withScore, QStringLiteral("UK123456789012\t400\t3"), {}, {QStringLiteral("12=400"), QStringLiteral("14=3")}},
        // A weight holds what a beast can weigh, a score what a score can be.
        {withScore, QStringLiteral("UK123456789012\t3000\t10"), {}, {QStringLiteral("12=3000"), QStringLiteral("14=10")}},
        {withScore, QStringLiteral("UK123456789012\t3000.5\t10.5"),
         {QStringLiteral("Weighed:Quantity cannot be more than 3000"), QStringLiteral("Condition Score:Quantity cannot be more than 10")}, {}},
        {idWeight, QStringLiteral("UK123456789012\t1e300"), {QStringLiteral("Weighed:Quantity cannot be more than 3000")}, {}},
        // A decimal comma is one field that is no number; a field more than the heading moves the
        // others and rejects the line.
        {withScore, QStringLiteral("UK123456789012\t400\t3,25"), {QStringLiteral("Condition Score:Quantity must be numeric")}, {QStringLiteral("12=400")}},
        {withScore, QStringLiteral("UK123456789012\t400\t3\t25"), {QStringLiteral("animal:The line has 4 fields, its heading line 3")}, {}},
        // Empty fields past the heading's, as a spreadsheet pads every line to one width, add
        // none, on a line as wide as the others or wider.
        {withScore + QStringLiteral("\t\t"), QStringLiteral("UK123456789012\t400\t3\t\t"), {}, {QStringLiteral("12=400"), QStringLiteral("14=3")}},
        {withScore + QStringLiteral("\t\t"), QStringLiteral("UK123456789012\t400\t\t \t"), {}, {QStringLiteral("12=400")}},
        // A tab cut by no comma: a separator ending a line below a heading that ends in a heading
        // of its own, or padding past it, adds no field.
        {withScore, QStringLiteral("UK123456789012\t400\t3\t"), {}, {QStringLiteral("12=400"), QStringLiteral("14=3")}},
        {withScore, QStringLiteral("UK123456789012\t400\t3\t\t"), {}, {QStringLiteral("12=400"), QStringLiteral("14=3")}},
        {withScore + QStringLiteral("\t"), QStringLiteral("UK123456789012\t400\t3\t"), {}, {QStringLiteral("12=400"), QStringLiteral("14=3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Outcome out = read(c.heading, c.line);
        EXPECT_EQ(out.notes, c.notes);
        EXPECT_EQ(out.events, c.events);
    }
}

TEST_F(IconixReaderTest, ShortCodesAndMissingItems)
{
    read(QStringLiteral("ID\tWEIGHT"), QStringLiteral("1234\t300"));
    ASSERT_TRUE(imported.Exists(QStringLiteral("001234ID1")));
    EXPECT_EQ(imported.Item(QStringLiteral("001234ID1")).EarTag(), QStringLiteral("ICONIX5"));
    EXPECT_TRUE(notes.unmatchedAnimals.contains(QStringLiteral("001234ID1")));

    // No score item in the dataset: no such event, no note.
    const Outcome out = read(QStringLiteral("ID\tWEIGHT\tSCORE"), QStringLiteral("UK123456789012\t400\t3"), {kWeighed, 0});
    EXPECT_EQ(out.events, QStringList{QStringLiteral("12=400")});
    EXPECT_TRUE(out.notes.isEmpty());

    QString problem;
    EXPECT_FALSE(IconixSeriesReader::columns({QStringLiteral("ID\tSCORE")}, problem));
    EXPECT_FALSE(IconixSeriesReader::columns({QStringLiteral("ID\tWEIGHT\tid")}, problem));
    // A heading line alone is no weighing to read.
    EXPECT_FALSE(IconixSeriesReader::columns({QStringLiteral("ID\tWEIGHT"), QString()}, problem));
    EXPECT_EQ(problem, QStringLiteral("The file holds no line below its heading line."));
}

} // namespace

} // namespace iconix_series_reader_tests
