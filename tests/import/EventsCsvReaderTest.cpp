// The events file's reader on its own: header, cleaning, keys, amalgamation and reading into the
// herd objects, without a dataset.
#include "import/readers/EventsCsvReader.h"
#include "support/EventsCsvFixture.h"
#include "vb/DateFunctions.h"
#include "veyanimals/HerdObjects.h"

#include <QDate>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <span>
#include <string>

// Everything of this file, apart from the other test sources compiled with it.
namespace events_csv_reader_tests {

using namespace import::readers;

namespace {

struct Cleaning {
    DecodedLines lines;
    EventsCsvHeader header;
    EventHeadings headings;
    CleanedEvents out;
    LineAccount account; // the cleaning's marks; the read's follow
};

Cleaning cleanText(const QString &text, const QString &legName = QStringLiteral("Leg Abrasion / Lesion Check"),
                   std::optional<vb::Date> today = std::nullopt)
{
    Cleaning c;
    c.lines = EventsCsvReader::lines(text.toUtf8());
    QString problem;
    const auto header = EventsCsvReader::findHeader(c.lines, problem);
    EXPECT_TRUE(header.has_value()) << problem.toStdString();
    if (!header)
        return c;
    c.header = *header;
    c.headings = header->headings;
    CleaningSettings settings = readerfixtures::EventsRead::cleaning();
    settings.legAbrasionName = [legName] { return legName; };
    settings.today = today;
    c.account = LineAccount::forBytes(text.toUtf8());
    settings.account = &c.account;
    c.out = EventsCsvReader::clean(c.lines, c.header, c.headings, settings);
    return c;
}

QString cellOf(const Cleaning &c, const QString &key, const char *heading)
{
    const CleanLine *line = c.out.lines.find(key);
    if (!line)
        return QStringLiteral("<no line %1>").arg(key);
    return line->cells.value(c.headings.position(QLatin1String(heading)));
}

// The lines kept with a note.
const ReaderRejects &notesOf(const Cleaning &c)
{
    return c.out.notes;
}

std::vector<std::pair<std::int32_t, QString>> reasonsOf(const ReaderRejects &lines)
{
    std::vector<std::pair<std::int32_t, QString>> reasons;
    for (const ReaderReject &line : lines)
        reasons.emplace_back(line.lineNumber, line.reason);
    return reasons;
}

QStringList keysOf(const Cleaning &c)
{
    QStringList keys;
    for (const auto &key : c.out.lines.keys())
        keys << key.toString();
    return keys;
}

} // namespace

TEST(EventsCsvReader, HeaderBelowTitleLinesAndBlankOrEmptyLines)
{
    const Cleaning c = cleanText(QStringLiteral("Herd events\r\nexported today\r\nDate,LineNo,Event\r\n"
                                                "01/03/2021,12,MASTITIS\r\n,,\r\n   \r\n\r\n02/03/2021,13,LAME\r\n"));
    EXPECT_EQ(c.header.linesBefore, 3);
    EXPECT_EQ(c.out.linesRead, 2);
    ASSERT_EQ(c.out.rejects.size(), 1u);
    EXPECT_EQ(c.out.rejects[0].lineNumber, 5);
    EXPECT_EQ(c.out.rejects[0].text, QStringLiteral(",,"));
    EXPECT_EQ(keysOf(c), (QStringList{QStringLiteral("000012|01/03/2021|MASTITIS|0|0"),
                                      QStringLiteral("000013|02/03/2021|LAME|0")}));
    // COMMENT and USERCODE come after the file's columns.
    EXPECT_EQ(c.headings.position(QStringLiteral("COMMENT")), 3);
    EXPECT_EQ(c.headings.position(QStringLiteral("USERCODE")), 4);
}

TEST(EventsCsvReader, HeaderRefusals)
{
    QString problem;
    EXPECT_FALSE(EventsCsvReader::findHeader(EventsCsvReader::lines("DATE,EVENT\n1/1/2020,X"), problem));
    EXPECT_FALSE(EventsCsvReader::findHeader(EventsCsvReader::lines("DATE,LINENO,DATE"), problem));
    // An empty file, or one of blank lines alone, is said to be empty, as an empty extract is.
    for (const char *empty : {"", "\r\n  \r\n\t\r\n", "\xEF\xBB\xBF"}) {
        problem.clear();
        EXPECT_FALSE(EventsCsvReader::findHeader(EventsCsvReader::lines(empty), problem));
        EXPECT_EQ(problem, QStringLiteral("The file is empty.")) << empty;
    }
    // A USERCODE column of the file is carried through, and the cleaning's own comes after it.
    const auto header = EventsCsvReader::findHeader(EventsCsvReader::lines("DATE,LINENO,USERCODE,EVENT"), problem);
    ASSERT_TRUE(header);
    EventHeadings headings = header->headings;
    const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,USERCODE,EVENT\n1/3/2021,5,mine,LAME\n"));
    EXPECT_EQ(c.headings.position(QStringLiteral("COMMENT")), 4);
    EXPECT_EQ(c.headings.position(QStringLiteral("USERCODE")), 5);
    EXPECT_EQ(cellOf(c, QStringLiteral("000005|01/03/2021|LAME|0"), "EVENT"), QStringLiteral("LAME"));
}

// A header a spreadsheet wrote with another separator or in quotes is not taken for one: the
// problem says what the line holds.
TEST(EventsCsvReader, HeaderRefusalsSayWhatTheLineHolds)
{
    const QString none = QStringLiteral("No header line naming DATE and LINENO was found");
    const struct {
        const char *text, *problem;
    } cases[] = {
        {"DATE,EVENT\n1/1/2020,X", "."},
        {"Events\nDATE;LINENO;EVENT\n16/03/2026;44;MASTITIS",
         ": line 2 names them, but its fields are separated by ';' (not by commas). Save the file again with its fields "
         "separated by commas."},
        {"\"Date\" ; \"LineNo\"\n",
         ": line 1 names them, but its fields are separated by ';' (not by commas). Save the file again with its "
         "fields separated by commas."},
        {"DATE\tLINENO\tEVENT\n",
         ": line 1 names them, but its fields are separated by tabs (not by commas). Save the file again with its "
         "fields separated by commas."},
    };
    for (const auto &c : cases) {
        QString problem;
        EXPECT_FALSE(EventsCsvReader::findHeader(EventsCsvReader::lines(c.text), problem));
        EXPECT_EQ(problem, none + QLatin1String(c.problem)) << c.text;
    }
}

// Lines as a spreadsheet may save them: a date after today, a whole line number in a number
// format, a cell's own line break in quotes, every line padded with empty fields to the widest.
TEST(EventsCsvReader, LinesASpreadsheetSaved)
{
    const vb::Date today = vb::fromQDate(QDate(2026, 12, 16));
    const QString header = QStringLiteral("DATE,LINENO,EVENT,FRLEFT,COMMENT\n");
    const QString kept = QStringLiteral("16/03/2026,45,HEAT,,\n");
    const QString keptKey = QStringLiteral("000045|16/03/2026|HEAT");
    const struct {
        QString lines;
        QStringList keys;
        QStringList rejects; // as the log shows them
        std::int32_t linesRead; // the kept line's among them
    } cases[] = {
        {QStringLiteral("16/04/2027,44,HEAT,,\n16/12/2026 23:59,46,HEAT,,\n17122026,47,HEAT,,\n"),
         {QStringLiteral("000046|16/12/2026|HEAT"), keptKey},
         {QStringLiteral("Line 2: 16/04/2027,44,HEAT,, - the DATE 16/04/2027 is later than today"),
          QStringLiteral("Line 4: 17122026,47,HEAT,, - the DATE 17122026 is later than today")},
         4},
        {QStringLiteral("16/03/2026,64.0,HEAT,,\n16/03/2026,7.00,LAME,,\n16/03/2026,64.5,PD,,\n16/03/2026,A1.0,PD,,\n"),
         {QStringLiteral("000064|16/03/2026|HEAT"), QStringLiteral("000007|16/03/2026|LAME|0"),
          QStringLiteral("0064.5|16/03/2026|PD"), QStringLiteral("00A1.0|16/03/2026|PD"), keptKey},
         {},
         5},
        {QStringLiteral("16/03/2026,44,HEAT,1,\"swollen\n\nhot, \"\"left\"\"\n quarter\"\n"),
         {keptKey},
         {QStringLiteral("Line 2: 16/03/2026,44,HEAT,1,\"swollen - its quoted cell goes on over a line break to line "
                         "5, which cuts the line in two"),
          QStringLiteral("Line 4: hot, \"\"left\"\" - it is the rest of line 2, whose quoted cell goes on over a line "
                         "break"),
          QStringLiteral("Line 5:  quarter\" - it is the rest of line 2, whose quoted cell goes on over a line break")},
         4},
        // A quote that opens a cell and is closed by no line before the next dated one is an
        // ordinary character; a cell quoted whole on its line is that cell.
        {QStringLiteral("16/03/2026,44,HEAT,,\"off feed\n16/03/2026,46,HEAT,,\"sore\"\n"),
         {QStringLiteral("000044|16/03/2026|HEAT"), QStringLiteral("000046|16/03/2026|HEAT"), keptKey},
         {},
         3},
    };
    for (const auto &k : cases) {
        const Cleaning c = cleanText(header + k.lines + kept, {}, today);
        EXPECT_EQ(keysOf(c), k.keys) << k.lines.toStdString();
        QStringList rejects;
        for (const ReaderReject &reject : c.out.rejects)
            rejects << rejectLogLine(reject);
        EXPECT_EQ(rejects, k.rejects) << k.lines.toStdString();
        EXPECT_EQ(c.out.linesRead, k.linesRead) << k.lines.toStdString();
    }
    const Cleaning quoted = cleanText(header + QStringLiteral("16/03/2026,46,HEAT,,\"off feed\n"));
    EXPECT_EQ(cellOf(quoted, QStringLiteral("000046|16/03/2026|HEAT"), "COMMENT"), QStringLiteral(" \"off feed "));

    // Padding moves no cell: the padded file's lines are the plain file's.
    const QString plain = QStringLiteral("Events\nDATE,LINENO,EVENT,FRLEFT,COMMENT\n16/03/2026,44,MASTITIS,1,sore\n"
                                         "16/03/2026,45,LAME,,\n");
    const QString padded = QStringLiteral("Events,,,,,,,\nDATE,LINENO,EVENT,FRLEFT,COMMENT,,,\n"
                                          "16/03/2026,44,MASTITIS,1,sore,,,\n16/03/2026,45,LAME,,,,,\n,,,,,,,\n");
    const Cleaning a = cleanText(plain), b = cleanText(padded);
    EXPECT_EQ(keysOf(a), keysOf(b));
    for (const auto &key : keysOf(a))
        EXPECT_EQ(a.out.lines.find(key)->cells, b.out.lines.find(key)->cells) << key.toStdString();
    EXPECT_EQ(b.headings.position(QStringLiteral("COMMENT")), 4);
    ASSERT_EQ(b.out.rejects.size(), 1u);
    EXPECT_EQ(b.out.rejects[0].reason, QStringLiteral("the line holds no values"));
}

// A spreadsheet quotes a cell that holds a comma: the quoted cell is one cell, its quotes dropped
// and a doubled quote one quote; a quote anywhere else is a character of its cell. A line whose
// quotes hold a comma but do not close its cell is rejected: no cutting of it reads it whole.
TEST(EventsCsvReader, QuotedCellsAreOneCell)
{
    const QString header = QStringLiteral("DATE,LINENO,EVENT,LESION,BKLEFT,COMMENT\n");
    const QString kept = QStringLiteral("16/03/2026,99,HEAT,,,\n");
    const struct {
        const char *line;
        const char *key; // nullptr: rejected, with the reason
        const char *lesion, *bkLeft, *comment, *userCode;
        const char *reason;
    } cases[] = {
        {"16/03/2026,44,LAME,\"Digital Dermatitis, left hind\",1,sore", "000044|16/03/2026|LAME|DIGITAL DERMATITIS, LEFT HIND",
         "DIGITAL DERMATITIS, LEFT HIND", "1", " sore ", "Digital Dermatitis, left hind", nullptr},
        {"16/03/2026,45,LAME, \"Foul\" ,1,", "000045|16/03/2026|LAME|2", "2", "1", "", "", nullptr},
        {"16/03/2026,46,LAME,3,0,\"Daisy\" lame", "000046|16/03/2026|LAME|3", "3", "0", " \"Daisy\" lame ", "", nullptr},
        {"16/03/2026,47,LAME,3,1,\"left, \"\"hind\"\"\"", "000047|16/03/2026|LAME|3", "3", "1", " left, \"hind\" ", "",
         nullptr},
        {"\"16/03/2026\",\"48\",\"LAME\",\"4\",\"1\",\"\"", "000048|16/03/2026|LAME|4", "4", "1", "", "", nullptr},
        {"16/03/2026,49,LAME,\"Daisy, left\" hind,1,", nullptr, nullptr, nullptr, nullptr, nullptr,
         "text follows the closing quote of a quoted cell holding a comma, so the line's cells cannot be told apart"},
        {"16/03/2026,50,LAME,3,1,\"left, hind", nullptr, nullptr, nullptr, nullptr, nullptr,
         "a quoted cell holding a comma is not closed, so the line's cells cannot be told apart"},
    };
    for (const auto &q : cases) {
        const Cleaning c = cleanText(header + QLatin1String(q.line) + QLatin1Char('\n') + kept);
        if (!q.key) {
            EXPECT_EQ(keysOf(c), QStringList{QStringLiteral("000099|16/03/2026|HEAT")}) << q.line;
            ASSERT_EQ(c.out.rejects.size(), 1u) << q.line;
            EXPECT_EQ(rejectLogLine(c.out.rejects[0]),
                      QStringLiteral("Line 2: ") + QLatin1String(q.line) + QStringLiteral(" - ") + QLatin1String(q.reason));
            EXPECT_EQ(c.out.linesRead, 2) << q.line;
            continue;
        }
        EXPECT_TRUE(c.out.rejects.empty()) << q.line;
        const QString key = QLatin1String(q.key);
        EXPECT_EQ(cellOf(c, key, "LESION"), QLatin1String(q.lesion)) << q.line;
        EXPECT_EQ(cellOf(c, key, "BKLEFT"), QLatin1String(q.bkLeft)) << q.line;
        EXPECT_EQ(cellOf(c, key, "COMMENT"), QLatin1String(q.comment)) << q.line;
        EXPECT_EQ(cellOf(c, key, "USERCODE"), QLatin1String(q.userCode)) << q.line;
    }

    // A header whose cells are quoted is read as any other.
    const Cleaning quoted = cleanText(QStringLiteral("\"DATE\", \"LINENO\",\"EVENT\"\n\"16/03/2026\",\"44\",\"HEAT\"\n"));
    EXPECT_EQ(keysOf(quoted), QStringList{QStringLiteral("000044|16/03/2026|HEAT")});
}

// A value typed with a comma, unquoted, is two cells and moves every cell after it; quoted, a
// number with a comma is no number. Neither is read as another line or another number: the line
// is rejected naming the value as typed. Empty cells past the header's columns are padding.
TEST(EventsCsvReader, ACommaInAValueIsNamedNotReadAsAnotherLine)
{
    // The columns of the simulated herd's events file.
    const QString header = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,"
                                          "LESION,SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                          "AVRNOCOWSGRAZED,AVRNOCOWSINMILK");
    const QString kept = QStringLiteral("12/03/2026,99,MASTITIS,2,0,1,0,0,0,,,,,,,,,,");
    const QString keptKey = QStringLiteral("000099|12/03/2026|MASTITIS|0|2");
    const QString wider = QStringLiteral("the line has 20 cells, its header line 19: ");
    const QString commaNumber = QStringLiteral(" is a number written with a comma: a number takes a decimal point and "
                                               "no thousands separator");
    const struct {
        QString line;
        QString reason; // empty: read, with the cells below
        QString key, severity, frLeft, frRight, score;
    } cases[] = {
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,2,75,,,,,,,,"),
         wider + QStringLiteral("2,75 reads as a number cut at a decimal comma"), {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,\"1,0\",,,,,,,,"),
         QStringLiteral("the SCORE 1,0") + commaNumber, {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,\"0,5\",,,,,,,,"),
         QStringLiteral("the SCORE 0,5") + commaNumber, {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,\"2,75\",,,,,,,,"),
         QStringLiteral("the SCORE 2,75") + commaNumber, {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,MASTITIS,\"2,0\",0,1,0,0,0,,,,,,,,,,"),
         QStringLiteral("the SEVERITY 2,0") + commaNumber, {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,MASTITIS,1,5,0,1,0,0,0,,,,,,,,,,"),
         wider + QStringLiteral("1,5 reads as a number cut at a decimal comma"), {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,MASTITIS,Moderate, clots,0,1,0,0,0,,,,,,,,,,"),
         wider + QStringLiteral("Moderate, clots reads as one value holding a comma, which it keeps only in double quotes"),
         {}, {}, {}, {}, {}},
        // Typed so, then saved again quoting every cell: the blank after the comma stays in the
        // second part's quotes.
        {QStringLiteral("\"12/03/2026\",\"20\",\"MASTITIS\",\"Moderate\",\" clots\",\"0\",\"1\",\"0\",\"0\",\"0\",\"\","
                        "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""),
         wider + QStringLiteral("Moderate, clots reads as one value holding a comma, which it keeps only in double quotes"),
         {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,MASTITIS,Moderate,clots,0,1,0,0,0,,,,,,,,,,"),
         wider + QStringLiteral("Moderate,clots reads as one value holding a comma, which it keeps only in double quotes"),
         {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,HEAT,,,,,,,,,,,,,,,,,x"),
         QStringLiteral("the line has 20 cells, its header line 19: a value holding a comma and not in double quotes "
                        "moves every cell after it"),
         {}, {}, {}, {}, {}},
        // A severity 1 then a flag 0 is how the line writes two values: no cut where joining them
        // explains nothing the split leaves.
        {QStringLiteral("12/03/2026,20,MASTITIS,1,0,1,0,0,0,,,,,,,,,,,x"),
         QStringLiteral("the line has 20 cells, its header line 19: a value holding a comma and not in double quotes "
                        "moves every cell after it"),
         {}, {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,MASTITIS,\"Moderate, clots\",0,1,0,0,0,,,,,,,,,,"), {},
         QStringLiteral("000020|12/03/2026|MASTITIS|0|0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), {}},
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,2.75,,,,,,,,"), {},
         QStringLiteral("000020|12/03/2026|CONDITION SCORE"), {}, {}, {}, QStringLiteral("2.75")},
        // One separator more than the other lines: an empty cell is no cut's second half, and the
        // line holding in every column reads as padded.
        {QStringLiteral("12/03/2026,97,MASTITIS,,1,1,0,0,0,,,,,,,,,,,"), {}, QStringLiteral("000097|12/03/2026|MASTITIS|1|0"),
         {}, {}, {}, {}},
        {QStringLiteral("12/03/2026,20,CONDITION SCORE,,,,,,,,2.75,,,,,,,,,"), {},
         QStringLiteral("000020|12/03/2026|CONDITION SCORE"), {}, {}, {}, QStringLiteral("2.75")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.line.toStdString());
        const Cleaning c = cleanText(header + QLatin1Char('\n') + k.line + QLatin1Char('\n') + kept + QLatin1Char('\n'));
        EXPECT_EQ(c.out.linesRead, 2);
        if (!k.reason.isEmpty()) {
            EXPECT_EQ(keysOf(c), QStringList{keptKey});
            ASSERT_EQ(c.out.rejects.size(), 1u);
            EXPECT_EQ(rejectLogLine(c.out.rejects[0]), QStringLiteral("Line 2: ") + k.line + QStringLiteral(" - ") + k.reason);
            continue;
        }
        EXPECT_TRUE(c.out.rejects.empty()) << c.out.rejects.front().reason.toStdString();
        EXPECT_EQ(keysOf(c), (QStringList{k.key, keptKey}));
        if (!k.score.isEmpty())
            EXPECT_EQ(cellOf(c, k.key, "SCORE"), k.score);
        if (!k.severity.isEmpty()) {
            EXPECT_EQ(cellOf(c, k.key, "SEVERITY"), k.severity);
            EXPECT_EQ(cellOf(c, k.key, "FRLEFT"), k.frLeft);
            EXPECT_EQ(cellOf(c, k.key, "FRRIGHT"), k.frRight);
        }
    }
}

namespace {

// How a file of events was saved: as written, each line leaving off its empty last cells, every
// cell quoted, every line as written (the header's too) padded to the widest one or five cells
// past it, or a separator ending every line; every cell quoted with each line as written, or
// padded to 25 cells; a separator ending every data line but not the header's. Then three shapes
// a hand edit leaves on a line holding a cut: every cell quoted and padded but its date left bare,
// or its cut number's second cell bare ("3",25); a separator ending every data line but that one.
// Last, a save writing a blank after every comma: each line leaving off its empty last cells, or
// each line whole and ending with a separator.
enum class Saved {
    Plain,
    Short,
    Quoted,
    ToWidest,
    PastWidest,
    Separated,
    QuotedWhole,
    QuotedPadded,
    DataEnded,
    QuotedPaddedDateBare,
    QuotedPaddedHalf,
    DataEndedCutBare,
    Blanked,
    BlankedEnded,
    // Opened in a spreadsheet (split at every comma, quotes taken) and written back to its used
    // range: every line to the widest filled column, the header's width as a rule, so that a line
    // a typed comma lengthened loses the empty cell it pushed past the header. With and without
    // quotes, with and without a blank after each comma.
    UsedRange,
    UsedRangeQuoted,
    UsedRangeBlanked,
    UsedRangeQuotedBlanked
};

// The file's text: the header of the columns and each line of cells under them (a cell holding a
// comma as typed, which cuts it in two), saved so.
QString savedText(const QStringList &columns, const std::vector<QStringList> &lines, Saved saved)
{
    std::vector<QStringList> rows{columns};
    std::vector<qsizetype> cutAt{-1}; // of each row: the first cell of its number typed with a comma
    for (const QStringList &line : lines) {
        rows.push_back(line.join(QLatin1Char(',')).split(QLatin1Char(',')));
        const auto typed = std::find_if(line.begin(), line.end(), [](const QString &cell) { return cell.contains(u','); });
        cutAt.push_back(typed == line.end() ? -1 : typed - line.begin());
    }
    const bool usedRange = saved == Saved::UsedRange || saved == Saved::UsedRangeQuoted || saved == Saved::UsedRangeBlanked ||
                           saved == Saved::UsedRangeQuotedBlanked;
    qsizetype widest = 0;
    for (QStringList &row : rows) {
        if (saved == Saved::Short || saved == Saved::Quoted || saved == Saved::Blanked || usedRange)
            while (!row.isEmpty() && row.constLast().isEmpty())
                row.removeLast();
        widest = std::max(widest, row.size());
    }
    const bool quoted = saved == Saved::Quoted || saved == Saved::QuotedWhole || saved == Saved::QuotedPadded ||
                        saved == Saved::QuotedPaddedDateBare || saved == Saved::QuotedPaddedHalf ||
                        saved == Saved::UsedRangeQuoted || saved == Saved::UsedRangeQuotedBlanked;
    const bool quotedPadded = saved == Saved::QuotedPadded || saved == Saved::QuotedPaddedDateBare || saved == Saved::QuotedPaddedHalf;
    QString text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QStringList &row = rows[r];
        const bool header = r == 0;
        const qsizetype cut = cutAt[r];
        const bool ended = saved == Saved::Separated || saved == Saved::BlankedEnded || (saved == Saved::DataEnded && !header) ||
                           (saved == Saved::DataEndedCutBare && !header && cut < 0);
        const qsizetype width = saved == Saved::ToWidest || usedRange ? widest
                                : saved == Saved::PastWidest ? widest + 5
                                : quotedPadded               ? 25
                                : ended                      ? row.size() + 1
                                                             : row.size();
        while (row.size() < width)
            row.append(QString());
        const qsizetype bare = cut < 0                                ? -1
                               : saved == Saved::QuotedPaddedDateBare ? 0
                               : saved == Saved::QuotedPaddedHalf     ? cut + 1
                                                                      : -1;
        if (quoted)
            for (qsizetype i = 0; i < row.size(); ++i)
                if (i != bare)
                    row[i] = QLatin1Char('"') + row[i] + QLatin1Char('"');
        const bool blanked = saved == Saved::Blanked || saved == Saved::BlankedEnded || saved == Saved::UsedRangeBlanked ||
                             saved == Saved::UsedRangeQuotedBlanked;
        text += row.join(blanked ? QStringLiteral(", ") : QStringLiteral(",")) + QStringLiteral("\r\n");
    }
    return text;
}

// A line of the columns: the cells named, every other empty.
QStringList eventLine(const QStringList &columns, std::initializer_list<std::pair<const char *, const char *>> cells)
{
    QStringList line(columns.size());
    for (const auto &[heading, value] : cells)
        line[columns.indexOf(QLatin1String(heading))] = QLatin1String(value);
    return line;
}

} // namespace

// A number typed with a decimal comma is judged by the columns of the line's event: a value its
// column cannot hold rejects the line, naming the number the cell before makes with it. Where the
// count cannot tell the two readings apart, a line whose split reading leaves a value its column
// never holds is rejected naming the number and that value; one that leaves only a value its
// column seldom holds is kept with a note.
// Nothing is judged across event kinds or across quoted cells, so the valid lines of a file in any
// order of columns, however saved, are kept as they are.
TEST(EventsCsvReader, ANumberTypedWithADecimalCommaIsJudgedByTheColumnsOfItsEvent)
{
    const QStringList herd = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,"
                                            "SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                            "AVRNOCOWSGRAZED,AVRNOCOWSINMILK")
                                 .split(QLatin1Char(','));
    // The same columns, the score first: a whole score is followed by a flag.
    const QStringList scoreFirst = QStringLiteral("DATE,LINENO,EVENT,SCORE,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,SEVERITY,"
                                                  "SUB-CLINICAL,LESION,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,"
                                                  "NODAYSGRAZED,AVRNOCOWSGRAZED,AVRNOCOWSINMILK")
                                       .split(QLatin1Char(','));
    const QStringList dose = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                              QStringLiteral("QTY"), QStringLiteral("COMMENT")};
    // Valid lines: mastitis and lameness scored 2 (a score those events do not read) with a
    // quarter or foot flagged, a score written with a decimal point, the forms of a clinical and a
    // sub-clinical case, a lesion the lists do not have (0), a diagnosis and a grazing policy.
    const auto validLines = [](const QStringList &columns) {
        return std::vector<QStringList>{
            eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"}, {"SCORE", "2"},
                                {"FRLEFT", "1"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}, {"SEVERITY", "2"},
                                {"SUB-CLINICAL", "0"}}),
            eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"SCORE", "2"},
                                {"BKLEFT", "1"}, {"LESION", "5"}}),
            eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "46"}, {"EVENT", "MASTITIS"}, {"SEVERITY", ""},
                                {"SUB-CLINICAL", "1"}, {"FRLEFT", "1"}, {"FRRIGHT", "1"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
            eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "3.25"}}),
            eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "1"}, {"DAYS", "45"}}),
            eventLine(columns, {{"DATE", "31/03/2026"}, {"EVENT", "GRAZING POLICY"}, {"NODAYSGRAZED", "30"},
                                {"AVRNOCOWSGRAZED", "45"}, {"AVRNOCOWSINMILK", "50"}}),
        };
    };
    const QString mastitis = QStringLiteral("000044|16/03/2026|MASTITIS|0|2");
    const QString lame = QStringLiteral("000045|16/03/2026|LAME|0");
    const QString condition = QStringLiteral("000047|16/03/2026|CONDITION SCORE");
    const QString note = QStringLiteral(" reads as a number cut at a decimal comma; the line is loaded as its commas split it");
    struct Case {
        std::string name;
        QStringList columns;
        std::vector<QStringList> lines;
        Saved saved;
        std::vector<std::pair<std::int32_t, QString>> rejects, notes;
        std::vector<std::array<QString, 3>> kept; // key, heading, cell
        int moreSeparators = 0; // ending the last line, past the save's own
    };
    std::vector<Case> cases;
    const std::pair<Saved, const char *> shapes[] = {
        {Saved::Plain, "as written"},         {Saved::Short, "leaving off empty cells"},
        {Saved::Quoted, "every cell quoted"}, {Saved::ToWidest, "padded to the widest line"},
        {Saved::PastWidest, "padded past it"}, {Saved::Separated, "a separator ending every line"},
        {Saved::QuotedWhole, "every cell quoted, each line whole"},
        {Saved::QuotedPadded, "every cell quoted, padded to 25 cells"},
        {Saved::DataEnded, "a separator ending every data line"}};
    for (const auto &[saved, how] : shapes)
        cases.push_back({std::string("the score first, ") + how, scoreFirst, validLines(scoreFirst), saved, {}, {},
                         {{mastitis, QStringLiteral("FRLEFT"), QStringLiteral("1")},
                          {mastitis, QStringLiteral("SCORE"), QStringLiteral("2")},
                          {lame, QStringLiteral("BKLEFT"), QStringLiteral("1")},
                          {lame, QStringLiteral("LESION"), QStringLiteral("0")},
                          {condition, QStringLiteral("SCORE"), QStringLiteral("3.25")}}});

    // Cut lines, each below the valid lines of a file of whole scores.
    const auto below = [&](const QStringList &columns, QStringList cut) {
        std::vector<QStringList> lines = validLines(columns);
        lines.erase(lines.begin() + 3); // the score written with a decimal point
        lines.push_back(std::move(cut));
        return lines;
    };
    const QStringList severityCut = eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "50"}, {"EVENT", "MASTITIS"},
                                                     {"SEVERITY", "1,5"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"},
                                                     {"FRRIGHT", "0"}, {"BKLEFT", "0"}});
    // Read as its commas split it, the clinical case would be a sub-clinical one of flag 5, which
    // no flag is: the line is refused, and no case of either kind is stored.
    const QString splitAs = QStringLiteral(" reads as a number cut at a decimal comma: read as its commas split it, ");
    const QString leftEmpty = QStringLiteral(", a column such a line leaves empty");
    const QString never = QStringLiteral(", which it never does");
    for (const Saved saved : {Saved::Short, Saved::ToWidest})
        cases.push_back({"a severity 1,5 leaving off the last cells, or padded with them", herd, below(herd, severityCut),
                         saved, {{7, QStringLiteral("1,5") + splitAs + QStringLiteral("SUB-CLINICAL would hold 5") + never}}, {}, {}});
    // A flag is no number a decimal comma cuts, but a comma typed into one moves every later value.
    const QStringList flagCut = eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "50"}, {"EVENT", "MASTITIS"},
                                                 {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1,5"},
                                                 {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}});
    for (const Saved saved : {Saved::Short, Saved::ToWidest})
        cases.push_back({"a quarter flag typed 1,5 leaving off the last cells, or padded with them", herd, below(herd, flagCut),
                         saved, {{7, QStringLiteral("1,5") + splitAs + QStringLiteral("FRRIGHT would hold 5") + never}}, {}, {}});
    // The cuts of the simulated herd's file in each shape a save or a hand edit leaves it: where the
    // count tells (as written, every cell quoted, a separator ending every line, the cut line's
    // too), the line is too long and names the number; where it cannot (a line leaving off its
    // last cells, padded, or lacking the separator every other line ends with), the split leaves a
    // value its column never holds (a RESULT on a score line, a sub-clinical flag of 5, a calf's
    // tag on a diagnosis), and the line is refused naming the number and that value. Quotes round
    // a cell of digits alone tell nothing, whatever the line's other cells. A 0 before the comma is
    // a cut too where no value of its column lies below one (0,5); too long, such a line moves
    // every cell after it, and one such line in a file never makes it a file whose lines end with
    // a separator.
    const QString moves = QStringLiteral("a value holding a comma and not in double quotes moves every cell after it");
    const struct {
        const char *name;
        QStringList line;
        QString typed;
        QString split; // what the split reading would leave, where the count cannot tell
    } herdCuts[] = {
        {"a score 3,25",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "51"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "3,25"}}),
         QStringLiteral("3,25"), QStringLiteral("RESULT would hold 25") + leftEmpty},
        {"a severity 1,5", severityCut, QStringLiteral("1,5"), QStringLiteral("SUB-CLINICAL would hold 5") + never},
        {"PD DAYS 90,5",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "54"}, {"EVENT", "PD"}, {"RESULT", "+"}, {"DAYS", "90,5"}}),
         QStringLiteral("90,5"), QStringLiteral("CALFEARTAG would hold 5") + leftEmpty},
        {"a clinical case in two quarters, its severity 0,5",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "55"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "0,5"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "1"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
         QStringLiteral("0,5"), QStringLiteral("SUB-CLINICAL would hold 5") + never},
        {"a score 0,5",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "56"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "0,5"}}),
         QStringLiteral("0,5"), QStringLiteral("RESULT would hold 5") + leftEmpty},
        {"PD DAYS 0,5",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "57"}, {"EVENT", "PD"}, {"RESULT", "+"}, {"DAYS", "0,5"}}),
         QStringLiteral("0,5"), QStringLiteral("CALFEARTAG would hold 5") + leftEmpty},
        // A whole number then zeros alone, the form valid lines write too (a severity 1 then a flag
        // 0), is a cut where the split leaves past it a value its column never holds.
        {"mastitis DAYS 1,000",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "58"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "2"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"},
                          {"DAYS", "1,000"}}),
         QStringLiteral("1,000"), QStringLiteral("CALFEARTAG would hold 000") + leftEmpty},
        {"PD DAYS 45,00",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "59"}, {"EVENT", "PD"}, {"RESULT", "+"}, {"DAYS", "45,00"}}),
         QStringLiteral("45,00"), QStringLiteral("CALFEARTAG would hold 00") + leftEmpty},
        {"lameness DAYS 21,00",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "60"}, {"EVENT", "LAME"}, {"BKLEFT", "1"}, {"LESION", "2"},
                          {"DAYS", "21,00"}}),
         QStringLiteral("21,00"), QStringLiteral("CALFEARTAG would hold 00") + leftEmpty},
        {"a score 3,00",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "61"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "3,00"}}),
         QStringLiteral("3,00"), QStringLiteral("RESULT would hold 00") + leftEmpty},
        {"a severity 2,0 before a back-right quarter",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "62"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "2,0"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "1"}}),
         QStringLiteral("2,0"), QStringLiteral("LESION would hold 1") + leftEmpty},
    };
    const struct {
        Saved saved;
        const char *how;
        qsizetype cells; // of the cut line where its count tells; 0 where it cannot
    } cutShapes[] = {{Saved::Plain, "as written", 20},
                     {Saved::Short, "leaving off empty cells", 0},
                     {Saved::Quoted, "every cell quoted, leaving off empty cells", 0},
                     {Saved::ToWidest, "padded", 0},
                     {Saved::PastWidest, "padded past the widest line", 0},
                     {Saved::Separated, "a separator ending every line", 21},
                     {Saved::QuotedWhole, "every cell quoted", 20},
                     {Saved::QuotedPadded, "every cell quoted and padded", 0},
                     {Saved::DataEnded, "a separator ending every data line", 21},
                     {Saved::QuotedPaddedDateBare, "every cell quoted and padded but the cut line's date", 0},
                     {Saved::QuotedPaddedHalf, "every cell quoted and padded but the cut number's second cell", 0},
                     {Saved::DataEndedCutBare, "a separator ending every data line but the cut one", 0}};
    for (const auto &cut : herdCuts)
        for (const auto &shape : cutShapes) {
            Case k{std::string(cut.name) + ", " + shape.how, herd, below(herd, cut.line), shape.saved, {}, {}, {}};
            if (shape.cells == 0) {
                k.rejects = {{7, cut.typed + splitAs + cut.split}};
            } else {
                const bool zeroWhole = cut.typed.startsWith(u'0');
                k.rejects = {{7, QStringLiteral("the line has %1 cells, its header line 19: ").arg(shape.cells) +
                                     (zeroWhole ? moves : cut.typed + QStringLiteral(" reads as a number cut at a decimal comma"))}};
            }
            cases.push_back(std::move(k));
        }
    const auto scoreCut = [](const QStringList &columns) {
        return eventLine(columns, {{"DATE", "16/03/2026"}, {"LINENO", "51"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "2,5"}});
    };
    cases.push_back({"a score 2,5 before a quarter flag, padded", scoreFirst, below(scoreFirst, scoreCut(scoreFirst)),
                     Saved::ToWidest, {{7, QStringLiteral("2,5") + splitAs + QStringLiteral("FRLEFT would hold 5") + never}}, {},
                     {}});
    // A line as long as the header in a file not padded, whose last cell is left off: the count
    // cannot tell a cut, but a value its column seldom holds (a flag of 5, a severity of 7) where
    // the digits after a whole number stand is the guess that notes it. A measure out of its
    // range there rejects the line, naming the number.
    const QStringList scored = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                QStringLiteral("SCORE"), QStringLiteral("FRLEFT"), QStringLiteral("COMMENT")};
    cases.push_back({"a score 2,5 before a quarter flag, the comment left off", scored,
                     {eventLine(scored, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "CONDITION SCORE"},
                                         {"SCORE", "3"}, {"FRLEFT", "0"}, {"COMMENT", "thin"}}),
                      eventLine(scored, {{"DATE", "16/03/2026"}, {"LINENO", "51"}, {"EVENT", "CONDITION SCORE"},
                                         {"SCORE", "2,5"}, {"FRLEFT", "0"}})},
                     Saved::Short, {}, {{3, QStringLiteral("2,5") + note}},
                     {{{QStringLiteral("000051|16/03/2026|CONDITION SCORE"), QStringLiteral("SCORE"), QStringLiteral("2")},
                       {QStringLiteral("000051|16/03/2026|CONDITION SCORE"), QStringLiteral("FRLEFT"), QStringLiteral("5")}}}});
    const QStringList clinical = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                  QStringLiteral("SEVERITY"), QStringLiteral("SUB-CLINICAL"), QStringLiteral("FRLEFT")};
    cases.push_back({"a severity 1,5 before a sub-clinical flag, the quarter left off", clinical,
                     {eventLine(clinical, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}}),
                      eventLine(clinical, {{"DATE", "16/03/2026"}, {"LINENO", "50"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "1,5"}, {"SUB-CLINICAL", "0"}})},
                     Saved::Short, {}, {{3, QStringLiteral("1,5") + note}},
                     {{{QStringLiteral("000050|16/03/2026|MASTITIS|1|0"), QStringLiteral("SUB-CLINICAL"), QStringLiteral("1")},
                       {QStringLiteral("000050|16/03/2026|MASTITIS|1|0"), QStringLiteral("FRLEFT"), QStringLiteral("0")}}}});
    cases.push_back({"a severity 2 and a sub-clinical flag 1 as long as the header: no cut", clinical,
                     {eventLine(clinical, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "2"}, {"SUB-CLINICAL", "1"}, {"FRLEFT", "1"}})},
                     Saved::Plain, {}, {},
                     {{{QStringLiteral("000044|16/03/2026|MASTITIS|1|0"), QStringLiteral("SEVERITY"), QStringLiteral("2")}}}});
    const QStringList dosed = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                               QStringLiteral("QTY"), QStringLiteral("SEVERITY"), QStringLiteral("SUB-CLINICAL")};
    cases.push_back({"a quantity 1,7 before a severity, the sub-clinical flag left off", dosed,
                     {eventLine(dosed, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"}, {"QTY", "1"},
                                        {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}}),
                      eventLine(dosed, {{"DATE", "16/03/2026"}, {"LINENO", "52"}, {"EVENT", "MASTITIS"}, {"QTY", "1,7"},
                                        {"SEVERITY", "0"}})},
                     Saved::Short, {}, {{3, QStringLiteral("1,7") + note}},
                     {{{QStringLiteral("000052|16/03/2026|MASTITIS|0|0"), QStringLiteral("SEVERITY"), QStringLiteral("0")}}}});
    // A file writes a value of none as 0, never 000: a whole number then zeros alone, where the
    // count cannot tell, is noted even where the split leaves every column holding what it may.
    const QStringList dosedDays = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                   QStringLiteral("QTY"), QStringLiteral("DAYS"), QStringLiteral("SEVERITY"),
                                   QStringLiteral("SUB-CLINICAL")};
    cases.push_back({"a quantity 5,000 before DAYS, the flags left off", dosedDays,
                     {eventLine(dosedDays, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"}, {"QTY", "1"},
                                            {"DAYS", "3"}, {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}}),
                      eventLine(dosedDays, {{"DATE", "16/03/2026"}, {"LINENO", "52"}, {"EVENT", "MASTITIS"}, {"QTY", "5,000"},
                                            {"DAYS", "3"}})},
                     Saved::Short, {}, {{3, QStringLiteral("5,000") + note}},
                     {{{QStringLiteral("000052|16/03/2026|MASTITIS|0|3"), QStringLiteral("DAYS"), QStringLiteral("000")}}}});
    const QStringList measured = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                  QStringLiteral("QTY"), QStringLiteral("SCORE")};
    cases.push_back({"a quantity 1,25 before a score, the score left off", measured,
                     {eventLine(measured, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "CONDITION SCORE"},
                                           {"QTY", "1"}, {"SCORE", "3"}}),
                      eventLine(measured, {{"DATE", "16/03/2026"}, {"LINENO", "53"}, {"EVENT", "CONDITION SCORE"},
                                           {"QTY", "1,25"}})},
                     Saved::Short,
                     {{3, QStringLiteral("SCORE is not a number from 0 to 10: 1,25 reads as a number cut at a decimal comma")}},
                     {},
                     {}});
    cases.push_back({"a score 2,5 before a RESULT, which a score does not read, padded", herd, below(herd, scoreCut(herd)),
                     Saved::ToWidest, {{7, QStringLiteral("2,5") + splitAs + QStringLiteral("RESULT would hold 5") + leftEmpty}},
                     {}, {}});
    // A value of another event's column that stays in one however the line is read is no sign of a
    // cut: the line is kept as split, noted as before.
    cases.push_back({"a sub-clinical case given a severity 2 and a score, leaving off empty cells", herd,
                     below(herd, eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "58"}, {"EVENT", "MASTITIS"},
                                                  {"SEVERITY", "2"}, {"SUB-CLINICAL", "1"}, {"FRLEFT", "1"},
                                                  {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}, {"SCORE", "3"}})),
                     Saved::Short, {}, {{7, QStringLiteral("2,1") + note}},
                     {{{QStringLiteral("000058|16/03/2026|MASTITIS|1|0"), QStringLiteral("SUB-CLINICAL"), QStringLiteral("1")},
                       {QStringLiteral("000058|16/03/2026|MASTITIS|1|0"), QStringLiteral("FRLEFT"), QStringLiteral("1")}}}});
    cases.push_back({"a lesion typed with a comma after a severity and a sub-clinical flag", herd,
                     below(herd, eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "52"}, {"EVENT", "MASTITIS"},
                                                  {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"},
                                                  {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"},
                                                  {"LESION", "Sole ulcer, left hind"}})),
                     Saved::Plain,
                     {{7, QStringLiteral("the line has 20 cells, its header line 19: Sole ulcer, left hind reads as one "
                                         "value holding a comma, which it keeps only in double quotes")}},
                     {},
                     {}});
    // A LESION is a code: a code after a DAYS column is what the column holds, no sign of a cut;
    // digits that are no code are.
    const QStringList dayed = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                               QStringLiteral("DAYS"), QStringLiteral("LESION"), QStringLiteral("COMMENT")};
    // Where the count cannot tell, a line whose every value its column holds is read as split with
    // no note: valid lines draw none however the file was saved.
    const std::pair<Saved, const char *> validShapes[] = {
        {Saved::Plain, "as written"},         {Saved::Short, "leaving off empty cells"},
        {Saved::ToWidest, "padded"},          {Saved::Separated, "a separator ending every line"},
        {Saved::QuotedPadded, "every cell quoted and padded"}, {Saved::DataEnded, "a separator ending every data line"}};
    // (Every data line ending with a separator below a header with none, each line of two that may
    // hold a cut is too long: the last of the shapes is left out here.)
    for (const auto &[saved, how] : std::span(validShapes).first(5))
        cases.push_back({std::string("lesion codes after a DAYS column, ") + how, dayed,
                         {eventLine(dayed, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"DAYS", "1"},
                                            {"LESION", "2"}}),
                          eventLine(dayed, {{"DATE", "16/03/2026"}, {"LINENO", "46"}, {"EVENT", "LAME"}, {"DAYS", "3"},
                                            {"LESION", "12"}})},
                         saved, {}, {{3, QStringLiteral("3,12") + note}},
                         {{{QStringLiteral("000045|16/03/2026|LAME|2"), QStringLiteral("DAYS"), QStringLiteral("1")}}}});
    // A severity 2 then a quarter flag 1: both readings hold (2.1, the flag then 0), so the line is
    // read as written.
    const QStringList quartered = {QStringLiteral("DATE"), QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                   QStringLiteral("SEVERITY"), QStringLiteral("FRLEFT"), QStringLiteral("SUB-CLINICAL")};
    for (const auto &[saved, how] : validShapes)
        cases.push_back({std::string("a severity 2 before a quarter flag 1, ") + how, quartered,
                         {eventLine(quartered, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"},
                                                {"SEVERITY", "3"}, {"FRLEFT", "0"}, {"SUB-CLINICAL", "0"}}),
                          eventLine(quartered, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "MASTITIS"},
                                                {"SEVERITY", "2"}, {"FRLEFT", "1"}, {"SUB-CLINICAL", "0"}})},
                         saved, {}, {},
                         {{{QStringLiteral("000045|16/03/2026|MASTITIS|0|2"), QStringLiteral("FRLEFT"), QStringLiteral("1")}}}});
    // No score lies between 0 and 1, while a dose may be half a unit: on a line whose count tells
    // (its last cell filled; one ending empty may be a typed line saved back to the header's width).
    cases.push_back({"a mobility score 0 before a quarter flag 5", scored,
                     {eventLine(scored, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "MOBILITY SCORE"},
                                         {"SCORE", "0"}, {"FRLEFT", "5"}, {"COMMENT", "sore"}})},
                     Saved::Plain, {}, {},
                     {{{QStringLiteral("000047|16/03/2026|MOBILITY SCORE"), QStringLiteral("FRLEFT"), QStringLiteral("5")}}}});
    cases.push_back({"a quantity 0,5 before a comment left off", dose,
                     {eventLine(dose, {{"DATE", "16/03/2026"}, {"LINENO", "53"}, {"EVENT", "DOSE"}, {"QTY", "0,5"}})},
                     Saved::Short, {}, {{2, QStringLiteral("0,5") + note}},
                     {{{QStringLiteral("000053|16/03/2026|DOSE"), QStringLiteral("COMMENT"), QStringLiteral(" 5 ")}}}});
    cases.push_back({"a quantity 2,5 before a comment left off", dose,
                     {eventLine(dose, {{"DATE", "16/03/2026"}, {"LINENO", "53"}, {"EVENT", "DOSE"}, {"QTY", "2,5"}})},
                     Saved::Short, {}, {{2, QStringLiteral("2,5") + note}},
                     {{{QStringLiteral("000053|16/03/2026|DOSE"), QStringLiteral("COMMENT"), QStringLiteral(" 5 ")}}}});

    // Every value a column's reading takes, however seldom its writer gives it (a severity written
    // as a word in any case, or a number no code is, read as not stated; a flag TRUE or x read as
    // no, 2 as yes; DAYS x read as 1): a line longer only by empty fields reads as its padded copy,
    // and no such value refuses its line, whatever the save (a flag 2 after a flag 0 is noted, as
    // its padded copy is).
    const auto wordLine = [&](const char *heading, const char *value) {
        QStringList line = eventLine(herd, {{"DATE", "06/01/2026"}, {"LINENO", "21"}, {"EVENT", "MASTITIS"},
                                            {"SEVERITY", "Mild"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"},
                                            {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "1"}});
        line[herd.indexOf(QLatin1String(heading))] = QLatin1String(value);
        return line;
    };
    const QString wordKey = QStringLiteral("000021|06/01/2026|MASTITIS|0|");
    const struct {
        const char *heading, *value, *read, *severity;
    } takenValues[] = {
        {"SEVERITY", "Mild", "1", "1"},     {"SEVERITY", "mild", "1", "1"},   {"SEVERITY", "Severe", "3", "3"},
        {"SEVERITY", "TOXIC", "4", "4"},    {"SEVERITY", "5", "0", "0"},      {"SEVERITY", "-1", "0", "0"},
        {"SEVERITY", "x", "0", "0"},        {"FRRIGHT", "TRUE", "0", "1"},    {"FRRIGHT", "x", "0", "1"},
        {"FRRIGHT", "2", "1", "1"},         {"DAYS", "x", "1", "1"},
    };
    const std::pair<Saved, const char *> takenShapes[] = {
        {Saved::Plain, "as written"}, {Saved::ToWidest, "padded"}, {Saved::Separated, "a separator ending every line"},
        {Saved::QuotedWhole, "every cell quoted"}, {Saved::QuotedPadded, "every cell quoted and padded"}};
    for (const auto &taken : takenValues)
        for (const auto &[saved, how] : takenShapes)
            for (const int more : {1, 2}) {
                std::vector<QStringList> lines = {
                    eventLine(herd, {{"DATE", "05/01/2026"}, {"LINENO", "20"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "Moderate"},
                                     {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
                    wordLine(taken.heading, taken.value)};
                const QString key = wordKey + QLatin1String(taken.severity);
                std::vector<std::pair<std::int32_t, QString>> notes;
                if (QLatin1String(taken.value) == QLatin1String("2"))
                    notes = {{3, QStringLiteral("0,2") + note}};
                cases.push_back({std::string(taken.heading) + " " + taken.value + ", " + how + ", " + std::to_string(more) +
                                     " separators more",
                                 herd, std::move(lines), saved, {}, std::move(notes),
                                 {{key, QLatin1String(taken.heading), QLatin1String(taken.read)},
                                  {key, QStringLiteral("BKRIGHT"), QStringLiteral("1")}},
                                 more});
            }
    // More values each column's reading takes (a severity 04, read as 0; a score x, read as 0; a cell
    // with blanks about its value, which is trimmed; a value in another event's column, carried as
    // read): a line longer only by empty cells, or saved short, blanked or to its used range, is
    // stored as its plain twin, with the same note or none, never refused.
    const auto conditionLine = [&](const char *heading, const char *value) {
        QStringList line = eventLine(herd, {{"DATE", "06/01/2026"}, {"LINENO", "22"}, {"EVENT", "CONDITION SCORE"},
                                            {"SCORE", "3"}});
        line[herd.indexOf(QLatin1String(heading))] = QLatin1String(value);
        return line;
    };
    const struct {
        const char *name;
        QStringList line;
    } twinLines[] = {
        {"a severity 04", wordLine("SEVERITY", "04")},
        {"a line number with blanks", wordLine("LINENO", " 21 ")},
        {"an event with blanks", wordLine("EVENT", " Mastitis ")},
        {"a mastitis line's score 3", wordLine("SCORE", "3")},
        {"a mastitis line's RESULT +", wordLine("RESULT", "+")},
        {"a mastitis line's calf tag", wordLine("CALFEARTAG", "UK123")},
        {"a mastitis line's days grazed", wordLine("NODAYSGRAZED", "5")},
        {"a score x", conditionLine("SCORE", "x")},
        {"a score line's severity 2", conditionLine("SEVERITY", "2")},
        {"a score line's calf sex F", conditionLine("CALFSEX", "F")},
        {"a flag 1 last, then a lesion Foul",
         eventLine(herd, {{"DATE", "17/10/2025"}, {"LINENO", "94"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "0"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "1"},
                          {"LESION", "Foul"}})},
    };
    for (const auto &twin : twinLines) {
        const std::vector<QStringList> lines = {
            eventLine(herd, {{"DATE", "05/01/2026"}, {"LINENO", "20"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "Moderate"},
                             {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
            twin.line};
        const Cleaning plain = cleanText(savedText(herd, lines, Saved::Plain));
        ASSERT_TRUE(plain.out.rejects.empty()) << twin.name;
        ASSERT_EQ(plain.out.lines.count(), 2) << twin.name;
        for (const Saved saved : {Saved::Plain, Saved::Short, Saved::ToWidest, Saved::Separated, Saved::Blanked,
                                  Saved::BlankedEnded, Saved::UsedRange, Saved::UsedRangeQuoted})
            for (const int more : {0, 1, 2}) {
                QString text = savedText(herd, lines, saved);
                text.insert(text.size() - 2, QString(more, QLatin1Char(',')));
                SCOPED_TRACE(std::string(twin.name) + " saved " + std::to_string(static_cast<int>(saved)) + " more " +
                             std::to_string(more) + "\n" + text.toStdString());
                const Cleaning c = cleanText(text);
                EXPECT_EQ(reasonsOf(c.out.rejects), (std::vector<std::pair<std::int32_t, QString>>{}));
                EXPECT_EQ(reasonsOf(notesOf(c)), reasonsOf(notesOf(plain)));
                EXPECT_EQ(keysOf(c), keysOf(plain));
                for (const auto &key : plain.out.lines.keys())
                    if (const CleanLine *line = c.out.lines.find(key.toString()))
                        EXPECT_EQ(line->cells, plain.out.lines.find(key.toString())->cells) << key.toString().toStdString();
            }
    }
    // A quarter 0 then a quarter 2, its last cells left off (quoted or not): the second flag is read as
    // yes, the line ending in its own columns; noted, as a comma typed in a flag may have put it there.
    for (const Saved saved : {Saved::Short, Saved::Quoted})
        cases.push_back({"a quarter flag 2 after a 0", herd,
                         {eventLine(herd, {{"DATE", "06/01/2026"}, {"LINENO", "21"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "Mild"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "2"},
                                           {"BKLEFT", "1"}, {"BKRIGHT", "1"}})},
                         saved, {}, {{2, QStringLiteral("0,2") + note}},
                         {{{wordKey + QStringLiteral("1"), QStringLiteral("FRRIGHT"), QStringLiteral("1")},
                           {wordKey + QStringLiteral("1"), QStringLiteral("BKRIGHT"), QStringLiteral("1")}}}});
    // A file of word severities saved with a blank after every comma: the blank is the save's.
    for (const Saved saved : {Saved::Blanked, Saved::BlankedEnded})
        cases.push_back({"word severities, a blank after every comma", herd,
                         {eventLine(herd, {{"DATE", "10/04/2023"}, {"LINENO", "27"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "Moderate"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"},
                                           {"FRRIGHT", "1"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
                          eventLine(herd, {{"DATE", "10/04/2023"}, {"LINENO", "28"}, {"EVENT", "MASTITIS"},
                                           {"SEVERITY", "x"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"},
                                           {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}})},
                         saved, {}, {},
                         {{{QStringLiteral("000027|10/04/2023|MASTITIS|0|2"), QStringLiteral("FRRIGHT"), QStringLiteral("1")},
                           {QStringLiteral("000028|10/04/2023|MASTITIS|0|0"), QStringLiteral("BKLEFT"), QStringLiteral("1")}}}});

    // A calf's line number is held as the other columns are: typed with a thousands comma before an
    // empty weight, where the count cannot tell, it is named, not handed on as a calf of line 1
    // weighing 234 kg in silence.
    const QStringList calved = {QStringLiteral("DATE"),      QStringLiteral("LINENO"),     QStringLiteral("EVENT"),
                                QStringLiteral("CALFEARTAG"), QStringLiteral("CALFSEX"),    QStringLiteral("CALFLINENO"),
                                QStringLiteral("CALFWEIGHT"), QStringLiteral("COMMENT")};
    cases.push_back({"a calf's line number 1,234 before an empty weight", calved,
                     {eventLine(calved, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "CALVED"}, {"CALFEARTAG", "UK1"},
                                         {"CALFSEX", "F"}, {"CALFLINENO", "77"}, {"CALFWEIGHT", "40"}, {"COMMENT", "ok"}}),
                      eventLine(calved, {{"DATE", "16/03/2026"}, {"LINENO", "49"}, {"EVENT", "CALVED"},
                                         {"CALFEARTAG", "UK1234"}, {"CALFSEX", "F"}, {"CALFLINENO", "1,234"}})},
                     Saved::Short, {},
                     {{3, QStringLiteral("1,234 reads as a number with a thousands comma; the line is loaded as its commas split it")}},
                     {{{QStringLiteral("000049|16/03/2026|CALVED|1"), QStringLiteral("CALFLINENO"), QStringLiteral("1")}}}});

    // A severity typed 1,hind in a file whose count tells, or that ends its lines with a
    // separator: the word is no flag, and the line is refused naming the text, not read padded.
    const QStringList numberThenWord = eventLine(herd, {{"DATE", "26/05/2021"}, {"LINENO", "50"}, {"EVENT", "MASTITIS"},
                                                        {"SEVERITY", "1,hind"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"},
                                                        {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}});
    for (const auto &[saved, cells] : {std::pair{Saved::Plain, 20}, std::pair{Saved::Separated, 21}})
        cases.push_back({"a severity 1,hind", herd, below(herd, numberThenWord), saved,
                         {{7, QStringLiteral("the line has %1 cells, its header line 19: 1,hind reads as one value holding a "
                                             "comma, which it keeps only in double quotes")
                                  .arg(cells)}},
                         {}, {}});

    for (const Case &k : cases) {
        QString text = savedText(k.columns, k.lines, k.saved);
        text.insert(text.size() - 2, QString(k.moreSeparators, QLatin1Char(',')));
        SCOPED_TRACE(k.name + "\n" + text.toStdString());
        const Cleaning c = cleanText(text);
        EXPECT_EQ(reasonsOf(c.out.rejects), k.rejects);
        EXPECT_EQ(reasonsOf(notesOf(c)), k.notes);
        EXPECT_EQ(c.out.lines.count() + static_cast<qsizetype>(k.rejects.size()), static_cast<qsizetype>(k.lines.size()));
        for (const auto &[key, heading, value] : k.kept)
            EXPECT_EQ(cellOf(c, key, heading.toLatin1().constData()), value) << key.toStdString() << " " << heading.toStdString();
    }
}

// A text typed with a comma and not quoted, in a file whose count cannot tell (each line leaving
// off its empty last cells, or saved again padded or quoting every cell): where the split reading leaves a value its column never holds and the
// two parts read as one leave none, the line is refused naming the text, never read shifted.
TEST(EventsCsvReader, ATextTypedWithACommaIsNamedWhereTheCountCannotTell)
{
    const QStringList herd = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,"
                                            "SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                            "AVRNOCOWSGRAZED,AVRNOCOWSINMILK")
                                 .split(QLatin1Char(','));
    QStringList commented = herd;
    commented.insert(2, QStringLiteral("COMMENT"));
    QStringList commentedAfter = herd;
    commentedAfter.insert(3, QStringLiteral("COMMENT"));
    // The text columns in each order: a comment before the LESION, which then takes the comment's
    // second part, and a comment after it.
    QStringList commentBeforeLesion = herd;
    commentBeforeLesion.insert(herd.indexOf(QStringLiteral("LESION")), QStringLiteral("COMMENT"));
    const QStringList lesionLast = {QStringLiteral("DATE"),   QStringLiteral("LINENO"), QStringLiteral("EVENT"),
                                    QStringLiteral("BKLEFT"), QStringLiteral("COMMENT"), QStringLiteral("LESION")};
    const QStringList commentBeforeEvent = {QStringLiteral("DATE"),  QStringLiteral("LINENO"), QStringLiteral("COMMENT"),
                                            QStringLiteral("EVENT"), QStringLiteral("BKLEFT"), QStringLiteral("LESION")};
    const QString holding = QStringLiteral(" reads as one value holding a comma, which it keeps only in double quotes");
    const struct {
        const char *name;
        QStringList columns;
        QStringList line;
        QString reason;
    } cases[] = {
        {"a severity Mild, hind", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "Mild, hind"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}}),
         QStringLiteral("Mild, hind") + holding},
        {"a comment third", commented,
         eventLine(commented, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"COMMENT", "Hind left, mild"}, {"EVENT", "MASTITIS"},
                               {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "1"},
                               {"BKRIGHT", "1"}}),
         QStringLiteral("Hind left, mild") + holding},
        {"a comment after the event", commentedAfter,
         eventLine(commentedAfter, {{"DATE", "16/03/2026"}, {"LINENO", "44"}, {"EVENT", "MASTITIS"},
                                    {"COMMENT", "Hind left, mild"}, {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"},
                                    {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "1"}}),
         QStringLiteral("Hind left, mild") + holding},
        {"a condition score after a comment", commentedAfter,
         eventLine(commentedAfter, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "CONDITION SCORE"},
                                    {"COMMENT", "Thin, ribs"}, {"SCORE", "3.25"}}),
         QStringLiteral("Thin, ribs") + holding},
        {"a lesion Sole Ulcer, left hind", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"BKLEFT", "1"},
                          {"LESION", "Sole Ulcer, left hind"}}),
         QStringLiteral("Sole Ulcer, left hind") + holding},
        {"a PD result +, recheck", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "+, recheck"}, {"DAYS", "45"}}),
         QStringLiteral("+, recheck") + holding},
        {"a lame line's comment before an empty LESION", commentBeforeLesion,
         eventLine(commentBeforeLesion, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"BKLEFT", "1"},
                                         {"COMMENT", "Sole ulcer, left hind"}}),
         QStringLiteral("Sole ulcer, left hind") + holding},
        {"a lame line's comment before its EVENT, the line as long as its header", commentBeforeEvent,
         eventLine(commentBeforeEvent, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"COMMENT", "Sole ulcer, left hind"},
                                        {"EVENT", "LAME"}, {"BKLEFT", "1"}}),
         QStringLiteral("Sole ulcer, left hind") + holding},
        {"a lame line's comment before an empty last LESION", lesionLast,
         eventLine(lesionLast, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"BKLEFT", "1"},
                                {"COMMENT", "Sole ulcer, left hind"}}),
         QStringLiteral("Sole ulcer, left hind") + holding},
        // No blank after the comma: the text's second part stands where its column never holds it or
        // takes it only by its catch-all (a flag "hind" read as no, DAYS "recheck" as 0), and the
        // line's last value where its event leaves the column empty.
        {"a severity Mild,hind", herd,
         eventLine(herd, {{"DATE", "20/01/2025"}, {"LINENO", "45"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "Mild,hind"},
                          {"SUB-CLINICAL", "1"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}}),
         QStringLiteral("Mild,hind") + holding},
        // A number then a word: the split reads the word by its catch-all (a flag "hind" as no)
        // and moves the line's last value into a column its event leaves empty.
        {"a severity 1,hind", herd,
         eventLine(herd, {{"DATE", "26/05/2021"}, {"LINENO", "50"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "1,hind"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "0"}, {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}}),
         QStringLiteral("1,hind") + holding},
        {"a PD result +,recheck", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "+,recheck"}, {"DAYS", "92"}}),
         QStringLiteral("+,recheck") + holding},
        {"a lesion Sole Ulcer,left hind", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"BKLEFT", "1"},
                          {"LESION", "Sole Ulcer,left hind"}}),
         QStringLiteral("Sole Ulcer,left hind") + holding},
        {"an event CONDITION SCORE,left", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "47"}, {"EVENT", "CONDITION SCORE,left"}, {"SCORE", "3.25"}}),
         QStringLiteral("CONDITION SCORE,left") + holding},
        {"a calf's tag UK1234,x", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "49"}, {"EVENT", "CALVED"}, {"CALFEARTAG", "UK1234,x"},
                          {"CALFSEX", "F"}, {"CALFLINENO", "12"}}),
         QStringLiteral("UK1234,x") + holding},
        {"a line number 1,024", herd,
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "1,024"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "Mild"},
                          {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "0"}, {"BKLEFT", "0"}, {"BKRIGHT", "0"}}),
         QStringLiteral("1,024") + holding},
    };
    // Saved with a blank after every comma, a text typed with its comma is judged as one typed with
    // none: the blank is the save's.
    for (const Saved saved : {Saved::Blanked, Saved::BlankedEnded}) {
        const QStringList typed = eventLine(herd, {{"DATE", "20/01/2025"}, {"LINENO", "45"}, {"EVENT", "MASTITIS"},
                                                   {"SEVERITY", "Mild,hind"}, {"SUB-CLINICAL", "1"}, {"FRLEFT", "0"},
                                                   {"FRRIGHT", "0"}, {"BKLEFT", "1"}, {"BKRIGHT", "0"}});
        const QStringList valid = eventLine(herd, {{"DATE", "20/01/2025"}, {"LINENO", "46"}, {"EVENT", "MASTITIS"},
                                                   {"SEVERITY", "Moderate"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}});
        const QString text = savedText(herd, {valid, typed}, saved);
        SCOPED_TRACE(text.toStdString());
        const Cleaning c = cleanText(text);
        const QString wider = saved == Saved::BlankedEnded ? QStringLiteral("the line has 21 cells, its header line 19: ") : QString();
        EXPECT_EQ(reasonsOf(c.out.rejects),
                  (std::vector<std::pair<std::int32_t, QString>>{{3, wider + QStringLiteral("Mild, hind") + holding}}));
        EXPECT_EQ(c.out.lines.count(), 1);
    }
    for (const auto &k : cases) {
        const QStringList valid = eventLine(k.columns, {{"DATE", "16/03/2026"}, {"LINENO", "50"}, {"EVENT", "HEAT"}});
        // Typed with its comma, then saved: a save quoting every cell quotes each part apart, the
        // blank after the comma kept in the second's quotes.
        for (const Saved saved : {Saved::Short, Saved::Quoted, Saved::ToWidest, Saved::QuotedPadded}) {
            const QString text = savedText(k.columns, {valid, k.line}, saved);
            SCOPED_TRACE(std::string(k.name) + "\n" + text.toStdString());
            const Cleaning c = cleanText(text);
            EXPECT_EQ(reasonsOf(c.out.rejects), (std::vector<std::pair<std::int32_t, QString>>{{3, k.reason}}));
            EXPECT_EQ(c.out.lines.count(), 1);
        }
        // Quoted whole by its writer, the comma is the text's own: the line is read as one value
        // there (and judged as that value: "+, recheck" is no PD result).
        QStringList whole = k.line;
        for (QString &cell : whole)
            if (cell.contains(u','))
                cell = QLatin1Char('"') + cell + QLatin1Char('"');
        while (whole.constLast().isEmpty())
            whole.removeLast();
        const QString text = k.columns.join(u',') + QStringLiteral("\r\n") + valid.join(u',') + QStringLiteral("\r\n") +
                             whole.join(u',') + QStringLiteral("\r\n");
        SCOPED_TRACE(std::string(k.name) + "\n" + text.toStdString());
        const Cleaning c = cleanText(text);
        for (const auto &[line, reason] : reasonsOf(c.out.rejects))
            EXPECT_FALSE(reason.contains(QStringLiteral("comma"))) << reason.toStdString();
        EXPECT_EQ(c.out.lines.count() + static_cast<qsizetype>(c.out.rejects.size()), 2);
    }
    // A lesion of the user's own after a comment, the two parted by a separator alone, is the
    // LESION the line gives however the file was saved.
    const QStringList ownLesion = eventLine(commentBeforeLesion, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"},
                                                                  {"BKLEFT", "1"}, {"COMMENT", "trimmed"},
                                                                  {"LESION", "Heel erosion"}});
    for (const Saved saved : {Saved::Plain, Saved::Short, Saved::Quoted, Saved::ToWidest, Saved::Separated,
                              Saved::QuotedPadded, Saved::DataEnded}) {
        const QString text = savedText(commentBeforeLesion, {ownLesion}, saved);
        SCOPED_TRACE(text.toStdString());
        const Cleaning c = cleanText(text);
        EXPECT_TRUE(c.out.rejects.empty());
        EXPECT_EQ(reasonsOf(notesOf(c)), (std::vector<std::pair<std::int32_t, QString>>{}));
        EXPECT_EQ(cellOf(c, QStringLiteral("000045|16/03/2026|LAME|HEEL EROSION"), "USERCODE"), QStringLiteral("Heel erosion"));
    }
}

