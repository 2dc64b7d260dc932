// The Gallagher Smart TSI weigh file read into import animals, events and report notes.
#include "import/readers/GallagherSmartTsiReader.h"

#include "support/WeighFileFixture.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <gtest/gtest.h>
#include <limits>

// Everything of this file, apart from the other test sources compiled with it.
namespace gallagher_smart_tsi_reader_tests {

using namespace import::readers;
using veyanimals::CLivestock;

namespace {

constexpr std::int32_t kWeighed = readerfixtures::WeighFileRead::kWeighed, kScore = readerfixtures::WeighFileRead::kScore;

class GallagherReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLivestock &cow = existing.Create(QStringLiteral("UK1234567"), QStringLiteral("982000000000001"), QStringLiteral("E|UK1234567"), 101);
        cow.LSIDType = QStringLiteral("B1");
        readerfixtures::WeighFileRead::runSettings(target);
        target.currentWeights.insert(101, {static_cast<double>(vb::fromQDate(QDate(2009, 4, 3)).serial), 500.0});
        QString problem;
        columns = *GallagherSmartTsiReader::columns({kHeading, QStringLiteral("UK1234567,,600,")}, item, problem);
    }
    // The stock items of the event headings: the weighing and the condition score.
    static constexpr auto item = readerfixtures::WeighFileRead::gallagherItem;
    // The read's notes of rejected animals, rejected events ("line:message") and warnings.
    void expectNotes(const QStringList &rejectedAnimals, const QStringList &rejectedEvents, const QStringList &warnings) const
    {
        QStringList animalMessages;
        for (const WeighNote &note : animalNotes(notes.rejectedAnimals))
            animalMessages << note.message;
        EXPECT_EQ(animalMessages, rejectedAnimals);
        EXPECT_EQ(messages(notes.rejectedEvents), rejectedEvents);
        EXPECT_EQ(messages(notes.warnings), warnings);
    }
    // The events of the herd cow.
    qsizetype weighings() const
    {
        return imported.Exists(QStringLiteral("E|UK1234567")) ? imported.Item(QStringLiteral("E|UK1234567")).Usages.Usages.count()
                                                             : 0;
    }
    // Each line is the heading, empty, a line of an animal the read holds, or one with a note.
    void read(const QStringList &dataLines)
    {
        const QStringList lines = QStringList{kHeading} + dataLines;
        LineAccount account(lines.size());
        target.account = &account;
        GallagherSmartTsiReader::read(lines, columns, target, 0, notes);
        target.account = nullptr;
        EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
        EXPECT_FALSE(account.markedOutside());
    }
    static QStringList messages(const NoteMap &map)
    {
        QStringList out;
        for (const WeighNote &note : eventNotes(map))
            out << QString::number(note.lineNumber) + QLatin1Char(':') + note.message;
        return out;
    }

    const QString kHeading = QStringLiteral("TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES,CONDITION SCORE");
    const QString kLoaded = QStringLiteral(" reads as a number cut at a decimal comma; the line is loaded as its commas split it");
    veyanimals::CAnimals existing, imported;
    WeighTarget target{imported, existing};
    ColumnMap columns;
    WeighNoteMaps notes;
};

TEST_F(GallagherReaderTest, ColumnsNeedWeightAndAnIdentityAndNoRepeat)
{
    const auto none = [](const QString &) { return std::optional<GallagherSmartTsiReader::EventItem>(); };
    const auto weight = [](const QString &) { return std::optional<GallagherSmartTsiReader::EventItem>({kWeighed, {}}); };
    QString problem;
    EXPECT_EQ(headingsInColumnOrder(columns), kHeading.split(QLatin1Char(',')));
    EXPECT_EQ(GallagherColumn::from(columns.value(QStringLiteral("LIVE WEIGHT"))).item, kWeighed);
    EXPECT_EQ(GallagherColumn::from(columns.value(QStringLiteral("NOTES"))).kind, QStringLiteral("I"));
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QStringLiteral("TAG NUMBER,LIVE WEIGHT")}, none, problem));
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QStringLiteral("NOTES,LIVE WEIGHT")}, weight, problem));
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QStringLiteral("TAG NUMBER,LIVE WEIGHT,tag number")}, weight, problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("TAG NUMBER")));
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QString()}, weight, problem));
    // A heading line alone is no weighing to read.
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QStringLiteral("TAG NUMBER,LIVE WEIGHT"), QString()}, weight, problem));
    EXPECT_EQ(problem, QStringLiteral("The file holds no line below its heading line."));
    EXPECT_FALSE(GallagherSmartTsiReader::columns({QStringLiteral("TAG NUMBER,\"LIVE WEIGHT")}, weight, problem));
    EXPECT_EQ(problem, QStringLiteral("The heading line's quoting is broken: a quoted field is not closed."));
}

