#pragma once

#include "vb/Variant.h"

#include "herd/AnimalBatch.h"

#include <QString>
#include <cstdint>
#include <vector>

// Finding an animal by its ear tag.
namespace herd {

// How to look: the tag equal to LSEarTag or contained in it (every Like wildcard of the tag
// taken as itself); with stockTypeFilter only cattle and stock types whose STBNoFlag is set.
// With a batch, a tag not on file is looked for among the batch's own tags (element 3), its
// surrogate dams (23) and sires (25), skipping the animal at skipIndex.
struct EarTagSearch {
    bool exactMatch = true;
    bool stockTypeFilter = false;
    QString batchStockType;
    int skipIndex = 0;
    const AnimalBatchArray *batch = nullptr;
};

// The optional results; each is left as the caller set it where the lookup does not write it.
struct EarTagDetail {
    vb::Variant sexCode;             // LSSex of the one match, "" with several
    bool markedN = false;            // the one match's LSDeleteInd is "N"
    bool diaryType = false;          // the one match's stock type is a diary type
    std::int32_t matchCount = 0;     // rows on file that carry the tag
    std::int32_t referenceCount = 0; // reference animals among several; 1 for one marked animal
};

// Finds the animal (never a field) carrying the tag. True when found on file or in the batch.
// One match gives its id, stock type, real sex and status: "E" for LSDeleteInd "D", the letter
// for another mark ("R" for a reference animal), else the status engine's. Several matches give
// id 0 and empty texts, status untouched; no match leaves the id untouched.
bool GetLSIDNoDetail(const QString &earTag, std::int32_t &animalId, QString &status, QString &realSex,
                     QString &stockType, const EarTagSearch &search = {}, EarTagDetail *detail = nullptr);

} // namespace herd