// A comma typed into a line of a file that is then opened in a spreadsheet and saved: the save
// writes every line to its used range, the header's width, so that a typed line whose last cell
// was empty keeps exactly the header's count. Each is named, never stored a column off in
// silence (the issue's line: a sub-clinical back-left case stored as a clinical one of severity 1
// in the front left and back right quarters), and the valid line beside it is kept as it is.
TEST(EventsCsvReader, ACommaTypedIntoALineSavedToItsUsedRangeIsNamed)
{
    const QStringList herd = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,"
                                            "SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                            "AVRNOCOWSGRAZED,AVRNOCOWSINMILK")
                                 .split(QLatin1Char(','));
    const auto mastitis = [&](const char *severity, const char *sub, const char *fl, const char *fr, const char *bl,
                              const char *br) {
        return eventLine(herd, {{"DATE", "20/01/2025"}, {"LINENO", "45"}, {"EVENT", "MASTITIS"}, {"SEVERITY", severity},
                                {"SUB-CLINICAL", sub}, {"FRLEFT", fl}, {"FRRIGHT", fr}, {"BKLEFT", bl}, {"BKRIGHT", br}});
    };
    const struct {
        const char *name;
        QStringList line;
    } typed[] = {
        {"a severity Mild,hind", mastitis("Mild,hind", "1", "0", "0", "1", "0")},
        {"a severity Mild, hind", mastitis("Mild, hind", "1", "0", "0", "1", "0")},
        {"a PD result +,recheck",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "+,recheck"}, {"DAYS", "92"}})},
        {"a lesion Sole Ulcer,left hind",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "45"}, {"EVENT", "LAME"}, {"BKLEFT", "1"},
                          {"LESION", "Sole Ulcer,left hind"}})},
        {"a quarter flag 0,5", mastitis("2", "0", "0,5", "0", "0", "1")},
        {"a sub-clinical flag 0,5", mastitis("2", "0,5", "1", "0", "0", "0")},
        {"DAYS 1,000",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "+"}, {"DAYS", "1,000"}})},
        {"a quarter flag Y,left", mastitis("2", "0", "Y,left", "0", "0", "1")},
        {"a severity Mild,hind and a flag 0,5", mastitis("Mild,hind", "0", "0,5", "0", "1", "0")},
        {"a PD result +,recheck and DAYS 1,000",
         eventLine(herd, {{"DATE", "16/03/2026"}, {"LINENO", "48"}, {"EVENT", "PD"}, {"RESULT", "+,recheck"}, {"DAYS", "1,000"}})},
    };
    const QStringList valid = eventLine(herd, {{"DATE", "20/01/2025"}, {"LINENO", "46"}, {"EVENT", "MASTITIS"},
                                               {"SEVERITY", "2"}, {"SUB-CLINICAL", "0"}, {"FRLEFT", "1"}, {"FRRIGHT", "0"},
                                               {"BKLEFT", "0"}, {"BKRIGHT", "0"}});
    for (const auto &k : typed)
        for (const Saved saved : {Saved::UsedRange, Saved::UsedRangeQuoted, Saved::UsedRangeBlanked, Saved::UsedRangeQuotedBlanked}) {
            const QString text = savedText(herd, {valid, k.line}, saved);
            SCOPED_TRACE(std::string(k.name) + "\n" + text.toStdString());
            const Cleaning c = cleanText(text);
            std::vector<std::pair<std::int32_t, QString>> named = reasonsOf(c.out.rejects);
            const auto noted = reasonsOf(notesOf(c));
            named.insert(named.end(), noted.begin(), noted.end());
            ASSERT_EQ(named.size(), 1u);
            EXPECT_EQ(named.front().first, 3);
            EXPECT_TRUE(named.front().second.contains(QStringLiteral("comma"))) << named.front().second.toStdString();
            EXPECT_EQ(cellOf(c, QStringLiteral("000046|20/01/2025|MASTITIS|0|2"), "FRLEFT"), QStringLiteral("1"));
        }
}

