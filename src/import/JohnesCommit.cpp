// The Johne's tests of an import written to JohnesAn: one row per animal and day, edited when it
// is there and added otherwise.
#include "import/AnalysisRows.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"

#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/RowReader.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QHash>

namespace import {

namespace {

// Takes the import animals and then the bulk tank animals, and stores the Johne's tests of those
// that have an id. The ids of the stored rows are read into a hash once, so whether a test is an
// edit or an insert takes a hash lookup, not a query. The same loop keeps the importer's latest
// test date and running count, and reports progress by detail calls or by signals.
const QString kJohnesCaption = QStringLiteral("Creating Johnes Results");

// The JohnesAn rows of the dataset and of this run: JAID by animal and day.
class JohnesTable {
public:
    explicit JohnesTable(dao::Database &db)
        : m_db(db),
          m_insert(db, QStringLiteral("INSERT INTO JohnesAn (JALSID, JADate, JAValue, JAResult, JAThresholdP) "
                                      "VALUES (?, ?, ?, ?, ?)")),
          m_update(db, QStringLiteral("UPDATE JohnesAn SET JAValue = ?, JAResult = ?, JAThresholdP = ? WHERE JAID = ?"))
    {
        dao::RowReader rows(db, QStringLiteral("SELECT JAID, JALSID, JADate FROM JohnesAn"));
        // Rows without an animal or date get no key, so no test can match them. Where two rows
        // share a key, the one read last is the one edited.
        while (rows.next())
            if (!rows.isNull(1) && !rows.isNull(2))
                m_rows.insert(animalDayKey(rows.value(1).toLong(), rows.value(2).toDate()),
                              static_cast<std::int32_t>(rows.number(0)));
    }

    void write(std::int32_t lsid, const veyanimals::CJohnes &test)
    {
        const quint64 key = animalDayKey(lsid, test.TestDate);
        const auto found = m_rows.constFind(key);
        if (found != m_rows.constEnd()) {
            m_update.execute({test.Value, test.Result, test.Threshold, *found});
            return;
        }
        m_insert.execute({lsid, datePart(test.TestDate), test.Value, test.Result, test.Threshold});
        // Two tests of one animal on one day, say 20 then 35, thus give one row: the first is
        // inserted, the second updates it to 35.
        m_rows.insert(key, static_cast<std::int32_t>(m_db.lastInsertId()));
    }

private:
    dao::Database &m_db;
    dao::PreparedStatement m_insert, m_update;
    QHash<quint64, std::int32_t> m_rows;
};

} // namespace

bool CreateJohnesResults(CImportFile &importer, ImportRunData &run)
{
    const std::int32_t total = run.lngTotJohnes;
    importer.setLastJohnesImported(vb::Date{});
    JohnesTable table(*vey::program().g->DBDll);
    if (importer.ShowProgress())
        importer.StartProgressDetail(kJohnesCaption, 0, total);
    else
        emit importer.JohnesStarted(total);
    importer.TotalJohnesImported = 0;

    for (const veyanimals::CAnimalsMain *animals : {importer.ImportAnimals(), importer.BulkTankAnimals()}) {
        if (!animals)
            continue;
        for (const veyanimals::CLivestock &animal : animals->Animals) {
            // The livestock stage sets the id of animals it creates, so it must run first or their
            // tests are skipped.
            if (animal.LSIDNo <= 0)
                continue;
            for (const veyanimals::CJohnes &test : animal.JohnesResults.JohnesTests) {
                const vb::Date last = importer.LastJohnesImported();
                // Whole days are compared: with 45000 held, 45000.9 counts as 45000 and changes
                // nothing, while 45001.2 replaces it.
                if (test.TestDate.serial > 0 && datePart(test.TestDate).serial > last.serial)
                    importer.setLastJohnesImported(test.TestDate);
                table.write(animal.LSIDNo, test);
                const std::int32_t written = ++importer.TotalJohnesImported;
                if (importer.ShowProgress())
                    importer.UpdateProgressDetail(written, QString());
                else
                    emit importer.JohnesUpdated(written, stagePercent(written, total));
            }
        }
    }
    // Closes at 100 percent even when skipped animals leave the count below the total.
    emit importer.JohnesUpdated(importer.TotalJohnesImported, 100.0f);
    return true;
}

} // namespace import
