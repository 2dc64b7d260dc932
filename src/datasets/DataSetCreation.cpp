/*
 * Makes a new dataset by copying a template database under a name not yet in use. CreateNewDataSet
 * drives the rest: it has the template checked, picks a free name from the files already in the
 * folder, asks the user unless told not to, and then copies. Nothing is written before the copy,
 * so every earlier exit leaves the folder as it was.
 */
#include "datasets/DataSetCreation.h"

#include "appcore/Messages.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace datasets {

namespace {

// Compared as text, which orders versions correctly only because each part is zero-padded to six
// digits.
const QString kOldestTemplate = QStringLiteral("000005.000000.000000");

} // namespace

QString DataTemplatePath()
{
    const QString name = vey::program().g->g_cnstREF_DATA;
    return vey::FileAndPath::ProgramFolder() + QLatin1Char('/') +
           (name.isEmpty() ? QString::fromLatin1(dao::kDataTemplateFileName) : name);
}

namespace {

// The "<base>*.CDF" files of the folder, in the order the folder lists them.
QStringList datasetsOf(const QString &folder, const QString &base)
{
    // QDir matches name filters without regard to case, so "herd3.cdf" is found for the base
    // "Herd". The pattern is a plain prefix: "Herdsman.CDF" is found too.
    return QDir(folder).entryList({base + QStringLiteral("*.CDF")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

QString NextDataSetName(const QString &folder, const QString &base)
{
    // -1 means no file of the base was seen, which differs from 0, a file without a usable number.
    long counter = -1;
    for (const QString &file : datasetsOf(folder, base)) {
        const QString suffix = file.mid(base.size()).section(QLatin1Char('.'), 0, 0);
        if (vb::IsNumeric(vb::Variant(suffix)) && !suffix.isEmpty())
            counter = std::max<long>(counter, vb::CLng(vb::Variant(vb::Val(suffix))));
        else if (counter < 0)
            counter = 0;
    }
    // With "Herd.CDF" and "Herd7.CDF" the counter goes to 0, then 7, and the result is "Herd8";
    // gaps below the highest number are not filled.
    return counter < 0 ? base : base + QString::number(counter + 1);
}

bool DataTemplateUsable()
{
    vey::PublicFunctions &pf = *vey::program().pf;
    const QString path = DataTemplatePath();
    if (!QFileInfo(path).isFile())
        return false;
    try {
        // Only read, in a folder other accounts may write: nothing put beside it is looked at.
        auto db = dao::Database::open(path, dao::Database::OpenMode::Immutable);
        dao::Recordset rs = db->openRecordset(QStringLiteral("SELECT * FROM Control"), dao::RecordsetType::Snapshot);
        rs.moveFirst();
        // The first field spelled exactly CFVerNo or CFDataVerNo holds the version.
        int index = 0;
        // Column order decides when both names are present, and reaching fieldCount means neither
        // is.
        while (index < rs.fieldCount() && rs.fieldName(index) != QLatin1String("CFVerNo") &&
               rs.fieldName(index) != QLatin1String("CFDataVerNo"))
            ++index;
        if (index == rs.fieldCount())
            return false;
        const bool tooOld = pf.DataVersionAsString(rs.value(index).toString()) < kOldestTemplate;
        rs.close();
        db->close();
        return !tooOld;
    } catch (const vb::VbError &) {
        // A template that cannot be opened or read counts as unusable, so callers get false rather
        // than an error.
        return false;
    }
}

bool CreateNewDataSet(const CreateNewDataSetArgs &args, QString &newName, bool &refused, bool &exists)
{
    vey::Declarations &g = *vey::program().g;
    const QString folder = args.folder.isEmpty() ? vey::FileAndPath::ProgramFolder() : args.folder;
    refused = false;
    if (!DataTemplateUsable())
        return false;
    const QString base = args.baseName.isEmpty() ? args.defaultName : args.baseName;
    // exists is set only on this path; on the others it keeps the caller's value.
    if (args.refuseIfExists && !datasetsOf(folder, base).isEmpty()) {
        refused = true;
        exists = true;
        return false;
    }
    const QString name = NextDataSetName(folder, base);
    if (!args.noConfirmation &&
        app::AppMsgBox(QStringLiteral("Do you wish to create a new set of Data?"),
                       vey::mb::OKCancel | vey::mb::Question | vey::mb::DefaultButton2, g.g_strProgName) != vey::mb::AnsOK)
        return false;
    const QString target = vey::program().fp->AddDirSeperator(folder) + name + QStringLiteral(".CDF");
    // The new dataset is this account's alone, made where nothing stands (never through a link).
    QString why;
    // newName is assigned only after the copy succeeds, so a raised error leaves it untouched.
    if (!vey::CopyToNewPrivateFile(DataTemplatePath(), target, why))
        throw vb::VbError(75, QStringLiteral("CreateNewDataSet"),
                          QStringLiteral("Path/File access error: the data template could not be copied to '%1' (%2)")
                              .arg(QDir::toNativeSeparators(target), why));
    newName = name;
    return true;
}

} // namespace datasets