// A file that writes 0 in every number cell it has no value for: a sub-clinical case of severity
// 0 (0 then 1) with 0 in another event's columns draws no note however it was saved.
TEST(EventsCsvReader, ZerosWrittenForNoneDrawNoNote)
{
    const QStringList herd = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,"
                                            "SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                            "AVRNOCOWSGRAZED,AVRNOCOWSINMILK")
                                 .split(QLatin1Char(','));
    const auto zeros = [&](std::initializer_list<std::pair<const char *, const char *>> cells) {
        QStringList line = eventLine(herd, cells);
        for (const char *number : {"SEVERITY", "SUB-CLINICAL", "FRLEFT", "FRRIGHT", "BKLEFT", "BKRIGHT", "SCORE", "DAYS",
                                   "NODAYSGRAZED", "AVRNOCOWSGRAZED", "AVRNOCOWSINMILK"})
            if (QString &cell = line[herd.indexOf(QLatin1String(number))]; cell.isEmpty())
                cell = QStringLiteral("0");
        return line;
    };
    const std::vector<QStringList> lines = {
        zeros({{"DATE", "24/05/2023"}, {"LINENO", "36"}, {"EVENT", "MASTITIS"}, {"SUB-CLINICAL", "1"}, {"FRRIGHT", "1"}}),
        zeros({{"DATE", "24/05/2023"}, {"LINENO", "37"}, {"EVENT", "MASTITIS"}, {"SEVERITY", "2"}, {"FRLEFT", "1"}}),
        zeros({{"DATE", "24/05/2023"}, {"LINENO", "38"}, {"EVENT", "CONDITION SCORE"}, {"SCORE", "3.25"}}),
    };
    for (const Saved saved : {Saved::Plain, Saved::Short, Saved::ToWidest, Saved::Separated, Saved::DataEnded}) {
        const QString text = savedText(herd, lines, saved);
        SCOPED_TRACE(text.toStdString());
        const Cleaning c = cleanText(text);
        EXPECT_TRUE(c.out.rejects.empty());
        EXPECT_EQ(reasonsOf(notesOf(c)), (std::vector<std::pair<std::int32_t, QString>>{}));
        EXPECT_EQ(c.out.lines.count(), 3);
    }
}

