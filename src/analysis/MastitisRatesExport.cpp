/*
 * Writes the mastitis rates of a herd as a text file, one block of lines per lactation group.
 * ExportMastitisRatesCSV builds one MastitisRatesExport and runs it: the file is opened, the
 * animal selection is saved as a temporary query, and each group then reads its figures through
 * that query. Each group's indices, cure tallies and calvings are turned into lines in that order.
 * The quarters worked out at the start are shared by the date line and the cure tallies. Failures
 * travel as VbError to the outer function, which discards the unfinished file and tells the user.
 */
#include "analysis/MastitisRatesExport.h"

#include "analysis/CalvingsByQuarter.h"
#include "analysis/HerdIndicesLibrary.h"
#include "appcore/DLLFunctions.h"
#include "appcore/Messages.h"
#include "dao/Database.h"
#include "dao/PlainFiles.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Shortcuts.h"
#include "vb/Format.h"
#include "vb/VbError.h"
#include "veyanimals/clsAniSelectSQL.h"
#include "veyanimals/clsLWRSReports.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/WholeFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace analysis {

namespace {

const QString kAnimalsLibraryFile = QStringLiteral("VeyAnimals.dll");
// Both query names get g_strPCID appended wherever they are used, so the code that creates, reads
// and deletes the queries must build the names alike.
const QString kAnimalQueryName = QStringLiteral("TEMP_CSV_EXPORT_ANI_Q");
const QString kAnimalSubQueryName = QStringLiteral("TEMP_CSV_EXPORT_ANI_SUBQ");

[[noreturn]] void raiseExportNotSet()
{
    vb::raiseObjectNotSet(QString());
}

// The pointer is tested on each call, so unset program state ends in the object-not-set error
// instead of a null dereference.
vey::Declarations &g()
{
    if (!vey::program().g)
        raiseExportNotSet();
    return *vey::program().g;
}

dao::Database &dataset()
{
    return vey::programDataset(QString());
}

vey::DAO_ADO_Functions &daoFuncs()
{
    if (!vey::program().DAOFuncs)
        raiseExportNotSet();
    return *vey::program().DAOFuncs;
}

// The loader has already told the user when a class cannot be created; the export goes on
// without the object and fails where it first needs it, as it would with any unset object.
template <class T>
std::shared_ptr<T> loadOrNothing(const QString &className)
{
    try {
        return app::LoadDLLClassAs<T>(kAnimalsLibraryFile, className);
    } catch (const vb::VbError &error) {
        // Only the object-not-set error is turned into a null pointer; other errors go on to the
        // caller and end the export.
        if (error.number() != vb::err::ObjectNotSet)
            throw;
        return nullptr;
    }
}

template <class T>
T &loaded(const std::shared_ptr<T> &object)
{
    if (!object)
        raiseExportNotSet();
    return *object;
}

// A whole number as a query's column gives it: a Long while it fits.
vb::Variant wholeValue(std::int64_t value)
{
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(static_cast<std::int32_t>(value));
    return vb::Variant(static_cast<double>(value));
}

// Multiplying by 100.0 first keeps the division in floating point: 3 of 8 gives 37.5. The total
// must not be 0, which holds because the callers are loops that run only when there is something
// to count.
QString percentText(double done, double total)
{
    return vb::formatNumber(100.0 * done / total, QStringLiteral("###0.0"));
}

// Carries the state of a single export: run() does the work, and closeFile() is for the caller
// when run() throws. The two captions are held by reference, so the object must not outlive the
// caller's functions.
class MastitisRatesExport {
public:
    MastitisRatesExport(vb::Date endDate, QString stockType, QString fileName, std::int16_t quarters,
                        const ProgressCaption &stepLabel, const ProgressCaption &groupLabel)
        : m_endDate(endDate), m_stockType(std::move(stockType)), m_fileName(std::move(fileName)),
          m_quarterCount(quarters), m_stepLabel(stepLabel), m_groupLabel(groupLabel)
    {
    }

