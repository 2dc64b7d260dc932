#pragma once

// A program folder of its own (data template, Spool), scripted messages and file dialogs, a fixed
// clock and fresh program-wide objects for each test of the program's runs, with or without its
// window.

#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "herdsim/HerdSimulator.h"
#include "veyshared/Clock.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileDialogService.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"
#include "datasets/DatasetOverview.h"
#include "datasets/LoadDataSet.h"
#include "datasets/SpoolFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

class ProgramFolderFixture : public ::testing::Test {
protected:
    static QString builtTemplate()
    {
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
               QString::fromLatin1(dao::kDataTemplateFileName);
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(builtTemplate())) << builtTemplate().toStdString();
        qputenv("JVR_PROGRAM_FOLDER", programFolder.path().toUtf8());
        QFile::copy(builtTemplate(), programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName)));
        vey::setMessageService(messages);
        vey::setFileDialogService(dialogs);
        vey::setClock(clock);
        g().g_strProgName = QStringLiteral("JVR to PLQ Converter");
        g().g_dtmToday = vb::fromQDate(clock->today());
    }

    void TearDown() override
    {
        datasets::CloseProgramDataSet();
        vey::setClock(std::make_shared<vey::SystemClock>());
        vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
        vey::setFileDialogService(std::make_shared<vey::ScriptedFileDialogService>());
        qunsetenv("JVR_PROGRAM_FOLDER");
    }

    static vey::Declarations &g() { return *vey::program().g; }

    // The files in Spool and in this account's own folder there, where its Load works.
    QStringList spoolFiles() const
    {
        return QDir(programFolder.path(QStringLiteral("Spool"))).entryList(QDir::Files) +
               QDir(ownSpool()).entryList(QDir::Files);
    }
    // This account's own folder in Spool.
    static QString ownSpool() { return datasets::AccountSpoolFolder(); }

    // A copy of the data template with SQL applied to it.
    QString datasetFile(const QString &name, const QString &sql = {}) const
    {
        const QString path = inputs.path(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(builtTemplate(), path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        if (!sql.isEmpty()) {
            auto db = dao::Database::open(path);
            db->execute(sql);
            db->close();
        }
        return path;
    }

    // A simulated herd whose home farm has a name with an ampersand.
    QString herdDataset(const QString &name) const
    {
        const QString path = inputs.path(name);
        veyanimals::HerdSimulationSettings settings;
        settings.cows = 30;
        settings.years = 2;
        settings.endDate = vb::fromQDate(QDate(2024, 3, 31));
        veyanimals::writeSimulatedDataset(builtTemplate(), path, settings);
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("UPDATE Customers SET NABusName = 'Smith & Sons', NAMAFFHold = '12/345/6789', "
                                   "NAName = 'John Smith', NAAdd1 = 'Hill Farm' WHERE NARecType = '^'"));
        db->close();
        return path;
    }

    vey::ScopedProgramObjects programObjects;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
    std::shared_ptr<vey::ScriptedFileDialogService> dialogs = std::make_shared<vey::ScriptedFileDialogService>();
    std::shared_ptr<vey::FixedClock> clock =
        std::make_shared<vey::FixedClock>(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
};
