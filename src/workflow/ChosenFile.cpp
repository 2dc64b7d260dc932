/*
 * Words the refusal of a file the user chose: chosenFileProblem gives a predicate without its
 * subject, chosenFileRefusal sets the quoted path before it, and notEnoughMemory makes a whole
 * message by itself.
 */
#include "workflow/ChosenFile.h"

#include "dao/PlainFiles.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace workflow {

QString chosenFileProblem(const QString &path, const QString &what)
{
    // The status is asked first, so a file that is found is judged by its kind alone, even if its
    // name really holds a replacement character.
    if (struct stat standing {}; dao::ChosenStatus(path, standing)) {
        if (S_ISREG(standing.st_mode))
            return {};
        if (S_ISDIR(standing.st_mode))
            return QStringLiteral("is a folder, not ") + what;
        return QStringLiteral("is not a plain file (a device or a pipe), not ") + what;
    }
    // A name whose bytes are no text in the system's encoding comes back with replacement
    // characters, under which no file can be found.
    if (path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("cannot be opened: its name holds characters the system cannot read (a file copied from "
                              "an older computer or memory stick may have such a name); rename the file and choose it again");
    return QStringLiteral("cannot be found");
}

QString chosenFileRefusal(const QString &path, const QString &problem)
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(path) + QStringLiteral("' ") + problem;
}

QString notEnoughMemory(const QString &path, const QString &step)
{
    // step must be a participle that completes "cannot be", as the "loaded" that LoadRun passes.
    return QStringLiteral("The file ") + QFileInfo(path).fileName() + QStringLiteral(" cannot be ") + step +
           QStringLiteral(": there is not enough memory to read it. Please close other programs and try again, or "
                          "select another file.");
}

} // namespace workflow
