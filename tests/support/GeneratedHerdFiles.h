#pragma once

// The extract and the events file herdsim writes for a herd it generates in a scratch copy of the
// data template, as the tests that read a generated herd's files take them. Header alone: only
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

// The files of a herd of the cows given, generated over the years up to the last day with the seed.
inline GeneratedHerdFiles generatedHerdFiles(int cows, int years, std::uint32_t seed, const QDate &lastDay)
{
    ScratchDir dir;
    auto db = dao::Database::open(copyDataTemplate(dir));
    veyanimals::HerdSimulationSettings settings;
    settings.cows = cows;
    settings.years = years;
    settings.seed = seed;
    settings.endDate = vb::fromQDate(lastDay);
    GeneratedHerdFiles files;
    files.summary = veyanimals::simulateHerd(*db, settings);
    files.extract = veyanimals::simulatedJvrExtractText(*db);
    files.events = veyanimals::simulatedEventsCsvText(*db);
    db->close();
    return files;
}

} // namespace testsupport
