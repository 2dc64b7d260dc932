#pragma once

#include "support/TestSupport.h"

#include "import/FeedRecordsImport.h"
#include "import/ImportReportStep.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <gtest/gtest.h>
#include <memory>

// The end of an import run in a scratch program folder: dataset "Live1", now 05/03/2024 14:07,
// logs recorded rather than shown, messages scripted, no group-feed writer or summary installed.
class ImportLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("JVR_PROGRAM_FOLDER", program.path().toUtf8());
        vey::setClock(std::make_shared<vey::FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 33))));
        vey::setLogViewerService(viewer);
        vey::setMessageService(messages);
        // Both names turn up in the logs: the data set's in headings and file names, the program's
        // in the lines on animals that were not found.
        programObjects->g->g_strCurrentDataSetName = QStringLiteral("Live1");
        programObjects->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
    }
    void TearDown() override
    {
        qunsetenv("JVR_PROGRAM_FOLDER");
        vey::setClock(std::make_shared<vey::SystemClock>());
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
        import::setAddGroupFeed({});
        import::setImportSummary({});
    }

    testsupport::ScratchDir program;
    vey::ScopedProgramObjects programObjects;
    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
};
