// The Quarnel herd file: the check of mode 20, which settles the variant and lists the file's
// faults in the ERROR folder, and the reader of modes 1 and 2.
#include "import/ImportRunData.h"

#include "dao/HeldFolders.h"
#include "import/ProgramStages.h"
#include "import/readers/QuarnelHerdFile.h"

#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"
#include "veylinks/CImportFileHandling.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDir>
#include <QFile>

namespace import {

namespace {

const QString kQuarnelValidating = QStringLiteral("Validating File");

QString errorFilePath()
{
    return vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR/QuarnelErrors.txt");
}

// One of the program's own files, written as the other logs of the error folder are (through no
// link: one put there is refused, naming it).
void writeErrorFile(const QString &path, const QByteArray &text)
{
    QString why;
    if (!vey::WriteOwnFile(path, text, why))
        throw vey::FileAccessError(QStringLiteral("ValidQuarnelFile"), QDir::toNativeSeparators(path), why);
}

} // namespace

// Returns true only when the check lists no error. A faulty file gives false with the path of the
// error list in the message; if that list cannot be written, the function leaves by exception
// instead, with the message still empty and the third step unsent. Otherwise run.counter rises by
// three, valid file or not: from 4 it sends steps 4, 5 and 6 and leaves 7.
bool ValidQuarnelFile(CImportFile &importer, ImportRunData &run)
{
    // A reference into the run's messages, emptied first so that no earlier text stays beside a
    // valid file.
    QString &message = run.messages[1];
    message.clear();
    veyanimals::cImport_Functions &functions = importer.ImportFunctions();
    std::int32_t mode = importer.ImportType();
    // The mode is settled on a local copy, and what that copy holds afterwards goes back to the
    // importer, before the file's contents are checked.
    functions.SetQuarnelImportType(importer.ImportFile(), mode);
    importer.SetQuarnelImportType(mode);
    importer.ReaderStep(run.counter++, kQuarnelValidating);

    readers::QuarnelErrors errors;
    functions.ValidQuarnelFile(importer.ImportFile(), importer.Enterprise, errors);
    importer.ReaderStep(run.counter++, kQuarnelValidating);

    const bool valid = errors.isEmpty();
    if (!valid) {
        // The folder is seen to before the write because errorFilePath points into it.
        vey::program().fp->checkBackupDir(QStringLiteral("ERROR"));
        const QString path = errorFilePath();
        writeErrorFile(path, readers::quarnel::errorFileText(errors));
        message = QStringLiteral("The errors have been added to the file: '") + QDir::toNativeSeparators(path) +
                  QStringLiteral("'.");
    }
    importer.ReaderStep(run.counter++, kQuarnelValidating);
    return valid;
}

// Reads the file in passes over the same list of lines: header, animals, stock items, then the
// animals' records. A load of recordings only skips the header and the stock items. Reaching the
// end always gives true; a file that cannot be opened is raised as an error.
bool ImportQuarnelData(CImportFile &importer, ImportRunData &run)
{
    QFile file;
    // OpenForReading answers with an empty text on success, so any other answer ends the read.
    if (!dao::OpenForReading(file, importer.ImportFile()).isEmpty())
        throw vb::VbError(53, QStringLiteral("ImportQuarnelData"), QStringLiteral("File not found: ") + importer.ImportFile());
    const QStringList lines = readers::quarnel::lines(file.readAll());
    file.close();

    vey::ProgramObjects &p = vey::program();
    const QString family = importer.Enterprise.left(1);
    veyanimals::cImport_Functions &functions = importer.ImportFunctions();
    readers::QuarnelSettings settings;
    settings.mode = importer.ImportType();
    settings.enterprise = importer.Enterprise;
    settings.recordingsLoad = importer.RecordingsLoad();
    settings.advancedMatching = importer.AdvancedAnimalMatching;
    settings.homeNAID = p.g->g_lngHomeNAID;
    settings.sireSex = p.pf->GetSireSex(family);
    settings.damSex = p.pf->GetDamSex(family);
    veylinks::CImportFileHandling &handling = *importer.ImportHandling();
    settings.unspecifiedSire = handling.UnspecifiedSire();
    settings.animalKey = handling.AnimalKeyMaker();
    settings.numericMgtCode = [&p](const QString &code) { return p.pf->NumericMgtCode(code); };
    // Taken once from the program's clock, so the whole read works with one date even if it runs
    // past midnight.
    settings.today = vb::fromQDate(vey::clock().today());
    settings.account = importer.lineAccount();
    // CheckEartag wants a flag argument that the reader has no use for; only the return value is
    // passed on. The lambda holds a reference to the importer's functions, so it must not outlive
    // the importer.
    settings.checkEartag = [&functions](const QString &tag, const vb::Date &dob) {
        bool flag = false;
        return functions.CheckEartag(tag, dob, flag);
    };

    // Steps are numbered on a local copy, so run.counter keeps its value throughout the read.
    std::int32_t section = run.counter;
    const auto step = [&] { importer.ReaderStep(section++, QString()); };
    if (importer.ShowProgress())
        importer.StartProgressDetail(QStringLiteral("Reading Quarnel Data"), 0, importer.SectionSteps());
    step();
    // The blank sire and dam go into the settings, so they must be settled before the reader is
    // built from them.
    if (!settings.recordingsLoad) {
        functions.SetBlankSire(settings.mode, settings.sireNumber, settings.sirePrefix, true,
                               &importer.ExistingAnimals()->Animals);
        functions.SetBlankSire(settings.mode, settings.damNumber, settings.damPrefix, false,
                               &importer.ExistingAnimals()->Animals);
    }
    readers::QuarnelReader reader(settings, {importer.ImportAnimals()->Animals, importer.ExistingAnimals()->Animals,
                                             importer.Deadstock()->DeadstockList, importer.HerdDetails(),
                                             run.siresByPedNo, run.damsByPedNo});
    if (!settings.recordingsLoad) {
        step();
        reader.readHeader(lines);
    }
    step();
    reader.readAnimals(lines);
    // Line count and sex codes are collected by readAnimals and can be taken over only after it.
    run.animalLines = reader.animalLines();
    for (auto it = reader.sexCodes().begin(); it != reader.sexCodes().end(); ++it)
        run.fileSexCodes.insert(it.key(), {it->typed, it->read});
    step();
    if (!settings.recordingsLoad) {
        // The herd's stored deadstock is loaded before the file's stock items are read.
        importer.Deadstock()->LoadExistingDeadstock(importer.Enterprise);
        step();
        reader.readStockItems(lines);
    } else {
        // Passes over the stock items' step number without announcing it. From a counter of 0, a
        // full load sends steps 0 to 6, and a load of recordings only sends 0, 1, 2, 4 and 5.
        ++section;
    }
    step();
    reader.readAnimalRecords(lines);
    // The end of the run writes the lines loaded with a note to its log and names them to the caller.
    for (const readers::ReaderReject &note : reader.notes())
        veylinks::appendReject(run.notedLines, note);
    step();
    return true;
}

} // namespace import
