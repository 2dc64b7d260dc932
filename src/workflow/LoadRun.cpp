#include "workflow/LoadRun.h"
#include "workflow/ChosenFile.h"

#include "appcore/Messages.h"
#include "dao/DaoError.h"
#include "dao/Database.h"
#include "dao/HeldFolders.h"
#include "dao/PlainFiles.h"
#include "dao/QueryIndexes.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "datasets/DataDate.h"
#include "datasets/DataSetCreation.h"
#include "datasets/DatasetArchive.h"
#include "datasets/DatasetOverview.h"
#include "datasets/DatasetSettings.h"
#include "datasets/DatasetVersion.h"
#include "datasets/LiveCowCount.h"
#include "datasets/LoadDataSet.h"
#include "datasets/SpoolFolder.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/FolderAndFile.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace workflow {

namespace {

const QString kWorkingBase = QStringLiteral("Live");

// Puts a copy of the dataset file in place, compacted in the same pass (VACUUM INTO). A file that
// SQLite cannot copy so is copied as it stands, and the open that follows reports it as before.
void copyCompacted(const QString &source, const QString &target)
{
    vey::RemoveOwn(target);
    static const bool inOnePass = dao::shortcutOn("vacuum-into");
    QString why;
    if (!inOnePass && vey::CopyToNewPrivateFile(source, target, why)) { // the long way: copied, then compacted in place
        dao::Database::open(target)->compact();
        return;
    }
    try {
        auto db = dao::Database::open(source, dao::Database::OpenMode::ReadOnly);
        db->compactInto(target);
        db->close();
        return;
    } catch (const vb::VbError &error) {
        vey::RemoveOwn(target);
        // No copy fits where the compacted one did not.
        if (error.number() == dao::err::DiskFull)
            throw;
    }
    vey::RemoveOwn(target);
    if (!vey::CopyToNewPrivateFile(source, target, why))
        throw vb::VbError(75, QStringLiteral("ProcessData"),
                          QStringLiteral("Path/File access error: '%1' could not be copied to '%2' (%3)")
                              .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target), why));
}

// Compacts the closed working dataset into a file beside it that then takes its place: half the
// writing of compacting it where it stands, which is done where the other way fails.
void compactReplacing(const QString &working)
{
    const QString compacted = working + QStringLiteral(".compacted");
    vey::RemoveOwn(compacted);
    try {
        struct stat rights {};
        ::lstat(QFile::encodeName(working).constData(), &rights);
        dao::Database::compactFile(working, compacted);
        vey::SetOwnRights(compacted, rights.st_mode & 07777);
        QString why;
        if (vey::RenameOwn(compacted, working, true, why))
            return;
    } catch (const vb::VbError &) {
    }
    vey::RemoveOwn(compacted);
    dao::Database::compactFile(working);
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
    compactReplacing(working);
}

// A failure of the Load whose reason the user has already been shown.
struct AlreadyReported {};

// A file the Load cannot use, with the sentence that says why.
struct Refused {
    QString message;
};

// The sentence for a dataset file that is no herd dataset of the program, or a damaged one: the
// user can choose another file; the engine's words follow for whoever looks into it.
QString notAHerdDataset(const QString &shown, const QString &cause)
{
    return QStringLiteral("The file ") + vey::SplitFolderAndFile(shown).fileName +
           QStringLiteral(" cannot be loaded: it is not a herd dataset of this program, or it is damaged.\r\n") +
           QStringLiteral("Please select another file and try again.\r\n\r\n(") + cause + QLatin1Char(')');
}

QString notAHerdDatasetFile(const QString &shown, const QString &problem)
{
    return notAHerdDataset(shown, QStringLiteral("The file ") + problem + QLatin1Char('.'));
}

// Errors of the database engine that say the file is no herd dataset as this program knows one.
bool isNotAHerdDatasetError(long number)
{
    constexpr long kUnrecognisedFormat = dao::err::General + 49, kUnknownField = dao::err::General + 61;
    return number == dao::err::General || number == dao::err::NoSuchTable || number == dao::err::ItemNotFound ||
           number == dao::err::SyntaxError || number == kUnrecognisedFormat || number == kUnknownField;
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
    if (opened && datasets::openDataset().isSet())
        return;
    // One message says why: a second one that only says it did not open would tell nothing more.
    if (messageShown)
        throw AlreadyReported{};
    throw vb::VbError(987, QStringLiteral("ProcessData"), QStringLiteral("Unable to open datafile"));
}

