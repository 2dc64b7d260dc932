// The tag bucket EID list: its columns, its rows, and the EID forms it relies on.
#include "import/readers/TagBucketReader.h"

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
    const TagBucketEids eids{[](const QString &hex) { return vey::PublicFunctions::ConvertHexEIDToDecimalNew(hex); },
                             [](const QString &decimal, QString &display) {
                                 bool flagged = false;
                                 return vey::PublicFunctions::IsEIDValid(decimal, display, flagged);
                             }};
    QStringList out;
    for (const TagBucketRow &row : TagBucketReader::read(lines, *columns, hasHeader, eids))
        out << QStringList{row.earTag, row.decimalEid, row.displayEid, row.error}.join(QLatin1Char('|'));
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
        // A field more than the header, or than two without one: no EID read from a moved column.
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982,000000000001")},
         {QStringLiteral("UK1|||Line 2 has 3 fields, at most 2")}},
        {{QStringLiteral("UK1,\"982,000000000001\"")}, {QStringLiteral("UK1|||Line 1 has 3 fields, at most 2")}, false},
        {{QStringLiteral("EARTAG,DECEID,NOTE"), QStringLiteral("UK1,982000000000001,x")}, {QStringLiteral("UK1|982000000000001||")}},
        // A spreadsheet's padding, every line to one width, adds no field, nor does a comma ending
        // each line below the header; an empty field on a line wider than the others counts, and
        // every one on a line padded wider than the header line and more than a comma.
        {{QStringLiteral("EARTAG,DECEID,,,"), QStringLiteral("UK1,982000000000001,, ,")}, {QStringLiteral("UK1|982000000000001||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001,")}, {QStringLiteral("UK1|982000000000001||")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001"), QStringLiteral("UK2,982000000000002,")},
         {QStringLiteral("UK1|982000000000001||"), QStringLiteral("UK2|||Line 3 has 3 fields, at most 2")}},
        {{QStringLiteral("EARTAG,DECEID"), QStringLiteral("UK1,982000000000001,,")},
         {QStringLiteral("UK1|||Line 2 has 4 fields, at most 2; the lines are padded with empty fields to 4, more than any "
                         "line of the file can have (2): a line was too long before they were padded (a number typed with a "
                         "decimal comma, 4,6 for 4.6, is cut in two), so their empty fields are no proof of padding")}},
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
