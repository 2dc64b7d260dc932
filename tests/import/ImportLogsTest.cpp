// The logs the import writes itself at the end of a run: the employee-hours log of mode 1006 and
// the mobile import log of modes 28 to 33, with their shared folder and naming rules.
#include "ImportLogFixture.h"

#include "import/CImportFile.h"
#include "import/ImportLogFiles.h"
#include "import/MobileImportLog.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using import::MobileRecord;
using import::RejectedEvent;
using import::RejectedEvents;

class ImportLogsTest : public ImportLogFixture {
protected:
    // An importer of the mode whose log folder is not there yet.
    std::unique_ptr<import::CImportFile> importerOf(std::int32_t mode)
    {
        auto importer = std::make_unique<import::CImportFile>();
        importer->Init(mode);
        // This folder is never created, so the property tells what a writer did: it changes to the
        // default folder once a log is written and stays "missing" when there is nothing to
        // report.
        importer->ErrorLogDirectory = program.path(QStringLiteral("missing"));
        return importer;
    }

    // Reads the raw bytes, so that line ends are checked as CR LF on every platform. The last line
    // must be ended too: "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is dropped,
    // while a blank line closing the log stays in the list. A file that can't be opened is
    // reported and gives an empty list, as a fatal assertion can't be used in a function that
    // returns a value.
    static QStringList linesOf(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray content = file.readAll();
        EXPECT_TRUE(content.endsWith("\r\n"));
        QStringList lines = QString::fromLatin1(content).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
};

// A record array entry: each record is its code, its file line and its texts.
RejectedEvent records(std::initializer_list<std::initializer_list<vb::Variant>> rows)
{
    // The result converts to a RejectedEvent holding a record array, which the log writers treat
    // differently from a text or a list of messages. A row may stop after its line number, as
    // {"R", 4} does, and no rows at all give an empty array.
    std::vector<MobileRecord> result;
    for (const auto &row : rows)
        result.emplace_back(row);
    return result;
}

TEST_F(ImportLogsTest, EmployeeHoursLogExample)
{
    RejectedEvents events;
    events.add(-1, QStringLiteral("12 hours read"));
    events.add(0, QStringLiteral("2 employees not found"));
    events.add(12, QStringList{QStringLiteral("Unknown employee 77"), QStringLiteral("Hours above 24")});
    auto importer = importerOf(1006);
    import::WriteEmployeeHoursLog(*importer, &events);

    const QString folder = program.path(QStringLiteral("Import/Payroll"));
    // The name is built from the data set, the kind of log and the fixture's time to the minute:
    // 05/03/2024 14:07:33 gives 202403051407, the seconds being left out.
    const QString path = folder + QStringLiteral("/Live1__EmployeeHoursImport_202403051407.LOG");
    EXPECT_EQ(importer->ErrorLogDirectory, folder);
    EXPECT_EQ(importer->ErrorLogFileName(), QStringLiteral("Live1__EmployeeHoursImport_202403051407"));
    EXPECT_EQ(linesOf(path), (QStringList{"Log file for import of Employee Hours to Live1 on 05/03/2024 @ 14:07", "",
                                          "12 hours read", "", "2 employees not found", "", "Line 12",
                                          "    Unknown employee 77", "    Hours above 24"}));
    // With messages not suppressed, the finished log is handed to the viewer once and no note of
    // it is left with the importer.
    EXPECT_EQ(viewer->opened(), QStringList{path});
    EXPECT_TRUE(importer->SuppressedMessages.isEmpty());
}

TEST_F(ImportLogsTest, LogFolderAndNameRules)
{
    const QString existing = program.path(QStringLiteral("Logs here"));
    // Neighbours the writer must leave alone: logs with the extension in either case, a file of
    // another type, and a directory whose name ends like a log's.
    program.write(QStringLiteral("Logs here/old1.LOG"), "old");
    program.write(QStringLiteral("Logs here/old2.log"), "old");
    program.write(QStringLiteral("Logs here/keep.TXT"), "kept");
    QDir().mkpath(existing + QStringLiteral("/sub.LOG"));

    RejectedEvents events;
    events.add(3, QStringList{QStringLiteral("Bad date")});

    // An existing folder is kept with its other logs; a caller's name is used as it stands and
    // replaces only its own file.
    program.write(QStringLiteral("Logs here/payroll_march.LOG"), "older run");
    auto importer = importerOf(1006);
    importer->ErrorLogDirectory = existing;
    // The slash becomes "_" in the file's name, giving Payroll_March.LOG. The older
    // payroll_march.LOG differs only in case and still has to go, so the listing below holds one
    // such file, under the new spelling.
    importer->setErrorLogFileName(QStringLiteral("Payroll/March"));
    import::WriteEmployeeHoursLog(*importer, &events);
    EXPECT_EQ(importer->ErrorLogDirectory, existing);
    // Sorting by QDir::Name heeds case, so the capital P comes before the small letters; the
    // expected list relies on that order.
    EXPECT_EQ(QDir(existing).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Payroll_March.LOG"), QStringLiteral("keep.TXT"), QStringLiteral("old1.LOG"),
                           QStringLiteral("old2.log")}));
    EXPECT_TRUE(QFileInfo(existing + QStringLiteral("/sub.LOG")).isDir());

    // A built name clears the earlier logs of its kind and dataset only.
    const QString payroll = program.path(QStringLiteral("Import/Payroll"));
    // Of these three only the first shares both data set and kind with the new log, so it alone is
    // cleared. The second differs in data set, the third in kind.
    program.write(QStringLiteral("Import/Payroll/Live1__EmployeeHoursImport_202402011200.LOG"), "earlier");
    program.write(QStringLiteral("Import/Payroll/Live2__EmployeeHoursImport_202402011200.LOG"), "other dataset");
    program.write(QStringLiteral("Import/Payroll/UsageImportError.LOG"), "other kind");
    auto again = importerOf(1006);
    // An empty folder leads to the same default, Import/Payroll, as the missing one in the test
    // above.
    again->ErrorLogDirectory.clear();
    import::WriteEmployeeHoursLog(*again, &events);
    EXPECT_EQ(QDir(payroll).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Live1__EmployeeHoursImport_202403051407.LOG"),
                           QStringLiteral("Live2__EmployeeHoursImport_202402011200.LOG"),
                           QStringLiteral("UsageImportError.LOG")}));

    // A built name turns the dataset name's separators into "_"; an empty folder gets the default.
    programObjects->g->g_strCurrentDataSetName = QStringLiteral("Farm/North\\Live");
    // Here both kinds of slash sit in the data set's name. Left in, they could be taken for
    // folders in the log's path, so "Farm/North\Live" has to come out as "Farm_North_Live".
    auto built = importerOf(1006);
    built->ErrorLogDirectory.clear();
    import::WriteEmployeeHoursLog(*built, &events);
    EXPECT_EQ(built->ErrorLogFileName(), QStringLiteral("Farm_North_Live__EmployeeHoursImport_202403051407"));
    // ImportLogPath works from the folder and name the writer has stored in the importer, so it
    // gives the right path only after the log is written.
    EXPECT_TRUE(QFile::exists(import::ImportLogPath(*built)));
    EXPECT_EQ(built->ErrorLogDirectory, program.path(QStringLiteral("Import/Payroll")));
}