// Empty cells past the header's columns are padding where the header line has them too (a
// spreadsheet pads every line, or a program ends every line with a separator): most lines' width,
// or one cell past the header where most lines are. Below a header that ends with a cell of its
// own, a data line one empty cell wider is padding where any such line holds no number a decimal
// comma cut, and too long where each one does. A number a decimal comma cut, which the padding
// hides, is noted where the split reading leaves a value its column seldom holds, and rejected
// where it leaves one its column never holds.
TEST(EventsCsvReader, PaddingIsTheWidthOfMostDataLines)
{
    const QString cut = QStringLiteral("2,75 reads as a number cut at a decimal comma");
    const QString moves = QStringLiteral("a value holding a comma and not in double quotes moves every cell after it");
    const QString resultLeft = cut + QStringLiteral(": read as its commas split it, RESULT would hold 75, a column such a "
                                                    "line leaves empty");
    // The simulated herd's columns; a score typed with a decimal comma, one cell too many, and
    // every line padded to it (by a separator ending each, or a spreadsheet's save).
    const std::string herd = "DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,SCORE,"
                             "RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,AVRNOCOWSGRAZED,AVRNOCOWSINMILK";
    const std::string cutScore = "12/03/2026,20,CONDITION SCORE,,,,,,,,2,75,,,,,,,,\n"
                                 "12/03/2026,21,CONDITION SCORE,,,,,,,,3.25,,,,,,,,,\n";
    const std::string herdPadded = herd + "\n" + cutScore;
    const std::string herdAllPadded = herd + ",\n" + cutScore;
    const std::string herdOne = herd + "\n10/04/2023,27,MASTITIS,2,0,1,1,0,0,,,,,,,,,,,\n";
    const struct {
        const char *text;
        qsizetype kept;
        std::vector<std::pair<std::int32_t, QString>> rejects, notes;
    } cases[] = {
        {"DATE,LINENO,EVENT,SCORE,\n1/3/2026,1,CONDITION SCORE,3,\n1/3/2026,2,CONDITION SCORE,2,\n", 2, {}, {}},
        {"DATE,LINENO,EVENT,SCORE,,\n1/3/2026,1,CONDITION SCORE,3,,\n1/3/2026,2,CONDITION SCORE,2,,\n", 2, {}, {}},
        {"DATE,LINENO,EVENT,SCORE,,,,,\n1/3/2026,1,CONDITION SCORE,3,,,,,\n1/3/2026,2,CONDITION SCORE,2,,,,,\n", 2, {}, {}},
        // The header line ends with a cell of its own: a separator ending a line below it that holds
        // no cut is a program's way, on every other line or on the one line; where each line
        // ending with one holds a cut, each is a cell too many.
        {"DATE,LINENO,EVENT,SCORE\n1/3/2026,1,CONDITION SCORE,3,\n1/3/2026,2,CONDITION SCORE,2\n", 2, {}, {}},
        {"DATE,LINENO,EVENT,SCORE\n1/3/2026,1,CONDITION SCORE,3,\n1/3/2026,2,CONDITION SCORE,2\n"
         "1/3/2026,3,CONDITION SCORE,4,\n1/3/2026,4,CONDITION SCORE,1\n",
         4, {}, {}},
        {"DATE,LINENO,EVENT,SEVERITY\n1/3/2026,1,MASTITIS,2,\n", 1, {}, {}},
        {"DATE,LINENO,EVENT,SCORE,COMMENT\n1/3/2026,2,CONDITION SCORE,2,75,\n", 0,
         {{2, QStringLiteral("the line has 6 cells, its header line 5: ") + cut}}, {}},
        {"DATE,LINENO,EVENT,SCORE,COMMENT\n1/3/2026,2,CONDITION SCORE,2,75,\n1/3/2026,3,CONDITION SCORE,3,50,\n", 0,
         {{2, QStringLiteral("the line has 6 cells, its header line 5: ") + cut},
          {3, QStringLiteral("the line has 6 cells, its header line 5: 3,50 reads as a number cut at a decimal comma")}},
         {}},
        {"DATE,LINENO,EVENT,SCORE,COMMENT\n1/3/2026,2,CONDITION SCORE,2,75,\n1/3/2026,3,CONDITION SCORE,3,thin,\n", 2, {},
         {{2, cut + QStringLiteral("; the line is loaded as its commas split it")}}},
        {"DATE,LINENO,EVENT,SCORE,\n1/3/2026,1,CONDITION SCORE,3,\n1/3/2026,2,CONDITION SCORE,2,75,\n", 1,
         {{3, QStringLiteral("the line has 6 cells, its header line 4: ") + cut}}, {}},
        {"DATE,LINENO,EVENT,SCORE\n1/3/2026,1,CONDITION SCORE,3\n1/3/2026,2,CONDITION SCORE,2,75\n", 1,
         {{3, QStringLiteral("the line has 5 cells, its header line 4: ") + cut}}, {}},
        {"DATE,LINENO,EVENT,SCORE\n1/3/2026,1,CONDITION SCORE,3\n1/3/2026,2,CONDITION SCORE,2,75,\n", 1,
         {{3, QStringLiteral("the line has 6 cells, its header line 4: ") + cut}}, {}},
        // A line ending with one separator more than the others, its columns holding what they
        // may, reads as padded: an empty cell is no cut's second half.
        {"DATE,LINENO,EVENT,SCORE,\n1/3/2026,1,CONDITION SCORE,3,,\n1/3/2026,2,CONDITION SCORE,2,\n"
         "1/3/2026,3,CONDITION SCORE,4,x\n1/3/2026,4,CONDITION SCORE,1,\n",
         3,
         {{4, QStringLiteral("the line has 5 cells, its header line 4: ") + moves}},
         {}},
        // The herd's one line, a severity 2 followed by a sub-clinical 0 (the form of a whole
        // value, no cut), ending with a separator.
        {herdOne.c_str(), 1, {}, {}},
        // Every data line ends with a separator the header line has not: a program's way, but a line
        // may have lost its own (a hand edit) and a cut lengthened it back: a score 2 and a RESULT
        // 75, which a score line never holds, is refused.
        {herdPadded.c_str(), 1, {{2, resultLeft}}, {}},
        // Padded to the cut line with the header: the count cannot tell, and the split reading
        // leaves the same RESULT.
        {herdAllPadded.c_str(), 1, {{2, resultLeft}}, {}},
        // Typed with a cell too many and a separator, then padded to it, under a header of four.
        {"DATE,LINENO,EVENT,SCORE\n1/3/2026,1,CONDITION SCORE,3,,\n1/3/2026,2,CONDITION SCORE,2,75,\n"
         "1/3/2026,3,CONDITION SCORE,1,,\n",
         2,
         {{3, QStringLiteral("the line has 5 cells, its header line 4: ") + cut}},
         {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        const Cleaning c = cleanText(QLatin1String(k.text));
        EXPECT_EQ(c.out.lines.count(), k.kept);
        EXPECT_EQ(reasonsOf(c.out.rejects), k.rejects);
        EXPECT_EQ(reasonsOf(notesOf(c)), k.notes);
    }
}

TEST(EventsCsvReader, NumericDates)
{
    const struct {
        const char *in, *out;
    } cases[] = {{"1032021", "1/03/2021"}, {"01032021", "01/03/2021"}, {"1/3/2021", "1/3/2021"}, {"132021", ""},
                 {"ABC", ""},              {"9999999", "9/99/9999"},   {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ConvertNumericDate(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

    const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,EVENT\n5032024,42,CONDITION SCORE\n15032024,1234567,PD\n"
                                                "2024-13-45,1,PD\n,1,PD\n"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000042|05/03/2024|CONDITION SCORE"), "DATE"), QStringLiteral("5/03/2024"));
    EXPECT_EQ(cellOf(c, QStringLiteral("234567|15/03/2024|PD"), "LINENO"), QStringLiteral("1234567"));
    EXPECT_EQ(c.out.rejects.size(), 2u);
    EXPECT_EQ(c.out.linesRead, 4);
}

// A DATE that is no calendar date rejects its line saying so; one that is a date only month first
// is told apart, for the check to refuse the file.
TEST(EventsCsvReader, DatesThatAreNoDayFirstDates)
{
    const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,EVENT\n31/02/2022,1,HEAT\n4/13/2025,1,HEAT\nsoon,1,HEAT\n"
                                                "31022022,1,HEAT\n"));
    std::vector<QString> reasons;
    for (const auto &reject : c.out.rejects)
        reasons.push_back(reject.reason);
    EXPECT_EQ(reasons, (std::vector<QString>{QStringLiteral("the DATE 31/02/2022 is not a calendar date"),
                                             QStringLiteral("the DATE 4/13/2025 is not a calendar date"),
                                             QStringLiteral("the DATE is not a date"),
                                             QStringLiteral("the DATE 31022022 is not a calendar date")}));
    const struct {
        const char *cell;
        bool monthFirst;
    } cases[] = {
        {"4/13/2025", true},   {"12/31/2024", true}, {"04-13-25", true}, {"04132025", true},
        {"4/3/2023", false},   {"13/4/2025", false}, {"31/02/2022", false}, {"2/31/2022", false},
        {"13/13/2025", false}, {"2025-04-13", false}, {"13 Apr 2025", false}, {"", false},
        {"4/13/2025 10:30", true},
    };
    for (const auto &k : cases)
        EXPECT_EQ(import::readers::IsMonthFirstDate(QLatin1String(k.cell)), k.monthFirst) << k.cell;
}

TEST(EventsCsvReader, NormalisedCells)
{
    const Cleaning c = cleanText(QStringLiteral(
        "DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,LESION,RESULT,DAYS,SCORE,QTY,COMMENT\n"
        "1/3/2021,1,MASTITIS,moderate,,y,,,,,,,\n"
        "1/3/2021,2,MASTITIS,5,,,,,,,,,\n"
        "1/3/2021,3,MASTITIS,severe text,YES,,,,,,,,\n"
        "1/3/2021,4,LAME,,,,,heel horn,,,,,\n"
        "1/3/2021,5,LAME,,,,,foul,,,,,\n"
        "1/3/2021,6,PD,,,,,,1,,,,\n"
        "1/3/2021,7,PD,,,,,,Y,,,,expecting twins\n"
        "1/3/2021,8,PD,,,,,,-,40,,,\n"
        "1/3/2021,9,PD,,,,,,y,,,,\n"
        "1/3/2021,10,PD,,,,,,,,,,\n"
        "1/3/2021,11,leg abrasions,,,,,,,,yes,,\n"
        "1/3/2021,12,LEG ABRASION/LESION CHECK,,,,,,,,3,,\n"
        "1/3/2021,13,HEAT,,,,,,,,,,\n"
        "1/3/2021,14,IMPLANT,,,,,,,,,,\n"
        "1/3/2021,15,MASTITIS,7,0,-1,2,,,,,,\n"
        "1/3/2021,16,MASTITIS,12,-1,,,,,,,,\n"
        "1/3/2021,17,MASTITIS,,2,,,,,,,,\n"
        "1/3/2021,18,CONDITION SCORE,,,3,-1,,,,2.5,,\n"
        "1/3/2021,19,MOBILITY SCORE,,,7,,,,,2,,\n"
        "1/3/2021,20,GRAZING POLICY,,,5,,,,,,,\n"
        "1/3/2021,21,LAME,,,2,0.5,,,,,,\n"));
    const QString d = QStringLiteral("|01/03/2021|");
    EXPECT_EQ(cellOf(c, QStringLiteral("000001") + d + QStringLiteral("MASTITIS|0|2"), "SEVERITY"), QStringLiteral("2"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000001") + d + QStringLiteral("MASTITIS|0|2"), "FRLEFT"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000001") + d + QStringLiteral("MASTITIS|0|2"), "FRRIGHT"), QStringLiteral("0"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000003") + d + QStringLiteral("MASTITIS|1|0"), "SEVERITY"), QStringLiteral("severe text"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000004") + d + QStringLiteral("LAME|HEEL HORN"), "USERCODE"), QStringLiteral("heel horn"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000005") + d + QStringLiteral("LAME|2"), "LESION"), QStringLiteral("2"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000006") + d + QStringLiteral("PD"), "RESULT"), QStringLiteral("+"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000006") + d + QStringLiteral("PD"), "DAYS"), QStringLiteral("0"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000007") + d + QStringLiteral("PD"), "RESULT"), QStringLiteral("T"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000008") + d + QStringLiteral("PD"), "DAYS"), QStringLiteral("0"));
    const QString leg = QStringLiteral("|LEG ABRASION / LESION CHECK");
    EXPECT_EQ(cellOf(c, QStringLiteral("000011") + d.chopped(1) + leg, "SCORE"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000011") + d.chopped(1) + leg, "EVENT"), QStringLiteral("Leg Abrasion / Lesion Check"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000012") + d.chopped(1) + leg, "SCORE"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000013") + d + QStringLiteral("HEAT"), "QTY"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000013") + d + QStringLiteral("HEAT"), "DAYS"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(c, QStringLiteral("000007") + d + QStringLiteral("PD"), "COMMENT"), QStringLiteral(" expecting twins "));
    // A severity number other than 0 to 4 is not stated; a sub-clinical case's severity is left as
    // read; any number but 0 is a flag's yes, on every event that reads its quarters; a score's
    // or a grazing policy's quarters are left as read. None of them is refused, nor noted.
    const struct {
        const char *key, *heading, *cell;
    } read[] = {
        {"000002|01/03/2021|MASTITIS|0|0", "SEVERITY", "0"},
        {"000015|01/03/2021|MASTITIS|0|0", "SEVERITY", "0"},
        {"000015|01/03/2021|MASTITIS|0|0", "FRLEFT", "1"},
        {"000015|01/03/2021|MASTITIS|0|0", "FRRIGHT", "1"},
        {"000016|01/03/2021|MASTITIS|1|0", "SUB-CLINICAL", "1"},
        {"000016|01/03/2021|MASTITIS|1|0", "SEVERITY", "12"},
        {"000017|01/03/2021|MASTITIS|1|0", "SUB-CLINICAL", "1"},
        {"000018|01/03/2021|CONDITION SCORE", "FRLEFT", "3"},
        {"000018|01/03/2021|CONDITION SCORE", "FRRIGHT", "-1"},
        {"000019|01/03/2021|MOBILITY SCORE", "FRLEFT", "7"},
        {"000020|01/03/2021|GRAZING POLICY", "FRLEFT", "5"},
        {"000021|01/03/2021|LAME|0", "FRLEFT", "1"},
        {"000021|01/03/2021|LAME|0", "FRRIGHT", "1"},
    };
    for (const auto &r : read)
        EXPECT_EQ(cellOf(c, QLatin1String(r.key), r.heading), QLatin1String(r.cell)) << r.key << " " << r.heading;
    // Each line ends with an empty cell, as a spreadsheet writes a line a comma typed in a value
    // lengthened back to the header's width: two lines that read as typed ones (an EVENT
    // "MASTITIS,severe text", flags typed -1,2) are kept, and noted.
    const QString split = QStringLiteral("; the line is loaded as its commas split it");
    EXPECT_EQ(reasonsOf(notesOf(c)),
              (std::vector<std::pair<std::int32_t, QString>>{
                  {4, QStringLiteral("MASTITIS,severe text reads as one value holding a comma, which it keeps only in double "
                                     "quotes") + split},
                  {16, QStringLiteral("-1,2 reads as a number cut at a decimal comma") + split}}));
    // y, an empty RESULT and IMPLANT are refused.
    ASSERT_EQ(c.out.rejects.size(), 3u);
    EXPECT_EQ(c.out.rejects[0].lineNumber, 10);
    EXPECT_EQ(c.out.rejects[1].lineNumber, 11);
    EXPECT_EQ(c.out.rejects[2].lineNumber, 15);
}

