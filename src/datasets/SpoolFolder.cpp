#include "datasets/SpoolFolder.h"

#include "veyshared/FileAndPath.h"
#include "datasets/SpoolLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <limits>
#include <utility>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace datasets {

namespace {

// A member name that is one plain file name: no folder part, nothing that leaves the folder.
bool plainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0));
}

bool isLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true; // unreadable attributes: refuse
    if (system != ZIP_OPSYS_UNIX)
        return false;
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return S_ISLNK(mode);
}

FreeSpaceProbe &freeSpaceProbe()
{
    static FreeSpaceProbe probe;
    return probe;
}

qint64 freeSpaceOf(const QString &folder)
{
    if (freeSpaceProbe())
        return freeSpaceProbe()(folder);
    const QStorageInfo storage(folder);
    // A volume that cannot be asked is left to the writes to report.
    return storage.isValid() ? storage.bytesAvailable() : std::numeric_limits<qint64>::max();
}

// The size the archive declares for a member; -1 when it declares none.
qint64 declaredSize(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()))
        return -1;
    return static_cast<qint64>(stat.size);
}

// A member is written up to its declared size and no further: one that runs on is refused, so a
// small archive cannot fill the disk.
// Empty when written, else why not.
QString extractMember(zip_t *archive, zip_uint64_t index, qint64 declared, const QString &target)
{
    zip_file_t *member = zip_fopen_index(archive, index, 0);
    if (!member)
        return QString::fromUtf8(zip_strerror(archive));
    QSaveFile out(target);
    QString why;
    if (!out.open(QIODevice::WriteOnly))
        why = out.errorString();
    std::vector<char> buffer(1 << 16);
    qint64 total = 0;
    while (why.isEmpty()) {
        const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
        total += std::max<zip_int64_t>(n, 0);
        if (n < 0)
            why = QString::fromUtf8(zip_file_strerror(member));
        else if (total > declared)
            why = QStringLiteral("a member holds more than the archive says");
        else if (n == 0)
            break;
        else if (out.write(buffer.data(), n) != n)
            why = out.errorString();
    }
    zip_fclose(member);
    // The flush is asked on its own: a commit does not tell of a failed last write.
    if (why.isEmpty() && (!out.flush() || !out.commit()))
        why = out.errorString();
    return why.isEmpty() ? QString() : QStringLiteral("'%1' could not be written: %2").arg(QDir::toNativeSeparators(target), why);
}

} // namespace

FreeSpaceProbe setFreeSpaceProbe(FreeSpaceProbe probe)
{
    return std::exchange(freeSpaceProbe(), std::move(probe));
}

QString SpoolFolder()
{
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool");
}

void ClearSpoolFolder()
{
    QDir spool(SpoolFolder());
    // Another running copy owns Spool: what is in it is that copy's.
    if (!spool.exists() || SpoolLockHeldByOther())
        return;
    for (const QFileInfo &file : spool.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(file.absoluteFilePath());
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
        f.remove();
    }
    // The unpacked JVR extract is the Load's own and goes with the rest.
    RemoveJVRExtract();
}

bool UnZipFile(const QString &archivePath, const QString &folder, bool overwrite, QStringList *writtenFiles,
               QString *reason)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        if (reason) {
            zip_error_t opened;
            zip_error_init_with_code(&opened, error);
            *reason = QStringLiteral("it cannot be opened as an archive (%1)").arg(QString::fromUtf8(zip_error_strerror(&opened)));
            zip_error_fini(&opened);
        }
        return false;
    }

    struct Member {
        zip_uint64_t index;
        QString target;
        qint64 size;
    };
    std::vector<Member> members;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    const QDir target(folder);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char *raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        ok = plainFileName(name) && !isLink(archive, static_cast<zip_uint64_t>(i));
        if (ok) {
            const QString path = target.absoluteFilePath(name);
            // The resolved path must still lie directly in the folder.
            ok = QFileInfo(path).absolutePath() == QFileInfo(target.absolutePath()).absoluteFilePath() &&
                 (overwrite || !QFileInfo::exists(path));
            members.push_back({static_cast<zip_uint64_t>(i), path, declaredSize(archive, static_cast<zip_uint64_t>(i))});
            ok = ok && members.back().size >= 0;
        }
    }
    // What the members declare must fit in the folder's free space before a byte is written.
    qint64 needed = 0;
    for (const Member &member : members)
        needed = member.size > std::numeric_limits<qint64>::max() - needed ? std::numeric_limits<qint64>::max()
                                                                            : needed + member.size;
    if (ok && needed > freeSpaceOf(target.absolutePath())) {
        ok = false;
        if (reason)
            *reason = QStringLiteral("its files need %1 bytes, more than the free space in '%2'")
                          .arg(needed)
                          .arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    std::vector<QString> written;
    for (size_t i = 0; ok && i < members.size(); ++i) {
        const QString why = extractMember(archive, members[i].index, members[i].size, members[i].target);
        ok = why.isEmpty();
        if (ok)
            written.push_back(members[i].target);
        else if (reason)
            *reason = why;
    }
    zip_discard(archive);
    if (!ok) {
        for (const QString &file : written)
            QFile::remove(file);
    } else if (writtenFiles) {
        for (const QString &file : written)
            *writtenFiles << file;
    }
    return ok;
}

void RemoveJVRExtract()
{
    QDir(SpoolFolder() + QStringLiteral("/JVR")).removeRecursively();
}

bool ExtractJVRFile(const QString &file, QString &extractedFile, QString &message)
{
    extractedFile.clear();
    const QFileInfo info(file);
    if (!info.isFile()) {
        message = QStringLiteral("The JVR file ") + file + QStringLiteral(" could not be found.");
        return false;
    }
    if (info.suffix().compare(QLatin1String("DAT"), Qt::CaseInsensitive) == 0) {
        extractedFile = info.absoluteFilePath();
        return true;
    }
    const QString folder = SpoolFolder() + QStringLiteral("/JVR");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QString reason;
    if (UnZipFile(file, folder, true, nullptr, &reason)) {
        const QStringList data = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files,
                                                        QDir::Name | QDir::IgnoreCase);
        if (data.size() == 1) {
            extractedFile = folder + QLatin1Char('/') + data.first();
            return true;
        }
        // An extract is one herd's: which of several the user meant is not for the Load to guess.
        if (data.size() > 1) {
            QDir(folder).removeRecursively();
            message = QStringLiteral("The JVR file ") + info.fileName() + QStringLiteral(" holds more than one extract (") +
                      data.join(QStringLiteral(", ")) + QStringLiteral("); it must hold the .DAT file of one herd.");
            return false;
        }
    }
    QDir(folder).removeRecursively();
    message = QStringLiteral("The JVR file ") + info.fileName() + QStringLiteral(" could not be extracted") +
              (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason + QLatin1Char('.'));
    return false;
}

} // namespace datasets