TEST_F(GallagherReaderTest, ManagementCodesMakeTemporaryAnimalsPerLine)
{
    read({QStringLiteral("123,,300,"), QString(), QStringLiteral("\"123\",,310,")});
    ASSERT_TRUE(imported.Exists(QStringLiteral("000123ID1")));
    ASSERT_TRUE(imported.Exists(QStringLiteral("000123ID2")));
    const CLivestock &first = imported.Item(QStringLiteral("000123ID1"));
    EXPECT_EQ(first.EarTag(), QStringLiteral("GALLAGHER13"));
    EXPECT_EQ(imported.Item(QStringLiteral("000123ID2")).EarTag(), QStringLiteral("GALLAGHER14"));
    EXPECT_EQ(first.MgtCode, QStringLiteral("000123"));
    EXPECT_EQ(first.MROID, 123);
    EXPECT_EQ(first.LSIDType, QStringLiteral("B1"));
    EXPECT_EQ(first.Usages.Usages.count(), 1);
    const std::vector<WeighNote> lines = unmatchedLines(notes.unmatchedAnimals.value(QStringLiteral("000123ID2")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].lineNumber, 4); // the blank line counts
    EXPECT_EQ(lines[0].lineText, QStringLiteral("\"123\",,310,"));
}

TEST_F(GallagherReaderTest, LinesAndTheirNotes)
{
    struct Case {
        QString line;
        QStringList rejectedAnimals, rejectedEvents, warnings;
        int weighings; // on the herd cow
    };
    const QString lowWeight = QStringLiteral("2:Weight in file less than current weight (500.0 on 03/04/09) minus 10 Kgs");
    const Case cases[] = {
        {QStringLiteral("UK1234567,,489.9,"), {}, {}, {lowWeight}, 1},
        {QStringLiteral("UK1234567,,490,"), {}, {}, {}, 1},
        {QStringLiteral("uk1234567,,40,"), {}, {}, {QStringLiteral("2:Weight in file less than or equal to default birth weight")}, 1},
        {QStringLiteral("ANY9999,982 000 000 000 001,600,"), {}, {}, {}, 1},
        {QStringLiteral("UK9999999,982000000000001,600,"), {}, {}, {}, 1},
        {QStringLiteral("UK9999999,,600,"), {QStringLiteral("No match on Tag Number")}, {}, {}, 0},
        {QStringLiteral(",,600,"), {QStringLiteral("No valid field to match animal to")}, {}, {}, 0},
        // A Ctrl-Z or a NUL is no management code: it makes no temporary animal.
        {QStringLiteral("\x1a"), {QStringLiteral("No valid field to match animal to")}, {}, {}, 0},
        {QString(QChar(0)) + QStringLiteral(",,,"), {QStringLiteral("No valid field to match animal to")}, {}, {}, 0},
        {QStringLiteral("UK1234567,,,"), {QStringLiteral("The line gives no value to load")}, {}, {}, 0},
        {QStringLiteral("UK1234567"), {}, {QStringLiteral("2:The line ends before this column")}, {}, 0},
        // A decimal comma, quoted or not, makes a field more than the heading: every later value
        // would read one column on.
        {QStringLiteral("UK1234567,,550,5,F,3"),
         {QStringLiteral("The line has 6 fields, its heading line 5: 550,5 reads as a number cut at a decimal comma")},
         {}, {}, 0},
        // A quoted value is one field: a decimal comma in it makes no number.
        {QStringLiteral("UK1234567,,\"550,5\",F,3"), {}, {QStringLiteral("2:Quantity must be numeric")}, {}, 1},
        {QStringLiteral("UK1234567,,550,\"big, calm\",3"), {}, {}, {}, 2},
        {QStringLiteral("UK1234567,,550,\"big, calm,3"), {QStringLiteral("The line's quoting is broken: a quoted field is not closed")}, {}, {}, 0},
        // The heading line ends in a heading of its own: a separator ending the line below it pads
        // it where no number a decimal comma cut is in it; wider padding is a field too many.
        {QStringLiteral("UK1234567,,550.5,F,3,"), {}, {}, {}, 2},
        {QStringLiteral("UK1234567,,550.5,,,, ,,"), {QStringLiteral("The line has 9 fields, its heading line 5")}, {}, {}, 0},
        {QStringLiteral("UK1234567,,550.5,,,,x"), {QStringLiteral("The line has 7 fields, its heading line 5")}, {}, {}, 0},
        // Digits alone in the note after a whole weight read as it stands, a note of "5", and
        // also as a weight cut at a decimal comma: a warning says so.
        {QStringLiteral("UK1234567,,510,5"), {}, {}, {QStringLiteral("2:510,5") + kLoaded}, 1},
        {QStringLiteral("UK1234567,,510,5,"), {}, {}, {QStringLiteral("2:510,5") + kLoaded}, 1},
        {QStringLiteral("UK1234567,,510,calm"), {}, {}, {}, 1},
        {QStringLiteral("UK1234567,,\"550.5\",F,3"), {}, {}, {}, 2}, // a weighing and a score
        {QStringLiteral("UK1234567,,550.5,F,3.25"), {}, {}, {}, 2},
        {QStringLiteral("UK1234567,,0,"), {}, {QStringLiteral("2:Quantity cannot be less than or equal to zero")}, {}, 0},
        {QStringLiteral("UK1234567,,-3,"), {}, {QStringLiteral("2:Quantity cannot be less than or equal to zero")}, {}, 0},
        {QStringLiteral("UK1234567,,12kg,"), {}, {QStringLiteral("2:Quantity must be numeric")}, {}, 0},
        // A live weight holds what a beast can weigh, and a tag what its column holds.
        {QStringLiteral("UK1234567,,3000,"), {}, {}, {}, 1},
        {QStringLiteral("UK1234567,,3000.1,"), {}, {QStringLiteral("2:Quantity cannot be more than 3000")}, {}, 0},
        {QStringLiteral("UK1234567,,1e300,"), {}, {QStringLiteral("2:Quantity cannot be more than 3000")}, {}, 0},
        {QStringLiteral("UK1234567,,1.7976931348623157e308,"), {}, {QStringLiteral("2:Quantity cannot be more than 3000")}, {}, 0},
        {QString(255, QLatin1Char('T')) + QStringLiteral(",,600,"), {QStringLiteral("No match on Tag Number")}, {}, {}, 0},
        {QString(256, QLatin1Char('T')) + QStringLiteral(",,600,"), {QStringLiteral("Tag Number is longer than 255 characters")}, {}, {}, 0},
        {QStringLiteral("UK1234567,,600,") + QString(20000, QLatin1Char(',')),
         {QStringLiteral("the line is longer than 16384 characters")}, {}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        imported = veyanimals::CAnimals();
        read({c.line});
        expectNotes(c.rejectedAnimals, c.rejectedEvents, c.warnings);
        const QString key = imported.Exists(QStringLiteral("E|982000000000001")) ? QStringLiteral("E|982000000000001")
                                                                                  : QStringLiteral("E|UK1234567");
        EXPECT_EQ(imported.Exists(key) ? imported.Item(key).Usages.Usages.count() : 0, c.weighings);
    }
}

// A number typed with a decimal comma (550,5 for 550.5) is cut in two and moves every later field
// one column on: no event of its line is stored, and the line is listed naming the number, in a
// file as the scale writes it and in one a spreadsheet padded; the padded file reads as the file.
TEST_F(GallagherReaderTest, ANumberCutAtADecimalCommaIsNeverStored)
{
    const struct {
        const char *line, *typed;
    } cases[] = {
        {"UK1234567,,550,5,calm,3.5", "550,5"},
        {"UK1234567,,550.5,calm,3,5", "3,5"},
        {"UK1234567,,510,5,,", "510,5"}, // no note, no score: one empty field too many
    };
    const QString good = QStringLiteral("UK1234567,,550.5,calm,3.5");
    const auto padded = [](const QStringList &lines, qsizetype width) {
        QStringList out;
        for (const QString &line : lines)
            out << line + QString(width - import::readers::fieldCount(line, u',', true), u',');
        return out;
    };
    for (const qsizetype width : {5, 7}) {
        SCOPED_TRACE(width);
        imported = veyanimals::CAnimals();
        const QStringList file = padded({kHeading, good, QStringLiteral("UK9999999,,600,,")}, width);
        GallagherSmartTsiReader::read(file, columns, target, 0, notes);
        EXPECT_EQ(weighings(), 2);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.line);
            imported = veyanimals::CAnimals();
            QStringList damaged = file;
            damaged[1] = QLatin1String(c.line) + QString(width - 5, u',');
            GallagherSmartTsiReader::read(damaged, columns, target, 0, notes);
            const std::vector<WeighNote> rejected = animalNotes(notes.rejectedAnimals);
            ASSERT_GE(rejected.size(), 1u);
            EXPECT_EQ(rejected[0].message,
                      QStringLiteral("The line has %1 fields, its heading line 5: %2 reads as a number cut at a decimal comma")
                          .arg(width + 1)
                          .arg(QLatin1String(c.typed)));
            EXPECT_EQ(weighings(), 0);
        }
    }
}

