/*
 * Runs two checks on the open dataset as it is loaded: a warning about customers with the id 0,
 * which does not stop the load, and a data definition step, whose failure does.
 */
#include "datasets/LoadChecks.h"

#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/DataDefinition.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace datasets {

bool CheckDataOnLoad(QString &)
{
    vey::Declarations &g = *vey::program().g;
    // With messages suppressed the query is skipped too, as its only result is the warning.
    if (!g.g_bSuppressMessages) {
        dao::Recordset rs = g.DBDll->openRecordset(QStringLiteral("SELECT NAID FROM Customers WHERE NAID = 0"),
                                                   dao::RecordsetType::Snapshot);
        if (!rs.eof())
            g.g_strMsgBoxResponse = QString::number(
                app::AppMsgBox(QStringLiteral("WARNING: Invalid entries located in Customer Table.\r\r"
                                              "Please contact Veyro for assistance as soon as possible."),
                               vey::mb::Exclamation, g.g_strProgName));
        rs.close();
    }
    std::optional<vey::DataDefinitionError> error;
    // True is the only value returned; a failure is raised instead, with a default error where the
    // step gave none.
    if (vey::dataDefinition().CheckVerNo10p6p050(error))
        return true;
    const vey::DataDefinitionError e = error.value_or(vey::DataDefinitionError{});
    throw vb::VbError(e.Number, e.Source, e.Description);
}

} // namespace datasets
