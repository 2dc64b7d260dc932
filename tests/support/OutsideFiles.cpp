/*
 * Builds a small tree of files with set modes in a scratch folder and later proves that it was
 * left alone. The constructor writes the files and then takes a text snapshot of the folder and of
 * the lone file; expectUnchanged takes both again and compares the lists. Timestamps and owners
 * are not part of a snapshot.
 */
#include "support/OutsideFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace testsupport {

namespace {

// The mode is set after writing, so 0444 does not hinder the write and the umask cannot alter the
// result.
void writeWithMode(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QString entryOf(const QString &path, const QString &shown)
{
    struct stat standing {};
    // lstat describes a link itself, so a file replaced by a link to an equal copy still shows.
    if (::lstat(QFile::encodeName(path).constData(), &standing) != 0)
        return shown + QStringLiteral(" missing");
    // Octal with the file type bits: a regular file of mode 0644 reads "100644".
    QString entry = shown + QStringLiteral(" mode %1").arg(standing.st_mode, 0, 8);
    if (S_ISLNK(standing.st_mode))
        return entry + QStringLiteral(" -> ") + QFile::symLinkTarget(path);
    if (S_ISREG(standing.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            entry += QStringLiteral(" sha256 ") +
                     QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return entry;
}

QStringList treeSnapshot(const QString &path);

} // namespace

OutsideFiles::OutsideFiles() : folder(m_root.path(QStringLiteral("folder"))), file(m_root.path(QStringLiteral("file")))
{
    EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    writeWithMode(folder + QStringLiteral("/kept.txt"), "a file of another program's\n", 0644);
    writeWithMode(folder + QStringLiteral("/read-only.txt"), "a read-only file of another program's\n", 0444);
    writeWithMode(folder + QStringLiteral("/sub/deeper.txt"), "a file in a folder of another program's\n", 0644);
    writeWithMode(file, "root's own settings, that no one else may write\n", 0444);
    m_folderMade = treeSnapshot(folder);
    m_fileMade = treeSnapshot(file);
}

void OutsideFiles::expectUnchanged() const
{
    EXPECT_EQ(treeSnapshot(folder), m_folderMade);
    EXPECT_EQ(treeSnapshot(file), m_fileMade);
}

namespace {

// Every entry under path (path itself included), links as links: its name below path, its mode
// and kind, and a file's bytes (a link's target). Equal lists: nothing changed.
QStringList treeSnapshot(const QString &path)
{
    QStringList entries{entryOf(path, QStringLiteral("."))};
    // System lists broken links too; without FollowSymlinks the walk does not descend into linked
    // folders.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        entries << entryOf(entry, QDir(path).relativeFilePath(entry));
    }
    // Directory order is unspecified, so unsorted lists could differ with nothing changed.
    entries.sort();
    return entries;
}

} // namespace

} // namespace testsupport
