// The weigh-scale imports' report of rejected and doubtful lines, shown before the commit with
// the question whether the import goes on.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/WeighNotes.h"

#include "appcore/Messages.h"
#include "vb/VbError.h"
#include "veyshared/AnsiTextFile.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

namespace import {

namespace {

const QString kReportLineEnd = QStringLiteral("\r\n");

// The report's folder, made when missing: ErrorLogDirectory, else ERROR of the writable program
// folder.
QString reportFolder(const CImportFile &importer)
{
    const QString folder = importer.ErrorLogDirectory.isEmpty()
                               ? vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR")
                               : importer.ErrorLogDirectory;
    QString why;
    // The check also provides the reason that the exception carries, so a folder that cannot be
    // used stops the report here, before a file is opened in it.
    if (!vey::program().fp->checkBackupDir(folder, &why))
        throw vey::FolderNotFound(QStringLiteral("ShowRejectWarnReport"), folder, why);
    return folder;
}

// The wording follows whether the notes cost the file some data or merely ask for a check; both
// texts announce the question that comes after the log.
QString firstPrompt(bool dropsData)
{
    return dropsData ? QStringLiteral("Some data from the file will be rejected.") + kReportLineEnd +
                           QStringLiteral("Click on OK to see the data that will be rejected and then you can "
                                          "confirm if you wish to continue with the import.")
                     : QStringLiteral("Some data from the file requires checking.") + kReportLineEnd +
                           QStringLiteral("Click on OK to see the data that needs checking and then you can "
                                          "confirm if you wish to continue with the import.");
}

} // namespace

// True lets the import go on. A run without notes returns it at once, with no folder made, no
// report written and no question asked.
bool ShowRejectWarnReport(CImportFile &importer, ImportRunData &run)
{
    const readers::WeighNoteSet notes{run.dicRejectedAnimals, run.dicRejectedEvents, run.dicAmalgamatedEvents,
                                      run.dicUnmatchedAnimals, run.dicWarnings};
    if (notes.empty())
        return true;
    // The name depends on the device alone, so imports from the same device share one report path.
    const QString path = reportFolder(importer) + QLatin1Char('/') + readers::weighDeviceName(importer.ImportType()) +
                         QStringLiteral("_Reject_Warn.txt");
    {
        // The inner block ends the writer's life before showLog is given the path, so the viewer
        // does not meet a file still held open for writing.
        vey::AnsiTextFile file(path);
        for (const QString &line : readers::rejectWarnReportLines(readers::headingsInColumnOrder(run.columns), notes))
            file.writeLine(line);
    }
    vey::Declarations &g = *vey::program().g;
    app::AppMsgBox(firstPrompt(notes.dropsData()), vey::mb::Information, g.g_strProgName);
    vey::showLog(path);
    // The second button, No, is the default, so pressing Enter without reading does not start the
    // commit.
    const long answer = app::AppMsgBox(QStringLiteral("Do you want to continue with the import?"),
                                       vey::mb::YesNo | vey::mb::Question | vey::mb::DefaultButton2, g.g_strProgName);
    // The answer is also left in the program's shared response as text; the caller gets just the
    // comparison below, where anything other than Yes stops the import.
    g.g_strResponse = QString::number(answer);
    return answer == vey::mb::AnsYes;
}

} // namespace import
