#pragma once

// A sample-herd generator: writes a dataset whose history ends on a given date, with yearly
// calvings, drying off, monthly milk recordings whose yields and cell counts follow infections
// that come and go, services of one semen item (its bull a reference animal) and pregnancy
// diagnoses, culls and deaths with their sale weighings, heifers entering (each with its passport
// entry and its stay in the herd's group), and clinical-mastitis cases by quarter and severity;
// then the farm's own records of HerdSimulatorRecords.h. The rows are those a Load of the herd's
// extract and a Merge of its events would write, as far as the files carry them. For tests,
// benchmarks and demonstrations.

#include "vb/Variant.h"

#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace veyanimals {

struct HerdSimulationSettings {
    int cows = 100;
    int years = 5;
    std::uint32_t seed = 1;
    vb::Date endDate;
};

struct HerdSimulationSummary {
    int animals = 0;
    int recordings = 0;
    int calvings = 0;
    int mastitisEvents = 0;
};

// Writes the simulated herd into an open dataset made from the data template (its Livestock,
// Movements with their invoices, Usage and MilkAn tables, the customer not recorded, and
// CONTROL.CFNextStockID and CFNextInv), in one transaction.
HerdSimulationSummary simulateHerd(dao::Database &db, const HerdSimulationSettings &settings);

// Copies the data template to path (replacing it) and fills it; raises on failure.
HerdSimulationSummary writeSimulatedDataset(const QString &templatePath, const QString &path,
                                            const HerdSimulationSettings &settings);

} // namespace veyanimals
