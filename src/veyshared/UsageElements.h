#pragma once

namespace vey {

// The elements of a usage row's array (a ValueArray, lower bound 1): one per Usage column, in the
// order the row's writers and readers exchange them and LoadUsageRecordToArray fills them. An
// array may stop early (a dataset without the status columns ends at UseAvValue), so a writer
// asks `reaches` before it reads an element past UseAddInfo1.
namespace UsageElement {
enum : int {
    UseDSIDType = 1,
    UseDSID,
    UseLSIDType,
    UseLSID,
    UseType,
    UseSubType,
    UseDate,
    UseID,
    UseQtyPerDay,
    UseDays,
    UseDesc,
    UseValue,
    UseNAID,
    UseBatchNo,
    UseTradNom,
    UseAssetNom,
    UseNegCC,
    UseNegAsset,
    UseCCNo,
    UseNegTrad,
    UseDSLoc,
    UseLSSize,
    UseTrans,
    UseIDMark,
    UseSeasonNo,
    UseAddInfo1,
    UseAvValue,
    UseDateEst,
    UseQtyPerDayEst,
    UseDaysEst,
    UseSizeEst,
    UseStatus,
    UseQuarterFL,
    UseQuarterFR,
    UseQuarterBL,
    UseQuarterBR,
    UseChecked,
    UseLink,
};
constexpr int kCount = UseLink; // the elements of a whole row
} // namespace UsageElement

} // namespace vey
