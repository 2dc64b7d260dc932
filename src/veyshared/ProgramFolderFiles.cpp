#include "veyshared/ProgramFolderFiles.h"

#include "veyshared/FileAndPath.h"
#include "veyshared/SettingsFile.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vey {

namespace {

QString programFolderPath(const QString &name) { return FileAndPath::ProgramFolder() + QLatin1Char('/') + name; }

// Why the file (its status) may not steer the program, as the words after "it"; empty when this
// account or root made it and no other account may write it.
QString whyNotTrusted(const struct stat &file)
{
    if (file.st_uid != ::geteuid() && file.st_uid != 0)
        return QStringLiteral("belongs to another account, '%1', and the program takes there only a file of this "
                              "account's or root's")
            .arg(dao::AccountName(file.st_uid));
    if (file.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("belongs to '%1' but other accounts may write it (mode %2), and the program takes "
                              "there only a file no other account may write")
            .arg(dao::AccountName(file.st_uid))
            .arg(file.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// The file opened as the program's own files are, judged by who made it.
// The judgement asks the descriptor, so that what is judged is what is read or run, whatever is put
// at the name meanwhile.
dao::OpenedFile openedProgramFolderFile(const QString &path)
{
    dao::OpenedFile opened = OpenSettingsToRead(path);
    if (!opened)
        return opened;
    struct stat status {};
    dao::OpenedFile refused;
    if (::fstat(opened.fd.get(), &status) != 0) {
        refused.error = errno;
        refused.why = QString::fromLocal8Bit(std::strerror(refused.error));
        return refused;
    }
    if (const QString why = whyNotTrusted(status); !why.isEmpty()) {
        refused.error = EPERM;
        refused.standing = status.st_mode;
        refused.why = why;
        return refused;
    }
    return opened;
}

bool nothingStands(const dao::OpenedFile &opened) { return opened.error == ENOENT && opened.why.isEmpty(); }

} // namespace

std::optional<QByteArray> ReadProgramFolderFile(const QString &name, qint64 bound)
{
    const QString path = programFolderPath(name);
    const dao::OpenedFile opened = openedProgramFolderFile(path);
    QString why;
    QByteArray bytes;
    if (!opened) {
        if (nothingStands(opened))
            return std::nullopt;
        why = opened.refusal();
    } else if (dao::ReadWhole(opened.fd.get(), bytes, why, bound)) {
        return bytes;
    }
    TellOnceOfSettings(path, QStringLiteral("The file '%1' in the program folder is passed over, as if it were "
                                            "missing: %2.")
                                 .arg(QDir::toNativeSeparators(path), why));
    return std::nullopt;
}

dao::OpenedFile OpenProgramFolderProgram(const QString &name)
{
    const QString path = programFolderPath(name);
    dao::OpenedFile opened = openedProgramFolderFile(path);
    if (!opened && !nothingStands(opened))
        TellOnceOfSettings(path, QStringLiteral("The program '%1' in the program folder is not run, and the run goes on "
                                                    "without it: %2.")
                                     .arg(QDir::toNativeSeparators(path), opened.refusal()));
    return opened;
}

} // namespace vey
