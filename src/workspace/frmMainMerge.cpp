// The Merge: clinical-mastitis event files imported into the loaded dataset one by one.
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DataDate.h"
#include "datasets/LoadDataSet.h"

#include <QPushButton>

namespace workspace {

namespace {

const QString kMergeKey = QStringLiteral("MastitisCSVMerge");

} // namespace

void frmMain::cmdMerge_Click()
{
    vey::ProgramObjects &p = vey::program();
    setBusy(true);
    QStringList names;
    QString folder;
    try {
        QString uid;
        {
            dao::Recordset rs = datasets::openDataset().db()->openRecordset(QStringLiteral("SELECT CFYQUID FROM Control"),
                                                                dao::RecordsetType::Snapshot);
            if (!rs.eof())
                uid = p.pf->NoNull(rs.value(0));
            rs.close();
        }
        auto settle = [&uid](import::CImportFile &importer) {
            importer.Init(import::kModeEventsCSV);
            importer.AdvancedAnimalMatching = true;
            importer.Enterprise = QStringLiteral("B");
            importer.UniqueIDToMatch = uid;
            importer.ConfirmNonMatchingPrefix = true;
            importer.CheckHerdPrefixInHeader = true;
        };

        m_cImport = std::make_unique<import::CImportFile>();
        m_cImport->Init(import::kModeEventsCSV);
        connectImporter();
        m_cImport->GetImportFile(this, p.fp->GetDataExportLocation(kMergeKey, true), {}, true, {});

        // One path, or the folder followed by the names.
        const QString chosen = m_cImport->ImportFile();
        if (!chosen.isEmpty()) {
            const QStringList parts = chosen.split(QChar(0));
            if (parts.size() == 1) {
                const qsizetype cut = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
                folder = chosen.left(std::max<qsizetype>(cut, 0));
                names << chosen.mid(cut + 1);
            } else {
                folder = parts.first();
                names = parts.mid(1);
            }
        }

        for (qsizetype i = 0; i < names.size(); ++i) {
            ShowProcessFrame(QStringLiteral("Import Mastitis Data"), names.at(i));
            if (i > 0) {
                m_cImport = std::make_unique<import::CImportFile>();
                connectImporter();
            }
            m_cImport->setImportFile(p.fp->AddDirSeperator(folder) + names.at(i));
            settle(*m_cImport);
            bool quit = false;
            QString error = QStringLiteral("EMPTY");
            if (m_cImport->ImportFileData(false, quit, nullptr, 1, error, false))
                ++m_mergedFiles;
            if (i == 0)
                p.fp->WriteDataExportLocation(kMergeKey, folder);
        }
    } catch (const vb::VbError &error) {
        app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure cmdMerge_Click of Form frmMain")
                           .arg(app::ShownErrorNumber(error.number()))
                           .arg(error.description()),
                       vey::mb::Critical, p.g->g_strProgName);
    }
    HideProcessFrame();
    setBusy(false);
    if (names.isEmpty())
        return;
    if (names.size() > 1 && m_cmdOutput->isEnabled() && m_cmdOutput->isVisible())
        m_cmdOutput->setFocus();

    vey::Declarations &g = *p.g;
    g.g_dtmToday = vb::fromQDate(vey::clock().today());
    g.g_dtmToday = datasets::GetLastEventDate(g.g_strMainBreedingStockType);
    SetLastAction(QStringLiteral("Last Action: ") + vb::formatDate(g.g_dtmToday, QStringLiteral("dd/mm/yyyy")));
}

} // namespace workspace
