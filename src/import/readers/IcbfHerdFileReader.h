#pragma once

// The ICBF herd data file (docs/formats/icbf-herd-file.md): checked, then read pass by pass into
// the herd header, the import herd and the stock list. Never touches the dataset. The check
// refuses a file whose read would run past the end of a line or overflow a number, so the read
// itself never fails on a line. The check also refuses a value past anything its field can mean.

#include "import/readers/AnimalKeyFunction.h"
#include "import/readers/HerdDates.h"
#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"
#include "import/readers/TextLines.h"
#include "vb/Variant.h"
#include "veyanimals/HerdObjects.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace veyanimals {
class CAnimals;
class CDeadstockList;
class CHerdDetails;
} // namespace veyanimals

namespace import::readers {

// Column name -> 0-based position, for one record type and file version
// (cImport_Functions::SetICBFFieldMap).
using IcbfFieldMap = veyanimals::cImport_Functions::ICBFFieldMap;

// An eight-digit year-month-day field as a day number (days from 30/12/1899); nothing when the
// field is shorter or not a calendar date.
std::optional<double> icbfDate(const QString &field);

// A field as a number ("." as the decimal point); nothing when it is not one.
std::optional<double> icbfNumber(const QString &field);

// Whether an animal record's TAGTYPE (upper case) makes its ANIMALTAG a pedigree number rather
// than an ear tag.
bool isPedigreeTagType(const QString &tagType);

class IcbfHerdFileReader {
public:
    struct SexCodes {
        QString sire, steer, dam, lact0;
    };

    // Where the reader files what it reads, and the services of the run it calls.
    struct Target {
        Target(veyanimals::CHerdDetails &herdDetails, veyanimals::CAnimals &importHerd,
               const veyanimals::CAnimals &datasetHerd, veyanimals::CDeadstockList &stockList)
            : herd(herdDetails), animals(importHerd), existing(datasetHerd), items(stockList)
        {
        }
        veyanimals::CHerdDetails &herd;
        veyanimals::CAnimals &animals;        // the import herd
        const veyanimals::CAnimals &existing; // the dataset herd
        veyanimals::CDeadstockList &items;    // the stock list
        QString enterprise = QStringLiteral("B1");
        bool recordingsLoad = false;
        bool advancedMatching = false;
        bool linkEID2 = false;
        SexCodes sex;
        std::function<bool(const QString &)> numericMgtCode;
        AnimalKeyFunction animalKey;      // required: GetJVRAnimalKey of the run's import handling
        const veyanimals::cImport_Functions *functions = nullptr; // field maps, made-up sires; own when none
        std::function<void()> loadStock;  // fills the stock list
        std::function<void(std::int32_t section, bool first)> progress;
        // Gets each line the read passes over with why (an animal the file does not give, a
        // recording of a day already read): the file's other lines are read into the herd.
        ReaderRejects *notes = nullptr;
        LineAccount *account = nullptr; // what became of each line, where the caller asks
        // Gets, by animal key, each kept line that gives the animal or a record of it (its reason
        // how the line is named with an animal the checks leave out), where the caller asks.
        QMap<QString, ReaderRejects> *animalLines = nullptr;
    };

    // Nothing for a file that may be read; otherwise why not ("Line 12: AID record has 9 fields,
    // 19 needed", "Line 30: MMR record has a SCC of 250000, not from 0 to 99999"). today is the
    // last day a record may name. With the dataset's herd, a calving is also held to the birth
    // date and calvings it holds for the herd animal the read puts the file's animal onto. notes
    // gets each line the read takes as its commas split it though it may hold a number a decimal
    // comma cut ("550,5 reads as a number cut at a decimal comma; ...").
    static std::optional<QString> check(const QByteArray &bytes, const vb::Date &today,
                                        const veyanimals::CAnimals *herd = nullptr, ReaderRejects *notes = nullptr);
    // Every date column of the file's record types (the ancestor types read with the "SIR" and
    // "DAM" maps), with what it dates: the check holds each to the one date rule.
    static const QList<DateColumn> &dateColumns();
    struct Records;
    // The file version that the first pass settles.
    static double fileVersion(const Records &records,
                              const veyanimals::cImport_Functions &functions = veyanimals::cImport_Functions());
    // Reads a checked file; section is the first progress section.
    static void read(const QByteArray &bytes, const Target &target, std::int32_t section);

    // The file's non-blank lines, split at every comma and trimmed of spaces, with their numbers.
    struct Records {
        QList<QStringList> fields;
        QList<std::int32_t> lineNumbers;
        std::optional<std::int32_t> overlongLine; // the first line too long to be a record
        // The first line holding two values a comma and a blank part ("Hill Farm, Ballyx"), with
        // them as typed: a text typed with its comma, which moved every later value a column on.
        std::optional<std::pair<std::int32_t, QString>> commaTyped;
        FileWidth width; // of the file's lines, where a spreadsheet padded them
    };
    static Records records(const QByteArray &bytes);
};

} // namespace import::readers
