// The Merge run with its own settings (enterprise "B") on a generated herd loaded from its
// dataset: calvings with new calves, and every kind of event the events file carries, with a line
// of each kind the Merge must leave out.
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "import/CImportFile.h"
#include "import/ImportModes.h"
#include "support/ProgramFolderFixture.h"
#include "support/QueryRows.h"
#include "vb/Conversions.h"
#include "vb/Format.h"
#include "veyshared/LogViewerService.h"
#include "veyshared/PublicFunctions.h"
#include "workflow/LoadRun.h"
#include "workflow/MergeRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class MergeOfEventsTest : public ProgramFolderFixture {
protected:
    void SetUp() override
    {
        ProgramFolderFixture::SetUp();
        vey::setLogViewerService(viewer);
        import::CImportFile importer;
        importer.Init(import::kModeJVR);
        importer.setImportFile(herdDataset(QStringLiteral("Herd.QDF")));
        workflow::LoadRun load(importer, {});
        ASSERT_TRUE(load.process(import::kModeFamilyDataset)) << messages->prompts().join('\n').toStdString();
        messages->clear();
        pickCow();
    }
    void TearDown() override
    {
        vey::setLogViewerService(std::make_shared<vey::RecordingLogViewer>());
        ProgramFolderFixture::TearDown();
    }

    static dao::Database &db() { return *g().DBDll; }

    // The cow still in the herd whose last calving lies furthest back; she calves again 300 days on.
    void pickCow()
    {
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT LSIDNo, LSMgtCode, (SELECT Max(UseDate) FROM Usage WHERE UseLSID = LSIDNo "
                           "AND UseDSID = 1) AS calved FROM Livestock WHERE LSMgtCode <> '' AND NOT EXISTS (SELECT 1 "
                           "FROM Movements WHERE MoveLSID = LSIDNo AND substr(MoveIDType, 1, 1) IN ('X', 'Z')) "
                           "AND calved IS NOT NULL ORDER BY calved, LSIDNo"),
            dao::RecordsetType::Snapshot);
        ASSERT_FALSE(rs.eof());
        cow = rs.value(0).toLong();
        line = rs.value(1).toString();
        const std::optional<vb::Date> calved = vb::dateFromText(rs.value(2).toString());
        ASSERT_TRUE(calved);
        calving = vb::Date{calved->serial + 300};
    }
    QString dayText(int before) const
    {
        return vb::formatDate(vb::Date{calving.serial - before}, QStringLiteral("dd/mm/yyyy"));
    }

    // Merges the file through the Merge run; true when the run merged it.
    bool merge(const QString &text)
    {
        const QString folder = inputs.path(QStringLiteral("events"));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/events.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        workflow::MergeRun run({});
        return run.merge({folder, {QStringLiteral("events.csv")}}) == 1;
    }

    // The lines of the rejected-lines log the Merge offered to show.
    QStringList logLines() const
    {
        if (viewer->opened().isEmpty())
            return {};
        QFile file(viewer->opened().last());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    }

    QStringList rows(const QString &sql, const dao::Params &params = {}) const
    {
        return testsupport::queryRows(db(), sql, params);
    }

    std::shared_ptr<vey::RecordingLogViewer> viewer = std::make_shared<vey::RecordingLogViewer>();
    std::int32_t cow = 0;
    QString line;
    vb::Date calving;
};

