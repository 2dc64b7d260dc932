#pragma once

// The generic animal list (docs/formats/generic-animal-list.md): a comma-separated file whose
// first non-blank line names the columns and whose other lines each describe one animal. Read
// into import animals of the herd object model with their parents, movements and birth weighing.
// Never touches the dataset: what the dataset knows comes in through the settings and the
// holdings. A line too short for a column the reader reads ends the read with error 9 naming it.

#include "import/readers/AnimalKeyFunction.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/HerdDates.h"
#include "import/readers/LineAccount.h"
#include "import/readers/ReaderReject.h"
#include "import/readers/TextLines.h"
#include "vb/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace veyanimals {
class CAnimals;
class CLivestock;
} // namespace veyanimals

namespace import::readers {

// Heading (trimmed, upper-cased) -> column position from 0.
using GenericColumns = QHash<QString, int>;

// The customer and record-type letters a holding text names; 0 for a holding only the file names.
struct GenericHolding {
    std::int32_t naid = 0;
    QString letters;
    bool operator==(const GenericHolding &) const = default;
};

// One Customers row that may be a holding (its letters hold "B", "@", "K" or "^").
struct GenericCustomer {
    std::int32_t naid = 0;
    QString busName, holding, recType;
};

// Holding text (upper-cased) -> holding. A known customer's entry never changes; a holding only the
// file names collects each letter of the columns naming it once.
class GenericHoldings {
public:
    void enter(const QString &key, std::int32_t naid, const QString &letters);
    // 0 and no letters when the text is not held.
    GenericHolding find(const QString &key) const { return m_entries.value(key); }
    bool has(const QString &key) const { return m_entries.contains(key); }

private:
    QHash<QString, GenericHolding> m_entries;
};

// What one data line says of its animal. Amounts and weights are 0 when absent or not numbers;
// dates are empty when absent or not dates.
struct GenericLineValues {
    std::int32_t lineNumber = 0;
    QString animalId, earTag, mgtCode, eid, dob, sex, breedCode, breedDesc, colour;
    QString damEarTag, damId, surrogateDamEarTag, surrogateDamId, sireEarTag, sireId;
    double lactNo = 0;
    QString pedNo, pedName;

