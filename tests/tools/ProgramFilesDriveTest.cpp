// The driver on what a run leaves behind or points at by mistake: an Output aimed at a file it
// must not replace, datasets with Null fields, and the program's own lock and settings files
// damaged or out of reach. Each ends in a start or a message naming the file, never an abort or a
// lock-out, and what the Output must not replace stays as it was.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/AnotherAccount.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

using drivetest::binFolder;

QString joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

class ProgramFilesDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    // A small generated herd as a dataset, with SQL applied to it when given.
    QString herd(const QString &name, const QString &sql = {}) const
    {
        const QString path = inputs.path(name);
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 20;
        settings.years = 2;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        veyanimals::writeSimulatedDataset(templatePath, path, settings);
        if (!sql.isEmpty())
            dao::Database::open(path)->execute(sql);
        return path;
    }

    int drive(const QStringList &arguments, QStringList &out, QStringList *errors = nullptr,
              const QStringList &launcher = {}) const
    {
        return drivetest::drive(programFolder.path(), arguments, out, errors, launcher);
    }

    QString templatePath;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kind of a file system entry, links followed; 0 when there is none.
mode_t kindOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The owner of what stands at a path, links followed; -1 when nothing does.
qint64 ownerIdOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_uid) : -1;
}

// An Output, or the driver's copy of the dataset, aimed at what it must not replace is refused,
// naming the file and why; the target stays as it was (its bytes and owner, or its kind for what is
// no plain file).
TEST_F(ProgramFilesDriveTest, AnOutputNeverReplacesWhatItMustNot)
{
    const QString extract = inputs.path(QStringLiteral("JVR0001.DAT"));
    const QString events = inputs.path(QStringLiteral("events.csv"));
    {
        auto db = dao::Database::open(herd(QStringLiteral("Herd.QDF")));
        veyanimals::writeSimulatedJvrExtract(*db, extract);
        veyanimals::writeSimulatedEventsCsv(*db, events);
        db->close();
    }
    const QString pipe = inputs.path(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = inputs.path(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A device node of its own (the null device's numbers), where this test may make one.
    const QString device = inputs.path(QStringLiteral("device.csv"));
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const QString linkToExtract = inputs.path(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(extract, linkToExtract));
    const QString dataTemplate = programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName));
    const QString inSpool = programFolder.path(QStringLiteral("Spool/rates.csv"));
    const QString linkToTemplate = inputs.path(QStringLiteral("template.csv"));
    ASSERT_TRUE(QFile::link(dataTemplate, linkToTemplate));
    // A file of this account's that it may not write: root, which may, is held to permissions.
    const QString readOnly = inputs.write(QStringLiteral("read-only.csv"), "an earlier output\r\n");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    bool canHold = false;
    const QStringList held = drivetest::launcherHeldToPermissions(canHold);
    const QString notWritable = QStringLiteral("is not writable by this account: Permission denied");
    // Another account's file in a folder every account may write, where the Output's copy could be
    // renamed over it (without the sticky bit; with it, by root). Root gives the file to another
    // account; any other account stands a read-only file of its own in for one.
    const auto othersFile = [this](const QString &folderName, unsigned folderMode, QString &why) {
        const QString file = inputs.write(folderName + QStringLiteral("/rates.csv"), "another account's output\r\n");
        EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(folderName)).constData(), folderMode), 0);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
            const QString owner = QFileInfo(file).owner();
            why = QStringLiteral("belongs to another account, '%1', and would become this account's")
                      .arg(owner.isEmpty() ? QStringLiteral("user id 65534") : owner);
        } else {
            EXPECT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            why = QStringLiteral("is not writable by this account: Permission denied");
        }
        return file;
    };
    QString inOpenFolderWhy, inStickyFolderWhy;
    const QString inOpenFolder = othersFile(QStringLiteral("open"), 0777, inOpenFolderWhy);
    const QString inStickyFolder = othersFile(QStringLiteral("sticky"), 01777, inStickyFolderWhy);
    // Another account's link, in a folder every account may write, to this account's private file or
    // to none: followed, the Output would replace that file or make one where it leads. Root gives
    // the link to another account; no other account can make one of another's.
    const bool root = ::geteuid() == 0;
    const QString secret = inputs.write(QStringLiteral("private/secret.csv"), "this account's alone\r\n");
    EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(QStringLiteral("private"))).constData(), 0700), 0);
    const QString nowhere = inputs.path(QStringLiteral("private/made.csv"));
    const auto othersLink = [this, root](const QString &folderName, unsigned folderMode, const QString &to) {
        const QString link = inputs.path(folderName + QStringLiteral("/rates.csv"));
        EXPECT_TRUE(QDir().mkpath(inputs.path(folderName)));
        EXPECT_TRUE(QFile::link(to, link));
        EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(folderName)).constData(), folderMode), 0);
        if (root)
            EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        return link;
    };
    const QString linkInOpenFolder = othersLink(QStringLiteral("open-link"), 0777, secret);
    const QString linkInStickyFolder = othersLink(QStringLiteral("sticky-link"), 01777, secret);
    const QString linkToNowhere = othersLink(QStringLiteral("sticky-nowhere"), 01777, nowhere);
    const QString linkWhy = QStringLiteral("is a link that belongs to another account, '%1', and the program follows no such "
                                           "link")
                                .arg(QFileInfo(inOpenFolder).owner());
    // Another account's link standing for a folder on the way, to this account's private folder:
    // followed, the Output would replace the private file behind it.
    const auto othersFolderLink = [this, root](const QString &folderName, unsigned folderMode) {
        const QString link = inputs.path(folderName + QStringLiteral("/d"));
        EXPECT_TRUE(QDir().mkpath(inputs.path(folderName)));
        EXPECT_TRUE(QFile::link(inputs.path(QStringLiteral("private")), link));
        EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(folderName)).constData(), folderMode), 0);
        if (root)
            EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        return link;
    };
    const QString folderLinkInOpenFolder = othersFolderLink(QStringLiteral("open-folder-link"), 0777);
    const QString folderLinkInStickyFolder = othersFolderLink(QStringLiteral("sticky-folder-link"), 01777);
    const QString throughLinkWhy = QStringLiteral("leads through '%1', a link that belongs to another account, '%2', and "
                                                  "the program follows no such link");
    // The same in a folder of the other account's own, alone or in a shared folder: its owner is the
    // account that made the link, which makes the link no more this account's.
    const auto giveFolderToNobody = [this, root](const QString &folderName) {
        if (root)
            EXPECT_EQ(::chown(QFile::encodeName(inputs.path(folderName)).constData(), 65534, 65534), 0);
    };
    // Another account's files that no one but it may remove, in a sticky folder open to all: one
    // open to every account to write, and a sparse one of 40 GB (never read for its refusal).
    const auto othersStickyFile = [this, root](const QString &folderName, unsigned mode, qint64 size) {
        const QString file = inputs.write(folderName + QStringLiteral("/rates.csv"), "another account's output\r\n");
        EXPECT_TRUE(size == 0 || QFile::resize(file, size));
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        if (root)
            EXPECT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(folderName)).constData(), 01777), 0);
        return file;
    };
    const QString openToAll = othersStickyFile(QStringLiteral("sticky-0666"), 0666, 0);
    const qint64 hugeSize = qint64(40) << 30;
    const QString huge = othersStickyFile(QStringLiteral("sticky-huge"), 0644, hugeSize);
    const QString othersWhy = QStringLiteral("belongs to another account, '%1', and would become this account's")
                                  .arg(QFileInfo(inOpenFolder).owner());
    const QString linkInOwnFolder = othersLink(QStringLiteral("nd"), 0755, secret);
    giveFolderToNobody(QStringLiteral("nd"));
    const QString folderLinkInOwnFolder = othersFolderLink(QStringLiteral("shared/a"), 0755);
    giveFolderToNobody(QStringLiteral("shared/a"));
    EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(QStringLiteral("shared"))).constData(), 01777), 0);
    // This account's own link to its private file where another account could have put it: made in a
    // sticky folder open to all; made in a folder open to all (no sticky bit) and moved by another
    // account (mv x7/rl oo/rates.csv) into a sticky folder or a folder open to all, or into a folder
    // of that account's own; a second name of it in a folder of that account's own (a hard link of
    // the link, which any account can make where the system does not stop it). Root alone can put
    // another account to it.
    const auto notFollowed = [](const QString &why) {
        return QStringLiteral("is a link that ") + why + QStringLiteral(", and the program follows no such link");
    };
    const auto inOpen = [&notFollowed](unsigned mode) {
        return notFollowed(QStringLiteral("stands in a folder other accounts may write (mode %1), where any of them "
                                          "could have put it")
                               .arg(mode, 4, 8, QLatin1Char('0')));
    };
    const QString inNobodys = notFollowed(QStringLiteral("stands in a folder of another account, '%1', which could have "
                                                         "put it there")
                                              .arg(QFileInfo(inOpenFolder).owner()));
    const QString ownLinkInStickyFolder = inputs.path(QStringLiteral("own-sticky/rates.csv"));
    EXPECT_TRUE(QDir().mkpath(inputs.path(QStringLiteral("own-sticky"))));
    EXPECT_TRUE(QFile::link(secret, ownLinkInStickyFolder));
    EXPECT_EQ(::chmod(QFile::encodeName(inputs.path(QStringLiteral("own-sticky"))).constData(), 01777), 0);
    const auto movedByAnother = [this, root](const QString &folderName, unsigned folderMode, bool itsOwn, const QString &to) {
        const QString folder = inputs.path(folderName);
        const QString made = inputs.path(QStringLiteral("x7/") + folderName);
        EXPECT_TRUE(QDir().mkpath(inputs.path(QStringLiteral("x7"))) && QDir().mkpath(folder));
        EXPECT_TRUE(QFile::link(to, made));
        if (!root)
            return QString();
        testsupport::openFolderToAnotherAccount(inputs.path(QStringLiteral("x7")), 0777);
        if (itsOwn)
            EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        testsupport::openFolderToAnotherAccount(folder, folderMode);
        const QByteArray from = QFile::encodeName(made), link = QFile::encodeName(folder + QStringLiteral("/rates.csv"));
        EXPECT_EQ(testsupport::runAsAnotherAccount([&] { return QByteArray(::rename(from, link) == 0 ? "moved" : "stayed"); }),
                  QByteArray("moved"));
        return QFile::decodeName(link);
    };
    const QString movedIntoSticky = movedByAnother(QStringLiteral("oo-sticky"), 01777, false, secret);
    const QString movedIntoOpen = movedByAnother(QStringLiteral("oo-open"), 0777, false, secret);
    const QString movedIntoItsOwn = movedByAnother(QStringLiteral("oo-its-own"), 0755, true, secret);
    const QString movedToNowhere = movedByAnother(QStringLiteral("oo-nowhere"), 01777, false, nowhere);
    const QString secondName = inputs.path(QStringLiteral("nd2/rates.csv"));
    if (root) {
        EXPECT_TRUE(QFile::link(secret, inputs.path(QStringLiteral("private/first.csv"))));
        EXPECT_TRUE(QDir().mkpath(inputs.path(QStringLiteral("nd2"))));
        EXPECT_EQ(::linkat(AT_FDCWD, QFile::encodeName(inputs.path(QStringLiteral("private/first.csv"))).constData(),
                           AT_FDCWD, QFile::encodeName(secondName).constData(), 0),
                  0);
        giveFolderToNobody(QStringLiteral("nd2"));
    }

    const struct {
        const char *name;
        QString target;
        QString why;        // after "it "
        bool kept;          // a file that must keep its bytes and owner
        bool held = false;  // the driver held to file permissions
        bool root = false;  // another account's link, which root alone can make
    } cases[] = {
        {"the extract loaded", extract, QStringLiteral("is the file loaded in this run"), true},
        {"a link to it", linkToExtract, QStringLiteral("is the file loaded in this run"), true},
        {"the events merged", events, QStringLiteral("is an events file merged in this run"), true},
        {"the data template", dataTemplate, QStringLiteral("is one of the program's own files"), true},
        {"a link to it elsewhere", linkToTemplate, QStringLiteral("is one of the program's own files"), true},
        {"a file in Spool", inSpool,
         QStringLiteral("is in the program's working folder '%1'").arg(programFolder.path(QStringLiteral("Spool"))), false},
        {"a pipe", pipe, QStringLiteral("is a pipe, not a plain file"), false},
        {"a folder", folder, QStringLiteral("is a folder, not a plain file"), false},
        {"a device", device, QStringLiteral("is a device, not a plain file"), false},
        {"a read-only file", readOnly, notWritable, true, true},
        {"another account's file in a folder open to all", inOpenFolder, inOpenFolderWhy, true},
        {"another account's file in a sticky folder open to all", inStickyFolder, inStickyFolderWhy, true},
        {"another account's link in a folder open to all", linkInOpenFolder, linkWhy, true, false, true},
        {"another account's link in a sticky folder open to all", linkInStickyFolder, linkWhy, true, false, true},
        {"another account's link to no file", linkToNowhere, linkWhy, false, false, true},
        {"another account's folder link on the way, folder open to all", folderLinkInOpenFolder + QStringLiteral("/secret.csv"),
         throughLinkWhy.arg(folderLinkInOpenFolder, QFileInfo(inOpenFolder).owner()), true, false, true},
        {"another account's folder link on the way, sticky folder", folderLinkInStickyFolder + QStringLiteral("/secret.csv"),
         throughLinkWhy.arg(folderLinkInStickyFolder, QFileInfo(inOpenFolder).owner()), true, false, true},
        {"another account's folder link on the way to no file", folderLinkInStickyFolder + QStringLiteral("/made.csv"),
         throughLinkWhy.arg(folderLinkInStickyFolder, QFileInfo(inOpenFolder).owner()), false, false, true},
        {"another account's link in a folder of its own", linkInOwnFolder, linkWhy, true, false, true},
        {"another account's folder link in a folder of its own, in a sticky folder",
         folderLinkInOwnFolder + QStringLiteral("/secret.csv"),
         throughLinkWhy.arg(folderLinkInOwnFolder, QFileInfo(inOpenFolder).owner()), true, false, true},
        {"another account's file open to all, sticky folder", openToAll, othersWhy, true, false, true},
        {"another account's sparse file of 40 GB, sticky folder", huge, othersWhy, false, false, true},
        {"own link in a sticky folder open to all", ownLinkInStickyFolder, inOpen(01777), true},
        {"own link moved by another account into a sticky folder", movedIntoSticky, inOpen(01777), true, false, true},
        {"own link moved by another account into a folder open to all", movedIntoOpen, inOpen(0777), true, false, true},
        {"own link moved by another account into a folder of its own", movedIntoItsOwn, inNobodys, true, false, true},
        {"own link to no file moved by another account", movedToNowhere, inOpen(01777), false, false, true},
        {"a second name of own link in another account's folder", secondName, inNobodys, true, false, true},
    };
    // The copy of the dataset the driver saves is held to the same: each row once as the Output,
    // once as the copy.
    for (const bool save : {false, true})
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(save ? "--save-dataset" : "--output");
        if (c.target == device && !haveDevice)
            continue; // no right to make a device node here
        if (c.held && !canHold)
            continue; // no way here to keep the driver to permissions
        if (c.root && !root)
            continue;
        const QByteArray before = c.kept ? contentOf(c.target) : QByteArray();
        const qint64 owner = ownerIdOf(c.target);
        const mode_t kind = kindOf(c.target);
        QStringList out, errors;
        const QStringList step = save ? QStringList{QStringLiteral("--save-dataset"), c.target}
                                      : QStringList{QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                                                    QStringLiteral("--output"), c.target};
        EXPECT_EQ(drive(QStringList{QStringLiteral("--load"), extract, QStringLiteral("--merge"), events} + step, out,
                        &errors, c.held ? held : QStringList()),
                  1);
        if (save) {
            const QString said = QStringLiteral("jvrplq-drive: --save-dataset %1: not saved (it %2").arg(c.target, c.why);
            EXPECT_EQ(errors.filter(said).size(), 1) << joined(errors).toStdString();
        } else {
            const QString said = QStringLiteral("The Output cannot be written to '%1': it %2").arg(c.target, c.why);
            EXPECT_EQ(out.filter(said).size(), 1) << joined(out).toStdString();
            EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --output %1: not written").arg(c.target)))
                << joined(errors).toStdString();
        }
        EXPECT_EQ(kindOf(c.target), kind);
        if (c.kept) {
            EXPECT_EQ(contentOf(c.target), before);
            EXPECT_EQ(ownerIdOf(c.target), owner);
        }
    }
    if (root) {
        EXPECT_EQ(QFileInfo(huge).size(), hugeSize);
        EXPECT_EQ(ownerIdOf(huge), 65534);
    }
    // Root's own link there (first.csv, with its second name in nobody's folder) is the fixture's.
    const QStringList inPrivate = root ? QStringList{QStringLiteral("first.csv"), QStringLiteral("secret.csv")}
                                       : QStringList{QStringLiteral("secret.csv")};
    EXPECT_EQ(QDir(inputs.path(QStringLiteral("private"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              inPrivate)
        << "nothing made or left where another account's link leads";
    for (const QString &folder : {QStringLiteral("open"), QStringLiteral("sticky"), QStringLiteral("sticky-0666"),
                                  QStringLiteral("sticky-huge")})
        EXPECT_EQ(QDir(inputs.path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("rates.csv")})
            << "nothing left beside it";
    EXPECT_FALSE(QFileInfo::exists(inSpool));
    EXPECT_EQ(contentOf(secret), QByteArray("this account's alone\r\n"));
    EXPECT_FALSE(QFileInfo::exists(nowhere)) << "made where the link leads";
    EXPECT_TRUE(QFileInfo(linkToExtract).isSymLink());
    EXPECT_TRUE(QFileInfo(linkToTemplate).isSymLink());
}

namespace {

// strace, where it may trace this test's children (ptrace allowed); empty else.
QString usableTracer()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {};
    QProcess probe;
    probe.start(strace, {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 ? strace
                                                                                                                : QString();
}

// The system calls a kill is tried at: each that names, removes, links or syncs a file, and the
// writes; each as its name and its number among the calls of that name (as strace counts them).
struct CallAt {
    QString name;
    int number = 0;
};

// The calls of a traced run (strace's log) from the first that names the file to the last, the
// writes only the first and the last of them.
std::vector<CallAt> callsNaming(const QString &log, const QString &file)
{
    QFile traced(log);
    if (!traced.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(traced.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(file)) {
            last = i;
            if (first < 0)
                first = i;
        }
    }
    std::map<QString, int> seen;
    std::vector<CallAt> calls, writes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = lines[i].section(QLatin1Char('('), 0, 0);
        const int number = ++seen[name];
        if (i < first || i > last || name == QLatin1String("openat"))
            continue;
        (name.contains(QLatin1String("write")) ? writes : calls).push_back({name, number});
    }
    if (!writes.empty()) {
        calls.push_back(writes.front());
        calls.push_back(writes.back());
    }
    return calls;
}

} // namespace

// The driver's copy of the dataset is written whole under a name of its own, stamped, then put in
// place: killed at any call of the save (each that removes, renames, links or syncs, the first and
// last write), it leaves the earlier file as it was or the whole new copy, stamped to load again,
// and never a journal or a part under the file's name. The loaded file itself is never its target.
TEST_F(ProgramFilesDriveTest, ASaveKilledAtAnyPointLeavesTheEarlierFileOrTheWholeCopy)
{
    const QString dataset = herd(QStringLiteral("Herd.QDF"));
    const QString saved = inputs.path(QStringLiteral("Saved.QDF"));
    const QByteArray loaded = contentOf(dataset);
    QStringList out, errors;
    EXPECT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--save-dataset"), dataset}, out, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --save-dataset %1: not saved (it is the file loaded in this "
                                               "run, which would be lost)")
                                    .arg(dataset)))
        << joined(errors).toStdString();
    EXPECT_EQ(contentOf(dataset), loaded);

    const QStringList arguments{QStringLiteral("--load"), dataset, QStringLiteral("--save-dataset"), saved};
    ASSERT_EQ(drive(arguments, out), 0) << joined(out).toStdString();
    const QString version = dao::Database::open(saved)->scalar(QStringLiteral("SELECT CFDataVerNo FROM CONTROL")).toString();
    dao::Database::open(saved)->execute(QStringLiteral("UPDATE Customers SET NABusName = 'EARLIER' WHERE NARecType = '^'"));
    const QByteArray earlier = contentOf(saved);
    const QString strace = usableTracer();
    if (strace.isEmpty())
        GTEST_SKIP() << "no strace that may trace here";
    const QString log = inputs.path(QStringLiteral("trace.log"));
    ASSERT_EQ(drive(arguments, out, nullptr,
                    {strace, QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                     QStringLiteral("trace=unlink,unlinkat,rename,renameat,renameat2,link,linkat,fsync,fdatasync,"
                                    "ftruncate,openat,write,pwrite64"),
                     QStringLiteral("--")}),
              0);
    const std::vector<CallAt> calls = callsNaming(log, QStringLiteral("Saved.QDF"));
    ASSERT_GE(calls.size(), 3u);
    // Each run starts where the traced one did: what a killed run left in the program folder (its
    // Spool, its lock, a settings file half saved) would change the calls before the save.
    const QString settings = programFolder.path(QStringLiteral("settings"));
    std::map<QString, QByteArray> settingsFiles;
    for (const QString &name : QDir(settings).entryList(QDir::Files | QDir::Hidden))
        settingsFiles[name] = contentOf(settings + QLatin1Char('/') + name);
    for (const CallAt &call : calls) {
        SCOPED_TRACE((call.name + QLatin1Char(' ') + QString::number(call.number)).toStdString());
        QDir(programFolder.path(QStringLiteral("Spool"))).removeRecursively();
        QFile::remove(programFolder.path(QStringLiteral("Spool.lock")));
        QDir(settings).removeRecursively();
        for (const auto &[name, bytes] : settingsFiles)
            programFolder.write(QStringLiteral("settings/") + name, bytes);
        {
            QFile reset(saved);
            ASSERT_TRUE(reset.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(reset.write(earlier), earlier.size());
        }
        drive(arguments, out, nullptr,
              {strace, QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
               QStringLiteral("inject=%1:error=EIO:signal=KILL:when=%2").arg(call.name).arg(call.number),
               QStringLiteral("--")});
        const QStringList beside = QDir(inputs.path()).entryList({QStringLiteral("Saved.QDF*")}, QDir::AllEntries | QDir::System);
        EXPECT_TRUE(beside.filter(QRegularExpression(QStringLiteral("^Saved\\.QDF(?!$|\\.jvrplq-copy-)"))).isEmpty())
            << joined(beside).toStdString();
        const QByteArray now = contentOf(saved);
        if (now == earlier)
            continue;
        auto db = dao::Database::open(saved);
        EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT CFDataVerNo FROM CONTROL")).toString(), version);
        EXPECT_NE(db->scalar(QStringLiteral("SELECT NABusName FROM Customers WHERE NARecType = '^'")).toString(),
                  QStringLiteral("EARLIER"));
    }
}