TEST(EventsCsvReader, Amalgamation)
{
    const struct {
        const char *name;
        const char *lines;
        QStringList keys;
        int notes;
        const char *heading;
        const char *value; // of the first key's line
    } cases[] = {
        {"unknown then severe, same quarter", "1/3/2021,123,MASTITIS,,Y,\n1/3/2021,123,MASTITIS,3,Y,\n",
         {"000123|01/03/2021|MASTITIS|0|3"}, 1, "SEVERITY", "3"},
        {"unknown then severe, another quarter", "1/3/2021,123,MASTITIS,,Y,\n1/3/2021,123,MASTITIS,3,,Y\n",
         {"000123|01/03/2021|MASTITIS|0|0", "000123|01/03/2021|MASTITIS|0|3"}, 0, "SEVERITY", "0"},
        {"severe then unknown joins it", "1/3/2021,5,MASTITIS,3,Y,Y\n1/3/2021,5,MASTITIS,,Y,\n",
         {"000005|01/03/2021|MASTITIS|0|3"}, 1, "FRRIGHT", "1"},
        {"two calvings stay apart, the second noted", "1/3/2021,5,CALVED,,,\n1/3/2021,5,CALVED,,,\n",
         {"000005|01/03/2021|CALVED|0", "000005|01/03/2021|CALVED|1"}, 1, "EVENT", "CALVED"},
        {"higher condition score wins", "1/3/2021,5,CONDITION SCORE,,,,2.5\n1/3/2021,5,CONDITION SCORE,,,,3\n",
         {"000005|01/03/2021|CONDITION SCORE"}, 1, "SCORE", "3"},
        {"first higher score stays", "1/3/2021,5,CONDITION SCORE,,,,3\n1/3/2021,5,CONDITION SCORE,,,,2.5\n",
         {"000005|01/03/2021|CONDITION SCORE"}, 1, "SCORE", "3"},
        {"comments joined", "1/3/2021,5,HEAT,,,,,lame\n1/3/2021,5,HEAT,,,,,Lame\n", {"000005|01/03/2021|HEAT"}, 1,
         "COMMENT", " lame Lame "},
        {"same comment once", "1/3/2021,5,HEAT,,,,,lame\n1/3/2021,5,HEAT,,,,,lame\n", {"000005|01/03/2021|HEAT"}, 1,
         "COMMENT", " lame "},
    };
    for (const auto &t : cases) {
        const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,EVENT,SEVERITY,FRLEFT,FRRIGHT,SCORE,COMMENT\n") +
                                     QLatin1String(t.lines));
        EXPECT_EQ(keysOf(c), t.keys) << t.name;
        EXPECT_EQ(c.out.amalgamated.size(), t.notes) << t.name;
        EXPECT_EQ(cellOf(c, t.keys.first(), t.heading), QLatin1String(t.value)) << t.name;
    }
}