    std::optional<vb::Date> dateOn, dateOff, deathDate;
    // The date columns read (but the birth date's, kept in dob) whose value stands for a date not
    // known (genericDateNotKnown): heading and value as typed.
    QList<std::pair<QString, QString>> unknownDates;
    QString source, firstHolding, destination, grade;
    double purchaseGross = 0, purchaseNet = 0, purchaseVAT = 0;
    double saleLiveWeight = 0, saleDeadWeight = 0;
    double saleGross = 0, saleNet = 0, saleVAT = 0;
};

// What the read needs of the dataset and the program's settings.
struct GenericListSettings {
    QString enterprise = QStringLiteral("B1");
    bool advancedMatching = false;
    bool recordingsLoad = false;
    bool linkEID2 = false; // the file's EID is the animal's second one
    QString homeHolding;   // the home farm's holding number, else its business name
    vb::Date today;
    double monthsFactor = 30.4; // days in a month
    QString sireSex, steerSex, damSex, lact0Sex;
    // The stock item of the weighing made on each date of birth; no weighing when there is none.
    std::optional<std::int32_t> weighingItem;
    // The animal key of animal number, "1", ear tag, enterprise letter and management code.
    AnimalKeyFunction animalKey;
    std::function<bool(const QString &)> numericMgtCode;
    // The estimated lactations of a female of that age in months, when the file has no lactation column.
    std::function<std::int32_t(std::int32_t)> monthsToBand;
    std::function<std::shared_ptr<veyanimals::CLivestock>(const veyanimals::CLivestock &)> cloneExisting;
};

struct GenericListTarget {
    veyanimals::CAnimals &importAnimals;
    const veyanimals::CAnimals &existingAnimals;
};

// How the list's data lines are judged, as its heading line gives it: what each column may hold
// (weights, lactations, amounts, dates; names, grades and the columns the reader does not know as
// free text), the fields the heading names and the fewest a line may give (up to the last column
// the reader reads), and how the lines are padded.
struct GenericLineShape {
    ColumnRules rules;
    KindFields kind;
    FileWidth width;
    QStringList headings; // trimmed, upper-cased, by position
};

class GenericAnimalList {
public:
    // The file's lines (byte-order mark dropped; UTF-8, else Windows-1252; CR, LF or CR LF).
    static QStringList lines(const QByteArray &bytes);
    // The column map of the first non-blank line; nothing when the file has none, a heading stands
    // twice or is quoted (problem then says which: quotedFieldProblem).
    static std::optional<GenericColumns> columns(const QStringList &lines, QString &problem);
    // The holdings: the customers in their order, the holdings of the file's SOURCE, 1ST HOLDING and
    // DESTINATION columns, then the home holding under the home farm's customer number.
    static GenericHoldings holdings(const QList<GenericCustomer> &customers, const QStringList &lines,
                                    const GenericColumns &columns, const QString &homeHolding,
                                    std::int32_t homeNAID);
    // The shape of the lines below the list's heading line.
    static GenericLineShape lineShape(const QStringList &lines);
    // Why the data lines cannot be read as the header line names them, naming the first line at
    // fault: no data line; more fields than the header line names (a value cut in two at a
    // decimal comma moves each later one a column on: the number is named as typed); a quoted
    // field; a weight, a female's lactation (a male's is not read) or an amount out of its
    // column's range (named as typed where the field before makes a number cut at a decimal comma
    // with it); a date column's value written
    // month first, or one the date rule refuses (today: the clock's when none is given); an exit
    // before the line's birth or arrival. Nothing when every line can be read: a date that is no
    // date and not month first ("unknown", "0") is a date not known, which the read notes.
    static std::optional<QString> lineProblem(const QStringList &lines, const GenericColumns &columns,
                                              std::optional<vb::Date> today = std::nullopt);
    // Every date column of the list, with what it dates: the check walks it.
    static const QList<DateColumn> &dateColumns();
    // The values of one data line (fields cut at commas, not yet trimmed); lineNumber counts from 1.
    static GenericLineValues values(const GenericColumns &columns, const QStringList &fields,
                                    std::int32_t lineNumber, const QString &homeHolding);
    // Reads every data line into the target's import animals; the number of data lines read. A
    // line naming the animal of an earlier line again ends the read with error 457 naming both
    // lines and the animal. notes (when given) gets the lines loaded with a note, in line order: a
    // line that reads a second way, a number cut at a decimal comma (twoWayNote), and a date that
    // is no date (genericDateNotKnown), which dates nothing. account (when given): each data line
    // kept, the heading line and blank lines passed over by rule; a read ended by an error names
    // every other line.
    static std::int32_t read(const QStringList &lines, const GenericColumns &columns, const GenericHoldings &holdings,
                             const GenericListSettings &settings, const GenericListTarget &target,
                             ReaderRejects *notes = nullptr, LineAccount *account = nullptr);
};

// A date written day first (d/m/y, with "/", "-", "." or a blank, or with the month's name), or
// year first; nothing for any other text or an impossible date.
std::optional<vb::Date> genericListDate(const QString &text);

// A date column's value that stands for a date not known: given, but no date, and not one
// written month first ("n/a", "-", "0", "Unknown", "00/00/0000", "31/02/2010"). It dates nothing:
// the line sets no birth date, or makes no movement on it.
bool genericDateNotKnown(const QString &text);

// Whether a line's SEX names a male: it begins with M, in either case. A line without the column
// is of a female.
bool genericMale(const QString &sex);

// A line that is empty or holds only blanks.
bool genericBlankLine(const QString &line);

} // namespace import::readers
