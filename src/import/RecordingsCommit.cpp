// The milk recordings of an import written to MilkAn: one row per animal and day, edited when
// it is there and added otherwise. A Load of an extract writes every recording the Output reads
// here, so the rows are read once into a map and written through prepared statements.
#include "import/AnalysisRows.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"

#include "dao/Database.h"
#include "dao/PreparedStatement.h"
#include "dao/RowReader.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace import {

namespace {

const QString kRecordingsCaption = QStringLiteral("Creating Recordings");
constexpr std::int32_t kModeNoRecordings = 30;
constexpr double kNoQuantity = -1;

// A MilkAn row as far as an edit needs it; a Null column has no value.
struct StoredMilk {
    std::int32_t maid = 0;
    std::array<std::optional<double>, 3> qty;
    std::optional<double> fat, protein, lactose, scc;
    std::optional<QString> sampleId;
};

std::optional<double> numberAt(const dao::RowReader &rows, int column)
{
    if (rows.isNull(column))
        return std::nullopt;
    return rows.number(column);
}

// A milking's quantity as stored: none for a milking without one.
std::optional<double> quantityOf(double given)
{
    return given != kNoQuantity ? std::optional<double>(given) : std::nullopt;
}

bool hasData(const veyanimals::CRecording &rec)
{
    return rec.Qty1 + rec.Qty2 + rec.Qty3 != 0 || rec.Fat != 0 || rec.Protein != 0 || rec.Lactose != 0 ||
           rec.CellCount != 0 || !rec.SampleID.isEmpty();
}

// Readers hand on single-precision values and the dataset holds doubles: 4.12 read as a single
// is 4.1199998, and a day's milkings summed as doubles are not the single the file gives for the
// day. Two values that agree to a single's precision are one value, so an unchanged day stays.
bool sameAsStored(double stored, double given)
{
    constexpr double kSinglePrecision = 4 * std::numeric_limits<float>::epsilon();
    return std::abs(stored - given) <= kSinglePrecision * std::max({1.0, std::abs(stored), std::abs(given)});
}

// A new value above 0 replaces a stored one it differs from; a Null stays (the comparison is not true).
bool takeComponent(std::optional<double> &stored, double value)
{
    if (value <= 0 || !stored || sameAsStored(*stored, value))
        return false;
    stored = value;
    return true;
}

const QString kMilkColumns = QStringLiteral("SELECT MAID, MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                            "MALactose, MASCC, MASampleID FROM MilkAn");

// A row of kMilkColumns.
StoredMilk storedRow(const dao::RowReader &rows)
{
    StoredMilk row;
    row.maid = static_cast<std::int32_t>(rows.number(0));
    for (int i = 0; i < 3; ++i)
        row.qty[static_cast<std::size_t>(i)] = numberAt(rows, 3 + i);
    row.fat = numberAt(rows, 6);
    row.protein = numberAt(rows, 7);
    row.lactose = numberAt(rows, 8);
    row.scc = numberAt(rows, 9);
    if (!rows.isNull(10))
        row.sampleId = rows.value(10).toString();
    return row;
}

// The MilkAn rows of the dataset, read once by animal and day, and the rows this run adds. The
// recordings are written one animal's at a time (startAnimal), and one animal's are one per day
// (keyed by their day): an added row is looked up again only for an id whose rows an earlier
// animal added (two animals of one id, or the bulk tank's and the herd's, can meet), so that the
// run holds nothing per row it adds: the recordings it writes can go as it goes.
class MilkTable {
public:
    explicit MilkTable(dao::Database &db)
        : m_db(db),
          m_insert(db, QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                      "MALactose, MASampleID, MASCC, MABScan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")),
          m_update(db, QStringLiteral("UPDATE MilkAn SET MAQty1 = ?, MAQty2 = ?, MAQty3 = ?, MAFat = ?, MAProtein = ?, "
                                      "MALactose = ?, MASCC = ?, MASampleID = ? WHERE MAID = ?"))
    {
        const qsizetype stored = db.scalar(QStringLiteral("SELECT Count(*) FROM MilkAn")).toLong();
        m_index.reserve(stored);
        m_rows.reserve(static_cast<std::size_t>(stored));
        dao::RowReader rows(db, kMilkColumns);
        while (rows.next()) {
            if (rows.isNull(1) || rows.isNull(2))
                continue;
            m_index.insert(animalDayKey(rows.value(1).toLong(), rows.value(2).toDate()), m_rows.size());
            m_rows.push_back(storedRow(rows));
        }
    }

    void startAnimal(std::int32_t lsid)
    {
        if (m_current != 0)
            m_added.insert(m_current);
        m_current = lsid;
    }

    // A recording of the animal last started.
    void write(const veyanimals::CRecording &rec, bool parlourLinks)
    {
        const std::int32_t lsid = m_current;
        const auto found = m_index.constFind(animalDayKey(lsid, rec.RecordingDate));
        if (found != m_index.cend()) {
            edit(m_rows[found.value()], rec, parlourLinks);
            return;
        }
        if (m_added.contains(lsid)) {
            dao::RowReader rows(m_db, kMilkColumns + QStringLiteral(" WHERE MALSID = ? AND MADate = ?"),
                                {lsid, datePart(rec.RecordingDate)});
            if (rows.next()) {
                StoredMilk row = storedRow(rows);
                edit(row, rec, parlourLinks);
                return;
            }
        }
        add(lsid, rec);
    }

private:
    void add(std::int32_t lsid, const veyanimals::CRecording &rec)
    {
        m_insert.executeWith(lsid, datePart(rec.RecordingDate), quantityOf(rec.Qty1), quantityOf(rec.Qty2),
                             quantityOf(rec.Qty3), rec.Fat, rec.Protein, rec.Lactose, rec.SampleID.text(), rec.CellCount);
    }

    void edit(StoredMilk &row, const veyanimals::CRecording &rec, bool parlourLinks)
    {
        bool changed = false;
        const std::array<double, 3> given{rec.Qty1, rec.Qty2, rec.Qty3};
        // The day's yields compared: a milking stored empty, or given without a quantity, holds no
        // milk. A test day given again with another yield is the file's day: each milking takes the
        // file's quantity, and one the file gives none for is emptied, as a new row stores it (a
        // file giving the day's yield alone must not add it to the held milkings 2 and 3). Parlour
        // links give a day's milkings one by one, so there only the milkings given replace theirs.
        double storedYield = 0, givenYield = 0;
        for (std::size_t i = 0; i < given.size(); ++i) {
            storedYield += row.qty[i].value_or(0);
            givenYield += given[i] != kNoQuantity ? given[i] : 0;
        }
        if (!sameAsStored(storedYield, givenYield)) {
            for (std::size_t i = 0; i < given.size(); ++i) {
                if (parlourLinks && given[i] <= 0)
                    continue;
                row.qty[i] = quantityOf(given[i]);
                changed = true;
            }
        }
        changed |= takeComponent(row.fat, rec.Fat);
        changed |= takeComponent(row.protein, rec.Protein);
        changed |= takeComponent(row.lactose, rec.Lactose);
        changed |= takeComponent(row.scc, rec.CellCount);
        if (!rec.SampleID.isEmpty() && row.sampleId && *row.sampleId != rec.SampleID) {
            row.sampleId = rec.SampleID;
            changed = true;
        }
        if (!changed)
            return;
        m_update.executeWith(row.qty[0], row.qty[1], row.qty[2], row.fat, row.protein, row.lactose, row.scc,
                             row.sampleId, row.maid);
    }

    dao::Database &m_db;
    dao::PreparedStatement m_insert, m_update;
    QHash<quint64, std::size_t> m_index; // the dataset's rows in m_rows
    std::vector<StoredMilk> m_rows;
    QSet<std::int32_t> m_added; // ids earlier animals of this run have added rows for
    std::int32_t m_current = 0;
};

// Whether the run's settings take the recording: a recordings-only load without the previous
// recordings takes the latest recording date alone; nothing before MilkRecordingsFrom.
bool selected(const CImportFile &importer, const veyanimals::CRecording &rec)
{
    const bool dateTaken = !importer.RecordingsLoad() || importer.LoadPreviousRecordings ||
                           rec.RecordingDate == importer.LastRecordingDate;
    const double from = importer.MilkRecordingsFrom.serial;
    return dateTaken && (from == 0 || (from > 0 && rec.RecordingDate.serial >= from));
}

} // namespace