TEST_F(MergeOfEventsTest, CalvingsWithNewCalvesMergeUnderTheMergesOwnEnterprise)
{
    ASSERT_TRUE(merge(QStringLiteral("DATE,LINENO,EVENT,CALFEARTAG,CALFSEX,CALFLINENO,COMMENT\r\n"
                                     "%2,%1,CALVED,UK999001,F,501,first calf\r\n"
                                     "%3,%1,LAMBED,UK999002,F,502,\r\n")
                          .arg(line, dayText(0), dayText(-1))));
    ASSERT_FALSE(messages->shown().empty());
    const QString summary = messages->shown().front().prompt;
    EXPECT_EQ(messages->shown().front().title, QStringLiteral("Import Event Data"));
    EXPECT_TRUE(summary.contains(QStringLiteral("1 birth records and 0 Calves created"))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("1 rejected."))) << summary.toStdString();
    for (const auto &shown : messages->shown())
        EXPECT_FALSE(shown.prompt.startsWith(QStringLiteral("Error"))) << shown.prompt.toStdString();
    // The cow's birth record is written; the calf, never calved, stays out of the herd; a cattle
    // herd has no lambing.
    EXPECT_EQ(rows(QStringLiteral("SELECT UseDesc FROM Usage WHERE UseLSID = ? AND UseDSID = 1 AND UseDate = ?"),
                   {cow, calving}),
              QStringList{QStringLiteral("first calf")});
    EXPECT_TRUE(rows(QStringLiteral("SELECT LSIDNo FROM Livestock WHERE LSEarTag LIKE 'UK99900%'")).isEmpty());
    const QStringList log = logLines();
    EXPECT_EQ(log.filter(QStringLiteral("LAMBED")).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("LAMBED")).value(0).startsWith(
        QStringLiteral("Line 3: %2,%1,LAMBED,UK999002,F,502,").arg(line, dayText(-1))))
        << log.join('\n').toStdString();
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

TEST_F(MergeOfEventsTest, EachKindOfEventMergesAndItsBadLineIsLeftOut)
{
    const QString header = QStringLiteral("DATE,LINENO,EVENT,SEVERITY,SUB-CLINICAL,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,LESION,"
                                          "SCORE,RESULT,DAYS,CALFEARTAG,CALFSEX,CALFLINENO,NODAYSGRAZED,"
                                          "AVRNOCOWSGRAZED,AVRNOCOWSINMILK\r\n");
    const struct {
        const char *kind;
        const char *good, *bad; // the line after DATE and LINENO (the cow named by her line number)
        int goodDay, badDay; // days before the calving
        const char *badDate; // a date that is none; nullptr: the bad day
        const char *query; // the good line's row, by the cow, the item and the date
        const char *row;
    } cases[] = {
        {"clinical mastitis", "MASTITIS,2,0,1,0,0,0,,,,,,,,,,", "MASTITIS,3,0,0,1,0,0,,,,99999999999,,,,,,",
         6, 8, nullptr, "SELECT UseDSLoc, UseAddInfo1, UseQuarterFL FROM Usage WHERE UseDSID = 10", "2|0|1"},
        {"sub-clinical mastitis", "MASTITIS,,1,0,0,1,0,,,,,,,,,,", "MASTITIS,,1,0,0,0,1,,,,,,,,,,", 5, 0,
         "31/02/2024", "SELECT UseDSLoc, UseAddInfo1, UseQuarterBL FROM Usage WHERE UseDSID = 10", "0|1|1"},
        {"lameness", "LAME,,,,,,,Solar Ulcer,,,,,,,,,", "LAME,,,,,,,Foul,,,,,,,,,", 4, 0, "2024-02-30",
         "SELECT UseDSLoc FROM Usage WHERE UseDSID = 11", "3"},
        {"condition score", "CONDITION SCORE,,,,,,,,2.75,,,,,,,,", "CONDITION SCORE,,,,,,,,3,,,,,,,,", 3, 0,
         "not a date", "SELECT UseQtyPerDay FROM Usage WHERE UseDSID = 18", "2.75"},
        {"pregnancy diagnosis", "PD,,,,,,,,,+,60,,,,,,", "PD,,,,,,,,,maybe,,,,,,,", 2, 9, nullptr,
         "SELECT UseSubType, UseDays FROM Usage WHERE UseDSID = 15", "+|60"},
        {"calving", "CALVED,,,,,,,,,,,UK999003,M,503,,,", "CALVED,,,,,,,,,,,UK999004,F,504,,,", 0, 0,
         "32/03/2024", "SELECT UseDays FROM Usage WHERE UseDSID = 1", "1"},
    };
    const auto badDate = [this](const auto &c) { return c.badDate ? QLatin1String(c.badDate) : dayText(c.badDay); };
    QString text = header;
    for (const auto &c : cases) {
        text += dayText(c.goodDay) + QLatin1Char(',') + line + QLatin1Char(',') + QLatin1String(c.good) + QStringLiteral("\r\n");
        text += badDate(c) + QLatin1Char(',') + line + QLatin1Char(',') + QLatin1String(c.bad) + QStringLiteral("\r\n");
    }
    // Grazing figures: 30 days in April are the month; 31 are one too many.
    text += QStringLiteral("30/04/2023,,GRAZING POLICY,,,,,,,,,,,,,,30,25,28\r\n"
                           "30/04/2022,,GRAZING POLICY,,,,,,,,,,,,,,31,25,28\r\n");
    ASSERT_TRUE(merge(text));
    ASSERT_FALSE(messages->shown().empty());
    const QString summary = messages->shown().front().prompt;
    EXPECT_TRUE(summary.endsWith(QStringLiteral("7 rejected."))) << summary.toStdString();

    // Each bad line is logged once with its line in the file (the header is line 1, each kind's
    // good line comes before its bad one) and the reason it was left out.
    const QStringList log = logLines();
    int fileLine = 1;
    for (const auto &c : cases) {
        EXPECT_EQ(rows(QLatin1String(c.query) + QStringLiteral(" AND UseLSID = ? AND UseDate = ?"),
                       {cow, vb::Date{calving.serial - c.goodDay}}),
                  QStringList{QLatin1String(c.row)})
            << c.kind;
        fileLine += 2;
        const QString badStart =
            QStringLiteral("Line %1: ").arg(fileLine) + badDate(c) + QLatin1Char(',') + line + QLatin1Char(',') + QLatin1String(c.bad);
        const QStringList entries = log.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(badStart) +
                                                                  QStringLiteral(",* - \\S")));
        EXPECT_EQ(entries.size(), 1) << c.kind << "\n" << log.join('\n').toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT SchDesc FROM Schedule WHERE SchSysType = 'GRPOL' AND SchDate = ?"),
                   {vb::fromQDate(QDate(2023, 4, 30))}),
              QStringList{QStringLiteral("B1 Grazing: 25 Cows Grazed 30 Days, 28 Cows In Milk")});
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Line 15: 30/04/2022,.* - more days grazed than the month has$"))).size(),
              1)
        << log.join('\n').toStdString();
}

