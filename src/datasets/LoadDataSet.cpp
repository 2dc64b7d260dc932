/*
 * Opens a dataset as the program's one connection, g.DBDll, and prepares the program state that
 * depends on it. LoadDataSet works out the names, waits out a backup, checks the files the dataset
 * depends on, opens the connection, then reads identity, dates, version and settings from it.
 * Nearly all results land in the shared g, so the order matters: later steps read what earlier
 * ones put there. Refusals before the open return at once; from the open onwards, a refusal or a
 * VbError reaches the common end, which closes the connection again. DatasetObjects holds no data
 * of its own and looks at g.DBDll on each call.
 */
#include "datasets/LoadDataSet.h"

#include "appcore/Messages.h"
#include "dao/DaoError.h"
#include "dao/Database.h"
#include "dao/HeldFolders.h"
#include "dao/Recordset.h"
#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DatasetConnection.h"
#include "datasets/DatasetSettings.h"
#include "datasets/DatasetVersion.h"
#include "datasets/HomeFarm.h"
#include "datasets/LoadChecks.h"
#include "datasets/ProgramSettings.h"
#include "datasets/StartUpConstants.h"
#include "veyshared/FolderAndFile.h"

#include <QFileInfo>

namespace datasets {

namespace {

// The working names locate and open the file, while the shown names appear in messages. They
// differ when a working copy is opened on behalf of another file.
struct Names {
    QString folder; // with its trailing separator, or empty
    QString name;
    QString fullPath;
    QString shownPath; // the file messages name
    QString shownName;
};

// Besides working out the names, this stores the name in g.g_strCurrentDataSet when a path is
// given, and that stays so even if the load then fails. Without a path it reads that same field,
// so the field must be filled beforehand.
Names datasetNames(const QString &path, const QString &shown, vey::Declarations &g)
{
    Names n;
    if (!path.isEmpty()) {
        const QString file = vey::SplitFolderAndFile(path).fileName;
        // Cutting the file name off the end keeps the separator, and only the last dot ends the
        // name: "/data/Farm.v2.CDF" gives folder "/data/" and name "Farm.v2".
        n.folder = path.left(path.size() - file.size());
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        n.name = dot < 0 ? file : file.left(dot);
        n.fullPath = path;
        g.g_strCurrentDataSet = n.name;
    } else {
        n.folder = vey::FileAndPath::ProgramFolder() + QLatin1Char('/');
        n.name = g.g_strCurrentDataSet;
        n.fullPath = n.folder + n.name + QStringLiteral(".CDF");
    }
    n.shownPath = shown.isEmpty() ? n.fullPath : shown;
    // A shown file keeps its extension here ("Farm.CDF"), while the dataset's own name comes
    // without one ("Farm").
    n.shownName = shown.isEmpty() ? n.name : QFileInfo(shown).fileName();
    return n;
}

// Sets messageShown along with the box, so the caller of LoadDataSet can tell that the user has
// been told. The warnings in takeIdentity call AppMsgBox directly and leave the flag alone, as
// they do not stop the load.
long show(vey::Declarations &g, const QString &prompt, long buttons, bool &messageShown)
{
    messageShown = true;
    return app::AppMsgBox(prompt, buttons, g.g_strProgName);
}

// Waits while the dataset is being backed up elsewhere (its file absent, "<name>.lck" beside it).
// False after the failure message.
bool waitForBackup(vey::ProgramObjects &p, const Names &n, const LoadDataSetOptions &options,
                   vey::SupportingFilesList &list, bool &messageShown)
{
    vey::Declarations &g = *p.g;
    const QDateTime start = vey::clock().now();
    const QString fileName = n.fullPath.mid(n.folder.size());
    for (;;) {
        // The list is fetched afresh on each pass and before the file is looked for, because on
        // success the caller goes on to use it for the dependent files.
        list = {};
        p.fp->GetSupportingFilesList(n.folder, fileName, list);
        if (QFileInfo::exists(n.fullPath))
            return true;
        const QString first = list.files.value(0);
        // The lock takes the first listed file's name up to its last dot: "Farm.CDF" is guarded by
        // "Farm.lck" in the same folder.
        const QString lockFile = list.folders.value(0) + first.left(first.lastIndexOf(QLatin1Char('.'))) +
                                 QStringLiteral(".lck");
        // With neither dataset nor lock there is no backup to wait for, so the load fails at once
        // instead of using up the waiting time.
        if (!QFileInfo::exists(lockFile)) {
            show(g, QStringLiteral("Can't find '") + n.shownPath + QStringLiteral("' - LoadDataSet Failed!"),
                 vey::mb::Critical, messageShown);
            return false;
        }
        if (options.status)
            options.status(QStringLiteral("Waiting for backup of ") + fileName + QStringLiteral(" to end...."));
        // Measured in fractions of a second and tested before the pause: at exactly 15.0 seconds
        // the loop still sleeps once more, and at 15.25 it gives up.
        if (start.msecsTo(vey::clock().now()) / 1000.0 > kBackupWaitSeconds) {
            show(g, QStringLiteral("It appears that '") + n.shownPath +
                        QStringLiteral("' is currently being backed up - please try again shortly!"),
                 vey::mb::Exclamation, messageShown);
            return false;
        }
        vey::clock().sleep(kBackupPollMilliseconds);
    }
}

// Demonstration, archive and reporting-only marks, then the home farm (step 10 of the open).
void takeIdentity(vey::ProgramObjects &p, const Names &n)
{
    vey::Declarations &g = *p.g;
    vey::PublicFunctions &pf = *p.pf;
    // A Null mark (usual in datasets of other programs of the family) fails the test as a blank would.
    const vb::Variant demo = pf.GetCFField(QStringLiteral("CFDemoDataNoIs012IsYes"));
    g.g_blnDemo = !demo.isNull() && demo.toLong() > 0;
    const bool quiet = g.g_bSuppressMessages || g.g_blnSplitLoad;
    // Catches live data that looks like a demonstration by its name: "Demo2" without the demo mark
    // warns, in any mix of capitals, while a marked dataset does not.
    if (!g.g_blnDemo && n.name.left(4).toUpper() == QLatin1String("DEMO") && !quiet)
        app::AppMsgBox(QStringLiteral("WARNING: Running Live Data called \"DEMO*\": ") + n.name +
                           QStringLiteral("\r\n          'Phone Veyro."),
                       vey::mb::OKOnly, QString());
    // Cleared first so that the mark of a dataset loaded earlier does not carry over; either test
    // below can set it again.
    g.g_blnReportingOnly = false;
    // The field is looked for before it is read, as a dataset may lack the column; a Null counts
    // as not archived.
    const bool archive = p.DAOFuncs->DBFieldExists(QStringLiteral("CFArchive")) &&
                         !pf.GetCFField(QStringLiteral("CFArchive")).isNull() &&
                         pf.GetCFField(QStringLiteral("CFArchive")).toBool();
    if (archive) {
        if (!quiet)
            app::AppMsgBox(QStringLiteral("WARNING: You are about to run ARCHIVE data.\rThe data will run in a "
                                          "'Reporting Only' mode.\r\rPlease contact Veyro if you require further information."),
                           vey::mb::Information, g.g_strProgName);
        g.g_blnReportingOnly = true;
    }
    // The last condition spares the user a second message when the archive test has already set
    // the mode. The mode itself is set whether or not a message is shown.
    if (p.DAOFuncs->DBTempTableExists(QStringLiteral("Parameters"), g.DBDll.get()) &&
        pf.GetParameterField(QStringLiteral("CFReportingOnly"), true).toDouble() > 0 && !g.g_blnReportingOnly) {
        if (!g.g_bSuppressMessages && !g.g_bAutoRunMobile)
            app::AppMsgBox(QStringLiteral("This dataset can only be run in 'Reporting Only' mode.\r\r"
                                          "Please contact Veyro if you require further information."),
                           vey::mb::Exclamation, g.g_strProgName);
        g.g_blnReportingOnly = true;
    }
    LoadHomeFarm(g, QStringLiteral("Main Variables Load"));
}

} // namespace

std::shared_ptr<dao::Database> DatasetObjects::connection() { return vey::program().g->DBDll; }

bool DatasetObjects::isSet() const
{
    // The local copy of the shared pointer keeps the database alive between the two tests.
    const auto db = connection();
    return db && db->isOpen();
}

void DatasetObjects::close() const
{
    vey::program().DAOFuncs->CloseCurrentConnection(vey::program().g->DBDll);
}

DatasetObjects &openDataset()
{
    static DatasetObjects objects;
    return objects;
}

bool LoadDataSet(DatasetObjects &objects, QString &path, const LoadDataSetOptions &options, bool &messageShown)
{
    vey::ProgramObjects &p = vey::program();
    vey::Declarations &g = *p.g;
    bool result = false;
    bool opened = false;
    Names n;
    try {
        // Must come before datasetNames, which builds the file name from this field when no path
        // is given.
        if (g.g_strCurrentDataSet.isEmpty())
            g.g_strCurrentDataSet = g.strLastDataSet;
        n = datasetNames(path, options.shownName, g);

        vey::SupportingFilesList list;
        if (!waitForBackup(p, n, options, list, messageShown))
            return false;
        if (options.status)
            options.status(QString());
        // Starts at 1 because entry 0 is the one the backup wait went by; the rest are files the
        // dataset cannot run without.
        for (int i = 1; i < list.files.size(); ++i) {
            if (!QFileInfo::exists(list.folders.value(i) + list.files.at(i))) {
                show(g, QStringLiteral("The dependant dataset '") + list.files.at(i) +
                            QStringLiteral("' is missing - Unable to proceed!"),
                     vey::mb::Exclamation, messageShown);
                return false;
            }
        }

        // The workspace, the database and the connection are one SQLite connection.
        if (!options.noPassword && g.g_bAutoRunMobile) {
            p.pf->MobileSyncLog(QStringLiteral("Checking Data Lock is available"));
            p.pf->TestDataAccessForMobileSynch(n.fullPath);
            p.pf->MobileSyncLog(QStringLiteral("Data Lock check passed"));
        }
        // Set before the open itself, so that an open that throws is also followed by the close at
        // the end.
        opened = true;
        g.DBDll = dao::Database::open(n.fullPath);
        std::shared_ptr<dao::Database> connection; // the same one, as the connection text names it
        OpenDatasetConnection(n.name, connection, QStringLiteral(".CDF"), path);

        g.g_bLWRSLabData = p.DAOFuncs->TempTableExists(QStringLiteral("LabJobs"));
        // Laboratory data is recognised by its name or by its LabJobs table, so a renamed file is
        // still refused. The result stays false, and the end of the function closes the
        // connection.
        if (n.name.toUpper() == g.g_sLWRS_DATA.toUpper() || g.g_bLWRSLabData) {
            show(g, QStringLiteral("Sorry - you cannot run data called '") + n.shownPath + QStringLiteral("' in ") +
                        g.g_strProgName + QStringLiteral(" - LoadDataSet Failed!"),
                 vey::mb::Critical, messageShown);
        } else {
            LoadControlDetails();
            if (!options.noPassword && !options.skipChecks)
                takeIdentity(p, n);
            if (!options.skipChecks)
                SetTodayAndYearEnds(true);
            // skipChecks is asked first and so wins over noPassword: with both set the load
            // succeeds, with noPassword alone it yields false and the dataset is closed again.
            result = options.skipChecks ? true
                     : options.noPassword ? false
                                          : CheckVerNo(options.stepOption, n.fullPath, options.reopen);
            if (result) {
                result = false;
                // A step or reopen call ends after the version check, leaving settings, data
                // check, file time and diary untouched.
                if (options.stepOption || options.reopen) {
                    result = true;
                } else {
                    SetMainVariables();
                    QString unused;
                    result = CheckDataOnLoad(unused);
                    if (!options.keepFileTime) {
                        // A time left in the Temp field takes precedence over the file's own and
                        // is used once: it is cleared here so that the next load reads the file
                        // again.
                        if (!g.g_strLastModifiedTimeTemp.isEmpty()) {
                            g.g_strLastModifiedTime = g.g_strLastModifiedTimeTemp;
                            g.g_strLastModifiedTimeTemp.clear();
                        } else {
                            g.g_strLastModifiedTime = p.pf->GetFileWrittenTime(n.fullPath);
                        }
                    }
                    if (!options.noDiary) {
                        p.pf->GenerateVeyroReminders();
                        LoadSchedule(true);
                    }
                }
            }
        }
    } catch (const vb::VbError &e) {
        messageShown = true;
        QString description = e.description();
        // What is wrong with the dataset is said of the file shown; a file beside it that cannot be
        // opened, or a full or failing disk, of the working file where it is.
        const bool ofTheWorkingFile = e.number() == dao::err::CannotOpen || e.number() == dao::err::DiskFull ||
                                      e.number() == dao::err::DiskError;
        // Both spellings of the working path are replaced, the plain one and the one
        // ShownHeldPaths gives, since an error may carry either.
        if (!n.fullPath.isEmpty() && !ofTheWorkingFile)
            description.replace(n.fullPath, n.shownPath).replace(dao::ShownHeldPaths(n.fullPath), n.shownPath);
        description = dao::ShownHeldPaths(description);
        g.g_strMsgBoxResponse = QString::number(app::AppMsgBox(
            QStringLiteral("An error occured trying to load Data Set '") + n.shownName +
                QStringLiteral("'\r\n\r\nError Number: ") + QString::number(app::ShownErrorNumber(e.number())) +
                QStringLiteral("\r\n\r\nError Description: ") + description,
            vey::mb::Critical, g.g_strProgName));
        result = false;
    }

    if (g.g_bAutoRunMobile)
        p.pf->MobileSyncLog(QStringLiteral("Data Load Result = ") + (result ? QStringLiteral("True") : QStringLiteral("False")));
    // Covers the refusal, the failed check and the caught error alike. A call that never got as
    // far as opening must not close, as g.DBDll may still hold an earlier dataset.
    if (!result && opened)
        objects.close();
    return result;
}

} // namespace datasets
