// The bytes as a packed JVR extract (a zip archive, a program stub in front of it or not): unpacked
// as the Load unpacks one (the fixture the unpacking's tests unpack through), into the Spool of a
// program folder of its own.
#include "datasets/SpoolFolder.h"
#include "support/JvrArchiveFixture.h"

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
    const readerfixtures::JvrArchiveUnpack unpack(path);
    const bool ok = unpack.ok;
    const QString &extracted = unpack.extracted, &message = unpack.message;
    const QString unpacked = readerfixtures::JvrArchiveUnpack::unpackedFolder();
    if (ok != message.isEmpty() || ok == extracted.isEmpty())
        __builtin_trap(); // a success says nothing and names its extract; a refusal says why
    // The Load names an unpacked extract through the folder it holds open: where that name leads is
    // Spool's JVR folder.
    const QString unpackedTo = QFileInfo(QFileInfo(extracted).absolutePath()).canonicalFilePath();
    if (ok && extracted != QFileInfo(path).absoluteFilePath() &&
        (unpackedTo != QFileInfo(unpacked).canonicalFilePath() || QFileInfo(extracted).fileName() != QFileInfo(path).fileName()))
        __builtin_trap(); // an unpacked extract lies in Spool, under the name of the file chosen
    if (!ok && QFileInfo::exists(unpacked))
        __builtin_trap(); // a refused archive leaves nothing unpacked
    // Nothing but the file and Spool in the program folder.
    if (QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() > 2)
        __builtin_trap();
    // As a Load's end does: Spool emptied and the folders held for it let go, so that no run keeps
    // a descriptor of an earlier one's.
    datasets::ClearSpoolFolder();
    return 0;
}