TEST_F(ImportLogsTest, NothingToReportWritesNothing)
{
    const RejectedEvents empty;
    // A null pointer and an empty collection must behave alike. The cast gives both elements of
    // the braced list one type, without which the loop would not compile.
    for (const RejectedEvents *events : {static_cast<const RejectedEvents *>(nullptr), &empty}) {
        for (const std::int32_t mode : {1006, 28, 32}) {
            auto importer = importerOf(mode);
            if (mode == 1006)
                import::WriteEmployeeHoursLog(*importer, events);
            else
                import::WriteMobileImportLog(*importer, events);
            // The writer has to return before it settles on a folder or a name, so the importer
            // keeps the values it came with.
            EXPECT_EQ(importer->ErrorLogDirectory, program.path(QStringLiteral("missing"))) << mode;
            EXPECT_TRUE(importer->ErrorLogFileName().isEmpty()) << mode;
        }
    }
    // Not even the default folder's parent may be created when there is nothing to write.
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("Import"))));
    EXPECT_TRUE(viewer->opened().isEmpty());
}

TEST_F(ImportLogsTest, SuppressedEmployeeHoursLogIsNotedNotShown)
{
    RejectedEvents events;
    events.add(4, QStringList{});           // a line without messages writes nothing
    events.add(0, QStringLiteral("Done"));
    auto importer = importerOf(1006);
    importer->SuppressMessages = true;
    // An earlier note is already there to show that the new one is added after a "|" and does not
    // replace it.
    importer->SuppressedMessages = QStringLiteral("EARLIER NOTE");
    import::WriteEmployeeHoursLog(*importer, &events);

    const QString path = import::ImportLogPath(*importer);
    EXPECT_EQ(importer->SuppressedMessages, QStringLiteral("EARLIER NOTE|Error Log created: '") + path + "'");
    EXPECT_TRUE(viewer->opened().isEmpty());
    EXPECT_EQ(linesOf(path), (QStringList{"Log file for import of Employee Hours to Live1 on 05/03/2024 @ 14:07", "",
                                          "", "Done"}));
}

