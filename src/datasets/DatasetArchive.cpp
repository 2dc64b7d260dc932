#include "datasets/DatasetArchive.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/OwnFiles.h"

#include <QFile>
#include <QFileInfo>

namespace datasets {

namespace {

const QString kJournalSuffix = QStringLiteral("-journal");

bool copyOver(const QString &source, const QString &target)
{
    vey::RemoveOwn(target);
    // Made for this account alone, writable whatever the original's rights.
    QString why;
    return vey::CopyToNewPrivateFile(source, target, why);
}

} // namespace

QString JournalOf(const QString &dataset)
{
    return dataset + kJournalSuffix;
}

QString ArchiveDataset(const QStringList &unpacked, const QString &archiveName, QString &refusal)
{
    refusal.clear();
    QStringList datasets;
    for (const QString &file : unpacked) {
        if (!file.endsWith(kJournalSuffix, Qt::CaseInsensitive))
            datasets << file;
    }
    if (datasets.size() == 1)
        return datasets.constFirst();
    const qsizetype dot = archiveName.lastIndexOf(QLatin1Char('.'));
    const QString prefix = (dot < 0 ? archiveName : archiveName.left(dot)) + QLatin1Char('.');
    for (const QString &file : std::as_const(datasets)) {
        if (QFileInfo(file).fileName().startsWith(prefix, Qt::CaseInsensitive))
            return file;
    }
    refusal = datasets.isEmpty()
                  ? QStringLiteral("The archive ") + archiveName + QStringLiteral(" holds no dataset")
                  : QStringLiteral("The archive ") + archiveName + QStringLiteral(" holds %1 files and none is named like it")
                                                                      .arg(datasets.size());
    return {};
}

QString HerdDatasetProblem(const QString &dataset)
{
    if (QFileInfo(dataset).size() == 0)
        return QStringLiteral("is empty");
    try {
        auto db = dao::Database::open(dataset, dao::Database::OpenMode::ReadOnly);
        QString missing;
        // The tables every Load reads before anything else: the settings row and the home farm.
        for (const QString &table : {QStringLiteral("CONTROL"), QStringLiteral("Customers")}) {
            if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                                          "COLLATE NOCASE"),
                           {table})
                    .toLong() == 0) {
                missing = table;
                break;
            }
        }
        db->close();
        if (!missing.isEmpty())
            return QStringLiteral("has no %1 table").arg(missing);
    } catch (const vb::VbError &error) {
        return QStringLiteral("is not a dataset file: %1").arg(error.description());
    }
    return {};
}

bool CopyDatasetFile(const QString &source, const QString &target)
{
    const QString journal = JournalOf(source);
    vey::RemoveOwn(JournalOf(target));
    bool ok = copyOver(source, target);
    if (ok && QFileInfo::exists(journal))
        ok = copyOver(journal, JournalOf(target));
    if (!ok) {
        vey::RemoveOwn(target);
        vey::RemoveOwn(JournalOf(target));
        return false;
    }
    // The first connection that writes rolls the interrupted transaction back; later read-only
    // opens (the version check) could not.
    if (QFileInfo::exists(JournalOf(target))) {
        auto db = dao::Database::open(target);
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        db->close();
    }
    return true;
}

} // namespace datasets
