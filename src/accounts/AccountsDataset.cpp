/*
 * Gives the accounts and stock routines one way to reach the program-wide objects, the open
 * dataset, the CONTROL row and the valuation class. Nothing is kept here: each call looks up what
 * the program holds at that moment. A caller that edits the row from controlRow can put a
 * PendingEditGuard on it, and giveNeutralValues belongs between the start of an edit and its
 * update.
 */
#include "accounts/AccountsDataset.h"

#include "appcore/DLLFunctions.h"
#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyaccounts/CValuation.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace accounts {

vey::Declarations &g() { return *vey::program().g; }
vey::PublicFunctions &pf() { return *vey::program().pf; }

dao::Database &dataset(const char *procedure)
{
    return vey::programDataset(QString::fromLatin1(procedure));
}

bool programControlRowOpen()
{
    return g().g_rsControl && g().g_rsControl->isOpen() && g().g_rsControl->isUpdatable();
}

dao::Recordset controlRow()
{
    // Either way the row handed back is the first one. With the program's own recordset this moves
    // the cursor that other users of it share.
    if (programControlRowOpen()) {
        g().g_rsControl->moveFirst();
        return *g().g_rsControl;
    }
    dao::Recordset rs = dataset("CONTROL").openRecordset(QStringLiteral("SELECT * FROM CONTROL"));
    rs.moveFirst();
    return rs;
}

PendingEditGuard::~PendingEditGuard()
{
    try {
        // The edit mode is asked only of an open recordset, so one closed within the scope is left
        // alone.
        if (m_rs.isOpen() && m_rs.editMode() != dao::Recordset::EditMode::None)
            m_rs.cancelUpdate();
    } catch (...) { // a guard on the way out of an error adds none of its own
    }
}

void giveNeutralValues(dao::Recordset &rs, const QString &prefix)
{
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const dao::FieldInfo &field = rs.field(i);
        // Values set before the call survive, since a column that already holds one is passed
        // over.
        if (!field.name.startsWith(prefix, Qt::CaseInsensitive) || !rs.value(i).isNull())
            continue;
        switch (field.kind) {
        case dao::ColumnKind::Text:
        case dao::ColumnKind::Memo:
            rs.setValue(i, QString());
            break;
        case dao::ColumnKind::YesNo:
            rs.setValue(i, false);
            break;
        case dao::ColumnKind::Integer16:
        case dao::ColumnKind::Long:
        case dao::ColumnKind::Double:
        case dao::ColumnKind::Single:
        case dao::ColumnKind::Currency:
            rs.setValue(i, std::int32_t(0));
            break;
        default: // dates and automatic numbers keep what the dataset gives them
            break;
        }
    }
}

std::shared_ptr<veyaccounts::CValuation> loadValuation()
{
    return app::LoadDLLClassAs<veyaccounts::CValuation>(QStringLiteral("VeyAccounts.dll"), QStringLiteral("CValuation"));
}

} // namespace accounts
