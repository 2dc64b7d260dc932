/*
 * Chooses by import mode which report ends a committed run: an installed summary function, the
 * outside reader's log, or one of the import's own logs. Failures differ by route: a VbError from
 * an own log becomes a message, whereas one from the summary or the outside reader goes on to the
 * caller. A summary has to be installed before a run that needs it.
 */
#include "import/ImportReportStep.h"

#include "appcore/Messages.h"
#include "import/CImportFile.h"
#include "import/ImportLogFiles.h"
#include "import/ImportModes.h"
#include "import/MobileImportLog.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

namespace import {

namespace {

// A static inside a function is built on first use, so a summary can be installed even while other
// static objects are still being set up.
ImportSummary &installedSummary()
{
    static ImportSummary summary;
    return summary;
}

void summarise(CImportFile &importer, const EndOfRunValues &values)
{
    const ImportSummary &summary = installedSummary();
    if (!summary)
        throw vb::VbError(438, QStringLiteral("ImportSummary"),
                          QStringLiteral("ImportSummary is not available: no implementation is installed"));
    summary(importer, values);
}

void handOverToReaderLog(CImportFile &importer, const EndOfRunValues &values)
{
    if (!values.writeReaderLog)
        throw vb::VbError(vb::err::ObjectNotSet, QStringLiteral("WriteLogFile"),
                          QStringLiteral("Object variable or With block variable not set"));
    importer.SuppressedMessages = values.writeReaderLog();
}

// The import's own logs come after the commit: a failure to write one is reported, not raised.
template <class Writer>
void writeOwnLog(CImportFile &importer, Writer writer)
{
    // Only VbError is turned into a message; an exception of another type still reaches the
    // caller.
    try {
        writer();
    } catch (const vb::VbError &error) {
        if (importer.SuppressMessages) {
            importer.SuppressedMessages += QStringLiteral("|Error Log not created: '") + error.description() +
                                           QLatin1Char('\'');
            return;
        }
        const auto &g = vey::program().g;
        app::AppMsgBox(QStringLiteral("The import has been completed but its log could not be written.[BREAK]") +
                           error.description(),
                       vey::mb::Exclamation, g ? g->g_strProgName : QString());
    }
}

} // namespace

ImportSummary setImportSummary(ImportSummary summary)
{
    // The swap leaves the former summary in the parameter, so a caller can put it back later.
    // Passing an empty function uninstalls the current one.
    std::swap(installedSummary(), summary);
    return summary;
}

void ReportEndOfRun(CImportFile &importer, const EndOfRunValues &values)
{
    switch (const std::int32_t mode = importer.ImportType()) {
    case kModeJVR:
    case kModeEventsCSV:
    case kModeResults: summarise(importer, values); break;
    case kModeDigistar: handOverToReaderLog(importer, values); break;
    case kModeEmployeeHours:
        writeOwnLog(importer, [&] { WriteEmployeeHoursLog(importer, values.dicRejectedEvents); });
        break;
    default:
        // Modes that reach the last branch call the summary only when there are lines to show,
        // while modes 3, 10 and 18 call it on every run.
        if (mode >= kModeMobileBovine && mode <= kModeMobile33)
            writeOwnLog(importer, [&] { WriteMobileImportLog(importer, values.dicRejectedEvents); });
        else if (!values.readerRejects.isEmpty() || !values.notedLines.isEmpty())
            summarise(importer, values); // the lines the reader or the commit noted
        break;
    }
}

} // namespace import
