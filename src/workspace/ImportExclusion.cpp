#include "workspace/ImportExclusion.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

namespace workspace {

QString GetRealSexFromCode(const QString &sexCode, const QString &enterprise)
{
    auto &db = vey::program().g->DBDll;
    if (!db || !db->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("GetRealSexFromCode"));
    // Sex codes are compared exactly: "f" is not the code "F".
    const vb::Variant real = db->scalar(
        QStringLiteral("SELECT SexReal FROM Sex WHERE Sex = ? COLLATE BINARY AND SexAT = ?"),
        {sexCode, enterprise.left(1)});
    return real.isNull() ? QString() : real.toString();
}

} // namespace workspace
