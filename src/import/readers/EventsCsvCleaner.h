#pragma once

// The cleaning of an events file's lines (EventsCsvReader::clean), its parts each in a file of
// its own: the line account and each line's way through it (EventsCsvCleaning), a comma typed in
// a value (EventsCsvTypedCommas), the columns each event's lines are held to (EventsCsvColumns),
// the cells as the import takes them (EventsCsvNormalising), and the lines keyed and amalgamated
// (EventsCsvAmalgamation). The events reader's own: no caller includes it.

#include "import/readers/EventsCsvReader.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/TextLines.h"
#include "vb/Dictionary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace import::readers {

namespace eventscsv {

inline const QString kMastitis = QStringLiteral("MASTITIS");
inline const QString kLame = QStringLiteral("LAME");
inline const QString kPD = QStringLiteral("PD");
inline const QString kMobility = QStringLiteral("MOBILITY SCORE");
inline const QString kCondition = QStringLiteral("CONDITION SCORE");
inline const QString kCleanliness = QStringLiteral("CLEANLINESS SCORE");
inline const QString kLegCheck = QStringLiteral("LEG ABRASION / LESION CHECK");
inline const QString kGrazing = QStringLiteral("GRAZING POLICY");
inline const QStringList kQuarters = {QStringLiteral("FRLEFT"), QStringLiteral("FRRIGHT"), QStringLiteral("BKLEFT"),
                                      QStringLiteral("BKRIGHT")};

// What a column of the file holds, as the cleaning reads and judges it.
enum class EventCell {
    Date,
    Event,
    Flag,     // 1 for a number other than 0, Y or YES; 0 for anything else
    Count,    // DAYS, QTY, QUANTITY: a number, else a default
    Comment,  // free text
    Severity, // a mastitis severity: 0 to 4, a name of one, or 0
    Lesion,   // a lesion code or name, or a text of the user's
    Score,
    Result,   // a pregnancy diagnosis result
    Weight,
    Sex,      // an offspring's sex, read by the reading alone
    Birth,    // a calf's, lamb's or dam's particulars, read by the reading alone
    DaysGrazed,
    Cows,     // the cows grazed and in milk, where the file has both
    Percent,  // the share grazed, where it has not
};

// The columns of an events file the import knows: what each holds, and the events whose lines are
// judged by it (none named: every event's). A column the cleaning does not judge is still read
// as a number where it holds one.
struct EventsFileColumn {
    const char *heading;
    EventCell holds;
    QStringList events;
};

const std::vector<EventsFileColumn> &fileColumns();
// Whether the cells of such a column are read as numbers. A comma in such a cell, which only
// quotes keep in a cell, is a decimal comma (or a thousands one): read, it would be another number.
bool readAsNumber(EventCell holds);

// Whether a severity cell that is no number names a severity: a word of the scale, or a
// description of the herd's list.
bool severityNamed(QStringView value, const EventCodes &severities);
// The lesion code of a LAME line; a text found nowhere goes to USERCODE as read.
QString lesionOf(const QString &cell, const EventCodes &lesions, QString *userCode);
// A pregnancy diagnosis result as the cleaning writes it: a number above 0 "+", any other "-";
// "+", "-", "T" and "?" as written, Y "+", N "-" and M "T". Nothing for any other cell.
std::optional<QString> pdResult(const QString &cell);
// Why the DATE cell gives no date.
QString noDateReason(const QString &cell);

// What a column of an event's line holds: the rule a decimal comma is judged by (a line read as
// its commas split it, and read again with a number joined) and, of a measure held to a range,
// the range. Every other value is read as the cleaning reads it (any number a flag's yes, a
// severity other than 0 to 4 not stated) and rejects nothing.
struct EventColumn {
    ColumnRule rule;
    QString heading;
    std::optional<NumberRange> measure;
};

// The columns of one event's lines, the file's fewest and full count of cells for it.
struct EventKind {
    std::vector<EventColumn> columns;
    ColumnRules rules; // in column order
    KindFields fields;
};

// The cleaning of one file's lines, in file order.
class Cleaner {
public:
    Cleaner(const EventsCsvHeader &header, EventHeadings &headings, const CleaningSettings &settings);
    CleanedEvents run(const DecodedLines &lines);

private:
    struct Mastitis {
        int subClinical = 0;
        int severity = 0;
    };

