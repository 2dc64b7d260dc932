// Dataset archives are unpacked only when every member stays a plain file of the target folder.
#include "support/TestSupport.h"
#include "datasets/SpoolFolder.h"

#include <QDir>
#include <QFile>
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
        {"nothing in it", {}, false},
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

TEST(SpoolFolderTest, NotAnArchive)
{
    testsupport::ScratchDir dir;
    EXPECT_FALSE(datasets::UnZipFile(dir.write(QStringLiteral("x.qdz"), "not a zip"), dir.path(), true));
    EXPECT_FALSE(datasets::UnZipFile(dir.path(QStringLiteral("missing.qdz")), dir.path(), true));
}

} // namespace
