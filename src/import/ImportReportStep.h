#pragma once

#include "import/ImportReportDictionaries.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace import {

class CImportFile;

// What a committed run hands to its end-of-run report.
struct EndOfRunValues {
    // The report dictionaries of the run; nullptr where the run made none.
    const RejectedEvents *dicRejectedEvents = nullptr;
    const vb::Dictionary<> *dicRejectedAnimals = nullptr;
    const vb::Dictionary<> *dicAmalgamatedEvents = nullptr;
    // Counts of the file as the checks and the reader took them.
    std::int32_t lngTotRecordings = 0;
    std::int32_t lngTotJohnes = 0;
    std::int32_t processedLines = 0;
    bool blnNewAnimals = false;
    // Mode 3: the lines the file's reader rejected, as their log shows them.
    QStringList readerRejects;
    // The lines loaded with a note (a parent not linked, a lactation number no calving could be
    // made up for), as their log shows them.
    QStringList notedLines;
    // Mode 40: the outside reader writes its own log of the file and answers its notes for the
    // caller. Unset: the run has no outside reader.
    std::function<QString()> writeReaderLog;
};

// The summaries of modes 3, 10 and 18 (totals in SuppressedMessages, the events summary and the
// usage import error log) come from the events import; installed there. While none is, the report
// of those modes raises error 438 naming ImportSummary. Installing hands back the former one.
using ImportSummary = std::function<void(CImportFile &importer, const EndOfRunValues &values)>;
ImportSummary setImportSummary(ImportSummary summary);

// The end-of-run report of a run that went through its commit, after the CONTROL lock is released:
// - modes 3, 10, 18: the installed summary;
// - mode 40: the outside reader's log; its notes replace SuppressedMessages;
// - mode 1006: the employee-hours log; modes 28 to 33: the mobile import log;
// - any other mode: nothing.
// The data are committed by then, so a log that cannot be written does not fail the run: the
// failure is shown (noted in SuppressedMessages when messages are suppressed) and the report ends.
void ReportEndOfRun(CImportFile &importer, const EndOfRunValues &values);

} // namespace import
