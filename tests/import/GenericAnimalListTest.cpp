// The generic animal list's reader on its own: columns and their aliases, line values,
// holdings, and the animals, parents, movements and weighing it builds, without a dataset.
#include "import/readers/GenericAnimalList.h"
#include "support/GenericListFixture.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace generic_animal_list_tests {

using namespace import::readers;

namespace {

vb::Date day(int y, int m, int d) { return vb::fromQDate(QDate(y, m, d)); }

// A refused header is recorded as a non-fatal failure with the reader's own reason, and empty
// columns go back so that the caller can carry on. One bad header can therefore fail a case twice,
// and the first message is the one to read.
GenericColumns columnsOf(const QString &header)
{
    QString problem;
    const auto columns = GenericAnimalList::columns({header}, problem);
    EXPECT_TRUE(columns.has_value()) << problem.toStdString();
    return columns.value_or(GenericColumns{});
}

// The line is split at every comma, with no quoting, so a case's text cannot hold a comma inside a
// field. The 2 is the line number handed to the reader, which the short-line test expects to find
// in the error text. The home value is what a line without a holding column takes as its first
// holding.
GenericLineValues valuesOf(const QString &header, const QString &line, const QString &home = QStringLiteral("UK123"))
{
    return GenericAnimalList::values(columnsOf(header), line.split(QLatin1Char(',')), 2, home);
}

// A missing date becomes an empty string, so the tables can expect "" where the reader refuses a
// date.
QString dateText(const std::optional<vb::Date> &date)
{
    return date ? vb::toQDate(*date).toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Where two headings mean the same field, the one that wins does so even if its own field is empty
// or unusable: EARTAG hides ANIMAL EARTAG in ",UK2", and DATE ON with 31/02/2010 gives no date
// although ON DATE holds a good one. Breed is less simple: "hf" under BREED is taken as the code,
// as typed, and beats XX, while "Holstein" there is the description and leaves the code to BREED
// CODE, upper-cased to XX.
TEST(GenericAnimalListValues, HeadingsAliasesAndConversions)
{
    using Get = QString (*)(const GenericLineValues &);
    // Conversions the rows pin down: dates read day first, so 02/13/2010 is refused and not
    // swapped round; dob stays the typed text, so 3/4/2011 is unchanged; numbers that do not parse
    // whole ("2x", "abc") give 0. A missing SEX column means F, but an empty SEX field stays
    // empty. Only spaces are trimmed from a field, so a leading tab survives.
    struct Case {
        const char *header, *line;
        // Picks what a row checks. Two fields are joined with a bar so that one string covers both
        // and an empty half still shows, as in "hf|".
        Get get;
        const char *expected;
    } cases[] = {
        {"Eartag, ,DOB", "UK1,x,01/02/2010", [](const GenericLineValues &v) { return v.dob; }, "01/02/2010"},
        {" eartag ,  dob ", "UK1 , 3/4/2011", [](const GenericLineValues &v) { return v.earTag + "|" + v.dob; }, "UK1|3/4/2011"},
        {"EARTAG,ANIMAL EARTAG", ",UK2", [](const GenericLineValues &v) { return v.earTag; }, ""},
        {"ANIMAL EARTAG", "UK2", [](const GenericLineValues &v) { return v.earTag; }, "UK2"},
        {"DATE ON,ON DATE", "31/02/2010,01/03/2010", [](const GenericLineValues &v) { return dateText(v.dateOn); }, ""},
        {"PURCHASE DATE", "1/3/2010", [](const GenericLineValues &v) { return dateText(v.dateOn); }, "01/03/2010"},
        {"PURCHASE DATE", "02/13/2010", [](const GenericLineValues &v) { return dateText(v.dateOn); }, ""},
        {"PURCHASE DATE", "13 Feb 2010", [](const GenericLineValues &v) { return dateText(v.dateOn); }, "13/02/2010"},
        {"EARTAG", "UK1", [](const GenericLineValues &v) { return v.sex; }, "F"},
        {"EARTAG,SEX", "UK1,", [](const GenericLineValues &v) { return v.sex; }, ""},
        {"EARTAG,SEX", "UK1,m", [](const GenericLineValues &v) { return v.sex; }, "M"},
        {"BREED CODE,BREED", "XX,hf", [](const GenericLineValues &v) { return v.breedCode + "|" + v.breedDesc; }, "hf|"},
        {"BREED CODE,BREED,BREED DESCRIPTION", "xx,Holstein,Other",
         [](const GenericLineValues &v) { return v.breedCode + "|" + v.breedDesc; }, "XX|Holstein"},
        {"BREED DESCRIPTION", "Holstein", [](const GenericLineValues &v) { return v.breedDesc; }, "Holstein"},
        {"PURCHASE GROSS,PURCHASE GROSS \u00A3", "12,abc",
         [](const GenericLineValues &v) { return QString::number(v.purchaseGross); }, "0"},
        {"PURCHASE NET", "120.5", [](const GenericLineValues &v) { return QString::number(v.purchaseNet); }, "120.5"},
        {"LACT NO", "2x", [](const GenericLineValues &v) { return QString::number(v.lactNo); }, "0"},
        {"LACTATION", "3", [](const GenericLineValues &v) { return QString::number(v.lactNo); }, "3"},
        {"PED NO,PEDIGREE NAME", "P1,Daisy", [](const GenericLineValues &v) { return v.pedNo + "|" + v.pedName; }, "P1|Daisy"},
        {"EARTAG", "UK1", [](const GenericLineValues &v) { return v.firstHolding; }, "UK123"},
        {"ON HOLDING", "farm y", [](const GenericLineValues &v) { return v.firstHolding; }, "FARM Y"},
        {"STOCK GRADE,FAT CLASS", "R,4L", [](const GenericLineValues &v) { return v.grade; }, "R 4L"},
        {"STOCK GRADE,FAT CLASS", ",4L", [](const GenericLineValues &v) { return v.grade; }, "4L"},
        {"GRADE,STOCK GRADE", "u,R", [](const GenericLineValues &v) { return v.grade; }, "u"},
        {"EARTAG,SEX,DOB", ",,", [](const GenericLineValues &v) { return v.earTag + "|" + v.sex + "|" + v.dob; }, "||"},
        {"EARTAG", "\tUK1 ", [](const GenericLineValues &v) { return v.earTag; }, "\tUK1"},
    };
    // The texts go through UTF-8 because some headings carry a pound sign. EXPECT lets the
    // remaining rows run after a failure, and the header and line printed tell which row it was.
    for (const Case &c : cases)
        EXPECT_EQ(c.get(valuesOf(QString::fromUtf8(c.header), QString::fromUtf8(c.line))), QString::fromUtf8(c.expected))
            << c.header << " / " << c.line;
}

TEST(GenericAnimalListValues, RepeatedHeadingRefusedAndShortLineNamed)
{
    QString problem;
    // The empty first line is passed over in the search for the heading line, and headings are
    // compared without regard to case, so EID and eid clash.
    EXPECT_FALSE(GenericAnimalList::columns({QStringLiteral(""), QStringLiteral("EID,eid")}, problem));
    EXPECT_EQ(problem, QStringLiteral("The heading EID stands twice."));
    // A list with nothing but blanks has no heading line to take, and is refused too.
    EXPECT_FALSE(GenericAnimalList::columns({QStringLiteral("  ")}, problem));

    try {
        // Two fields stand against three headings. Reading must throw here and not leave DOB
        // silently empty.
        valuesOf(QStringLiteral("EARTAG,SEX,DOB"), QStringLiteral("UK1,M"));
        // FAIL records the failure and returns from the test, so reaching it does not run the
        // checks in the catch block.
        FAIL() << "a short line was read";
    } catch (const vb::VbError &e) {
        // RefusedReadKeepsNoLine expects the same number for a short line met during a whole read.
        EXPECT_EQ(e.number(), 9);
        EXPECT_TRUE(e.description().contains(QStringLiteral("line 2"))) << e.description().toStdString();
    }
}

// A line one empty field longer than its header reads as its padded copy (a hand edit ending it
// with a separator) only where no text typed with its comma made the field: a breed typed
// "Hol, Fr" moves the name to the next column and the empty last one past the header. So too
// where the file's other lines end with a separator or are padded to a width, which would hide it.
TEST(GenericAnimalListValues, ALineEndingWithASeparatorMoreIsPaddedUnlessATextTypedWithItsCommaMadeIt)
{
    // "UK2,Hol, Fr," splits into UK2, Hol, " Fr" and an empty field: four against three headings,
    // with a space beside a comma as the sign of typed text. The last row shows the limit of that
    // sign: both lines put a space after their commas, so it says nothing about a breed and the
    // padded line is accepted.
    const struct {
        const char *line;
        // Empty means the line is accepted, since a missing problem is turned into an empty string
        // before the comparison.
        QString problem;
        const char *before = "UK1,HO,Daisy"; // the file's other data line
    } cases[] = {
        {"UK2,HO,Rose,", {}},
        {"UK2,Hol, Fr,", QStringLiteral("Line 3 has 4 fields, its header line names 3.")},
        {"UK2,Hol,  Fr,", QStringLiteral("Line 3 has 4 fields, its header line names 3.")},
        {"UK2,Hol , Fr,", QStringLiteral("Line 3 has 4 fields, its header line names 3.")},
        {"UK2,HO,Rose,", {}, "UK1,HO,Daisy,"},
        {"UK2,Hol, Fr,", QStringLiteral("Line 3 has 4 fields, its header line names 3."), "UK1,HO,Daisy,"},
        {"UK2,HO,Rose,,,", {}, "UK1,HO,Daisy,,,"},
        {"UK2,Hol, Fr,,,", QStringLiteral("Line 3 has 6 fields, its header line names 3."), "UK1,HO,Daisy,,,"},
        {"UK2, HO, Rose,,,", {}, "UK1, HO, Daisy,,,"},
    };
    for (const auto &c : cases) {
        const QStringList lines = {QStringLiteral("EARTAG,BREED,NAME"), QLatin1String(c.before), QLatin1String(c.line)};
        QString unused;
        const auto columns = GenericAnimalList::columns(lines, unused);
        // Must be an ASSERT: the columns are dereferenced just below.
        ASSERT_TRUE(columns) << unused.toStdString();
        // A fixed day is passed in and not the current one.
        EXPECT_EQ(GenericAnimalList::lineProblem(lines, *columns, day(2026, 12, 15)).value_or(QString()), c.problem)
            << c.before << " / " << c.line;
    }
}

TEST(GenericAnimalListHoldings, CustomersFirstThenFileLetters)
{
    // The first two customers share a holding number that differs only in case. The first keeps
    // it, so UK123 must find customer 5, and customer 9 is reached by its name. The third has no
    // holding number and is found by its name, trimmed and upper-cased.
    const QList<GenericCustomer> customers = {
        {5, QStringLiteral("Home Farm"), QStringLiteral("UK123"), QStringLiteral("^")},
        {9, QStringLiteral("Market"), QStringLiteral("uk123"), QStringLiteral("B")},
        {11, QStringLiteral(" No Holding Ltd "), QString(), QStringLiteral("B")},
    };
    // One unknown farm is written three ways and under two headings, to show that the spellings
    // fold into a single entry. "market" as a destination is already a customer's name, so it must
    // not get a new entry from the file.
    const QStringList lines = {QStringLiteral("EARTAG,SOURCE,1ST HOLDING,DESTINATION"),
                               QStringLiteral("UK1,farm x,,"), QStringLiteral("UK2, Farm X ,,market"),
                               QStringLiteral("UK3,,farm x,")};
    const GenericHoldings holdings =
        GenericAnimalList::holdings(customers, lines, columnsOf(lines.first()), QStringLiteral("Home Yard"), 5);
    EXPECT_EQ(holdings.find(QStringLiteral("UK123")), (GenericHolding{5, QStringLiteral("^")}));
    EXPECT_EQ(holdings.find(QStringLiteral("MARKET")), (GenericHolding{9, QStringLiteral("B")}));
    EXPECT_EQ(holdings.find(QStringLiteral("NO HOLDING LTD")), (GenericHolding{11, QStringLiteral("B")}));
    // No customer matches, so the number is 0 and the letters are the file's own, distinct from
    // the plain B that customers hold.
    EXPECT_EQ(holdings.find(QStringLiteral("FARM X")), (GenericHolding{0, QStringLiteral("B@")}));
    EXPECT_EQ(holdings.find(QStringLiteral("HOME YARD")), (GenericHolding{5, QString()}));
    // The lines have several empty holding fields. None of them may create an entry under an empty
    // key, or every blank field would then resolve to a holding.
    EXPECT_FALSE(holdings.has(QString()));
}

// Reads the text as a list through the reader's fixture, keys by ear tag.
struct ListRun : readerfixtures::GenericListRead {
    // Hides the fixture's read of the same name, hence the qualified call inside. The animal
    // returned belongs to this run's imported herd, so the run must outlive every use of the
    // reference.
    veyanimals::CLivestock &read(const QString &text, const QString &key = QStringLiteral("UK1"))
    {
        const QStringList lines = GenericAnimalList::lines(text.toUtf8());
        QString problem;
        // A refused header throws here, which ends the test instead of reading on with empty
        // columns.
        const GenericColumns columns = GenericAnimalList::columns(lines, problem).value();
        GenericListRead::read(text.toUtf8(), lines, columns, holdings(lines, columns));
        // Each line is the heading, blank, or an animal read.
        EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
        EXPECT_FALSE(account.markedOutside());
        return imported.Item(key);
    }
};

// Puts each movement into one line: type, date, holding as name/number/type, value, VAT, live and
// dead weight, grade. "/0/" therefore means that no holding was set. Trimming drops the space left
// behind by an empty grade.
QString movesOf(const veyanimals::CLivestock &animal)
{
    QStringList moves;
    for (const veyanimals::CMovement &m : animal.Movements.Movements)
        moves << QStringLiteral("%1 %2 %3/%4/%5 v%6 vat%7 lw%8 dw%9 %10")
                     .arg(m.MoveType, vb::toQDate(m.MoveDate).toString(QStringLiteral("dd/MM/yyyy")), m.MoveSorDest)
                     .arg(m.MoveSorDestNAID)
                     .arg(m.MoveSorDestType)
                     .arg(m.MoveValue.toDouble())
                     .arg(m.MoveVAT.toDouble())
                     .arg(m.MoveLiveWeight)
                     .arg(m.MoveDeadWeight)
                     .arg(m.MoveGrade)
                     .trimmed();
    // Makes the text independent of the order in which the movements are stored. As the type
    // letter comes first, a birth B sorts ahead of a departure Y or Z.
    moves.sort();
    return moves.join(QStringLiteral("; "));
}

TEST(GenericAnimalListAnimals, ArrivalAndDepartureMovements)
{
    // What decides the departure: a dead weight of 12 gives Z, one of 0 gives Y, and a date of
    // death gives Z with its own date in place of DATE OFF. A net price of 0 falls back to the
    // gross, 500, and drops the VAT; a net of 400 keeps its VAT of 80. A source equal to the first
    // holding, whatever its case, leaves a birth and ignores the purchase date, while a source
    // alone gives a purchase P instead of a birth.
    struct Case {
        const char *header, *line, *expected;
    } cases[] = {
        {"EARTAG,DOB,DATE OFF,SALE DWT,DESTINATION", "UK1,01/02/2022,10/05/2024,12,mart",
         "B 01/02/2022 /0/ v0 vat0 lw0 dw12; Z 10/05/2024 MART/7/B v0 vat0 lw0 dw12"},
        {"EARTAG,DOB,DATE OFF,SALE DWT,SALE LWT", "UK1,01/02/2022,10/05/2024,0,400",
         "B 01/02/2022 /0/ v0 vat0 lw400 dw0; Y 10/05/2024 /0/ v0 vat0 lw400 dw0"},
        {"EARTAG,DOB,DATE OFF,DATE OF DEATH", "UK1,01/02/2022,10/05/2024,03/05/2024",
         "B 01/02/2022 /0/ v0 vat0 lw0 dw0; Z 03/05/2024 /0/ v0 vat0 lw0 dw0"},
        {"EARTAG,DOB,SALE DATE,SALE NET,SALE GROSS,SALE VAT,GRADE", "UK1,01/02/2022,10/05/2024,0,500,100,R4L",
         "B 01/02/2022 /0/ v0 vat0 lw0 dw0; Y 10/05/2024 /0/ v500 vat0 lw0 dw0 R4L"},
        {"EARTAG,DOB,SALE DATE,SALE NET \u00A3,SALE VAT \u00A3", "UK1,01/02/2022,10/05/2024,400,80",
         "B 01/02/2022 /0/ v0 vat0 lw0 dw0; Y 10/05/2024 /0/ v400 vat80 lw0 dw0"},
        {"EARTAG,DOB,SOURCE,1ST HOLDING,PURCHASE DATE", "UK1,01/02/2022,m1,M1,05/03/2022",
         "B 01/02/2022 M1/7/B v0 vat0 lw0 dw0"},
        {"EARTAG,DOB,SOURCE,PURCHASE DATE,PURCHASE NET,PURCHASE VAT", "UK1,01/02/2022,Mart,05/03/2022,300,60",
         "P 05/03/2022 MART/7/B v300 vat60 lw0 dw0"},
    };
    for (const Case &c : cases) {
        // A new run for each row, so that no UK1 or line account is left over from the row before.
        ListRun run;
        const veyanimals::CLivestock &animal =
            run.read(QString::fromUtf8(c.header) + QStringLiteral("\r\n") + QString::fromUtf8(c.line));
        EXPECT_EQ(movesOf(animal), QString::fromUtf8(c.expected)) << c.header << " / " << c.line;
    }
}

TEST(GenericAnimalListAnimals, FirstHoldingAndBirthWeighing)
{
    ListRun run;
    const veyanimals::CLivestock &animal = run.read(QStringLiteral("EARTAG,DOB\r\nUK1,01/02/2022\r\n"));
    const veyanimals::CMovement &birth = *animal.Movements.Movements.begin();
    // The list names no holding, so the birth falls back to the fixture's home holding and its
    // number.
    EXPECT_EQ(birth.MoveFirstHolding, QStringLiteral("HOME"));
    EXPECT_EQ(birth.MoveFirstHoldingNAID, 5);
    // Must be an ASSERT, since the first weighing is dereferenced next.
    ASSERT_EQ(animal.Usages.Usages.count(), 1);
    const veyanimals::CUsage &weighing = *animal.Usages.Usages.begin();
    EXPECT_EQ(weighing.UseDate, day(2022, 2, 1));
    EXPECT_EQ(weighing.UseDSID, 40);
    EXPECT_EQ(weighing.DSIdentifier + weighing.UseSubType, QStringLiteral("VL"));
    EXPECT_EQ(weighing.UseQtyPerDay, 50);

    // Without a configured weighing item the same animal gets no weighing at all, rather than one
    // with an empty item.
    ListRun noItem;
    noItem.settings.weighingItem.reset();
    EXPECT_EQ(noItem.read(QStringLiteral("EARTAG,DOB\r\nUK1,01/02/2022\r\n")).Usages.Usages.count(), 0);
}

TEST(GenericAnimalListAnimals, SexCodesAndLactation)
{
    // Males: born 01/01/2020 and gone on 01/09/2021, at 20 months, gives S, but only with advanced
    // matching; gone at 32 months gives B either way of matching's default. Females, and animals
    // with an empty sex, follow the lactation: 2 gives C, while 0 or the unreadable "x" gives H.
    struct Case {
        bool advanced;
        const char *line; // DOB, sex, lactation, off date
        const char *sex;
        int lactNo;
    } cases[] = {
        {true, "01/01/2020,m,,01/09/2021", "S", 0},  {false, "01/01/2020,m,,01/09/2021", "B", 0},
        {true, "01/01/2020,M,,01/09/2022", "B", 0},  {true, "01/01/2024,M,,", "B", 0},
        {false, "01/01/2018,F,2,", "C", 2},           {false, "01/01/2018,,0,", "H", 0},
        {true, "01/01/2018,F,x,", "H", 0},
    };
    for (const Case &c : cases) {
        ListRun run;
        run.settings.advancedMatching = c.advanced;
        const veyanimals::CLivestock &animal =
            run.read(QStringLiteral("EARTAG,DOB,SEX,LACT NO,DATE OFF\r\nUK1,") + QLatin1String(c.line));
        EXPECT_EQ(animal.Sex, QLatin1String(c.sex)) << c.line;
        EXPECT_EQ(animal.LactNo, c.lactNo) << c.line;
    }

    // With no lactation column the number is estimated by passing the age in months through
    // monthsToBand. An animal born in 2018 is past 24 months, so it gets 2, and that in turn makes
    // it C and not H.
    ListRun estimated;
    estimated.settings.monthsToBand = [](std::int32_t months) { return months > 24 ? 2 : 0; };
    const veyanimals::CLivestock &cow = estimated.read(QStringLiteral("EARTAG,DOB\r\nUK1,01/01/2018"));
    EXPECT_EQ(cow.Sex, QStringLiteral("C"));
    EXPECT_EQ(cow.LactNo, 2);
}

TEST(GenericAnimalListAnimals, HerdAnimalCopiedWithDetailsAndParents)
{
    ListRun run;
    // The held animal has a value in each field the test follows, so that what is kept,
    // overwritten or cleared in the copy can be told apart.
    veyanimals::CLivestock &held = run.existing.Create(QStringLiteral("UK1"), QString(), QStringLiteral("H1"), 33);
    held.Breed = QStringLiteral("HO");
    held.LSDeleteInd = QStringLiteral("D");
    held.LSIDType = QStringLiteral("B2");
    held.Sire().Init(QStringLiteral("OLDSIRE"), QString(), QString());
    veyanimals::CLivestock &copy =
        run.read(QStringLiteral("EARTAG,DOB,MGT CODE,BREED,SIRE ID,DAM EARTAG\r\nUK1,31/02/2010,12,,S9,D1"));
    const veyanimals::CLivestock &animal = copy;
    // The identity, number and ID type, comes from the herd. The file decides the rest: its empty
    // breed replaces HO, the deletion mark is cleared, and the impossible 31/02/2010 leaves the
    // birth date flagged as a default.
    EXPECT_EQ(animal.LSIDNo, 33);
    EXPECT_EQ(animal.LSIDType, QStringLiteral("B2"));
    EXPECT_TRUE(animal.DOBDefault);
    EXPECT_EQ(animal.Breed, QString());
    EXPECT_EQ(animal.LSDeleteInd, QString());
    EXPECT_EQ(animal.MROID, 12);
    // The single SIRE ID serves as both ear tag and management code of the new sire.
    EXPECT_EQ(copy.Sire().EarTag() + "|" + copy.Sire().MgtCode, QStringLiteral("S9|S9"));
    EXPECT_EQ(copy.Sire().DOB, day(1996, 6, 1));
    EXPECT_EQ(copy.SurrogateDam().EarTag() + "|" + copy.SurrogateDam().Sex, QStringLiteral("D1|C"));
    // The copy must have parents of its own; if it shared them, setting S9 would have changed the
    // herd's animal as well.
    EXPECT_EQ(held.Sire().EarTag(), QStringLiteral("OLDSIRE"));

    // An animal the herd does not hold starts with B1, which shows that the B2 above was carried
    // over.
    ListRun fresh;
    EXPECT_EQ(fresh.read(QStringLiteral("EARTAG\r\nUK1")).LSIDType, QStringLiteral("B1"));
}

// A read the list's error ends stores nothing, so the error names every line, those read before
// it too; the heading and blank lines stay passed over. The herd's cow UK1 is read again first.
TEST(GenericAnimalListAnimals, RefusedReadKeepsNoLine)
{
    const struct {
        const char *text;
        int error;
    } cases[] = {
        {"EARTAG,DOB,SEX\r\nUK1,01/02/2010,F\r\n\r\nUK2,01/02/2011,F\r\nUK1,01/02/2010,F\r\nUK3,,\r\n", 457},
        {"EARTAG,DOB,SEX\r\nUK1,01/02/2010,F\r\n\r\nUK2,01/02/2011\r\nUK3,,\r\n", 9},
    };
    for (const auto &c : cases) {
        ListRun run;
        run.heldHerd();
        const QByteArray bytes(c.text);
        const QStringList lines = GenericAnimalList::lines(bytes);
        QString problem;
        const GenericColumns columns = GenericAnimalList::columns(lines, problem).value();
        try {
            // Calls the fixture's read directly, because the one in ListRun goes on to check the
            // account as for a finished read.
            run.GenericListRead::read(bytes, lines, columns, run.holdings(lines, columns));
            // Non-fatal on purpose, so the fates below are still checked when nothing was thrown.
            ADD_FAILURE() << "read: " << c.text;
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), c.error) << c.text;
        }
        for (std::int32_t line = 1; line <= run.account.size(); ++line)
            EXPECT_EQ(run.account.fate(line), line == 1 || line == 3 ? LineAccount::Fate::ByRule : LineAccount::Fate::Named)
                << c.text << " line " << line;
    }
}

TEST(GenericAnimalListAnimals, RecordingsLoadKeepsOnlyBirthDate)
{
    // The same birth date would otherwise bring a birth movement and a weighing, as
    // FirstHoldingAndBirthWeighing shows, so the zero counts below come from this setting.
    ListRun run;
    run.settings.recordingsLoad = true;
    const veyanimals::CLivestock &animal =
        run.read(QStringLiteral("EARTAG,DOB,BREED,SIRE ID\r\nUK1,01/02/2022,HO,S9"));
    EXPECT_EQ(animal.DOB, day(2022, 2, 1));
    EXPECT_EQ(animal.Breed, QString());
    EXPECT_EQ(animal.Movements.Movements.count(), 0);
    EXPECT_EQ(animal.Usages.Usages.count(), 0);
}

} // namespace

} // namespace generic_animal_list_tests
