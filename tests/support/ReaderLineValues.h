#pragma once

// What each line of a reader's file gives, as the dataset must hold it after the whole import
// (DatasetLineAccount.h): worked out from the line's own fields as the format describes them
// (docs/formats), apart from the reader, so that a value the reader or the commit loses shows.
// Only values a line plainly gives are listed (a number written as such, a day-first date); a
// value the format reads otherwise is left to the readers' own tests. Header alone: the fuzz
// targets include it.

#include "import/readers/TextLines.h"
#include "support/DatasetLineAccount.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>

namespace lineaccount {

// The file's lines as every line end cuts them (CR, CR LF, LF), numbered from 1 as the line
// account numbers them, decoded as the readers decode them (UTF-8, else Windows-1252).
inline QStringList physicalLines(const QByteArray &bytes) { return import::readers::DecodedLines::list(bytes); }

// A number written plainly (digits, one point, a sign), nothing where it is anything else.
inline std::optional<double> plainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,7}(\\.\\d{1,6})?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

// A date of eight digits, year, month, day.
inline std::optional<vb::Date> compactDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 8)
        return std::nullopt;
    const QDate date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!date.isValid() || date.year() < 1962)
        return std::nullopt;
    return vb::fromQDate(date);
}

// A date written day first, d/m/yyyy.
inline std::optional<vb::Date> dayFirstDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!date.isValid() || date.year() < 1962)
        return std::nullopt;
    return vb::fromQDate(date);
}

// ---- The ICBF herd file: an animal record gives its animal, a test day its yield, a lactation
// its calving (with the difficulty's note) and drying-off, a weight or carcass its weighing.

inline QString icbfCalvingNote(const QString &difficulty)
{
    const auto score = plainNumber(difficulty);
    if (!score)
        return QStringLiteral("ICBF Event");
    switch (static_cast<int>(std::round(*score))) {
    case 1: return QString();
    case 2: return QStringLiteral("ICBF-Some assistance");
    case 3: return QStringLiteral("ICBF-Considerable difficulty");
    case 4: return QStringLiteral("ICBF-Veterinary assistance");
    default: return QStringLiteral("ICBF Event");
    }
}

inline LineValues icbfLineValues(const QByteArray &bytes)
{
    const QStringList lines = physicalLines(bytes);
    // ANIMALID -> the animal of its AID record, by its ear tag; the pedigree tag types, whose
    // ANIMALTAG is a herd book number, are left to the reader's tests.
    QHash<QString, Animal> animals;
    for (const QString &line : lines) {
        const QStringList f = line.split(u',');
        if (f.value(0).trimmed() != QLatin1String("AID"))
            continue;
        static const QStringList pedigreeTagTypes = {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                                     QStringLiteral("8"), QStringLiteral("9")};
        const QString tag = f.value(2).trimmed();
        if (!pedigreeTagTypes.contains(f.value(3).trimmed().toUpper()) && !tag.isEmpty())
            animals.insert(f.value(1).trimmed(), Animal::tag(tag));
    }
    LineValues values;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(u',');
        const QString type = f.value(0).trimmed();
        const auto animal = animals.constFind(f.value(1).trimmed());
        if (animal == animals.cend())
            continue;
        const LineValueMaker of(static_cast<std::int32_t>(i + 1), *animal);
        const auto day = compactDate(f.value(2));
        if (type == QLatin1String("AID")) {
            values.push_back(of.animal());
        } else if (type == QLatin1String("MMR")) {
            // The yield is read to one decimal.
            if (const auto yield = plainNumber(f.value(3)); day && yield && *yield >= 0.05)
                values.push_back(of.recording(*day, *yield, 0.051));
        } else if (type == QLatin1String("LAC")) {
            if (day) {
                const QString difficulty = f.value(3).trimmed();
                values.push_back(of.event(QStringLiteral("B"), *day, std::nullopt, {},
                                          difficulty.isEmpty() ? std::nullopt : std::optional<QString>(icbfCalvingNote(difficulty))));
            }
            if (const auto dried = compactDate(f.value(4)))
                values.push_back(of.event(QStringLiteral("D"), *dried));
        } else if (type == QLatin1String("AWT")) {
            if (const auto kg = plainNumber(f.value(3)); day && kg && *kg > 0)
                values.push_back(of.weight(*day, *kg, f.value(4).trimmed().isEmpty() ? QStringLiteral("L") : QStringLiteral("D")));
        } else if (type == QLatin1String("BET")) {
            if (const auto kg = plainNumber(f.value(3)); day && kg && *kg > 0)
                values.push_back(of.weight(*day, *kg, QStringLiteral("D")));
        }
    }
    return values;
}

// ---- The weigh files: each line's weight, a weighing of the import's date of the animal its
// identity names (Gallagher: tag, else EID, else management code; Iconix: its one ID).