bool CreateRecordings(CImportFile &importer, ImportRunData &run)
{
    if (importer.ImportType() == kModeNoRecordings)
        return true;
    const std::int32_t total = run.lngTotRecordings;
    const std::int32_t bulkTankId = run.bulkTankId;
    importer.setLastRecordingImported(vb::Date{});
    const veyanimals::CRecordingsMain *herdRecordings = importer.HerdRecordings();
    const std::int32_t herdCount = bulkTankId > 0 && herdRecordings ? herdRecordings->Recordings.Recordings.count() : 0;
    MilkTable table(*vey::program().g->DBDll);
    importer.TotalRecordingsImported = 0;
    if (importer.ShowProgress())
        importer.StartProgressDetail(kRecordingsCaption, 0, total + herdCount);
    else
        emit importer.RecordingsStarted(total + herdCount);

    std::int32_t visited = 0;
    auto visit = [&](const veyanimals::CRecording &rec) {
        if (selected(importer, rec) && hasData(rec)) {
            const vb::Date last = importer.LastRecordingImported();
            if (rec.RecordingDate.serial > 0 && datePart(rec.RecordingDate).serial > last.serial)
                importer.setLastRecordingImported(rec.RecordingDate);
            ++importer.TotalRecordingsImported;
            table.write(rec, importer.ParlourLinksLoad);
        }
        ++visited;
        if (importer.ShowProgress())
            importer.UpdateProgressDetail(visited, QString());
        else
            emit importer.RecordingsUpdated(visited, stagePercent(visited, total));
    };
    for (veyanimals::CAnimalsMain *animals : {importer.ImportAnimals(), importer.BulkTankAnimals()}) {
        if (!animals)
            continue;
        for (veyanimals::CLivestock &animal : animals->Animals) {
            if (animal.LSIDNo <= 0)
                continue;
            table.startAnimal(animal.LSIDNo);
            for (const veyanimals::CRecording &rec : animal.MilkRecordings.Recordings)
                visit(rec);
            // Nothing after this stage reads an animal's recordings, and in a large herd they are
            // most of what the run holds: they go once written rather than at the end of the run.
            animal.MilkRecordings.Recordings = {};
        }
    }
    if (herdCount > 0) {
        table.startAnimal(bulkTankId);
        for (const veyanimals::CRecording &rec : herdRecordings->Recordings.Recordings)
            visit(rec);
    }

    if (visited == 0) {
        if (importer.ShowProgress())
            importer.UpdateProgressDetail(1, QString());
        else
            emit importer.RecordingsUpdated(0, 100.0f);
    }
    return true;
}

} // namespace import
