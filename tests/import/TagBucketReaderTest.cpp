// The tag bucket EID list: its columns, its rows, and the EID forms it relies on.
#include "ImportRunFixture.h"

#include "import/readers/TagBucketReader.h"
#include "support/TagBucketFixture.h"
#include "veyshared/PublicFunctions.h"

#include <gtest/gtest.h>

using namespace import::readers;

namespace {

QStringList rowsOf(const QStringList &lines, bool header = true)
{
    QString problem;
    bool hasHeader = header;
    const auto columns = TagBucketReader::columns(lines, hasHeader, problem);
    if (!columns)
        return {QStringLiteral("refused: ") + problem};
    const TagBucketEids eids = readerfixtures::tagBucketEids();
    QStringList out;
    // Every line is a row, the header, or blank: none is left out unsaid.
    LineAccount account(lines.size());
    for (const TagBucketRow &row : TagBucketReader::read(lines, *columns, hasHeader, eids, &account))
        out << QStringList{row.earTag, row.decimalEid, row.displayEid, row.error}.join(QLatin1Char('|'));
    EXPECT_EQ(account.firstUnaccounted(), std::nullopt);
    EXPECT_FALSE(account.markedOutside());
    return out;
}

TEST(TagBucketReaderTest, RowsOfTheList)
{
    struct Case {
        QStringList lines;
        QStringList rows;
        bool header = true;
    };
    const Case cases[] = {
        {{}, {QStringLiteral("refused: The file holds no ear tag.")}},
        {{QString(), QStringLiteral("  ")}, {QStringLiteral("refused: The file holds no ear tag.")}},
        {{QStringLiteral("EARTAG,DECEID")}, {QStringLiteral("refused: The file holds no ear tag below its header.")}},
        {{QString(), QStringLiteral("  "), QStringLiteral("EarTag , DecEID"), QString(), QStringLiteral(" UK 12 345 , 982000000000001 ")},
         {QStringLiteral("UK12345|982000000000001||")}},
        {{QStringLiteral("EARTAG,HEXEID,DECEID"), QStringLiteral("UK1,8000F5A4C3B2A191,")}, {QStringLiteral("UK1|||")}},
        {{QStringLiteral("EARTAG,HEXEID"), QStringLiteral("UK1,0000F58000000001")}, {QStringLiteral("UK1|982000000000001||")}},
        {{QStringLiteral("EARTAG,HEXEID"), QStringLiteral("UK1,XYZ")}, {QStringLiteral("UK1|||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,1982000000000001")}, {QStringLiteral("UK1|1982000000000001|982000000000001|")}},
        {{QStringLiteral("EARTAG"), QStringLiteral("UK1"), QStringLiteral("UK2")},
         {QStringLiteral("UK1|||No EID Specified"), QStringLiteral("UK2|||No EID Specified")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1")}, {QStringLiteral("UK1|||")}},
        {{QStringLiteral("UK1,982000000000001")}, {QStringLiteral("UK1|982000000000001||")}, false},
        {{QStringLiteral("TAG,EID")}, {QStringLiteral("refused: The header has no EARTAG column.")}},
        {{QStringLiteral("A123456789012345678901234,1")}, {QStringLiteral("A123456789012345678901234|1||")}, false},
        {{QStringLiteral("DECEID,EARTAG"), QStringLiteral("982000000000001,UK1")}, {QStringLiteral("UK1|982000000000001||")}},
        // A spreadsheet's empty row, a Ctrl-Z ending the file, a NUL: no animal, so no row.
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001"), QStringLiteral(",,"), QStringLiteral("\x1a"),
          QString(QChar(0)) + QStringLiteral(", ")},
         {QStringLiteral("UK1|982000000000001||")}},
        // A value in a column the list does not read alone names no animal: its row says so.
        {{QStringLiteral("EARTAG,NOTE,DECEID"), QStringLiteral(",calm,")},
         {QStringLiteral("|||The line gives neither an ear tag nor an EID")}},
        // A field more than the header names, or than two without one: no EID read from a moved column.
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982,000000000001")},
         {QStringLiteral("UK1|||Line 2 has 3 fields, at most 2")}},
        {{QStringLiteral("EARTAG,DECEID,NOTE"), QStringLiteral("UK1,982000000000001,x")}, {QStringLiteral("UK1|982000000000001||")}},
        // Every cell quoted, as a spreadsheet may save the list: the quotes would be read as the
        // tag's and the EID's, and a quoted comma would cut a field.
        {{QStringLiteral("\"EARTAG\",\"DECEID\""), QStringLiteral("\"UK1\",\"982000000000001\"")},
         {QStringLiteral("refused: Line 1: every field is quoted (\"EARTAG\"), as a spreadsheet saves a file with every cell "
                         "quoted; the fields of this list are cut at every comma, unquoted: save it without quotes.")}},
        {{QStringLiteral("\"UK1\",\"982000000000001\"")},
         {QStringLiteral("refused: Line 1: every field is quoted (\"UK1\"), as a spreadsheet saves a file with every cell "
                         "quoted; the fields of this list are cut at every comma, unquoted: save it without quotes.")},
         false},
        {{QStringLiteral("UK1,\"982,000000000001\"")},
         {QStringLiteral("refused: Line 1: field 2 (\"982) is quoted; the fields are cut at every comma, unquoted.")}, false},
        // A spreadsheet's padding, every line to one width (the header line's too), adds no field,
        // nor does a comma ending a line, the header line's or not (no EID is a number a decimal
        // comma cuts); two empty fields count on a line wider than the others.
        {{QStringLiteral("EARTAG,DECEID,,,"), QStringLiteral("UK1,982000000000001,, ,")}, {QStringLiteral("UK1|982000000000001||")}},
        {{QStringLiteral("EARTAG,DECEID,"), QStringLiteral("UK1,982000000000001,"), QStringLiteral("UK2,982000000000002,")},
         {QStringLiteral("UK1|982000000000001||"), QStringLiteral("UK2|982000000000002||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001,")}, {QStringLiteral("UK1|982000000000001||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001"), QStringLiteral("UK2,982000000000002,")},
         {QStringLiteral("UK1|982000000000001||"), QStringLiteral("UK2|982000000000002||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001,,")}, {QStringLiteral("UK1|||Line 2 has 4 fields, at most 2")}},
        // A comma in the EID of a padded list moves it past the last heading.
        {{QStringLiteral("EARTAG,DECEID,,"), QStringLiteral("UK1,982,000000000001,"), QStringLiteral("UK2,982000000000002,,")},
         {QStringLiteral("UK1|||Line 2 has 3 fields, at most 2"), QStringLiteral("UK2|982000000000002||")}},
        // An ear tag quoted round its comma is named as quoted: the list's fields are never quoted.
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("\"UK1,2\",982000000000001")},
         {QStringLiteral("\"UK1|||Line 2: field 1 (\"UK1) is quoted; the fields are cut at every comma, unquoted.")}},
        // Beside a HEXEID, a DECEID the run's EID check refuses (a tag typed with its comma moved
        // it, or 16 digits whose first is no animal flag) is no EID read from that column.
        {{QStringLiteral("EARTAG,DECEID,HEXEID,NOTE"), QStringLiteral("UK1, left,982000000000001,0000F58000000001")},
         {QStringLiteral("UK1|||Line 2: DECEID left is no EID and HEXEID holds 982000000000001: a value holding a comma "
                         "moved the cells after it")}},
        {{QStringLiteral("EARTAG,DECEID,HEXEID"), QStringLiteral("UK1,2982000000000001,0000F58000000001")},
         {QStringLiteral("UK1|||Line 2: DECEID 2982000000000001 is no EID and HEXEID holds 0000F58000000001: a value "
                         "holding a comma moved the cells after it")}},
        {{QStringLiteral("EARTAG,DECEID,HEXEID"), QStringLiteral("UK1,1982000000000001,0000F58000000001")},
         {QStringLiteral("UK1|1982000000000001|982000000000001|")}},
        {{QStringLiteral("UK1,982000000000001,")}, {QStringLiteral("UK1|982000000000001||")}, false},
        {{QStringLiteral("UK1,982000000000001,,x")}, {QStringLiteral("UK1|||Line 1 has 4 fields, at most 2")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(rowsOf(c.lines, c.header), c.rows);
    }
}

