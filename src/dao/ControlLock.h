#pragma once

#include "dao/PlainFiles.h"

#include "dao/Database.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace dao {

// The dataset's CONTROL lock: at most one holder per dataset file, across connections and
// processes. It is an advisory lock on the file "<dataset without extension>.ctl" beside the
// dataset, so the system drops it when the holder ends, however it ends. The file holds the
// caption of the holder while the lock is held; it is made for this account alone, and opened,
// written and removed through its folder as opened once, no link at its name followed and no pipe
// waited on: only a plain file of this account's with no other name is taken for one (another
// account's file there refuses the lock, naming it and its account).
class ControlLock {
public:
    // Takes the lock or raises 3261 naming the holder's caption when it is held elsewhere
    // (this process included).
    ControlLock(const Database &db, const QString &caption);
    ControlLock(const QString &datasetPath, const QString &caption);
    ~ControlLock(); // releases
    ControlLock(const ControlLock &) = delete;
    ControlLock &operator=(const ControlLock &) = delete;

    // Takes the lock when it is free; nullptr (and the holder's caption in heldBy) otherwise.
    static std::unique_ptr<ControlLock> tryAcquire(const QString &datasetPath,
                                                   const QString &caption,
                                                   QString *heldBy = nullptr);
    // Caption of the current holder, empty when the lock is free.
    static QString holder(const QString &datasetPath);
    static QString lockFilePath(const QString &datasetPath);

    void release();
    bool isHeld() const { return bool(m_fd); }
    const QString &caption() const { return m_caption; }

private:
    ControlLock() = default;
    bool acquire(const QString &datasetPath, const QString &caption, QString *heldBy);

    Descriptor m_fd;
    Descriptor m_folder; // the folder the lock file was opened in
    QByteArray m_name;   // its name there
    QString m_path;
    QString m_caption;
};

} // namespace dao
