// The Merge's reader: the events file cleaned and read into the import's animals, events, births
// and grazing policies, with what the dataset knows handed to the file's reader.
#include "import/EventsCsvFile.h"
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/TemporaryTagNumbers.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/CAniReports.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"


namespace import {

namespace {

// Turns the events file into the import's animals, events and grazing policies in two steps, a
// cleaning and a read, both done by EventsCsvReader. ImportEventsCSVData takes the file from disk
// again, gives each step its settings, code lists and callbacks into the dataset, and afterwards
// copies what they report into the run. The two helpers supply the code lists and the name of a
// file that is all one event. The cleaned lines are moved into the read, so whatever the run needs
// from them is taken out before it.
readers::EventCodes codesOf(dao::Recordset list)
{
    readers::EventCodes codes;
    for (list.moveFirst(); !list.eof(); list.moveNext())
        codes.append({list.value(QStringLiteral("Code")).toString(), list.value(QStringLiteral("FullDescription")).toString()});
    return codes;
}

// The grazing test comes first, so a grazing file gets the fixed name whatever its stock item is
// called. An item of 0 or less gives an empty name; otherwise it is the item's description,
// trimmed and in capitals.
QString fileEventName(std::int32_t item, bool grazing)
{
    if (grazing)
        return QStringLiteral("GRAZING POLICY");
    if (item <= 0)
        return QString();
    return vey::program().pf->NoNull(vey::program().pf->GetDSField(item, QStringLiteral("DSDesc"))).trimmed().toUpper();
}

} // namespace

bool ImportEventsCSVData(CImportFile &importer, ImportRunData &run)
{
    vey::ProgramObjects &p = vey::program();
    QString problem;
    // A file that cannot be read, or has no header, ends the stage by an error carrying the
    // reader's reason, not by a return of false.
    std::optional<EventsCsvFile> file = readEventsCsvFile(importer.ImportFile(), problem);
    if (!file)
        throw vb::VbError(53, QStringLiteral("ImportEventsCSVData"), problem);

    // The keys put into both lists below count from 1 again, so entries of an earlier run have to
    // go first.
    run.processedLines = 0;
    run.blnNewAnimals = false;
    run.dicRejectedEvents.clear();
    run.dicAmalgamatedEvents.clear();

    const std::int32_t grazingItem = p.g->g_cnstGrazingPolicyDSID;
    // An item of 0 means that the lines name their own events. The test against 0 keeps such a
    // file from passing for a grazing file should the grazing item itself be 0.
    const bool fileIsGrazing = run.eventsStockItem != 0 && run.eventsStockItem == grazingItem;
    const QString species = importer.Enterprise.left(1);

    readers::CleaningSettings settings;
    settings.fileEvent = fileEventName(run.eventsStockItem, fileIsGrazing);
    {
        const veyanimals::CAniReports reports;
        vb::Dictionary<> unused;
        settings.severities = codesOf(reports.GetMastitisSeverityRS(unused));
        settings.lesions = codesOf(reports.GetLameLesionTypeRS(species, unused));
    }
    // An event after today is a mistyped date: the Load refuses such a date too.
    settings.today = vb::fromQDate(vey::clock().today());
    // Looked up when the cleaning asks for it. The check files the leg abrasion names under the
    // same key, 4.
    settings.legAbrasionName = [&p] {
        QString name;
        p.pf->GetDSFixedNo(QStringLiteral("4"), QString(), &name);
        return name;
    };

    // A local count that the progress functions hold by reference, so each reports the step then
    // running: from a counter of 3, the cleaning shows 3, the read 4 and the checking 5.
    std::int32_t section = run.counter;
    // Each few hundred lines tell the window again where the read stands, so that it repaints.
    const auto progressOf = [&importer, &section](const QString &step) {
        // The step's text is captured by value, since the argument it came from is gone when the
        // reader calls this. The two numbers the reader passes are not used.
        return [&importer, &section, step](qsizetype, qsizetype) { importer.ReaderStep(section, step); };
    };
    settings.progress = progressOf(QStringLiteral("Clean Event Data File"));
    settings.account = importer.lineAccount();
    importer.ReaderStep(section, QStringLiteral("Clean Event Data File"));
    // A copy, because the read still needs the headings after the file has been let go.
    readers::EventHeadings headings = file->header.headings;
    readers::CleanedEvents cleaned = readers::EventsCsvReader::clean(file->lines, file->header, headings, settings);
    file.reset(); // the cleaned lines hold all that is read from here on
    // Copied out because the cleaned lines are moved away below; the same list then goes through
    // the read and is logged after it.
    readers::ReaderRejects rejects = cleaned.rejects;

    importer.ReaderStep(++section, QStringLiteral("Read Event Data"));
    readers::EventsTarget target(importer.ImportAnimals()->Animals, importer.ExistingAnimals()->Animals,
                                 importer.Deadstock()->DeadstockList, importer.GrazingPolicies()->GrazingPolicyList);
    target.enterprise = importer.Enterprise;
    target.bovineDairy = importer.DairyEnterprise();
    target.linkEID2 = importer.bLinkEID2;
    // A grazing file is told by its flag alone: it passes no event item and takes no temporary tag
    // number.
    target.fileEventItem = fileIsGrazing ? 0 : run.eventsStockItem;
    target.fileIsGrazing = fileIsGrazing;
    target.fileEvent = settings.fileEvent;
    target.nextTemporaryNumber = fileIsGrazing ? 0 : nextTemporaryTagNumber(*p.g->DBDll, QLatin1String(readers::EventsCsvReader::kTemporaryPrefix));
    target.itemFacts = [&p](std::int32_t item) {
        return readers::EventItemFacts{p.pf->NoNull(p.pf->GetDSField(item, QStringLiteral("DSIDType"))),
                                       p.pf->GetDSField(item, QStringLiteral("DSQtyFlag")).toBool()};
    };
    // A herd animal enters the file's animals as a copy that shares nothing with the herd's.
    target.cloneExisting = [](const veyanimals::CLivestock &animal) { return animal.Clone(); };
    target.sexValid = [&p](const QString &stockType, const QString &sex) { return p.pf->IsAniSexValid(stockType, sex); };
    target.damSex = p.pf->GetDamSex(species);
    target.progress = progressOf(QStringLiteral("Read Event Data"));
    target.account = importer.lineAccount();
    // The count, the amalgamations and the notes are taken here, while the cleaned lines still
    // hold them; the read below takes those lines over.
    run.processedLines = cleaned.linesRead;
    std::int32_t number = 0;
    for (const QString &note : cleaned.amalgamated)
        run.dicAmalgamatedEvents.insert(QString::number(++number), note);
    for (const readers::ReaderReject &note : cleaned.notes)
        veylinks::appendReject(run.notedLines, note);
    run.blnNewAnimals = readers::EventsCsvReader::read(std::move(cleaned), headings, target, rejects);

    // Rejects are numbered apart from the amalgamations, so each list has keys 1, 2, 3 and on.
    number = 0;
    for (const readers::ReaderReject &reject : rejects)
        run.dicRejectedEvents.insert(QString::number(++number), readers::rejectLogLine(reject));
    importer.ReaderStep(++section, QStringLiteral("Checking Event Data"));
    return true;
}

} // namespace import
