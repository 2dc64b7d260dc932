#include "veyshared/ProgramFolderFiles.h"

#include "veyshared/FileAndPath.h"
#include "veyshared/SettingsFile.h"

#include <QDir>

#include <cerrno>

namespace vey {

std::optional<QByteArray> ReadProgramFolderFile(const QString &name, qint64 bound)
{
    const QString path = FileAndPath::ProgramFolder() + QLatin1Char('/') + name;
    const dao::OpenedFile opened = OpenSettingsToRead(path);
    QString why;
    QByteArray bytes;
    if (!opened) {
        if (opened.error == ENOENT && opened.why.isEmpty())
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

} // namespace vey
