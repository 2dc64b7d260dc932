// The generic animal list in the import run: its check, and its reader with the holdings, stock
// items and settings the dataset gives it.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/GenericAnimalList.h"
#include "import/readers/TextLines.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herd/HerdParameters.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"
#include "veyshared/CustomerFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <algorithm>

namespace import {

namespace {

using readers::GenericAnimalList;

// Without one of these a line names no animal.
constexpr const char *kIdentityHeadings[] = {"ANIMAL ID", "EARTAG", "ANIMAL EARTAG", "MGT CODE",
                                              "LINE NO", "EID", "ELECTRONIC ID"};

// An unreadable file and an empty one can both give no lines; opened is what tells them apart for
// the callers.
QStringList fileLines(const QString &path, bool &opened)
{
    const std::optional<QByteArray> bytes = readers::fileBytes(path);
    opened = bytes.has_value();
    return opened ? GenericAnimalList::lines(*bytes) : QStringList();
}

QList<readers::GenericCustomer> holdingCustomers(dao::Database &db)
{
    const vey::PublicFunctions &pf = *vey::program().pf;
    QList<readers::GenericCustomer> customers;
    // Takes the customers whose record type holds at least one of B, @, K and ^. Those with ^ come
    // first, then the order is by name without regard to case; NAID settles equal names, so the
    // order is the same in each run.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT NAID, NABusName, NAMAFFHold, NARecType FROM Customers "
                       "WHERE JETLIKE(NARecType, '*[B@K^]*') "
                       "ORDER BY CASE WHEN instr(NARecType, '^') > 0 THEN 0 ELSE 1 END, upper(NABusName), NAID"),
        dao::RecordsetType::Snapshot);
    for (; !rs.eof(); rs.moveNext())
        customers.append({rs.value(QStringLiteral("NAID")).toLong(), pf.NoNull(rs.value(QStringLiteral("NABusName"))),
                          pf.NoNull(rs.value(QStringLiteral("NAMAFFHold"))),
                          pf.NoNull(rs.value(QStringLiteral("NARecType")))});
    rs.close();
    return customers;
}

// The farm's holding number, else its business name.
QString homeHolding()
{
    vey::Declarations &g = *vey::program().g;
    const vey::PublicFunctions &pf = *vey::program().pf;
    const QString holding = pf.NoNull(g.C_customerFunctions->NA_GetNAField(g.g_lngHomeNAID, QStringLiteral("NAMAFFHold")));
    if (!holding.isEmpty())
        return holding;
    return pf.NoNull(g.C_customerFunctions->NA_GetNAField(g.g_lngHomeNAID, QStringLiteral("NABusName")));
}

// Fills the reader's settings from the importer's options and the program's data. The stock items
// must be loaded first, since the weighing item is looked up among them.
readers::GenericListSettings readerSettings(const CImportFile &importer, const QString &home)
{
    const vey::ProgramObjects &p = vey::program();
    // The sex codes are asked for by the first character of the enterprise alone.
    const QString family = importer.Enterprise.left(1);
    readers::GenericListSettings settings;
    settings.enterprise = importer.Enterprise;
    settings.advancedMatching = importer.AdvancedAnimalMatching;
    settings.recordingsLoad = importer.RecordingsLoad();
    settings.linkEID2 = importer.bLinkEID2;
    settings.homeHolding = home;
    settings.today = p.g->g_dtmToday;
    // A factor of 0 or less leaves the settings' own default in force.
    if (p.g->g_sngMonthsFactor > 0)
        settings.monthsFactor = p.g->g_sngMonthsFactor;
    settings.sireSex = p.pf->GetSireSex(family);
    settings.steerSex = p.pf->GetSteerSex(family);
    settings.damSex = p.pf->GetDamSex(family);
    settings.lact0Sex = p.pf->GetLact0Sex(family);
    const veyanimals::CDeadstockList &items = importer.Deadstock()->DeadstockList;
    // A missing item V leaves weighingItem at its default; Exists is asked first so that Item is
    // not called for a key the list lacks.
    if (!settings.recordingsLoad && items.Exists(QStringLiteral("V")))
        settings.weighingItem = items.Item(QStringLiteral("V")).DSIDNo;
    settings.animalKey = importer.ImportHandling()->AnimalKeyMaker();
    settings.numericMgtCode = [&p](const QString &code) { return p.pf->NumericMgtCode(code); };
    settings.monthsToBand = herd::MonthsToBand;
    const veylinks::CImportFileHandling *handling = importer.ImportHandling();
    settings.cloneExisting = [handling](const veyanimals::CLivestock &animal) {
        return handling ? handling->CloneExistingAnimal(animal) : animal.Clone();
    };
    return settings;
}

