// The pedigree list reader: which herd animals it copies, which parent links it fills, and how
// a broken file ends the read.
#include "import/readers/PedigreeCsvReader.h"
#include "support/PedigreeListFixture.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

// Everything of this file, apart from the other test sources compiled with it.
namespace pedigree_csv_reader_tests {

namespace {

using import::readers::PedigreeCsvReader;
using veyanimals::CLivestock;

constexpr std::int32_t kUnknownSire = readerfixtures::PedigreeListRead::kUnknownSire,
                        kUnknownDam = readerfixtures::PedigreeListRead::kUnknownDam;
const QByteArray kHeader = "TAG_NO,REG_NO,NAME,SIRE_TAG,SIRE_REG_NO,SIRE_DOB,SIRE_NAME,DAM_TAG,DAM_REG_NO,DAM_DOB,DAM_NAME\n";

QByteArray fixture(const char *name)
{
    QFile file(testsupport::dataPath(QStringLiteral("readers/pedigree_csv/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

vb::Date defaultBirth()
{
    return vb::DateSerial(1996, 6, 1);
}

// Every line is the header, blank, a line that took an animal of the herd, or named.
struct Herd : readerfixtures::PedigreeListRead {
    import::readers::ReaderRejects read(const QByteArray &bytes)
    {
        const import::readers::ReaderRejects notes = PedigreeListRead::read(bytes);
        EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
        EXPECT_FALSE(account.markedOutside());
        return notes;
    }
};

TEST(PedigreeCsvReader, ChecksTheHeaderForTheThreeTagColumns)
{
    const struct {
        QByteArray text;
        bool valid;
    } cases[] = {
        {"TAG_NO,SIRE_TAG,DAM_TAG\n", true},
        {"\xEF\xBB\xBF" "dam tag , Sire Tag,tag  no,x\r\n", false}, // "TAG__NO": two blanks, two "_"
        {"\xEF\xBB\xBF" "dam tag , Sire Tag,tag no,x\r\n", true},
        {"TAG_NO,SIRE_TAG\nIE1,S1,D1\n", false},
        {"", false},
        {"\nTAG_NO,SIRE_TAG,DAM_TAG\n", false}, // the first line is the header, whatever it holds
    };
    for (const auto &c : cases)
        EXPECT_EQ(PedigreeCsvReader::check(c.text), c.valid) << c.text.constData();
}

// What the refusal names: the line too long, the header, or the data line of a field too many
// (a comma inside a name or a number moves each later value a column on).
TEST(PedigreeCsvReader, TheChecksProblemNamesTheLine)
{
    const QByteArray header = "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG\r\n";
    const struct {
        QByteArray text;
        QString problem;
    } cases[] = {
        {header + "IE1,HB1,Daisy,S1,D1\r\n", {}},
        {header + "IE1,HB1,Daisy,S1,D1\r\n" + QByteArray(20000, 'x') + "\r\n",
         QStringLiteral("Line 3 is longer than 16384 characters.")},
        {"TAG_NO,SIRE_TAG\r\n", QStringLiteral("The header is either not present or is missing fields.")},
        {header + "IE1,HB1,Smith, Daisy,S1,D1\r\n", QStringLiteral("Line 2 has 6 fields, its header line names 5.")},
        // Quotes are no part of the list: a quoted value holding a comma is named as quoted.
        {header + "\r\nIE1,\"HB1,2\",Daisy,S1,D1\r\n",
         QStringLiteral("Line 3: field 2 (\"HB1) is quoted; the fields are cut at every comma, unquoted.")},
        {"\"TAG_NO\",\"REG_NO\",\"NAME\",\"SIRE_TAG\",\"DAM_TAG\"\r\n\"IE1\",\"HB1\",\"Daisy\",\"S1\",\"D1\"\r\n",
         QStringLiteral("Line 1: every field is quoted (\"TAG_NO\"), as a spreadsheet saves a file with every cell quoted; the "
                        "fields of this list are cut at every comma, unquoted: save it without quotes.")},
        {"DAM_TAG,NAME,TAG_NO,SIRE_TAG,REG_NO\r\nD1,Daisy,IE1,S1,HB1\r\n", {}},
        // A spreadsheet's padding, every line to one width (the header line's too), adds no field,
        // nor does a comma ending a line, the header line's or not (the list has no number a
        // decimal comma could cut); a filled one past them does, and so do two empty ones on a
        // line wider than the others.
        {"TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG,,,,\r\nIE1,HB1,Daisy,S1,D1,,,,\r\nIE2,HB2,Rosie,S1,D1,, , ,\r\n", {}},
        {"\xEF\xBB\xBF" "TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG,\r\nIE1,HB1,Daisy,S1,D1,\r\nIE2,HB2,Rosie,S1,D1,\r\n", {}},
        {"TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG,,,\r\nIE1,HB1,Daisy,S1,D1,,,\r\nIE2,HB2,Rosie,S1,D1,,,\r\n", {}},
        {header + "IE1,HB1,Daisy,S1,D1,\r\n", {}},
        // Every data line, or every other one, ends with a separator the header line has not, or
        // is padded past it: a program's way, or a spreadsheet's used range.
        {"\xEF\xBB\xBF" + header + "IE1,HB1,Daisy,S1,D1,\r\nIE2,HB2,Rosie,S1,D1,\r\n", {}},
        {header + "IE1,HB1,Daisy,S1,D1\r\nIE2,HB2,Rosie,S1,D1,\r\nIE3,HB3,May,S1,D1\r\n", {}},
        {header + "IE1,HB1,Daisy,S1,D1\r\nIE2,HB2,Rosie,S1,D1,,\r\n", QStringLiteral("Line 3 has 7 fields, its header line names 5.")},
        {header + "IE1,HB1,Daisy,S1,D1,,,\r\nIE2,HB2,Rosie,S1,D1,,,\r\n", {}},
        {header + "IE1,HB1,Daisy,S1,D1,,x\r\n", QStringLiteral("Line 2 has 7 fields, its header line names 5.")},
        // A comma in a name of a padded file moves the dam's tag past the last heading.
        {"TAG_NO,REG_NO,NAME,SIRE_TAG,DAM_TAG,,\r\nIE1,HB1,Smith, Daisy,S1,D1,\r\nIE2,HB2,Rosie,S1,D1,,\r\n",
         QStringLiteral("Line 2 has 6 fields, its header line names 5.")},
        // One animal, one line: a second of other values would leave the later line's number,
        // name and parents, the first line's parents never made. The same line again, its tag
        // written as the keys read it, reads as the first.
        {header + "IE1,HB1,Daisy,S9,D1\r\nIE2,HB2,May,S9,D1\r\nIE1,HB7,Rosie,S7,D2\r\n",
         QStringLiteral("Line 4 names the animal of line 2 again (IE1) with other values: an animal has one line.")},
        {header + "IE1,HB1,Daisy,S9,D1\r\nIE1,HB1,Daisy,S9,D2\r\n",
         QStringLiteral("Line 3 names the animal of line 2 again (IE1) with other values: an animal has one line.")},
        {header + "IE1,HB1,Daisy,S9,D1\r\nie 1,HB1,Daisy ,S9,D1\r\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PedigreeCsvReader::problem(c.text).value_or(QString()), c.problem) << c.text.left(60).constData();
}

TEST(PedigreeCsvReader, CopiesListedAnimalsAndTheirParentsFromTheHerd)
{
    Herd h;
    CLivestock &daisy = h.add(QStringLiteral("IE101"), 1);
    daisy.Sire().LSIDNo = kUnknownSire;
    daisy.Sire().setEarTag(QStringLiteral("UNKNOWN SIRE"));
    CLivestock &rosie = h.add(QStringLiteral("IE102"), 2);
    rosie.Sire().LSIDNo = 70;
    rosie.Sire().LSDeleteInd = QStringLiteral("R");
    rosie.GeneticDam().LSIDNo = 50;
    rosie.GeneticDam().setEarTag(QStringLiteral("REALDAM"));
    CLivestock &bella = h.add(QStringLiteral("IE103"), 3);
    bella.Sire().LSIDNo = 60;
    bella.Sire().setEarTag(QStringLiteral("REALSIRE"));
    bella.SurrogateDam().OldLSIDNo = 44; // another dam than the genetic one: left alone
    bella.SurrogateDam().setEarTag(QStringLiteral("NURSE"));
    h.add(QStringLiteral("S5"), 5);
    h.add(QStringLiteral("D1"), 6);
    h.add(QStringLiteral("D2"), 7);
    h.read(fixture("herd.csv"));

    // Pass 1 took the four listed animals, passes 2 and 3 the two dams; S9 is not in the herd.
    EXPECT_EQ(h.animals.Keys(), (std::vector<QString>{"E|IE101", "E|IE102", "E|IE103", "E|S5", "E|D1", "E|D2"}));
    EXPECT_EQ(h.steps, (std::vector<int>{0, 1, 2, 3, 4}));

    const CLivestock &d = h.imported(QStringLiteral("IE101"));
    EXPECT_EQ(d.PedNo, QString()); // "AB": two characters are no number
    EXPECT_EQ(d.PedName, QStringLiteral("Daisy"));
    CLivestock &dSire = h.imported(QStringLiteral("IE101")).Sire();
    EXPECT_EQ(dSire.EarTag(), QStringLiteral("S9"));
    EXPECT_EQ(dSire.Identifier, QStringLiteral("E|S9"));
    EXPECT_EQ(dSire.LSIDNo, 0);
    EXPECT_EQ(dSire.Sex, QStringLiteral("B"));
    EXPECT_EQ(dSire.DOB, defaultBirth()); // no date given
    EXPECT_EQ(dSire.PedNo, QStringLiteral("R")); // a link keeps even one character
    EXPECT_EQ(dSire.PedName, QStringLiteral("Big Bull"));
    for (CLivestock *dam : {&h.imported(QStringLiteral("IE101")).GeneticDam(), &h.imported(QStringLiteral("IE101")).SurrogateDam()}) {
        EXPECT_EQ(dam->EarTag(), QStringLiteral("D1"));
        EXPECT_EQ(dam->Sex, QStringLiteral("C"));
        EXPECT_EQ(dam->PedName, QStringLiteral("Mother"));
    }

    // A reference sire gives way to the line's; an empty sire tag links by registration number.
    CLivestock &r = h.imported(QStringLiteral("IE102"));
    EXPECT_EQ(r.PedNo, QStringLiteral("REG102"));
    EXPECT_EQ(r.Sire().EarTag(), QStringLiteral("SR7"));
    EXPECT_EQ(r.Sire().Identifier, QStringLiteral("E|SR7"));
    EXPECT_EQ(r.Sire().LSDeleteInd, QString());
    EXPECT_EQ(r.GeneticDam().EarTag(), QStringLiteral("REALDAM")); // a real dam stays
    EXPECT_EQ(r.SurrogateDam().EarTag(), QString());

    CLivestock &b = h.imported(QStringLiteral("IE103"));
    EXPECT_EQ(b.Sire().EarTag(), QStringLiteral("REALSIRE"));
    EXPECT_EQ(b.Sire().LSIDNo, 60);
    EXPECT_EQ(b.GeneticDam().EarTag(), QStringLiteral("D2"));
    EXPECT_EQ(b.SurrogateDam().EarTag(), QStringLiteral("NURSE"));

    // S5 is listed in its own line (pass 1's values stay); the dams come from passes 2 and 3.
    EXPECT_EQ(h.imported(QStringLiteral("S5")).PedNo, QString());
    EXPECT_EQ(h.imported(QStringLiteral("S5")).PedName, QStringLiteral("Sam"));
    EXPECT_EQ(h.imported(QStringLiteral("D1")).PedNo, QStringLiteral("DR1"));
    EXPECT_EQ(h.imported(QStringLiteral("D1")).PedName, QStringLiteral("Mother"));
    EXPECT_EQ(h.imported(QStringLiteral("D2")).PedNo, QString()); // "D"

    // The herd's own objects are untouched: the import herd holds copies.
    EXPECT_EQ(daisy.PedName, QString());
    EXPECT_EQ(daisy.Sire().LSIDNo, kUnknownSire);
    EXPECT_EQ(rosie.Sire().LSDeleteInd, QStringLiteral("R"));
}

// A line may not make an animal its own parent, a cow of the herd a sire or a bull a dam: that
// parent is neither linked nor taken, and the line is named; the line's other parent stands.
TEST(PedigreeCsvReader, NoAnimalIsItsOwnParentOrAParentOfTheOtherSex)
{
    const struct {
        QByteArray line;
        QString sire, dam; // the links of IE1 after the read: tag and reference mark
        QStringList rejects;
    } cases[] = {
        {"IE1,,,S1,,,,D1,,,", "S1|", "D1|", {}},
        {"IE1,,,ie 1,,,,D1,,,", "|R", "D1|", {"Line 2: IE1,,,ie 1,,,,D1,,, - the animal is named as its own sire; it is not linked"}},
        {"IE1,,,S1,,,,IE1,,,", "S1|", "|R", {"Line 2: IE1,,,S1,,,,IE1,,, - the animal is named as its own dam; it is not linked"}},
        {"IE1,,,COW2,,,,D1,,,", "|R", "D1|",
         {"Line 2: IE1,,,COW2,,,,D1,,, - the sire COW2 is a female of the herd; it is not linked"}},
        {"IE1,,,S1,,,,BULL3,,,", "S1|", "|R",
         {"Line 2: IE1,,,S1,,,,BULL3,,, - the dam BULL3 is a male of the herd; it is not linked"}},
        {"IE1,,,BULL3,,,,COW2,,,", "BULL3|", "COW2|", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.constData());
        Herd h;
        CLivestock &cow = h.add(QStringLiteral("IE1"), 1);
        cow.Sex = QStringLiteral("C");
        for (CLivestock *parent : {&cow.Sire(), &cow.GeneticDam()}) {
            parent->LSIDNo = parent == &cow.Sire() ? kUnknownSire : kUnknownDam;
            parent->LSDeleteInd = QStringLiteral("R");
        }
        h.add(QStringLiteral("COW2"), 2).Sex = QStringLiteral("C");
        h.add(QStringLiteral("BULL3"), 3).Sex = QStringLiteral("B");
        QStringList rejects;
        for (const import::readers::ReaderReject &reject : h.read(kHeader + c.line + "\n"))
            rejects << import::readers::rejectLogLine(reject);
        EXPECT_EQ(rejects, c.rejects);
        CLivestock &read = h.imported(QStringLiteral("IE1"));
        EXPECT_EQ(read.Sire().EarTag() + QLatin1Char('|') + read.Sire().LSDeleteInd, c.sire);
        EXPECT_EQ(read.GeneticDam().EarTag() + QLatin1Char('|') + read.GeneticDam().LSDeleteInd, c.dam);
        // A refused parent of the herd is not taken with the line's values either.
        EXPECT_EQ(h.animals.count(), 1 + (c.line.contains("BULL3,,,,COW2") ? 2 : 0));
    }
}

// A line that takes no animal of the herd, its own nor a parent, is named: the list adds no
// animal, so nothing of the line is read.
TEST(PedigreeCsvReader, ALineOfNoAnimalOfTheHerdIsNamed)
{
    const struct {
        QByteArray lines;
        QStringList rejects;
    } cases[] = {
        {"IE1,,,,,,,,,,\n\nIE9,,,S9,,,,D9,,,\n",
         {"Line 4: IE9,,,S9,,,,D9,,, - no animal of the herd is tagged 'IE9', and the line takes no parent from the "
          "herd: it is passed over"}},
        {"IE9,,,IE1,,,,,,,\r\n", {}}, // its sire is the herd's
        {"IE9,,,,,,,,,,\rIE1,,,,,,,,,,", {"Line 2: IE9,,,,,,,,,, - no animal of the herd is tagged 'IE9', and the line "
                                         "takes no parent from the herd: it is passed over"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.constData());
        Herd h;
        h.add(QStringLiteral("IE1"), 1);
        QStringList rejects;
        for (const import::readers::ReaderReject &reject : h.read(kHeader + c.lines))
            rejects << import::readers::rejectLogLine(reject);
        EXPECT_EQ(rejects, c.rejects);
    }
}

TEST(PedigreeCsvReader, SurrogateDamFollowsTheGeneticDamWhenItWasTheSameOrNone)
{
    const struct {
        std::int32_t surrogateOld;
        bool follows;
    } cases[] = {{0, true}, {12, true}, {13, false}};
    for (const auto &c : cases) {
        Herd h;
        CLivestock &cow = h.add(QStringLiteral("IE1"), 1);
        cow.GeneticDam().OldLSIDNo = 12;
        cow.GeneticDam().LSDeleteInd = QStringLiteral("R");
        cow.SurrogateDam().OldLSIDNo = c.surrogateOld;
        cow.SurrogateDam().setEarTag(QStringLiteral("OLD"));
        h.read(kHeader + "IE1,,,,,,,D7,,01/02/2003,\n");
        const CLivestock &surrogate = h.imported(QStringLiteral("IE1")).SurrogateDam();
        EXPECT_EQ(surrogate.EarTag(), c.follows ? QStringLiteral("D7") : QStringLiteral("OLD")) << c.surrogateOld;
    }
}

TEST(PedigreeCsvReader, ParentWithoutUsableIdentityLeavesTheLinkButClearsItsMark)
{
    Herd h;
    CLivestock &cow = h.add(QStringLiteral("IE1"), 1);
    cow.Sire().LSDeleteInd = QStringLiteral("R");
    cow.Sire().setEarTag(QStringLiteral("REF"));
    cow.Sire().LSIDNo = 80;
    h.read(kHeader + "IE1,,,,,,,,,,\n");
    const CLivestock &sire = h.imported(QStringLiteral("IE1")).Sire();
    EXPECT_EQ(sire.EarTag(), QStringLiteral("REF"));
    EXPECT_EQ(sire.LSIDNo, 80);
    EXPECT_EQ(sire.LSDeleteInd, QString());
}

TEST(PedigreeCsvReader, AnimalListedTwiceStaysOneAnimalWithTheLastLinesValues)
{
    Herd h;
    h.add(QStringLiteral("IE1"), 1);
    h.read(kHeader + "IE1,FIRST,A,,,,,,,,\nIE1,SECOND,B,,,,,,,,\n");
    ASSERT_EQ(h.animals.count(), 1);
    EXPECT_EQ(h.imported(QStringLiteral("IE1")).PedNo, QStringLiteral("SECOND"));
}

TEST(PedigreeCsvReader, HeaderOnlyReadsNothingAndReportsEveryStep)
{
    Herd h;
    h.add(QStringLiteral("IE1"), 1);
    h.read(fixture("header_only.csv"));
    EXPECT_EQ(h.animals.count(), 0);
    EXPECT_EQ(h.steps, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(PedigreeCsvReader, BrokenFileEndsTheReadNamingWhere)
{
    const struct {
        QByteArray text;
        long number;
        const char *description;
        int animalsKept;
    } cases[] = {
        {fixture("short_line.csv"), vb::err::SubscriptRange, "Line 3 has 2 fields, 4 needed for REG_NO", 2},
        {"TAG_NO,SIRE_TAG,DAM_TAG,Tag No\n", vb::err::DuplicateKey, "Line 1: the heading TAG_NO stands twice", 0},
        {"SIRE_TAG,DAM_TAG\nIE1,S1\n", vb::err::SubscriptRange, "The header has no TAG_NO column", 0},
    };
    for (const auto &c : cases) {
        Herd h;
        h.add(QStringLiteral("IE101"), 1);
        h.add(QStringLiteral("IE102"), 2);
        try {
            h.read(c.text);
            ADD_FAILURE() << c.description;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.description(), QLatin1String(c.description));
        }
        EXPECT_EQ(h.animals.count(), c.animalsKept) << c.description;
    }
}

} // namespace

} // namespace pedigree_csv_reader_tests
