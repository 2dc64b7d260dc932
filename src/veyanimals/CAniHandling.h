#pragma once

#include "dao/Recordset.h"
#include "veyshared/LibraryObject.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace veyanimals {

// Animal handling: the herd's milk-recording dates.
class CAniHandling : public vey::LibraryObject {
public:
    // first becomes an in-memory recordset with one field "Code" (Long): the distinct milk
    // recording dates of the stock type's animals as day numbers, newest first. A one-letter
    // stock type stands for its family. second is left as it is; the flags, number and texts
    // are accepted and not read. The dataset is g.DBDll.
    void GetRecordingDatesRS1(QString &stockType, dao::Recordset &first, dao::Recordset &second,
                              bool &flag1, bool &flag2, std::int32_t &number, QString &text1,
                              QString &text2, bool &flag3, bool &flag4, bool &flag5);
};

} // namespace veyanimals
