#pragma once

// The settings of a herd herdsim generates, and the extract and the events file it writes for one
// generated in a scratch copy of the data template, as the tests of a generated herd take them. Header alone: only
// the test programs that link herdsim include it.

#include "dao/Database.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"

#include <QByteArray>
#include <QDate>
#include <cstdint>

namespace testsupport {

struct GeneratedHerdFiles {
    QByteArray extract, events;
    veyanimals::HerdSimulationSummary summary;
};

// A herd of the cows given, generated over the years up to the last day with the seed.
inline veyanimals::HerdSimulationSettings herdSimulation(int cows, int years, std::uint32_t seed, const QDate &lastDay)
{
    veyanimals::HerdSimulationSettings settings;
    settings.cows = cows;
    settings.years = years;
    settings.seed = seed;
    settings.endDate = vb::fromQDate(lastDay);
    return settings;
}

// The files of that herd.
inline GeneratedHerdFiles generatedHerdFiles(int cows, int years, std::uint32_t seed, const QDate &lastDay)
{
    ScratchDir dir;
    auto db = dao::Database::open(copyDataTemplate(dir));
    GeneratedHerdFiles files;
    files.summary = veyanimals::simulateHerd(*db, herdSimulation(cows, years, seed, lastDay));
    files.extract = veyanimals::simulatedJvrExtractText(*db);
    files.events = veyanimals::simulatedEventsCsvText(*db);
    db->close();
    return files;
}

} // namespace testsupport
