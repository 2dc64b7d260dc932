#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace dao {
class Database;
}

namespace datasets {

// The open dataset as the program holds it: workspace, database and connection. With SQLite they
// are one connection, and the program keeps it in one place, g.DBDll; ws, db and cn are views of
// that one, never copies kept in step.
struct DatasetObjects {
    std::shared_ptr<dao::Database> ws() const { return connection(); }
    std::shared_ptr<dao::Database> db() const { return connection(); }
    std::shared_ptr<dao::Database> cn() const { return connection(); }
    bool isSet() const;
    // Closes the one connection (when open) and empties it.
    void close() const;

private:
    static std::shared_ptr<dao::Database> connection();
};
// The program's open dataset (g_wsData, g_dbData, g_cnData).
DatasetObjects &openDataset();

struct LoadDataSetOptions {
    bool keepFileTime = false; // do not set g_strLastModifiedTime
    bool stepOption = false;   // handed to the version check; skips the settings
    bool noPassword = false;   // open only: never succeeds, closes again
    bool reopen = false;       // version check only, no settings
    bool skipChecks = false;   // no identity, dates or version check
    bool noDiary = false;      // no reminders and diary
    // The file the user knows the dataset by, named in messages in place of the dataset's own path
    // (a working copy's original); empty: the dataset's path.
    QString shownName;
    // Shows the backup wait ("Waiting for backup of <file> to end....") where the caller has a
    // status line; empty for none.
    std::function<void(const QString &)> status;
};

// How long a backup lock is waited for, and the pause between looks.
constexpr int kBackupWaitSeconds = 15;
constexpr int kBackupPollMilliseconds = 250;

// Opens a dataset file and makes it the program's open dataset (objects, and g). path empty:
// "<program folder>/<g_strCurrentDataSet>.CDF". True when open, checked and set up. Any failure
// gives False, closes whatever this call opened, and sets messageShown when a message was shown.
bool LoadDataSet(DatasetObjects &objects, QString &path, const LoadDataSetOptions &options, bool &messageShown);

} // namespace datasets
