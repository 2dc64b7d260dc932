// The Load: a JVR extract imported, or a dataset file of the program family put in place, in a
// fresh working dataset of the spool folder.
#include "workspace/frmMain.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/QueryIndexes.h"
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
#include "datasets/DataDate.h"
#include "datasets/DataSetCreation.h"
#include "datasets/DatasetOverview.h"
#include "datasets/DatasetVersion.h"
#include "datasets/LiveCowCount.h"
#include "datasets/LoadDataSet.h"
#include "datasets/SpoolFolder.h"
#include "veyshared/FolderAndFile.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DatasetSettings.h"
#include "datasets/DatasetArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>

namespace workspace {

namespace {

const QString kWorkingBase = QStringLiteral("Live");

// The hourglass for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// Puts a copy of the dataset file in place, compacted in the same pass (VACUUM INTO). A file that
// SQLite cannot copy so is copied as it stands, and the open that follows reports it as before.
void copyCompacted(const QString &source, const QString &target)
{
    QFile::remove(target);
    try {
        auto db = dao::Database::open(source, dao::Database::OpenMode::ReadOnly);
        db->compactInto(target);
        db->close();
        return;
    } catch (const vb::VbError &) {
        QFile::remove(target);
    }
    if (!QFile::copy(source, target))
        throw vb::VbError(75, QStringLiteral("ProcessData"), QStringLiteral("Path/File access error"));
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
}

// Compacts the closed working dataset, unless it is compact already: a dataset file put in place
// was compacted as it was copied, and keeps no free pages unless its opening changed it.
void compactWorkingDataSet(const QString &working, bool copiedCompacted)
{
    if (copiedCompacted) {
        auto db = dao::Database::open(working);
        const bool compact = db->scalar(QStringLiteral("PRAGMA freelist_count")).toLong() == 0;
        db->close();
        if (compact)
            return;
    }
    dao::Database::compactFile(working);
}

// Opens the working dataset as the program's; a dataset that does not open ends the Load.
// Its messages name the file the user chose, not the working copy.
void openWorkingDataSet(QString path, bool reopen, const QString &shown)
{
    datasets::LoadDataSetOptions options;
    options.reopen = reopen;
    options.shownName = shown;
    bool messageShown = false;
    const bool opened = datasets::LoadDataSet(datasets::openDataset(), path, options, messageShown);
    if (!opened || !datasets::openDataset().isSet())
        throw vb::VbError(987, QStringLiteral("ProcessData"), QStringLiteral("Unable to open datafile"));
}

// Why no working dataset could be made: most often a data template that is missing or damaged.
QString creationRefusal()
{
    if (!datasets::DataTemplateUsable())
        return QStringLiteral("Sorry - can't create dataset for ") + kWorkingBase +
               QStringLiteral(" - the data template is missing or damaged.\r\n\r\nIt was looked for as '") +
               QDir::toNativeSeparators(datasets::DataTemplatePath()) + QStringLiteral("'.");
    return QStringLiteral("Sorry - can't create dataset for ") + kWorkingBase + QStringLiteral(" - it already exists!");
}

} // namespace

QString frmMain::workingDataSetPath() const
{
    return datasets::SpoolFolder() + QLatin1Char('/') + m_strDataSetName + QStringLiteral(".CDF");
}

void frmMain::cmdLoad_Click()
{
    vey::Declarations &g = *vey::program().g;
    vey::FileAndPath &fp = *vey::program().fp;
    g.g_bSuppressMessages = true;
    ShowProcessFrame(QStringLiteral("Import File Data"),
                     QStringLiteral("Importing ") + m_cImport->ImportTag() + QStringLiteral(" Data....."));
    setBusy(true);

    const QString key = QStringLiteral("Mastitis") + m_cImport->ImportTag() + QStringLiteral("Load");
    const std::int32_t startingType = m_lngImportFileType;
    try {
        QString folder = fp.GetDataExportLocation(key, true);
        m_cImport->GetImportFile(this, folder, {}, false,
                                 m_lngImportFileType == import::kModeJVR ? QStringLiteral("*.QDZ;*.QDF") : QString());
        const QString chosen = m_cImport->ImportFile();
        if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
            const QString extension = chosen.mid(chosen.lastIndexOf(QLatin1Char('.')) + 1).trimmed().toUpper();
            if (m_lngImportFileType == import::kModeJVR &&
                (extension == QLatin1String("QDF") || extension == QLatin1String("QDZ")))
                m_lngImportFileType = import::kModeFamilyDataset;
            folder = vey::SplitFolderAndFile(chosen).folder;
            if (ProcessImportData()) {
                m_blnDataLoaded = true;
                m_cmdLoad->setEnabled(false);
                m_cmdMerge->setEnabled(true);
                m_cmdOutput->setEnabled(true);
                fp.WriteDataExportLocation(key, folder);
            } else {
                // A failed Load leaves the window as it found it, so the next dialog offers the
                // same files again.
                m_lngImportFileType = startingType;
            }
        }
    } catch (const vb::VbError &error) {
        m_lngImportFileType = startingType;
        app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure cmdLoad_Click of Form frmMain")
                           .arg(app::ShownErrorNumber(error.number()))
                           .arg(error.description()),
                       vey::mb::Critical, g.g_strProgName);
    }
    g.g_bSuppressMessages = false;
    setBusy(false);
    HideProcessFrame();
    if (m_blnDataLoaded && m_cmdMerge->isVisible())
        m_cmdMerge->setFocus();
}

