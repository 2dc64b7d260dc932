// Dataset archives are unpacked only when every member stays a plain file of the target folder.
#include "support/TestSupport.h"
#include "support/ZipArchive.h"
#include "datasets/DatasetArchive.h"
#include "datasets/SpoolFolder.h"
#include "datasets/SpoolLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

struct Member {
    const char *name;
    const char *content;
    bool link = false;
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
    dir.write(QStringLiteral("Spool/Live.CDF"), "the other copy's dataset");
    QLockFile otherCopy(datasets::SpoolLockFile());
    ASSERT_TRUE(otherCopy.tryLock(0));

    QString message;
    EXPECT_TRUE(datasets::SpoolLockHeldByOther());
    EXPECT_FALSE(datasets::AcquireSpoolLock(message));
    EXPECT_TRUE(message.contains(QStringLiteral("Another copy of "))) << message.toStdString();
    datasets::ClearSpoolFolder();
    EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("Spool/Live.CDF"))));

    // Once the other copy has ended, this one owns Spool and empties it.
    otherCopy.unlock();
    EXPECT_TRUE(datasets::AcquireSpoolLock(message));
    EXPECT_FALSE(datasets::SpoolLockHeldByOther());
    datasets::ClearSpoolFolder();
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("Spool/Live.CDF"))));
    datasets::ReleaseSpoolLock();
    qunsetenv("JVR_PROGRAM_FOLDER");
}

TEST(SpoolFolderTest, NotAnArchive)
{
    testsupport::ScratchDir dir;
    EXPECT_FALSE(datasets::UnZipFile(dir.write(QStringLiteral("x.qdz"), "not a zip"), dir.path(), true));
    EXPECT_FALSE(datasets::UnZipFile(dir.path(QStringLiteral("missing.qdz")), dir.path(), true));
}

} // namespace