inline LineValues weighLineValues(const QByteArray &bytes, QChar separator, vb::Date importDate)
{
    const QStringList lines = physicalLines(bytes);
    LineValues values;
    QStringList headings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        QStringList f = lines.at(i).split(separator);
        for (QString &cell : f)
            cell = cell.trimmed().remove(u'"');
        if (headings.isEmpty()) {
            for (const QString &cell : f)
                headings << cell.toUpper();
            continue;
        }
        const auto cell = [&](const char *heading) {
            const qsizetype at = headings.indexOf(QLatin1String(heading));
            return at < 0 ? QString() : f.value(at);
        };
        QString id = cell("ID");
        for (const char *heading : {"TAG NUMBER", "ELECTRONIC ID", "MANAGEMENT TAG"})
            if (id.isEmpty())
                id = cell(heading);
        // An EID beside the tag may find the animal first (without its blanks, as the readers take it).
        Animal animal = Animal::any(id);
        if (id != cell("ELECTRONIC ID"))
            animal.alsoEid = cell("ELECTRONIC ID").remove(u' ');
        const auto kg = plainNumber(cell("WEIGHT").isEmpty() ? cell("LIVE WEIGHT") : cell("WEIGHT"));
        if (id.isEmpty() || !kg || *kg <= 0)
            continue;
        values.push_back(LineValueMaker(static_cast<std::int32_t>(i + 1), animal).weight(importDate, *kg));
    }
    return values;
}

// ---- The generic animal list: each line's animal, her pedigree number, and a sale's live weight
// on the off date.

// Each line below the first (the headings) of a comma file, numbered, with the look-up of its
// cell under the first of the headings named that the file has (empty where none).
using HeadedCell = std::function<QString(std::initializer_list<const char *> headings)>;
inline void forEachHeadedLine(const QByteArray &bytes, const std::function<void(std::int32_t, const HeadedCell &)> &take)
{
    const QStringList lines = physicalLines(bytes);
    QStringList headings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(u',');
        if (headings.isEmpty()) {
            for (const QString &cell : f)
                headings << cell.trimmed().toUpper();
            continue;
        }
        take(static_cast<std::int32_t>(i + 1), [&](std::initializer_list<const char *> names) {
            for (const char *name : names)
                if (const qsizetype at = headings.indexOf(QLatin1String(name)); at >= 0)
                    return f.value(at).trimmed();
            return QString();
        });
    }
}

inline LineValues genericListLineValues(const QByteArray &bytes)
{
    LineValues values;
    forEachHeadedLine(bytes, [&](std::int32_t line, const HeadedCell &cell) {
        const QString tag = cell({"EARTAG", "ANIMAL EARTAG"});
        const QString eid = cell({"EID", "ELECTRONIC ID"});
        if (tag.isEmpty() && eid.isEmpty())
            return;
        const LineValueMaker of(line, tag.isEmpty() ? Animal::eid(eid) : Animal::tag(tag));
        values.push_back(of.animal());
        const QString pedigree = cell({"PED NO", "PEDIGREE NO", "PEDIGREE NUMBER", "HERDBOOK"});
        if (!pedigree.isEmpty())
            values.push_back(of.field("LSPedNo", pedigree));
        const auto off = dayFirstDate(cell({"DATE OFF", "OFF DATE", "SALE DATE"}));
        const auto live = plainNumber(cell({"SALE LWT", "LWT"}));
        if (off && live && *live > 0 && cell({"SALE DOD", "SALE DATE OF DEATH", "DATE OF DEATH"}).isEmpty())
            values.push_back(of.weight(*off, *live, QStringLiteral("L")));
    });
    return values;
}

// ---- The events file of the Merge: each line's event, of its animal (by its line number, her
// management code) on its day, of the item its name names where the dataset has one of that
// name (a calving, a weighing, a mastitis ...), else some event of the day.