// Why no working dataset could be made: most often a data template that is missing or damaged, or
// one the program does not take for who made it or may write it (named with its owner).
QString creationRefusal()
{
    const datasets::DataTemplate source = datasets::ReadDataTemplate();
    if (!source.refusal.isEmpty())
        return QStringLiteral("Sorry - can't create dataset for ") + kWorkingBase +
               QStringLiteral(" - the data template is not used: ") + source.refusal +
               QStringLiteral(".\r\n\r\nPlease ask this computer's administrator to put the program's own data "
                              "template in its place.");
    if (source.bytes.isEmpty())
        return QStringLiteral("Sorry - can't create dataset for ") + kWorkingBase +
               QStringLiteral(" - the data template is missing or damaged.\r\n\r\nIt was looked for as '") +
               QDir::toNativeSeparators(datasets::DataTemplatePath()) + QStringLiteral("'.");
    return QStringLiteral("Sorry - can't create dataset for ") + kWorkingBase + QStringLiteral(" - it already exists!");
}

const QString &programName() { return vey::program().g->g_strProgName; }

} // namespace

LoadRun::LoadRun(import::CImportFile &importer, Listener listener)
    : m_importer(importer), m_listener(std::move(listener))
{
}

void LoadRun::captions(const QString &caption, const QString &detail) const
{
    if (m_listener.captions)
        m_listener.captions(caption, detail);
}

void LoadRun::waitCursor(bool on) const
{
    if (m_listener.waitCursor)
        m_listener.waitCursor(on);
}

QString LoadRun::workingDataSetPath() const
{
    return datasets::SpoolWorkingFolder() + QLatin1Char('/') + m_dataSetName + QStringLiteral(".CDF");
}

bool LoadRun::process(std::int32_t mode)
{
    m_unpackedFiles.clear();
    const QString chosen = m_importer.ImportFile();
    // A dataset file's working copy is known to the user by the file chosen.
    const QString shown = mode == import::kModeFamilyDataset ? chosen : QString();
    try {
        // Every file of the Load in Spool is made, opened and removed through the folder held here.
        if (const QString refusal = datasets::HoldSpoolFolder(); !refusal.isEmpty())
            throw Refused{refusal};
        datasets::CreateNewDataSetArgs args;
        args.baseName = kWorkingBase;
        args.noConfirmation = true;
        args.refuseIfExists = false;
        args.defaultName = kWorkingBase;
        args.folder = datasets::SpoolWorkingFolder() + QLatin1Char('/');
        bool refused = false, exists = false;
        if (!datasets::CreateNewDataSet(args, m_dataSetName, refused, exists)) {
            waitCursor(false);
            app::AppMsgBox(creationRefusal(), vey::mb::Exclamation, programName());
            discardNewDataSet();
            return false;
        }
        const QString working = workingDataSetPath();

        if (mode == import::kModeFamilyDataset)
            putFamilyDatasetInPlace(chosen, working);
        else
            openAsProgramDataSet(working, QString());

        switch (mode) {
        case import::kModeJVR: {
            captions({}, QStringLiteral("Extracting JVR Data......"));
            QString extracted, message;
            if (!datasets::ExtractJVRFile(chosen, extracted, message) || extracted.isEmpty()) {
                waitCursor(false);
                app::AppMsgBox(message, vey::mb::Exclamation, programName());
                discardNewDataSet();
                return false;
            }
            m_importer.setImportFile(extracted);
            if (!runImport())
                return false;
            break;
        }
        case import::kModeWestfalia:
        case import::kModeUniform:
        case import::kModeInterherd:
        case import::kModeICBF:
        case import::kModeQuarnel:
            if (!runImport())
                return false;
            break;
        default:
            break;
        }
        if (mode != import::kModeFamilyDataset)
            m_liveCows = m_importer.LiveCowsInHerd();
        finalise(mode, working, shown);
        // The herd is in the dataset now: the unpacked extract is of no further use.
        datasets::RemoveJVRExtract();
        reportRejectedLines(chosen);
        return true;
    } catch (const vb::VbError &error) {
        waitCursor(false);
        QString description = datasets::ShownSpoolText(error.description());
        const bool notAHerd = mode == import::kModeFamilyDataset && isNotAHerdDatasetError(error.number());
        // What is wrong with the dataset's content is said of the file chosen; anything else (a full
        // disk, a file beside the working copy that cannot be opened) of the working copy in Spool.
        if (notAHerd && !m_dataSetName.isEmpty())
            description.replace(datasets::ShownSpoolText(workingDataSetPath()), shown);
        if (notAHerd)
            app::AppMsgBox(notAHerdDataset(chosen, QStringLiteral("Error %1: %2")
                                                       .arg(app::ShownErrorNumber(error.number()))
                                                       .arg(description)),
                           vey::mb::Exclamation, programName());
        else
            app::AppMsgBox(QStringLiteral("Error %1 (%2) in procedure ProcessImportData of Form frmMain")
                               .arg(app::ShownErrorNumber(error.number()))
                               .arg(description),
                           vey::mb::Critical, programName());
        discardNewDataSet();
        return false;
    } catch (const AlreadyReported &) {
        waitCursor(false);
        discardNewDataSet();
        return false;
    } catch (const Refused &refused) {
        waitCursor(false);
        app::AppMsgBox(datasets::ShownSpoolText(refused.message), vey::mb::Exclamation, programName());
        discardNewDataSet();
        return false;
    } catch (const std::bad_alloc &) {
        // A file far larger than it should be can exhaust the memory: the Load ends, the program
        // does not.
        discardNewDataSet();
        waitCursor(false);
        app::AppMsgBox(notEnoughMemory(chosen, QStringLiteral("loaded")), vey::mb::Critical, programName());
        return false;
    }
}

