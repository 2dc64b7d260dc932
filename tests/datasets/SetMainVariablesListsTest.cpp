// The settings step of a dataset open reloads the shared library's lists and drops old caches.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "datasets/ProgramSettings.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Plants stale values in the program-wide declarations, runs the settings step against a scratch
// copy of the data template, then checks that the stale values are gone and the lists hold entries
// the test never added.
TEST(SetMainVariablesListsTest, ListsAreReloadedAndCachesDropped)
{
    vey::ScopedProgramObjects objects;
    testsupport::ScratchDir dir;
    const QString live = dir.path(QStringLiteral("Live.CDF"));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
                                QString::fromLatin1(dao::kDataTemplateFileName),
                            live));
    // QFile::copy carries the source's permissions over, so a read-only template would give a
    // read-only copy.
    QFile::setPermissions(live, QFile::permissions(live) | QFileDevice::WriteOwner);
    vey::Declarations &g = *vey::program().g;
    g.DBDll = dao::Database::open(live);
    g.g_dtmToday = vb::DateSerial(2024, 6, 1);
    g.g_dicDueToCalve = std::make_shared<vb::Dictionary<>>();
    g.g_dicFertDefDays.add(QStringLiteral("Old"), 1);
    // This second reference keeps the old dictionary alive, so a new one cannot reuse its address
    // and upset the pointer comparison below.
    const auto oldWeights = std::make_shared<vb::Dictionary<>>();
    g.g_dicBovineWeights = oldWeights;

    datasets::SetMainVariables();

    EXPECT_FALSE(g.g_dicDueToCalve);
    EXPECT_FALSE(g.g_dicFertDefDays.exists(QStringLiteral("Old")));
    EXPECT_TRUE(g.g_dicFertDefDays.exists(QStringLiteral("GestPeriodB")));
    ASSERT_NE(g.g_dicBirthWeights.find(QStringLiteral("B")), nullptr);
    EXPECT_NE(g.g_dicBovineWeights, oldWeights);
    // Locals are destroyed in reverse order, so dir goes before objects; closing here releases the
    // file first.
    g.DBDll->close();
}

} // namespace