// A spreadsheet quotes a cell that holds a comma: the lesion so written is one cell, and the
// quarters after it stay in their columns. Twin calvings are one, and the note says no calf is
// stored, as none is.
TEST_F(MergeOfEventsTest, QuotedLesionAndTwinCalvingsMergeAsWritten)
{
    ASSERT_TRUE(merge(QStringLiteral("DATE,LINENO,EVENT,LESION,FRLEFT,FRRIGHT,BKLEFT,BKRIGHT,CALFEARTAG,CALFSEX\r\n"
                                     "%2,%1,LAME,\"Digital Dermatitis, left hind\",0,0,1,0,,\r\n"
                                     "%3,%1,LAME,\"Foul\",0,0,0,1,,\r\n"
                                     "%4,%1,CALVED,,,,,,UK999011,F\r\n"
                                     "%4,%1,CALVED,,,,,,UK999012,M\r\n")
                          .arg(line, dayText(4), dayText(3), dayText(0))));
    const QString lame = QStringLiteral("SELECT UseDSLoc, UseQuarterFL, UseQuarterFR, UseQuarterBL, UseQuarterBR, UseDesc "
                                        "FROM Usage WHERE UseDSID = 11 AND UseLSID = ? AND UseDate = ?");
    EXPECT_EQ(rows(lame, {cow, vb::Date{calving.serial - 4}}),
              QStringList{QStringLiteral("0|0|0|1|0|Digital Dermatitis, left hind:")});
    EXPECT_EQ(rows(lame, {cow, vb::Date{calving.serial - 3}}), QStringList{QStringLiteral("2|0|0|0|1|")});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Usage WHERE UseLSID = ? AND UseDSID = 1 AND UseDate = ?"),
                   {cow, calving}),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(rows(QStringLiteral("SELECT LSIDNo FROM Livestock WHERE LSEarTag LIKE 'UK99901%'")).isEmpty());
    const QStringList log = logLines();
    EXPECT_TRUE(log.filter(QStringLiteral("Rejected")).isEmpty()) << log.join('\n').toStdString();
    const QStringList twins = log.filter(QStringLiteral(" amalgamated into "));
    ASSERT_EQ(twins.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(twins[0].endsWith(QStringLiteral("(twins: one calving; no calf is stored)"))) << twins[0].toStdString();
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

} // namespace