    int at(const char *heading) const { return m_headings.position(heading); }
    QString cell(const QStringList &cells, int position) const { return position < 0 ? QString() : cells.at(position); }

    // The line account and each line's way through the cleaning (EventsCsvCleaning.cpp).

    void reject(const QString &raw, std::int32_t lineNumber, const QString &reason);
    // The last line of a quoted cell that goes on over line breaks from line i (a spreadsheet writes
    // a cell's own line break so): the lines up to the one that closes it, none giving an event
    // date of its own, no longer together than a line may be. Else the quote is an ordinary
    // character, and i is returned.
    qsizetype quotedRunEnd(const DecodedLines &lines, qsizetype i, const QString &raw) const;
    bool givesDate(const QString &line) const;
    // Each part of a line cut by a quoted cell's line break is rejected: read apart, the first
    // would keep half the cell and the cells after it would be lost.
    void rejectQuotedRun(const DecodedLines &lines, qsizetype first, qsizetype last);
    void cleanLine(const QString &raw, std::int32_t lineNumber);

    // A comma typed in a value: what it made of the line, and whether its count can show it
    // (EventsCsvTypedCommas.cpp).

    // Whether a comma typed in a value may be what made a data line one empty cell wider than its
    // header (FileWidth's cutIn): judged by the columns of the line's event; a number cut before the
    // EVENT cell moves it, so the line may also read as the event in the cell after it. A line whose
    // cells cannot be told apart proves no padding.
    bool commaMayCutLine(QStringView line);
    // Why the line has a cell too many, or nothing when it has none. A data line may be padded past
    // the header's headings with empty cells where the header line is too (a spreadsheet pads
    // every line to the widest, and some programs end every line with a separator): FileWidth
    // tells where they are padding. A line with more cells than that, or with a value past the
    // header's headings, holds a value typed with a comma that moves every cell after it; but one
    // only ending with empty cells more is read as padded where its columns hold it (readsPadded).
    QString tooManyCells(const QString &raw, const CsvFieldViews &views, const QStringList &cells);
    // Why a lame line whose LESION is the second part of a text typed with its comma (a comment
    // "Sole ulcer, left hind" before an empty LESION) is refused; empty for any other. A LESION
    // column holds any text, as the user's own code, so the split reading holds in every column;
    // but a lesion is a code or a name the herd's list knows, and a text no list knows standing
    // where a comma and a blank cut a value in two is that value's second half. Asked only where
    // the count cannot tell (countCannotTell).
    QString lesionAfterTypedComma(const QString &raw, const CsvFieldViews &views, const QStringList &cells,
                                  const QString &event);
    // The value before the EVENT cell and the cell's own, as typed with their comma, of a line whose
    // EVENT cell names no event and whose next cell does ("Hind left, mild"; a line number typed
    // 1,024): the event cell holds the value's second part, whether or not a blank follows the comma.
    static QString typedBeforeEvent(const QString &raw, const CsvFieldViews &views, int eventPos);
    // Whether a line's count of cells cannot show a comma typed in a value (countTells, held to
    // its header's count: a line at it, its last cell filled, in a file that leaves off empty last
    // cells, may be one a comma lengthened).
    bool countCannotTell(const CsvFieldViews &views) const;
    // Why a measure of the line, read as its commas split it, is out of its range where a number a
    // decimal comma cut there explains it ("SCORE is not a number from 0 to 10: 1,25 reads as a
    // number cut at a decimal comma"): the line is rejected here, naming the number as typed.
    // Empty otherwise: a measure out of its range with no cut before it is rejected by the reading.
    static QString cutMeasure(const CsvFieldViews &views, const QStringList &cells, const EventKind &kind);
    // What the comma too many is: a number cut at a decimal comma, held to the columns of the line's
    // event (or, where the cut came before the EVENT cell, of the event in the cell after it); else
    // the one text written with a comma and a blank, as typed.
    QString commaTooMany(const QString &raw, const CsvFieldViews &views, const QStringList &cells);
    // The numbers a decimal comma may have cut in a line of a cell too many (cutNumberNote), held to
    // the columns of the line's event (or, where the cut came before the EVENT cell, of the event
    // in the cell after it); empty where none reads the line at its header's count. zeros: a join
    // whose fraction is zeros alone too (a severity 1 then a flag 0), asked after a text typed
    // with its comma, which such a join would hide.
    QString numberCut(const CsvFieldViews &views, const QStringList &cells, bool zeros);
    // Whether a column of the file's layout is of the event's lines alone (a severity of a mastitis).
    static bool columnsOf(const QString &event);
    // The event a line names in the cell after its EVENT cell, which a number cut before the EVENT
    // cell moves it to; the line's own event where the file names one event for every line or has no
    // EVENT column.
    QString shiftedEvent(const QStringList &cells, const QString &event);

