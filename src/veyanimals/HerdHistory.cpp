#include "veyanimals/HerdHistory.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace veyanimals {

void AnimalHistory::sortAll()
{
    std::sort(calvings.begin(), calvings.end());
    calvings.erase(std::unique(calvings.begin(), calvings.end()), calvings.end());
    std::sort(dryOffs.begin(), dryOffs.end());
    std::sort(services.begin(), services.end());
    auto byDate = [](const auto &a, const auto &b) { return a.date < b.date; };
    std::stable_sort(recordings.begin(), recordings.end(), byDate);
    std::stable_sort(mastitis.begin(), mastitis.end(), byDate);
    std::stable_sort(diagnoses.begin(), diagnoses.end(), byDate);
    std::stable_sort(movements.begin(), movements.end(), [](const HerdMovement &a, const HerdMovement &b) {
        // On one day an entry comes before an exit.
        return a.date < b.date || (a.date == b.date && a.entry && !b.entry);
    });
}

int HerdHistory::slotDate(int slot) const
{
    if (slot < 1 || slot > static_cast<int>(recordingDates.size()))
        return 0;
    return recordingDates[static_cast<std::size_t>(slot - 1)];
}

void checkStockType(const QString &stockType)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]?$"));
    if (!pattern.match(stockType.trimmed()).hasMatch())
        throw vb::VbError(5, QStringLiteral("checkStockType"),
                          QStringLiteral("Invalid stock type: ") + stockType);
}

namespace {

// The condition on Livestock.LSIDType for a stock type, with its parameter.
QString typeCondition(const QString &stockType, dao::Params &params)
{
    checkStockType(stockType);
    const QString type = stockType.trimmed();
    if (type.size() == 1) {
        params.push_back(type);
        return QStringLiteral("substr(Livestock.LSIDType, 1, 1) = ?");
    }
    params.push_back(type);
    return QStringLiteral("Livestock.LSIDType = ?");
}

int day(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return 0;
    return static_cast<int>(std::floor(value.toDate().serial));
}

double number(const vb::Variant &value)
{
    return (value.isNull() || value.isEmpty()) ? 0.0 : value.toDouble();
}

bool flag(const vb::Variant &value)
{
    return number(value) != 0;
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

constexpr int kAbsentDay = 22282; // 01/01/1961: a planned usage without a date

} // namespace

std::vector<int> loadRecordingDates(dao::Database &db, const QString &stockType)
{
    dao::Params params;
    const QString condition = typeCondition(stockType, params);
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT DISTINCT MilkAn.MADate FROM MilkAn INNER JOIN Livestock "
                       "ON MilkAn.MALSID = Livestock.LSIDNo WHERE ")
            + condition + QStringLiteral(" ORDER BY MilkAn.MADate DESC"),
        dao::RecordsetType::Snapshot, params);
    std::vector<int> dates;
    for (; !rs.eof(); rs.moveNext()) {
        const int d = day(rs.value(0));
        if (d > 0 && (dates.empty() || dates.back() != d))
            dates.push_back(d);
    }
    return dates;
}

