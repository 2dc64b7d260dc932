// Reference data of a run: the bull list, the service sires, the special reload's clearing of
// milk recordings, the bulk-tank animal and the enterprise's breeds.
#include "import/CImportFile.h"

#include "dao/Database.h"
#include "import/ColumnValues.h"
#include "import/ImportModes.h"
#include "import/ImportRunData.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramFolderFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QIODevice>
#include <QTextStream>

namespace import {

namespace {

const QString kReferenceInitialising = QStringLiteral("Initialising Data");

using vey::access::db;

} // namespace

// Fills the map with up to three entries per bull, so that one look-up by FH number, pedigree
// number or name reaches the same four fields. The map is added to and not cleared, and False
// means that no list could be read, in which case the map is as it was.
bool LoadBulls(QMap<QString, QStringList> &bulls)
{
    std::optional<QByteArray> list =
        vey::ReadProgramFolderFile(QStringLiteral("SemenList.vey"), vey::kLargestBullList);
    if (!list)
        return false;
    QTextStream in(&*list, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A hash sign or three dashes anywhere in the line drops the whole line, not just a line
        // that begins with them.
        if (line.trimmed().isEmpty() || line.contains(QLatin1String("---")) || line.contains(QLatin1Char('#')))
            continue;
        // QStringList::value gives an empty text for a column the line lacks, so a short line
        // cannot run out of range. A line without a breed column then fails the number test below
        // and is skipped.
        const QStringList fields = line.split(QLatin1Char(','));
        const QString name = fields.value(0).trimmed(), breed = fields.value(1).trimmed();
        const QString fhNo = fields.value(2).trimmed(), pedNo = fields.value(3).trimmed();
        bool numeric = false;
        breed.toInt(&numeric);
        if (name.size() > 50 || !numeric || fhNo.size() > 15 || pedNo.size() > 12)
            continue; // an anomaly: the import asks for the list quietly
        // The keys are upper case and the first line to claim a key keeps it. With FH number 123,
        // pedigree number 77 and name Rex, the entries are 123, 77 and REX; a later bull also
        // called Rex is still filed under its own two numbers.
        for (const QString &key : {fhNo.toUpper(), pedNo.toUpper(), name.toUpper()})
            if (!key.isEmpty() && !bulls.contains(key))
                bulls.insert(key, {name, breed, fhNo, pedNo});
    }
    return true;
}

void CImportFile::LoadReferenceData(ImportRunData &run)
{
    const std::int32_t mode = m_lngImportType;
    // These modes need no reference data at all: they leave before the step counter moves and
    // before the bulk tank's key is cleared.
    if (mode == kModeMobile31 || mode == kModeMobile32 || mode == kModeMobile33 || mode == kModeEmployeeHours)
        return;
    const bool reference = !RecordingsLoad() && !JohnesLoad() && mode != kModeMobileField;
    if (reference) {
        LoadBulls(m_dicSemenBulls);
        LoadExistingSires();
    }
    if (SpecialRecordingsLoad() && mode != kModeMobileField) {
        // Inside the run's transaction, so a reload that fails leaves the recordings held.
        BeginRunTransaction(run);
        // A MilkTable built after this reads no stored rows, so the reloaded recordings go in as
        // new rows and are not compared with old ones.
        db().execute(QStringLiteral("DELETE FROM MilkAn"));
        db().execute(QStringLiteral("DELETE FROM MilkAn_Archive"));
    }
    ReaderStep(run.counter++, kReferenceInitialising);
    // Cleared before the condition below, so that a run which loads no bulk tank, or finds none,
    // does not work with an earlier key.
    run.bulkTankKey.clear();
    // A recordings-only load takes the bulk tank just when LoadBulkTank asks for it or the mode is
    // the results one; other loads take it unless they are the mobile field mode.
    if (mode != kModeMobileField && (!RecordingsLoad() || LoadBulkTank || mode == kModeResults))
        LoadBulkTankAnimal(run);
    ReaderStep(run.counter++, kReferenceInitialising);
    if (reference)
        vey::program().pf->LoadBreedDictionary(run.breeds, Enterprise, true);
}

void CImportFile::LoadBulkTankAnimal(ImportRunData &run)
{
    dao::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT * FROM Livestock WHERE LSIDType = 'M1' ORDER BY LSIDNo LIMIT 1"), dao::RecordsetType::Snapshot);
    if (!rs.eof()) {
        run.bulkTankId = whole(rs.value("LSIDNo"));
        run.bulkTankKey = m_cImportFunctions.CreateExistingAnimalKey(text(rs.value("LSEarTag")));
        veyanimals::CAnimals &tanks = m_cBulkTankAnimals->Animals;
        // The id and key of the run are set above in either case; the animal itself is created
        // once, so a tank already in the collection keeps its values.
        if (!tanks.Exists(run.bulkTankKey)) {
            veyanimals::CLivestock &tank =
                tanks.Create(text(rs.value("LSEarTag")), text(rs.value("LSEID")), run.bulkTankKey, run.bulkTankId);
            tank.MgtCode = text(rs.value("LSMgtCode"));
            tank.PedName = text(rs.value("LSName"));
        }
    }
    rs.close();
}

void CImportFile::LoadExistingSires()
{
    if (JohnesLoad() || RecordingsLoad())
        return;
    // The outer joins keep an item that has no bull, breed or usage, and the two iif columns give
    // 0 for a missing breed or a sire without a recorded use. Items used by other enterprises
    // alone are left out: for an enterprise beginning with D, a DSLTypeUse of DB is read and so is
    // a blank one, but B is not.
    dao::Recordset rs = db().openRecordset(
        QStringLiteral(
            "SELECT Deadstock.DSIDNo, Deadstock.DSDesc, Deadstock.DSLTypeUse, (Deadstock.DSLTypeUse <> '') AS DSActive, "
            "Livestock.LSIDNo, Livestock.LSName, Livestock.LSEarTag, Livestock.LSPedNo, Livestock.LSBreed, "
            "iif(Breed.BrdCode IS NULL, 0, Breed.BrdJVREqu) AS LSBreedJVR, "
            "iif(LastFert.XDSID IS NULL, 0, LastFert.LastFertDay) AS LastFertDay "
            "FROM Deadstock LEFT JOIN Livestock ON Deadstock.DSAddInfo1 = Livestock.LSIDNo "
            "LEFT JOIN (SELECT Usage.UseDSID AS XDSID, Max(DATENUM(Usage.UseDate)) AS LastFertDay FROM Usage "
            "WHERE Usage.UseDSIDType = 'ZI' GROUP BY Usage.UseDSID) AS LastFert ON Deadstock.DSIDNo = LastFert.XDSID "
            "LEFT JOIN Breed ON (Livestock.LSBreed = Breed.BrdCode AND substr(Livestock.LSIDType, 1, 1) = Breed.BrdLiveType) "
            "WHERE Deadstock.DSIDType = 'ZI' AND (Deadstock.DSLTypeUse LIKE ? OR Deadstock.DSLTypeUse = '')"),
        dao::RecordsetType::Snapshot, {QLatin1Char('%') + Enterprise.left(1) + QLatin1Char('%')});
    for (; !rs.eof(); rs.moveNext()) {
        // DSActive is true for a filled DSLTypeUse, and the WHERE clause admits a filled one just
        // when it holds the enterprise's letter. So active means in use by this enterprise, and a
        // blank one is loaded as inactive.
        const bool active = whole(rs.value("DSActive")) != 0;
        const std::int32_t dsid = whole(rs.value("DSIDNo"));
        m_cSires->Sires.Create(text(rs.value("LSEarTag")), {}, text(rs.value("LSPedNo")), text(rs.value("LSName")),
                               text(rs.value("DSDesc")), active ? QStringLiteral("DA") : QStringLiteral("DI"), {},
                               vb::Date{real(rs.value("LastFertDay"))}, whole(rs.value("LSIDNo")),
                               text(rs.value("LSBreed")), whole(rs.value("LSBreedJVR")), dsid);
        // An entry already present keeps its value, even when that is False.
        if (active && m_dicActiveSires && !m_dicActiveSires->contains(dsid))
            m_dicActiveSires->insert(dsid, true);
    }
    rs.close();
}

} // namespace import
