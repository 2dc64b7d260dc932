// The Quarnel file's check (the lines the reader could not read, mode 20) and its error file.
#include "import/readers/QuarnelLineFaults.h"

#include "import/readers/QuarnelLineReading.h"
#include "import/readers/TextLines.h"

#include <algorithm>
#include <vector>

namespace import::readers::quarnel {

namespace {

bool holdsAnimal(const QStringList &lines)
{
    bool found = false;
    forEachRecord(lines, [&found](const QuarnelRecord &line) { found = found || isAnimalLine(line); });
    return found;
}

// The kind of the fields as a record of a kind the reader reads, with the date in field 3 that every
// such line has; nothing where they read as none.
std::optional<std::int32_t> readKindOf(QStringList fields)
{
    const std::optional<QuarnelRecord> line = recordOf(std::move(fields), {}, 0);
    if (!line || !isReadKind(*line) || !quarnel::dateOf(line->at(3)))
        return std::nullopt;
    return line->kind;
}

// Why a line that is no record of a kind the reader reads is named all the same: it reads as one
// once its quotes are taken off, or once the commas (one or two) typed in a value of field 0, 1 or
// 2 are taken back (a management code 101,5, an item named "Foot trim, left", a kind 10,001), so
// that its kind and every later field moved one place on; empty for a line the format passes over
// (free text, a title or footer, a kind of no record the reader reads).
QString unreadRecordFault(const QString &text)
{
    const QStringList fields = fieldsAsTyped(text);
    const QStringList trimmed = trimmedFields(fields);
    QStringList unquoted;
    for (QString value : trimmed) {
        if (value.startsWith(QLatin1Char('"')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
        unquoted << value;
    }
    const QString quoted = quotedField(trimmed, trimmed.size());
    if (!quoted.isEmpty() && readKindOf(unquoted))
        return quoted;
    // Which of two values around a comma were typed as one cannot be told where both joins read (a
    // management code 1,X or an item X, left): each is named. A value may hold two commas as well
    // (an item "Foot trim, left, hind").
    QStringList typed;
    std::optional<std::int32_t> kind;
    for (qsizetype i = 0; i < 3; ++i) {
        for (qsizetype commas = 1; commas <= 2 && i + commas < fields.size(); ++commas) {
            const auto values = trimmed.mid(i, commas + 1);
            if (std::any_of(values.begin(), values.end(), [](const QString &f) { return f.isEmpty(); }))
                break;
            const QString asTyped = fields.mid(i, commas + 1).join(QLatin1Char(',')).trimmed();
            QStringList joined = fields;
            joined[i] = asTyped;
            joined.remove(i + 1, commas);
            std::optional<std::int32_t> read = readKindOf(joined);
            // A kind typed with a thousands comma (10,001): its digits joined.
            if (!read && i == 2 && commas == 1 && trimmed.at(3).size() == 3) {
                joined[2] = trimmed.at(2) + trimmed.at(3);
                read = readKindOf(joined);
            }
            if (read) {
                kind = read;
                typed << asTyped;
            }
        }
    }
    if (!kind)
        return {};
    if (!quoted.isEmpty())
        return quoted;
    return QStringLiteral("Field 2 gives no record type the file has, but the line is a record of type %1 with %2 read as "
                          "one value: the file's fields are cut at every comma, which moves every later field one place on.")
        .arg(*kind)
        .arg(typed.join(QStringLiteral(" or ")));
}

// Why the herd header (where it is no record the reader reads) is named: a field quoted, or a herd
// name typed with its comma, which moves the variant of field 2 one field on: field 2 holds no
// variant, and a value follows it or a comma and a blank part it from the name. Empty for a header
// read as it stands (a variant that is not 2, or none, is variant 1).
QString headerFault(const QString &text)
{
    const QStringList fields = fieldsAsTyped(text);
    const QStringList trimmed = trimmedFields(fields);
    if (const QString quoted = quotedField(trimmed, trimmed.size()); !quoted.isEmpty())
        return quoted;
    if (trimmed.size() < 3 || trimmed.at(2).isEmpty() || trimmed.at(2) == QLatin1String("1") ||
        trimmed.at(2) == QLatin1String("2"))
        return {};
    const bool valueAfter = std::any_of(trimmed.begin() + 3, trimmed.end(), [](const QString &f) { return !f.isEmpty(); });
    const bool typedWithBlank = !trimmed.at(1).isEmpty() && commaTypedIn(text).contains(trimmed.at(1) + QStringLiteral(", ") + trimmed.at(2));
    if (!valueAfter && !typedWithBlank)
        return {};
    return QStringLiteral("%1 reads as a herd name holding a comma: the herd header is the herd number, the herd name and "
                          "the variant (fields 0 to 2), and its fields are cut at every comma, which moves the variant one "
                          "field on.")
        .arg((fields.at(1) + QLatin1Char(',') + fields.at(2)).trimmed());
}

} // namespace

QMap<std::int32_t, QString> impossibleDates(const QStringList &lines, const StoredCalvingsOf &storedOf)
{
    QMap<std::int32_t, QString> faults;
    std::optional<vb::Date> born, entered;
    std::vector<vb::Date> calved;
    forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (line.kind == 11) {
            born = line.has(7) ? quarnel::dateOf(line.at(7)) : std::nullopt;
            entered = quarnel::dateOf(line.at(3));
            calved.clear();
            if (const std::optional<StoredCalvings> stored = storedOf ? storedOf(line) : std::nullopt) {
                born = born ? born : stored->born;
                calved = stored->calved;
            }
            return;
        }
        forEachDate(line, [&](int field, DateRole role) {
            const std::optional<vb::Date> date = quarnel::dateOf(line.at(field));
            if (const QString why = date ? beforeEntryFault(*date, role, born, entered) : QString();
                !why.isEmpty() && !faults.contains(line.lineNumber))
                faults.insert(line.lineNumber, QStringLiteral("The date '%1' of field %2 %3.").arg(line.at(field)).arg(field).arg(why));
        });
        if (faults.contains(line.lineNumber))
            return;
        if (line.kind == 43 && !line.at(4).isEmpty()) {
            if (const std::optional<vb::Date> date = quarnel::dateOf(line.at(3))) {
                if (const QString why = impossibleCalving(born, *date, calved); !why.isEmpty())
                    faults.insert(line.lineNumber, QStringLiteral("The calving on '%1' cannot be: %2.").arg(line.at(3), why));
                calved.push_back(*date);
            }
        }
    });
    return faults;
}

void forEachUnreadLineFault(const QStringList &lines, const std::function<void(std::int32_t, const QString &)> &visit)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        if (const std::optional<QuarnelRecord> line = quarnel::record(lines.at(i), number, FileWidth()); line && isReadKind(*line))
            continue;
        QString fault = i == 0 ? headerFault(lines.at(i)) : QString();
        if (fault.isEmpty())
            fault = unreadRecordFault(lines.at(i));
        if (!fault.isEmpty())
            visit(number, fault);
    }
}

