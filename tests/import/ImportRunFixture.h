/*
 * Gives an import test a dataset of its own and a run whose replaceable stages only leave their
 * names. SetUp opens the dataset, fills the program-wide settings and makes the recording stages
 * the default. A test then writes its input with extract or fixtureExtract, hands the path to an
 * importer, calls run, and reads the outcome from seen, messages and the dataset. The settings and
 * default stages live outside the fixture, so TearDown has to put the stages back.
 */
#pragma once

// An open copy of the data template as the program's dataset, scripted messages, and a recorder
// of the stages an import run reaches.
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "import/ImportRunData.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace importtest {

class ImportRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString file = testsupport::copyDataTemplate(dir, QStringLiteral("Live.CDF"));
        g().DBDll = dao::Database::open(file);
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        g().g_dtmToday = vb::fromQDate(QDate(2024, 6, 1));
        g().g_lngHomeNAID = 77;
        vey::setMessageService(messages);
        recordStages();
    }
    // The recording stages hold a pointer to this fixture. The program's own are put back first,
    // as a later run would otherwise write to a list that is gone.
    void TearDown() override
    {
        import::setDefaultImportStages(import::programImportStages());
        // Closed before the members, and with them the folder that holds the file, are destroyed.
        g().DBDll->close();
    }
    static vey::Declarations &g() { return *vey::program().g; }
    static dao::Database &db() { return *vey::program().g->DBDll; }

    // Every stage a run may reach records its name and passes; a test replaces the ones it needs.
    void recordStages()
    {
        import::ImportStages stages;
        for (const char *name : {"CommitSequence", "CreateFeedRecords", "EndOfRunReport", "SetETagParameters",
                                 "ValidUsageImportFile", "ValidICBFFile", "ValidGenericFile", "ImportEventsCSVData",
                                 "ImportICBFData", "ImportGenericData", "ImportQuarnelData"})
            stages.insert(QLatin1String(name), [this, name](import::CImportFile &, import::ImportRunData &) {
                seen << QLatin1String(name);
                return true;
            });
        import::setDefaultImportStages(stages);
    }
    // The file name is the same on each call, so a test should not count on two extracts at once.
    QString extract(const QByteArray &text)
    {
        return dir.write(QStringLiteral("JVR0001.DAT"), text);
    }
    QString fixtureExtract()
    {
        QFile file(testsupport::dataPath(QStringLiteral("jvr/small.DAT")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return extract(file.readAll());
    }
    bool run(import::CImportFile &importer, bool parameterOne = false)
    {
        bool quit = false;
        QString error = QStringLiteral("EMPTY");
        return importer.ImportFileData(parameterOne, quit, nullptr, 1, error, false);
    }

    vey::ScopedProgramObjects programs;
    testsupport::ScratchDir dir;
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
    QStringList seen;
};

} // namespace importtest
