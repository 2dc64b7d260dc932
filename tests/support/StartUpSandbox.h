#pragma once

#include "support/TestSupport.h"

#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Sets one environment variable for a test's lifetime and puts the former state back after.
class EnvGuard {
public:
    EnvGuard(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        set(value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;
    void set(const QString &value) { qputenv(m_name, QFile::encodeName(value)); }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Points the settings store at a scratch folder for one test.
class SettingsSandbox {
public:
    SettingsSandbox()
        : m_user("JVR_SETTINGS_DIR", m_scratch.path(QStringLiteral("user"))),
          m_machine("JVR_MACHINE_SETTINGS_DIR", m_scratch.path(QStringLiteral("machine")))
    {
    }

    // Folders that cannot be made, even by root: their parent is a plain file.
    void denyMachineScope() { m_machine.set(blocked(QStringLiteral("machine"))); }
    void denyUserScope() { m_user.set(blocked(QStringLiteral("user"))); }

private:
    QString blocked(const QString &name)
    {
        m_scratch.write(QStringLiteral("blocker"), "not a folder");
        return m_scratch.path(QStringLiteral("blocker/") + name);
    }

    testsupport::ScratchDir m_scratch;
    EnvGuard m_user, m_machine;
};

// A fresh set of program-wide objects with the program's name and version, a scratch program
// folder, a scratch settings store and scripted message boxes.
class ProgramSandbox {
public:
    ProgramSandbox() : m_folder("JVR_PROGRAM_FOLDER", m_programFolder.path())
    {
        objects->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        objects->g->g_strProgVerNo = QStringLiteral("1.1.003");
        vey::setMessageService(messages);
    }
    ~ProgramSandbox() { vey::setMessageService(std::make_shared<vey::ScriptedMessageService>()); }

    vey::Declarations &g() { return *objects->g; }
    QString programFolder(const QString &relative = {}) const { return m_programFolder.path(relative); }
    const testsupport::ScratchDir &folder() const { return m_programFolder; }

    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
    vey::ScopedProgramObjects objects;
    SettingsSandbox settings;

private:
    testsupport::ScratchDir m_programFolder;
    EnvGuard m_folder;
};
