#pragma once

#include "import/ImportReportDictionaries.h"
#include "veyshared/AnsiTextFile.h"

#include <QString>
#include <memory>

namespace import {

class CImportFile;

// The logs the import object writes itself (employee hours, mobile imports) share one folder and
// naming rule, kept on the import object for its caller to read:
// - the folder is ErrorLogDirectory when it names an existing folder, else the writable program
//   folder's defaultFolder ("Import/Payroll", "Import/Mobile"), which is made when missing;
// - the name is ErrorLogFileName when the caller set one, else the dataset's name, "_", the middle
//   part and the time stamp "YYYYMMDDHHNN" ("/" and "\" become "_");
// - every "*.LOG" file already in the folder is deleted, so that it keeps only the new log.
// Answers the new, empty log file (the extension is ".LOG").
std::unique_ptr<vey::AnsiTextFile> OpenImportLogFile(CImportFile &importer, const QString &defaultFolder,
                                                     const QString &middlePart);

// The full path of the importer's log: folder, name and ".LOG".
QString ImportLogPath(const CImportFile &importer);

// The time stamp of the log headers: "dd/mm/yyyy @ HH:nn" of now.
QString LogHeaderTime();

// The employee-hours log of a run: nothing when the run has no rejected events or none are there;
// else the log, which is then opened in the log viewer, or noted in SuppressedMessages
// ("|Error Log created: '<path>'") when messages are suppressed.
void WriteEmployeeHoursLog(CImportFile &importer, const RejectedEvents *dicRejectedEvents);

// The employee-hours body: a key below 1 is one text (key 0 set off by an empty line before it);
// a key of 1 or more is a file line whose messages follow "Line <n>", four blanks in, and a line
// without messages writes nothing. Keys that skipKey answers True for are left out.
void WriteLineMessages(vey::AnsiTextFile &file, const RejectedEvents &entries,
                       bool (*skipKey)(const vb::Variant &key) = nullptr);

} // namespace import