// Twins: two birth lines of one dam and day both stay, and the second is noted as folded into the
// first (the summary and the log count it), saying that no calf is stored; other days and dams
// are not.
TEST(EventsCsvReader, TwinBirthLinesStayAndAreNoted)
{
    const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,EVENT,CALFEARTAG,CALFSEX\n"
                                                "1/3/2021,5,CALVED,UK901,F\n1/3/2021,5,CALVED,UK902,M\n"
                                                "2/3/2021,5,CALVED,UK903,F\n1/3/2021,6,CALVED,UK904,F\n"
                                                "1/3/2021,5,LAMBED,L1,F\n"));
    EXPECT_EQ(c.out.lines.count(), 5);
    ASSERT_EQ(c.out.amalgamated.size(), 1);
    const QString note = c.out.amalgamated.front();
    EXPECT_TRUE(note.contains(QLatin1String("UK902"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QLatin1String(" amalgamated into "))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(QLatin1String("UK901") + note.section(QLatin1String("UK901"), 1))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(QLatin1String("(twins: one calving; no calf is stored)"))) << note.toStdString();
}

TEST(EventsCsvReader, ReFiledLineMovesToTheEnd)
{
    const Cleaning c = cleanText(QStringLiteral("DATE,LINENO,EVENT,SEVERITY,FRLEFT\n1/3/2021,1,MASTITIS,,1\n"
                                                "1/3/2021,2,HEAT,,\n1/3/2021,1,MASTITIS,2,1\n"));
    EXPECT_EQ(keysOf(c), (QStringList{QStringLiteral("000002|01/03/2021|HEAT"),
                                      QStringLiteral("000001|01/03/2021|MASTITIS|0|2")}));
    ASSERT_EQ(c.out.amalgamated.size(), 1);
    EXPECT_TRUE(c.out.amalgamated[0].contains(QLatin1String(" amalgamated into "))) << c.out.amalgamated[0].toStdString();
}