TEST_F(ImportLogsTest, MobileLogNamesAndHeaders)
{
    // The letters after the data set's name differ for each mode, while the header is the same for
    // all but the Zarvo case. That header has two spaces before "to", which belong to the expected
    // text.
    const struct {
        std::int32_t mode;
        std::int32_t zarvo;
        const char *name;
        const char *header;
    } cases[] = {
        {28, 0, "Live1_BM_MobileImport_202403051407", "Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07"},
        {29, 0, "Live1_SM_MobileImport_202403051407", "Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07"},
        {30, 1, "Live1_FM_MobileImport_202403051407",
         "Log file for import from Mobile Zarvo  to Live1 on 05/03/2024 @ 14:07"},
        {31, 0, "Live1_CD_MobileImport_202403051407", "Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07"},
        {32, 0, "Live1_PR_MobileImport_202403051407", "Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07"},
        {33, 0, "Live1_W_MobileImport_202403051407", "Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07"},
    };
    for (const auto &c : cases) {
        // Set anew for each case, since the program objects last for the whole test and the 1 of
        // mode 30 would otherwise reach the headers of modes 31 to 33.
        programObjects->g->conZarvo = c.zarvo;
        RejectedEvents events;
        // Each mode gets an entry that is not empty, as an empty collection would write no log.
        // For modes 28 to 30 it is a record with a code that no section reports; the later modes
        // get a text under a fixed key.
        if (c.mode <= 30)
            events.add(QStringLiteral("COW 1"), records({{"X", 3, "not reported"}}));
        else
            events.add(QStringLiteral("INVALID LINE"), QString());
        auto importer = importerOf(c.mode);
        importer->SuppressMessages = false;
        import::WriteMobileImportLog(*importer, &events);
        EXPECT_EQ(importer->ErrorLogDirectory, program.path(QStringLiteral("Import/Mobile"))) << c.mode;
        EXPECT_EQ(importer->ErrorLogFileName(), QString::fromLatin1(c.name)) << c.mode;
        const QStringList lines = linesOf(import::ImportLogPath(*importer));
        ASSERT_GE(lines.size(), 2) << c.mode;
        EXPECT_EQ(lines.mid(0, 2), (QStringList{QString::fromLatin1(c.header), ""})) << c.mode;
        if (c.mode <= 30 || c.mode == 32) {
            EXPECT_EQ(lines.size(), 2) << c.mode; // only codes outside the table; the fixed key left out
        }
    }
    // Although messages were not suppressed, none of the six mobile logs was opened in the viewer,
    // unlike the employee-hours log.
    EXPECT_TRUE(viewer->opened().isEmpty());
}

