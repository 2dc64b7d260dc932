#pragma once

#include "vb/DateFunctions.h"
#include "workflow/OutputTarget.h"

#include <QString>
#include <functional>

class QObject;

namespace workflow {

// The Output: the mastitis rates CSV of the open dataset for an end date. The file is asked
// through the file-dialog service; the folder it was written to is remembered for the next time.
// The run's own files (those loaded and merged) are never its target.
class OutputRun {
public:
    explicit OutputRun(RunFiles runFiles = {}) : m_runFiles(std::move(runFiles)) {}

    using Caption = std::function<void(const QString &)>;
    struct Progress {
        Caption step;  // the first progress line
        Caption group; // the second
    };

    // The save dialog, offering "<dataset UID>.CSV" in the remembered folder; "" when cancelled.
    QString chooseFile(const QString &dataSetUID, QObject *owner) const;
    // Writes the six quarters ending at endDate; True when written. A target the Output may not
    // take (OutputTargetRefusal) is refused with its message, untouched, and False.
    bool write(const vb::Date &endDate, const QString &path, const Progress &progress) const;

private:
    RunFiles m_runFiles;
};

} // namespace workflow
