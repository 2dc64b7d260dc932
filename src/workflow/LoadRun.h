#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace import {
class CImportFile;
}

namespace workflow {

// The Load: the chosen file (a JVR extract, or a dataset file of the program family) becomes a
// fresh working dataset in the spool folder, opened as the program's. The caller has asked the
// file through the import object; the run reports its steps as captions and tells the caller
// when the hourglass must give way to a message. A Load that fails has shown its message and
// leaves no working dataset behind.
class LoadRun {
public:
    struct Listener {
        std::function<void(const QString &caption, const QString &detail)> captions;
        std::function<void(bool on)> waitCursor;
    };

    LoadRun(import::CImportFile &importer, Listener listener);

    // Loads the import object's file in the mode given (kModeJVR, kModeFamilyDataset, or a mode
    // the import reads); True when the working dataset is open.
    bool process(std::int32_t mode);

    const QString &dataSetName() const { return m_dataSetName; }
    const QString &dataSetUID() const { return m_dataSetUID; }
    // The farm-details lines of the loaded herd, in order.
    QStringList farmDetails() const;

private:
    QString workingDataSetPath() const;
    void putDatasetFileInPlace(const QString &chosen, const QString &working);
    void putFamilyDatasetInPlace(const QString &chosen, const QString &working);
    void openAsProgramDataSet(const QString &working, const QString &shown);
    bool runImport();
    void discardNewDataSet();
    void captions(const QString &caption, const QString &detail) const;
    void waitCursor(bool on) const;
    void readHomeFarm();
    void finalise(std::int32_t mode, const QString &working, const QString &shown);
    void reportRejectedLines(const QString &chosen) const;

    import::CImportFile &m_importer;
    Listener m_listener;
    QString m_dataSetName;
    QString m_dataSetUID;
    QStringList m_unpackedFiles; // files this Load unpacked into Spool
    std::int32_t m_liveCows = 0;
};

} // namespace workflow
