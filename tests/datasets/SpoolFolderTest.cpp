// Dataset archives are unpacked only when every member stays a plain file of the target folder.
#include "appcore/LockFiles.h"
#include "support/AnotherAccount.h"
#include "support/JvrArchiveFixture.h"
#include "support/OutsideFiles.h"
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "datasets/DatasetArchive.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

struct Member {
    const char *name;
    const char *content;
    bool link = false;
    bool stored = false; // not packed: one byte changed in the archive is one byte changed in the member
};

void writeZip(const QString &archive, const std::vector<Member> &members)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const Member &m : members) {
        zip_source_t *source = zip_source_buffer(zip, m.content, std::strlen(m.content), 0);
        const zip_int64_t index = zip_file_add(zip, m.name, source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        if (m.stored)
            ASSERT_EQ(zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
        if (m.link)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

TEST(SpoolFolderTest, UnZipTakesOnlyPlainFilesOfTheFolder)
{
    const struct {
        const char *name;
        std::vector<Member> members;
        bool ok;
    } cases[] = {
        {"one dataset", {{"Herd.QDF", "data"}}, true},
        {"two plain files", {{"Herd.QDF", "data"}, {"notes.txt", "x"}}, true},
        {"parent folder", {{"Herd.QDF", "data"}, {"../x.QDF", "x"}}, false},
        {"sub folder", {{"sub/Herd.QDF", "data"}}, false},
        {"folder entry", {{"sub/", ""}}, false},
        {"absolute path", {{"/tmp/x.QDF", "x"}}, false},
        {"drive letter", {{"C:x.QDF", "x"}}, false},
        {"backslash", {{"..\\x.QDF", "x"}}, false},
        {"symbolic link", {{"Herd.QDF", "/etc/passwd", true}}, false},
        {"nothing in it", {}, false}, // not even written: no archive to open
    };
    for (const auto &c : cases) {
        testsupport::ScratchDir dir;
        QDir().mkpath(dir.path(QStringLiteral("Spool")));
        const QString archive = dir.path(QStringLiteral("in.qdz"));
        writeZip(archive, c.members);
        QStringList written;
        EXPECT_EQ(datasets::UnZipFile(archive, dir.path(QStringLiteral("Spool")), true, &written), c.ok) << c.name;
        const QStringList spool = QDir(dir.path(QStringLiteral("Spool"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(spool.size(), c.ok ? static_cast<qsizetype>(c.members.size()) : 0) << c.name;
        EXPECT_EQ(written.size(), spool.size()) << c.name;
        // Nothing beside Spool but the archive itself.
        QStringList beside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        beside.removeAll(QStringLiteral("in.qdz")); // an archive with no member is not even written
        EXPECT_EQ(beside, QStringList{QStringLiteral("Spool")}) << c.name;
    }
}

TEST(SpoolFolderTest, UnZipKeepsExistingFilesUnlessToldToReplaceThem)
{
    testsupport::ScratchDir dir;
    const QString archive = dir.path(QStringLiteral("in.qdz"));
    writeZip(archive, {{"Herd.QDF", "new"}});
    dir.write(QStringLiteral("Spool/Herd.QDF"), "old");
    EXPECT_FALSE(datasets::UnZipFile(archive, dir.path(QStringLiteral("Spool")), false));
    QFile kept(dir.path(QStringLiteral("Spool/Herd.QDF")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();
    EXPECT_TRUE(datasets::UnZipFile(archive, dir.path(QStringLiteral("Spool")), true));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("new"));
}

TEST(SpoolFolderTest, UnZipWritesNoMoreThanTheArchiveDeclaresOrTheDiskHolds)
{
    // A member of 1 MiB of zeros packs into a few hundred bytes.
    const std::string zeros(1 << 20, '\0');
    struct Case {
        const char *name;
        quint32 declared; // 0: as written
        qint64 freeSpace;
        bool ok;
    } cases[] = {
        {"fits", 0, qint64(4) << 20, true},
        {"declared sizes exceed the free space", 0, (1 << 20) - 1, false},
        {"member runs past its declared size", 4096, qint64(4) << 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        QDir().mkpath(dir.path(QStringLiteral("Spool")));
        const QString archive = dir.path(QStringLiteral("in.qdz"));
        {
            int error = 0;
            zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
            ASSERT_NE(zip, nullptr);
            zip_source_t *source = zip_source_buffer(zip, zeros.data(), zeros.size(), 0);
            ASSERT_GE(zip_file_add(zip, "Herd.QDF", source, ZIP_FL_OVERWRITE), 0);
            ASSERT_EQ(zip_close(zip), 0);
        }
        if (c.declared)
            testsupport::declareFirstMemberSize(archive, c.declared);
        QStringList asked;
        auto previous = datasets::setFreeSpaceProbe([&](const QString &folder) {
            asked << folder;
            return c.freeSpace;
        });
        QString reason;
        EXPECT_EQ(datasets::UnZipFile(archive, dir.path(QStringLiteral("Spool")), true, nullptr, &reason), c.ok);
        datasets::setFreeSpaceProbe(previous);
        EXPECT_EQ(asked.size(), 1);
        const QStringList spool = QDir(dir.path(QStringLiteral("Spool"))).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(spool.size(), c.ok ? 1 : 0) << spool.join(',').toStdString();
        EXPECT_EQ(reason.contains(QStringLiteral("free space")), !c.ok && !c.declared) << reason.toStdString();
    }
}

TEST(SpoolFolderTest, ArchiveDatasetIsTheOnlyOneOrTheOneNamedLikeTheArchive)
{
    const struct {
        const char *archive;
        QStringList members;
        const char *chosen;
        const char *refusal;
    } cases[] = {
        {"GOOD (1).QDZ", {"/s/GOOD.QDF"}, "/s/GOOD.QDF", ""},
        {"NONAME.QDZ", {"/s/SOMETHING.QDF"}, "/s/SOMETHING.QDF", ""},
        {"Live.QDZ", {"/s/Live.QDF"}, "/s/Live.QDF", ""},
        {"Herd.QDZ", {"/s/Herd.QDF-journal", "/s/Herd.QDF"}, "/s/Herd.QDF", ""},
        {"Herd.QDZ", {"/s/notes.txt", "/s/herd.QDF"}, "/s/herd.QDF", ""},
        {"Herd.QDZ", {}, "", "The archive Herd.QDZ holds no dataset"},
        {"Herd.QDZ", {"/s/Herd.QDF-journal"}, "", "The archive Herd.QDZ holds no dataset"},
        {"Herd.QDZ", {"/s/A.QDF", "/s/B.QDF"}, "", "The archive Herd.QDZ holds 2 files and none is named like it"},
    };
    for (const auto &c : cases) {
        QString refusal;
        EXPECT_EQ(datasets::ArchiveDataset(c.members, QString::fromUtf8(c.archive), refusal), QString::fromUtf8(c.chosen))
            << c.archive << " " << c.members.join(',').toStdString();
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
}

TEST(SpoolFolderTest, SpoolOfAnotherRunningCopyIsLeftAlone)
{
    testsupport::ScratchDir dir;
    qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
    const QString working = datasets::AccountSpoolFolder() + QStringLiteral("/Live.CDF");
    dir.write(QDir(dir.path()).relativeFilePath(working), "the other copy's dataset");
    QLockFile otherCopy(datasets::SpoolLockFile());
    ASSERT_TRUE(otherCopy.tryLock(0));

    QString message;
    EXPECT_TRUE(datasets::SpoolLockHeldByOther());
    EXPECT_FALSE(datasets::AcquireSpoolLock(message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Another copy of JVR to PLQ Converter is running from the folder '") +
                                   dir.path() + QStringLiteral("' and is using its working data (its lock file '") +
                                   datasets::SpoolLockFile() + QStringLiteral("')")))
        << message.toStdString();
    datasets::ClearSpoolFolder();
    EXPECT_TRUE(QFileInfo::exists(working));

    // Once the other copy has ended, this one owns Spool and empties it.
    otherCopy.unlock();
    EXPECT_TRUE(datasets::AcquireSpoolLock(message));
    EXPECT_FALSE(datasets::SpoolLockHeldByOther());
    datasets::ClearSpoolFolder();
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_FALSE(QFileInfo::exists(datasets::SpoolFolder()));
    datasets::ReleaseSpoolLock();
    qunsetenv("JVR_PROGRAM_FOLDER");
}

// An archive is told by its first bytes, not its name, and one cut short or spoilt is named as the
// file the user chose, never as a member or a working file in Spool; so is an empty extract. The
// extract of a good archive takes the chosen file's name, for every later message.
TEST(SpoolFolderTest, ExtractJVRFileNamesTheFileChosen)
{
    testsupport::ScratchDir dir;
    qputenv("JVR_PROGRAM_FOLDER", dir.path(QStringLiteral("program")).toUtf8());
    QByteArray extract = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n";
    for (int i = 0; i < 200; ++i)
        extract += "A,UK" + QByteArray::number(100000 + i) + ",1,,01/01/2020,F,HO,,\r\n";
    const QString good = dir.path(QStringLiteral("JVRGOOD.EXE"));
    writeZip(good, {{"JVR0001.DAT", extract.constData(), false, true}});
    const QByteArray archive = testsupport::fileBytes(good);
    QByteArray spoilt = archive;
    spoilt[spoilt.indexOf("UK100050")] = 'X';
    const QString empty = dir.path(QStringLiteral("JVREMPTY.EXE"));
    writeZip(empty, {{"JVR0001.DAT", ""}});
    const QString damaged = QStringLiteral(" is a damaged or incomplete archive: copy or download it again.");
    const struct {
        const char *name;
        QString path;
        const char *says; // nullptr: extracted
        QByteArray extracted;
    } cases[] = {
        {"an archive", good, nullptr, extract},
        {"an archive renamed .DAT", dir.write(QStringLiteral("Renamed.DAT"), archive), nullptr, extract},
        {"an extract", dir.write(QStringLiteral("JVR0001.DAT"), extract), nullptr, extract},
        {"the first half of an archive", dir.write(QStringLiteral("JVRCUT.EXE"), archive.left(archive.size() / 2)),
         "The JVR file JVRCUT.EXE" , {}},
        {"the first half of an archive renamed .DAT",
         dir.write(QStringLiteral("JVRCUT.DAT"), archive.left(archive.size() / 2)), "The JVR file JVRCUT.DAT", {}},
        {"a CRC error", dir.write(QStringLiteral("JVRCRC.EXE"), spoilt), "The JVR file JVRCRC.EXE", {}},
        {"an empty extract", empty, "The JVR file JVREMPTY.EXE holds an empty extract: copy or download it again.", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const readerfixtures::JvrArchiveUnpack unpack(c.path);
        const auto &[ok, extracted, message, unpacked] = unpack;
        if (!c.says) {
            ASSERT_TRUE(ok) << message.toStdString();
            EXPECT_EQ(QFileInfo(extracted).fileName(), QFileInfo(c.path).fileName());
            EXPECT_EQ(testsupport::fileBytes(extracted), c.extracted);
            datasets::RemoveJVRExtract();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(extracted.isEmpty());
        const QString expected = QString::fromLatin1(c.says);
        EXPECT_EQ(message, expected.endsWith(QLatin1Char('.')) ? expected : expected + damaged);
        EXPECT_TRUE(unpacked.isEmpty()) << unpacked.join(',').toStdString();
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

// A program stub joined in front of an archive (a self-extracting extract): the archive is found by
// its end record, whether its offsets count from the start of the whole file or from its own, and
// unpacked under the same rules as any other; one cut short or spoilt says so; a file that holds
// no archive is read where it is, for the Load's check to judge. Two archives one after the other
// hold two extracts, refused as two in one archive are.
TEST(SpoolFolderTest, AnExtractBehindAProgramStubIsFoundByItsEnd)
{
    testsupport::ScratchDir dir;
    qputenv("JVR_PROGRAM_FOLDER", dir.path(QStringLiteral("program")).toUtf8());
    const QByteArray extract = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\nA,UK100001,1,,01/01/2020,F,HO,,\r\n";
    writeZip(dir.path(QStringLiteral("plain.zip")), {{"JVR0001.DAT", extract.constData(), false, true}});
    writeZip(dir.path(QStringLiteral("outside.zip")), {{"../JVR0001.DAT", extract.constData()}});
    writeZip(dir.path(QStringLiteral("second.zip")), {{"JVR0002.DAT", extract.constData()}});
    const QByteArray archive = testsupport::fileBytes(dir.path(QStringLiteral("plain.zip")));
    const QByteArray second = testsupport::fileBytes(dir.path(QStringLiteral("second.zip")));
    const QByteArray stub = "MZ" + QByteArray(4094, '\0') + "this program unpacks the archive behind it";
    // A stub's code may hold the marks it looks for: an end is no archive's without a directory
    // before it, a member's header none without a name.
    const QByteArray stubWithMarks = stub + "PK\x05\x06" + QByteArray(18, '\x01') + "PK\x01\x02" + "PK\x03\x04" +
                                     QByteArray(26, '\0');
    // An archive whose end is lost, or cut short.
    const QByteArray secondWithoutEnd = second.left(second.lastIndexOf("PK\x05\x06"));
    const QByteArray archiveWithoutEnd = archive.left(archive.lastIndexOf("PK\x05\x06"));

    // The same archive with every offset moved on by the stub's length, as some packers write it.
    QByteArray movedOn = archive;
    const auto number = [&movedOn](qsizetype at) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i)
            n = n << 8 | static_cast<uchar>(movedOn[at + i]);
        return n;
    };
    const auto moveOn = [&movedOn, &number, &stub](qsizetype at) {
        const quint32 n = number(at) + static_cast<quint32>(stub.size());
        for (int i = 0; i < 4; ++i)
            movedOn[at + i] = static_cast<char>(n >> (8 * i));
    };
    const qsizetype endRecord = movedOn.lastIndexOf("PK\x05\x06");
    for (qsizetype entry = movedOn.indexOf("PK\x01\x02"); entry >= 0 && entry < endRecord;
         entry = movedOn.indexOf("PK\x01\x02", entry + 4))
        moveOn(entry + 42); // the member's header
    moveOn(endRecord + 16); // the directory

    QByteArray spoilt = archive;
    ASSERT_GE(spoilt.indexOf("UK100001"), 0);
    spoilt[spoilt.indexOf("UK100001")] = 'X';
    const QString damaged = QStringLiteral(" is a damaged or incomplete archive: copy or download it again.");
    const struct {
        const char *name;
        QByteArray content;
        const char *says; // nullptr: unpacked; "": read where it is
    } cases[] = {
        {"offsets from the archive's start", stub + archive, nullptr},
        {"offsets from the file's start", stub + movedOn, nullptr},
        {"a stub holding an archive's marks", stubWithMarks + archive, nullptr},
        {"two archives one after the other", archive + second,
         " holds more than one extract (JVR0001.DAT, JVR0002.DAT); it must hold the .DAT file of one herd."},
        {"two archives behind a stub", stub + archive + second,
         " holds more than one extract (JVR0001.DAT, JVR0002.DAT); it must hold the .DAT file of one herd."},
        {"two archives behind a stub, offsets from the file's start", stub + movedOn + second,
         " holds more than one extract (JVR0001.DAT, JVR0002.DAT); it must hold the .DAT file of one herd."},
        {"cut short", stub + archive.left(archive.size() / 2), "damaged"},
        // Only the archive that ends the file is unpacked: another whose end is lost or cut short,
        // behind it or in front of it, is no part of it and not read whole.
        {"a second archive behind, its end lost", stub + archive + secondWithoutEnd, "damaged"},
        {"a second archive behind, cut by 10 bytes", stub + archive + second.chopped(10), "damaged"},
        {"a second archive behind, offsets from the file's start, cut by 10 bytes", stub + movedOn + second.chopped(10),
         "damaged"},
        {"two archives without a stub, the second cut by 10 bytes", archive + second.chopped(10), "damaged"},
        {"a first archive whose end is lost, a second behind it", stub + archiveWithoutEnd + second, "damaged"},
        {"a CRC error", stub + spoilt, "damaged"},
        {"a member outside the folder", stub + testsupport::fileBytes(dir.path(QStringLiteral("outside.zip"))),
         " could not be extracted: it holds '../JVR0001.DAT', which points outside the folder it would be unpacked "
         "into."},
        {"no archive", stub, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QStringLiteral("JVR1.EXE"), c.content);
        const readerfixtures::JvrArchiveUnpack unpack(path);
        const auto &[ok, extracted, message, unpacked] = unpack;
        if (!c.says || !*c.says) {
            ASSERT_TRUE(ok) << message.toStdString();
            EXPECT_EQ(QFileInfo(extracted).fileName(), QStringLiteral("JVR1.EXE"));
            EXPECT_EQ(extracted == QFileInfo(path).absoluteFilePath(), c.says != nullptr);
            EXPECT_EQ(testsupport::fileBytes(extracted), c.says ? c.content : extract);
            datasets::RemoveJVRExtract();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(extracted.isEmpty());
        EXPECT_EQ(message, QStringLiteral("The JVR file JVR1.EXE") +
                               (QLatin1String(c.says) == QLatin1String("damaged") ? damaged : QString::fromLatin1(c.says)));
        EXPECT_TRUE(unpacked.isEmpty()) << unpacked.join(',').toStdString();
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

// A Spool.lock this account may not open (stood in by the open probe: the tests run as root) is
// another account's running copy's: it is left where it is, the refusal says so and names the
// lock file, and Spool is not emptied under that copy.
TEST(SpoolFolderTest, SpoolOfAnotherAccountIsLeftAlone)
{
    testsupport::ScratchDir dir;
    qputenv("JVR_PROGRAM_FOLDER", dir.path().toUtf8());
    dir.write(QStringLiteral("Spool/Live.CDF"), "the other copy's dataset");
    {
        QFile lock(dir.write(QStringLiteral("Spool.lock"), ""));
        ASSERT_TRUE(lock.open(QIODevice::Append));
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    const auto previous = app::setLockFileOpenProbe([](const QString &) { return QStringLiteral("Permission denied"); });
    QString message;
    EXPECT_FALSE(datasets::AcquireSpoolLock(message));
    EXPECT_TRUE(datasets::SpoolLockHeldByOther());
    datasets::ClearSpoolFolder();
    app::setLockFileOpenProbe(previous);

    EXPECT_TRUE(message.contains(QStringLiteral(", run by another account, holds the working data of the folder '") +
                                 dir.path() + QStringLiteral("': its lock file '") + datasets::SpoolLockFile() +
                                 QStringLiteral("' cannot be opened by this account (Permission denied).")))
        << message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(datasets::SpoolLockFile()));
    EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("Spool/Live.CDF"))));
    qunsetenv("JVR_PROGRAM_FOLDER");
}

// A Spool.lock left by another account's copy that stopped without closing (readable, not writable
// here) does not keep every later copy out: it is removed where the program folder allows, and the
// copy goes on; where the folder keeps others' files (the sticky bit), the refusal says the copy
// stopped and names the lock file and the account that ran it. One held on another computer names
// that computer.
TEST(SpoolFolderTest, ASpoolLockLeftByAStoppedCopyIsRemovedOrNamed)
{
    testsupport::ScratchDir dir;
    const QString program = dir.path(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    qputenv("JVR_PROGRAM_FOLDER", program.toUtf8());
    const QString lockFile = datasets::SpoolLockFile();
    const auto acquireAsAnotherAccount = [] {
        QString message;
        const bool held = datasets::AcquireSpoolLock(message);
        return QByteArray(held ? "held\n" : "refused\n") + message.toUtf8();
    };

    testsupport::writeLeftLockFile(lockFile, testsupport::stoppedProcessId());
    testsupport::openFolderToAnotherAccount(program, 0777);
    EXPECT_EQ(testsupport::runAsAnotherAccount(acquireAsAnotherAccount), QByteArray("held\n"));

    // Only another user in full can stand in an account kept from removing the file: an account may
    // remove any file of a folder it owns, and one it may not change is no longer its writable
    // program folder (tests/appcore covers this account's side of it).
    if (testsupport::anotherAccountIsAnotherUser()) {
        QFile::remove(lockFile);
        testsupport::writeLeftLockFile(lockFile, testsupport::stoppedProcessId());
        testsupport::openFolderToAnotherAccount(program, 01777);
        EXPECT_EQ(QString::fromUtf8(testsupport::runAsAnotherAccount(acquireAsAnotherAccount)),
                  QStringLiteral("refused\nSorry - the lock file '") + lockFile +
                      QStringLiteral("' was left by a copy of JVR to PLQ Converter run by another account, '") +
                      QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name) +
                      QStringLiteral("', that stopped without closing, and this account may not remove it (Operation "
                                     "not permitted).\r\n\r\nPlease ask that account, or this computer's "
                                     "administrator, to delete it, and try again."));
        EXPECT_TRUE(QFileInfo::exists(lockFile));
        // A pipe of this account's in its place: damaged, and only its maker may delete it.
        QFile::remove(lockFile);
        ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
        const passwd *self = ::getpwuid(::geteuid());
        EXPECT_EQ(QString::fromUtf8(testsupport::runAsAnotherAccount(acquireAsAnotherAccount)),
                  QStringLiteral("refused\nSorry - the lock file '") + lockFile +
                      QStringLiteral("', which keeps two copies of JVR to PLQ Converter from using the same working "
                                     "data, is damaged: it is a pipe, not a plain file.\r\n\r\nThis account may not "
                                     "delete it: please ask the account that made it, '") +
                      QString::fromLocal8Bit(self ? self->pw_name : "?") +
                      QStringLiteral("', or this computer's administrator, to delete it, and try again."));
        QFile::remove(lockFile);
        testsupport::openFolderToAnotherAccount(program, 0777);
    }

    QFile::remove(lockFile);
    testsupport::writeLeftLockFile(lockFile, testsupport::stoppedProcessId(), QStringLiteral("milking-parlour-pc"));
    QString message;
    EXPECT_FALSE(datasets::AcquireSpoolLock(message));
    EXPECT_EQ(message, QStringLiteral("Another copy of JVR to PLQ Converter, running on the computer 'milking-parlour-pc', "
                                      "is using the working data of the folder '") +
                           program + QStringLiteral("' (its lock file '") + lockFile +
                           QStringLiteral("').\r\n\r\nPlease close it on that computer and try again."));
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    qunsetenv("JVR_PROGRAM_FOLDER");
}

TEST(SpoolFolderTest, NotAnArchive)
{
    testsupport::ScratchDir dir;
    EXPECT_FALSE(datasets::UnZipFile(dir.write(QStringLiteral("x.qdz"), "not a zip"), dir.path(), true));
    EXPECT_FALSE(datasets::UnZipFile(dir.path(QStringLiteral("missing.qdz")), dir.path(), true));
}

} // namespace

namespace linkedspool {

// Nothing is removed, emptied or given new rights through a link in the program's folder: a Spool,
// this account's folder in it or its JVR folder that is a link goes as a link, and so does a link in
// Spool; what they lead to stays as it was, byte for byte and mode for mode, whichever of the program's steps meets them.
TEST(SpoolFolderTest, NothingIsRemovedOrChangedThroughALink)
{
    testsupport::ScratchDir dir;
    const QString program = dir.path(QStringLiteral("program"));
    qputenv("JVR_PROGRAM_FOLDER", program.toUtf8());
    const QString archive = dir.path(QStringLiteral("JVR0001.EXE"));
    writeZip(archive, {{"JVR0001.DAT", "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n"}});

    const std::function<void()> takeOver = [] { datasets::TakeOverSpoolFolder(); };
    const std::function<void()> removeExtract = [] { datasets::RemoveJVRExtract(); };
    const std::function<void()> unpack = [&archive] {
        QString extracted, message;
        datasets::ExtractJVRFile(archive, extracted, message);
    };
    const std::function<void()> clear = [] { datasets::ClearSpoolFolder(); };
    const QString spool = QStringLiteral("Spool"), file = QStringLiteral("Spool/link.txt");
    // This account's own folder in Spool, and the extract's folder in it.
    const QString own = QStringLiteral("Spool/") + QFileInfo(datasets::AccountSpoolFolder()).fileName(),
                  jvr = own + QStringLiteral("/JVR");
    const struct {
        const char *name;
        QString link;
        bool toFolder;
        const std::function<void()> &step;
        bool removesLink;
    } cases[] = {
        {"Spool, to a folder outside: the take-over", spool, true, takeOver, true},
        {"Spool: an extract unpacked", spool, true, unpack, false},
        {"Spool: the clearing", spool, true, clear, true},
        {"this account's folder in Spool, to a folder outside: the take-over", own, true, takeOver, true},
        {"this account's folder in Spool: an extract unpacked", own, true, unpack, false},
        {"this account's folder in Spool: the clearing", own, true, clear, true},
        {"its JVR folder, to a folder outside: the take-over", jvr, true, takeOver, true},
        {"its JVR folder: the extract's removal", jvr, true, removeExtract, true},
        {"its JVR folder: an extract unpacked", jvr, true, unpack, false},
        {"its JVR folder: the clearing", jvr, true, clear, true},
        {"a file in Spool, to a read-only file outside: the take-over", file, false, takeOver, true},
        {"a file in Spool: the clearing", file, false, clear, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::OutsideFiles outside;
        QDir(program).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(program + QLatin1Char('/') + (c.link == jvr ? own : spool)));
        if (c.link == spool)
            ASSERT_TRUE(QDir().rmdir(program + QStringLiteral("/Spool")));
        if (c.link == jvr)
            ASSERT_EQ(::chmod(QFile::encodeName(program + QLatin1Char('/') + own).constData(), 0700), 0);
        const QString planted = program + QLatin1Char('/') + c.link;
        ASSERT_TRUE(QFile::link(c.toFolder ? outside.folder : outside.file, planted));

        c.step();
        outside.expectUnchanged();
        if (c.removesLink)
            EXPECT_FALSE(QFileInfo(planted).isSymLink());
    }
    qunsetenv("JVR_PROGRAM_FOLDER");
}

} // namespace linkedspool

namespace {

// A copy that ends while it still holds Spool (a Load not yet output) lets the folder go on its way
// out without touching what the program took down before it: it ends as it was told to. The copy is
// a fresh process, in which Spool is the first folder ever held.
TEST(SpoolFolderTest, ACopyEndingWhileItHoldsSpoolEndsAsTold)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the copy starts afresh, not forked from this one
    EXPECT_EXIT(
        {
            if (!datasets::HoldSpoolFolder().isEmpty())
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
