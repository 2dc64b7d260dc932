/*
 * Writes single event rows for one animal, and new customer rows, on behalf of larger runs. A
 * claim goes straight into Usage by SQL, while a foster event goes through CreateSimpleUsageRecord
 * and then has the animal's foster records updated. Failures reach the caller in two ways: the
 * claim raises an error, the other two show a message and return False or 0.
 */
#include "herd/ClaimAndFosterRecords.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "dao/Value.h"
#include "herd/UsageRecords.h"
#include "herd/UsageValues.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

constexpr long kAnimalNotFound = 2003;

using vey::access::g;

} // namespace

bool CreateBSPSClaim(std::int32_t lsid, const QString &claimText, const vb::Date &claimDate, std::int32_t customer)
{
    // The not-found error is thrown inside the try, so it gets the "<3> CreateBSPSClaim|" prefix
    // as well.
    try {
        dao::Database &db = *g().DBDll;
        // The Usage row stores the animal's type beside its number, so the type is read from
        // Livestock first; a missing row stops the claim before the insert.
        dao::RowReader animal(db, QStringLiteral("SELECT LSIDType FROM Livestock WHERE LSIDNo = ?"), {lsid});
        if (!animal.next())
            throw vb::VbError(kAnimalNotFound, QStringLiteral("Animal not found - ") + QString::number(lsid), QString());
        // Bound as the Usage columns store them; the columns not named take their defaults.
        db.execute(QStringLiteral("INSERT INTO Usage (UseLSIDType, UseLSID, UseType, UseSubType, UseDate, UseNAID, "
                                  "UseStatus) VALUES (?, ?, 'S', ?, ?, ?, 2)"),
                   {dao::coerceToKind(animal.value(0), dao::ColumnKind::Text), lsid,
                    claimText.trimmed().toUpper().left(1), dao::coerceToKind(claimDate, dao::ColumnKind::Date),
                    customer});
        return true;
    } catch (const vb::VbError &error) {
        throw vb::VbError(error.number(), QStringLiteral("<3> CreateBSPSClaim|") + error.source(), error.description());
    }
}

bool AddFosterRecord(UsageRecordArray usage, const QString & /*text*/, bool & /*flag*/)
{
    vey::ProgramObjects &objects = vey::program();
    // Tested before anything is written, so a refused animal gets no usage row.
    if (objects.pf->IsAniTypeDiary(TextOf(usage[UsageElement::UseLSIDType]))) {
        app::AppMsgBox(QStringLiteral("Cannot Foster Diary Type Animals using this function 'AddFosterRecord'"), 48,
                       objects.g->g_strProgName);
        return false;
    }
    std::int32_t newId = 0;
    // The event is stored before UpdateFosterRecords runs, because that call receives just the
    // animal's number and not the event.
    CreateSimpleUsageRecord(usage, UsageWriteOptions{}, newId);
    std::int32_t animal = WholeOf(usage[UsageElement::UseLSID]);
    objects.pf->UpdateFosterRecords(animal);
    return true;
}

std::int32_t AddNewCustomerRecord(dao::Recordset &customers, bool quiet)
{
    vey::ProgramObjects &objects = vey::program();
    bool quietFlag = quiet;
    const std::int32_t naid = objects.pf->AddNewCustomer(customers, quietFlag);
    if (naid == 0 && !quiet)
        app::AppMsgBox(QStringLiteral("An error occurred whilst adding the customer.\r\rNew Customer NOT Added!"), 64,
                       objects.g->g_strProgName);
    return naid;
}

} // namespace herd