    void run()
    {
        // Opening comes first, so a target that cannot be written is reported before the long
        // loading work starts.
        openFile();
        m_reports = loadOrNothing<veyanimals::clsLWRSReports>(QStringLiteral("clsLWRSReports"));
        m_selection = loadOrNothing<veyanimals::clsAniSelectSQL>(QStringLiteral("clsAniSelectSQL"));
        // Must be set before the first group, since the cure tallies sort their recording dates by
        // these quarters.
        m_quarters = exportQuarters(m_endDate, m_quarterCount);
        writeLine(mastitiscsv::quarterDatesLine(m_quarters));

        setStep(QStringLiteral("Loading Animals"));
        createAnimalQuery();
        // The flag makes the first group write the recordings line, which therefore stands once in
        // the file, ahead of the group blocks.
        bool first = true;
        for (const LactationGroup &group : lactationGroups()) {
            exportGroup(group, first);
            first = false;
        }
        // The queries can go only after the last group, because every group's calculations read
        // the animals through the saved query by name.
        daoFuncs().DBDeleteTempQuery(kAnimalQueryName + g().g_strPCID);
        daoFuncs().DBDeleteTempQuery(kAnimalSubQueryName + g().g_strPCID);
        m_reports.reset();
        m_selection.reset();
        // The lines went to a file beside the chosen one, which takes its place only now, whole: a
        // disk that cannot take them tells here at the latest, and the chosen file is untouched.
        // The flush is asked on its own: a commit does not tell of a failed last write.
        QString why;
        // A failed commit throws like any other write error, so the caller discards the file and
        // reports the reason.
        if (!m_file.commit(why))
            throw writeError(why);
        vey::RemoveLeftSaveCopies(m_fileName, true);
    }

    // A file that was not finished never takes the chosen one's place.
    void closeFile()
    {
        m_file.discard();
    }

private:
    // Both failures here carry error 75 and name the path. The plain-file test applies only when
    // ChosenStatus returns true for the name.
    void openFile()
    {
        // The lines go to a file beside the target, renamed over it at the end: a folder, device
        // or pipe of that name would be replaced by a plain file.
        if (struct stat target {}; dao::ChosenStatus(m_fileName, target) && !S_ISREG(target.st_mode))
            throw vb::VbError(75, QString(),
                              QStringLiteral("Path/File access error: '%1' is not a plain file and is left as it is")
                                  .arg(QDir::toNativeSeparators(m_fileName)));
        QString why;
        if (!m_file.open(m_fileName, vey::WholeFileCopy::Target::ChosenFile, why))
            throw vb::VbError(75, QString(),
                              QStringLiteral("Path/File access error: '%1' cannot be written (%2)")
                                  .arg(QDir::toNativeSeparators(m_fileName), why));
    }

    void writeLine(const QString &line)
    {
        // The file holds one Latin-1 byte per character with CR LF line ends, so characters
        // outside Latin-1 do not survive. A write that takes fewer bytes than given counts as a
        // failure.
        const QByteArray bytes = line.toLatin1() + "\r\n";
        if (m_file.device().write(bytes) != bytes.size())
            throw writeError(m_file.device().errorString());
    }

    // Returns the error instead of throwing it, so that a short write and a failed commit raise
    // the same number and wording from their own places.
    vb::VbError writeError(const QString &why) const
    {
        return vb::VbError(57, QString(),
                           QStringLiteral("Device I/O error: '%1' could not be written whole (%2)")
                               .arg(QDir::toNativeSeparators(m_fileName), why));
    }

    // Changes the step text alone; the group text set by exportGroup stays and is shown again with
    // it.
    void setStep(const QString &text)
    {
        m_stepText = text;
        refreshLabels();
    }

    // Sends both remembered texts again on each call. A missing caption function or an empty text
    // is skipped, so the group label is left alone until the first group starts.
    void refreshLabels()
    {
        if (m_stepLabel && !m_stepText.isEmpty())
            m_stepLabel(m_stepText);
        if (m_groupLabel && !m_groupText.isEmpty())
            m_groupLabel(m_groupText);
        // Lets the window repaint during the long run. It also delivers other waiting events, so
        // handlers elsewhere in the program can run in the middle of the export. Without an
        // application object, or with nothing to show, it is left out.
        if ((m_stepLabel || m_groupLabel) && (!m_stepText.isEmpty() || !m_groupText.isEmpty())
            && QCoreApplication::instance())
            QCoreApplication::processEvents();
    }

    QString animalQueryName() { return kAnimalQueryName + g().g_strPCID; }

