#pragma once

// The Quarnel herd file of modes 1, 2 and 20 (docs/formats/quarnel-herd-file.md): a herd header
// line, then comma-separated records, each naming its kind in field 2. The file's check lists the
// lines the reader could not read (mode 20); the reader fills the import herd, the herd header
// and the stock list in three passes and never touches the dataset. How a line reads is decided in
// QuarnelLineReading.h, what breaks it in QuarnelLineFaults.h.

#include "import/readers/AnimalKeyFunction.h"
#include "import/readers/HerdDates.h"
#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"
#include "vb/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace veyanimals {
class CAnimals;
class CUsage;
class CUsages;
class CDeadstockList;
class CHerdDetails;
class CLivestock;
} // namespace veyanimals

namespace import::readers {

class FileWidth;

// One record line: its fields trimmed, its kind the whole number of field 2.
struct QuarnelRecord {
    std::int32_t lineNumber = 0; // 1 is the file's first line
    QString text;
    // As cut, the empty ones a spreadsheet padded the line with included. A field a line leaves off
    // at its end is an empty one: every record reads as its copy padded with separators.
    QStringList fields;
    std::int32_t kind = 0;
    // The fields that count: the empty ones past the kind's last that pad the line are not.
    qsizetype counted = 0;

    bool has(int field) const { return field < counted; }
    // The field, or "" past the end of the line.
    QString at(int field) const { return has(field) ? fields.at(field) : QString(); }
};

// Line number -> the two texts that describe what is wrong on it, in line order.
using QuarnelErrors = QMap<std::int32_t, std::array<QString, 2>>;

// Pedigree number (trimmed, upper case) -> LSIDNo and ear tag of the parent it names.
using PedigreeIndex = QMap<QString, QPair<std::int32_t, QString>>;

namespace quarnel {

QStringList lines(const QByteArray &bytes);
// A record when the line has at least four fields and a numeric field 2; the empty fields past its
// kind's last do not count where they pad the line (width).
std::optional<QuarnelRecord> record(const QString &line, std::int32_t lineNumber, const FileWidth &width);
// A date the program's date recognition accepts, its date part only.
std::optional<vb::Date> dateOf(const QString &text);
// The variant of the file (1 or 2): the herd header's field 2 when it is "2", else 1.
std::int32_t variant(const QStringList &lines);
// The lines the reader cannot read: a date it converts that is no date, or a file whose animal
// lines make no animal (its first one named with what it lacks); and the lines whose values are
// past anything they can mean: a line too long, a text longer than its column, a date after
// today, a number its column cannot hold. Empty for a file the reader reads whole. A line that only may hold a number cut at a decimal comma is no fault:
// the reader notes it.
QuarnelErrors check(const QStringList &lines, const vb::Date &today);
// Every date field of the file's kinds of line (field 2; "1####" a medicine, "2####" an action),
// with what it dates: the check holds each to the one date rule, and a recording, event or move
// off of an animal to the birth and entry of the animal line before it.
const QList<DateColumn> &dateColumns();
// The error list as the error file holds it: four CR LF ended lines per entry.
QByteArray errorFileText(const QuarnelErrors &errors);

} // namespace quarnel

// What the reader is told of the import and of the program.
struct QuarnelSettings {
    std::int32_t mode = 1; // 1 or 2
    QString enterprise = QStringLiteral("B1");
    bool recordingsLoad = false;
    bool advancedMatching = false;
    std::int32_t homeNAID = 0;
    QString sireSex, damSex;
    QString unspecifiedSire;
    AnimalKeyFunction animalKey; // required: GetJVRAnimalKey of the run's import handling
    // The first made-up parent numbers and their prefixes.
    std::int32_t sireNumber = 1, damNumber = 1;
    QString sirePrefix, damPrefix;
    std::function<bool(const QString &)> numericMgtCode;
    std::function<QString(const QString &, const vb::Date &)> checkEartag;
    // The last day a record may name: with it, a value the check would list ends the read with
    // error 6 naming the line (modes 1 and 2 are not checked first).
    std::optional<vb::Date> today;
    // What became of each line, where the caller asks, filled by readAnimalRecords: the herd
    // header and the animal lines read kept, a line whose recording, move off or event the herd
    // took, or holds with the line's values, kept, a line noted as passed over named (and the
    // lines that go with a passed-over animal line), blank lines, lines that are no record and
    // kinds the read takes nothing of passed over by rule; a read that ends names every line.
    LineAccount *account = nullptr;
};

struct QuarnelTarget {
    veyanimals::CAnimals &imported;
    const veyanimals::CAnimals &existing;
    veyanimals::CDeadstockList &stock;
    veyanimals::CHerdDetails &herd;
    PedigreeIndex &sires;
    PedigreeIndex &dams;
};

class QuarnelReader {
public:
    QuarnelReader(QuarnelSettings settings, QuarnelTarget target);

    // The herd number and name of the first line.
    void readHeader(const QStringList &lines);
    // The animals, their parents and entry movements.
    void readAnimals(const QStringList &lines);
    // The stock items the events name.
    void readStockItems(const QStringList &lines);
    // The recordings, moves off and events of each animal. A date the line must have that is no
    // date raises error 13 naming the line.
    void readAnimalRecords(const QStringList &lines);

