/*
 * Finds the one Customers row that stands for the home farm and copies its details onto g for the
 * rest of the program.
 */
#include "datasets/HomeFarm.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "datasets/DatasetSettings.h"
#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace datasets {

void LoadHomeFarm(vey::Declarations &g, const QString &source)
{
    dao::Recordset home = g.DBDll->openRecordset(
        QStringLiteral("SELECT * FROM Customers WHERE JETLIKE(NARecType, '*[^]*')"), dao::RecordsetType::Snapshot);
    // None and several are both refused, as no row could then be chosen.
    if (home.recordCount() != 1)
        throw vb::VbError(34260, source, QStringLiteral("Unable to Locate Home Address"));
    auto text = [&home](const char *column) {
        const vb::Variant value = home.value(QString::fromLatin1(column));
        return value.isNull() ? QString() : value.toString();
    };
    g.g_strHomeCountry = text("NACountryCode");
    g.g_lngHomeNAID = home.value(QStringLiteral("NAID")).toLong();
    g.g_strHomeNABusName = text("NABusName");
    g.g_bOrganic = !vb::Trim(text("NAOrganic")).isEmpty();
    home.close();
    // Must come last: it reads the g_strHomeCountry set above.
    SetETagParameters();
}

} // namespace datasets
