#pragma once

// The milk-recording extract (docs/formats/jvr-extract.md): checked, then read into the herd
// header and the file's animals of the herd object model. Never touches the dataset; a line it
// cannot use becomes a reject and reading goes on. A file that is cut short, or of which too little
// can be read, is refused whole.

#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"
#include "vb/Variant.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace veyanimals {
class CAnimals;
class CDeadstockList;
class CHerdDetails;
} // namespace veyanimals

namespace import::readers {

class JvrExtractReader {
public:
    static constexpr int kVersion = 1;

    // Where the reader files what it reads. The stock items (optional) give the ids of the
    // built-in calving, drying-off and PD items and of the service sires named by the file; a
    // sire they do not hold is added to them as a new service-sire item (id 0).
    struct Target {
        veyanimals::CHerdDetails &herd;
        veyanimals::CAnimals &animals;
        veyanimals::CDeadstockList *items = nullptr;
        // The last day a record may name (the run's today); none sets no limit.
        std::optional<vb::Date> today;
        // What became of each line, where the caller asks: every line of a refused file is named
        // by the refusal; otherwise a record is kept or rejected, and the version line, blank
        // lines and the end record are passed over by rule.
        LineAccount *account = nullptr;
    };

    // Called now and then while reading: lines done, lines in all.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    struct Result {
        ReaderRejects rejects;
        // The lines loaded with a note: a line whose count of fields cannot tell that reads two
        // ways, as a decimal comma may have cut one of its numbers (docs/formats/jvr-extract.md).
        ReaderRejects notes;
        // Why nothing of the file may be used (a sentence about "the extract"); empty when it may.
        // A refused file may have been read in part.
        QString refusal;
    };

    // True when the text starts with this format's version line and a whole herd header.
    static bool check(const QByteArray &bytes);
    // Why check does not take the text (the start of a file will do), as the end of a sentence
    // about the file: "it is empty", "its fields are separated by tabs, ...". Empty when it takes it.
    static QString problem(const QByteArray &bytes);
    // A text that fails check gives one reject for its first line, a refusal and nothing read; one
    // whose end record is missing or counts other records gives a refusal and nothing read; one of
    // which no animal, or under half of the records, could be read is read and refused. The bytes
    // are let go once decoded, so a caller that moves them in does not hold the file twice over
    // while the herd is read.
    static Result read(QByteArray bytes, const Target &target, const Progress &progress = {});
};

} // namespace import::readers
