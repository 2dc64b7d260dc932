#pragma once

#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <array>

namespace datasets {

// Values the settings module keeps for itself (nothing in this program reads them back but the
// maker's libraries may): taken from the open dataset at each open.
struct VarSetState {
    bool lerapsFlag = false;
    bool labelParam10 = false;
    QString sopName;
    std::int16_t fmParam1 = 0;
    QString mainStockLetter = QStringLiteral("B");
    QString autoRunStockFilter;
    std::array<QString, 10> fertilityHeadings;
    QString orderVerb, orderVerbPast;
    std::array<std::array<QString, 3>, 5> orderStatus;
    std::array<std::array<std::int16_t, 2>, 5> statusRanges{};
    std::array<std::array<std::int16_t, 4>, 5> reportDefaults{};
    bool longEtags = false;
};
VarSetState &varSet();

// Diary of the open dataset into g.g_rsSchedule: open entries due within six weeks of the
// working date (the calendar date for the vet edition), overdue ones included.
void LoadSchedule(bool openEntriesOnly);

void LoadFertilityHeadings();
// g_blnGenerateSysRecs, g_blnAutoUpStats, g_blnAutoDepreciate and g_vntScheduleParams.
void LoadScheduleParams();
// Field-price start dates (18 and 9 months back); with a dataset open and lock mode 0 the CONTROL
// lock "Calc Season Nos" is taken; when automatic depreciation is on it runs for every asset
// nominal as of the date, in one transaction (rolled back on error, the lock released). Returns
// the date.
vb::Date SetFieldPriceDates(vb::Date date, int lockMode, int noDepreciation);
void LoadOrderJobWording();
void SetETagParameters();
QString GetSTName(const QString &stockType, bool &quiet);

} // namespace datasets