// A number typed with a decimal comma is judged by what each column may hold. A file as the scale
// writes it, its columns in another order, every cell quoted, padded past its headings, or ended
// with a separator loads with no warning. Below a heading that ends in a heading of its own, data
// lines one empty field longer are padding where one of them holds no cut, and too long where each
// does, rejected naming the weight as typed; digits alone in the note after a whole weight, and a whole weight followed by
// digits where padding or a line left short hides the count, load as the commas split them with
// a warning; a value its column cannot hold is rejected naming the number as typed.
TEST_F(GallagherReaderTest, ANumberADecimalCommaMayHaveCutIsJudgedByWhatItsColumnsHold)
{
    const QString four = QStringLiteral("TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT,NOTES");
    const QString score = QStringLiteral("TAG NUMBER,LIVE WEIGHT,CONDITION SCORE");
    const struct {
        const char *name;
        QStringList file;
        QStringList rejectedAnimals, rejectedEvents, warnings;
        int events; // of the herd cow
    } cases[] = {
        {"as the scale writes it", {four, QStringLiteral("UK1234567,,510.5,calm")}, {}, {}, {}, 1},
        {"its columns in another order", {QStringLiteral("NOTES,LIVE WEIGHT,TAG NUMBER"), QStringLiteral("calm,510.5,UK1234567")},
         {}, {}, {}, 1},
        {"every cell quoted", {QStringLiteral("\"TAG NUMBER\",\"ELECTRONIC ID\",\"LIVE WEIGHT\",\"NOTES\""),
                               QStringLiteral("\"UK1234567\",\"\",\"510.5\",\"calm\"")},
         {}, {}, {}, 1},
        // Quotes a save put round a cell of digits alone came after any cut: they part nothing,
        // whatever the line's other cells.
        {"digits alone in the note, every cell quoted",
         {QStringLiteral("\"TAG NUMBER\",\"ELECTRONIC ID\",\"LIVE WEIGHT\",\"NOTES\""),
          QStringLiteral("\"UK1234567\",\"\",\"510\",\"5\"")},
         {}, {}, {QStringLiteral("2:510,5") + kLoaded}, 1},
        {"digits alone in the note, the weight and note quoted", {four, QStringLiteral("UK1234567,,\"510\",\"5\"")},
         {}, {}, {QStringLiteral("2:510,5") + kLoaded}, 1},
        {"padded two fields past its headings", {four + QStringLiteral(",,"), QStringLiteral("UK1234567,,510.5,,,"), QStringLiteral("UK7654321,,495,calm,,")},
         {}, {}, {}, 1},
        {"padded four past them", {four + QStringLiteral(",,,,"), QStringLiteral("UK1234567,,510.5,calm,,,,")}, {}, {}, {}, 1},
        {"a separator ending every line", {four + u',', QStringLiteral("UK1234567,,510.5,calm,")}, {}, {}, {}, 1},
        {"a weight and a score written whole, at the heading's count", {score, QStringLiteral("UK1234567,510,5")}, {}, {}, {}, 2},
        {"one field past four headings ending in no separator", {four, QStringLiteral("UK1234567,,510,5,")},
         {QStringLiteral("The line has 5 fields, its heading line 4: 510,5 reads as a number cut at a decimal comma")}, {}, {}, 0},
        {"a separator ending the one line below four headings", {four, QStringLiteral("UK1234567,,510.5,calm,")}, {}, {}, {}, 1},
        {"a separator ending every other line",
         {four, QStringLiteral("UK7654321,,495,calm"), QStringLiteral("UK1234567,,510.5,calm,")}, {}, {}, {}, 1},
        {"a cut in a line ending with a separator beside one holding none",
         {four, QStringLiteral("UK1234567,,510,5,"), QStringLiteral("UK7654321,,495.5,calm,")}, {}, {},
         {QStringLiteral("2:510,5") + kLoaded}, 1},
        {"a cut in each line ending with a separator",
         {four, QStringLiteral("UK1234567,,510,5,"), QStringLiteral("UK7654321,,495,5,")},
         {QStringLiteral("The line has 5 fields, its heading line 4: 510,5 reads as a number cut at a decimal comma"),
          QStringLiteral("The line has 5 fields, its heading line 4: 495,5 reads as a number cut at a decimal comma")},
         {}, {}, 0},
        {"digits alone in the note", {four, QStringLiteral("UK1234567,,510,5")}, {}, {}, {QStringLiteral("2:510,5") + kLoaded}, 1},
        {"a line left short", {score + QStringLiteral(",NOTES"), QStringLiteral("UK1234567,510,5")}, {}, {},
         {QStringLiteral("2:510,5") + kLoaded}, 2},
        {"padded", {four + QStringLiteral(",,,"), QStringLiteral("UK1234567,,510,5,,,")}, {}, {},
         {QStringLiteral("2:510,5") + kLoaded}, 1},
        {"a score its column cannot hold", {score, QStringLiteral("UK1234567,510,0")}, {},
         {QStringLiteral("2:Quantity cannot be less than or equal to zero: 510,0 reads as a number cut at a decimal comma")},
         {}, 1},
    };
    existing.Create(QStringLiteral("UK7654321"), {}, QStringLiteral("E|UK7654321"), 102).LSIDType = QStringLiteral("B1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        imported = veyanimals::CAnimals();
        QString problem;
        const std::optional<ColumnMap> fileColumns = GallagherSmartTsiReader::columns(c.file, item, problem);
        ASSERT_TRUE(fileColumns) << problem.toStdString();
        GallagherSmartTsiReader::read(c.file, *fileColumns, target, 0, notes);
        expectNotes(c.rejectedAnimals, c.rejectedEvents, c.warnings);
        EXPECT_EQ(weighings(), c.events);
    }
}

