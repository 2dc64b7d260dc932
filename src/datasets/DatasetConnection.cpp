/*
 * Opens the database connection for a dataset and loads the program-wide details held in its
 * CONTROL table. The two steps are separate: LoadControlDetails reads through g.DBDll, not through
 * the connection just handed back, so g.DBDll must already be open when it is called.
 */
#include "datasets/DatasetConnection.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFileInfo>

namespace datasets {

namespace {
QString g_lastConnectionText;
}

QString lastConnectionText() { return g_lastConnectionText; }

void OpenDatasetConnection(const QString &datasetName, std::shared_ptr<dao::Database> &connection,
                           const QString &extension, const QString &datasetPath)
{
    vey::ProgramObjects &p = vey::program();
    if (connection)
        p.DAOFuncs->CloseCurrentConnection(connection);

    const QString path = !datasetPath.isEmpty()
                             ? datasetPath
                             : p.fp->AddDirSeperator(vey::FileAndPath::ProgramFolder()) + datasetName + extension;
    QString text = p.g->g_cnstConectionStr;
    text.replace(QLatin1Char('%'), path);
    text.replace(QLatin1Char('^'), p.pf->UnHash(QString()));
    // Recorded before the open is tried, so after a failure it describes the failed attempt. The
    // text is not used to connect; the open below takes only the path.
    g_lastConnectionText = text;

    try {
        const auto &db = p.g->DBDll;
        // QFileInfo equality compares the files rather than the spelling of their paths. When
        // shared, both pointers hold one object, so closing it through either closes it for both.
        if (db && db->isOpen() && QFileInfo(db->path()) == QFileInfo(path))
            connection = db; // the same connection stands for the database and the connection
        else
            connection = dao::Database::open(path);
    } catch (const vb::VbError &e) {
        connection.reset();
        // The original number and description survive only inside the message text, as callers see
        // 1199.
        throw vb::VbError(1199, QStringLiteral("Open ADO Connection"),
                          QStringLiteral("Unable to create Connection\n(%1 - %2)").arg(e.number()).arg(e.description()));
    }
}

void LoadControlDetails()
{
    vey::ProgramObjects &p = vey::program();
    vey::Declarations &g = *p.g;
    {
        dao::Recordset rs = g.DBDll->openRecordset(QStringLiteral("SELECT * From CONTROL"), dao::RecordsetType::Snapshot);
        // A column that cannot be read leaves the former value in place.
        try {
            // Each column has its own try, so a failure here does not stop the business name from
            // being read.
            g.g_strCurrentDataSetName = rs.value(QStringLiteral("CFFullName")).toString();
        } catch (const vb::VbError &) {
        }
        try {
            g.strCompName = rs.value(QStringLiteral("CFBusinessName")).toString();
        } catch (const vb::VbError &) {
        }
        rs.close();
    }
    // Outside the try blocks: an error raised here reaches the caller, with the names above
    // already updated.
    g.g_strDataVerNo = p.pf->GetDataVerNo();
}

} // namespace datasets
