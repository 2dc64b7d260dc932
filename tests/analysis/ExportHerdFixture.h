#pragma once

// A dataset made from the data template, opened as the program's dataset, with helpers that write
// a herd row by row: animals, their movements, calvings, mastitis cases and milk recordings.

#include "analysis/CalvingsByQuarter.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"
#include "veyanimals/CZarvoVetAnimalLoad.h"
#include "veyshared/Declarations.h"
#include "veyshared/MessageService.h"
#include "veyshared/ProgramObjects.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace exportfixture {

inline vb::Date date(int y, int m, int d)
{
    return vb::fromQDate(QDate(y, m, d));
}

// Built-in stock items of the template: the calving and the mastitis treatment.
constexpr int kCalvingItem = 1;
constexpr int kMastitisItem = 10;

class ExportHerd : public ::testing::Test {
protected:
    ExportHerd()
    {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString templ = QFileInfo(exe).dir().filePath(QLatin1String(dao::kDataTemplateFileName));
        datasetPath = dir.path(QStringLiteral("Live1.CDF"));
        EXPECT_TRUE(QFile::copy(templ, datasetPath));
        QFile::setPermissions(datasetPath, QFile::ReadOwner | QFile::WriteOwner);
        program->g->DBDll = dao::Database::open(datasetPath);
        program->g->g_strPCID = QStringLiteral("PC1");
        program->g->g_strProgName = QStringLiteral("JVR to PLQ Converter");
        vey::setMessageService(messages);
    }
    ~ExportHerd() override
    {
        vey::setMessageService(std::make_shared<vey::ScriptedMessageService>());
    }

    dao::Database &db() { return *program->g->DBDll; }

    void animal(int id, const QString &type, vb::Date born)
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSMgtCode, LSDeleteInd, LSDOB, "
                                    "LSSex, LSBreed, LSSize) VALUES (?, ?, ?, ?, '', ?, 'F', 'HO', 1)"),
                     {id, type, QStringLiteral("UK%1").arg(id), QString::number(id), born});
        movement(id, type, born);
    }
    // A movement recording the animal's type on the date (a birth, the first time).
    void movement(int id, const QString &type, vb::Date on)
    {
        db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveLSIDType, MoveType, MoveSubType, MoveDate, "
                                    "MoveIDType, MoveDesc) VALUES (?, ?, 'M', 'A', ?, 'B', 'Born')"),
                     {id, type, on});
    }
    void usage(int id, int item, vb::Date on, bool frontLeft = false, int severity = 0)
    {
        db().execute(QStringLiteral("INSERT INTO Usage (UseDSIDType, UseDSID, UseLSIDType, UseLSID, UseType, UseSubType, "
                                    "UseDate, UseQtyPerDay, UseDays, UseDesc, UseLSSize, UseDSLoc, UseAddInfo1, UseStatus, "
                                    "UseQuarterFL, UseQuarterFR, UseQuarterBL, UseQuarterBR) "
                                    "VALUES ('ZZ', ?, 'B1', ?, 'U', '', ?, 1, 1, '', 1, ?, 0, 2, ?, 0, 0, 0)"),
                     {item, id, on, severity, frontLeft ? -1 : 0});
    }
    void calving(int id, vb::Date on) { usage(id, kCalvingItem, on); }
    void mastitis(int id, vb::Date on) { usage(id, kMastitisItem, on, true, 1); }
    // A recording of 20 kg, so that the herd's average count is the plain mean of the counts.
    void recording(int id, vb::Date on, int count)
    {
        db().execute(QStringLiteral("INSERT INTO MilkAn (MALSID, MADate, MAQty1, MAQty2, MAQty3, MAFat, MAProtein, "
                                    "MALactose, MASCC, MASampleID, MABScan) VALUES (?, ?, 10, 10, 0, 4.1, 3.3, 4.6, ?, '', 0)"),
                     {id, on, count});
    }

    testsupport::ScratchDir dir;
    QString datasetPath;
    vey::ScopedProgramObjects program;
    std::shared_ptr<vey::ScriptedMessageService> messages = std::make_shared<vey::ScriptedMessageService>();
};

} // namespace exportfixture
