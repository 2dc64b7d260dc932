#pragma once

// The bull list "SemenList.vey" in the program folder: bulls by name, breed code, FHNo and
// PedNo, read into a look-up of bull entries, and the look-up of a bull by what an import file
// gives for it.

#include "vb/Dictionary.h"
#include "veyshared/ValueArray.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace dao {
class Recordset;
}

namespace herd {

// A bull entry: 1 name, 2 breed code, 3 PedNo, 4 FHNo (texts). Keys compare exactly.
using BullEntry = vey::ValueArray;
using BullList = vb::Dictionary<BullEntry>;

// Reads the file: rs becomes an in-memory recordset of the valid lines (PedName, BreedCode,
// FHNo, PedNo as they stand); with a list, each valid bull is added under its trimmed, capitalised
// FHNo, PedNo, PedNo|breed code and name, the first line to claim a key keeping it. Lines that
// break a limit, or have fewer than four fields, are anomalies: unless quiet they are shown in
// "SemenFileErrors.txt" beside the file. False when there is no file.
bool LoadBulls(dao::Recordset &rs, BullList *bulls, bool quiet);

// Looks a bull up by FHNo, then PedNo with the breed text or numeric breed code, then ear tag,
// then the name without its "*xx", " ET" and " PI" endings, alone and with " ET". On a hit the
// entry is the list's and matchedKey the key tried; otherwise the entry holds the caller's values
// and matchedKey is "".
bool FindBull(const BullList &bulls, BullEntry &entry, const QString &fhNo, const QString &pedNo, const QString &earTag,
              const QString &name, const QString &breed, QString &matchedKey, std::int32_t numericBreed,
              const QString &liveType);

// The same look-up in a bull list kept in another form: find gives the entry of a key, or nothing.
using BullFinder = std::function<std::optional<BullEntry>(const QString &key)>;
bool FindBull(const BullFinder &find, BullEntry &entry, const QString &fhNo, const QString &pedNo,
              const QString &earTag, const QString &name, const QString &breed, QString &matchedKey,
              std::int32_t numericBreed, const QString &liveType);

// Opens the anomaly report in the desktop's viewer; tests install their own. Returns the former.
using ReportOpener = std::function<void(const QString &path)>;
ReportOpener setBullReportOpener(ReportOpener opener);

} // namespace herd
