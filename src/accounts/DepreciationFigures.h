#pragma once

#include "dao/Recordset.h"
#include "vb/Variant.h"

#include <QString>
#include <cstdint>

// The asset nominals' depreciation settings and year values, and the yearly charge rule.
namespace accounts {

// Has the accounts library rebuild the monthly nominal totals of the code or pattern.
void UpdateNomTotsMonthly(bool b1, bool b2, bool b3, bool b4, const QString &nominal, const vb::Variant &v1 = {},
                          const vb::Variant &v2 = {}, const vb::Variant &v3 = {}, std::int32_t l1 = 0,
                          std::int32_t l2 = 0, std::int32_t l3 = 0, bool b5 = false);

// One row per asset nominal with a depreciation type (the one of the code, every one when it is
// empty), ordered by number: Code, NomDepType, NomDepRate, LYDepreciation, Opening, Additions,
// Disposals, Depreciation, Closing, NoDepClosing. The totals are rebuilt first.
dao::Recordset OpenAssetDepreciationRS(const QString &code);

struct DepreciationCharge {
    vb::Currency perPeriod;
    vb::Currency lastPeriod;
    bool notCalculated = false;
};

struct AssetFigures {
    vb::Currency lyDepreciation, opening, additions, disposals, noDepClosing;
    QString depType;
    float rate = 0;
};

// The yearly charge of one nominal split over the periods: "RB" a rate percent of the value
// before depreciation, "SL" the value divided by the rate in the first year and last year's
// charge after it (not calculated when the asset changed this year). Zero periods give zero
// outputs; any other type shows "unhandled Depreciation Type!".
DepreciationCharge CalcDepreciation(std::int32_t periods, const AssetFigures &figures);

} // namespace accounts