// A plain file of the user's, a CSV left in the program's folder among them, is replaced as asked.
TEST_F(ProgramFilesDriveTest, AnOutputReplacesAnEarlierOutput)
{
    const QString dataset = herd(QStringLiteral("Herd.QDF"));
    // This account's own link (root's, as root runs it), in a folder of its own no other account may
    // write, leads to its own file, replaced.
    const QString ownLink = inputs.path(QStringLiteral("mine/own-link.csv"));
    ASSERT_TRUE(QDir().mkpath(inputs.path(QStringLiteral("mine"))));
    ASSERT_TRUE(QFile::link(inputs.write(QStringLiteral("own.csv"), "an earlier output"), ownLink));
    // Its own link standing for its own private folder there is followed as well.
    inputs.write(QStringLiteral("private/own.csv"), "an earlier output");
    ASSERT_EQ(::chmod(QFile::encodeName(inputs.path(QStringLiteral("private"))).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(inputs.path(QStringLiteral("private")), inputs.path(QStringLiteral("mine/d"))));
    const QString throughOwnFolderLink = inputs.path(QStringLiteral("mine/d/own.csv"));
    ASSERT_EQ(::chmod(QFile::encodeName(inputs.path(QStringLiteral("mine"))).constData(), 0755), 0);
    for (const QString &target : {inputs.write(QStringLiteral("old.csv"), "an earlier output"),
                                  programFolder.write(QStringLiteral("old.csv"), "an earlier output"), ownLink,
                                  throughOwnFolderLink}) {
        SCOPED_TRACE(target.toStdString());
        QStringList out;
        ASSERT_EQ(drive({QStringLiteral("--load"), dataset, QStringLiteral("--output-date"), QStringLiteral("31/03/2024"),
                         QStringLiteral("--output"), target},
                        out),
                  0)
            << joined(out).toStdString();
        EXPECT_TRUE(contentOf(target).startsWith("Quarter Dates:,31/03/2024"));
    }
    EXPECT_TRUE(QFileInfo(ownLink).isSymLink());
    EXPECT_TRUE(contentOf(inputs.path(QStringLiteral("own.csv"))).startsWith("Quarter Dates:,31/03/2024"));
    EXPECT_TRUE(contentOf(inputs.path(QStringLiteral("private/own.csv"))).startsWith("Quarter Dates:,31/03/2024"));
}

// Datasets that other programs of the family leave with Null fields load; one that holds no
// version at all is refused as one whose version cannot be read, and the program goes on to end
// as after any refused Load.
TEST_F(ProgramFilesDriveTest, DatasetsWithNullFieldsLoadOrAreRefusedWithTheReason)
{
    const struct {
        const char *name;
        const char *sql;
        bool loads;
    } cases[] = {
        {"CFDataVerNo Null, CFVerNo current", "UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = '11.4.051'", true},
        {"home farm's country Null", "UPDATE Customers SET NACountryCode = NULL WHERE NARecType = '^'", true},
        {"home farm's name Null", "UPDATE Customers SET NABusName = NULL WHERE NARecType = '^'", true},
        {"both versions Null", "UPDATE CONTROL SET CFDataVerNo = NULL, CFVerNo = NULL", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dataset = herd(QStringLiteral("Herd%1.QDF").arg(++n), QString::fromLatin1(c.sql));
        QStringList out, errors;
        const int code = drive({QStringLiteral("--load"), dataset}, out, &errors);
        const QStringList messages = out.filter(QRegularExpression(QStringLiteral("^message: ")));
        if (c.loads) {
            EXPECT_EQ(code, 0) << joined(out).toStdString();
            EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("farm: 20 live cows in herd"))) << joined(out).toStdString();
        } else {
            EXPECT_EQ(code, 1);
            ASSERT_EQ(messages.size(), 1) << joined(out).toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("'%1'").arg(QFileInfo(dataset).fileName())));
            EXPECT_TRUE(messages[0].contains(QStringLiteral("34261")));
            EXPECT_TRUE(messages[0].contains(QStringLiteral("The dataset's version cannot be read: it holds none.")));
            EXPECT_TRUE(errors.contains(QStringLiteral("jvrplq-drive: --load %1: not loaded").arg(dataset)))
                << joined(errors).toStdString();
            EXPECT_TRUE(errors.filter(QStringLiteral("the program ended")).isEmpty()) << joined(errors).toStdString();
        }
    }
}

