#pragma once

// The extract's record kinds, as its reader knows them (JvrExtractReader.h is the reader's public
// face): each kind's tag and fields, what each of its columns may hold, as a number typed with a
// decimal comma is judged by it (docs/formats/jvr-extract.md), and how many of a line's fields
// count.

#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/TextLines.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>

namespace import::readers::jvrextract {

using Fields = CsvFieldViews;

inline const QString kFormatTag = QStringLiteral("JVREXTRACT");

// The record type of a first field, in capitals; 0 for a field of more than one character.
inline char16_t recordTag(QStringView field)
{
    return field.size() == 1 ? field.front().toUpper().unicode() : char16_t(0);
}

// Whether a line is blank: the reader skips such lines wherever they are, before the header too.
// A spreadsheet that saves the file again writes a blank line as a line of commas.
inline bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u',' || c.isSpace(); });
}

// Fields a record must have, its tag included; 0 for a tag that is no record type.
inline int fieldsOf(char16_t tag)
{
    switch (tag) {
    case u'H':
    case u'T':
        return 11;
    case u'A':
        return 9;
    case u'S':
        return 5;
    case u'P':
    case u'I':
        return 4;
    case u'E':
        return 2;
    case u'C':
    case u'D':
    case u'O':
    case u'Z':
        return 3;
    default:
        return 0;
    }
}

// The fewest fields a record of the kind may give: a test day may leave off its sample id, which
// most herds do not use; every other kind gives all of its fields.
inline int fewestOf(char16_t tag)
{
    return tag == u'T' ? fieldsOf(tag) - 1 : fieldsOf(tag);
}

// Whether a record of the kind is a movement: a move-in (I), a move-out (O) or a death (Z).
inline bool isMovement(char16_t tag)
{
    return tag == u'I' || tag == u'O' || tag == u'Z';
}

// Whether a record of the kind may give so many fields (counted of them).
inline bool fieldsFit(char16_t tag, qsizetype counted)
{
    return counted >= fewestOf(tag) && counted <= fieldsOf(tag);
}

// The padding of the extract's lines.
FileWidth extractWidth(const DecodedLines &lines);

// What each column of a record kind may hold: the kind's fields, its tag included (a test day's
// sample id may be left off, so a test day at its full count may be a shorter one a cut
// lengthened), and its columns' rules. Columns with no rule (names of sires, breeds, parents) hold
// any text.
struct RecordRules {
    KindFields fields;
    ColumnRules columns;
};

// The rules of a record kind's tag (one fieldsOf knows).
const RecordRules &rulesOf(char16_t tag);

// How many of a record's fields count (countedFields); a line longer than its kind only by empty
// fields, its columns holding what they may and no text typed with its comma in it, counts as its
// padded copy (readsPadded): an empty field past a record's last is no half of a value a comma
// cut. So do the herd header and the end record, which have no columns to hold the line to,
// where their last field is filled (the recording number, the count of records): a comma typed
// before it would have pushed that value past it. The end record's one value is a count, no text
// a comma was typed in: its blank after a comma is the save's (`E, 3130,`), which on a line of one
// value cannot show as a blank after every comma.
qsizetype recordFields(char16_t tag, const Fields &fields, QStringView line, const FileWidth &width);

// Why a record has other than its kind's fields (counted of them): how many it has, and for one
// with more, each number a decimal comma may have cut, as typed, else the text typed with its
// comma (line: as typed), else a whole number then zeros that explains it.
QString fieldCountFault(char16_t tag, const Fields &fields, qsizetype counted, QStringView line);

} // namespace import::readers::jvrextract
