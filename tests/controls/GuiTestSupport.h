#pragma once

#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "controls/ControlSupport.h"
#include "vb/VbError.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Expects the call to raise a runtime error with this number, source and (when given) description.
inline void expectVbError(const std::function<void()> &call, long number, const QString &source,
                          const QString &description = QString())
{
    try {
        call();
        ADD_FAILURE() << "no error raised for " << source.toStdString();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        if (!description.isEmpty()) {
            EXPECT_EQ(e.description(), description);
        }
    }
}

// True when the focus has gone to the widget once the queued keystrokes have arrived.
inline bool focusMovedTo(const QWidget *widget)
{
    QTest::qWait(20);
    return QApplication::focusWidget() == widget;
}

// A QApplication for widget tests, made once; program objects and a scripted message service per
// test; beeps counted.
class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "tests_controls";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        m_program = std::make_unique<vey::ScopedProgramObjects>();
        vey::program().g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::program().g->colHighlightBackColour = 0x80FFFF;
        messages = std::make_shared<vey::ScriptedMessageService>();
        vey::setMessageService(messages);
        beeps = 0;
        controls::setBeepHook([this] { ++beeps; });
    }

    void TearDown() override
    {
        controls::setBeepHook({});
        m_program.reset();
    }

    std::shared_ptr<vey::ScriptedMessageService> messages;
    int beeps = 0;

private:
    std::unique_ptr<vey::ScopedProgramObjects> m_program;
};