    void createAnimalQuery()
    {
        // The selection object only builds the SQL text; saving it under a name is what lets the
        // indices and the reports use the same animals. The properties must be set before SQL() is
        // called.
        veyanimals::clsAniSelectSQL &selection = loaded(m_selection);
        selection.SubQueryName = kAnimalSubQueryName + g().g_strPCID;
        selection.Selection.LSIDType = m_stockType;
        selection.Returns.DestinationData = true;
        selection.Returns.SaleData = true;
        selection.Returns.SourceData = true;
        selection.Returns.LactNo = true;
        selection.Returns.DueDate = true;
        selection.Returns.DOBDetail = true;
        const QString sql = selection.SQL();
        // Clears a query of the same name left by an earlier run, so that the new one can be
        // created under it.
        daoFuncs().DBDeleteTempQuery(animalQueryName());
        dataset().createQueryDef(animalQueryName(), sql);
    }

    void exportGroup(const LactationGroup &group, bool firstGroup)
    {
        // Both texts are set before the single refresh, so the labels change together and never
        // pair the new group with the old step.
        m_stepText = QStringLiteral("Loading Summary Data");
        m_groupText = QStringLiteral("for ") + group.label;
        refreshLabels();
        VariantTable results;
        std::int32_t recordingCount = 0;
        vb::Date startDate;
        double lactRatio = 0, dryRatio = 0;
        // Of what this call fills in, only results and recordingCount are used further on; the
        // start date and the two ratios are received and dropped.
        CalculateHerdIndices(m_stockType, m_endDate, startDate, animalQueryName(), nullptr, nullptr, nullptr, nullptr,
                             lactRatio, dryRatio, vb::Currency{}, nullptr, m_quarterCount, results, recordingCount,
                             group.range);

        setStep(QStringLiteral("Calculating Cure Rates"));
        // The cure cells are needed before the group's block is written, because groupLines takes
        // them together with the results.
        const QStringList cureCells = cureRateCells(group, recordingCount);

        setStep(QStringLiteral("Writing Mastitis Data to File"));
        if (firstGroup)
            writeLine(mastitiscsv::recordingsLine(results, m_quarterCount));
        for (const QString &line : mastitiscsv::groupLines(group, results, m_quarterCount, cureCells))
            writeLine(line);

        setStep(QStringLiteral("Reading Calving Records"));
        // The calvings do not depend on the group: read with the first, counted for each.
        static const bool readOnce = dao::shortcutOn("calvings-read-once");
        // m_calvings is empty for the first group, so that one reads. With the shortcut off, each
        // group reads again and replaces the stored records.
        if (!m_calvings || !readOnce)
            m_calvings = ReadQuarterCalvings(m_endDate, m_stockType, m_quarterCount);
        const std::vector<std::int32_t> calvings = CountQuarterCalvings(*m_calvings, group.range);
        setStep(QStringLiteral("Writing Calving Data to File"));
        writeLine(mastitiscsv::calvedLine(calvings));
    }

    // Tallies the group's first cases and cures, one recording date at a time. The per-recording
    // sums come straight from the reports object: nothing reads its per-recording table, so the
    // table is not written.
    QStringList cureRateCells(const LactationGroup &group, std::int32_t recordingCount)
    {
        veyanimals::clsLWRSReports &reports = loaded(m_reports);
        static const bool inMemory = dao::shortcutOn("case-sums-in-memory");
        // Both ways get the same end date, stock type, animals, range and slot count, so their
        // sums can be compared.
        const std::vector<veyanimals::RecordingCaseSums> rates =
            inMemory ? reports.GetRecordingCaseSums(m_endDate, m_stockType, animalQueryName(), group.range,
                                                    recordingCount + 18)
                     : caseSumsThroughTable(reports, group, recordingCount + 18);

        // Built anew for each group, so no cases carry over from one group to the next.
        CureRateTally tally(m_quarters);
        const long rows = static_cast<long>(rates.size());
        long k = 0;
        for (const veyanimals::RecordingCaseSums &rate : rates) {
            ++k;
            setStep(QStringLiteral("Processing Rates %1 of %2 (%3%)").arg(k).arg(rows).arg(percentText(k, rows)));
            // First cases are the cow cases less the repeats: 7 cases with 2 repeats count as 5.
            // Cures and repeat cures are passed on as they are.
            tally.add({wholeValue(rate.dateLong), wholeValue(rate.cowCases - rate.repeatCases), wholeValue(rate.cures),
                       wholeValue(rate.repeatCures)});
        }

        QStringList cells;
        // The cells are read only after every recording date has been added. The loop counts from
        // 1 for the progress text, while the tally's cells count from 0.
        for (int i = 1; i <= m_quarterCount; ++i) {
            setStep(QStringLiteral("Processing Quarters %1 of %2 (%3%)").arg(i).arg(m_quarterCount)
                        .arg(percentText(i, m_quarterCount)));
            cells << tally.cell(i - 1);
        }
        return cells;
    }

