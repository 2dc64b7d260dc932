#pragma once

// The working data of one import run: what its stages hand to one another. The run holds it;
// everything in it is dropped when the run ends.

#include "dao/Recordset.h"
#include "import/FeedRecordsImport.h"
#include "vb/Variant.h"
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

using VariantMap = QMap<QString, vb::Variant>;

struct ImportRunData {
    // The run's arguments.
    bool blnParameterOne = false;
    bool *bImportQuit = nullptr;
    const VariantMap *dicParameterOne = nullptr;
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
    VariantMap columns;                    // the column dictionary of modes 10, 25, 26, 27, 39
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
    veylinks::JvrRejects jvrRejects;
    VariantMap readerSpare;
    std::optional<VariantMap> dicStageOne, dicStageTwo;
    std::int32_t processedLines = 0;
    bool blnNewAnimals = false;
    VariantMap dicRejectedAnimals, dicRejectedEvents, dicAmalgamatedEvents, dicUnmatchedAnimals, dicWarnings;
    VariantMap dicJVR;                      // mode 3: the extract's own dictionary for the genealogy stage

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
