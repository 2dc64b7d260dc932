#pragma once

#include <QString>
#include <functional>

namespace datasets {

// This program's data version.
inline const QString kProgramDataVersion = QStringLiteral("11.4.051");

// Version check of the open dataset (g.DBDll, g.g_strDataVerNo), with the conversion of an older
// dataset from data version 9.7.12 on. True: the dataset may be used. False: it is newer than the
// program (after the message). Refusals before the conversion are raised; a failed conversion puts
// the dataset back from its backup, shows the message and ends the program (vb::ProgramEnd).
bool CheckVerNo(bool stepOption, const QString &datasetPath, bool openOption);

// True when the (closed) dataset file's data version is newer than the program's. A version that
// is no version ("abc") raises error 34261 saying so (so does CheckVerNo); a missing or Null one
// is empty.
bool DataVersionIsNewer(const QString &datasetPath);

// Work that follows a conversion step and belongs to a part of the herd library this program
// does not hold yet. Until installed, it raises error 5 naming what is missing.
struct ConversionFollowUps {
    std::function<void()> checkEIDRecords; // CEIDHandling: B1, B2, S1, S2 then CheckEIDRecords
};
ConversionFollowUps &conversionFollowUps();

} // namespace datasets