inline LineValues eventsLineValues(const QByteArray &bytes)
{
    static const QStringList named = {QStringLiteral("CALVED"), QStringLiteral("DRIED OFF"), QStringLiteral("WEIGHED"),
                                      QStringLiteral("MASTITIS"), QStringLiteral("LAME"), QStringLiteral("HEAT"),
                                      QStringLiteral("PD"), QStringLiteral("ABORTED"), QStringLiteral("WHITES"),
                                      QStringLiteral("CONDITION SCORE"), QStringLiteral("SERVED"), QStringLiteral("CULL")};
    static const QHash<QString, QString> fixedOf = {
        {QStringLiteral("CALVED"), QStringLiteral("B")},  {QStringLiteral("DRIED OFF"), QStringLiteral("D")},
        {QStringLiteral("WEIGHED"), QStringLiteral("V")}, {QStringLiteral("MASTITIS"), QStringLiteral("Z")},
        {QStringLiteral("LAME"), QStringLiteral("L")},    {QStringLiteral("HEAT"), QStringLiteral("H")},
        {QStringLiteral("PD"), QStringLiteral("P")},      {QStringLiteral("ABORTED"), QStringLiteral("A")},
        {QStringLiteral("WHITES"), QStringLiteral("W")},  {QStringLiteral("CONDITION SCORE"), QStringLiteral("Q")},
        {QStringLiteral("SERVED"), QStringLiteral("R")},  {QStringLiteral("CULL"), QStringLiteral("O")}};
    const QStringList lines = physicalLines(bytes);
    LineValues values;
    QStringList headings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(u',');
        if (headings.isEmpty()) {
            QStringList cells;
            for (const QString &cell : f)
                cells << cell.trimmed().toUpper();
            if (cells.contains(QLatin1String("DATE")) && cells.contains(QLatin1String("EVENT")))
                headings = cells;
            continue;
        }
        const auto cell = [&](const char *name) { return f.value(headings.indexOf(QLatin1String(name))).trimmed(); };
        const auto day = dayFirstDate(cell("DATE"));
        // A line number written as a whole number with decimals (64.0) is that number.
        QString line = cell("LINENO");
        if (const auto number = plainNumber(line); number && *number == std::floor(*number))
            line = QString::number(static_cast<qint64>(*number));
        const QString event = cell("EVENT").toUpper();
        if (!day || line.isEmpty() || event.isEmpty() || !headings.contains(QLatin1String("LINENO")))
            continue;
        const LineValueMaker of(static_cast<std::int32_t>(i + 1), Animal::mgtCode(line));
        values.push_back(fixedOf.contains(event) ? of.event(fixedOf.value(event), *day) : of.anyEvent(*day));
    }
    return values;
}

// ---- The Quarnel herd file: an animal line (kind 11) gives its animal (by the ear tag of field
// 8); the lines after it up to the next animal line are hers: a test day's daily yield (13), a
// calving (43), a weighing (92), an exit (79, 82), and every other event some event of its day.

inline LineValues quarnelLineValues(const QByteArray &bytes)
{
    const QStringList lines = physicalLines(bytes);
    LineValues values;
    std::int32_t animalLine = 0; // the last animal line: its note names the lines after it
    QString tag;                 // its ear tag
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(u',');
        bool kindIsNumber = false;
        const int kind = f.value(2).trimmed().toInt(&kindIsNumber);
        if (i > 0 && kindIsNumber && kind == 11) {
            animalLine = static_cast<std::int32_t>(i + 1);
            tag = f.value(8).trimmed().toUpper();
            if (tag.startsWith(QLatin1String("OTHER")))
                tag = tag.mid(5).trimmed();
        }
        if (tag.isEmpty() || !kindIsNumber)
            continue;
        const std::size_t first = values.size();
        const auto namedWithAnimalLine = qScopeGuard([&] {
            for (std::size_t v = first; v < values.size(); ++v)
                values[v].namedWith = animalLine;
        });
        const LineValueMaker of(static_cast<std::int32_t>(i + 1), Animal::tag(tag));
        const auto day = dayFirstDate(f.value(3));
        if (kind == 11) {
            values.push_back(of.animal());
            continue;
        }
        if (!day)
            continue;
        if (kind == 13) {
            if (const auto yield = plainNumber(f.value(7)); yield && *yield > 0)
                values.push_back(of.recording(*day, *yield));
        } else if (kind == 43) {
            values.push_back(of.event(QStringLiteral("B"), *day));
        } else if (kind == 92) {
            if (const auto kg = plainNumber(f.value(5)); kg && *kg > 0)
                values.push_back(of.weight(*day, *kg));
        } else if (kind == 79 || kind == 82) {
            values.push_back(of.move(*day, QStringLiteral("XYZ")));
        } else if (kind != 96) {
            values.push_back(of.anyEvent(*day));
        }
    }
    return values;
}

// ---- The pedigree list: each line's registration number and name, on its herd animal.

inline LineValues pedigreeLineValues(const QByteArray &bytes)
{
    LineValues values;
    forEachHeadedLine(bytes, [&](std::int32_t line, const HeadedCell &cell) {
        const QString tag = cell({"TAG_NO"});
        if (tag.isEmpty())
            return;
        const LineValueMaker of(line, Animal::tag(tag));
        if (const QString number = cell({"REG_NO"}); !number.isEmpty())
            values.push_back(of.field("LSPedNo", number));
        if (const QString name = cell({"NAME"}); !name.isEmpty())
            values.push_back(of.field("LSName", name));
    });
    return values;
}

} // namespace lineaccount