// The working dataset opened as the program's; its messages name the file shown when one is.
void LoadRun::openAsProgramDataSet(const QString &working, const QString &shown)
{
    datasets::CloseProgramDataSet();
    captions(m_importer.ImportTag() + QStringLiteral(" Import"), QStringLiteral("Creating New Dataset"));
    openWorkingDataSet(working, false, shown);
    dao::addQueryIndexes(*datasets::openDataset().db());
    captions({}, QStringLiteral("Prepare Data Import......"));
}

// A dataset file of the program family becomes the working dataset and is opened with its home
// farm read. A file that is no herd dataset, or whose tables are not what a herd dataset holds, is
// refused in words the user can act on.
void LoadRun::putFamilyDatasetInPlace(const QString &chosen, const QString &working)
{
    qint64 size = 0;
    {
        QFile file;
        if (const QString why = dao::OpenForReading(file, chosen); !why.isEmpty())
            throw Refused{QStringLiteral("The file ") + vey::SplitFolderAndFile(chosen).fileName +
                          QStringLiteral(" cannot be loaded: it cannot be read (") + why + QStringLiteral(").")};
        size = file.size(); // of the file opened, not of whatever the name leads to now
    }
    if (size == 0)
        throw Refused{notAHerdDatasetFile(chosen, QStringLiteral("is empty"))};
    putDatasetFileInPlace(chosen, working);
    if (QString problem = datasets::HerdDatasetProblem(working); !problem.isEmpty())
        throw Refused{notAHerdDatasetFile(chosen, problem.replace(working, chosen).replace(datasets::ShownSpoolText(working), chosen))};
    if (datasets::DataVersionIsNewer(working))
        throw Refused{QStringLiteral("The file ") + vey::SplitFolderAndFile(chosen).fileName +
                      QStringLiteral(" cannot be loaded: it was made by a newer version of the program (its data "
                                     "version is %1; this version reads data up to %2).\r\nPlease update your "
                                     "version of %3 and try again.")
                          .arg(datasets::DataVersionOf(working), datasets::kProgramDataVersion, programName())};
    openAsProgramDataSet(working, chosen);
    readHomeFarm();
}

// The herd details of a dataset file come from its home farm.
void LoadRun::readHomeFarm()
{
    dao::Recordset home = datasets::openDataset().db()->openRecordset(
        QStringLiteral("SELECT * FROM Customers WHERE INSTR(NARecType, '^') > 0"), dao::RecordsetType::Snapshot);
    if (home.eof())
        return;
    auto text = [&home](const char *column) {
        const vb::Variant v = home.value(QString::fromLatin1(column));
        return v.isNull() ? QString() : v.toString();
    };
    import::CHerdDetails &herd = m_importer.HerdDetails();
    herd.HerdName1 = text("NABusName");
    herd.HerdNumber = text("NAMAFFHold");
    herd.ContactName = text("NAName");
    herd.HerdAddress1 = text("NAAdd1");
    home.close();
    m_liveCows = datasets::CountLiveCowsInDataSet();
}

