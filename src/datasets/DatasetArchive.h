#pragma once

#include <QString>
#include <QStringList>

// Which unpacked file of a dataset archive is the dataset, and how a dataset file is copied with
// the rollback journal of an interrupted transaction beside it.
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

// Copies a dataset file over target, its journal (when one lies beside it) with it, and lets SQLite
// roll the copy back to its last committed state, as it would the original. False when a copy
// failed (target and its journal are then gone); a copy that does not open raises.
bool CopyDatasetFile(const QString &source, const QString &target);

} // namespace datasets
