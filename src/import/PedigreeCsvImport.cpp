// The pedigree list's check and read as stages of the run: the reader gets the dataset herd, the
// import herd, the key maker of the links library and the reference parents' ids.
#include "import/ImportRunData.h"

#include "dao/HeldFolders.h"
#include "import/ProgramStages.h"
#include "import/readers/PedigreeCsvReader.h"

#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFile>

namespace import {

bool ValidGrassrootsFile(CImportFile &importer, ImportRunData &run)
{
    if (importer.ImportFunctions().ValidGrassrootsFile(importer.ImportFile()))
        return true;
    // The refusal names what is wrong, and where.
    QFile file;
    if (dao::OpenForReading(file, importer.ImportFile()).isEmpty())
        run.messages[1] = readers::PedigreeCsvReader::problem(file.readAll()).value_or(QString());
    return false;
}

bool ReadBreedPlanData(CImportFile &importer, ImportRunData &run)
{
    QFile file;
    if (!dao::OpenForReading(file, importer.ImportFile()).isEmpty())
        throw vb::VbError(53, QStringLiteral("ReadBreedPlanData"), QStringLiteral("File not found"));
    const QString family = importer.Enterprise.left(1);
    veylinks::CImportFileHandling &handling = *importer.ImportHandling();
    vey::PublicFunctions &pf = *vey::program().pf;
    const readers::PedigreeCsvReader::Target target{
        .herd = importer.ExistingAnimals()->Animals,
        .animals = importer.ImportAnimals()->Animals,
        .keyOf = [&handling](const QString &identity) {
            return handling.GetJVRAnimalKey(QString(), QString(), identity, QString(), QString());
        },
        .noKey = veylinks::CImportFileHandling::NoAnimalKey,
        .unknownSireId = importer.RefSireLSID(),
        .unknownDamId = importer.RefDamLSID(),
        .sireSex = pf.GetSireSex(family),
        .damSex = pf.GetDamSex(family),
        .realSex = [&pf, &importer](const QString &sex) { return pf.GetRealSexFromCode(sex, importer.Enterprise); },
    };
    // The reader's steps count from the caller's section; the caller's own count does not move.
    const std::int32_t section = run.counter;
    const auto progress = [&importer, section](int step) {
        if (step == 0 && importer.ShowProgress())
            importer.StartProgressDetail(QStringLiteral("Reading Breed Plan Data"), 0, importer.SectionSteps());
        else
            importer.ReaderStep(section + step, QString());
    };
    // The lines whose parent is not linked are loaded with a note: the end of the run writes them
    // to its log and names them to the caller.
    for (const readers::ReaderReject &note : readers::PedigreeCsvReader::read(file.readAll(), target, progress, importer.lineAccount()))
        veylinks::appendReject(run.notedLines, note);
    return true;
}

} // namespace import