// Where the data came from and when, the dataset's identity, then the dataset compacted and
// opened again as the program's.
void LoadRun::finalise(std::int32_t mode, const QString &working, const QString &shown)
{
    captions(QStringLiteral("Finalising Import"), QStringLiteral("Compress Dataset"));
    // An unpacked extract is recorded by its path in Spool, not by the folder this run holds.
    const QString source = m_importer.ImportFile();
    // Asked in the folder that holds it, held open, never by its path (as a file chosen is).
    struct stat status {};
    const QDateTime modified = dao::ChosenStatus(source, status)
                                   ? QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                                    status.st_mtim.tv_nsec / 1000000)
                                   : QDateTime();
    const vb::Date written = vb::fromQDateTime(modified);
    const vb::Date today = vb::fromQDate(vey::clock().today());
    datasets::DataSetOverviewFields fields;
    fields.businessName = true;
    fields.storeNewIdentifier = false; // stored below with the version stamp
    m_dataSetUID = datasets::GetDataSetOverview(working, fields).section(QLatin1Char('|'), 0, 0);

    datasets::CloseProgramDataSet();
    compactWorkingDataSet(working, mode == import::kModeFamilyDataset);
    openWorkingDataSet(working, true, shown);
    // The source, the identity and the version stamp go in one transaction (one sync of the file,
    // not three). The stamp must follow the reopen, which checks the stored version; nothing
    // before it reads the source fields.
    const std::shared_ptr<dao::Database> kept = datasets::openDataset().db();
    dao::Database &db = *kept;
    db.beginTrans();
    try {
        db.execute(QStringLiteral("UPDATE CONTROL SET CFYQDataSourceLastWritten = ?, CFYQDataSourceLocation = ?, "
                                  "CFYQDataSource = ?, CFYQCreatedDate = ?, CFYQLastRefreshDate = ?"),
                   {written, datasets::ShownSpoolText(source).trimmed(), QString::number(mode), today, today});
        db.execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = ?"), {m_dataSetUID});
        db.execute(QStringLiteral("UPDATE CONTROL SET CFDataVerNo = '999999.1.0'"));
        db.commitTrans();
    } catch (...) {
        db.rollback();
        throw;
    }
    datasets::SetDataDate();
}

