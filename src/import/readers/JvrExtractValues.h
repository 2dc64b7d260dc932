#pragma once

// The extract's values as its reader reads them: dates, numbers, line numbers and codes, and the
// texts its messages show of them.

#include "import/readers/TextLines.h"
#include "vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace import::readers::jvrextract {

inline constexpr std::int32_t kMaxLineNumber = 999999;
inline constexpr qsizetype kMaxEarTag = 20;

// The sexes an animal record may give (the dataset's cattle sex codes) and the results of a
// pregnancy diagnosis.
inline const QStringList kSexes{QStringLiteral("F"), QStringLiteral("H"), QStringLiteral("M"), QStringLiteral("B"),
                                QStringLiteral("S")};
inline const QStringList kPdResults{QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("T"),
                                    QStringLiteral("?")};

// A date field as read: the date, or why it is none.
struct DateField {
    std::optional<vb::Date> date;
    enum class Fault { None, Form, Calendar, Before1900 } fault = Fault::None;
    // No day-first date, but a date when read month first (4/13/2025): the file was saved by
    // something that writes dates month first, and none of its dates can be trusted.
    bool monthFirst = false;
};

// d/m/yyyy, the day and month of one or two digits.
DateField parseDate(QStringView view);
// Why a date field holds no date; what names the field ("the date", "the birth date").
QString dateFault(const DateField &read, QStringView text, const QString &what);
// The day as messages show it: dd/mm/yyyy.
QString shownDay(const vb::Date &date);

inline bool afterToday(const vb::Date &date, const std::optional<vb::Date> &today)
{
    return today && date.serial > today->serial;
}

// A whole number from low to high, written without a sign.
std::optional<std::int32_t> parseWhole(QStringView text, std::int32_t low, std::int32_t high);
// A line number, as the Merge reads it too: a whole number, or one a spreadsheet's number format
// wrote ("2.0").
std::optional<std::int32_t> lineNumberOf(QStringView text);
// An empty field is "not given" (the answer holds fallback); a field that is not a number in
// range answers nothing.
std::optional<double> parseNumber(QStringView text, double low, double high, double fallback);

// Every field of a record goes to a text column of the dataset (or is a short number): why one is
// too long, or empty.
QString tooLongField(const CsvFieldViews &fields);

// The ways an animal can come in: P purchased (the default, written empty) or B born here.
bool comeInHow(QStringView how);
// The herd's type letter of a movement record: I gives P (the default) or B, as its how says; O
// gives X; Z stays Z.
char16_t movementType(char16_t tag, QStringView how);

// A line as a message shows it: between quotes, cut short when long.
QString shownLine(QStringView line);

} // namespace import::readers::jvrextract