    // The same sums the long way, for measuring: the reports object writes its per-recording
    // table and a query sums it per recording date.
    std::vector<veyanimals::RecordingCaseSums> caseSumsThroughTable(veyanimals::clsLWRSReports &reports,
                                                                   const LactationGroup &group, std::int32_t slotsWanted)
    {
        // Copies are handed over, so group.range stays what the query below filters by, whatever
        // the call does with its arguments.
        QString range = group.range;
        QString animalQuery = animalQueryName();
        bool flag = false;
        reports.GetLWRSIndices1(QStringLiteral("HPMA"), m_endDate, m_stockType, animalQuery, range, slotsWanted, flag);
        dao::Params params;
        QString sql = QStringLiteral("SELECT TT.DateLong AS RecDate, Sum(TT.CMCowCase) AS CowCases, "
                                     "Sum(TT.CMCowCaseR) AS CowCasesR, Sum(TT.CMCure) AS CMCure, "
                                     "Sum(TT.CMRCure) AS CMRCure FROM ")
            + dao::quoteIdentifier(reports.TempLWRSTableName() + g().g_strPCID)
            + QStringLiteral(" AS TT WHERE TT.Month > 0 AND ");
        // The text so far ends in AND, so the lactation condition has to be added right here,
        // before GROUP BY. What the call puts into params must reach the query before it is
        // opened.
        daoFuncs().AddRangeToQueryNew(false, group.range, sql, QStringLiteral("TT.LactationNo"), &params);
        sql += QStringLiteral("GROUP BY TT.DateLong ORDER BY TT.DateLong");
        dao::QueryDef query = dataset().createQueryDef(QString(), sql);
        query.setParameters(params);
        dao::Recordset rows = query.openRecordset(dao::RecordsetType::Snapshot);
        std::vector<veyanimals::RecordingCaseSums> sums;
        // The values go in by position, so their order must follow the members of
        // RecordingCaseSums. The query's ORDER BY makes the rows run from the oldest recording
        // date to the newest.
        for (; !rows.eof(); rows.moveNext())
            sums.push_back({rows.value(QStringLiteral("RecDate")).toLong(), rows.value(QStringLiteral("CowCases")).toLong(),
                            rows.value(QStringLiteral("CowCasesR")).toLong(), rows.value(QStringLiteral("CMCure")).toLong(),
                            rows.value(QStringLiteral("CMRCure")).toLong()});
        return sums;
    }

    vb::Date m_endDate;
    QString m_stockType;
    QString m_fileName;
    std::int16_t m_quarterCount;
    const ProgressCaption &m_stepLabel;
    const ProgressCaption &m_groupLabel;
    QString m_stepText;
    QString m_groupText;
    vey::WholeFileCopy m_file;
    // Both library objects may be null after a failed load, so they are used through loaded(),
    // which raises the error at the first use.
    std::shared_ptr<veyanimals::clsLWRSReports> m_reports;
    std::shared_ptr<veyanimals::clsAniSelectSQL> m_selection;
    std::vector<ExportQuarter> m_quarters;
    std::optional<QuarterCalvings> m_calvings;
};

} // namespace

bool ExportMastitisRatesCSV(vb::Date &dtmEndDate, QString &strStockType, QString &strFileName,
                            std::int16_t intQuarters, const ProgressCaption &lblStep, const ProgressCaption &lblGroup)
{
    // Built outside the try block so that the handler can still reach it to discard the file.
    MastitisRatesExport exporter(dtmEndDate, strStockType, strFileName, intQuarters, lblStep, lblGroup);
    try {
        exporter.run();
        return true;
    } catch (const vb::VbError &error) {
        // The unfinished file is dropped before the message box waits for the user.
        exporter.closeFile();
        // Tests the pointer itself, because g() would throw again from inside the handler when the
        // unset state is the very error being reported.
        const QString progName = vey::program().g ? vey::program().g->g_strProgName : QString();
        app::AppMsgBox(QStringLiteral("Export failed......\r\nError: ") + QString::number(error.number())
                           + QStringLiteral(": ") + error.description(),
                       16, progName);
        return false;
    }
}

} // namespace analysis
