#include "appcore/TextHelpers.h"

#include "dao/PlainFiles.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace app {

namespace {

QString &helpFile()
{
    static QString file;
    return file;
}

// The file system types told apart by their number alone (statfs's f_type): NFS of every version,
// SMB (cifs, smb3), the old SMB, 9P, AFS (the kernel's and OpenAFS's), NCP and Coda (davfs).
constexpr unsigned long kNetworkFileSystems[] = {0x6969UL,     0xFF534D42UL, 0xFE534D42UL, 0x517BUL,    0x01021997UL,
                                                 0x5346414FUL, 0x6B414653UL, 0x564CUL,     0x73757245UL};
constexpr unsigned long kUserSpaceFileSystem = 0x65735546UL; // FUSE: its type says nothing of where the files are

// The type the system's table of mounts gives the file system of the device ("fuse.sshfs"); empty
// when it is not found. The table is this process's own (/proc), not a name under the folder asked.
QByteArray mountedTypeOf(dev_t device)
{
    dao::PlainFileRequest request;
    request.links = dao::Links::Chosen; // /proc/self is the system's own link to this process
    const dao::OpenedFile table = dao::OpenPlainFile(QStringLiteral("/proc/self/mountinfo"), request);
    if (!table)
        return {};
    QByteArray text;
    char chunk[65536];
    for (ssize_t got; (got = ::read(table.fd.get(), chunk, sizeof chunk)) > 0 && text.size() < dao::kLargestWholeFile;)
        text.append(chunk, got);
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    // "<id> <parent> <major:minor> <root> <mount point> <options> [fields] - <type> <source> <options>"
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() > 2 && fields.at(2) == wanted && separator > 0 && separator + 1 < fields.size())
            return fields.at(separator + 1);
    }
    return {};
}

} // namespace

QString ReplaceText(const QString &text, const QString &find, const QString &replacement, int compare)
{
    if (text.isEmpty())
        return {};
    if (find.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return text.split(find, Qt::KeepEmptyParts, cs).join(replacement);
}

QString NoNullText(const vb::Variant &value)
{
    const auto &pf = vey::program().pf;
    return pf ? pf->NoNull(value) : (value.isNull() ? QString() : value.toString());
}

std::int32_t GetTransferSign(const QString &nominalA, const QString &nominalB)
{
    const auto &pf = vey::program().pf;
    if (!pf)
        vb::raiseObjectNotSet(QStringLiteral("GetTransferSign"));
    return pf->TransferSign(nominalA, nominalB);
}

bool TempTableExistsCheck(const QString &table, dao::Database *database)
{
    const auto &daoFuncs = vey::program().DAOFuncs;
    if (!daoFuncs)
        vb::raiseObjectNotSet(QStringLiteral("TempTableExistsCheck"));
    return daoFuncs->TempTableExists(table, database);
}

QString AppHelpFile() { return helpFile(); }

void SetAppHelpFile(const QString &path) { helpFile() = path; }

bool IsOnNetworkDrive(const QString &folder)
{
    // Asked of the folder held open, never of its path again: its file system by number, and a
    // FUSE one by the type its mount gives it (a local disk or a server's files).
    const dao::Descriptor held = dao::OpenChosenFolder(folder);
    struct statfs system {};
    struct stat status {};
    if (!held || ::fstatfs(held.get(), &system) != 0 || ::fstat(held.get(), &status) != 0)
        return true;
    const auto type = static_cast<unsigned long>(system.f_type);
    if (type != kUserSpaceFileSystem)
        return std::find(std::begin(kNetworkFileSystems), std::end(kNetworkFileSystems), type) != std::end(kNetworkFileSystems);
    static const QList<QByteArray> networkTypes = {"sshfs", "fuse.sshfs", "fuse.davfs2"};
    return networkTypes.contains(mountedTypeOf(status.st_dev).toLower());
}

bool EnableNetworkHelp()
{
    return IsOnNetworkDrive(vey::FileAndPath::ProgramFolder());
}

} // namespace app