TEST_F(ImportLogsTest, MobileLogFirstLinesExample)
{
    // New and amended records are only counted, over all animals together; their texts do not
    // reach the log. Two "N" records give the plural "Events/Actions" and the single "A" record
    // gives the singular.
    RejectedEvents events;
    events.add(QStringLiteral("UK123456700001                UK1"),
               records({{"N", 2, "Calving"}, {"N", 3, "Service"}}));
    events.add(QStringLiteral("UK123456700002                UK2"), records({{"A", 5, "Weight"}}));
    auto importer = importerOf(28);
    importer->SuppressedMessages = QStringLiteral("NOTE");
    import::WriteMobileImportLog(*importer, &events);
    EXPECT_EQ(linesOf(import::ImportLogPath(*importer)),
              (QStringList{"Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07", "",
                           "2 new Events/Actions processed automatically", "",
                           "1 amended Event/Action processed automatically", ""}));
    // The mobile log adds no note about the file to the importer, so the earlier text stays
    // unchanged.
    EXPECT_EQ(importer->SuppressedMessages, QStringLiteral("NOTE"));
    EXPECT_TRUE(viewer->opened().isEmpty());
}

TEST_F(ImportLogsTest, MobileLogAllSectionsInOrder)
{
    // An animal's key holds the tag padded to 30 characters and then the name. The log takes it
    // apart, trims both and puts the name first: "Daisy", then "UK123456700001".
    const QString cow = QStringLiteral("UK123456700001").leftJustified(30) + QStringLiteral("  Daisy  ");
    const QString other = QStringLiteral("UK123456700002").leftJustified(30) + QStringLiteral("Bluebell");
    RejectedEvents events;
    // The letters after the fixed prefix choose the heading. M1 and M2 both fall under "New
    // Medicine" though other entries lie between them, and E goes under "New Event (Livestock)". Q
    // has no heading, so its text is not listed, but it still counts: four items created, three
    // shown.
    events.add(QStringLiteral("***NEW DEADSTOCK ITEM***M1"), records({{"N", 0, "Penicillin"}}));
    events.add(cow, records({{"C", 4, "Lame", "", "left hind"},
                             {"M", 5, "Dry off"},
                             {"C", 6, "", ""},
                             {"R", 7, "Bad date"},
                             {"D", 8, "Old weight"}}));
    events.add(QStringLiteral("UNKNOWN ANIMAL"), records({{"R", 4}, {"R", 9}, {"R", 15}}));
    events.add(QStringLiteral("***NEW DEADSTOCK ITEM***E"), records({{"", 0, "Foot trim"}}));
    events.add(QStringLiteral("***NEW DEADSTOCK ITEM***Q"), records({{"", 0, "Unlisted kind"}}));
    // Here each record gives its text followed by its line number in brackets, with no animal
    // named.
    events.add(QStringLiteral("INVALID LINE"), records({{"", 11, "Too few fields"}, {"", 12, "Not a date"}}));
    events.add(other, records({{"M", 10, "Scan"}, {"N", 3, "Calving"}}));
    events.add(QStringLiteral("***NEW DEADSTOCK ITEM***M2"), records({{"", 0, "Oxytetracycline"}}));

    auto importer = importerOf(29);
    import::WriteMobileImportLog(*importer, &events);
    // Sections come in a fixed order, whatever the order in which the entries were added: new,
    // deleted, comments, manual additions, deadstock, animals not found, invalid lines, rejected.
    // A section without records is left out with its heading, as the amended one is here. Within a
    // section the animals keep the order they were added in.
    EXPECT_EQ(linesOf(import::ImportLogPath(*importer)),
              (QStringList{"Log file for import from Mobile to Live1 on 05/03/2024 @ 14:07", "",
                           "1 new Event/Action processed automatically", "",
                           "1 deleted Event/Action processed automatically", "",
                           "2 Comment Records (not processed):", "",
                           "   Animal:\tDaisy\tUK123456700001", "",
                           "\t\tLame", "\t\tleft hind", "",
                           "",
                           "2 Records to be Manually Added:", "",
                           "   Animal:\tDaisy\tUK123456700001", "",
                           "\t\tDry off", "",
                           "   Animal:\tBluebell\tUK123456700002", "",
                           "\t\tScan", "",
                           "4 New Deadstock items created", "",
                           "   New Event (Livestock)", "",
                           "\t\tFoot trim", "",
                           "   New Medicine", "",
                           "\t\tPenicillin", "",
                           "\t\tOxytetracycline", "",
                           "1 animal unable to be located in the JVR to PLQ Converter data:", "",
                           "\t\t   Line Numbers: 4, 9, 15", "",
                           "\t\tPlease contact Veyro for assistance", "",
                           "1 Invalid Data line:", "",
                           "\t\tToo few fields (Line 11)", "\t\tNot a date (Line 12)", "",
                           "\t\tPlease contact Veyro for assistance if required", "",
                           "1 Rejected Record (not processed):", "",
                           "   Animal:\tDaisy\tUK123456700001", "",
                           "\t\tBad date", ""}));
}

