#include "appcore/TextHelpers.h"

#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace app {

namespace {

QString &helpFile()
{
    static QString file;
    return file;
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
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return true;
    static const QList<QByteArray> networkTypes = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                                   "9p", "afs", "ncpfs", "davfs", "fuse.davfs2"};
    return networkTypes.contains(storage.fileSystemType().toLower());
}

bool EnableNetworkHelp()
{
    return IsOnNetworkDrive(vey::FileAndPath::ProgramFolder());
}

} // namespace app
