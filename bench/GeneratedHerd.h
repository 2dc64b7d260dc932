#pragma once

// The herd every benchmark runs on: a generated 1,000-cow herd with ten years of history ending on
// 31/03/2024, written from the built data template and opened as the program's dataset.

#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace bench {

struct GeneratedHerd {
    QTemporaryDir dir;
    vey::ScopedProgramObjects programs;
    vb::Date end = vb::fromQDate(QDate(2024, 3, 31));
    QString path = dir.filePath(QStringLiteral("Herd1000.QDF"));

    GeneratedHerd()
    {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString templ = QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 1000;
        settings.years = 10;
        settings.seed = 11;
        settings.endDate = end;
        veyanimals::writeSimulatedDataset(templ, path, settings);
        programs->g->DBDll = dao::Database::open(path);
        programs->g->g_strPCID = QStringLiteral("BENCH");
        programs->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
    }
    dao::Database &db() { return *programs->g->DBDll; }
};

// Made once per benchmark program, on first use.
inline GeneratedHerd &herd()
{
    static GeneratedHerd generated;
    return generated;
}

} // namespace bench
