#pragma once

#include <QString>
#include <QStringList>

// Which unpacked file of a dataset archive is the dataset, and how a dataset file is copied with
// the rollback journal of an interrupted transaction beside it (judged first: another account's
// journal beside the dataset is never played back into it).
namespace datasets {

// The rollback journal SQLite keeps beside a dataset during a transaction: "<dataset>-journal".
QString JournalOf(const QString &dataset);

// The dataset among the files an archive unpacked (full paths; journals are not datasets): the only
// one, else the one named like the archive ("<archive base>.*"). Empty, with the reason in refusal,
// when the archive holds no dataset or several and none named like it.
QString ArchiveDataset(const QStringList &unpacked, const QString &archiveName, QString &refusal);

// Why a dataset file put in place for a Load is no herd dataset, as the words after "it":
// "is empty", "is not a dataset file (...)", "has no CONTROL table". Empty when it is one.
QString HerdDatasetProblem(const QString &dataset);

// True when anything stands at the journal's name beside the dataset (a link taken as a link).
bool JournalStandsBeside(const QString &dataset);

// What became of a dataset file copied with its journal.
struct DatasetCopy {
    bool copied = false;
    // The journal not taken, the Load refused: "the journal beside it, '<path>', made by the account
    // 'x', is a pipe, not a plain file". Empty when it was taken, or when a copy failed.
    QString journalRefused;
    // A copy that failed: "'<source>' could not be copied to '<target>' (<the system's reason>)".
    QString why;
};

// Copies a dataset file over target, the journal beside it with it, and lets SQLite roll the copy
// back to its last committed state, as it would the original. The journal is taken only where it is
// a plain file of the dataset owner's or this account's (a link at its name followed only as the
// program follows any link), with no second name, and no larger than a journal of the dataset can
// be; else nothing is copied and journalRefused says why, naming the journal and its account. A
// failed copy leaves neither target nor its journal; a copy that does not open raises.
DatasetCopy CopyDatasetFile(const QString &source, const QString &target);

} // namespace datasets
