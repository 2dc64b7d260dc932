// The bytes as a packed JVR extract (a zip archive, a program stub in front of it or not): unpacked
// as the Load unpacks one, into the Spool of a program folder of its own.
#include "datasets/SpoolFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    static const bool set = qputenv("JVR_PROGRAM_FOLDER", QFile::encodeName(folder.path()));
    if (!folder.isValid() || !set)
        __builtin_trap();
    const QString path = folder.filePath(QStringLiteral("JVR0001.EXE"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    QString extracted, message;
    const bool ok = datasets::ExtractJVRFile(path, extracted, message);
    const QString unpacked = datasets::SpoolFolder() + QStringLiteral("/JVR");
    if (ok != message.isEmpty() || ok == extracted.isEmpty())
        __builtin_trap(); // a success says nothing and names its extract; a refusal says why
    if (ok && extracted != QFileInfo(path).absoluteFilePath() && QFileInfo(extracted).absolutePath() != unpacked)
        __builtin_trap(); // an unpacked extract lies in Spool, under the name of the file chosen
    if (!ok && QFileInfo::exists(unpacked))
        __builtin_trap(); // a refused archive leaves nothing unpacked
    // Nothing but the file and Spool in the program folder.
    if (QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() > 2)
        __builtin_trap();
    datasets::RemoveJVRExtract();
    return 0;
}
