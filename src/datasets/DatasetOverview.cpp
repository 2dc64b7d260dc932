#include "datasets/DatasetOverview.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "datasets/DataDate.h"
#include "datasets/DatasetVersion.h"
#include "datasets/LoadDataSet.h"

#include <QUuid>
#include <memory>

namespace datasets {

namespace {

// How often an older dataset is converted before the overview gives up on it: a conversion that
// is refused leaves the version as it was, and asking again would never end.
constexpr int kConversionAttempts = 1;

struct ControlFacts {
    QString version;
    QString uid;
    QString businessName;
    std::int32_t demonstration = 0;
};

// Each read on its own: a missing column leaves its value empty.
ControlFacts readControl(dao::Database &db)
{
    ControlFacts facts;
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Control"), dao::RecordsetType::Snapshot);
    auto text = [&rs](const char *column) -> QString {
        const QString name = QString::fromLatin1(column);
        if (!rs.hasField(name) || rs.eof())
            return {};
        const vb::Variant v = rs.value(name);
        return v.isNull() ? QString() : v.toString();
    };
    // CFDataVerNo wins where it can be read; a Null one leaves CFVerNo's.
    facts.version = text("CFVerNo");
    const QString dataVersion = text("CFDataVerNo");
    if (!dataVersion.trimmed().isEmpty())
        facts.version = dataVersion;
    facts.uid = text("CFYQUID");
    facts.businessName = text("CFBusinessName");
    facts.demonstration = text("CFDemoDataNoIs012IsYes").toInt();
    rs.close();
    return facts;
}

// The fields asked for after the identifier, each after a "|".
QString appendOverviewFields(dao::Database &db, const DataSetOverviewFields &fields, const ControlFacts &facts,
                             QString summary);

// The overview's own connection: the program's open dataset, if any, stays as it is.
class OwnConnection {
public:
    explicit OwnConnection(const QString &path) : m_db(dao::Database::open(path)) {}
    ~OwnConnection() { close(); }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;
    dao::Database &db() { return *m_db; }
    void close()
    {
        if (m_db)
            m_db->close();
        m_db.reset();
    }

private:
    std::shared_ptr<dao::Database> m_db;
};

// An older dataset is converted by the program's own opening, which works on the program's
// connection: the dataset is opened as the program's for that and closed again.
void convertDataSet(const QString &datasetPath)
{
    CloseProgramDataSet();
    QString path = datasetPath;
    LoadDataSetOptions options;
    options.reopen = true;
    bool messageShown = false;
    LoadDataSet(openDataset(), path, options, messageShown);
    CloseProgramDataSet();
}

} // namespace

void CloseProgramDataSet()
{
    openDataset().close();
}

QString NewDataSetUID()
{
    const QString hex = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return QStringLiteral("Q") + hex.left(11);
}

QString GetDataSetOverview(const QString &datasetPath, const DataSetOverviewFields &fields)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    const QString programVersion = pf.DataVersionAsString(kProgramDataVersion);

    QString summary;
    ControlFacts facts;
    std::unique_ptr<OwnConnection> connection;
    try {
        for (int attempt = 0;; ++attempt) {
            connection = std::make_unique<OwnConnection>(datasetPath);
            facts = readControl(connection->db());
            const QString version = pf.DataVersionAsString(facts.version);
            if (version > programVersion)
                throw vb::VbError(666, QStringLiteral("GetDataSetOverview"),
                                  QStringLiteral("Unable to get ID for ") + datasetPath +
                                      QStringLiteral(".\r\n\r\nPlease perform a program update and try again"));
            if (version == programVersion)
                break;
            if (attempt >= kConversionAttempts)
                throw vb::VbError(987, QStringLiteral("GetDataSetOverview"),
                                  QStringLiteral("The dataset could not be converted"));
            connection.reset();
            convertDataSet(datasetPath);
        }
        if (!facts.uid.isEmpty())
            summary = facts.uid.toUpper();
    } catch (const vb::VbError &) {
        return {};
    }

    dao::Database &db = connection->db();
    // A dataset that already had its identifier keeps the quiet failure to the end: any failure
    // gives the empty summary. Once a new identifier has been stored, failures go to the caller.
    const bool hadIdentifier = !summary.isEmpty();
    if (!hadIdentifier) {
        QString uid = NewDataSetUID();
        if (uid.isEmpty())
            uid = facts.businessName;
        try {
            if (fields.storeNewIdentifier)
                db.execute(QStringLiteral("UPDATE CONTROL SET CFYQUID = ?"), {uid});
        } catch (const vb::VbError &) {
            // The summary still carries the identifier.
        }
        summary = uid.toUpper();
    }

    if (!hadIdentifier)
        return appendOverviewFields(db, fields, facts, summary);
    try {
        return appendOverviewFields(db, fields, facts, summary);
    } catch (const vb::VbError &) {
        return {};
    }
}

namespace {

QString appendOverviewFields(dao::Database &db, const DataSetOverviewFields &fields, const ControlFacts &facts,
                             QString summary)
{
    vey::PublicFunctions &pf = *vey::program().pf;
    if (fields.businessName || fields.dataSource) {
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT CFBusinessName, CFYQDataSource FROM Control"),
                                             dao::RecordsetType::Snapshot);
        if (!rs.eof()) {
            if (fields.businessName)
                summary += QLatin1Char('|') + pf.NoNull(rs.value(0));
            if (fields.dataSource)
                summary += QLatin1Char('|') + pf.NoNull(rs.value(1));
        }
        rs.close();
    }
    if (fields.noteCount || fields.lastNoteDate) {
        QString count = QStringLiteral("0");
        QString last;
        if (db.tableExists(QStringLiteral("YQnotes"))) {
            dao::Recordset rs = db.openRecordset(
                QStringLiteral("SELECT * FROM YQnotes ORDER BY YQNOrigDate DESC"), dao::RecordsetType::Snapshot);
            if (rs.recordCount() > 0) {
                count = QString::number(rs.recordCount());
                const vb::Variant date = rs.value(QStringLiteral("YQNOrigDate"));
                last = date.isNull() ? QString() : vb::formatDate(date.toDate(), QStringLiteral("dd/mm/yy"));
            }
            rs.close();
        }
        if (fields.noteCount)
            summary += QLatin1Char('|') + count;
        if (fields.lastNoteDate)
            summary += QLatin1Char('|') + last;
    }
    if (fields.dataDate) {
        const vb::Date date = GetLastEventDate(GetMainBreedingStockType(&db), &db);
        summary += QLatin1Char('|') + vb::formatDate(date, QStringLiteral("dd/mm/yyyy"));
    }
    if (fields.demonstration)
        summary += QLatin1Char('|') + QString::number(facts.demonstration);
    return summary;
}

} // namespace

} // namespace datasets
