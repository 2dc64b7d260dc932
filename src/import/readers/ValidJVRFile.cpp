// The extract check of the import functions lives with the extract's reader, so the format's
// rules stay in one place.
#include "import/readers/ValidJVRFile.h"

#include "dao/HeldFolders.h"
#include "import/readers/JvrExtractReader.h"
#include "import/readers/TextFileProblem.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>

namespace import::readers {

namespace {

// The version line and the herd header lie at the start of the file, after blank lines at most;
// the check reads no more than this of it, however large the file.
constexpr qint64 kCheckedBytes = 1 << 20;

} // namespace

QString jvrFileProblem(const QString &path)
{
    // A file of no text that is no archive either (a picture saved under an extract's name) is said
    // to be neither, which tells the user more than that it holds no text.
    if (const QString unreadable = textFileProblem(path); !unreadable.isEmpty())
        return unreadable.startsWith(QLatin1String("is not a text file"))
                   ? QStringLiteral("is neither a JVR archive nor a JVR extract: it ") + unreadable
                   : unreadable;
    QFile file;
    if (const QString why = dao::OpenForReading(file, path); !why.isEmpty())
        return QStringLiteral("cannot be read (%1)").arg(why);
    const QByteArray start = file.read(kCheckedBytes);
    const QString problem = JvrExtractReader::problem(start);
    if (problem.isEmpty())
        return {};
    if (!file.atEnd() && start.trimmed().isEmpty())
        return QStringLiteral("is invalid for this import: it begins with more than %1 MB of blank lines")
            .arg(kCheckedBytes >> 20);
    return QStringLiteral("is invalid for this import: ") + problem;
}

} // namespace import::readers

namespace veyanimals {

bool cImport_Functions::ValidJVRFile(const QString &path) const
{
    return import::readers::jvrFileProblem(path).isEmpty();
}

} // namespace veyanimals