// Spool.lock as a power cut or another program (or account) may leave it: empty, garbled, a folder
// of that name, a pipe or a link to one. One whose holder cannot be read is taken over after a
// moment (at once when old); a folder that cannot be removed, a pipe and a link are named as a
// damaged lock, with where it is and what it is, at once (a pipe is never waited on) and left.
TEST_F(ProgramFilesDriveTest, ADamagedSpoolLockIsTakenOverOrNamed)
{
    const QString dataset = herd(QStringLiteral("Herd.QDF"));
    const QString lock = programFolder.path(QStringLiteral("Spool.lock"));
    QByteArray garbled;
    for (int i = 0; i < 200; ++i)
        garbled += static_cast<char>((i * 131 + 7) % 256);
    const struct {
        const char *name;
        QByteArray content;
        bool old;    // last changed an hour ago
        int folder;  // 0: a file; 1: an empty folder; 2: a folder with a file in it; 3: a pipe; 4: a link to one
        const char *refusal; // what the damaged lock is said to be; nullptr: taken over
    } cases[] = {
        {"empty, just made", {}, false, 0, nullptr},
        {"empty, old", {}, true, 0, nullptr},
        {"garbled, old", garbled, true, 0, nullptr},
        {"empty folder", {}, false, 1, nullptr},
        {"folder with a file", {}, false, 2, "it is a folder, not a plain file"},
        {"a pipe", {}, false, 3, "it is a pipe, not a plain file"},
        {"a link to a pipe", {}, false, 4, "it is a link, and the program follows none there"},
    };
    const QString pipe = inputs.path(QStringLiteral("pipe"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(lock).removeRecursively();
        QFile::remove(lock);
        QFile::remove(pipe);
        if (c.folder == 1 || c.folder == 2) {
            ASSERT_TRUE(QDir().mkpath(lock));
            if (c.folder == 2)
                programFolder.write(QStringLiteral("Spool.lock/note.txt"), "kept");
        } else if (c.folder >= 3) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(c.folder == 3 ? lock : pipe).constData(), 0666), 0);
            if (c.folder == 4)
                ASSERT_TRUE(QFile::link(pipe, lock));
        } else {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.flush(); // before the time is set back: a later flush would set it again
            if (c.old)
                file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        QStringList out, errors;
        // A run that waits for good is ended, not waited for.
        const int code = drive({QStringLiteral("--load"), dataset}, out, &errors, {QStringLiteral("timeout"), QStringLiteral("60")});
        if (c.refusal) {
            EXPECT_EQ(code, 1);
            ASSERT_EQ(out.size(), 1) << joined(out).toStdString();
            EXPECT_TRUE(out[0].contains(QStringLiteral("the lock file '%1'").arg(lock))) << out[0].toStdString();
            EXPECT_TRUE(out[0].contains(QStringLiteral("is damaged: ") + QLatin1String(c.refusal))) << out[0].toStdString();
            if (c.folder == 2)
                EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral("/note.txt"))) << "the folder is left alone";
            else
                EXPECT_EQ(kindOf(lock), mode_t(S_IFIFO)) << "the pipe is left alone";
        } else {
            EXPECT_EQ(code, 0) << joined(out).toStdString() << joined(errors).toStdString();
            EXPECT_TRUE(out.filter(QStringLiteral("message:")).isEmpty()) << joined(out).toStdString();
        }
    }
}

