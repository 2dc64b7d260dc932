#pragma once

#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh set of program-wide objects and a scripted message service for each test.
class ScriptedProgramTest : public ::testing::Test {
protected:
    ScriptedProgramTest()
    {
        program->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::setMessageService(messages);
    }
    ~ScriptedProgramTest() override { vey::setMessageService(std::make_shared<vey::ScriptedMessageService>()); }

    vey::ScopedProgramObjects program;
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
};
