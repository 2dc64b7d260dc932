// A program folder that other accounts may write, where one of them put a link in the place of the
// program's working folder, of a file in it or of one of its logs and settings, before a Load of a
// self-extracting extract, a Merge and an Output: what the link leads to stays as it was, byte for
// byte and mode for mode.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/GeneratedHerdFiles.h"
#include "support/OutsideFiles.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plantedlinks {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlantedLinksDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = drivetest::binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        const QString qdf = inputs.path(QStringLiteral("herd.QDF"));
        const QString data = inputs.path(QStringLiteral("JVR0017.DAT"));
        veyanimals::writeSimulatedDataset(templatePath, qdf, testsupport::herdSimulation(60, 3, 17, QDate(2026, 3, 31)));
        auto db = dao::Database::open(qdf);
        veyanimals::writeSimulatedJvrExtract(*db, data);
        veyanimals::writeSimulatedEventsCsv(*db, events);
        db->close();
        // A recording line with a field too many, and a case of a cow the herd does not have: each
        // run writes both error logs.
        QList<QByteArray> lines = bytesOf(data).split('\n');
        for (QByteArray &line : lines) {
            if (line.startsWith("T,")) {
                line.insert(line.endsWith('\r') ? line.size() - 1 : line.size(), ",1");
                break;
            }
        }
        inputs.write(QStringLiteral("JVR0017.DAT"), lines.join('\n'));
        testsupport::writeZip(extract, {{QStringLiteral("JVR0017.DAT"), data}});
        QList<QByteArray> cases = bytesOf(events).split('\n');
        QList<QByteArray> stranger = cases.value(1).split(',');
        stranger[0] = "UK999999900017";
        inputs.write(QStringLiteral("events.csv"), bytesOf(events) + stranger.join(',') + '\n');
    }

    // Load, Merge and Output, as the window runs them; what the driver printed. A run that waits
    // on a pipe is ended after four minutes (its exit code then is 124).
    QStringList run(int *exitCode = nullptr)
    {
        QStringList out, errors;
        const int code = drivetest::drive(
            programFolder.path(),
            {QStringLiteral("--load"), extract, QStringLiteral("--merge"), events,
             QStringLiteral("--output-date"), QStringLiteral("31/03/2026"), QStringLiteral("--output"),
             inputs.path(QStringLiteral("out.csv")), QStringLiteral("--answer"), QStringLiteral("yes")},
            out, &errors, {QStringLiteral("timeout"), QStringLiteral("240")});
        if (exitCode)
            *exitCode = code;
        return out + errors;
    }

    void clearProgramFolder()
    {
        for (const QString &entry : QDir(programFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (!QFile::remove(programFolder.path(entry)))
                QDir(programFolder.path(entry)).removeRecursively();
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    QString templatePath;
    testsupport::ScratchDir inputs;
    testsupport::ScratchDir programFolder;
    QString extract = inputs.path(QStringLiteral("JVR0017.EXE"));
    QString events = inputs.path(QStringLiteral("events.csv"));
};

TEST_F(PlantedLinksDriveTest, NothingALinkLeadsToIsWrittenRemovedOrChanged)
{
    // This account's own folder in Spool, where its Load works.
    const QString own = QStringLiteral("Spool/") + QString::number(::geteuid());
    const struct {
        QString link;
        bool toFolder;
    } cases[] = {
        {QStringLiteral("Spool"), true},
        {QStringLiteral("Spool/JVR"), true},
        {own, true},
        {own + QStringLiteral("/JVR"), true},
        {QStringLiteral("Spool/link.txt"), false},
        {QStringLiteral("ERROR/JVRImportError.LOG"), false},
        {QStringLiteral("ERROR/UsageImportError.LOG"), false},
        {QStringLiteral("ERROR"), true},
        {QStringLiteral("ExportLocations.ini"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const testsupport::OutsideFiles outside;
        clearProgramFolder();
        const QString planted = programFolder.path(c.link);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(planted).path()));
        ASSERT_TRUE(QFile::link(c.toFolder ? outside.folder : outside.file, planted));

        const QStringList printed = run();
        outside.expectUnchanged();
        EXPECT_TRUE(bytesOf(inputs.path(QStringLiteral("out.csv"))).startsWith("Quarter Dates:,31/03/2026"))
            << printed.join('\n').toStdString();
        QFile::remove(inputs.path(QStringLiteral("out.csv")));
        // A log that is a link, or whose folder is, is named as one where the run reports it.
        if (c.link.startsWith(QLatin1String("ERROR")))
            EXPECT_FALSE(printed.filter(QStringLiteral("' is a link, and the program follows none there")).isEmpty())
                << printed.join('\n').toStdString();
    }
}

// A pipe or a 40 GB sparse file at a name the program reads in its folder (the bull list, the
// window's links), or such a file another account made or may write: the run never waits on it
// nor reads it, tells it once, naming the file (and its owner where that is why), and goes on as
// without the file.
TEST_F(PlantedLinksDriveTest, AnEntryAtAFixedNameInTheProgramFolderIsPassedOverAndToldOnce)
{
    enum class Put { Pipe, Sparse, OthersFile, WritableByAll };
    const struct {
        const char *name;
        Put put;
        const char *says;
    } cases[] = {
        {"SemenList.vey", Put::Pipe, "it is a pipe, not a plain file"},
        {"SemenList.vey", Put::Sparse, "it is 42949672960 bytes, more than any file of the program's holds (64 MiB at most)"},
        {"SemenList.vey", Put::OthersFile,
         "it belongs to another account, 'nobody', and the program takes there only a file of this account's or root's"},
        {"SemenList.vey", Put::WritableByAll,
         "it belongs to 'root' but other accounts may write it (mode 0666), and the program takes there only a file no "
         "other account may write"},
        {"MainWindowLinks.ini", Put::Pipe, "it is a pipe, not a plain file"},
        {"MainWindowLinks.ini", Put::Sparse, "it is 42949672960 bytes, more than any file of the program's holds (4 MiB at most)"},
        {"MainWindowLinks.ini", Put::OthersFile,
         "it belongs to another account, 'nobody', and the program takes there only a file of this account's or root's"},
        {"MainWindowLinks.ini", Put::WritableByAll,
         "it belongs to 'root' but other accounts may write it (mode 0666), and the program takes there only a file no "
         "other account may write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", row " + std::to_string(int(c.put)));
        if ((c.put == Put::OthersFile || c.put == Put::WritableByAll) && ::geteuid() != 0)
            continue; // only root gives a file to another account (and these rows name root)
        clearProgramFolder();
        const QString planted = programFolder.path(QString::fromLatin1(c.name));
        const QByteArray name = QFile::encodeName(planted);
        if (c.put == Put::Pipe)
            ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
        else if (c.put == Put::Sparse)
            ASSERT_TRUE(QFile(planted).open(QIODevice::WriteOnly) && ::truncate(name.constData(), qint64(40) << 30) == 0);
        else
            programFolder.write(QString::fromLatin1(c.name), "[Links]\r\nUpdateHost=https://elsewhere.example\r\n");
        if (c.put == Put::OthersFile)
            ASSERT_EQ(::lchown(name.constData(), 65534, 65534), 0);
        if (c.put == Put::WritableByAll)
            ASSERT_EQ(::chmod(name.constData(), 0666), 0);

        int exitCode = -1;
        const QStringList printed = run(&exitCode);
        EXPECT_EQ(exitCode, 0) << printed.join('\n').toStdString();
        EXPECT_TRUE(bytesOf(inputs.path(QStringLiteral("out.csv"))).startsWith("Quarter Dates:,31/03/2026"))
            << printed.join('\n').toStdString();
        QFile::remove(inputs.path(QStringLiteral("out.csv")));
        const QString told = QStringLiteral("The file '%1' in the program folder is passed over, as if it were missing: %2.")
                                 .arg(planted, QString::fromLatin1(c.says));
        EXPECT_EQ(printed.filter(QStringLiteral("in the program folder is passed over")).size(), 1)
            << printed.join('\n').toStdString();
        EXPECT_FALSE(printed.filter(told).isEmpty()) << printed.join('\n').toStdString();
        QFile::remove(planted);
    }
}

} // namespace plantedlinks