// One of the reader's six progress reports; the first starts the relay's detail when one is held.
void report(CImportFile &importer, std::int32_t &count, bool first = false)
{
    // Without a relay the first report is an ordinary step like the rest. The count rises either
    // way, so from a start of 1 the second report carries 2.
    if (first && importer.ShowProgress())
        importer.StartProgressDetail(QStringLiteral("Reading Generic Import Data"), 0, importer.SectionSteps());
    else
        importer.ReaderStep(count, QString());
    ++count;
}

} // namespace

// Tests in turn that the file can be read, that its headings are accepted, that a column
// identifies the animal and that no line has a fault. The first failing test leaves its reason in
// run.messages[1] and returns false; the columns found go into run only on success.
bool ValidGenericFile(CImportFile &importer, ImportRunData &run)
{
    bool opened = false;
    const QStringList lines = fileLines(importer.ImportFile(), opened);
    // Stands only if the file cannot be opened, as otherwise columns() is asked and gives its own
    // reason.
    QString problem = QStringLiteral("The file could not be read.");
    const std::optional<readers::GenericColumns> columns =
        opened ? GenericAnimalList::columns(lines, problem) : std::nullopt;
    const bool named = columns && std::any_of(std::begin(kIdentityHeadings), std::end(kIdentityHeadings),
                                              [&](const char *h) { return columns->contains(QLatin1String(h)); });
    if (columns && !named)
        problem = QStringLiteral("The file has no column that names its animals.");
    // The lines are looked at only when the headings are good, since lineProblem works from the
    // columns found.
    if (columns && named)
        if (const std::optional<QString> lineFault = GenericAnimalList::lineProblem(lines, *columns)) {
            run.messages[1] = *lineFault;
            return false;
        }
    if (!named) {
        run.messages[1] = problem;
        return false;
    }
    // Cleared first so that columns of an earlier check do not remain beside the new ones.
    run.columns.clear();
    for (auto it = columns->cbegin(); it != columns->cend(); ++it)
        run.columns.insert(it.key(), it.value());
    return true;
}

// Reads the file and its headings anew rather than using what ValidGenericFile found. Failures
// here are thrown, not put in run.messages, and the only value returned is true. The order
// matters: customers and home holding come before the holdings, stock items before the settings.
bool ImportGenericData(CImportFile &importer, ImportRunData &run)
{
    std::int32_t count = run.counter;
    report(importer, count, true);
    bool opened = false;
    const QStringList lines = fileLines(importer.ImportFile(), opened);
    if (!opened)
        throw vb::VbError(53, QStringLiteral("ImportGenericData"), QStringLiteral("File not found"));
    QString problem;
    const std::optional<readers::GenericColumns> columns = GenericAnimalList::columns(lines, problem);
    if (!columns)
        throw vb::VbError(vb::err::DuplicateKey, QStringLiteral("ImportGenericData"), problem);
    report(importer, count);

    vey::Declarations &g = *vey::program().g;
    const QList<readers::GenericCustomer> customers = holdingCustomers(*g.DBDll);
    report(importer, count);
    const QString home = homeHolding();
    const readers::GenericHoldings holdings =
        GenericAnimalList::holdings(customers, lines, *columns, home, g.g_lngHomeNAID);
    report(importer, count);

    // A recordings load sets no weighing item, so the stock items are not loaded for it here.
    if (!importer.RecordingsLoad())
        importer.Deadstock()->LoadExistingDeadstock(importer.Enterprise);
    report(importer, count);

    // The reader is given both collections: the animals of the file and those the dataset already
    // holds.
    const readers::GenericListTarget target{importer.ImportAnimals()->Animals, importer.ExistingAnimals()->Animals};
    readers::ReaderRejects notes;
    run.processedLines = GenericAnimalList::read(lines, *columns, holdings, readerSettings(importer, home), target, &notes,
                                                    importer.lineAccount());
    // The end of the run writes the lines loaded with a note to its log and names them to the caller.
    for (const readers::ReaderReject &note : notes)
        veylinks::appendReject(run.notedLines, note);
    report(importer, count);
    return true;
}

} // namespace import