TEST(TagBucketReaderTest, EidForms)
{
    EXPECT_EQ(vey::PublicFunctions::ConvertHexEIDToDecimalNew(QStringLiteral("0000 F580 0000 0001")), QStringLiteral("982000000000001"));
    EXPECT_EQ(vey::PublicFunctions::ConvertHexEIDToDecimalNew(QStringLiteral("FFFFFFFFFFFFFFFFF")), QString());
    EXPECT_EQ(vey::PublicFunctions::ConvertHexEIDToDecimalNew(QStringLiteral("FFFFFFFFFFFFFFFF")), QString());
    QString display;
    bool flagged = true;
    EXPECT_TRUE(vey::PublicFunctions::IsEIDValid(QStringLiteral("982000000000001"), display, flagged));
    EXPECT_EQ(display, QStringLiteral("982000000000001"));
    EXPECT_FALSE(flagged);
    EXPECT_FALSE(vey::PublicFunctions::IsEIDValid(QStringLiteral("98200000000001"), display, flagged));
    EXPECT_FALSE(vey::PublicFunctions::IsEIDValid(QStringLiteral("2982000000000001"), display, flagged));
}

} // namespace

namespace {

// The list through its import mode: the run's check and reader, whose list is the run's whole work.
class TagBucketRunTest : public importtest::ImportRunFixture {
protected:
    // The rows of the list, "ear tag|decimal EID|error", or the refusal.
    QStringList rowsOfRun(const QByteArray &text)
    {
        messages->clear();
        import::CImportFile importer;
        importer.Init(26);
        importer.Enterprise = QStringLiteral("B1");
        for (const char *stage : {"ValidTagBucketFile", "ImportTagBucketData"})
            importer.setStage(QLatin1String(stage), import::programImportStages().value(QLatin1String(stage)));
        importer.setImportFile(dir.write(QStringLiteral("bucket.csv"), text));
        if (!run(importer))
            return messages->prompts();
        dao::Recordset list = importer.LivestockReconciliationRS();
        QStringList rows;
        for (list.moveFirst(); !list.eof(); list.moveNext())
            rows << QStringList{list.value("EarTag").toString(), list.value("Decimal_EID").toString(), list.value("Error").toString()}
                        .join(QLatin1Char('|'));
        return rows;
    }
};

// A list padded to one width, padded past it, with a comma ending every line (the header line's or
// not) or with its columns in another order is read as written; one saved with every cell quoted
// is refused saying so, and a line a comma in a value made longer gets no EID.
TEST_F(TagBucketRunTest, PaddedQuotedAndLengthenedListsThroughTheRun)
{
    const QString refusal = QStringLiteral("The selected Tag Bucket file is invalid for this import.\r\n");
    const struct {
        const char *text;
        QStringList rows;
    } cases[] = {
        {"EARTAG,DECEID,,\r\nUK1,982000000000001,,\r\nUK2,982000000000002,,\r\n",
         {QStringLiteral("UK1|982000000000001|"), QStringLiteral("UK2|982000000000002|")}},
        {"EARTAG,DECEID,\r\nUK1,982000000000001,\r\n", {QStringLiteral("UK1|982000000000001|")}},
        {"DECEID,EARTAG\r\n982000000000001,UK1\r\n", {QStringLiteral("UK1|982000000000001|")}},
        {"\"EARTAG\",\"DECEID\"\r\n\"UK1\",\"982000000000001\"\r\n",
         {refusal + QStringLiteral("Line 1: every field is quoted (\"EARTAG\"), as a spreadsheet saves a file with every cell "
                                   "quoted; the fields of this list are cut at every comma, unquoted: save it without "
                                   "quotes.\r\nPlease select another file and try again.")}},
        {"EARTAG,DECEID\r\nUK1,982000000000001,\r\n", {QStringLiteral("UK1|982000000000001|")}},
        {"EARTAG,DECEID\r\nUK1, 982000000000001,\r\n", {QStringLiteral("UK1||Line 2 has 3 fields, at most 2")}},
        {"EARTAG,DECEID,,\r\nUK1,982,000000000001,\r\nUK2,982000000000002,,\r\n",
         {QStringLiteral("UK1||Line 2 has 3 fields, at most 2"), QStringLiteral("UK2|982000000000002|")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rowsOfRun(c.text), c.rows);
    }
}

} // namespace
