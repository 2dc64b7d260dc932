#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"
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

    // The animals' weights as of a date (the working date when none is given): the weight of an
    // animal is the quantity of its latest weighing (an item with DSFixed "V") on or before the
    // date. With lsid 0 and family "B" g.g_dicBovineWeights is filled for every bovine that has a
    // weighing (LSIDNo -> kg); with an animal's LSIDNo and "B" only that animal's entry is
    // brought up to date (removed when it has no weighing left). Other families keep no weights.
    void CalculateAnimalWeights(std::int32_t lsid, const QString &family, const vb::Date &asAt = vb::Date());

    // After a fertility event or a calving or drying-off of the animal (CAniHandlingFertility.cpp):
    // the fertility lists and the days at risk are worked out from the events when read, so both
    // drop the program-wide caches that hold them; the next reader builds them afresh.
    void GatherFertilityData(const vb::Variant &, std::int32_t lsid, const QString &family);
    void SetLivestockDaysAtRisk(const vb::Variant &, std::int32_t lsid);
};

} // namespace veyanimals
