/*
 * Turns a file type code into the title and filter of an open-file dialog, shows the dialog and
 * returns the user's choice as one string. Codes come from a constant table, except two whose
 * filter depends on the caller's arguments. The lookup runs first, so an unknown code raises its
 * error before a dialog appears. The starting folder is settled next, and a removable drive, when
 * asked for and found, replaces the folder passed in.
 */
#include "import/ImportFileChoice.h"

#include "vb/VbError.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FileDialogService.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

namespace import {

namespace {

// Holds plain character pointers rather than QString so that the table can be constexpr; the text
// becomes QString only when an entry is picked.
struct Entry {
    std::int32_t code;
    const char *title;
    // Descriptions and patterns alternate, split by a bar, and a semicolon splits the patterns
    // within one pair: code 5 has one pair with two patterns, code 34 has two pairs.
    const char *filter;
};

// One line per file type; codes 3 and 23 have filters that depend on the call and are made below.
constexpr Entry kKinds[] = {
    {4, "Find Westfalia Import File", "Westfalia File (.ADS)|*.ADS"},
    {5, "Find BCMS Cattle On Holding File", "Cattle On Holding (.CSV;.txt)|*.CSV;*.txt"},
    {6, "Find NI Herd List Holding File", "NI Herd List (.csv)|*.csv"},
    {7, "Find Generic Import (Quarnel) File", "Generic Import File (.txt;.csv)|*.txt;*.csv"},
    {8, "Find EDI-DAP File", "EDI-DAP File (.DAT; .UDE)|*.DAT;*.UDE"},
    {9, "Find Interherd Data File", "Interherd (.EDB)|*.EDB"},
    {10, "Find Event Data File", "Event Data (.CSV)|*.CSV"},
    {14, "Find Breed Plan Data File", "Usage (.DAT)|*.DAT"},
    {15, "Find Lely Data File", "Lely File (.2)|*.2"},
    {17, "Find Generic Animal Data File", "Generic Animal File (.CSV)|*.CSV"},
    {18, "Find Results Data File", "Results File (.CSV)|*.CSV"},
    {24, "Find Longhorn Pedigree Data File", "Grassroots File (.CSV)|*.CSV"},
    {25, "Find Gallagher Smart TSI Data File", "Gallagher Smart TSI File (.CSV)|*.CSV"},
    {26, "Find Tag Bucket File", "Tag Bucket (.CSV;.txt)|*.CSV;*.txt"},
    {28, "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    {29, "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    {30, "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    {31, "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    {33, "Find Mobile Data File", "Mobile File (Usage.CSV)|Usage.CSV"},
    {34, "Find Abattoir Data File",
     "Carcass Sheet (*CarcassSheetReport*.CSV)|*CarcassSheetReport*.CSV|Carcass Analysis(*CarcassAnalysisReport*.CSV)|*CarcassAnalysisReport*.CSV"},
    {35, "Find Abattoir Data File",
     "Carcass Sheet (*CarcassSheetReport*.CSV)|*CarcassSheetReport*.CSV|Carcass Analysis(*CarcassAnalysisReport*.CSV)|*CarcassAnalysisReport*.CSV"},
    {37, "Find Crystal Data File", "Crystal File (.2)|*.2"},
    {38, "Find Delpro Milk Data File", "Delpro File (ParlourMilkRecieve.DAT)|ParlourMilkRecieve.DAT"},
    {40, "Find Digistar Data File", "Digistar File (*.txt)|*.txt"},
    {41, "Find Fullwood Yield Data File", "Fullwood Yield File (*.txt)|*.txt"},
    {43, "Find Ice Robotics Data File", "Ice Robotics File (.2)|*.2"},
    {1001, "Find Veyro Data File", "Veyro Dataset (*.QDF)|*.QDF|Veyro Data Archive (.QDZ)|*.QDZ"},
    {1006, "Find Hours File", "Hours File (*.CSV;*.xls)|*.CSV;*.xls"},
};

// The last removable drive that is ready, as the dialog's starting folder; empty when none is.
QString readyRemovableDrive()
{
    QString found;
    // The loop runs on after a match, so with two drives mounted the later one in the system's
    // list wins.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString device = QString::fromUtf8(volume.device());
        // Removable media are mounted under the platform's media folders.
        const QString root = volume.rootPath();
        // A volume mounted read-only does not count; if it is the sole candidate, the caller keeps
        // its own starting folder.
        if (volume.isReady() && !volume.isReadOnly() &&
            (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"))) &&
            !device.isEmpty())
            found = root;
    }
    return found;
}

} // namespace

// The codes with variable filters are answered before the table is searched. On false, kind is
// left as the caller passed it, so its content must not be used.
bool ImportFileDialogFor(std::int32_t fileTypeCode, bool milkFile, const QString &extraFilter,
                         ImportFileDialogKind &kind)
{
    // extraFilter is joined to the end of the pattern list, so it has to be bare patterns without
    // a description: *.ABC gives JVR*.EXE;*.DAT;*.ABC.
    if (fileTypeCode == 3) {
        kind.title = QStringLiteral("Find JVR File");
        kind.filter = extraFilter.isEmpty()
            ? QStringLiteral("JVR Extract File (JVR*.EXE)|JVR*.EXE|JVR Data File (.DAT)|*.DAT")
            : QStringLiteral("JVR Files (JVR*.EXE/.DAT)|JVR*.EXE;*.DAT;") + extraFilter;
        return true;
    }
    // milkFile matters for this code alone.
    if (fileTypeCode == 23) {
        kind.title = QStringLiteral("Find Fabdec Milk Data File");
        kind.filter = milkFile ? QStringLiteral("Fabdec File (MILK*.TXT)|*.TXT")
                               : QStringLiteral("Fabdec File (ICBA.DAT)|ICBA.DAT");
        return true;
    }
    for (const Entry &entry : kKinds) {
        if (entry.code == fileTypeCode) {
            kind.title = QString::fromUtf8(entry.title);
            kind.filter = QString::fromUtf8(entry.filter);
            return true;
        }
    }
    return false;
}

QString SelectImportFileName(QObject *owner, std::int32_t fileTypeCode, const QString &initialFolder,
                             const QString &initialFileName, bool removableDrive, bool milkFile,
                             bool multiSelect, const QString &extraFilter)
{
    ImportFileDialogKind kind;
    if (!ImportFileDialogFor(fileTypeCode, milkFile, extraFilter, kind))
        throw vb::VbError(kUnknownFileTypeError, QStringLiteral("SelectImportFileName"),
                          QStringLiteral("Unknown File Type supplied"));

    vey::FileDialogRequest request;
    request.kind = multiSelect ? vey::FileDialogRequest::Kind::OpenMany : vey::FileDialogRequest::Kind::Open;
    request.title = kind.title;
    request.filter = kind.filter;
    // Settled before the drive is looked for, so that finding none still leaves a folder to start
    // in.
    request.initialFolder = initialFolder.isEmpty() ? vey::FileAndPath::ProgramFolder() : initialFolder;
    request.fileName = initialFileName;
    // There is no floppy drive to start on here; a removable drive is used only when asked for.
    if (removableDrive) {
        const QString drive = readyRemovableDrive();
        if (!drive.isEmpty())
            request.initialFolder = drive;
    }

    const QStringList chosen = vey::fileDialogService().choose(request, owner);
    if (chosen.isEmpty())
        return {};
    // A single pick keeps its full path even with multiSelect, so a caller can tell the two shapes
    // apart by looking for the zero character.
    if (!multiSelect || chosen.size() == 1)
        return chosen.first();

    // Several files: the folder, then each name, separated by the character of code 0.
    QStringList parts{QFileInfo(chosen.first()).absolutePath()};
    // The folder was taken from the first path alone, so the result holds for picks from one
    // folder. Choosing /data/a.csv and /data/b.csv gives /data, a.csv and b.csv, and the caller
    // has to put the folder back in front of each name.
    for (const QString &path : chosen)
        parts << QFileInfo(path).fileName();
    return parts.join(QChar(0));
}

} // namespace import
