#include "veyshared/WholeFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vey {

namespace {

// The folder a file lies in and its name there, as the target says to take them. A link at a
// chosen file's name stands for the file it leads to, as a save through a shortcut writes that
// file, where no other account could have put it there (dao::FollowedLinks).
Descriptor folderOf(const QString &path, WholeFileCopy::Target target, QString &name, QString &why)
{
    if (target != WholeFileCopy::Target::ChosenFile)
        return OpenFolderOfOwnFile(path, name, why);
    dao::LinkEnd end = dao::FollowedLinks(path);
    name = QFile::decodeName(end.name);
    why = end.linkRefused ? QStringLiteral("it ") + end.why : end.why;
    return std::move(end.folder);
}

QByteArray copyNameOf(const QByteArray &name)
{
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray copy = name + kSaveCopyMark;
    for (int i = 0; i < 6; ++i)
        copy += kCharacters[QRandomGenerator::system()->bounded(int(sizeof kCharacters) - 1)];
    return copy;
}

// The file's folder lets a file with no name be made there: a link to it can then be made through
// this process's descriptors.
bool unnamedFilesWork() { return ::access("/proc/self/fd", X_OK) == 0; }

} // namespace

WholeFileCopy::~WholeFileCopy() { discard(); }

bool WholeFileCopy::open(const QString &path, Target target, QString &why)
{
    discard();
    m_target = target;
    m_shown = QDir::toNativeSeparators(path);
    QString name;
    m_folder = folderOf(path, target, name, why);
    if (!m_folder)
        return false;
    m_name = QFile::encodeName(name);
    struct stat standing {};
    const bool exists = ::fstatat(m_folder.get(), m_name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(standing.st_mode) && target != Target::ChosenFile) {
        why = LinkRefusal(m_shown);
        return false;
    }
    if (exists && !S_ISREG(standing.st_mode) && !S_ISLNK(standing.st_mode)) {
        why = QStringLiteral("it ") + dao::WhatStandsThere(standing.st_mode);
        m_folder = Descriptor();
        return false;
    }
    m_replaces = exists && S_ISREG(standing.st_mode);
    if (exists && target != Target::PrivateFile && S_ISREG(standing.st_mode)) {
        const QString refused = dao::WhyNotReplaceable(
            m_folder.get(), m_name, standing, target == Target::ChosenFile ? dao::Ownership::Kept : dao::Ownership::Shared);
        if (!refused.isEmpty()) {
            why = QStringLiteral("it ") + refused;
            m_folder = Descriptor();
            return false;
        }
    }
    if (unnamedFilesWork())
        m_copy = Descriptor(::openat(m_folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (!m_copy) {
        // A file system without unnamed files: the copy is named with the program's mark.
        for (int tries = 0; tries < 16 && !m_copy; ++tries) {
            m_copyName = copyNameOf(m_name);
            m_copy = Descriptor(::openat(m_folder.get(), m_copyName.constData(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!m_copy && errno != EEXIST)
                break;
        }
        if (!m_copy) {
            why = SystemReason(errno);
            m_copyName.clear();
            m_folder = Descriptor();
            return false;
        }
    }
    if (target == Target::OwnFile)
        ShareFolderAccess(m_copy.get(), m_folder.get());
    else if (target == Target::PrivateFile)
        ::fchmod(m_copy.get(), S_IRUSR | S_IWUSR);
    else if (exists && S_ISREG(standing.st_mode))
        ::fchmod(m_copy.get(), standing.st_mode & 07777); // the rights the user gave the earlier file
    if (!m_device.open(m_copy.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        why = m_device.errorString();
        discard();
        return false;
    }
    return true;
}

namespace {

// Why a name the complete copy was to take as a new file is taken, naming it and what stands there.
QString takenMeanwhile(int folder, const QByteArray &name, const QString &shown)
{
    struct stat standing {};
    QString what = QStringLiteral("is a file that another program made");
    if (::fstatat(folder, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(standing.st_mode)) {
        const QString others = S_ISLNK(standing.st_mode) ? dao::WhyLinkNotFollowed(standing, folder) : QString();
        what = others.isEmpty() ? dao::WhatStandsThere(standing.st_mode) : QStringLiteral("is ") + others;
    }
    return QStringLiteral("'%1' was taken while the copy was written: it %2").arg(shown, what);
}

} // namespace

bool WholeFileCopy::putInPlace(Placing placing, QString &why, bool *taken)
{
    // An unnamed copy that is to take a free name takes it in one step, and no other: a stop leaves
    // it whole under that name or nowhere, never under a name of its own beside it. Else it takes a
    // name of the program's just before it takes the file's place.
    const bool direct = m_copyName.isEmpty() && placing == Placing::New;
    if (m_copyName.isEmpty()) {
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(m_copy.get());
        bool named = false;
        for (int tries = 0; tries < 16 && !named; ++tries) {
            const QByteArray name = direct ? m_name : copyNameOf(m_name);
            named = ::linkat(AT_FDCWD, unnamed.constData(), m_folder.get(), name.constData(), AT_SYMLINK_FOLLOW) == 0;
            if (named && !direct)
                m_copyName = name;
            if (!named && (direct || errno != EEXIST))
                break;
        }
        if (!named) {
            const int error = errno;
            if (taken)
                *taken = direct && error == EEXIST;
            why = direct && error == EEXIST ? takenMeanwhile(m_folder.get(), m_name, m_shown) : SystemReason(error);
            return false;
        }
    }
    if (direct) {
        ::fsync(m_folder.get()); // the new name on the disk too
        return true;
    }
    if (m_target != Target::ChosenFile) {
        struct stat standing {};
        if (::fstatat(m_folder.get(), m_name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(standing.st_mode)) {
            why = LinkRefusal(m_shown);
            return false;
        }
    }
    if (::renameat2(m_folder.get(), m_copyName.constData(), m_folder.get(), m_name.constData(),
                    placing == Placing::New ? RENAME_NOREPLACE : 0) != 0) {
        if (taken)
            *taken = errno == EEXIST;
        why = errno == EEXIST ? takenMeanwhile(m_folder.get(), m_name, m_shown) : SystemReason(errno);
        return false;
    }
    m_copyName.clear();
    ::fsync(m_folder.get()); // the new name on the disk too
    return true;
}

bool WholeFileCopy::commit(QString &why, Placing placing, bool *taken)
{
    if (taken)
        *taken = false;
    if (!isOpen()) {
        why = QStringLiteral("the file is not open");
        return false;
    }
    bool done = m_device.flush();
    if (!done)
        why = m_device.errorString();
    else if (::fsync(m_copy.get()) != 0) {
        why = SystemReason(errno);
        done = false;
    }
    done = done && putInPlace(placing, why, taken);
    discard();
    return done;
}

void WholeFileCopy::discard()
{
    if (m_device.isOpen())
        m_device.close();
    if (!m_copyName.isEmpty() && m_folder)
        ::unlinkat(m_folder.get(), m_copyName.constData(), 0);
    m_copyName.clear();
    m_copy = Descriptor();
    m_folder = Descriptor();
}

QString WhyNotReplaceable(const QString &path)
{
    const dao::LinkEnd end = dao::FollowedLinks(path);
    if (!end.folder)
        return end.linkRefused ? end.why : QString(); // else the copy's opening says why
    struct stat standing {};
    if (::fstatat(end.folder.get(), end.name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(standing.st_mode))
        return {};
    return dao::WhyNotReplaceable(end.folder.get(), end.name, standing, dao::Ownership::Kept);
}

bool WriteWholeOwnFile(const QString &path, const QByteArray &bytes, QString &why)
{
    WholeFileCopy copy;
    if (!copy.open(path, WholeFileCopy::Target::OwnFile, why))
        return false;
    if (!WriteAllBytes(copy.device().handle(), bytes, why) || !copy.commit(why))
        return false;
    RemoveLeftSaveCopies(path);
    return true;
}

void RemoveLeftSaveCopies(const QString &file, bool chosen)
{
    QString name, why;
    const Descriptor folder = folderOf(file, chosen ? WholeFileCopy::Target::ChosenFile : WholeFileCopy::Target::OwnFile,
                                       name, why);
    if (!folder)
        return;
    // A copy of the file kept as damaged ("<file>.damaged-<time>") is written as a copy of its own.
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("(") + QRegularExpression::escape(QLatin1String(kDamagedCopyMark)) +
        QStringLiteral("[0-9]{8}-[0-9]{6}(-[0-9]+)?)?") + QRegularExpression::escape(QLatin1String(kSaveCopyMark)) +
        QStringLiteral("[A-Za-z0-9]{6}")));
    const qint64 before = QDateTime::currentSecsSinceEpoch() - 60 * kLeftSaveCopyMinutes;
    const int listed = ::dup(folder.get());
    DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    QList<QByteArray> left;
    while (const dirent *entry = ::readdir(listing)) {
        if (!copyName.match(QFile::decodeName(entry->d_name)).hasMatch())
            continue;
        struct stat info {};
        if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && info.st_nlink == 1 && info.st_mtime < before)
            left << QByteArray(entry->d_name);
    }
    ::closedir(listing);
    for (const QByteArray &copy : std::as_const(left))
        ::unlinkat(folder.get(), copy.constData(), 0); // the name found, never what a link leads to
}

} // namespace vey