NoAnimal noAnimalReason(const QStringList &lines)
{
    const QString none = QStringLiteral("The file holds no animal record (a line of type 11 with an entry date and an ear tag)");
    std::optional<QuarnelRecord> first;
    forEachRecord(lines, [&first](const QuarnelRecord &line) {
        if (!first && line.kind == 11)
            first = line;
    });
    if (first)
        return {first->lineNumber,
                {none + QStringLiteral(": ") + whyNoAnimal(*first) + QLatin1Char('.'),
                 QStringLiteral("The line reads: ") + rejectText(first->text)}};
    return {1,
            {none + QStringLiteral(": it is empty, of another format, quoted, or not cut by commas."),
             lines.isEmpty() ? QStringLiteral("The file holds no line.")
                             : QStringLiteral("The line reads: ") + rejectText(lines.first())}};
}

QuarnelErrors check(const QStringList &lines, const vb::Date &today)
{
    QuarnelErrors errors;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isOverlong(lines.at(i)))
            errors.insert(static_cast<std::int32_t>(i + 1),
                          {overlongReason(), QStringLiteral("The line reads: ") + rejectText(lines.at(i))});
    forEachRecord(lines, [&](const QuarnelRecord &line) {
        if (errors.contains(line.lineNumber))
            return;
        const QString reads = QStringLiteral("The line reads: ") + line.text;
        const QString fault = rangeFault(line, today);
        if (dateRequired(line) && !dateOf(line.at(3))) {
            errors.insert(line.lineNumber,
                          {QStringLiteral("The date '%1' of a record of type %2 is not a valid date.")
                               .arg(line.at(3))
                               .arg(line.kind),
                           reads});
        } else if (!fault.isEmpty()) {
            errors.insert(line.lineNumber, {fault, reads});
        }
    });
    const QMap<std::int32_t, QString> dates = impossibleDates(lines);
    for (auto it = dates.begin(); it != dates.end(); ++it)
        if (!errors.contains(it.key()))
            errors.insert(it.key(), {it.value(), QStringLiteral("The line reads: ") + lines.at(it.key() - 1)});
    if (!holdsAnimal(lines)) {
        const NoAnimal none = noAnimalReason(lines);
        if (!errors.contains(none.lineNumber))
            errors.insert(none.lineNumber, none.reason);
        return errors;
    }
    forEachUnreadLineFault(lines, [&](std::int32_t number, const QString &fault) {
        if (!errors.contains(number))
            errors.insert(number, {fault, QStringLiteral("The line reads: ") + lines.at(number - 1)});
    });
    return errors;
}

const QList<DateColumn> &dateColumns()
{
    const auto column = [](const char *kind, int field, DateRole role) {
        return DateColumn{QLatin1String(kind), QString::number(field), role};
    };
    static const QList<DateColumn> columns = [&] {
        // An animal's entry (field 3) is its birth or its arrival.
        QList<DateColumn> out = {column("11", 3, DateRole::Entry), column("11", 7, DateRole::Birth),
                                 column("13", 3, DateRole::Record), column("79", 3, DateRole::Exit),
                                 column("82", 3, DateRole::Exit),   column("96", 3, DateRole::Record),
                                 column("96", 4, DateRole::Record)};
        for (const char *kind : {"43", "55", "61", "64", "65", "66", "67", "68", "73", "76", "90", "91", "92", "93",
                                 "94", "95", "97", "1####", "2####"})
            out << column(kind, 3, DateRole::Record);
        return out;
    }();
    return columns;
}

QByteArray errorFileText(const QuarnelErrors &errors)
{
    QString text;
    const QString crLf = QStringLiteral("\r\n");
    for (auto it = errors.begin(); it != errors.end(); ++it)
        text += QStringLiteral("Line: ") + QString::number(it.key()) + crLf + it.value()[0] + crLf + it.value()[1] +
                crLf + crLf;
    return text.toUtf8();
}

} // namespace import::readers::quarnel
