#pragma once

// What the two weigh-scale file readers share (docs/formats/weigh-files.md): the line's animal
// found in the herd by EID or ear tag, or made as a temporary animal from a management code; the
// weight checks; and the events dated with the import's date, with the notes of the report of
// rejected and doubtful lines. Never touches the dataset.

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/LineAccount.h"
#include "import/readers/TextLines.h"
#include "import/readers/WeighNotes.h"
#include "vb/Variant.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veyanimals {
class CAnimals;
class CLivestock;
class CUsages;
} // namespace veyanimals

namespace import::readers {

// The five note collections a weigh-scale read fills.
struct WeighNoteMaps {
    NoteMap rejectedAnimals, rejectedEvents, amalgamatedEvents, unmatchedAnimals, warnings;
    WeighNoteSet view() const
    {
        return {rejectedAnimals, rejectedEvents, amalgamatedEvents, unmatchedAnimals, warnings};
    }
};

// Where a weigh-scale read files what it makes, and what it asks of the herd.
struct WeighTarget {
    WeighTarget(veyanimals::CAnimals &imported, const veyanimals::CAnimals &existing)
        : importAnimals(imported), existingAnimals(existing)
    {
    }
    veyanimals::CAnimals &importAnimals;
    const veyanimals::CAnimals &existingAnimals;
    QString enterprise = QStringLiteral("B1");
    bool linkEID2 = false;
    vb::Date thisDate;
    std::int32_t thisOperator = 0;
    // The suffix of the first temporary ear tag of the read.
    std::int64_t nextTemporaryNumber = 1;
    // LSIDNo -> (day number, weight) of the herd animal's latest weighing.
    QMap<std::int32_t, QPair<double, double>> currentWeights;
    double birthWeight = 0; // the family's default birth weight
    // The import key of an animal known by one identity (an EID or an ear tag).
    std::function<QString(const QString &identity)> animalKey;
    std::function<std::shared_ptr<veyanimals::CLivestock>(const veyanimals::CLivestock &)> cloneExisting;
    std::function<bool(const QString &code)> numericMgtCode;
    // What became of each line, where the caller asks: a line whose animal the read holds is kept,
    // one with a note named, the heading line and empty lines passed over by rule.
    LineAccount *account = nullptr;
};

// The fields of one line: split at separator, trimmed, double quotes removed.
QStringList weighFields(const QString &line, QChar separator);
// Each line after the heading line (the first non-empty one), empty lines passed over, with its
// number (every physical line counts from 1); account gets those and the heading line by rule.
void forEachWeighLine(const QStringList &lines, const std::function<void(const QString &, std::int32_t)> &take,
                      LineAccount *account = nullptr);
// The number of fields of the heading line (the first non-empty one); 0 when there is none.
qsizetype headingFieldCount(const QStringList &lines, QChar separator);
// The padding of the lines below the heading line (the first non-empty one), of headings fields
// (cutIn: which lines may hold a number a decimal comma cut, FileWidth::belowHeading).
FileWidth weighWidth(const QStringList &lines, qsizetype headings, QChar separator, bool quoted = false,
                     CutInLine cutIn = {});
// Why a file of a heading line and nothing below it is no weigh file; nothing when a line
// follows the heading line.
std::optional<QString> nothingBelowHeading(const QStringList &lines);
// The field at position; blank when the line is shorter or the position is unknown.
QString weighField(const QStringList &fields, int position);
// The value of a number field; nothing when the text is no plain number.
std::optional<double> weighNumber(const QString &text);
// One read of a weigh-scale file: the line's animal and its events.
class WeighFileReader {
public:
    WeighFileReader(WeighTarget &target, WeighNoteMaps &notes, QString temporaryPrefix);

    // The line in hand: its text as read and its number. False, with the animal note, for a line
    // too long to be read.
    bool startLine(const QString &text, std::int32_t number);
    // The line's cells, as cut, and what each column may hold (FieldRanges.h): what the line is
    // judged by for a number a decimal comma cut. A reader whose cuts no comma makes (at tabs)
    // gives no rules. Both must outlive the line.
    void takeCells(const CsvFieldViews &cells, const ColumnRules &rules);
    // False, with the animal note, for a line of more fields than its heading line (kind): a
    // value cut in two (a decimal comma) has moved each later one a column on, and the note names
    // a number so cut (withCutNumberNote). The empty fields a spreadsheet pads a line with past
    // the heading's move nothing, where the line is as wide as the lines below a padded heading
    // (file).
    bool withinHeading(const KindFields &kind, const FileWidth &file);
    // A line read as its commas split it that may still hold a number a decimal comma cut
    // (twoWayNote): a warning under the heading (labels: column -> heading) of the first number
    // it names. The user reads it in the report before the import goes on.
    void noteCut(const KindFields &kind, const FileWidth &file, const QMap<int, QString> &labels);
    // The line's animal by EID, else ear tag, else management code (temporary animal); nothing,
    // with the animal note, when the line names none usable.
    veyanimals::CLivestock *lineAnimal(const QString &tag, const QString &eid, const QString &code);
    // The weighing's warnings (the event is made all the same).
    void checkWeight(const veyanimals::CLivestock &animal, double value, const QString &label);
    // The value (text) of the column at: nothing, with the note "Quantity must be numeric", for
    // one that is no number (nothing alone for a blank one). 0 or less: "Quantity cannot be less than
    // or equal to zero". Each note of a value refused names the number a decimal comma cut, where
    // the column before holds a number (withCutBefore).
    std::optional<double> eventValue(const QString &text, int at, const QString &label);
    bool positive(double value, int at, const QString &label);
    // A value above what its column can mean (a weight, a score): "Quantity cannot be more than
    // 3000". True when the value stands.
    bool notAbove(double value, double most, int at, const QString &label);
    // One event of the import's date; a clash with the animal's event of that item and date is
    // rejected when the quantity is the same, else amalgamated into it.
    void addEvent(veyanimals::CUsages &usages, bool calving, std::int32_t item, const QString &subType,
                  const QString &itemType, const QString &note, double value, const QString &label);

    // The end of a line whose animal was found: one that made no event and has no note is named,
    // not taken as loaded.
    void endLine();
    // The line rejected whole, with the animal note.
    void lineNote(const QString &message)
    {
        addAnimalNote(m_notes.rejectedAnimals, message, m_lineText, m_lineNumber);
        namedLine(m_target.account, m_lineNumber);
        m_lineTold = true;
    }
    void eventNote(NoteMap &notes, const QString &message, const QString &label)
    {
        addEventNote(notes, message, m_lineText, m_lineNumber, label);
        namedLine(m_target.account, m_lineNumber);
        m_lineTold = true;
    }

private:
    // A value of the column at refused, with the number a decimal comma cut before it.
    void rejectValue(const QString &message, int at, const QString &label);
    // Nothing, with the animal note, once the temporary numbering is used up.
    veyanimals::CLivestock *temporaryAnimal(const QString &code);

    WeighTarget &m_target;
    WeighNoteMaps &m_notes;
    QString m_prefix;
    QMap<QString, std::int32_t> m_codeCount;
    QString m_lineText;
    std::int32_t m_lineNumber = 0;
    bool m_lineTold = false; // the line made an event or has a note
    struct MadeBy {
        QString text;
        std::int32_t number;
        QString label;
    };
    QHash<QString, MadeBy> m_madeBy; // the line whose value each event of the read holds
    const CsvFieldViews *m_cells = nullptr;
    const ColumnRules *m_rules = nullptr;
};

} // namespace import::readers
