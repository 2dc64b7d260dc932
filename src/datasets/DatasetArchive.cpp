#include "datasets/DatasetArchive.h"

#include "dao/Database.h"
#include "dao/OtherAccounts.h"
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

const QString kJournalSuffix = QLatin1String(dao::kJournalBeside.suffix);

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

// The most a journal beside the open dataset can hold (largestJournalOf).
qint64 largestJournalBeside(const Opened &dataset)
{
    return largestJournalOf(dataset.status.st_size, pageSizeOf(dataset.fd.get()));
}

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

// Why the file SQLite keeps beside the dataset (its journal, its write-ahead log or the log's index)
// is not read with it, as the words after its name; empty when it may be. Another account's is not
// taken (dao::WhyNotTakenBeside: its pages would become the working data), and only one no larger
// than a journal of the dataset can be (most bytes): the log and its index, checkpointed as SQLite
// does, are smaller still. otherAccounts is set where the owner rule refused it (the words name the
// account).
QString whyBesideNotTaken(const QString &what, const Opened &beside, const Opened &dataset, qint64 most,
                          bool &otherAccounts)
{
    otherAccounts = false;
    if (!beside.fd)
        return beside.why;
    if (const QString why = dao::WhyNotTakenBeside(beside.status, dataset.status.st_uid, what); !why.isEmpty()) {
        otherAccounts = true;
        return why;
    }
    if (beside.status.st_size > most)
        return QStringLiteral("is %1 bytes, more than a journal of the dataset (%2 bytes) can hold (at most %3)")
            .arg(qint64(beside.status.st_size))
            .arg(qint64(dataset.status.st_size))
            .arg(most);
    return {};
}

// "the journal beside it, '<path>', " and why it is not taken, with "made by the account 'x', " before
// a why that does not name the account already. The account is that of what was judged: the file the
// name leads to, or what stands at the name.
QString besideRefusal(int folder, const QString &what, const QString &name, const QString &shown, const Opened &beside,
                      const QString &why, bool namesAccount)
{
    struct stat standing = beside.status;
    if (namesAccount ||
        (!beside.fd && ::fstatat(folder, QFile::encodeName(name).constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0))
        return QStringLiteral("the %1 beside it, '%2', %3").arg(what, QDir::toNativeSeparators(shown), why);
    return QStringLiteral("the %1 beside it, '%2', made by the account '%3', %4")
        .arg(what, QDir::toNativeSeparators(shown), dao::AccountName(standing.st_uid), why);
}

// A file beside the dataset opened to be judged: a link at its name followed only as any link the
// program meets, and none with a second name (another file's, which a look at this name would not
// show).
Opened openBeside(int folder, const QString &name)
{
    return openIn(folder, name, {O_RDONLY, 0666, dao::Links::WhereNoneCould, true});
}

// A file SQLite keeps beside the dataset, at the dataset's name and its suffix, opened and judged
// (whyBesideNotTaken, no larger than most bytes): none when nothing stands there; else refused,
// naming it and its account, when it is not taken.
struct Beside {
    Opened file;
    bool none = false;
    QString refused;
};

Beside judgedBeside(int folder, const QString &datasetName, const QString &source, const Opened &dataset, qint64 most,
                    const dao::BesideFile &kept)
{
    const QString suffix = QLatin1String(kept.suffix), what = QLatin1String(kept.what);
    Beside beside;
    const QString name = datasetName + suffix;
    beside.file = openBeside(folder, name);
    beside.none = !beside.file.fd && beside.file.why.isEmpty();
    if (!beside.none) {
        bool otherAccounts = false;
        if (const QString why = whyBesideNotTaken(what, beside.file, dataset, most, otherAccounts); !why.isEmpty())
            beside.refused = besideRefusal(folder, what, name, source + suffix, beside.file, why, otherAccounts);
    }
    return beside;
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
    // Asked in the folder that holds it, held open, never by its path (as a file chosen is).
    struct stat status {};
    if (!dao::ChosenStatus(dataset, status) || status.st_size == 0)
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

QString FileLinksLeadTo(const QString &chosen)
{
    const QString behind = dao::ChosenCanonicalPath(chosen);
    return behind.isEmpty() ? chosen : behind;
}

QString WhyLogBesideRefused(const QString &source)
{
    QString name, why;
    const vey::Descriptor folder = vey::OpenFolderOfOwnFile(source, name, why);
    if (!folder)
        return {}; // the open that follows tells why the dataset cannot be read
    const Opened dataset = openIn(folder.get(), name, {O_RDONLY, 0666, dao::Links::Chosen, false});
    if (!dataset.fd)
        return {};
    const qint64 most = largestJournalBeside(dataset);
    for (const dao::BesideFile &kept : {dao::kLogBeside, dao::kLogIndexBeside}) {
        const Beside beside = judgedBeside(folder.get(), name, source, dataset, most, kept);
        if (!beside.refused.isEmpty())
            return beside.refused;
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
    const qint64 most = largestJournalBeside(dataset);
    // None when gone since it was seen: nothing to play back.
    const Beside journal = judgedBeside(folder.get(), name, source, dataset, most, dao::kJournalBeside);
    if (!journal.refused.isEmpty()) {
        result.journalRefused = journal.refused;
        return result;
    }
    const bool none = journal.none;
    if (!copyPair(dataset.fd.get(), none ? -1 : journal.file.fd.get(), most, target, result.why)) {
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
