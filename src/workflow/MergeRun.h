#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;

namespace import {
class CImportFile;
}

namespace workflow {

// The Merge: clinical-mastitis event files imported into the open dataset one by one. The files
// are asked through the import object's file dialog; the caller sees each file start and each
// new import object (to follow its progress signals).
class MergeRun {
public:
    struct Listener {
        std::function<void(const QString &fileName)> fileStarted;
        std::function<void(import::CImportFile &)> importerCreated;
    };

    explicit MergeRun(Listener listener) : m_listener(std::move(listener)) {}

    // Asks for the files (several may be chosen); the folder and the names, or no names.
    struct Choice {
        QString folder;
        QStringList names;
    };
    Choice chooseFiles(QObject *owner);
    // Imports every file of the choice (chosen by chooseFiles); the number the importer took in. Errors go to the caller
    // as vb::VbError.
    int merge(const Choice &choice);
    // The dataset's data date once merged: the last event date of the main stock type, which
    // becomes g.g_dtmToday.
    static void refreshDataDate();

    // The last import object, handed over to the caller.
    std::unique_ptr<import::CImportFile> takeImporter() { return std::move(m_importer); }

private:
    void newImporter();

    Listener m_listener;
    QString m_uid; // the open dataset's, read before the files are asked
    std::unique_ptr<import::CImportFile> m_importer;
};

} // namespace workflow