bool frmMain::ProcessImportData()
{
    vey::Declarations &g = *vey::program().g;
    WaitCursor cursor;
    m_unpackedFiles.clear();
    const QString chosen = m_cImport->ImportFile();
    // A dataset file's working copy is known to the user by the file chosen.
    const QString shown = m_lngImportFileType == import::kModeFamilyDataset ? chosen : QString();
    try {
        vey::program().fp->checkBackupDir(QStringLiteral("Spool"));
        datasets::CreateNewDataSetArgs args;
        args.baseName = kWorkingBase;
        args.noConfirmation = true;
        args.refuseIfExists = false;
        args.defaultName = kWorkingBase;
        args.folder = datasets::SpoolFolder() + QLatin1Char('/');
        bool refused = false, exists = false;
        if (!datasets::CreateNewDataSet(args, m_strDataSetName, refused, exists)) {
            cursor.restore();
            app::AppMsgBox(creationRefusal(), vey::mb::Exclamation, g.g_strProgName);
            DiscardNewDataSet();
            return false;
        }
        const QString working = workingDataSetPath();

        if (m_lngImportFileType == import::kModeFamilyDataset) {
            putDatasetFileInPlace(m_cImport->ImportFile(), working);
            if (datasets::DataVersionIsNewer(working))
                throw vb::VbError(453, QString(),
                                  QStringLiteral("The data you are trying to use appears to have been created on a "
                                                 "newer version of the program\r\nPlease update your version of ") +
                                      g.g_strProgName + QStringLiteral(" and try again."));
        }

        datasets::CloseProgramDataSet();
        SetProgressCaptions(m_cImport->ImportTag() + QStringLiteral(" Import"), QStringLiteral("Creating New Dataset"));
        openWorkingDataSet(working, false, shown);
        dao::addQueryIndexes(*datasets::openDataset().db());
        SetProgressCaptions({}, QStringLiteral("Prepare Data Import......"));

        std::int32_t liveCows = 0;
        switch (m_lngImportFileType) {
        case import::kModeFamilyDataset: {
            dao::Recordset home = datasets::openDataset().db()->openRecordset(
                QStringLiteral("SELECT * FROM Customers WHERE INSTR(NARecType, '^') > 0"), dao::RecordsetType::Snapshot);
            if (!home.eof()) {
                auto text = [&home](const char *column) {
                    const vb::Variant v = home.value(QString::fromLatin1(column));
                    return v.isNull() ? QString() : v.toString();
                };
                import::CHerdDetails &herd = m_cImport->HerdDetails();
                herd.HerdName1 = text("NABusName");
                herd.HerdNumber = text("NAMAFFHold");
                herd.ContactName = text("NAName");
                herd.HerdAddress1 = text("NAAdd1");
                home.close();
                liveCows = datasets::CountLiveCowsInDataSet();
            }
            break;
        }
        case import::kModeJVR: {
            SetProgressCaptions({}, QStringLiteral("Extracting JVR Data......"));
            QString extracted, message;
            if (!datasets::ExtractJVRFile(m_cImport->ImportFile(), extracted, message) || extracted.isEmpty()) {
                cursor.restore();
                app::AppMsgBox(message, vey::mb::Exclamation, g.g_strProgName);
                DiscardNewDataSet();
                return false;
            }
            m_cImport->setImportFile(extracted);
            if (!RunImport())
                return false;
            break;
        }
        case 4:
        case 8:
        case 9:
        case 16:
        case 20:
            if (!RunImport())
                return false;
            break;
        default:
            break;
        }
        if (m_lngImportFileType != import::kModeFamilyDataset)
            liveCows = m_cImport->LiveCowsInHerd();

        // Finalising.
        SetProgressCaptions(QStringLiteral("Finalising Import"), QStringLiteral("Compress Dataset"));
        const QString source = m_cImport->ImportFile();
        const vb::Date today = vb::fromQDate(vey::clock().today());
        datasets::openDataset().db()->execute(
            QStringLiteral("UPDATE CONTROL SET CFYQDataSourceLastWritten = ?, CFYQDataSourceLocation = ?, "
                           "CFYQDataSource = ?, CFYQCreatedDate = ?, CFYQLastRefreshDate = ?"),
            {vb::fromQDateTime(QFileInfo(source).lastModified()), source.trimmed(),
             QString::number(m_lngImportFileType), today, today});

        datasets::DataSetOverviewFields fields;
        fields.businessName = true;
        m_strDataSetUID = datasets::GetDataSetOverview(working, fields).section(QLatin1Char('|'), 0, 0);

        datasets::CloseProgramDataSet();
        compactWorkingDataSet(working, m_lngImportFileType == import::kModeFamilyDataset);
        openWorkingDataSet(working, true, shown);
        datasets::openDataset().db()->execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = ?"), {m_strDataSetUID});
        datasets::openDataset().db()->execute(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '999999.1.0'"));
        datasets::SetDataDate();

        showFarmDetails(liveCows);
        m_fraFarmDetail->show();
        return true;
    } catch (const vb::VbError &error) {
        cursor.restore();
        QString description = error.description();
        if (!m_strDataSetName.isEmpty() && !shown.isEmpty())
            description.replace(workingDataSetPath(), shown);
        app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure ProcessImportData of Form frmMain")
                           .arg(app::ShownErrorNumber(error.number()))
                           .arg(description),
                       vey::mb::Critical, g.g_strProgName);
        DiscardNewDataSet();
        return false;
    }
}

