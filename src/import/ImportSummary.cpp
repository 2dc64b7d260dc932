#include "import/ImportSummary.h"

#include "appcore/Messages.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "vb/Format.h"
#include "veyshared/AnsiTextFile.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QFile>
#include <QFileInfo>

namespace import {

namespace {

// Appends an item to SuppressedMessages, after a "|" when the text is not empty.
void appendItem(CImportFile &importer, const QString &item)
{
    if (!importer.SuppressedMessages.isEmpty())
        importer.SuppressedMessages += QLatin1Char('|');
    importer.SuppressedMessages += item;
}

// The totals of one kind of result: the latest date written, the file's count and the count written.
void resultTotals(CImportFile &importer, const QString &one, const QString &many, vb::Date lastWritten,
                  std::int32_t total, std::int32_t written)
{
    if (lastWritten.serial > 0)
        appendItem(importer, QStringLiteral("LAST %1 DATE=").arg(one) + vb::formatDate(lastWritten, QStringLiteral("dd/mm/yyyy")));
    if (total >= 1) {
        appendItem(importer, QStringLiteral("TOTAL %1=").arg(many) + QString::number(total));
        importer.SuppressedMessages += QStringLiteral("|%1 IMPORTED=").arg(many) + QString::number(written);
    }
}

int countOf(const auto *dictionary) { return dictionary ? dictionary->count() : 0; }

QString itemText(const vb::Variant &item) { return item.toString(); }
QString itemText(const RejectedEvent &item) { return rejectedEventAs<QString>(item); }

template <class Dictionary>
void writeSection(vey::AnsiTextFile &log, const QString &heading, const Dictionary *entries, bool splitParts)
{
    if (countOf(entries) == 0)
        return;
    log.writeLine(heading);
    for (const auto &entry : *entries) {
        const QString text = itemText(entry.item);
        if (!splitParts) {
            log.writeLine(text);
            continue;
        }
        for (const QString &part : text.split(QLatin1Char('|')))
            log.writeLine(part);
    }
    if (!splitParts)
        log.writeLine();
}

const QString kRejectedLines = QStringLiteral("Rejected Lines:");
// Lines that were loaded, with what of them was not.
const QString kLoadedWithANote = QStringLiteral("Lines Loaded With A Note:");

// A heading, its lines and a blank line; nothing when there are no lines.
void writeLines(vey::AnsiTextFile &log, const QString &heading, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    log.writeLine(heading);
    for (const QString &line : lines)
        log.writeLine(line);
    log.writeLine();
}

// The log's name: the base, "_" and the import object's suffix when it has one, ".LOG".
QString logName(const CImportFile &importer, const QString &base)
{
    return base + (importer.ErrorLogNameSuffix.isEmpty() ? QString() : QLatin1Char('_') + importer.ErrorLogNameSuffix) +
           QStringLiteral(".LOG");
}

// The import object's error-log folder: the program's ERROR folder when it names none, which it
// then keeps for the caller.
const QString &errorLogFolder(CImportFile &importer)
{
    if (importer.ErrorLogDirectory.trimmed().isEmpty())
        importer.ErrorLogDirectory = vey::FileAndPath::WritableFolder() + QStringLiteral("/ERROR");
    return importer.ErrorLogDirectory;
}

// Writes a log of the run in the import object's error-log folder and answers its path.
template <class Write>
QString writeErrorLog(CImportFile &importer, const QString &name, const Write &write)
{
    vey::ProgramObjects &p = vey::program();
    const QString &folder = errorLogFolder(importer);
    QString why;
    if (!p.fp->checkBackupDir(folder, &why))
        throw vey::FolderNotFound(QStringLiteral("ImportFileData"), folder, why);
    const QString path = p.fp->AddDirSeperator(folder) + name;
    vey::AnsiTextFile log(path);
    write(log);
    log.close();
    return path;
}

void writeUsageImportErrorLog(CImportFile &importer, const EndOfRunValues &values)
{
    const QString name = logName(importer, QStringLiteral("UsageImportError"));
    const QString path = writeErrorLog(importer, name, [&values](vey::AnsiTextFile &log) {
        writeSection(log, kRejectedLines, values.dicRejectedEvents, false);
        writeLines(log, kLoadedWithANote, values.notedLines);
        writeSection(log, QStringLiteral("Amalgameted Events (Duplicated WITHIN the Import File):"),
                     values.dicAmalgamatedEvents, false);
        writeSection(log,
                     QStringLiteral("Unmatched Animals or Duplicate Events (Duplicated between current data and "
                                    "Import File):"),
                     values.dicRejectedAnimals, true);
    });
    if (importer.SuppressMessages)
        importer.SuppressedMessages += QStringLiteral("|Error Log created: '") + name + QLatin1Char('\'');
    else
        vey::showLog(path);
}

// A run that rejected nothing clears the log of its kind that an earlier run left: the log lists the
// lines of the latest file, never those of one loaded before. Another account's log that this one
// may not remove (a folder that keeps each account's files) is emptied instead; a log that stays
// is reported with why.
void clearEarlierLog(CImportFile &importer, const QString &name)
{
    const QString path = vey::program().fp->AddDirSeperator(errorLogFolder(importer)) + name;
    QString why, emptied;
    if (!vey::RemoveOwn(path, &why) && !vey::WriteOwnFile(path, {}, emptied))
        importer.SuppressedMessages += QStringLiteral("|Error Log not cleared: '") + path + QStringLiteral("' (") + why +
                                       QLatin1Char(')');
}

// The lines the extract's reader rejected, and the lines loaded with a note, each under its own
// heading: always listed in their log, whose path the caller shows; the caller also learns of
// them when the log cannot be written.
void extractRejectsLog(CImportFile &importer, const EndOfRunValues &values)
{
    importer.RejectedLines = values.readerRejects;
    importer.NotedLines = values.notedLines;
    importer.RejectedLinesLog.clear();
    importer.RejectedLinesLogError.clear();
    const QString name =
        logName(importer, importer.ImportType() == kModeJVR ? QStringLiteral("JVRImportError") : QStringLiteral("ImportNotes"));
    if (values.readerRejects.isEmpty() && values.notedLines.isEmpty()) {
        clearEarlierLog(importer, name);
        return;
    }
    try {
        importer.RejectedLinesLog = writeErrorLog(importer, name, [&values](vey::AnsiTextFile &log) {
            writeLines(log, kRejectedLines, values.readerRejects);
            writeLines(log, kLoadedWithANote, values.notedLines);
        });
    } catch (const vb::VbError &error) {
        importer.RejectedLinesLogError = error.description();
        importer.SuppressedMessages += QStringLiteral("|Error Log not created: '") + error.description() + QLatin1Char('\'');
    }
}

void eventsSummary(CImportFile &importer, const EndOfRunValues &values)
{
    vey::ProgramObjects &p = vey::program();
    const QString text = EventsSummaryText(importer, values);
    if (importer.SuppressMessages)
        importer.SuppressedMessages = text;
    else
        // A Merge takes several files one after another: each summary says which it is about.
        app::AppMsgBox(QStringLiteral("From ") + QFileInfo(importer.ImportFile()).fileName() + QStringLiteral(": ") + text +
                           QLatin1Char('.'),
                       vey::mb::Information, QStringLiteral("Import Event Data"));
    const int listed = countOf(values.dicRejectedEvents) + countOf(values.dicRejectedAnimals) +
                       countOf(values.dicAmalgamatedEvents);
    const auto noted = static_cast<int>(values.notedLines.size());
    if (listed + noted == 0)
        return;
    long answer = vey::mb::AnsYes;
    // A file whose lines were all loaded, some with a note (a lesion cut to the description's
    // length), is asked about its notes: it has no rejected or amalgamated items to see.
    const QString question =
        listed > 0 ? QStringLiteral("Do you wish to see the rejected/amalgamated items?")
                   : QString::number(noted) + QLatin1Char(' ') + p.pf->DoPlural(noted, QStringLiteral("line"), true) +
                         (noted == 1 ? QStringLiteral(" was loaded with a note. Do you wish to see it?")
                                     : QStringLiteral(" were loaded with a note. Do you wish to see them?"));
    if (!importer.SuppressMessages)
        answer = app::AppMsgBox(question, vey::mb::YesNo | vey::mb::Question | vey::mb::DefaultButton2, p.g->g_strProgName);
    p.g->g_strMsgBoxResponse = QString::number(answer);
    if (answer != vey::mb::AnsYes)
        return;
    // The data are committed: a log that cannot be written is reported and the run stands.
    try {
        writeUsageImportErrorLog(importer, values);
    } catch (const vb::VbError &error) {
        if (importer.SuppressMessages) {
            importer.SuppressedMessages += QStringLiteral("|Error Log not created: '") + error.description() + QLatin1Char('\'');
            return;
        }
        app::AppMsgBox(QStringLiteral("The import has been completed but its log could not be written.[BREAK]") +
                           error.description(),
                       vey::mb::Exclamation, p.g->g_strProgName);
    }
}

} // namespace

QString EventsSummaryText(const CImportFile &importer, const EndOfRunValues &values)
{
    const vey::PublicFunctions &pf = *vey::program().pf;
    const CImportFile::CommitResults &commit = importer.Commit();
    const std::int32_t lines = values.processedLines;
    QString text = QString::number(lines) + QLatin1Char(' ') + pf.DoPlural(lines, QStringLiteral("line"), true) +
                   QStringLiteral(" processed");
    if (commit.lastEventDate.serial > 0)
        text += QStringLiteral(" (last date processed: ") + vb::formatDate(commit.lastEventDate, QStringLiteral("dd/mm/yy")) +
                QLatin1Char(')');
    text += QStringLiteral(", ");
    if (values.blnNewAnimals) {
        const std::int32_t offspring = commit.birthCounts[1];
        QString noun;
        if (importer.Enterprise.left(1) == QLatin1String("B"))
            noun = offspring == 1 ? QStringLiteral("Calf") : QStringLiteral("Calves");
        else
            noun = pf.DoPlural(offspring, QStringLiteral("Lamb"), true);
        text += QString::number(commit.birthCounts[0]) + QStringLiteral(" birth records and ") + QString::number(offspring) +
                QLatin1Char(' ') + noun + QStringLiteral(" created");
    } else {
        text += QString::number(importer.UsageFileProcessedLines) + QStringLiteral(" imported");
    }
    if (const int amalgamated = countOf(values.dicAmalgamatedEvents); amalgamated > 0)
        text += QStringLiteral(" (") + QString::number(amalgamated) + QStringLiteral(" amalgamated)");
    if (const int rejected = countOf(values.dicRejectedEvents) + countOf(values.dicRejectedAnimals); rejected > 0)
        text += QStringLiteral(" and ") + QString::number(rejected) + QStringLiteral(" rejected");
    return text;
}

void UsageImportSummary(CImportFile &importer, const EndOfRunValues &values)
{
    switch (importer.ImportType()) {
    case kModeJVR:
    case kModeResults:
        if (importer.ImportType() == kModeJVR)
            extractRejectsLog(importer, values);
        if (!importer.SuppressMessages)
            break;
        resultTotals(importer, QStringLiteral("RECORDING"), QStringLiteral("RECORDINGS"),
                     importer.LastRecordingImported(), values.lngTotRecordings, importer.TotalRecordingsImported);
        if (importer.ImportType() == kModeResults)
            resultTotals(importer, QStringLiteral("JOHNES"), QStringLiteral("JOHNES"), importer.LastJohnesImported(),
                         values.lngTotJohnes, importer.TotalJohnesImported);
        break;
    case kModeEventsCSV: eventsSummary(importer, values); break;
    default: extractRejectsLog(importer, values); break;
    }
}

} // namespace import
