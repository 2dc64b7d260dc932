// The stages after the commit: the feed records of a feeding file and the end-of-run report.
#include "import/FeedRecordsImport.h"
#include "import/ImportReportStep.h"
#include "import/ImportRunData.h"
#include "import/ImportSummary.h"
#include "import/ProgramStages.h"

#include <algorithm>

namespace import {

namespace {

// The run's dictionaries keep their keys sorted as text; the reports take running numbers in
// their numeric order and other keys as they stand.
QStringList reportOrder(const readers::NoteMap &entries)
{
    QStringList keys = entries.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        bool aNumber = false, bNumber = false;
        const qlonglong x = a.toLongLong(&aNumber), y = b.toLongLong(&bNumber);
        if (aNumber && bNumber)
            return x < y;
        return aNumber && !bNumber;
    });
    return keys;
}

template <class Item>
vb::Dictionary<Item> reportDictionary(const readers::NoteMap &entries)
{
    vb::Dictionary<Item> dictionary;
    for (const QString &key : reportOrder(entries)) {
        bool number = false;
        const qlonglong value = key.toLongLong(&number);
        dictionary.add(number ? vb::Variant(static_cast<std::int32_t>(value)) : vb::Variant(key),
                       Item(entries.value(key)));
    }
    return dictionary;
}

// The program's summary, unless another one (a test's) has been installed.
void installProgramSummary()
{
    ImportSummary installed = setImportSummary({});
    setImportSummary(installed ? std::move(installed) : ImportSummary(UsageImportSummary));
}

} // namespace

bool CreateFeedRecordsStage(CImportFile &importer, ImportRunData &run)
{
    CreateFeedRecords(importer, run.feedBatches);
    return true;
}

bool EndOfRunReportStage(CImportFile &importer, ImportRunData &run)
{
    const RejectedEvents rejectedEvents = reportDictionary<RejectedEvent>(run.dicRejectedEvents);
    const vb::Dictionary<> rejectedAnimals = reportDictionary<vb::Variant>(run.dicRejectedAnimals);
    const vb::Dictionary<> amalgamatedEvents = reportDictionary<vb::Variant>(run.dicAmalgamatedEvents);
    EndOfRunValues values;
    values.dicRejectedEvents = &rejectedEvents;
    values.dicRejectedAnimals = &rejectedAnimals;
    values.dicAmalgamatedEvents = &amalgamatedEvents;
    values.lngTotRecordings = run.lngTotRecordings;
    values.lngTotJohnes = run.lngTotJohnes;
    values.processedLines = run.processedLines;
    values.blnNewAnimals = run.blnNewAnimals;
    for (const readers::ReaderReject &reject : std::as_const(run.jvrRejects))
        values.readerRejects << readers::rejectLogLine(reject);
    for (const readers::ReaderReject &note : std::as_const(run.notedLines))
        values.notedLines << readers::rejectLogLine(note);
    installProgramSummary();
    ReportEndOfRun(importer, values);
    return true;
}

} // namespace import
