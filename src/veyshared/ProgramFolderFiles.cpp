/*
 * Opens files by bare name from the program folder and turns away what another account could have
 * made or changed there. The name is joined to the folder, the file is opened, and the status of
 * that very descriptor goes through the owner rule in WhyNotTrusted. The dao::OpenedFile passed
 * along holds either a descriptor or an error number with a reason, and ENOENT with an empty
 * reason means that nothing stands there. Reading, running and showing each report a refusal in
 * their own words, while OpenProgramFolderFile leaves that to its caller.
 */
#include "veyshared/ProgramFolderFiles.h"

#include "dao/OtherAccounts.h"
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

// The file opened as the program's own files are, judged by who made it.
// The judgement asks the descriptor, so that what is judged is what is read or run, whatever is put
// at the name meanwhile.
dao::OpenedFile openedProgramFolderFile(const QString &path)
{
    // A failed open already carries its error number and reason, and goes back unchanged because
    // nothingStands needs both to tell a missing file from a refused one.
    dao::OpenedFile opened = OpenSettingsToRead(path);
    if (!opened)
        return opened;
    struct stat status {};
    dao::OpenedFile refused;
    if (::fstat(opened.fd.get(), &status) != 0) {
        // The error number is copied before the text is built, since the calls that build it may
        // change errno.
        refused.error = errno;
        refused.why = QString::fromLocal8Bit(std::strerror(refused.error));
        return refused;
    }
    if (const QString why = WhyNotTrusted(status); !why.isEmpty()) {
        // EPERM keeps this refusal apart from ENOENT, so nothingStands gives false for it and the
        // callers tell the user.
        refused.error = EPERM;
        refused.standing = status.st_mode;
        refused.why = why;
        return refused;
    }
    return opened;
}

// Both halves are needed: an ENOENT that comes with a reason counts as a refusal and is told.
bool nothingStands(const dao::OpenedFile &opened) { return opened.error == ENOENT && opened.why.isEmpty(); }

} // namespace

QString WhyNotTrusted(const struct stat &entry)
{
    const dao::OthersHand hand = dao::AnotherAccountsHand(entry, {nullptr, true});
    const bool folder = S_ISDIR(entry.st_mode);
    switch (hand.kind) {
    case dao::OthersHand::Kind::None:
        return {};
    case dao::OthersHand::Kind::MayWrite:
        // In a shared folder without the sticky bit any account may rename its own file over this one's.
        return hand.words() + (folder ? QStringLiteral(" and replace what this account keeps there, and the program "
                                                       "works only in a folder that keeps each account's files (the "
                                                       "sticky bit)")
                                      : QStringLiteral(", and the program takes there only a file no other account may "
                                                       "write"));
    // Every kind other than None and MayWrite is worded as a matter of who owns the entry, so a
    // kind added to dao::OthersHand would get this text too.
    default:
        return hand.words() + QStringLiteral(", and the program takes there only a %1 of this account's or root's")
                                  .arg(folder ? QStringLiteral("folder") : QStringLiteral("file"));
    }
}

dao::OpenedFile OpenProgramFolderFile(const QString &name) { return openedProgramFolderFile(programFolderPath(name)); }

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
        // A file with no bytes in it still gives a value, an empty array, which a caller can tell
        // from the nullopt of a missing or refused file.
        return bytes;
    }
    // Reached with a refused open or with a read that failed, such as one past the bound; why
    // holds the reason of whichever it was.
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
    // Returned whether opened or not, so the caller must test it before starting anything.
    return opened;
}

bool ProgramFolderFileMayBeShown(const QString &name)
{
    const QString path = programFolderPath(name);
    const dao::OpenedFile opened = openedProgramFolderFile(path);
    // The file is opened here only to be judged; nothing is read from it.
    if (opened || nothingStands(opened))
        return true;
    TellOnceOfSettings(path, QStringLiteral("The file '%1' in the program folder is not opened: %2.")
                                 .arg(QDir::toNativeSeparators(path), opened.refusal()));
    return false;
}

} // namespace vey
