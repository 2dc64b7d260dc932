#pragma once
// Gives a herd dataset file an "SL" rate-4 asset nominal (A120) bought on 10 January 2024 for
// 9,000, a 2024 valuation year and monthly automatic depreciation to E6000, switched on or off.
#include "dao/Database.h"
#include "vb/Variant.h"

#include <QString>

namespace testsupport {

inline void addDepreciatingAsset(const QString &datasetPath, bool autoDepreciate)
{
    auto db = dao::Database::open(datasetPath);
    db->execute(QStringLiteral("INSERT INTO NominalCodes (NomType, NomNo, NomDepType, NomDepRate) "
                               "VALUES ('A', 120, 'SL', 4), ('E', 6000, '', 0)"));
    db->execute(QStringLiteral("UPDATE CONTROL SET CFThisYE = '2024-12-31', CFLastYE = '2023-12-31', "
                               "CFDepMonthly = -1, CFDepNom = 'E6000', CFScheduleParams = ?, "
                               "CFNextInv = IFNULL((SELECT max(InvID) + 1 FROM Invoice), 1) + 1"),
                {autoDepreciate ? QStringLiteral("False,False,True,False,False,False")
                                : QStringLiteral("False,False,False,False,False,False")});
    db->execute(QStringLiteral("INSERT INTO Invoice (InvID, InvDate, InvNom, InvType, InvNet, InvQty, InvDesc) "
                               "VALUES ((SELECT CFNextInv - 1 FROM CONTROL), '2024-01-10', 'A120', 'P', ?, 1, 'Tractor')"),
                {vb::Currency::fromDouble(9000)});
    db->close();
}

} // namespace testsupport