void frmMain::putDatasetFileInPlace(const QString &chosen, const QString &working)
{
    QString source = chosen;
    if (chosen.endsWith(QLatin1Char('z'), Qt::CaseInsensitive)) {
        QString reason;
        if (!datasets::UnZipFile(chosen, datasets::SpoolFolder(), true, &m_unpackedFiles, &reason))
            throw vb::VbError(122, QStringLiteral("ProcessData"),
                              QStringLiteral("Unable to uncompress datafile") +
                                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        // Only what this archive unpacked is looked at: the working dataset's own name never
        // shadows a member, whatever the archive is called.
        QString refusal;
        source = datasets::ArchiveDataset(m_unpackedFiles, vey::SplitFolderAndFile(chosen).fileName, refusal);
        if (source.isEmpty())
            throw vb::VbError(122, QStringLiteral("ProcessData"), refusal);
        if (QFileInfo(source).absoluteFilePath() == QFileInfo(working).absoluteFilePath())
            return;
    }
    // A hot journal beside the file (an interrupted transaction) must come along and be settled, so
    // such a file is copied as it stands; any other is copied and compacted in one pass.
    if (QFileInfo::exists(datasets::JournalOf(source))) {
        if (!datasets::CopyDatasetFile(source, working))
            throw vb::VbError(75, QStringLiteral("ProcessData"), QStringLiteral("Path/File access error"));
    } else {
        copyCompacted(source, working);
    }
    if (source != chosen) {
        // The unpacked member has become the working dataset.
        QFile::remove(source);
        QFile::remove(datasets::JournalOf(source));
    }
}

bool frmMain::RunImport()
{
    SetProgressCaptions({}, QStringLiteral("Importing File Data......"));
    m_cImport->Enterprise = QStringLiteral("B1");
    m_cImport->SuppressMessages = true;
    m_cImport->setStage(QStringLiteral("SetETagParameters"), [](import::CImportFile &, import::ImportRunData &) {
        datasets::SetETagParameters();
        return true;
    });
    bool quit = false;
    QString error = QStringLiteral("EMPTY");
    if (m_cImport->ImportFileData(false, quit, nullptr, 1, error, false))
        return true;
    DiscardNewDataSet();
    QGuiApplication::restoreOverrideCursor();
    app::AppMsgBox(QStringLiteral("Sorry - import of ") + m_cImport->ImportTag() + QStringLiteral(" data has failed."),
                   vey::mb::Critical, vey::program().g->g_strProgName);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return false;
}

void frmMain::DiscardNewDataSet()
{
    datasets::CloseProgramDataSet();
    if (!m_strDataSetName.isEmpty()) {
        QFile::remove(workingDataSetPath());
        QFile::remove(datasets::JournalOf(workingDataSetPath()));
    }
    // Whatever this Load unpacked goes with it, the JVR extract included.
    for (const QString &file : std::as_const(m_unpackedFiles))
        QFile::remove(file);
    m_unpackedFiles.clear();
    datasets::RemoveJVRExtract();
}

void frmMain::showFarmDetails(std::int32_t liveCows)
{
    const vey::Declarations &g = *vey::program().g;
    const vey::PublicFunctions &pf = *vey::program().pf;
    const import::CHerdDetails &herd = m_cImport->HerdDetails();
    AddFarmDetail(herd.HerdName1, true);
    AddFarmDetail(m_strDataSetUID);
    AddFarmDetail(herd.HerdNumber);
    AddFarmDetail(herd.ContactName);
    AddFarmDetail(herd.HerdAddress1);
    AddFarmDetail(QString::number(liveCows) + QLatin1Char(' ') +
                  pf.DoPlural(liveCows, QStringLiteral("live cow"), true) + QStringLiteral(" in herd"));
    if (g.g_dtmLastRecordingDate.serial > 0)
        AddFarmDetail(QStringLiteral("Last Rec: ") + vb::formatDate(g.g_dtmLastRecordingDate, QStringLiteral("dd/mm/yyyy")));
    AddFarmDetail(QStringLiteral("Last Action: ") + vb::formatDate(g.g_dtmToday, QStringLiteral("dd/mm/yyyy")));
}

} // namespace workspace
