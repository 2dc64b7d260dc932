#pragma once

// The stock items an import's events name that the dataset does not hold yet, written with the
// group, units and (for a service sire) the bull they need; and the look-up of a bull in the
// sires dictionary of the commit.

#include "import/CImportFile.h"
#include "veyanimals/HerdObjects.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <cstdint>

namespace import {

// What the events commit hands from one call to the next.
using SiresDictionary = veyanimals::cImport_Functions::SiresDictionary; // identity -> LSIDNo, FH number
using CreatedTags = QMap<QString, std::int32_t>;  // ear tag -> LSIDNo of an animal the livestock commit wrote
using BreedDictionary = QMap<QString, QString>;   // breed code text -> LSBreed, with "DEFAULT"
using NewSireTags = QSet<QString>;                // tags given to bulls written during this events commit
using SireItems = QMap<QString, std::int32_t>;    // upper-cased trimmed DSDesc -> DSIDNo of a service-sire item

// Writes the Deadstock row of an item whose DSIDNo is 0 and leaves the row's DSIDNo on it (or
// that of an equal service-sire item the dataset holds). A service sire whose bull can be
// neither found nor written keeps DSIDNo 0. lngDuplicateSireNo is the last number given to a
// "DUPLICATESIRE" tag in this events commit (0 at its start).
void CreateDeadstockItem(CImportFile &importer, veyanimals::CDeadstock &item, SiresDictionary &dicSires,
                         const CreatedTags &dicCreatedTags, const BreedDictionary &dicBreeds,
                         NewSireTags &dicNewSireTags, std::int32_t &lngDuplicateSireNo, SireItems &dicSireItems,
                         const QString &strEnterprise);

// The bull's LSIDNo in the sires dictionary, 0 when none: by FH number, then by an ear tag of
// herd-book form, then by pedigree number or name, each of these only for a bull with the given
// FH number (when one is given).
std::int32_t LookupSireInDictionary(const SiresDictionary &dicSires, const QString &strFHNo, const QString &strPedNo,
                                    const QString &strPedName, const QString &strEarTag);

// The number after the highest "DUPLICATESIRE" tag in Livestock whose suffix is all digits and
// counts within a Long; 1 when there is none.
std::int32_t NextDuplicateSireNumber();

} // namespace import