// A Spool.lock this account may not open (made by a copy run by another account under a private
// umask) is that copy's: the Load is refused, saying so and where the lock is, and the lock stays.
// The driver is held to permissions where that can be had (setpriv for root).
TEST_F(ProgramFilesDriveTest, ASpoolLockOfAnotherAccountIsLeftAlone)
{
    bool canHold = false;
    const QStringList held = drivetest::launcherHeldToPermissions(canHold);
    if (!canHold)
        GTEST_SKIP() << "no way here to keep the driver to permissions";
    const QString dataset = herd(QStringLiteral("Herd.QDF"));
    const QString lock = programFolder.write(QStringLiteral("Spool.lock"), "4242\nother\n");
    ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::Permissions()));
    QStringList out, errors;
    EXPECT_EQ(drive({QStringLiteral("--load"), dataset}, out, &errors, held), 1) << joined(out).toStdString();
    ASSERT_EQ(out.size(), 1) << joined(out).toStdString();
    EXPECT_TRUE(out[0].contains(QStringLiteral(", run by another account, holds the working data of the folder '%1': its "
                                               "lock file '%2' cannot be opened by this account")
                                    .arg(programFolder.path(), lock)))
        << out[0].toStdString();
    // Read back with the rights it was made without.
    ASSERT_TRUE(QFile::setPermissions(lock, QFileDevice::ReadOwner));
    EXPECT_EQ(contentOf(lock), QByteArray("4242\nother\n"));
}

