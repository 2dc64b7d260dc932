// The program's main road on generated herds: a Load of the herd's milk-recording extract, a
// Merge of its events file (mastitis, lameness, scores, diagnoses, grazing figures and the
// calvings since the last recording) and the Output must give the Output of the herd's own
// dataset, byte for byte; a second Merge of the same file changes nothing.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/GeneratedHerdFiles.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using drivetest::binFolder;

// Each row of the query on the dataset as one line, its columns joined by "|", sorted.
QStringList rowsOf(const QString &path, const QString &sql)
{
    auto db = dao::Database::open(path, dao::Database::OpenMode::ReadOnly);
    QStringList rows;
    for (auto rs = db->openRecordset(sql, dao::RecordsetType::Snapshot); !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << (rs.value(i).isNull() ? QStringLiteral("Null") : rs.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// The events and passport entries of the cows with the tags: animal, date, kind, item (its fixed
// code, or the service sire's name), sub type, description, quantity, days, operator, code,
// sub-clinical flag and quarters.
QStringList eventsOf(const QString &path, const QStringList &tags)
{
    const QStringList all = rowsOf(
        path, QStringLiteral("SELECT LSEarTag, UseDate, UseType, UseDSIDType, "
                             "CASE WHEN UseDSIDType = 'ZI' THEN DSDesc ELSE DSFixed END, UseSubType, UseDesc, "
                             "UseQtyPerDay, UseDays, UseNAID, UseDSLoc, coalesce(UseAddInfo1, 0), coalesce(UseQuarterFL, 0), "
                             "coalesce(UseQuarterFR, 0), coalesce(UseQuarterBL, 0), coalesce(UseQuarterBR, 0) "
                             "FROM (Usage INNER JOIN Livestock ON Usage.UseLSID = Livestock.LSIDNo) "
                             "LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo WHERE UseType IN ('U', 'S')"));
    QStringList events;
    for (const QString &event : all)
        if (tags.contains(event.section(QLatin1Char('|'), 0, 0)))
            events << event;
    return events;
}

// Every row of every table but CONTROL (the Load's own time and the dataset's identifier), each
// table's rows sorted: the whole dataset for a comparison.
QStringList everythingIn(const QString &path)
{
    QStringList tables;
    {
        auto db = dao::Database::open(path, dao::Database::OpenMode::ReadOnly);
        for (auto rs = db->openRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite%' AND name <> 'CONTROL' ORDER BY name"),
                                         dao::RecordsetType::Snapshot);
             !rs.eof(); rs.moveNext())
            tables << rs.value(0).toString();
    }
    QStringList rows;
    for (const QString &table : tables)
        for (const QString &row : rowsOf(path, QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            rows << table + QLatin1Char('|') + row;
    return rows;
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The number of birth records the Merge's closing sentence reports: 0 when it reports none, -1
// without the sentence.
int birthRecordsIn(const QStringList &out)
{
    static const QRegularExpression births(QStringLiteral(" (\\d+) birth records and "));
    for (const QString &line : out) {
        if (!line.startsWith(QStringLiteral("message: Import Event Data: ")))
            continue;
        const QRegularExpressionMatch match = births.match(line);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    return -1;
}

// The service-sire items with their bulls: name, code, stock flags, trading nominal, group, and
// the bull's tag and kind. Not the enterprise letter: a Load withdraws it from an item whose last
// service is older than nine months before the day the Load runs.
QStringList serviceSiresOf(const QString &path)
{
    return rowsOf(path, QStringLiteral("SELECT DSDesc, DSUserRef, DSStkFlag, DSQtyFlag, DSTradNom, DSGroup, LSEarTag, "
                                       "LSDeleteInd FROM Deadstock LEFT JOIN Livestock "
                                       "ON Deadstock.DSAddInfo1 = Livestock.LSIDNo WHERE DSIDType = 'ZI'"));
}

class LoadMergeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    QByteArray output(const QStringList &steps, const QString &date, const QString &name, QStringList *shown = nullptr)
    {
        const QString csv = inputs.path(name);
        QStringList out;
        const int code = drivetest::drive(programFolder.path(),
                                          steps + QStringList{QStringLiteral("--output-date"), date,
                                                              QStringLiteral("--output"), csv},
                                          out);
        EXPECT_EQ(code, 0) << out.join('\n').toStdString();
        // The Merge's own sentence, and its question whether to see the lines it left out or
        // loaded with a note, are the messages a good run shows.
        for (const QString &line : out)
            EXPECT_TRUE(!line.startsWith(QStringLiteral("message:")) ||
                        line.startsWith(QStringLiteral("message: Import Event Data: ")) ||
                        line.endsWith(QStringLiteral(": Do you wish to see the rejected/amalgamated items?")) ||
                        line.contains(QRegularExpression(QStringLiteral(": \\d+ lines? (was|were) loaded with a note\\. "
                                                                        "Do you wish to see (it|them)\\?$"))))
                << line.toStdString();
        if (shown)
            *shown = out;
        QFile file(csv);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes one simulated herd as a dataset, an extract and an events file; answers the extract's
    // lines as written (split at their line feeds).
    QList<QByteArray> writeHerd(const veyanimals::HerdSimulationSettings &settings, const QString &qdf,
                                const QString &extract, const QString &events)
    {
        veyanimals::writeSimulatedDataset(templatePath, qdf, settings);
        {
            auto db = dao::Database::open(qdf);
            veyanimals::writeSimulatedJvrExtract(*db, extract);
            veyanimals::writeSimulatedEventsCsv(*db, events);
        }
        QFile file(extract);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << extract.toStdString();
        return file.readAll().split('\n');
    }

    QString templatePath;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
};

// The herds the Load and Merge are checked on, each a test of its own: all four in one took 88 s
// of a test's 120 under the sanitizers on a busy machine.
struct MergedHerd {
    int cows, years;
    std::uint32_t seed;
    QDate end;
    bool calvesByMerge; // whether its events file holds calvings (those since the last recording)
};
void PrintTo(const MergedHerd &h, std::ostream *os) { *os << h.cows << " cows, " << h.years << " years, seed " << h.seed; }

class MergedHerdTest : public LoadMergeOutputTest, public ::testing::WithParamInterface<MergedHerd> {};

TEST_P(MergedHerdTest, ExtractAndEventsGiveTheDatasetsOutput)
{
    const MergedHerd &h = GetParam();
    const QString stem = QStringLiteral("herd%1").arg(h.seed);
    const QString qdf = inputs.path(stem + QStringLiteral(".QDF"));
    const QString extract = inputs.path(QStringLiteral("JVR%1.EXE").arg(h.seed, 4, 10, QLatin1Char('0')));
    const QString events = inputs.path(stem + QStringLiteral("-events.csv"));
    writeHerd(testsupport::herdSimulation(h.cows, h.years, h.seed, h.end), qdf, extract, events);
    const QString date = h.end.toString(QStringLiteral("dd/MM/yyyy"));
    const QByteArray expected = output({QStringLiteral("--load"), qdf}, date, stem + QStringLiteral("-qdf.csv"));
    const QString loaded = inputs.path(stem + QStringLiteral("-jvr.db"));
    QStringList shown;
    const QByteArray merged = output({QStringLiteral("--load"), extract, QStringLiteral("--merge"), events,
                                      QStringLiteral("--save-dataset"), loaded},
                                     date, stem + QStringLiteral("-jvr.csv"), &shown);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(merged, expected);
    EXPECT_TRUE(shown.filter(QStringLiteral("rejected/amalgamated")).isEmpty()) << shown.join('\n').toStdString();

    // Beyond the Output: every event of the cows the Load took (it leaves out heifers that
    // never calved), services with their sire and the Merge's calvings included, as the
    // herd's dataset holds it; the cows' movements and stays in the herd's group.
    const QStringList cows = rowsOf(loaded, QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSDeleteInd <> 'R'"));
    EXPECT_EQ(eventsOf(loaded, cows), eventsOf(qdf, cows));
    const QString ofCows = QStringLiteral(" WHERE LSEarTag IN ('") + cows.join(QStringLiteral("', '")) +
                           QStringLiteral("')");
    for (const QString &query :
         {QStringLiteral("SELECT LSEarTag, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, SLGDesc "
                         "FROM (GroupMove INNER JOIN Livestock ON GPMLSID = LSIDNo) "
                         "LEFT JOIN StockLocGroup ON GPMGroup = SLGNo"),
          QStringLiteral("SELECT LSEarTag, MoveType, MoveSubType, MoveDate, MoveIDType, MoveDesc, MoveQty "
                         "FROM Movements INNER JOIN Livestock ON MoveLSID = LSIDNo")})
        EXPECT_EQ(rowsOf(loaded, query), rowsOf(qdf, query + ofCows)) << query.toStdString();
    // The calvings since the last recording came by the Merge: each CALVED line is one birth
    // record, its calf (never calved) stays out of the herd as every uncalved animal does.
    const int calvedLines = static_cast<int>(fileText(events).count(QStringLiteral(",CALVED,")));
    EXPECT_EQ(calvedLines > 0, h.calvesByMerge) << calvedLines;
    EXPECT_EQ(birthRecordsIn(shown), calvedLines) << shown.join('\n').toStdString();
    EXPECT_EQ(rowsOf(loaded, QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSEarTag LIKE 'UK8%'")),
              rowsOf(qdf, QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSEarTag LIKE 'UK8%'")));
    const QString grazing = QStringLiteral("SELECT SchDate, SchDesc, SchSys, SchDone, SchSysType, SchAddInfo, SLGType, "
                                           "SLGDesc FROM Schedule LEFT JOIN StockLocGroup ON SchGroup = SLGNo");
    EXPECT_FALSE(rowsOf(qdf, grazing).isEmpty());
    EXPECT_EQ(rowsOf(loaded, grazing), rowsOf(qdf, grazing));
    const QStringList sires = serviceSiresOf(loaded);
    ASSERT_EQ(sires.size(), 1);
    EXPECT_EQ(sires, serviceSiresOf(qdf));

    // The same file merged again changes nothing.
    const QString twice = inputs.path(stem + QStringLiteral("-twice.db"));
    EXPECT_EQ(output({QStringLiteral("--load"), extract, QStringLiteral("--merge"), events, QStringLiteral("--merge"),
                      events, QStringLiteral("--save-dataset"), twice},
                     date, stem + QStringLiteral("-twice.csv")),
              expected);
    EXPECT_EQ(everythingIn(twice), everythingIn(loaded));
}

INSTANTIATE_TEST_SUITE_P(Herds, MergedHerdTest,
                         ::testing::Values(MergedHerd{60, 3, 11, QDate(2024, 3, 31), false},
                                           MergedHerd{150, 5, 7, QDate(2023, 11, 30), true},
                                           MergedHerd{40, 2, 3, QDate(2022, 8, 31), false},
                                           MergedHerd{100, 4, 19, QDate(2024, 5, 31), true}),
                         [](const ::testing::TestParamInfo<MergedHerd> &info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// A system without /proc (a mount namespace with none, where root may make one): the Load names its
// working folder by its path, and a dataset file, a data file and a packed extract each give the
// Output they give with /proc, byte for byte, and say nothing more.
TEST_F(LoadMergeOutputTest, WithoutProcEachLoadGivesTheSameOutput)
{
    const QStringList withoutProc{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                  QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$@\""),
                                  QStringLiteral("sh")};
    if (drivetest::kSanitized) // the sanitizers' runtime reads its options and threads through /proc
        GTEST_SKIP() << "a sanitized program cannot run without /proc";
    {
        QProcess probe;
        probe.start(withoutProc.first(), withoutProc.mid(1) + QStringList{QStringLiteral("true")});
        if (::geteuid() != 0 || !probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespace without /proc can be made here (it needs root)";
    }
    const QString qdf = inputs.path(QStringLiteral("herd5.QDF"));
    const QString data = inputs.path(QStringLiteral("JVR0005.DAT"));
    const QString events = inputs.path(QStringLiteral("herd5-events.csv"));
    writeHerd(testsupport::herdSimulation(50, 3, 5, QDate(2024, 3, 31)), qdf, data, events);
    const QString extract = inputs.path(QStringLiteral("JVR0005.EXE"));
    testsupport::writeZip(extract, {{QStringLiteral("JVR0005.DAT"), data}});
    const struct {
        const char *name;
        QStringList steps;
    } cases[] = {
        {"a dataset file", {QStringLiteral("--load"), qdf}},
        {"a data file and its events", {QStringLiteral("--load"), data, QStringLiteral("--merge"), events}},
        {"a packed extract and its events", {QStringLiteral("--load"), extract, QStringLiteral("--merge"), events}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QStringList steps = c.steps + QStringList{QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                                                        QStringLiteral("--output")};
        const QString withCsv = inputs.path(QStringLiteral("with%1.csv").arg(n));
        const QString withoutCsv = inputs.path(QStringLiteral("without%1.csv").arg(n));
        QStringList with, without, errors;
        ASSERT_EQ(drivetest::drive(programFolder.path(), steps + QStringList{withCsv}, with), 0) << with.join('\n').toStdString();
        EXPECT_EQ(drivetest::drive(programFolder.path(), steps + QStringList{withoutCsv}, without, &errors, withoutProc), 0)
            << without.join('\n').toStdString() << errors.join('\n').toStdString();
        // Each Load gives its dataset an identifier of its own; the rest is said alike.
        const QRegularExpression identifier(QStringLiteral("^farm: Q[0-9A-F]{11}$"));
        with.removeIf([&identifier](const QString &line) { return identifier.match(line).hasMatch(); });
        without.removeIf([&identifier](const QString &line) { return identifier.match(line).hasMatch(); });
        EXPECT_EQ(without, with);
        EXPECT_FALSE(fileText(withCsv).isEmpty());
        EXPECT_EQ(fileText(withoutCsv), fileText(withCsv));
        EXPECT_FALSE(QFileInfo::exists(programFolder.path(QStringLiteral("Spool"))));
    }
}

// A lesion no list names is kept, as typed, in the event's description, whose column holds 30
// characters: the Merge stores it cut and its log notes the line, which is loaded.
TEST_F(LoadMergeOutputTest, ALesionLongerThanTheDescriptionIsStoredCutAndNoted)
{
    const QString qdf = inputs.path(QStringLiteral("herd17.QDF"));
    const QString extract = inputs.path(QStringLiteral("JVR0017.DAT"));
    const QString events = inputs.path(QStringLiteral("herd17-events.csv"));
    writeHerd(testsupport::herdSimulation(60, 3, 17, QDate(2026, 3, 31)), qdf, extract, events);
    // A cow of the file's last mastitis case, lame on its day.
    QStringList lines = fileText(events).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList lastCase = lines.filter(QStringLiteral(",MASTITIS,")).constLast().split(QLatin1Char(','));
    QStringList lame(19);
    lame[0] = lastCase[0];
    lame[1] = lastCase[1];
    lame[2] = QStringLiteral("LAME");
    lame[9] = QStringLiteral("Sole ulcer left hind outer claw");
    lines << lame.join(QLatin1Char(','));
    const QString edited = inputs.write(QStringLiteral("lame-events.csv"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    const QString saved = inputs.path(QStringLiteral("lame.QDF"));
    QStringList shown;
    output({QStringLiteral("--load"), extract, QStringLiteral("--merge"), edited, QStringLiteral("--save-dataset"), saved},
           QStringLiteral("31/03/2026"), QStringLiteral("lame.csv"), &shown);
    // Nothing was rejected or amalgamated: the question is about the line loaded with a note.
    EXPECT_TRUE(shown.filter(QStringLiteral("rejected/amalgamated")).isEmpty()) << shown.join('\n').toStdString();
    EXPECT_FALSE(shown.filter(QStringLiteral(": 1 line was loaded with a note. Do you wish to see it?")).isEmpty())
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral(" rejected")).filter(QStringLiteral("Import Event Data")).isEmpty())
        << shown.join('\n').toStdString();
    const QString log = fileText(programFolder.path(QStringLiteral("ERROR/UsageImportError.LOG")));
    EXPECT_TRUE(log.contains(QStringLiteral("Lines Loaded With A Note:\r\nLine %1: \"Sole ulcer left hind outer claw:\" - "
                                            "an event's lesion and comment are stored as their first 30 characters: "
                                            "\"Sole ulcer left hind outer cla\"\r\n")
                                 .arg(lines.size())))
        << log.toStdString();
    EXPECT_EQ(rowsOf(saved, QStringLiteral("SELECT UseDesc FROM Usage WHERE UseDesc LIKE 'Sole%'")),
              QStringList{QStringLiteral("Sole ulcer left hind outer cla")});
}

// A cow in milk, never away and with no mastitis event near the day, who leaves and comes back on
// one day: the day she leaves is a day in the herd and she is back that day, so every day of hers
// is a herd day, counted once, and no case of hers has an exit in its cure window. Her figures,
// and so the herd's, are those of the cow who never left: the Output of the extract without her
// two records, from the Load and from the dataset it saved, with the same count of live cows.
TEST_F(LoadMergeOutputTest, ACowWhoLeavesAndComesBackOnOneDayKeepsHerFigures)
{
    const QDate end(2024, 3, 31);
    const QString extract = inputs.path(QStringLiteral("JVR0011.DAT"));
    const QString events = inputs.path(QStringLiteral("herd11-events.csv"));
    const QString qdf = inputs.path(QStringLiteral("herd11.QDF"));
    QList<QByteArray> lines = writeHerd(testsupport::herdSimulation(60, 3, 11, end), qdf, extract, events);
    const QString eventsText = fileText(events);

    // Her line number and the day: a week after a test day of hers in the Output's last year, in
    // a lactation that runs 60 days past it, far from any mastitis event of hers.
    const auto dayOf = [](const QByteArray &line) {
        return QDate::fromString(QString::fromLatin1(line.split(',').value(2).trimmed()), QStringLiteral("dd/MM/yyyy"));
    };
    QHash<QByteArray, QList<QByteArray>> byCow;
    for (const QByteArray &line : std::as_const(lines))
        if (line.size() > 2 && line[1] == ',' && QByteArray("TCDOZ").contains(line[0]))
            byCow[line.split(',').value(1)] << line;
    QByteArray cow;
    QDate day;
    for (auto it = byCow.cbegin(); it != byCow.cend() && cow.isEmpty(); ++it) {
        const QList<QByteArray> &records = it.value();
        if (std::any_of(records.begin(), records.end(), [](const QByteArray &r) { return r[0] == 'O' || r[0] == 'Z'; }))
            continue;
        for (const QByteArray &test : records) {
            const QDate testDay = dayOf(test);
            if (test[0] != 'T' || testDay < end.addYears(-1) || testDay > end.addDays(-90))
                continue;
            const QDate candidate = testDay.addDays(7);
            const bool calvedBefore = std::any_of(records.begin(), records.end(), [&](const QByteArray &r) {
                return r[0] == 'C' && dayOf(r) < testDay.addDays(-30);
            });
            const bool lactationBreaks = std::any_of(records.begin(), records.end(), [&](const QByteArray &r) {
                return (r[0] == 'C' || r[0] == 'D') && dayOf(r) >= testDay.addDays(-30) && dayOf(r) <= candidate.addDays(60);
            });
            bool caseNear = false;
            for (int d = -120; d <= 60 && !caseNear; ++d)
                caseNear = eventsText.contains(candidate.addDays(d).toString(QStringLiteral("dd/MM/yyyy")) +
                                               QLatin1Char(',') + QString::fromLatin1(it.key()) +
                                               QStringLiteral(",MASTITIS"));
            if (calvedBefore && !lactationBreaks && !caseNear) {
                cow = it.key();
                day = candidate;
                break;
            }
        }
    }
    ASSERT_FALSE(cow.isEmpty());

    const QByteArray when = day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    QList<QByteArray> edited = lines;
    const qsizetype endAt = edited.size() - 2; // the end record, before the empty last piece
    ASSERT_TRUE(edited[endAt].startsWith("E,"));
    const int records = edited[endAt].mid(2).trimmed().toInt();
    edited[endAt] = "E," + QByteArray::number(records + 2) + '\r';
    edited.insert(endAt, "I," + cow + ',' + when + ",P\r");
    edited.insert(endAt, "O," + cow + ',' + when + '\r');
    const QString away = inputs.write(QStringLiteral("JVR0012.DAT"), edited.join('\n'));

    const QString date = end.toString(QStringLiteral("dd/MM/yyyy"));
    const auto liveCows = [](const QStringList &out) { return out.filter(QStringLiteral(" live cows in herd")); };
    QStringList shown;
    // Compared as text, so that a difference reads as the lines of the file.
    const auto csv = [&](const QStringList &steps, const QString &name) {
        return QString::fromUtf8(output(steps, date, name, &shown));
    };
    const QString expected = csv({QStringLiteral("--load"), extract, QStringLiteral("--merge"), events},
                                 QStringLiteral("stayed.csv"));
    const QStringList cows = liveCows(shown);
    ASSERT_EQ(cows.size(), 1);
    const QString saved = inputs.path(QStringLiteral("away.QDF"));
    EXPECT_EQ(csv({QStringLiteral("--load"), away, QStringLiteral("--merge"), events, QStringLiteral("--save-dataset"),
                   saved},
                  QStringLiteral("away.csv")),
              expected)
        << cow.constData() << " " << when.constData();
    EXPECT_EQ(liveCows(shown), cows);
    EXPECT_EQ(csv({QStringLiteral("--load"), saved}, QStringLiteral("reopened.csv")), expected);
    EXPECT_EQ(liveCows(shown), cows);
}

namespace returnday {

// A herd of 60 cows over three years to 31/03/2026, as the simulator writes it: the extract's lines
// and the events file's text.
struct Herd {
    QList<QByteArray> lines; // the extract's, each without its line end
    QByteArray events;
};

QByteArray fieldOf(const QByteArray &line, int at) { return line.split(',').value(at).trimmed(); }

QDate dayOf(const QByteArray &line)
{
    return QDate::fromString(QString::fromLatin1(fieldOf(line, 2)), QStringLiteral("dd/MM/yyyy"));
}

// The cow's records (of "TCDSPOIZ"), by her line number.
QList<QByteArray> recordsOf(const Herd &herd, const QByteArray &cow)
{
    QList<QByteArray> records;
    for (const QByteArray &line : herd.lines)
        if (line.size() > 2 && line[1] == ',' && QByteArray("TCDSPOIZ").contains(line[0]) && fieldOf(line, 1) == cow)
            records << line;
    return records;
}

// The cows' line numbers, in the order the extract gives them.
QList<QByteArray> cowsOf(const Herd &herd)
{
    QList<QByteArray> cows;
    for (const QByteArray &line : herd.lines)
        if (line.startsWith("A,"))
            cows << fieldOf(line, 2);
    return cows;
}

bool everAway(const QList<QByteArray> &records)
{
    return std::any_of(records.begin(), records.end(), [](const QByteArray &r) { return r[0] == 'O' || r[0] == 'Z'; });
}

// The extract without the cow's records after the day (none when cow is empty), with the lines
// added before its end record, whose count follows.
QByteArray edited(const Herd &herd, const QList<QByteArray> &added, const QByteArray &cow = {}, const QDate &after = {})
{
    QList<QByteArray> lines;
    int removed = 0;
    for (const QByteArray &line : herd.lines) {
        const bool hers = !cow.isEmpty() && line.size() > 2 && line[1] == ',' &&
                          QByteArray("TCDSPOIZ").contains(line[0]) && fieldOf(line, 1) == cow;
        if (hers && dayOf(line) > after)
            ++removed;
        else if (!line.isEmpty())
            lines << line;
    }
    const int records = fieldOf(lines.takeLast(), 1).toInt() - removed + static_cast<int>(added.size());
    lines << added << "E," + QByteArray::number(records);
    return lines.join("\r\n") + "\r\n";
}

} // namespace returnday

class ReturnDayTest : public LoadMergeOutputTest {
protected:
    void SetUp() override
    {
        LoadMergeOutputTest::SetUp();
        const QString qdf = inputs.path(QStringLiteral("herd17.QDF"));
        const QString extract = inputs.path(QStringLiteral("JVR0017.DAT"));
        const QString events = inputs.path(QStringLiteral("herd17-events.csv"));
        for (QByteArray line : writeHerd(testsupport::herdSimulation(60, 3, 17, end()), qdf, extract, events))
            herd.lines << (line.endsWith('\r') ? line.chopped(1) : line);
        herd.events = fileText(events).toUtf8();
    }

    // The Output to 31/03/2026 of a Load of the extract and a Merge of the events, and then of the
    // dataset that run saved; the Merge's sentence in merged.
    std::pair<QString, QString> outputs(const QByteArray &extract, const QByteArray &events, const QString &name,
                                        QString &merged)
    {
        const QString jvr = inputs.write(name + QStringLiteral(".DAT"), extract);
        const QString csv = inputs.write(name + QStringLiteral("-events.csv"), events);
        const QString saved = inputs.path(name + QStringLiteral(".QDF"));
        const QString date = end().toString(QStringLiteral("dd/MM/yyyy"));
        const QStringList today{QStringLiteral("--today"), QStringLiteral("16/12/2026")};
        QStringList shown;
        const QString loaded = QString::fromUtf8(output(today + QStringList{QStringLiteral("--load"), jvr,
                                                                            QStringLiteral("--merge"), csv,
                                                                            QStringLiteral("--save-dataset"), saved},
                                                        date, name + QStringLiteral("-loaded.csv"), &shown));
        merged = shown.filter(QStringLiteral("message: Import Event Data: ")).join('\n');
        const QString reopened = QString::fromUtf8(
            output(today + QStringList{QStringLiteral("--load"), saved}, date, name + QStringLiteral("-reopened.csv")));
        return {loaded, reopened};
    }

    static QDate end() { return QDate(2026, 3, 31); }
    returnday::Herd herd;
};

// A cow who leaves and comes back on one day and dies later has two stays, the second ended by her
// death: a mastitis case merged for a day after it matches no stay of hers, as for the cow who
// never left, and the figures are that cow's, from the Load and from the dataset it saved.
TEST_F(ReturnDayTest, ACaseAfterTheDeathOfACowBackOnTheDaySheLeftMatchesNoStay)
{
    const QDate away(2025, 7, 15), died(2026, 2, 1), mastitis(2026, 3, 11);
    QByteArray cow;
    for (const QByteArray &candidate : returnday::cowsOf(herd)) {
        const QList<QByteArray> records = returnday::recordsOf(herd, candidate);
        const bool calvedBefore = std::any_of(records.begin(), records.end(), [&](const QByteArray &r) {
            return r[0] == 'C' && returnday::dayOf(r) < away.addDays(-60);
        });
        if (calvedBefore && !returnday::everAway(records)) {
            cow = candidate;
            break;
        }
    }
    ASSERT_FALSE(cow.isEmpty());
    const auto shown = [](const QDate &day) { return day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1(); };
    const QByteArray death = "Z," + cow + ',' + shown(died);
    const QByteArray events = herd.events + shown(mastitis) + ',' + cow + ",MASTITIS,2,0,1,0,0,0,,,,,,,,,,\r\n";

    QString stayedSentence, awaySentence;
    const auto [stayed, stayedReopened] =
        outputs(returnday::edited(herd, {death}, cow, died), events, QStringLiteral("stayed"), stayedSentence);
    ASSERT_FALSE(stayed.isEmpty());
    EXPECT_EQ(stayedReopened, stayed);
    EXPECT_TRUE(stayedSentence.contains(QStringLiteral("rejected"))) << stayedSentence.toStdString();
    const auto [back, backReopened] = outputs(
        returnday::edited(herd, {"O," + cow + ',' + shown(away), "I," + cow + ',' + shown(away) + ",P", death}, cow, died),
        events, QStringLiteral("back"), awaySentence);
    EXPECT_EQ(back, stayed) << cow.constData();
    EXPECT_EQ(backReopened, stayed);
    EXPECT_EQ(awaySentence.section(QLatin1Char(':'), 3), stayedSentence.section(QLatin1Char(':'), 3));
}

// A cow dried off on a day she leaves and comes back keeps her drying off: the figures are those
// of the herd she never left, from the Load and from the dataset it saved.
TEST_F(ReturnDayTest, ACowDriedOffOnTheDaySheLeavesAndComesBackKeepsHerDryingOff)
{
    QByteArray cow;
    QDate driedOff;
    for (const QByteArray &candidate : returnday::cowsOf(herd)) {
        const QList<QByteArray> records = returnday::recordsOf(herd, candidate);
        if (returnday::everAway(records))
            continue;
        for (const QByteArray &record : records) {
            if (record[0] == 'D' && returnday::dayOf(record) > end().addYears(-1) &&
                returnday::dayOf(record) < end().addDays(-90)) {
                cow = candidate;
                driedOff = returnday::dayOf(record);
                break;
            }
        }
        if (!cow.isEmpty())
            break;
    }
    ASSERT_FALSE(cow.isEmpty());
    const QByteArray day = driedOff.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    QString sentence, backSentence;
    const auto [stayed, stayedReopened] = outputs(returnday::edited(herd, {}), herd.events, QStringLiteral("stayed"), sentence);
    ASSERT_FALSE(stayed.isEmpty());
    EXPECT_EQ(stayedReopened, stayed);
    const auto [back, backReopened] = outputs(returnday::edited(herd, {"O," + cow + ',' + day, "I," + cow + ',' + day + ",P"}),
                                              herd.events, QStringLiteral("back"), backSentence);
    EXPECT_EQ(back, stayed) << cow.constData() << " " << day.constData();
    EXPECT_EQ(backReopened, stayed);
}

} // namespace

namespace {

// A test day whose lactose was typed with a decimal comma (4,6 for 4.6), its sample id empty: the
// line is one empty field longer, and its cell count would read as the lactose's fraction. The
// Load rejects it naming the number, so the Output is that of the extract without it, from the
// Load and from the dataset it saved. The extract padded as a spreadsheet saves it again, every
// line to the widest one's width, and with a comma ending every line (after a byte-order mark),
// gives the extract's Output. The cut test day padded with the rest by a re-save, every line to
// its width, is hidden in the padding: the Load takes it as its commas split it and notes it,
// naming the number as typed.
TEST_F(LoadMergeOutputTest, ATestDayCutAtADecimalCommaIsRejectedAndAResaveReadsAsTheExtract)
{
    const QDate end(2024, 3, 31);
    const QString extract = inputs.path(QStringLiteral("JVR0011.DAT"));
    const QString events = inputs.path(QStringLiteral("herd11-events.csv"));
    const QString qdf = inputs.path(QStringLiteral("herd11.QDF"));
    QList<QByteArray> lines = writeHerd(testsupport::herdSimulation(60, 3, 11, end), qdf, extract, events);
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        line = line.trimmed();

    // A test day of the Output's last year with a high cell count and a lactose with a fraction.
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        const QDate day = QDate::fromString(QString::fromLatin1(fields.value(2)), QStringLiteral("dd/MM/yyyy"));
        if (fields.size() == 11 && fields[0] == "T" && day > end.addYears(-1) && fields[8].contains('.') &&
            fields[9].toInt() >= 300)
            at = i;
    }
    ASSERT_GE(at, 0);
    const QList<QByteArray> test = lines[at].split(',');
    const auto joined = [](QList<QByteArray> list) {
        QByteArray text;
        for (const QByteArray &line : list)
            text += line + "\r\n";
        return text;
    };
    const auto withEnd = [&](QList<QByteArray> list, int change) {
        const int records = list.last().mid(2).toInt();
        list.last() = "E," + QByteArray::number(records + change);
        return list;
    };
    QList<QByteArray> without = lines;
    without.removeAt(at);
    QList<QByteArray> cut = lines;
    QList<QByteArray> cutFields = test;
    cutFields[8].replace('.', ',');
    cutFields[10].clear();
    cut[at] = cutFields.join(',');
    // What the cut line reads as where its empty last field is taken for padding.
    QList<QByteArray> shifted = lines;
    QList<QByteArray> shiftedFields = cutFields;
    shiftedFields.removeLast();
    shifted[at] = shiftedFields.join(',');
    QList<QByteArray> padded = lines;
    for (QByteArray &line : padded)
        line += QByteArray(11 - line.count(',') - 1, ',');

    const QString date = end.toString(QStringLiteral("dd/MM/yyyy"));
    const auto csv = [&](const QString &extractFile, const QString &name, QStringList &out,
                         const QStringList &more = {}) {
        const QString path = inputs.path(name);
        EXPECT_EQ(drivetest::drive(programFolder.path(),
                                   QStringList{QStringLiteral("--load"), extractFile, QStringLiteral("--merge"), events} +
                                       more + QStringList{QStringLiteral("--output-date"), date, QStringLiteral("--output"), path},
                                   out),
                  0)
            << out.join('\n').toStdString();
        return fileText(path);
    };
    QStringList out;
    const QString expected = csv(inputs.write(QStringLiteral("JVR0012.DAT"), joined(withEnd(without, -1))),
                                 QStringLiteral("without.csv"), out);
    ASSERT_FALSE(expected.isEmpty());
    // The cut would change the figures.
    EXPECT_NE(csv(inputs.write(QStringLiteral("JVR0013.DAT"), joined(shifted)), QStringLiteral("shifted.csv"), out),
              expected);

    const QString saved = inputs.path(QStringLiteral("cut.QDF"));
    EXPECT_EQ(csv(inputs.write(QStringLiteral("JVR0014.DAT"), joined(cut)), QStringLiteral("cut.csv"), out,
                  {QStringLiteral("--save-dataset"), saved}),
              expected);
    EXPECT_FALSE(out.filter(QStringLiteral("of the JVR file JVR0014.DAT")).filter(QStringLiteral("rejected")).isEmpty())
        << out.join('\n').toStdString();
    const QString log = fileText(programFolder.path(QStringLiteral("ERROR/JVRImportError.LOG")));
    EXPECT_TRUE(log.contains(QString::fromLatin1(cut[at]) + QStringLiteral(" - a T record has 10 fields after its tag; "
                                                                           "this one has 11: ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromLatin1(cutFields[8]) + QStringLiteral(" reads as a number cut at a decimal comma")))
        << log.toStdString();
    QStringList reopened;
    const QString reopenedPath = inputs.path(QStringLiteral("reopened.csv"));
    EXPECT_EQ(drivetest::drive(programFolder.path(),
                               {QStringLiteral("--load"), saved, QStringLiteral("--output-date"), date,
                                QStringLiteral("--output"), reopenedPath},
                               reopened),
              0);
    EXPECT_EQ(fileText(reopenedPath), expected);

    const QString original = csv(extract, QStringLiteral("extract.csv"), out);
    EXPECT_EQ(csv(inputs.write(QStringLiteral("JVR0015.DAT"), joined(padded)), QStringLiteral("padded.csv"), out), original);
    QList<QByteArray> ended = lines;
    for (QByteArray &line : ended)
        line += ',';
    EXPECT_EQ(csv(inputs.write(QStringLiteral("JVR0016.DAT"), "\xEF\xBB\xBF" + joined(ended)), QStringLiteral("ended.csv"),
                  out),
              original);
    EXPECT_TRUE(out.filter(QStringLiteral("rejected")).isEmpty()) << out.join('\n').toStdString();

    QList<QByteArray> cutPadded = cut;
    for (QByteArray &line : cutPadded)
        line += QByteArray(12 - line.count(',') - 1, ',');
    const QString cutPaddedCsv =
        csv(inputs.write(QStringLiteral("JVR0017.DAT"), joined(cutPadded)), QStringLiteral("cut-padded.csv"), out);
    const QString noted = fileText(programFolder.path(QStringLiteral("ERROR/JVRImportError.LOG")));
    EXPECT_EQ(cutPaddedCsv, csv(inputs.write(QStringLiteral("JVR0018.DAT"), joined(shifted)), QStringLiteral("shifted.csv"), out));
    EXPECT_TRUE(noted.contains(QStringLiteral("Lines Loaded With A Note:"))) << noted.toStdString();
    EXPECT_TRUE(noted.contains(QString::fromLatin1(cutFields[8]) +
                               QStringLiteral(" reads as a number cut at a decimal comma; the line is loaded as its "
                                              "commas split it")))
        << noted.toStdString();
}

} // namespace