HerdHistory loadHerdHistory(dao::Database &db, const QString &stockType, const QString &animalQuery)
{
    HerdHistory herd;
    herd.recordingDates = loadRecordingDates(db, stockType);

    QHash<std::int32_t, std::size_t> index;
    {
        dao::Params params;
        QString sql;
        if (animalQuery.trimmed().isEmpty()) {
            sql = QStringLiteral("SELECT LSIDNo, LSIDType, LSDOB FROM Livestock WHERE ")
                + typeCondition(stockType, params) + QStringLiteral(" ORDER BY LSIDNo");
        } else {
            if (!db.queryDefExists(animalQuery))
                throw vb::VbError(3078, QStringLiteral("loadHerdHistory"),
                                  QStringLiteral("The query '%1' does not exist.").arg(animalQuery));
            sql = QStringLiteral("SELECT Livestock.LSIDNo, Livestock.LSIDType, Livestock.LSDOB FROM Livestock "
                                 "WHERE Livestock.LSIDNo IN (SELECT LSIDNo FROM %1) ORDER BY Livestock.LSIDNo")
                      .arg(quotedName(animalQuery));
        }
        dao::Recordset rs = db.openRecordset(sql, dao::RecordsetType::Snapshot, params);
        for (; !rs.eof(); rs.moveNext()) {
            AnimalHistory animal;
            animal.id = rs.value(0).toLong();
            animal.stockType = rs.value(1).toString();
            animal.dob = day(rs.value(2));
            index.insert(animal.id, herd.animals.size());
            herd.animals.push_back(std::move(animal));
        }
    }
    auto animalOf = [&](const vb::Variant &id) -> AnimalHistory * {
        const auto it = index.constFind(id.toLong());
        return it == index.constEnd() ? nullptr : &herd.animals[*it];
    };

    {
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT Usage.UseLSID, Usage.UseDate, Deadstock.DSFixed, Usage.UseDSIDType, "
                           "Usage.UseQuarterFL, Usage.UseQuarterFR, Usage.UseQuarterBL, Usage.UseQuarterBR, "
                           "Usage.UseDSLoc, Usage.UseAddInfo1, Usage.UseSubType "
                           "FROM Usage LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo "
                           "WHERE Usage.UseLSID > 0 AND (Deadstock.DSFixed IN ('B', 'D', 'Z', 'P') "
                           "OR Usage.UseDSIDType = 'ZI')"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext()) {
            AnimalHistory *animal = animalOf(rs.value(0));
            const int date = day(rs.value(1));
            if (animal == nullptr || date <= 0 || date == kAbsentDay)
                continue;
            const QString fixed = rs.value(2).isNull() ? QString() : rs.value(2).toString().toUpper();
            if (rs.value(3).toString().compare(QLatin1String("ZI"), Qt::CaseInsensitive) == 0) {
                animal->services.push_back(date);
            } else if (fixed == QLatin1String("B")) {
                animal->calvings.push_back(date);
            } else if (fixed == QLatin1String("D")) {
                animal->dryOffs.push_back(date);
            } else if (fixed == QLatin1String("Z")) {
                MastitisEvent event;
                event.date = date;
                event.fl = flag(rs.value(4));
                event.fr = flag(rs.value(5));
                event.bl = flag(rs.value(6));
                event.br = flag(rs.value(7));
                event.severity = static_cast<int>(number(rs.value(8)));
                event.subClinical = flag(rs.value(9));
                animal->mastitis.push_back(event);
            } else if (fixed == QLatin1String("P")) {
                animal->diagnoses.push_back({date, rs.value(10).toString() == QLatin1String("+")});
            }
        }
    }
    {
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, MASCC FROM MilkAn"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext()) {
            AnimalHistory *animal = animalOf(rs.value(0));
            if (animal == nullptr)
                continue;
            MilkRecording rec;
            rec.date = day(rs.value(1));
            rec.yieldKg = number(rs.value(2)) + number(rs.value(3)) + number(rs.value(4));
            rec.fat = number(rs.value(5));
            rec.protein = number(rs.value(6));
            rec.cellCount = static_cast<int>(std::lround(number(rs.value(7))));
            animal->recordings.push_back(rec);
        }
    }
    {
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT MoveLSID, MoveDate, MoveIDType, MoveSubType FROM Movements"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext()) {
            AnimalHistory *animal = animalOf(rs.value(0));
            if (animal == nullptr)
                continue;
            const QString type = rs.value(2).isNull() ? QString() : rs.value(2).toString().toUpper();
            const QString sub = rs.value(3).isNull() ? QString() : rs.value(3).toString().toUpper();
            const QChar first = type.isEmpty() ? QChar() : type.at(0);
            if (first == QLatin1Char('B') || first == QLatin1Char('P'))
                animal->movements.push_back({day(rs.value(1)), true, false});
            else if (first == QLatin1Char('X') || first == QLatin1Char('Y') || first == QLatin1Char('Z'))
                animal->movements.push_back({day(rs.value(1)), false,
                                             first == QLatin1Char('Z') || sub == QLatin1String("Z")});
        }
    }
    for (AnimalHistory &animal : herd.animals)
        animal.sortAll();
    return herd;
}

} // namespace veyanimals
