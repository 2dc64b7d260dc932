/*
 * Turns a business name into a customer number, either by adding a record-type letter to the row
 * that already has the name or by adding a new row. findOrAdd looks the name up and chooses the
 * path; amendCustomer and addCustomer then do the writing. Both take the lock before they open a
 * transaction, so on leaving the transaction object goes first and the lock after it. A result of
 * 0 covers a refused lock, a refused amendment and a failed add alike.
 */
#include "herd/AutoCustomer.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "herd/CustomerRecordSeam.h"
#include "vb/Like.h"
#include "vb/VbError.h"
#include "veyshared/CustomerFunctions.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace herd {

namespace {

// Takes the CONTROL lock unless the caller holds it, and releases what it took however the
// scope ends.
class OwnLock {
public:
    // With lockHeld true the && stops before LockControl is called: nothing is taken, yet ok() is
    // true.
    OwnLock(bool lockHeld, const QString &caption)
        : m_taken(!lockHeld && vey::program().pf->LockControl(caption, QString())), m_ok(lockHeld || m_taken)
    {
    }
    ~OwnLock()
    {
        // A lock that the caller already held stays held; only one taken here is released.
        if (m_taken)
            vey::program().pf->UnlockControl();
    }
    // A copy would release the same lock a second time.
    OwnLock(const OwnLock &) = delete;
    OwnLock &operator=(const OwnLock &) = delete;
    bool ok() const { return m_ok; }

private:
    // Must stay declared before m_ok: members are initialised in declaration order and m_ok reads
    // this one.
    bool m_taken;
    bool m_ok;
};

bool isHoldingNumber(const QString &name)
{
    // Each # stands for one digit, so 12/345/6789, 12/345/6789-01 and 12/345/6789-1 all pass.
    return vb::Like(name, QStringLiteral("##/###/####")) || vb::Like(name, QStringLiteral("##/###/####-##")) ||
           vb::Like(name, QStringLiteral("##/###/####-#"));
}

void tell(const QString &prompt) { app::AppMsgBox(prompt, 64, vey::program().g->g_strProgName); }

std::int32_t amendCustomer(dao::Database &db, dao::Recordset &found, const QString &recordType, bool lockHeld)
{
    const OwnLock lock(lockHeld, QStringLiteral("Auto Amend Customer"));
    if (!lock.ok())
        return 0;
    const QString types = vey::program().pf->NoNull(found[QStringLiteral("NARecType")]);
    // recordType is a single letter here, as findOrAdd has checked. With types "HC", adding "S"
    // stores "HCS", while adding "C" writes nothing and still returns the customer's NAID.
    if (!types.contains(recordType, Qt::CaseSensitive)) {
        dao::Transaction transaction(db);
        found.edit();
        found.setValue(QStringLiteral("NARecType"), types + recordType);
        found.update();
        transaction.commit();
    }
    return found[QStringLiteral("NAID")].toLong();
}

std::int32_t addCustomer(dao::Database &db, const QString &name, int nameSize, const QString &recordType, bool lockHeld)
{
    const OwnLock lock(lockHeld, QStringLiteral("Auto Add New Customer"));
    if (!lock.ok())
        return 0;
    vey::Declarations &g = *vey::program().g;
    dao::Transaction transaction(db);
    // Opened for its columns, so that addNew has a row layout to fill; no existing row is needed.
    dao::Recordset customers = db.openRecordset(QStringLiteral("SELECT * FROM Customers WHERE NAID = 0"));
    customers.addNew();
    customers.setValue(QStringLiteral("NABusName"), name.left(nameSize));
    customers.setValue(QStringLiteral("NASeq"), g.C_customerFunctions->CreateSortCode(name));
    customers.setValue(QStringLiteral("NARecType"), recordType);
    if (isHoldingNumber(name))
        customers.setValue(QStringLiteral("NAMAFFHold"), name);
    const std::int32_t naid = callAddNewCustomerRecord(customers, false);
    // If the new row is still pending after the call, it is dropped before the commit.
    if (customers.editMode() != dao::Recordset::EditMode::None)
        customers.cancelUpdate();
    transaction.commit();
    if (naid <= 0)
        return 0;
    // Read back from the table, so the name kept is the one stored, which may have been cut to the
    // column size.
    g.g_strLastAmendedItem = vey::program().pf->NoNull(g.C_customerFunctions->NA_GetNAField(naid, QStringLiteral("NABusName")));
    return naid;
}

std::int32_t findOrAdd(const QString &businessName, const QString &recordType, bool lockHeld, bool amendExisting)
{
    const auto &open = vey::program().g->DBDll;
    if (!open || !open->isOpen())
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("AutoAddCustomer"), QStringLiteral("Object variable or With block variable not set"));
    dao::Database &db = *open;
    const int nameSize = db.column(QStringLiteral("Customers"), QStringLiteral("NABusName")).size;
    // Compared as stored: cut to the column, blanks around it ignored on both sides.
    const QString key = (nameSize > 0 ? businessName.left(nameSize) : businessName).trimmed();
    // NOCASE folds only ASCII letters in SQLite: "SMITH" finds "Smith", but accented capitals do
    // not match their small forms. When several rows match, the first one returned is used.
    dao::Recordset found = db.openRecordset(
        QStringLiteral("SELECT NAID, NABusName, NARecType FROM Customers WHERE TRIM(NABusName) = ? COLLATE NOCASE"),
        dao::RecordsetType::Dynaset, {key});
    if (found.eof())
        return addCustomer(db, businessName, nameSize, recordType, lockHeld);
    if (!amendExisting) {
        tell(QStringLiteral("A Customer already exists with this name!"));
        return 0;
    }
    // An empty type is refused here too. The test comes after the add branch, so a new customer
    // may be given several letters at once.
    if (recordType.size() != 1) {
        tell(QStringLiteral("Auto Amend Customer - Cannot adjust for Multiple Types!"));
        return 0;
    }
    return amendCustomer(db, found, recordType, lockHeld);
}

} // namespace

std::int32_t AutoAddCustomer(const QString &businessName, const QString &recordType, bool lockHeld, bool amendExisting)
{
    // By the time the handler runs, the lock and transaction objects below have been destroyed.
    // ShowFatalDBError does not come back, which is why no value is returned after it.
    try {
        return findOrAdd(businessName, recordType, lockHeld, amendExisting);
    } catch (const vb::VbError &error) {
        app::ShowFatalDBError(error);
    }
}

} // namespace herd
