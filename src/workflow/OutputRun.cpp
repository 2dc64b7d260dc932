/*
 * Asks for a CSV path and writes the mastitis rates of six quarters to it. Both chooseFile and
 * write test the path with OutputTargetRefusal against the same m_runFiles, so a file loaded or
 * merged in this run is turned down at either step. The remembered folder links one Output to the
 * next: write stores it under kOutputKey, and chooseFile reads it back as the dialog's starting
 * folder.
 */
#include "workflow/OutputRun.h"

#include "analysis/MastitisRatesExport.h"
#include "appcore/Messages.h"
#include "dao/PlainFiles.h"
#include "veyshared/MessageService.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/FolderAndFile.h"
#include "veyshared/ProgramObjects.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace workflow {

namespace {

const QString kOutputKey = QStringLiteral("MastitisCSV");
constexpr std::int16_t kQuarters = 6;

} // namespace

QString OutputRun::chooseFile(const QString &dataSetUID, QObject *owner) const
{
    // A save dialog of its own: a new name may be typed. The dialog asks nothing of an existing
    // file: a target the Output may not take is refused first, and only then is the user asked
    // whether to replace a file there, in the program's own words.
    vey::FileDialogRequest request;
    request.kind = vey::FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Select Export File");
    request.filter = QStringLiteral("Mastitis Rates CSV|*.CSV");
    request.filterIndex = 1;
    request.defaultExt = QStringLiteral("csv");
    request.initialFolder = vey::program().fp->GetDataExportLocation(kOutputKey, true);
    request.fileName = dataSetUID + QStringLiteral(".CSV");
    request.confirmOverwrite = false;
    const QStringList answer = vey::fileDialogService().choose(request, owner);
    if (answer.isEmpty())
        return {};
    const QString path = answer.first();
    const QString programName = vey::program().g ? vey::program().g->g_strProgName : QString();
    // A refused target gives the same empty path as a cancelled dialog; the user has seen the
    // reason by then.
    if (const QString refused = OutputTargetRefusal(path, m_runFiles); !refused.isEmpty()) {
        app::AppMsgBox(refused, vey::mb::Exclamation, programName);
        return {};
    }
    struct stat standing {};
    // A name where nothing stands yet skips the question. Any answer but Yes, with No as the
    // default button, returns an empty path.
    if (dao::ChosenStatus(path, standing) &&
        app::AppMsgBox(QDir::toNativeSeparators(path) + QStringLiteral(" already exists. Do you want to replace it?"),
                       vey::mb::YesNo | vey::mb::Question | vey::mb::DefaultButton2, programName) != vey::mb::AnsYes)
        return {};
    return path;
}

bool OutputRun::write(const vb::Date &endDate, const QString &path, const Progress &progress) const
{
    vey::ProgramObjects &p = vey::program();
    // Checked again because the path comes from the caller, and what stands there may have changed
    // since chooseFile looked.
    const QString refused = OutputTargetRefusal(path, m_runFiles);
    if (!refused.isEmpty()) {
        app::AppMsgBox(refused, vey::mb::Exclamation, p.g ? p.g->g_strProgName : QString());
        return false;
    }
    vb::Date end = endDate;
    QString stockType = p.g->g_strMainBreedingStockType;
    QString file = path;
    const bool written = analysis::ExportMastitisRatesCSV(end, stockType, file, kQuarters, progress.step, progress.group);
    // The folder is stored only after a successful write, so a failed export leaves the earlier
    // one for the next dialog.
    if (written)
        p.fp->WriteDataExportLocation(kOutputKey, vey::SplitFolderAndFile(file).folder);
    return written;
}

} // namespace workflow
