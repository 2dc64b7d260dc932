#pragma once

// What the benchmarks of the main window's Load share: a program folder of their own holding the
// data template, fresh program-wide objects and scripted file dialogs and messages.

#include "BenchSupport.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QTemporaryDir>
#include <memory>

namespace bench {

struct WindowSetting {
    QTemporaryDir programFolder;
    QTemporaryDir inputs;
    vey::ScopedProgramObjects programs;
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();

    WindowSetting()
    {
        QFile::copy(templateFile(), programFolder.filePath(QLatin1String(dao::kDataTemplateFileName)));
        qputenv("JVR_PROGRAM_FOLDER", programFolder.path().toUtf8());
        programs->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::setFileDialogService(dialogs);
        vey::setMessageService(messages);
    }
};

} // namespace bench