void LoadRun::putDatasetFileInPlace(const QString &chosen, const QString &working)
{
    QString source = chosen;
    if (chosen.endsWith(QLatin1Char('z'), Qt::CaseInsensitive)) {
        QString reason;
        const QString name = vey::SplitFolderAndFile(chosen).fileName;
        if (!datasets::UnZipFile(chosen, datasets::SpoolWorkingFolder(), true, &m_unpackedFiles, &reason))
            throw Refused{QStringLiteral("The file ") + name + QStringLiteral(" could not be unpacked") +
                          (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QLatin1Char('.')};
        // Only what this archive unpacked is looked at: the working dataset's own name never
        // shadows a member, whatever the archive is called.
        QString refusal;
        source = datasets::ArchiveDataset(m_unpackedFiles, name, refusal);
        if (source.isEmpty())
            throw Refused{refusal + QStringLiteral(": nothing of it can be loaded.")};
        if (QFileInfo(source).absoluteFilePath() == QFileInfo(working).absoluteFilePath())
            return;
    }
    // What SQLite keeps beside a dataset lies beside the file its name leads to, not beside a link;
    // a member unpacked into Spool is named as Spool is held.
    const QString file = source == chosen ? datasets::FileLinksLeadTo(chosen) : source;
    const auto refuse = [&chosen](const QString &why) {
        return Refused{QStringLiteral("The file ") + vey::SplitFolderAndFile(chosen).fileName +
                       QStringLiteral(" cannot be loaded: ") + why + QLatin1Char('.')};
    };
    // A hot journal beside the file (an interrupted transaction) must come along and be settled, so
    // such a file is copied as it stands; any other is copied and compacted in one pass, with the
    // committed pages of its write-ahead log.
    if (datasets::JournalStandsBeside(file)) {
        const datasets::DatasetCopy copy = datasets::CopyDatasetFile(file, working);
        if (!copy.journalRefused.isEmpty())
            throw refuse(copy.journalRefused);
        if (!copy.copied)
            throw vb::VbError(75, QStringLiteral("ProcessData"), QStringLiteral("Path/File access error: ") + copy.why);
    } else if (const QString why = datasets::WhyLogBesideRefused(file); !why.isEmpty()) {
        throw refuse(why);
    } else {
        copyCompacted(file, working);
    }
    if (source != chosen) {
        // The unpacked member has become the working dataset.
        vey::RemoveOwn(source);
        vey::RemoveOwn(datasets::JournalOf(source));
    }
}

bool LoadRun::runImport()
{
    captions({}, QStringLiteral("Importing File Data......"));
    m_importer.Enterprise = QStringLiteral("B1");
    m_importer.SuppressMessages = true;
    m_importer.setStage(QStringLiteral("SetETagParameters"), [](import::CImportFile &, import::ImportRunData &) {
        datasets::SetETagParameters();
        return true;
    });
    bool quit = false;
    QString error = QStringLiteral("EMPTY");
    const bool imported = m_importer.ImportFileData(false, quit, nullptr, 1, error, false);
    if (imported)
        return true;
    discardNewDataSet();
    waitCursor(false);
    app::AppMsgBox(QStringLiteral("Sorry - import of ") + m_importer.ImportTag() + QStringLiteral(" data has failed."),
                   vey::mb::Critical, programName());
    waitCursor(true);
    return false;
}

// The lines of the file the Load could not use, and those it loaded with a note: how many, of which
// file, that the rest of the herd is loaded, where they are listed, and the list shown when the
// user asks for it. A Load without them says nothing more.
void LoadRun::reportRejectedLines(const QString &chosen) const
{
    const auto rejected = static_cast<std::int32_t>(m_importer.RejectedLines.size());
    const auto noted = static_cast<std::int32_t>(m_importer.NotedLines.size());
    if (rejected == 0 && noted == 0)
        return;
    const vey::ProgramObjects &p = vey::program();
    const QString &log = m_importer.RejectedLinesLog;
    const QString title = QStringLiteral("Import ") + m_importer.ImportTag() + QStringLiteral(" Data");
    // The file the user chose, not the data file unpacked from it.
    const QString file = m_importer.ImportTag() + QStringLiteral(" file ") + vey::SplitFolderAndFile(chosen).fileName;
    // "4 lines of the JVR file X were", or "1 line was" once the file is named.
    const auto lines = [&p, &file](std::int32_t count, bool named) {
        return QString::number(count) + QLatin1Char(' ') + p.pf->DoPlural(count, QStringLiteral("line"), true) +
               (named ? QString() : QStringLiteral(" of the ") + file) +
               (count == 1 ? QStringLiteral(" was") : QStringLiteral(" were"));
    };
    QString text;
    if (rejected > 0)
        text = lines(rejected, false) + QStringLiteral(" rejected; the rest of the herd was loaded.");
    if (noted > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + lines(noted, rejected > 0) +
                QStringLiteral(" loaded with a note.");
    const QString which = rejected == 0 ? QStringLiteral("noted lines")
                          : noted == 0  ? QStringLiteral("rejected lines")
                                        : QStringLiteral("rejected and noted lines");
    waitCursor(false);
    if (log.isEmpty()) {
        const QString &why = m_importer.RejectedLinesLogError;
        app::AppMsgBox(text + QStringLiteral(" The list of the ") + which + QStringLiteral(" could not be written") +
                           (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QLatin1Char('.'),
                       vey::mb::Exclamation, title);
        return;
    }
    app::AppMsgBox(text + QStringLiteral(" The ") + which + QStringLiteral(" are listed in '") + QDir::toNativeSeparators(log) +
                       QStringLiteral("'."),
                   vey::mb::Information, title);
    const long answer = app::AppMsgBox(QStringLiteral("Do you wish to see the ") + which + QLatin1Char('?'),
                                       vey::mb::YesNo | vey::mb::Question | vey::mb::DefaultButton2, programName());
    if (answer == vey::mb::AnsYes)
        vey::showLog(log);
}

void LoadRun::discardNewDataSet()
{
    datasets::CloseProgramDataSet();
    if (!m_dataSetName.isEmpty()) {
        vey::RemoveOwn(workingDataSetPath());
        vey::RemoveOwn(datasets::JournalOf(workingDataSetPath()));
    }
    // Whatever this Load unpacked goes with it, the JVR extract included.
    for (const QString &file : std::as_const(m_unpackedFiles))
        vey::RemoveOwn(file);
    m_unpackedFiles.clear();
    datasets::RemoveJVRExtract();
}

QStringList LoadRun::farmDetails() const
{
    const vey::Declarations &g = *vey::program().g;
    const vey::PublicFunctions &pf = *vey::program().pf;
    const import::CHerdDetails &herd = m_importer.HerdDetails();
    QStringList lines{herd.HerdName1, m_dataSetUID, herd.HerdNumber, herd.ContactName, herd.HerdAddress1,
                      QString::number(m_liveCows) + QLatin1Char(' ') +
                          pf.DoPlural(m_liveCows, QStringLiteral("live cow"), true) + QStringLiteral(" in herd")};
    if (g.g_dtmLastRecordingDate.serial > 0)
        lines << QStringLiteral("Last Rec: ") + vb::formatDate(g.g_dtmLastRecordingDate, QStringLiteral("dd/mm/yyyy"));
    lines << QStringLiteral("Last Action: ") + vb::formatDate(g.g_dtmToday, QStringLiteral("dd/mm/yyyy"));
    return lines;
}

} // namespace workflow