TEST_F(ImportLogsTest, MobileFieldLogSaysField)
{
    RejectedEvents events;
    // In mode 30 the start of the key is the field's name, padded with spaces; the text after the
    // padding does not appear in the log.
    events.add(QStringLiteral("Long Meadow").leftJustified(40) + QStringLiteral("extra"), records({{"C", 2, "Wet"}}));
    // Both unknown keys count as fields in this mode. The second has no records, so the heading
    // says 2 while the line numbers hold only 6.
    events.add(QStringLiteral("UNKNOWN FIELD"), records({{"", 6}}));
    events.add(QStringLiteral("UNKNOWN ANIMAL"), records({}));
    auto importer = importerOf(30);
    import::WriteMobileImportLog(*importer, &events);
    // The header and the blank line after it are skipped, since another test covers them.
    EXPECT_EQ(linesOf(import::ImportLogPath(*importer)).mid(2),
              (QStringList{"1 Comment Record (not processed):", "", "   Field:\tLong Meadow", "", "\t\tWet", "",
                           "2 fields unable to be located in the JVR to PLQ Converter data:", "",
                           "\t\t   Line Numbers: 6", "", "\t\tPlease contact Veyro for assistance", ""}));
}

TEST_F(ImportLogsTest, GenericMobileBodies)
{
    RejectedEvents messages;
    // Modes 31 and 33 write each text, a space and then the key, as in "Unknown crop 7". A key
    // that begins with a minus sign is left out, be it the number -2 or the text "-note", but the
    // space before it stays at the end of the line.
    messages.add(-2, QStringLiteral("Header skipped"));
    messages.add(7, QStringLiteral("Unknown crop"));
    messages.add(QStringLiteral("-note"), QStringLiteral("Left out key"));
    for (const std::int32_t mode : {31, 33}) {
        auto importer = importerOf(mode);
        import::WriteMobileImportLog(*importer, &messages);
        EXPECT_EQ(linesOf(import::ImportLogPath(*importer)).mid(2),
                  (QStringList{"Header skipped ", "", "Unknown crop 7", "", "Left out key ", ""}))
            << mode;
    }

    RejectedEvents lines;
    lines.add(QStringLiteral("INVALID LINE"), records({{"", 3, "ignored"}}));
    lines.add(-1, QStringLiteral("3 people"));
    lines.add(0, QStringLiteral("Summary"));
    lines.add(QStringLiteral("UNKNOWN ANIMAL"), QString());
    lines.add(9, QStringList{QStringLiteral("No such person")});
    auto importer = importerOf(32);
    import::WriteMobileImportLog(*importer, &lines);
    EXPECT_EQ(linesOf(import::ImportLogPath(*importer)).mid(2),
              (QStringList{"3 people", "", "Summary", "", "Line 9", "    No such person"}));
}

TEST_F(ImportLogsTest, EntryOfTheWrongShapeIsAnError)
{
    RejectedEvents events;
    // A positive key calls for a list of messages. The single text here must raise error 13
    // instead of being written or silently dropped.
    events.add(5, QStringLiteral("a text where the line's messages belong"));
    auto importer = importerOf(1006);
    EXPECT_EQ(testsupport::errorNumberOf([&] { import::WriteEmployeeHoursLog(*importer, &events); }), 13);
}

} // namespace
