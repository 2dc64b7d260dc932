#include "datasets/DatasetArchive.h"

#include "dao/Database.h"
#include "dao/PlainFiles.h"
#include "vb/VbError.h"
#include "veyshared/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace datasets {

namespace {

const QString kJournalSuffix = QStringLiteral("-journal");

// The most a rollback journal of a dataset of that many bytes and pages of that size can hold. A
// journal keeps each page the dataset had when its transaction began at most once, with 8 bytes of
// its own (the page's number and a checksum), and until it commits a transaction only grows the
// file, so the dataset's pages now bound those kept. The pages follow a header of one sector, and
// SQLite starts a new header wherever it spilled its cache mid-transaction: at worst one per page,
// a sector being 64 KiB at the most. A mebibyte more holds the last header, the pages sharing the
// last sector and a super-journal's name. That is many times any journal SQLite writes, yet
// bounded: another account's 40 GB sparse file beside a dataset of megabytes is refused before a
// byte of it is copied.
qint64 largestJournalOf(qint64 datasetBytes, qint64 pageSize)
{
    constexpr qint64 kLargestSector = 65536, kPageOwnBytes = 8;
    return (datasetBytes / pageSize + 1) * (pageSize + kPageOwnBytes + kLargestSector) + (qint64(1) << 20);
}

// The page size a dataset's header gives (bytes 16 and 17, 1 standing for 65536); the smallest,
// 512, where it gives none a dataset may have, which makes the bound above the largest.
qint64 pageSizeOf(int dataset)
{
    unsigned char field[2] = {};
    if (::pread(dataset, field, sizeof field, 16) != sizeof field)
        return 512;
    const qint64 size = field[0] == 0 && field[1] == 1 ? 65536 : (qint64(field[0]) << 8) | field[1];
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 512;
}

// The file opened in the folder, and its status; why not as the words after its name ("is a pipe,
// not a plain file", "cannot be read (Permission denied)"), empty when nothing stands there.
struct Opened {
    dao::Descriptor fd;
    struct stat status {};
    QString why;
};

Opened openIn(int folder, const QString &name, const dao::PlainFileRequest &request)
{
    Opened opened;
    dao::OpenedFile file = dao::OpenPlainFile(folder, QFile::encodeName(name), request);
    if (file && ::fstat(file.fd.get(), &opened.status) == 0)
        opened.fd = std::move(file.fd);
    else if (file)
        opened.why = QStringLiteral("cannot be read (%1)").arg(vey::SystemReason(errno));
    else if (file.standing || file.why.isEmpty())
        opened.why = file.why;
    else
        opened.why = QStringLiteral("cannot be read (%1)").arg(file.why);
    return opened;
}

// Why the journal beside the dataset is not played back into its copy, as the words after its
// name; empty when it may be. Only the dataset owner's journal or this account's is taken (another
// account's would make its pages the working data), and only one no larger than a journal of the
// dataset can be (most bytes).
QString whyJournalNotTaken(const Opened &journal, const Opened &dataset, qint64 most)
{
    if (!journal.fd)
        return journal.why;
    const uid_t owner = journal.status.st_uid;
    if (owner != dataset.status.st_uid && owner != ::geteuid())
        return QStringLiteral("is neither this account's nor that of the dataset's owner, '%1': another account's "
                              "journal is never played back into a dataset")
            .arg(dao::AccountName(dataset.status.st_uid));
    if (journal.status.st_size > most)
        return QStringLiteral("is %1 bytes, more than a journal of the dataset (%2 bytes) can hold (at most %3)")
            .arg(qint64(journal.status.st_size))
            .arg(qint64(dataset.status.st_size))
            .arg(most);
    return {};
}

// "the journal beside it, '<path>', made by the account 'x', " and why it is not taken. The account
// is that of what was judged: the file the journal's name leads to, or what stands at the name.
QString journalRefusal(int folder, const QString &name, const QString &shown, const Opened &journal, const QString &why)
{
    struct stat standing = journal.status;
    if (!journal.fd && ::fstatat(folder, QFile::encodeName(name).constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("the journal beside it, '%1', %2").arg(QDir::toNativeSeparators(shown), why);
    return QStringLiteral("the journal beside it, '%1', made by the account '%2', %3")
        .arg(QDir::toNativeSeparators(shown), dao::AccountName(standing.st_uid), why);
}

// Copies the open dataset and its journal (none: -1) to new files of this account's at target and
// its journal's name, no more of the journal than most bytes; false with why, nothing left, when
// a copy fails.
bool copyPair(int dataset, int journal, qint64 most, const QString &target, QString &why)
{
    vey::RemoveOwn(target);
    vey::RemoveOwn(JournalOf(target));
    if (vey::CopyOpenFileToNewPrivateFile(dataset, target, why) &&
        (journal < 0 || vey::CopyOpenFileToNewPrivateFile(journal, JournalOf(target), why, most)))
        return true;
    vey::RemoveOwn(target);
    vey::RemoveOwn(JournalOf(target));
    return false;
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

bool JournalStandsBeside(const QString &dataset)
{
    return vey::WhatStandsAt(JournalOf(dataset)) != vey::Standing::Nothing;
}

DatasetCopy CopyDatasetFile(const QString &source, const QString &target)
{
    DatasetCopy result;
    // The dataset and its journal are judged and copied through one folder and their own
    // descriptors, so what is copied is what was judged.
    QString name;
    const vey::Descriptor folder = vey::OpenFolderOfOwnFile(source, name, result.why);
    if (!folder)
        return result;
    const Opened dataset = openIn(folder.get(), name, {O_RDONLY, 0666, dao::Links::Chosen, false});
    if (!dataset.fd) {
        result.why = QStringLiteral("'%1' %2").arg(QDir::toNativeSeparators(source),
                                                   dataset.why.isEmpty() ? QStringLiteral("is gone") : dataset.why);
        return result;
    }
    // A link at the journal's name is followed only as any link the program meets; the journal has
    // no second name (another file's, which a look at this name would not show).
    const QString journalName = name + kJournalSuffix;
    const Opened journal = openIn(folder.get(), journalName, {O_RDONLY, 0666, dao::Links::WhereNoneCould, true});
    const bool none = !journal.fd && journal.why.isEmpty(); // gone since it was seen: nothing to play back
    const qint64 most = largestJournalOf(dataset.status.st_size, pageSizeOf(dataset.fd.get()));
    if (!none) {
        if (const QString why = whyJournalNotTaken(journal, dataset, most); !why.isEmpty()) {
            result.journalRefused = journalRefusal(folder.get(), journalName, JournalOf(source), journal, why);
            return result;
        }
    }
    if (!copyPair(dataset.fd.get(), none ? -1 : journal.fd.get(), most, target, result.why)) {
        result.why = QStringLiteral("'%1' could not be copied to '%2' (%3)")
                         .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target), result.why);
        return result;
    }
    // The first connection that writes rolls the interrupted transaction back; later read-only
    // opens (the version check) could not.
    if (!none) {
        auto db = dao::Database::open(target);
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        db->close();
    }
    result.copied = true;
    return result;
}

} // namespace datasets
