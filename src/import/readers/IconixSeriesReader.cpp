/*
 * Reads a tab-separated weigh file in two steps. The first turns the heading line into a map of
 * column positions, or gives a problem text and no map. The second takes that map, finds the
 * animal each line's ID names and files up to two events on it, a weighing and a condition score.
 * One reader object carries the checks and notes from line to line, so each line passes through it
 * in a fixed order: start, cells, width, animal, values, end.
 */
#include "import/readers/IconixSeriesReader.h"

#include "import/readers/FieldRanges.h"
#include "veyanimals/HerdObjects.h"

#include <QRegularExpression>

namespace import::readers {

namespace {

const QChar kTab = QLatin1Char('\t');
const QString kWeighed = QStringLiteral("Weighed");
const QString kConditionScore = QStringLiteral("Condition Score");

// ASCII digits only, and at least one: an empty text gives false.
bool digitsOnly(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

struct Identity {
    QString tag, eid, code;
};

// An ID of zeros names nothing; a longer one is an EID (digits) or an ear tag; a short one a
// management code.
Identity sortId(QString id)
{
    // "0000000" is emptied here and ends as an empty code; without this its seven digits would
    // make it an EID.
    if (digitsOnly(id) && id.count(QLatin1Char('0')) == id.size())
        id.clear();
    Identity identity;
    // Seven characters or more count as long: "1234567" is an EID, "AB12345" a tag, "123456" a
    // code. One of the three is set at most, the others stay empty.
    if (id.size() > 6)
        (digitsOnly(id) ? identity.eid : identity.tag) = id;
    else
        identity.code = id;
    return identity;
}

} // namespace

std::optional<ColumnMap> IconixSeriesReader::columns(const QStringList &lines, QString &problem)
{
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return !l.isEmpty(); });
    if (heading == lines.end()) {
        problem = QStringLiteral("The file has no heading line.");
        return std::nullopt;
    }
    const std::optional<QMap<QString, int>> positions = headingPositions(weighFields(*heading, kTab), problem);
    if (!positions)
        return std::nullopt;
    ColumnMap columns;
    for (auto it = positions->constBegin(); it != positions->constEnd(); ++it)
        columns.insert(it.key(), it.value());
    if (!columns.contains(QStringLiteral("ID")) || !columns.contains(QStringLiteral("WEIGHT"))) {
        problem = QStringLiteral("The file needs both an ID and a WEIGHT column.");
        return std::nullopt;
    }
    // Asked last, so a missing column is reported before a lack of lines.
    if (const std::optional<QString> empty = nothingBelowHeading(lines)) {
        problem = *empty;
        return std::nullopt;
    }
    return columns;
}

void IconixSeriesReader::read(const QStringList &lines, const ColumnMap &columns, WeighTarget &target,
                              const Items &items, WeighNoteMaps &notes)
{
    notes = WeighNoteMaps();
    WeighFileReader reader(target, notes, QLatin1String(kTemporaryPrefix));
    const int idAt = positionOf(columns, QStringLiteral("ID"));
    const int weightAt = positionOf(columns, QStringLiteral("WEIGHT"));
    const int scoreAt = positionOf(columns, QStringLiteral("SCORE"));
    const int codeAt = positionOf(columns, QStringLiteral("CODE"));

    // Files one value as an event once it is above zero and within its range. The label decides
    // between weight and score: it picks the upper limit, the stock item and the event's details.
    const auto eventStep = [&](veyanimals::CLivestock &animal, double value, int at, const QString &label) {
        const bool weighing = label == kWeighed;
        if (!reader.positive(value, at, label) || !reader.notAbove(value, (weighing ? kWeightKg : kScore).high, at, label))
            return;
        if (weighing)
            reader.checkWeight(animal, value, label);
        // The item is looked at after the checks, so a value without a stock item is still checked
        // and only its event is left out.
        const std::int32_t item = weighing ? items.weighed : items.conditionScore;
        if (item > 0)
            reader.addEvent(animal.Usages, false, item, weighing ? QStringLiteral("L") : QString(),
                            QStringLiteral("ZZ"), QString(), value, label);
    };

    const KindFields kind{headingFieldCount(lines, kTab), 1};
    const FileWidth width = weighWidth(lines, kind.fields, kTab);
    // Cut at tabs, a decimal comma cuts nothing: 510,5 is one field, and no number. So no column
    // is judged for a number a comma cut.
    const ColumnRules rules;
    CsvFieldViews cells;
    forEachWeighLine(lines, [&](const QString &line, std::int32_t number) {
        if (!reader.startLine(line, number))
            return;
        QStringList fields = weighFields(line, kTab);
        // Nor does a comma lengthen a line cut at tabs: empty fields past the heading's are a
        // separator ending the line, however few lines of the file end so.
        while (fields.size() > kind.fields && fields.last().trimmed().isEmpty())
            fields.removeLast();
        cells.setCells(fields);
        reader.takeCells(cells, rules);
        if (!reader.withinHeading(kind, width))
            return;
        // Upper-cased before sorting, so "ab12345" and "AB12345" look up the same animal.
        const Identity id = sortId(weighField(fields, idAt).toUpper());
        veyanimals::CLivestock *animal = reader.lineAnimal(id.tag, id.eid, id.code);
        if (!animal)
            return;
        if (const std::optional<double> weight = reader.eventValue(weighField(fields, weightAt), weightAt, kWeighed))
            eventStep(*animal, *weight, weightAt, kWeighed);
        // A SCORE column wins over CODE. Without one, a CODE value counts as a score only if it
        // holds a point: "3.5" does, "12" does not.
        const int at = scoreAt >= 0 ? scoreAt : codeAt;
        QString score;
        if (scoreAt >= 0 || (codeAt >= 0 && weighField(fields, codeAt).contains(QLatin1Char('.'))))
            score = weighField(fields, at);
        // A score of 0 is dropped here, before the check for positive values; a weight of 0 does
        // reach that check.
        if (const std::optional<double> value = reader.eventValue(score, at, kConditionScore); value && *value != 0)
            eventStep(*animal, *value, at, kConditionScore);
        // Reached even when the weight or score was refused, but not by lines that returned early
        // above.
        reader.endLine();
    }, target.account);
}

} // namespace import::readers
