/*
 * Decides whether a dataset fits this program's data version and converts an older one step by
 * step. CheckVerNo works on the open dataset: it refuses, accepts, or makes a backup, writes a
 * mark in place of the version, runs the steps and writes the program's version at the end. The
 * mark stays in CONTROL while the steps run, so a conversion that was cut short is recognised at
 * the next load. DataVersionOf and DataVersionIsNewer read a closed file on a read-only connection
 * of their own. Versions are compared as text after DataVersionAsString has put them into a
 * comparable form.
 */
#include "datasets/DatasetVersion.h"

#include "appcore/DLLFunctions.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/MovementChain.h"
#include "veyanimals/HerdHelpers.h"
#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/DataDefinition.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/HomeFarm.h"

#include <QFile>
#include <QRegularExpression>

namespace datasets {

namespace {

// Stands in the version columns during a conversion. It is a single group of digits, so
// requireReadableVersion lets it through and CheckVerNo can give it its own message.
const QString kConversionMark = QStringLiteral("99999999999999");
const QString kMarkComparable = QStringLiteral("999999.999999.999999");
// Groups padded to six digits make text order the same as number order: "000009..." sorts below
// "000011...", whereas plain "9" would sort above "11".
const QString kOldestConvertible = QStringLiteral("000009.000007.000012");
constexpr long kCannotConvert = -2147214704; // 0x80041A90

// A version is up to three groups of digits ("11.4.051"). Anything else would compare as text
// against the program's and pass for a newer version. An empty one is the oldest of all, which no
// conversion takes: where the dataset must be used (not only compared), it holds no version.
void requireReadableVersion(const QString &version, const QString &source, bool emptyAllowed)
{
    static const QRegularExpression readable(QStringLiteral(R"(^\s*(\d+(\.\d+){0,2})?\s*$)"));
    if (!readable.match(version).hasMatch())
        throw vb::VbError(34261, source,
                          QStringLiteral("The dataset's version (\"") + version + QStringLiteral("\") cannot be read."));
    if (!emptyAllowed && version.trimmed().isEmpty())
        throw vb::VbError(34261, source, QStringLiteral("The dataset's version cannot be read: it holds none."));
}

// Writes the version into whichever of the two version columns the CONTROL table has.
void writeVersion(dao::Database &db, const QString &version, bool bothColumns)
{
    // A column the table lacks is passed over, since an UPDATE naming it would fail. With
    // bothColumns false only CFDataVerNo is written.
    for (const char *column : {"CFVerNo", "CFDataVerNo"}) {
        const QString name = QString::fromLatin1(column);
        if ((bothColumns || name == QLatin1String("CFDataVerNo")) && db.fieldExists(QStringLiteral("CONTROL"), name))
            db.execute(QStringLiteral("UPDATE CONTROL SET %1 = ?").arg(name), {version});
    }
}

// Everything after the mark: the steps in order from the first above the dataset's version.
void runConversion(vey::ProgramObjects &p, const QString &comparable, bool stepOption)
{
    dao::Recordset groups;
    p.pf->LoadLSGroups(groups, QString());
    // Version 9.7.12 itself is still taken. By now the backup exists and the mark is written, so
    // this refusal also goes through failConversion, which knows it by its number.
    if (comparable < kOldestConvertible)
        throw vb::VbError(kCannotConvert, QStringLiteral("Data Conversion"),
                          QStringLiteral("Can't Convert Data Version - ") + comparable +
                              QStringLiteral("\r\n\r\nPlease send data to Veyro for Conversion."));
    vey::DataDefinition &definition = vey::dataDefinition();
    // The starting version is compared throughout, not one that moves on with the steps. From
    // 10.4.051, a step with threshold 10.4.051 is skipped and one with 11.3.051 runs.
    for (const auto &step : vey::DataDefinition::steps()) {
        if (!(comparable < QLatin1String(step.threshold)))
            continue;
        std::optional<vey::DataDefinitionError> error;
        // A fresh copy for each step, so a change one step makes to it does not reach the next.
        bool option = stepOption;
        if (!definition.RunStep(QString::fromLatin1(step.name), step.takesStepOption ? &option : nullptr, error)) {
            // A step may fail without giving an error; the default one is then raised, so the
            // failure still stops the run.
            const vey::DataDefinitionError e = error.value_or(vey::DataDefinitionError{});
            throw vb::VbError(e.Number, e.Source, e.Description);
        }
        // These two steps have work that must follow them directly, before the next step runs.
        const QLatin1String name(step.name);
        if (name == QLatin1String("CheckVerNo10p4p051")) {
            herd::UpdateMovementsNew(0, 0, QStringLiteral("S"));
        } else if (name == QLatin1String("CheckVerNo11p3p051")) {
            if (conversionFollowUps().checkEIDRecords)
                conversionFollowUps().checkEIDRecords();
            else
                CheckConvertedEIDRecords();
        }
    }
}

// A failed conversion: the dataset is closed, put back from its backup, the user told, and the
// program ends.
[[noreturn]] void failConversion(vey::ProgramObjects &p, const vb::VbError &e, const QString &backupFile,
                                 const QString &datasetPath)
{
    vey::Declarations &g = *p.g;
    std::shared_ptr<dao::Database> db = g.DBDll;
    // The connection is closed and g.DBDll emptied before the restore writes over the dataset's
    // file.
    p.DAOFuncs->CloseCurrentConnection(db);
    g.DBDll.reset();
    // The result changes only the wording, as the program ends either way. If the restore failed,
    // the message names the backup file so that the user can find it.
    const bool restored = p.fp->RestoreDataFromBackup(backupFile, datasetPath);
    const QString restoredText = restored ? QStringLiteral("Your data has been restored to pre-convert position.")
                                          : QStringLiteral("Your data could not be restored from its backup: ") + backupFile;
    // A version too old to convert has a text meant for the user, shown as it is; other errors get
    // a general sentence with their source and description in brackets.
    const QString prompt = e.number() == kCannotConvert
                               ? e.description() + QStringLiteral("[BREAK][BREAK]") + restoredText
                               : QStringLiteral("An Error occurred whilst converting your data.[BREAK][BREAK]") +
                                     restoredText + QStringLiteral("\r\r(") + e.source() + QLatin1Char('|') +
                                     e.description() + QLatin1Char(')');
    app::AppMsgBox(prompt, vey::mb::Critical, g.g_strProgName);
    throw vb::ProgramEnd(1);
}

} // namespace

void CheckConvertedEIDRecords()
{
    const auto checker = app::LoadDLLClassAs<veyanimals::CEIDHandling>(QStringLiteral("VeyAnimals.dll"),
                                                                        QStringLiteral("CEIDHandling"));
    // All four pairs are noted first, then one call checks them together.
    for (const char *family : {"B", "S"})
        for (int which : {1, 2})
            checker->AddEnterpriseToCheck(QString::fromLatin1(family), which);
    checker->CheckEIDRecords();
}

ConversionFollowUps &conversionFollowUps()
{
    static ConversionFollowUps followUps;
    return followUps;
}

bool CheckVerNo(bool stepOption, const QString &datasetPath, bool)
{
    vey::ProgramObjects &p = vey::program();
    vey::Declarations &g = *p.g;
    requireReadableVersion(g.g_strDataVerNo, QStringLiteral("CheckVerNo"), false);
    // The mark gets its comparable form here directly, not from DataVersionAsString, so the test
    // for a part conversion below can match it exactly.
    const QString comparable = g.g_strDataVerNo == kConversionMark ? kMarkComparable
                                                                   : p.pf->DataVersionAsString(g.g_strDataVerNo);
    const QString programVersion = p.pf->DataVersionAsString(kProgramDataVersion);

    // The stepOption lifts this check for conLWRSm but not for conZarvo. Only a dataset with at
    // least one employment is refused; the two errors tell a PRPay table that is there but
    // unusable from one that is absent.
    if (!p.pf->DataCheck_PRPay_Useable() && (g.conZarvo || (g.conLWRSm && !stepOption))) {
        dao::Recordset rs = g.DBDll->openRecordset(QStringLiteral("SELECT * FROM PREmployments LIMIT 1"),
                                                   dao::RecordsetType::Snapshot);
        if (!rs.eof()) {
            if (p.DAOFuncs->TempTableExists(QStringLiteral("PRPay")))
                throw vb::VbError(-2147214501, QStringLiteral("CheckVerNo"),
                                  QStringLiteral("PRPay Table Unavailable - Revert relevant KB and reload data (Jan '19 Windows Update)"));
            throw vb::VbError(-2147214500, QStringLiteral("CheckVerNo"),
                              QStringLiteral("PRPay Table Missing - Data repair required (Jan '19 Windows Update)"));
        }
        rs.close();
    }

    // Must come before the comparison with the program's version, where a first group of 999999
    // would pass for a newer dataset. The exact mark means a conversion was cut short; any other
    // version with this first group counts as corrupt.
    if (comparable.section(QLatin1Char('.'), 0, 0) == QLatin1String("999999")) {
        if (comparable == kMarkComparable)
            throw vb::VbError(34260, QStringLiteral("Part Conversion"),
                              QStringLiteral("This data has only been partially converted and cannot be loaded.\rPlease contact Veyro."));
        throw vb::VbError(34261, QStringLiteral("Corrupted"), QStringLiteral("This data is corrupt and cannot be loaded."));
    }
    if (comparable > programVersion) {
        g.g_strMsgBoxResponse = QString::number(app::AppMsgBox(
            QStringLiteral("Old Program Version - Cannot open the selected Data!"), vey::mb::Critical, g.g_strProgName));
        return false;
    }
    // An equal version is accepted with nothing written and no backup made.
    if (comparable == programVersion)
        return true;

    // Loaded before anything is changed, so a dataset without a single home address is refused
    // while it still has its old version.
    LoadHomeFarm(g, QStringLiteral("Conversion"));
    QString backupFile;
    // The backup must be made before the mark is written, or a restore would bring back a dataset
    // marked as partly converted.
    if (!p.fp->BackupData_With_VersionNo(backupFile, datasetPath))
        throw vb::VbError(34261, QStringLiteral("Conversion"),
                          QStringLiteral("Data Conversion - Unable to continue without Data Backup!"));
    writeVersion(*g.DBDll, kConversionMark, true);

    try {
        runConversion(p, comparable, stepOption);
        // Written only after the last step has succeeded; the copy on g follows, so that later
        // readers see the new version.
        writeVersion(*g.DBDll, kProgramDataVersion, false);
        g.g_strDataVerNo = kProgramDataVersion;
    } catch (const vb::VbError &e) {
        failConversion(p, e, backupFile, datasetPath);
    }
    // Reached only with the new version in place, when the backup is no longer needed for a
    // restore.
    vey::RemoveOwn(backupFile);
    return true;
}

bool DataVersionIsNewer(const QString &datasetPath)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    // Both sides take the same padded form, so 11.10 counts as newer than 11.4.051, as it would
    // not in plain text.
    return pf.DataVersionAsString(DataVersionOf(datasetPath)) > pf.DataVersionAsString(kProgramDataVersion);
}

QString DataVersionOf(const QString &datasetPath)
{
    auto db = dao::Database::open(datasetPath, dao::Database::OpenMode::ReadOnly);
    QString version;
    try {
        dao::Recordset rs = db->openRecordset(QStringLiteral("SELECT * FROM Control"), dao::RecordsetType::Snapshot);
        rs.moveFirst();
        // CFDataVerNo where it can be read (the column there, not Null, not blank), else CFVerNo;
        // neither leaves the version empty.
        for (const char *column : {"CFDataVerNo", "CFVerNo"}) {
            const QString name = QString::fromLatin1(column);
            if (!rs.hasField(name))
                continue;
            const vb::Variant stored = rs.value(name);
            // Null is turned into an empty text, so that the loop goes on to the older column just
            // as it does for a blank one.
            version = stored.isNull() ? QString() : stored.toString();
            if (!version.trimmed().isEmpty())
                break;
        }
    } catch (const vb::VbError &e) {
        // An item that is not found leaves the version as read so far, normally empty; any other
        // database error goes to the caller.
        if (e.number() != dao::err::ItemNotFound)
            throw;
    }
    db->close();
    requireReadableVersion(version, QStringLiteral("DataVersionIsNewer"), true);
    return version.trimmed();
}

} // namespace datasets