    // The import key of an animal line's ear tag and management code.
    QString animalKey(const QuarnelRecord &line) const;
    // The lines read with a note, in line order: each may hold a number a decimal comma cut (its
    // count cannot tell, or digits stand alone in a text after a number) and was read as its
    // commas split it, or was passed over, naming why: an animal line that makes no animal (no
    // entry date, no ear tag), with which the lines after it go, an event line that makes no
    // event (its own text, before its date is read; then whyNoEvent), a second calving of an
    // animal on one day, a second test day of one date or a second move off of one type and day
    // (the first stands), a calving or move off the herd holds given otherwise (the herd's
    // stands), an animal line naming an animal again with other values (the first stands), a
    // record of a type the file has not, and a recording or event line before the first animal
    // line.
    ReaderRejects notes() const;
    // The animal lines that made each animal, by its import key (its reason empty), in line order.
    const QMap<QString, ReaderRejects> &animalLines() const { return m_animalLines; }
    // Each animal's sex code as its last animal line typed it and as the reader read it for the
    // enterprise, by its import key: the checks may class the animal otherwise.
    struct SexCode {
        QString typed;
        QString read;
    };
    const QMap<QString, SexCode> &sexCodes() const { return m_sexCodes; }

private:
    struct Parent {
        QString identity;
        std::int32_t lsid = 0;
    };
    void readAnimalLines(const QStringList &lines);
    void readRecordLines(const QStringList &lines);
    // The lines whose dates the animal line before them, or the herd's animal it is read onto, make
    // impossible: line number -> why. None where the read is not held to today.
    QMap<std::int32_t, QString> impossibleDatesInHerd(const QStringList &lines) const;
    // Ends the read on a line the file check would refuse (error 6 naming it).
    void refuseWhatTheCheckRefuses(const QuarnelRecord &line, const QMap<std::int32_t, QString> &dates) const;
    // The import key of the animal an animal line makes, whose records the lines after it give;
    // empty, the line named, where it makes none.
    QString animalOfRecords(const QuarnelRecord &line);
    // A recording, move off or event line of the animal, read onto it and accounted for.
    void readAnimalRecord(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key,
                          const FileWidth &width);
    Parent parentOf(const QString &identity, const QString &pedNo, bool readPedNo, bool sire);
    QString madeUp(bool sire);
    // Whether the line names an animal an earlier line made, with other values: it is named, and
    // nothing of it is read.
    bool isOtherLineOfAnimal(const QuarnelRecord &line);
    void readAnimal(const QuarnelRecord &line);
    void setParents(veyanimals::CLivestock &animal, const QuarnelRecord &line);
    void setEntry(veyanimals::CLivestock &animal, const QuarnelRecord &line, const vb::Date &entry);
    QString sireKeyOf(const QString &field) const;
    void readRecording(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key);
    void readMoveOff(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key);
    void readEvent(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key);
    // The values of the line's event past its item and date, as its kind gives them.
    void setEventValues(veyanimals::CUsage &use, const QuarnelRecord &line) const;
    // Whether a calving falls before the day the animal was bought in, her lactations counted already:
    // the file's lactation number counts that one, which the calving counts again.
    bool calvedBeforePurchase(const veyanimals::CLivestock &animal, const vb::Date &calved, const QString &key) const;
    // Files the line's event on the animal: a line the dataset holds already adds nothing, a second
    // calving of one day is named, any other event of an item and day the animal has is added apart.
    void fileEvent(veyanimals::CLivestock &animal, const QuarnelRecord &line, const QString &key, veyanimals::CUsage use,
                   bool lactationBeforePurchase);
    bool herdHolds(const QString &name) const;
    // The key of an event the dataset holds of the line's item and day that has the line's values
    // and no other line read again; none where there is none.
    std::optional<QString> heldEventOf(const veyanimals::CUsages &events, const QString &eventKey,
                                       const veyanimals::CUsage &given, const QString &animalKey, bool calving) const;
    // Why a fostering or bull run whose own text makes an event (its date read already) makes none
    // all the same: the animal it names, neither the file nor the herd holds it; empty where it
    // makes one.
    QString whyNoEvent(const QuarnelRecord &line) const;
    void noteTwoWays(const QuarnelRecord &line, const FileWidth &width);
    void notePassedOver(const QuarnelRecord &line, const QString &why);
    // Whether pass 3 reads a record of the line's kind, in this mode (a recordings load reads test
    // days alone).
    bool readsRecordOf(const QuarnelRecord &line) const;
    // The lines pass 3 neither kept nor named, accounted for: the herd header kept, the lines of no
    // record or of a kind the read takes nothing of passed over by rule, the lines after an animal
    // line that makes none named with it.
    void settleAccount(const QStringList &lines, const FileWidth &width) const;

    QuarnelSettings m_settings;
    QuarnelTarget m_target;
    QString m_lastSire, m_lastDam;
    QMap<QString, vb::Date> m_purchaseDates; // import key -> entry date of an animal bought in
    std::map<std::int32_t, ReaderReject> m_notes; // by line number
    QMap<QString, ReaderRejects> m_animalLines;
    QMap<QString, SexCode> m_sexCodes;
    // The first line of each animal, by import key, and the later ones that gave other values.
    QHash<QString, QuarnelRecord> m_firstAnimalLines;
    QSet<std::int32_t> m_otherAnimalLines;
    // The line that gave each test day: import key, "13" and day number -> line.
    QHash<QString, std::int32_t> m_recordLines;
    // The move off of each animal that stands, by import key.
    struct MoveOff {
        vb::Date date;
        QString type;
        QuarnelRecord line;
    };
    QHash<QString, MoveOff> m_moveOffs;
    // The line that each event the dataset holds was read again by: import key and the event's
    // key -> line.
    QHash<QString, std::int32_t> m_heldClaims;
};

} // namespace import::readers
