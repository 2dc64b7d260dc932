/*
 * Reads a milk-recording extract into the herd objects a run has handed over, and passes back
 * rejected lines, notes and a possible refusal. The caller sets the object pointers, file name and
 * progress limit first. A refused file is not raised as an error, so ReadRefusal has to be looked
 * at after each read.
 */
#include "veylinks/CImportFileHandling.h"

#include "dao/HeldFolders.h"
#include "import/readers/JvrExtractReader.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace veylinks {

namespace {

const QString kReadingSection = QStringLiteral("Reading JVR Data");

} // namespace

void CImportFileHandling::ImportJVRData(std::int32_t &, JvrRejects &rejects, JvrRejects &notes, std::int32_t &counter)
{
    // These three are dereferenced below; ImportFileClass is optional and tested at each use.
    if (!Deadstock || !HerdDetails || !importAnimals)
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("ImportJVRData"), QStringLiteral("Object variable or With block variable not set"));
    Deadstock->LoadExistingDeadstock(Enterprise);
    // Keeps a refusal from an earlier read on this object from being taken for this one.
    ReadRefusal.clear();
    QFile file;
    if (!dao::OpenForReading(file, ImportFile).isEmpty())
        throw vb::VbError(53, QStringLiteral("ImportJVRData"), QStringLiteral("File not found: ") + ImportFile);
    QByteArray bytes = file.readAll();
    file.close();

    // The read takes the counter from where the run left it to ReadMax, one step at a time.
    const std::int32_t first = counter, last = std::max(ReadMax, counter);
    // Reports each value before raising it: from 10 to 13 it reports 10, 11 and 12. A target at or
    // below the counter does nothing, so progress never runs backwards.
    const auto step = [&](std::int32_t to) {
        for (; counter < to; ++counter)
            if (ImportFileClass)
                ImportFileClass->ReaderStep(counter, kReadingSection);
    };
    const auto progress = [&](qsizetype done, qsizetype total) {
        // With first 100 and last 300, half the file gives 200. A total of 0 is passed over to
        // avoid dividing by it.
        if (total > 0)
            step(first + static_cast<std::int32_t>((last - first) * static_cast<double>(done) / total));
    };
    // Holds the run's own objects rather than copies, so the reader fills them directly.
    const import::readers::JvrExtractReader::Target target{*HerdDetails, importAnimals->Animals,
                                                          &Deadstock->DeadstockList, vb::fromQDate(vey::clock().today())};
    const import::readers::JvrExtractReader::Result found =
        import::readers::JvrExtractReader::read(std::move(bytes), target, progress);
    for (const auto &reject : found.rejects)
        appendReject(rejects, reject);
    for (const auto &note : found.notes)
        appendReject(notes, note);
    if (!found.refusal.isEmpty())
        ReadRefusal = QStringLiteral("The JVR file ") + QFileInfo(ImportFile).fileName() +
                      QStringLiteral(" cannot be loaded.\r\n") + found.refusal;
    // Runs after the read, and fills only blank stock types, so a type already set is kept.
    for (veyanimals::CLivestock &animal : importAnimals->Animals)
        if (animal.LSIDType.isEmpty())
            animal.LSIDType = Enterprise;
    // Takes the counter to its end even if the reader reported little or no progress; the call
    // after it reports that final value, which step leaves out.
    step(last);
    if (ImportFileClass)
        ImportFileClass->ReaderStep(counter, kReadingSection);
}

void CImportFileHandling::Unavailable(const QString &member) const
{
    throw vb::VbError(438, QStringLiteral("CImportFileHandling"), member + QStringLiteral(" is not available"));
}

std::shared_ptr<veyanimals::CLivestock> CImportFileHandling::CloneExistingAnimal(const veyanimals::CLivestock &animal) const
{
    return animal.Clone();
}

QString CImportFileHandling::UnknownServiceBull() const
{
    return QStringLiteral("UNKNOWN SERVICE BULL");
}

} // namespace veylinks
