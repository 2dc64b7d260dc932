#include "datasets/SpoolFolder.h"

#include "veyshared/FileAndPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool extractMember(zip_t *archive, zip_uint64_t index, const QString &target)
{
    zip_file_t *member = zip_fopen_index(archive, index, 0);
    if (!member)
        return false;
    QSaveFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            ok = out.write(buffer.data(), n) == n;
    }
    zip_fclose(member);
    return ok && out.commit();
}

} // namespace

QString SpoolFolder()
{
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/Spool");
}

void ClearSpoolFolder()
{
    QDir spool(SpoolFolder());
    if (!spool.exists())
        return;
    for (const QFileInfo &file : spool.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(file.absoluteFilePath());
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
        f.remove();
    }
    // The unpacked JVR extract is the Load's own and goes with the rest.
    QDir(SpoolFolder() + QStringLiteral("/JVR")).removeRecursively();
}

bool UnZipFile(const QString &archivePath, const QString &folder, bool overwrite, QStringList *writtenFiles)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;

    struct Member {
        zip_uint64_t index;
        QString target;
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
            members.push_back({static_cast<zip_uint64_t>(i), path});
        }
    }
    ok = ok && !members.empty();
    std::vector<QString> written;
    for (size_t i = 0; ok && i < members.size(); ++i) {
        ok = extractMember(archive, members[i].index, members[i].target);
        if (ok)
            written.push_back(members[i].target);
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
    if (UnZipFile(file, folder, true)) {
        const QStringList data = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files,
                                                        QDir::Name | QDir::IgnoreCase);
        if (!data.isEmpty()) {
            extractedFile = folder + QLatin1Char('/') + data.first();
            return true;
        }
    }
    QDir(folder).removeRecursively();
    message = QStringLiteral("The JVR file ") + info.fileName() + QStringLiteral(" could not be extracted.");
    return false;
}

} // namespace datasets