    // The columns an event's lines are held to, and the event a line names (EventsCsvColumns.cpp).

    // The columns of the event's lines, found once per event. Quarter flags are judged on every
    // line, those of an event that leaves them as read too: the column is a flag whatever the event.
    const EventKind &kindOf(const QString &event);
    // How a column at pos of the file is judged on the event's lines; nothing where it is not. A
    // grazing policy's figures: the days grazed, and the cows grazed and in milk where the file
    // has both (then each must be given), else the share grazed.
    std::optional<EventColumn> columnOf(const EventsFileColumn &column, int pos, const QString &event);
    // The event of the line, its EVENT cell written as the built-in check's name where it gives a
    // leg-abrasion alias.
    QString eventOf(QStringList &cells);
    // The event of a line's cells: the file's, or the one its EVENT cell names.
    QString eventIn(const QStringList &cells);
    // The event an EVENT cell names, upper-cased: of an alias, the name it stands for.
    QString eventNamed(const QString &cell);
    // The name an upper-cased event name stands for: a leg-abrasion alias stands for the built-in
    // check's description, asked for once per file; nothing for any other name.
    const QString *aliasOf(const QString &named);

    // The cells as the import takes them (EventsCsvNormalising.cpp).

    // False when the line must be rejected.
    bool normalise(const QString &event, QStringList &cells, Mastitis &mastitis, QString &lesion);
    bool normalisePD(QStringList &cells, int pos);
    void commonRules(const QString &event, QStringList &cells) const;

    // The lines keyed, shared and amalgamated (EventsCsvAmalgamation.cpp).

    // Two birth lines of one dam and day are twins: each line stays, but their births are one,
    // which the checks keep once; the note says where the second went. The Merge takes in only
    // animals that have calved, so neither line's calf or lamb is stored.
    void twins(const QString &birth, const QString &key, const QStringList &cells, const QString &event);
    // A large file's lines are held until read: their cells, mostly dates, events and scores met
    // on many lines, share one copy of each text, in a list that ends at the last cell given (the
    // columns after it, most of a line's, are blank: readers take a missing cell for a blank one).
    void shareCells(QStringList &cells);
    static void dropTrailingBlanks(QStringList &cells);
    // Whether the filed line's quarters include every quarter of the new one.
    bool covers(const QStringList &filed, const QStringList &fresh) const;
    // A case of unknown severity joins the most severe case filed for the animal, day and flag
    // whose quarters include its own; a case of known severity an unknown-severity one.
    QString mastitisKey(const QString &base, const Mastitis &mastitis, const QStringList &cells) const;
    void file(const QString &key, CleanLine fresh, const QString &event, const Mastitis &mastitis);

    const EventsCsvHeader &m_header;
    EventHeadings &m_headings;
    const CleaningSettings &m_settings;
    CleanedEvents m_out;
    vb::Dictionary<QString> m_aliases;
    int m_births = 0;
    QHash<QString, QString> m_firstBirths; // a birth's dam, day and event -> the key of its first line
    QSet<QString> m_cellTexts;
    FileWidth m_width;
    std::map<QString, EventKind> m_kinds; // by event; a kind found stays where it is
    std::vector<std::pair<int, QString>> m_numberColumns; // the header's columns read as numbers
};

} // namespace eventscsv

} // namespace import::readers