// Settings out of reach or damaged never stop the driver: it runs on the defaults and says once
// which file. Root writes wherever it likes, so a store that cannot be written is one whose folder
// would lie under a plain file: no one can make that folder. A file left by a run under another
// account (no rights to read it, or to write it) is tried with the driver held to permissions
// where that can be had (setpriv for root).
TEST_F(ProgramFilesDriveTest, SettingsThatCannotBeUsedEndInAStart)
{
    const QString dataset = herd(QStringLiteral("Herd.QDF"));
    const QString blocker = inputs.write(QStringLiteral("blocker"), "a plain file where a folder would go");
    const QString settings = programFolder.path(QStringLiteral("settings"));
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    bool canHold = false;
    const QStringList held = drivetest::launcherHeldToPermissions(canHold);
    const QString ownFile = settings + QStringLiteral("/CurrentUser.ini");
    const struct {
        const char *name;
        QStringList environment; // given to env(1) before the driver
        QByteArray settingsFile; // written as settings/CurrentUser.ini when not null
        QString file;            // the file the message names; empty: no message
        const char *says;
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    } cases[] = {
        {"a file no one may read", {}, QByteArray("[General]\n"), ownFile, "cannot be read (Permission denied)",
         QFileDevice::Permissions()},
        {"a file no one may write", {}, QByteArray("[General]\n"), ownFile,
         "cannot be written (it is not writable by this account: Permission denied)",
         QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther},
        {"a settings folder that cannot be made",
         {QStringLiteral("JVR_SETTINGS_DIR=%1/user").arg(blocker)}, QByteArray(),
         blocker + QStringLiteral("/user/CurrentUser.ini"), "cannot be written"},
        {"no usable home folder",
         {QStringLiteral("-u"), QStringLiteral("JVR_SETTINGS_DIR"), QStringLiteral("-u"), QStringLiteral("XDG_CONFIG_HOME"),
          QStringLiteral("HOME=%1/home").arg(blocker)},
         QByteArray(), blocker + QStringLiteral("/home/.config/Veyro/CurrentUser.ini"), "cannot be written"},
        {"a zero-byte settings file", {}, QByteArray(""), QString(), ""},
        // The settings are read from the file itself: the temporary folder plays no part.
        {"a sound settings file, no temporary folder", {QStringLiteral("TMPDIR=%1/missing").arg(inputs.path())},
         QByteArray("[SOFTWARE]\nVeyro\\Zarvo\\.key=1\n"), QString(), ""},
        {"a sound settings file, a temporary folder no one may write",
         {QStringLiteral("TMPDIR=%1/tmp").arg(blocker)}, QByteArray("[SOFTWARE]\nVeyro\\Zarvo\\.key=1\n"), QString(), ""},
        {"a settings file of random bytes", {}, noise, settings + QStringLiteral("/CurrentUser.ini"),
         "is damaged and cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(settings).removeRecursively();
        if (!c.settingsFile.isNull()) {
            ASSERT_TRUE(QDir().mkpath(settings));
            programFolder.write(QStringLiteral("settings/CurrentUser.ini"), c.settingsFile);
        }
        const bool locked = !c.permissions.testFlag(QFileDevice::WriteOwner);
        if (locked && !canHold)
            continue; // no way here to keep the driver to permissions
        if (locked)
            ASSERT_TRUE(QFile::setPermissions(ownFile, c.permissions));
        QStringList launcher = locked ? held : QStringList();
        if (!c.environment.isEmpty())
            launcher = QStringList{QStringLiteral("/usr/bin/env")} + c.environment;
        QStringList out, errors;
        EXPECT_EQ(drive({QStringLiteral("--load"), dataset}, out, &errors, launcher), 0)
            << joined(out).toStdString() << joined(errors).toStdString();
        const QStringList messages = out.filter(QRegularExpression(QStringLiteral("^message: ")));
        if (c.file.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << joined(out).toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("The settings file '%1' %2").arg(c.file, QLatin1String(c.says))))
            << messages[0].toStdString();
        if (locked) {
            ASSERT_TRUE(QFile::setPermissions(ownFile, QFileDevice::ReadOwner)); // to read it back
            EXPECT_EQ(contentOf(ownFile), c.settingsFile) << "left as it was";
        } else if (!c.settingsFile.isEmpty()) {
            // The damaged file is kept aside, whole, under the name the message gives.
            const QStringList aside = QDir(settings).entryList({QStringLiteral("CurrentUser.ini.damaged-*")});
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(contentOf(settings + QLatin1Char('/') + aside.first()), c.settingsFile);
            EXPECT_TRUE(messages[0].contains(settings + QLatin1Char('/') + aside.first()));
        }
    }
}

} // namespace
