#pragma once

// The pedigree list (docs/formats/pedigree-csv.md): herd animals by tag with their registration
// numbers, names and parents. The reader creates no animal: it copies the herd's animals it names
// into the import herd, sets their numbers and names and fills a sire or dam link the herd lacks
// or holds only as a placeholder. Never touches the dataset.

#include "import/readers/HerdDates.h"
#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace veyanimals {
class CAnimals;
} // namespace veyanimals

namespace import::readers {

class PedigreeCsvReader {
public:
    struct Target {
        const veyanimals::CAnimals &herd; // the dataset's animals, never changed
        veyanimals::CAnimals &animals;    // the import herd
        // The import-herd key of a tag (or of a registration number standing in for one);
        // noKey when none can be made.
        std::function<QString(const QString &identity)> keyOf;
        QString noKey;
        std::int32_t unknownSireId = 0; // LSIDNo of the herd's "UNKNOWN SIRE" (0: none)
        std::int32_t unknownDamId = 0;
        QString sireSex, damSex; // sex codes of the links the reader sets
        // "M" or "F" for an animal's sex code: a herd animal of the other sex is no sire or dam.
        // None: sexes are not compared.
        std::function<QString(const QString &sexCode)> realSex;
    };

    // Called at the start (0), after each of the three passes (1 to 3) and at the end (4).
    using Progress = std::function<void(int step)>;

    // Why the file cannot be read, naming the line at fault: a line too long, a header that lacks
    // TAG_NO, SIRE_TAG or DAM_TAG ("The header is either not present or is missing fields."), a data
    // line of more fields than the header (a comma inside a value moves each later one a column
    // on), a parent's birth date that the date rule refuses (today: the clock's when none is
    // given) or that is written month first. Nothing when the file may be read: a birth date that
    // is no date ("Unknown", "0") is a date not known, which the read notes.
    static std::optional<QString> problem(const QByteArray &bytes, std::optional<vb::Date> today = std::nullopt);
    // Every date column of the list, with what it dates: the check walks it.
    static const QList<DateColumn> &dateColumns();
    // True when problem finds none.
    static bool check(const QByteArray &bytes);
    // Raises a vb::VbError naming the line for a data line too short for a column it reads, and
    // for a header that names a column twice or lacks a key column; what was read before stays.
    // The lines loaded with a note, in line order: those whose sire or dam is not linked, because
    // it is the animal itself or a herd animal of the other sex, and those whose parent is linked
    // with the birth date 01/06/1996 because its birth date is no date, and those that take no
    // animal of the herd (the list adds none). account: what became of each line.
    static ReaderRejects read(const QByteArray &bytes, const Target &target, const Progress &progress = {},
                              LineAccount *account = nullptr);
};

} // namespace import::readers
