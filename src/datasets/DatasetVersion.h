#pragma once

#include <QString>
#include <functional>

namespace datasets {

// This program's data version.
inline const QString kProgramDataVersion = QStringLiteral("11.4.051");

// Version check of the open dataset (g.DBDll, g.g_strDataVerNo), with the conversion of an older
// dataset from data version 9.7.12 on. True: the dataset may be used. False: it is newer than the
// program (after the message). Refusals before the conversion are raised (error 34261 for a
// version that is no version, or none at all: both version columns Null); a failed conversion puts
// the dataset back from its backup, shows the message and ends the program (vb::ProgramEnd).
bool CheckVerNo(bool stepOption, const QString &datasetPath, bool openOption);

// True when the (closed) dataset file's data version is newer than the program's: CFDataVerNo, or
// CFVerNo where that is missing, Null or blank. A version that is no version ("abc") raises error
// 34261 saying so (so does CheckVerNo); none at all is empty, not newer.
bool DataVersionIsNewer(const QString &datasetPath);
// The (closed) dataset file's data version as DataVersionIsNewer reads it, trimmed; empty for none.
QString DataVersionOf(const QString &datasetPath);

// The check of the cattle's and sheep's first and second EIDs after a conversion: a CEIDHandling
// of the animals library notes ("B", 1), ("B", 2), ("S", 1), ("S", 2), then CheckEIDRecords.
void CheckConvertedEIDRecords();

// Work that follows a conversion step; tests put their own in place (empty: the program's own).
struct ConversionFollowUps {
    std::function<void()> checkEIDRecords;
};
ConversionFollowUps &conversionFollowUps();

} // namespace datasets