TEST_F(GallagherReaderTest, NoTemporaryTagPastTheLastNumber)
{
    target.nextTemporaryNumber = std::numeric_limits<std::int64_t>::max() - 1;
    read({QStringLiteral("123,,300,"), QStringLiteral("124,,310,")});
    ASSERT_TRUE(imported.Exists(QStringLiteral("000123ID1")));
    EXPECT_EQ(imported.Item(QStringLiteral("000123ID1")).EarTag(), QStringLiteral("GALLAGHER9223372036854775806"));
    EXPECT_FALSE(imported.Exists(QStringLiteral("000124ID1")));
    const std::vector<WeighNote> rejected = animalNotes(notes.rejectedAnimals);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].message, QStringLiteral("No temporary ear tag number is left"));
    EXPECT_EQ(rejected[0].lineNumber, 3);
    EXPECT_EQ(target.nextTemporaryNumber, std::numeric_limits<std::int64_t>::max());
}

TEST_F(GallagherReaderTest, EventsOfTheLineAndClashes)
{
    read({QStringLiteral("UK1234567,,600,heavy,3.5"), QStringLiteral("UK1234567,,600,,3"),
          QStringLiteral("UK9999999,982000000000001,610,,")});
    const CLivestock &cow = imported.Item(QStringLiteral("E|UK1234567"));
    ASSERT_EQ(cow.Usages.Usages.count(), 2);
    const veyanimals::CUsage &weighing = *cow.Usages.Usages.begin();
    EXPECT_EQ(weighing.UseDSID, kWeighed);
    EXPECT_EQ(weighing.UseSubType, QStringLiteral("L"));
    EXPECT_EQ(weighing.UseDesc, QStringLiteral("heavy"));
    EXPECT_EQ(weighing.UseNAID, 7);
    EXPECT_EQ(weighing.UseDate, target.thisDate);
    EXPECT_EQ(messages(notes.rejectedEvents), QStringList{QStringLiteral("3:Duplicated event on same date, will be rejected")});
    // The first line's score stands no more: it is named with the line whose score replaced it.
    EXPECT_EQ(messages(notes.amalgamatedEvents),
              (QStringList{QStringLiteral("3:Existing event on same date, will be amalgamated"),
                           QStringLiteral("2:Its value is replaced by line 3's, amalgamated on the same date")}));
    // The EID's animal under its own key, the file's tag naming none.
    EXPECT_TRUE(imported.Exists(QStringLiteral("E|982000000000001")));
}