TEST(EventsCsvReader, LineText)
{
    EventHeadings headings;
    int position = 0;
    for (const char *heading : {"DATE", "LINENO", "EVENT", "SUB-CLINICAL", "SEVERITY", "LESION", "FRLEFT", "FRRIGHT",
                                "COMMENT", "USERCODE"})
        headings.add(QLatin1String(heading), position++);
    const EventCodes severities = {{QStringLiteral("2"), QStringLiteral("Moderate ")}};
    const QString text = FormatEventLineText(
        QStringLiteral("01/03/2021,123456789,MASTITIS,0,2,9,1,0, sore ,XYZ").split(QLatin1Char(',')), headings, severities, {});
    EXPECT_EQ(text, QStringLiteral("01/03/2021,12345678,MASTITIS            ,CLINICAL,Moderate,XYZ                 ,FL,  ,,,"
                                   " sore               "));
    // Missing fields count as empty; an unreadable flag gives an empty column.
    EXPECT_EQ(FormatEventLineText({QStringLiteral("1/3/2021"), QString(), QString(), QStringLiteral("Y")}, headings, {}, {}),
              QStringLiteral("1/3/2021,        ,                    ,,       ,                    ,,,,,                    "));
}

TEST(EventsCsvReader, OffspringSex)
{
    const auto valid = [](const QString &, const QString &sex) { return sex == QLatin1String("S"); };
    const struct {
        const char *sex, *enterprise, *expected;
    } cases[] = {{"0", "B1", "B"}, {"4", "S1", "L"}, {"2", "B1", "X"}, {"7", "B1", "H"}, {"-1", "B1", "H"},
                 {"3", "S1", "M"}, {" m ", "S1", "M"}, {"x", "B1", "x"}, {"S", "B1", "S"}, {"Q", "B1", "H"},
                 {"F", "S1", "L"}, {"0", "P1", ""},   {"2", "P1", "X"}, {"q", "P1", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ConvertOffspringSex(QLatin1String(c.sex), QLatin1String(c.enterprise), valid), QLatin1String(c.expected))
            << c.sex << " " << c.enterprise;
}

namespace {

using Herd = readerfixtures::EventsRead;

struct Read {
    ReaderRejects rejects;
    bool births = false;
};

Read readText(const QString &text, const EventsTarget &target)
{
    Cleaning c = cleanText(text);
    Read r;
    r.rejects = c.out.rejects;
    // Every line is the header, blank, read, rejected or amalgamated into another.
    EventsTarget accounted = target;
    accounted.account = &c.account;
    r.births = EventsCsvReader::read(c.out, c.headings, accounted, r.rejects);
    EXPECT_EQ(c.account.firstUnaccounted(), std::nullopt);
    EXPECT_FALSE(c.account.markedOutside());
    return r;
}

} // namespace

TEST(EventsCsvReader, EventLinesBecomeAnimalsWithOneEventEach)
{
    Herd herd;
    const Read r = readText(
                            QStringLiteral("DATE,LINENO,EVENT,SUB-CLINICAL,SEVERITY,FRLEFT,BKRIGHT,DAYS,QTY,LESION,COMMENT\n"
                                           "1/3/2021,123,MASTITIS,1,3,1,1,0,,,\n"
                                           "2/3/2021,123,LAME,,,,,,,3,\n"
                                           "3/3/2021,A12,DOSE,,,,,5,0,,\n"
                                           "3/3/2021,7,PD,,,,,,,,\n"
                                           "3/3/2021,8,HOOF TRIM,,,,,,,,\n"
                                           "3/3/2021,9,MASTITIS,,,,,99999999999,,,\n"
                                           "4/3/2021,10,MASTITIS,0,5,2,-1,,,,\n"
                                           "4/3/2021,11,MASTITIS,-1,12,0,1,,,,\n"),
                            herd.target());
    veyanimals::CAnimals &animals = herd.imported;
    const std::vector<QString> keys = animals.Keys();
    EXPECT_EQ(QStringList(keys.begin(), keys.end()),
              (QStringList{QStringLiteral("000123ID1"), QStringLiteral("000123ID2"), QStringLiteral("000A12ID1"),
                           QStringLiteral("000007ID1"), QStringLiteral("000010ID1"), QStringLiteral("000011ID1")}));
    const veyanimals::CLivestock &first = animals.Item(QStringLiteral("000123ID1"));
    EXPECT_EQ(first.EarTag(), QStringLiteral("EVENTSMERGE42"));
    EXPECT_EQ(first.MgtCode, QStringLiteral("000123"));
    EXPECT_EQ(first.MROID, 123);
    EXPECT_EQ(animals.Item(QStringLiteral("000123ID2")).EarTag(), QStringLiteral("EVENTSMERGE43"));
    EXPECT_EQ(animals.Item(QStringLiteral("000A12ID1")).MROID, 0);
    ASSERT_EQ(first.Usages.Usages.count(), 1);
    const veyanimals::CUsage &mastitis = *first.Usages.Usages.begin();
    EXPECT_EQ(mastitis.UseDSID, 10);
    EXPECT_EQ(mastitis.UseAddInfo1, 1);
    EXPECT_EQ(mastitis.UseDSLoc, 0); // sub-clinical: no severity
    EXPECT_EQ(mastitis.UseQuarterFL, 1);
    EXPECT_EQ(mastitis.UseQuarterBR, 1);
    EXPECT_EQ(mastitis.UseQuarterBL, 0);
    EXPECT_EQ(mastitis.UseDays, 1);
    EXPECT_EQ((*animals.Item(QStringLiteral("000123ID2")).Usages.Usages.begin()).UseDSLoc, 3);
    const veyanimals::CUsage &dose = *animals.Item(QStringLiteral("000A12ID1")).Usages.Usages.begin();
    EXPECT_EQ(dose.UseQtyPerDay, 1); // the item records a quantity: 0 becomes 1
    EXPECT_EQ(dose.UseDays, 5);
    // A PD of a file without RESULT column passes with 0 days; HOOF TRIM is no item; 99999999999
    // days do not fit.
    EXPECT_EQ((*animals.Item(QStringLiteral("000007ID1")).Usages.Usages.begin()).UseDays, 0);
    ASSERT_EQ(r.rejects.size(), 2u);
    EXPECT_EQ(r.rejects[0].lineNumber, 6);
    EXPECT_EQ(r.rejects[1].lineNumber, 7);
    EXPECT_FALSE(r.births);
    // A severity of 5 is a clinical case of severity not stated; a flag of 2 or -1 a quarter
    // affected; a sub-clinical flag of -1 a sub-clinical case, whatever its severity.
    const struct {
        const char *animal;
        std::int32_t subClinical, severity;
        std::int16_t frontLeft, backRight;
    } stored[] = {{"000010ID1", 0, 0, 1, 1}, {"000011ID1", 1, 0, 0, 1}};
    for (const auto &s : stored) {
        const veyanimals::CUsage &usage = *animals.Item(QLatin1String(s.animal)).Usages.Usages.begin();
        EXPECT_EQ(usage.UseAddInfo1, s.subClinical) << s.animal;
        EXPECT_EQ(usage.UseDSLoc, s.severity) << s.animal;
        EXPECT_EQ(usage.UseQuarterFL, s.frontLeft) << s.animal;
        EXPECT_EQ(usage.UseQuarterBR, s.backRight) << s.animal;
    }
}

TEST(EventsCsvReader, LameUserCodeAndScores)
{
    Herd herd;
    readText(
             QStringLiteral("DATE,LINENO,EVENT,LESION,COMMENT,SCORE\n1/3/2021,1,LAME,XYZ,left hind,\n"
                            "1/3/2021,2,LAME,XYZ,,\n1/3/2021,3,CONDITION SCORE,,,2.5\n"),
             herd.target());
    EXPECT_EQ((*herd.imported.Item(QStringLiteral("000001ID1")).Usages.Usages.begin()).UseDesc, QStringLiteral("XYZ: left hind"));
    EXPECT_EQ((*herd.imported.Item(QStringLiteral("000002ID1")).Usages.Usages.begin()).UseDesc, QStringLiteral("XYZ:"));
    EXPECT_EQ((*herd.imported.Item(QStringLiteral("000003ID1")).Usages.Usages.begin()).UseQtyPerDay, 2.5);
}

TEST(EventsCsvReader, Births)
{
    Herd herd;
    const Read r = readText(
        QStringLiteral("DATE,LINENO,EVENT,CALFEARTAG,CALFSEX,CALFWEIGHT,EWEEID,LAMBLINENO\n"
                       "1/3/2021,5,CALVED,UK999,0,42.5,,\n"
                       "1/3/2021,5,CALVED,UK123,1,,,\n"   // already in the herd: no calf
                       "1/3/2021,6,CALVED,,,,,\n"         // no calf named
                       "2/3/2021,42,LAMBED,,,,,L1\n"
                       "2/3/2021,43,LAMBED,,,,123456789,L2\n"),
        herd.target());
    EXPECT_TRUE(r.births);
    EXPECT_TRUE(herd.imported.Exists(QStringLiteral("000005ID2"))); // the second calving's own animal
    const veyanimals::CLivestock &calf = herd.imported.Item(QStringLiteral("UK999"));
    EXPECT_EQ(calf.Sex, QStringLiteral("B"));
    EXPECT_EQ(calf.LSIDNo, -1);
    EXPECT_EQ(calf.Movements.Movements.count(), 1);
    EXPECT_EQ((*calf.Usages.Usages.begin()).UseQtyPerDay, 42.5);
    EXPECT_FALSE(herd.imported.Exists(QStringLiteral("UK123")));
    veyanimals::CLivestock &lamb = herd.imported.Item(QStringLiteral("L1"));
    EXPECT_EQ(lamb.GeneticDam().EarTag(), QStringLiteral("MGT000042"));
    EXPECT_EQ(lamb.SurrogateDam().LSDeleteInd, QStringLiteral("L"));
    EXPECT_EQ((*lamb.Usages.Usages.begin()).UseQtyPerDay, 3);
    EXPECT_EQ(herd.imported.Item(QStringLiteral("L2")).GeneticDam().EarTag(), QStringLiteral("EID56789"));
}

// A CALVED line's calving is held to the least age and the least interval, against the cow's
// birth and calvings in the herd and the file's earlier lines; twins (one day) stay possible.
TEST(EventsCsvReader, CalvingsThatCannotBeAreRejected)
{
    const QString head = QStringLiteral("DATE,LINENO,EVENT,CALFEARTAG,CALFSEX\n");
    const struct {
        const char *lines;
        std::vector<std::pair<std::int32_t, const char *>> rejects;
    } cases[] = {
        {"1/3/2021,5,CALVED,UK901,F\n", {}},                        // 365 days old
        {"28/2/2021,5,CALVED,UK901,F\n",
         {{2, "the animal is 364 days old at this calving; no animal calves younger than 365 days"}}},
        {"17/9/2021,5,CALVED,UK901,F\n", {}},                       // 200 days after her herd calving
        {"16/9/2021,5,CALVED,UK901,F\n",
         {{2, "this calving is 199 days after the one on 01/03/2021; two calvings are at least 200 days apart"}}},
        {"1/3/2021,5,CALVED,UK901,F\n1/3/2021,5,CALVED,UK902,M\n", {}}, // twins
        {"19/9/2021,5,CALVED,UK901,F\n2/12/2021,5,CALVED,UK902,M\n",
         {{3, "this calving is 74 days after the one on 19/09/2021; two calvings are at least 200 days apart"}}},
        {"1/3/2021,6,CALVED,UK901,F\n2/3/2021,6,CALVED,UK902,F\n", // no herd cow: the file alone
         {{3, "this calving is 1 days after the one on 01/03/2021; two calvings are at least 200 days apart"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        Herd herd;
        veyanimals::CLivestock &cow = herd.existing.Create(QStringLiteral("UK5"), QString(), QStringLiteral("E|UK5"), 1);
        cow.MgtCode = QStringLiteral("5");
        cow.DOB = vb::DateSerial(2020, 3, 1);
        // Her calving in the herd, on the day of the first case's: the same day is no second calving.
        cow.Calvings.Create(vb::DateSerial(2021, 3, 1), 13, QStringLiteral("B"));
        const Read r = readText(head + QLatin1String(c.lines), herd.target());
        std::vector<std::pair<std::int32_t, QString>> rejects, wanted;
        for (const auto &reject : r.rejects)
            rejects.emplace_back(reject.lineNumber, reject.reason);
        for (const auto &[line, reason] : c.rejects)
            wanted.emplace_back(line, QLatin1String(reason));
        EXPECT_EQ(rejects, wanted);
    }
}

TEST(EventsCsvReader, GrazingPolicies)
{
    const QString text = QStringLiteral("DATE,LINENO,EVENT,NODAYSGRAZED,AVRNOCOWSGRAZED,AVRNOCOWSINMILK\n"
                                        "30/4/2024,,GRAZING POLICY,31,10,50\n"
                                        "29/2/2024,,GRAZING POLICY,29,40,50\n"
                                        "31/5/2024,,GRAZING POLICY,20,60,50\n");
    Herd dairy;
    const Read r = readText(text, dairy.target());
    EXPECT_EQ(dairy.grazing.count(), 1);
    EXPECT_EQ((*dairy.grazing.begin()).LSIDType, QStringLiteral("B1"));
    EXPECT_EQ(r.rejects.size(), 2u);
    EXPECT_EQ(dairy.imported.count(), 0);

    Herd beef;
    const Read refused = readText(text, beef.target(false));
    ASSERT_EQ(refused.rejects.size(), 3u);
    EXPECT_TRUE(refused.rejects[0].text.endsWith(
        QLatin1String(" # Grazing Policy records can only be created for Bovine, Dairy Enterprises.")));
}

// Each value the reading keeps as a number, and each cell as a text, at the edges of what it can
// mean: the line is refused with its reason, or the value is stored exactly.
TEST(EventsCsvReader, EachValueHeldToItsRange)
{
    const QString longest(255, QLatin1Char('x')), tooLong(256, QLatin1Char('x'));
    const struct {
        QString line;  // below "DATE,LINENO,EVENT,SCORE,CALFEARTAG,CALFWEIGHT,COMMENT"
        QString reason; // empty: read
        double stored;  // the event's quantity (the score, or the calf's weight)
    } cases[] = {
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,10,,,"), {}, 10},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,0,,,"), {}, 0},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,10.01,,,"), QStringLiteral("SCORE is not a number from 0 to 10"), 0},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,-1,,,"), QStringLiteral("SCORE is not a number from 0 to 10"), 0},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,1e300,,,"), QStringLiteral("SCORE is not a number from 0 to 10"), 0},
        {QStringLiteral("1/3/2021,1,CALVED,,UK9,3000,"), {}, 3000},
        {QStringLiteral("1/3/2021,1,CALVED,,UK9,42.25,"), {}, 42.25},
        {QStringLiteral("1/3/2021,1,CALVED,,UK9,3000.5,"), QStringLiteral("CALFWEIGHT is not a number from 0 to 3000"), 0},
        {QStringLiteral("1/3/2021,1,CALVED,,UK9,-1,"), QStringLiteral("CALFWEIGHT is not a number from 0 to 3000"), 0},
        {QStringLiteral("1/3/2021,1,CALVED,,UK9,1e300,"), QStringLiteral("CALFWEIGHT is not a number from 0 to 3000"), 0},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,3,,,") + longest, {}, 3},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,3,,,") + tooLong,
         QStringLiteral("the value of column 7 is longer than 255 characters"), 0},
        {QStringLiteral("1/3/2021,1,CONDITION SCORE,3,,,") + QString(20000, QLatin1Char(',')),
         QStringLiteral("the line is longer than 16384 characters"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(60).toStdString());
        Herd herd;
        const Read r = readText(QStringLiteral("DATE,LINENO,EVENT,SCORE,CALFEARTAG,CALFWEIGHT,COMMENT\n") + c.line + QLatin1Char('\n'),
                                herd.target());
        if (!c.reason.isEmpty()) {
            ASSERT_EQ(r.rejects.size(), 1u);
            EXPECT_EQ(r.rejects[0].reason, c.reason);
            EXPECT_EQ(r.rejects[0].lineNumber, 2);
            EXPECT_LE(r.rejects[0].text.size(), 16384);
            EXPECT_EQ(herd.imported.count(), 0) << "a refused line leaves nothing behind";
            continue;
        }
        ASSERT_TRUE(r.rejects.empty()) << r.rejects[0].reason.toStdString();
        const bool calving = c.line.contains(QLatin1String("CALVED"));
        const veyanimals::CLivestock &holder = herd.imported.Item(calving ? QStringLiteral("UK9") : QStringLiteral("000001ID1"));
        EXPECT_EQ((*holder.Usages.Usages.begin()).UseQtyPerDay, c.stored);
    }
}

// A cleaned line keeps no blank cells after its last given one; a refused line is still reported
// with every column of the file.
TEST(EventsCsvReader, ARefusedLineIsReportedWithEveryColumn)
{
    Herd herd;
    const Read r = readText(QStringLiteral("DATE,LINENO,EVENT,SCORE,CALFEARTAG,CALFWEIGHT,COMMENT\n"
                                           "1/3/2021,1,CONDITION SCORE,10.01,,,\n"),
                            herd.target());
    ASSERT_EQ(r.rejects.size(), 1u);
    EXPECT_EQ(r.rejects[0].text, QStringLiteral("1/3/2021,1,CONDITION SCORE,10.01,,,,"));
}

} // namespace events_csv_reader_tests
