#pragma once

// Hand-made herds for the indices engine: animals whose field texts are built cell by cell, and
// sources that hand them over together with recording dates, contributions and parameters.

#include "analysis/HerdIndicesSources.h"

#include <QDate>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <utility>

namespace herdfixture {

inline std::int32_t day(int y, int m, int d)
{
    return static_cast<std::int32_t>(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

inline vb::Date date(int y, int m, int d)
{
    return vb::Date{static_cast<double>(day(y, m, d))};
}

// Field names and cell widths of the per-animal data; the codes are left-aligned, numbers right.
struct FieldLayout {
    const char *name;
    int width;
    bool code;
};
inline const std::vector<FieldLayout> &fieldLayouts()
{
    static const std::vector<FieldLayout> layouts = {
        {"RecordingDate", 10, false}, {"LactationNo", 2, false},     {"CurrentYield", 10, false},
        {"CurrentCellCount", 10, false}, {"CurrentINF", 10, true},   {"CurrentLIMI", 10, true},
        {"ThirtyDay", 10, true},      {"CurrentDP", 10, true},       {"CowInMilkAtRec", 1, false},
        {"SCCOver200", 1, false},     {"Calved", 1, false},          {"CurrentFat", 10, false},
        {"CurrentProtein", 10, false}, {"CMCowMild", 4, false},      {"CMCowModerate", 4, false},
        {"CMCowSevere", 4, false},    {"CMCowToxic", 4, false},      {"CMCowFatal", 4, false},
        {"CMCowUnknown", 4, false},   {"LastComplete305LactNo", 2, false}, {"LastComplete305Yield", 10, false},
        {"FirstServeDate", 10, false}, {"LastServeDate", 10, false}, {"NoServes", 4, false},
        {"CalvedDate", 10, false},    {"DueDate", 10, false},        {"PregnancyDate", 10, false},
        {"PDDate", 10, false},        {"PDResult", 1, false},        {"DiM", 4, true},
        {"CowInHerd", 1, false},      {"CowInHerdAtRec", 1, false},  {"CowInMilk", 1, false},
        {"YieldToDate", 10, false},   {"ThisSCCThresh", 10, false},  {"PrevCellCount", 10, false},
        {"PrevSCCThresh", 10, false}, {"LastFullLactDiM", 4, false}, {"CI", 5, false}};
    return layouts;
}

// One animal: every numeric cell 0 and every code cell blank unless set; the lactation number
// defaults to 2 and the cell count to 99999 (no count) so that an unset animal adds only zeros.
class Animal {
public:
    explicit Animal(std::int32_t key) : m_key(key) {}
    Animal &set(const QString &field, int slot, const QString &value)
    {
        m_cells[{field, slot}] = value;
        return *this;
    }
    Animal &set(const QString &field, int slot, double value)
    {
        return set(field, slot, QString::number(value, 'f', value == std::floor(value) ? 0 : 3));
    }
    // The same value at every slot from 0 to the last.
    Animal &setAll(const QString &field, int lastSlot, double value)
    {
        for (int s = 0; s <= lastSlot; ++s)
            set(field, s, value);
        return *this;
    }

    analysis::AnimalFieldArray build(int lastSlot) const
    {
        analysis::AnimalFieldArray array;
        array.key = m_key;
        for (const FieldLayout &layout : fieldLayouts()) {
            QString text;
            for (int s = 0; s <= lastSlot; ++s) {
                const auto found = m_cells.find({QString::fromLatin1(layout.name), s});
                QString value = found != m_cells.end() ? found->second : defaultValue(layout);
                text += layout.code ? value.leftJustified(layout.width, QLatin1Char(' '), true)
                                  : value.rightJustified(layout.width, QLatin1Char(' '), true);
            }
            array.fields << text;
        }
        return array;
    }

private:
    static QString defaultValue(const FieldLayout &layout)
    {
        if (layout.code)
            return {};
        if (QLatin1String(layout.name) == QLatin1String("LactationNo"))
            return QStringLiteral("2");
        if (QLatin1String(layout.name) == QLatin1String("CurrentCellCount"))
            return QStringLiteral("99999");
        return QStringLiteral("0");
    }

    std::int32_t m_key;
    std::map<std::pair<QString, int>, QString> m_cells;
};

// Sources fed by the test. The animals are built with as many cells as the engine asks for.
class Sources : public analysis::HerdIndicesSources {
public:
    std::vector<std::int32_t> dates;
    std::vector<Animal> animals;
    analysis::VariantTable contribution{6, 9};
    std::map<QString, vb::Variant> parameters;
    double dryFactor = 1.0 / 12 / 365 * 12;
    double lactationFactor = 1.0 / 12 / 365 * 12;
    std::optional<std::int32_t> reportedRecSlots; // the report moves the slot when set
    analysis::LwrsIndicesRequest lastRequest;
    int lwrsCalls = 0;

    vb::Variant parameterField(const QString &name, const vb::Variant &defaultValue) override
    {
        const auto found = parameters.find(name);
        return found != parameters.end() ? found->second : defaultValue;
    }
    std::vector<std::int32_t> recordingDates(const QString &) override { return dates; }
    analysis::AnimalRecordingData lwrsIndices(const analysis::LwrsIndicesRequest &request, std::int32_t &recSlots,
                                              std::int32_t &, const analysis::ProgressStep &) override
    {
        ++lwrsCalls;
        lastRequest = request;
        if (reportedRecSlots)
            recSlots = *reportedRecSlots;
        analysis::AnimalRecordingData data;
        const auto &layouts = fieldLayouts();
        for (int i = 0; i < static_cast<int>(layouts.size()); ++i)
            data.fieldPositions.insert(QString::fromLatin1(layouts[static_cast<std::size_t>(i)].name), i);
        for (const Animal &animal : animals)
            data.animals.push_back(animal.build(request.slotsWanted + 1));
        return data;
    }
    analysis::VariantTable mastitisContribution(const analysis::ContributionRequest &) override
    {
        return contribution;
    }
    double oneInTwelveDryFactor() override { return dryFactor; }
    double oneInTwelveLactationFactor() override { return lactationFactor; }
    bool isValueInRange(const QString &range, const vb::Variant &value) override
    {
        const QString r = QString(range).remove(QLatin1Char(' '));
        const double v = value.toDouble();
        if (r.startsWith(QLatin1String(">=")))
            return v >= r.mid(2).toDouble();
        if (r.startsWith(QLatin1Char('>')))
            return v > r.mid(1).toDouble();
        return v == r.mid(1).toDouble();
    }
};

// One call of the engine with its outputs.
struct Call {
    QString stockType = QStringLiteral("B1");
    vb::Date endDate = date(2021, 3, 31);
    vb::Date startDate;
    std::int16_t periods = 6;
    QString range;
    vb::Currency yieldLossPrice;
    analysis::VariantTable results, herdIndices, mastitisCosts, herdRates, monthTable;
    double lactRatio = 0, dryRatio = 0;
    std::int32_t startSlot = -7;
    int progressSteps = 0;
};

} // namespace herdfixture

namespace vb {
// Readable failures: the type code and the value.
inline void PrintTo(const Variant &value, std::ostream *os)
{
    *os << "Variant(type " << static_cast<int>(value.type()) << ", "
        << (value.isNull() ? std::string("Null") : value.toString().toStdString()) << ")";
}
} // namespace vb
