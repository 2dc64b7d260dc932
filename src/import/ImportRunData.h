#pragma once

// The working data of one import run: what its stages hand to one another. The run holds it;
// everything in it is dropped when the run ends.

#include "dao/Recordset.h"
#include "herd/ImportExclusion.h"
#include "import/FeedRecordsImport.h"
#include "import/readers/WeighNotes.h"
#include "veylinks/CImportFileHandling.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace veyanimals {
class CAniHandling;
}

namespace import {

struct ImportRunData {
    // The run's arguments.
    bool blnParameterOne = false;
    bool *bImportQuit = nullptr;
    // Modes 25, 27, 39: the caller's column dictionary, taken in place of the file check's.
    const readers::ColumnMap *dicParameterOne = nullptr;
    std::int32_t lYQLoadSpeedDflt = 0;

    bool result = true;
    std::shared_ptr<veyanimals::CAniHandling> aniHandling;
    // The run's transaction when a stage before the commit sequence had to begin it (the mode-6
    // country fix, the special reload's deletions): the commit sequence commits it rather than
    // beginning its own. The depth the dataset stood at before the run.
    bool transactionBegun = false;
    int transactionDepthAtStart = 0;

    // Validation.
    std::int32_t counter = 0;              // step counter of the run's own progress sections
    std::array<QString, 3> messages;       // 1: the check's detail, 2: a further output of a check
    // The column dictionary of modes 10, 17, 25, 26, 27 and 39, made by the file check (or the
    // caller's dicParameterOne): column heading -> its position, a number or text whose
    // first "|"-separated field is the number (readers::columnPosition). Read by the mode's reader
    // and the reject and warning report.
    readers::ColumnMap columns;
    QString stockItemList;                 // mode 10: the events file's stock items (ids as decimal text)
    std::int32_t eventsStockItem = 0;      // mode 10: the stock item of the whole file, 0 when none
    std::array<bool, 3> resultsFlags{};    // mode 18
    bool keyByEarTag = false;              // modes 5, 6, 21, 22
    QString readerSection;                 // "R" in a reconciliation run
    std::optional<QString> previousCountry; // mode 6: the home country before the run changed it

    // What the dataset holds.
    std::optional<dao::Recordset> existingUsages;
    std::optional<dao::Recordset> existingMovements;
    std::optional<QMap<QString, double>> lastEventDates;        // "<LSIDNo>|S" / "|O" -> day number
    QMap<QString, QPair<std::int32_t, QString>> siresByPedNo;   // modes 1, 2
    QMap<QString, QPair<std::int32_t, QString>> damsByPedNo;
    std::optional<QMap<std::int32_t, QPair<double, double>>> lastWeighing; // LSIDNo -> (day, weight)
    std::int32_t bulkTankId = 0;
    QString bulkTankKey;
    std::optional<QMap<QString, QString>> breeds;

    // What the readers fill.
    // Mode 3: the extract's refused lines, in turn, for the summary.
    veylinks::JvrRejects jvrRejects;
    // Lines loaded with a note, in turn: the pedigree list's lines whose parent is not linked, the
    // extract's test days that read two ways, and the lines of any mode whose lactation number the calvings commit could make up no calving for.
    veylinks::JvrRejects notedLines;
    // The lines that gave each file animal, by its import key, where the reader keeps them: the
    // checks name those of an animal they leave out, with which its other lines go.
    QMap<QString, readers::ReaderRejects> animalLines;
    // Each file animal's sex code as its file typed it and its reader read it, by its import key,
    // where the reader keeps them: the note of an animal left out names the code the file gave.
    QMap<QString, herd::FileSexCode> fileSexCodes;
    // The mode-4 reader's two stage dictionaries, handed to the checks and to the livestock,
    // genealogy and events stages. That reader belongs to the links library and is not part of
    // this program (mode 4 ends at the read as unavailable), so they hold nothing here and no stage
    // reads them: the read, the checks' stage and the commit sequence make them where still
    // missing, and the run drops them at its end. Mode 40's feed batches, which that library's
    // reader also left in dicStageOne, are feedBatches below. The readers' spare dictionary and
    // the JVR reader's own dictionary have no counterpart here at all: this program's JVR reader
    // hands the genealogy stage nothing and reports into jvrRejects.
    struct ReaderStage {};
    std::optional<ReaderStage> dicStageOne, dicStageTwo;
    std::int32_t processedLines = 0;
    bool blnNewAnimals = false;
    // The report dictionaries: key -> text (readers::NoteMap). A "note number" key is the count + 1
    // at the moment of adding ("1", "2", ...), so that the notes read back in the order they came.
    // Filled by the weigh-scale readers of modes 25 and 27 (import/readers/WeighNotes.h gives their
    // notes' text), the events reader of mode 10 and the animal matching; read by the reject and
    // warning report of the weigh-scale modes, the end-of-run summary and the logs.
    // - dicRejectedAnimals: weigh note number -> "message<TAB>line<TAB>line number"; from the
    //   matching (mode 10), a file animal's Identifier -> its events dropped as duplicates or left
    //   unmatched, "|"-joined, each "management code,dd/mm/yyyy,item,DUPLICATE" (or UNMATCHED).
    // - dicRejectedEvents: mode 10, note number -> the refused line's log line
    //   (readers::rejectLogLine); weigh modes and matching, note number ->
    //   "message<TAB>line<TAB>line number<TAB>column label".
    // - dicAmalgamatedEvents: mode 10, note number -> the amalgamation's own sentence; weigh modes
    //   and matching, an event note as above.
    // - dicUnmatchedAnimals: weigh modes, a temporary animal's key -> its file lines,
    //   "line<TAB>line number" each, newline-joined; the matching drops an animal it matched.
    // - dicWarnings: weigh modes and matching, note number -> an event note as above.
    readers::NoteMap dicRejectedAnimals, dicRejectedEvents, dicAmalgamatedEvents, dicUnmatchedAnimals, dicWarnings;

    // What the pre-import checks count and make for the commit stages.
    std::int32_t lngTotAnimals = 0;
    std::int32_t lngTotEvents = 0;
    std::int32_t lngTotRecordings = 0;
    std::int32_t lngTotJohnes = 0;
    QMap<QString, std::int32_t> dicServiceSires; // upper-cased trimmed DSDesc -> DSIDNo of a service-sire item
    bool blnFileHasRecordings = false;           // mode 18: the results file holds milk recordings

    // What the livestock stage leaves for the genealogy and events stages.
    QMap<QString, QPair<std::int32_t, QString>> dicSires; // upper-cased trimmed FH number, pedigree number or name -> (LSIDNo, FH number)
    QMap<QString, std::int32_t> dicCreatedTags;           // ear tag -> LSIDNo of each animal the stage wrote
    QMap<QString, QStringList> dicNotCreated;             // ear tag -> sex, ear tag, management code, pedigree name of each entry given up

    // Mode 40: the feeding file's batches of group feeds, for the feed records after the commit.
    FeedBatches feedBatches;
};

} // namespace import