// A weighing the dataset holds of the file's day: another weight is written onto it (the commit
// amends a held event marked so), the same weight is rejected and leaves it unmarked.
TEST_F(GallagherReaderTest, AHeldWeighingOfTheDayTakesAnotherWeight)
{
    const struct {
        const char *weight;
        double held;
        std::int32_t flag;
    } cases[] = {{"650", 650, 1}, {"600", 600, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.weight);
        readerfixtures::WeighFileRead fixture;
        fixture.heldWeighing(600);
        const QStringList lines = {QStringLiteral("TAG NUMBER,ELECTRONIC ID,LIVE WEIGHT"),
                                   QStringLiteral("UK1234567,,") + QLatin1String(c.weight)};
        QString problem;
        const auto columns = GallagherSmartTsiReader::columns(lines, item, problem);
        ASSERT_TRUE(columns);
        GallagherSmartTsiReader::read(lines, *columns, fixture.target, 0, fixture.notes);
        // The cow's weighing of the day, beside the one she holds of an earlier day.
        std::vector<const veyanimals::CUsage *> ofTheDay;
        for (const veyanimals::CUsage &event : fixture.imported.Item(QStringLiteral("E|UK1234567")).Usages.Usages)
            if (event.UseDate.serial == fixture.target.thisDate.serial)
                ofTheDay.push_back(&event);
        ASSERT_EQ(ofTheDay.size(), 1u);
        const veyanimals::CUsage &held = *ofTheDay.front();
        EXPECT_EQ(held.UseID, 9001);
        EXPECT_EQ(held.UseQtyPerDay, c.held);
        EXPECT_EQ(held.UpdateFlag, c.flag);
    }
}

} // namespace

} // namespace gallagher_smart_tsi_reader_tests
