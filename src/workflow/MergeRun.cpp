/*
 * Asks the user for event files and imports them one at a time into the open dataset, whose UID
 * each importer is given to match. chooseFiles reads that UID into m_uid and creates the importer
 * before the dialog opens, so it has to run before merge, which uses both. The importer that
 * showed the dialog also takes the first file, while each later file gets a fresh one.
 * refreshDataDate is a separate step for the caller once the merging is done.
 */
#include "workflow/MergeRun.h"
#include "workflow/ChosenFile.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "datasets/DataDate.h"
#include "datasets/LoadDataSet.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/DateFunctions.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FolderAndFile.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/MessageService.h"
#include "veyshared/PublicFunctions.h"

#include <new>


namespace workflow {

namespace {

const QString kMergeKey = QStringLiteral("MastitisCSVMerge");

QString datasetUID()
{
    QString uid;
    dao::Recordset rs = datasets::openDataset().db()->openRecordset(QStringLiteral("SELECT CFYQUID FROM Control"),
                                                                    dao::RecordsetType::Snapshot);
    // A Control table without rows leaves the UID empty.
    if (!rs.eof())
        uid = vey::program().pf->NoNull(rs.value(0));
    rs.close();
    return uid;
}

} // namespace

// Assigning the new importer destroys the previous one, so a reference kept from an earlier
// importerCreated call is no longer valid. The listener is told before Init runs, so that it can
// connect its signals in time.
void MergeRun::newImporter()
{
    m_importer = std::make_unique<import::CImportFile>();
    if (m_listener.importerCreated)
        m_listener.importerCreated(*m_importer);
}

MergeRun::Choice MergeRun::chooseFiles(QObject *owner)
{
    vey::ProgramObjects &p = vey::program();
    m_uid = datasetUID();
    newImporter();
    m_importer->Init(import::kModeEventsCSV);
    m_importer->GetImportFile(owner, p.fp->GetDataExportLocation(kMergeKey, true), {}, true, {});

    // One path, or the folder followed by the names.
    Choice choice;
    const QString chosen = m_importer->ImportFile();
    if (chosen.isEmpty())
        return choice;
    // A multiple choice is one string joined by NUL characters: a folder, a.csv and b.csv split
    // into three parts, giving the folder and two names. A single path has no NUL and stays one
    // part.
    const QStringList parts = chosen.split(QChar(0));
    if (parts.size() == 1) {
        const vey::FolderAndFile split = vey::SplitFolderAndFile(chosen);
        choice.folder = split.folder;
        choice.names << split.fileName;
    } else {
        choice.folder = parts.first();
        choice.names = parts.mid(1);
    }
    return choice;
}

int MergeRun::merge(const Choice &choice)
{
    vey::ProgramObjects &p = vey::program();
    int merged = 0;
    for (qsizetype i = 0; i < choice.names.size(); ++i) {
        if (m_listener.fileStarted)
            m_listener.fileStarted(choice.names.at(i));
        // The first file needs a new importer only when takeImporter has already given away the
        // one from the dialog.
        if (i > 0 || !m_importer)
            newImporter();
        const QString path = p.fp->AddDirSeperator(choice.folder) + choice.names.at(i);
        // The import passes over a name that is no file without a word; the user hears of it.
        if (const QString problem = chosenFileProblem(path, QStringLiteral("an events file")); !problem.isEmpty()) {
            app::AppMsgBox(chosenFileRefusal(path, problem) + QStringLiteral(" - nothing was merged from it."),
                           vey::mb::Exclamation, p.g->g_strProgName);
            continue;
        }
        // After a multiple choice the dialog's importer still holds the joined string, so the
        // single path has to replace it.
        m_importer->setImportFile(path);
        m_importer->Init(import::kModeEventsCSV);
        m_importer->AdvancedAnimalMatching = true;
        m_importer->Enterprise = QStringLiteral("B");
        m_importer->UniqueIDToMatch = m_uid;
        m_importer->ConfirmNonMatchingPrefix = true;
        m_importer->CheckHerdPrefixInHeader = true;
        bool quit = false;
        QString error = QStringLiteral("EMPTY");
        try {
            // Only a True result is counted. A vb::VbError is not caught here: it ends the loop
            // and leaves the remaining files unmerged.
            if (m_importer->ImportFileData(false, quit, nullptr, 1, error, false))
                ++merged;
        } catch (const std::bad_alloc &) {
            // The run has rolled its writes back; the next file is still merged.
            app::AppMsgBox(notEnoughMemory(path, QStringLiteral("merged")), vey::mb::Critical, p.g->g_strProgName);
        }
        // The names share one folder, so it is stored once, whatever the first import returned.
        if (i == 0)
            p.fp->WriteDataExportLocation(kMergeKey, choice.folder);
    }
    return merged;
}

void MergeRun::refreshDataDate()
{
    vey::Declarations &g = *vey::program().g;
    // Today's date stands in g_dtmToday while GetLastEventDate runs; its result then replaces it.
    g.g_dtmToday = vb::fromQDate(vey::clock().today());
    g.g_dtmToday = datasets::GetLastEventDate(g.g_strMainBreedingStockType);
}

} // namespace workflow
