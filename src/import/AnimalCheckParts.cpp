/*
 * Finds or creates the customers and groups an import check needs and looks up stock items of the
 * file being imported. New ids go into look-up maps under upper-case keys, so later rows find them
 * without another insert.
 */
#include "import/AnimalCheckParts.h"

#include "accounts/AccountsDataset.h"
#include "dao/Transaction.h"
#include "herd/AutoCustomer.h"
#include "import/CImportFile.h"
#include "veyanimals/HerdObjects.h"

#include <algorithm>
#include <cmath>

namespace import {

std::int32_t findOrAddCustomer(QMap<QString, std::int32_t> &lookup, const QString &name, const QString &recordType)
{
    const QString key = name.toUpper();
    if (const auto found = lookup.constFind(key); found != lookup.constEnd())
        return found.value();
    const std::int32_t id = herd::AutoAddCustomer(name, recordType, true, true);
    // Only a positive id is remembered, so a name whose add gave none is tried again next time.
    if (id > 0)
        lookup.insert(key, id);
    return id;
}

std::int32_t addGroup(PreImportCheckRun &run, const QString &type, const QString &keyPrefix,
                      const QString &description, const QString &cc, const QString &revNom)
{
    dao::Transaction both(accounts::dataset("addGroup"));
    dao::Recordset control = accounts::controlRow();
    dao::Recordset &groups = run.groupsRS;
    // Declared after the transaction, the guards are destroyed before it, so they act on pending
    // edits while it is still open.
    const accounts::PendingEditGuard cancelControl(control);
    const accounts::PendingEditGuard cancelGroup(groups);
    const std::int32_t number = control.value(QStringLiteral("CFNextSLGNo")).toLong();
    groups.addNew();
    // A size of 0 is taken as no limit.
    const int size = groups.field(groups.fieldIndex(QStringLiteral("SLGDesc"))).size;
    groups.setValue(QStringLiteral("SLGType"), type);
    groups.setValue(QStringLiteral("SLGNo"), number);
    groups.setValue(QStringLiteral("SLGDesc"), (size > 0 ? description.left(size) : description).trimmed());
    groups.setValue(QStringLiteral("SLGNAID"), std::int32_t(0));
    groups.setValue(QStringLiteral("SLGDFalt"), false);
    groups.setValue(QStringLiteral("SLGCC"), cc);
    groups.setValue(QStringLiteral("SLGRevNom"), revNom);
    groups.update();
    // The counter moves in the same transaction as the new row, so a number is not used up without
    // its group.
    control.edit();
    control.setValue(QStringLiteral("CFNextSLGNo"), number + 1);
    control.update();
    both.commit();
    // The key uses the full description, even where SLGDesc was cut, and is added only after the
    // commit.
    run.groups.insert((keyPrefix + description.trimmed()).toUpper(), QString::number(number));
    return number;
}

veyanimals::CDeadstock *fileItem(const PreImportCheckRun &run, const QString &key)
{
    const veyanimals::CDeadstockMain *deadstock = run.importer.Deadstock();
    return deadstock ? deadstock->DeadstockList.Find(key) : nullptr;
}

double dayOf(const vb::Date &date) { return std::floor(date.serial); }

} // namespace import
