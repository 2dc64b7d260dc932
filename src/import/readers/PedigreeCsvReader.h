#pragma once

// The pedigree list (docs/formats/pedigree-csv.md): herd animals by tag with their registration
// numbers, names and parents. The reader creates no animal: it copies the herd's animals it names
// into the import herd, sets their numbers and names and fills a sire or dam link the herd lacks
// or holds only as a placeholder. Never touches the dataset.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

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
    };

    // Called at the start (0), after each of the three passes (1 to 3) and at the end (4).
    using Progress = std::function<void(int step)>;

    // True when the first line names the TAG_NO, SIRE_TAG and DAM_TAG columns.
    static bool check(const QByteArray &bytes);
    // Raises a vb::VbError naming the line for a data line too short for a column it reads, and
    // for a header that names a column twice or lacks a key column; what was read before stays.
    static void read(const QByteArray &bytes, const Target &target, const Progress &progress = {});
};

} // namespace import::readers
