/*
 * Gives tests their files and limits. Fixtures are found under a compiled-in root, scratch folders
 * are written to and read back, and the data template is copied from beside the running
 * executable. The checks here are EXPECTs, so a helper that fails still returns and the test goes
 * on.
 */
#include "support/TestSupport.h"

#include "dao/DataTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit {};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    m_before = limit.rlim_cur;
    // The system's signal for a write past the limit would end the process: the write is refused
    // instead.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard one stays, so the destructor can raise it again
    // without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal's handler does, so no write can meet the lowered limit
    // with the signal in force again.
    limit.rlim_cur = static_cast<rlim_t>(m_before);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString dataPath(const QString &relative)
{
    const QString root = QStringLiteral(JVR_TEST_DATA);
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

ScratchDir::ScratchDir()
{
    EXPECT_TRUE(m_dir.isValid()) << "cannot create a temporary folder";
}

QString ScratchDir::path(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

QString ScratchDir::write(const QString &relative, const QByteArray &content) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    file.write(content);
    return full;
}

QString builtDataTemplate()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
           QString::fromLatin1(dao::kDataTemplateFileName);
}

QString copyDataTemplate(const ScratchDir &dir, const QString &name)
{
    const QString live = dir.path(name);
    EXPECT_TRUE(QFile::copy(builtDataTemplate(), live)) << live.toStdString();
    // QFile::copy takes over the source's permissions, so a read-only template would give a
    // read-only copy.
    QFile::setPermissions(live, QFile::permissions(live) | QFileDevice::WriteOwner);
    return live;
}

} // namespace testsupport
