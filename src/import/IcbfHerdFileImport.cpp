// The ICBF herd data file (mode 16): its check and its read into the import's herd header,
// import herd and stock list.
#include "import/ImportRunData.h"
#include "import/ProgramStages.h"
#include "import/readers/IcbfHerdFileReader.h"
#include "import/readers/TextLines.h"

#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace import {

bool ValidICBFFile(CImportFile &importer, ImportRunData &run)
{
    const std::optional<QByteArray> bytes = readers::fileBytes(importer.ImportFile());
    const std::optional<QString> problem =
        bytes ? readers::IcbfHerdFileReader::check(*bytes, vb::fromQDate(vey::clock().today()))
              : QStringLiteral("The file could not be read.");
    run.messages[1] = problem.value_or(QString());
    return !problem;
}

bool ImportICBFData(CImportFile &importer, ImportRunData &run)
{
    const std::optional<QByteArray> bytes = readers::fileBytes(importer.ImportFile());
    if (!bytes)
        throw vb::VbError(53, QStringLiteral("ImportICBFData"), QStringLiteral("The file could not be read."));
    // The herd is loaded only after the file's first check: the file's calvings are held to its
    // cows' stored births and calvings now, and the file refused as that check refuses it. The
    // lines it notes are loaded with their note: the end of the run writes them to its log.
    readers::ReaderRejects notes;
    if (const std::optional<QString> problem = readers::IcbfHerdFileReader::check(
            *bytes, vb::fromQDate(vey::clock().today()), &importer.ExistingAnimals()->Animals, &notes)) {
        run.messages[1] = *problem;
        return false;
    }
    for (const readers::ReaderReject &note : notes)
        veylinks::appendReject(run.notedLines, note);
    const vey::PublicFunctions &pf = *vey::program().pf;
    const QString family = importer.Enterprise.left(1);
    readers::IcbfHerdFileReader::Target target{importer.HerdDetails(), importer.ImportAnimals()->Animals,
                                               importer.ExistingAnimals()->Animals,
                                               importer.Deadstock()->DeadstockList};
    target.enterprise = importer.Enterprise;
    target.recordingsLoad = importer.RecordingsLoad();
    target.advancedMatching = importer.AdvancedAnimalMatching;
    target.linkEID2 = importer.bLinkEID2;
    target.sex = {pf.GetSireSex(family), pf.GetSteerSex(family), pf.GetDamSex(family), pf.GetLact0Sex(family)};
    target.numericMgtCode = [&pf](const QString &code) { return pf.NumericMgtCode(code); };
    target.functions = &importer.ImportFunctions();
    target.animalKey = importer.ImportHandling()->AnimalKeyMaker();
    target.loadStock = [&importer] { importer.Deadstock()->LoadExistingDeadstock(importer.Enterprise); };
    const std::int32_t sections = importer.SectionSteps();
    target.progress = [&importer, sections](std::int32_t section, bool first) {
        if (first && importer.ShowProgress())
            importer.StartProgressDetail(QStringLiteral("Reading ICBF Data"), 0, sections);
        else
            importer.ReaderStep(section, QString());
    };
    // The lines the read passes over (a second recording of a day, an animal the file does not
    // give) are named in the same log.
    readers::ReaderRejects passedOver;
    target.notes = &passedOver;
    target.account = importer.lineAccount();
    target.animalLines = &run.animalLines;
    readers::IcbfHerdFileReader::read(*bytes, target, run.counter);
    for (const readers::ReaderReject &note : passedOver)
        veylinks::appendReject(run.notedLines, note);
    return true;
}

} // namespace import
