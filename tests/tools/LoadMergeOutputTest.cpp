// The program's main road on generated herds: a Load of the herd's milk-recording extract, a
// Merge of its mastitis events and the Output must give the Output of the herd's own dataset,
// byte for byte.
#include "DriveProcess.h"
#include "dao/DataTemplate.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "herdsim/HerdSimulator.h"
#include "herdsim/HerdSimulatorJvr.h"
#include "support/TestSupport.h"
#include "vb/DateFunctions.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using drivetest::binFolder;

// Each row of the query on the dataset as one line, its columns joined by "|", sorted.
QStringList rowsOf(const QString &path, const QString &sql)
{
    auto db = dao::Database::open(path, dao::Database::OpenMode::ReadOnly);
    QStringList rows;
    for (auto rs = db->openRecordset(sql, dao::RecordsetType::Snapshot); !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << (rs.value(i).isNull() ? QStringLiteral("Null") : rs.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// The events and passport entries of the cows with the tags: animal, date, kind, item (its fixed
// code, or the service sire's name), sub type, description, quantity, days, operator and code.
QStringList eventsOf(const QString &path, const QStringList &tags)
{
    const QStringList all = rowsOf(
        path, QStringLiteral("SELECT LSEarTag, UseDate, UseType, UseDSIDType, "
                             "CASE WHEN UseDSIDType = 'ZI' THEN DSDesc ELSE DSFixed END, UseSubType, UseDesc, "
                             "UseQtyPerDay, UseDays, UseNAID, UseDSLoc "
                             "FROM (Usage INNER JOIN Livestock ON Usage.UseLSID = Livestock.LSIDNo) "
                             "LEFT JOIN Deadstock ON Usage.UseDSID = Deadstock.DSIDNo WHERE UseType IN ('U', 'S')"));
    QStringList events;
    for (const QString &event : all)
        if (tags.contains(event.section(QLatin1Char('|'), 0, 0)))
            events << event;
    return events;
}

// The service-sire items with their bulls: name, code, stock flags, trading nominal, group, and
// the bull's tag and kind. Not the enterprise letter: a Load withdraws it from an item whose last
// service is older than nine months before the day the Load runs.
QStringList serviceSiresOf(const QString &path)
{
    return rowsOf(path, QStringLiteral("SELECT DSDesc, DSUserRef, DSStkFlag, DSQtyFlag, DSTradNom, DSGroup, LSEarTag, "
                                       "LSDeleteInd FROM Deadstock LEFT JOIN Livestock "
                                       "ON Deadstock.DSAddInfo1 = Livestock.LSIDNo WHERE DSIDType = 'ZI'"));
}

class LoadMergeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templatePath = binFolder() + QLatin1Char('/') + QString::fromLatin1(dao::kDataTemplateFileName);
        ASSERT_TRUE(QFile::copy(templatePath, programFolder.path(QString::fromLatin1(dao::kDataTemplateFileName))));
    }

    QByteArray output(const QStringList &steps, const QString &date, const QString &name)
    {
        const QString csv = inputs.path(name);
        QStringList out;
        const int code = drivetest::drive(programFolder.path(),
                                          steps + QStringList{QStringLiteral("--output-date"), date,
                                                              QStringLiteral("--output"), csv},
                                          out);
        EXPECT_EQ(code, 0) << out.join('\n').toStdString();
        // The Merge's own sentence is the one message a good run shows.
        for (const QString &line : out)
            EXPECT_TRUE(!line.startsWith(QStringLiteral("message:")) ||
                        line.startsWith(QStringLiteral("message: Import Event Data: ")))
                << line.toStdString();
        QFile file(csv);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString templatePath;
    testsupport::ScratchDir programFolder;
    testsupport::ScratchDir inputs;
};

TEST_F(LoadMergeOutputTest, ExtractAndEventsGiveTheDatasetsOutput)
{
    const struct {
        int cows, years;
        std::uint32_t seed;
        QDate end;
    } herds[] = {{60, 3, 11, QDate(2024, 3, 31)}, {150, 5, 7, QDate(2023, 11, 30)}};
    for (const auto &h : herds) {
        SCOPED_TRACE(h.seed);
        const QString stem = QStringLiteral("herd%1").arg(h.seed);
        const QString qdf = inputs.path(stem + QStringLiteral(".QDF"));
        const QString extract = inputs.path(QStringLiteral("JVR%1.EXE").arg(h.seed, 4, 10, QLatin1Char('0')));
        const QString events = inputs.path(stem + QStringLiteral("-events.csv"));
        veyanimals::HerdSimulationSettings settings;
        settings.cows = h.cows;
        settings.years = h.years;
        settings.seed = h.seed;
        settings.endDate = vb::fromQDate(h.end);
        veyanimals::writeSimulatedDataset(templatePath, qdf, settings);
        {
            auto db = dao::Database::open(qdf);
            veyanimals::writeSimulatedJvrExtract(*db, extract);
            veyanimals::writeSimulatedEventsCsv(*db, events);
        }
        const QString date = h.end.toString(QStringLiteral("dd/MM/yyyy"));
        const QByteArray expected = output({QStringLiteral("--load"), qdf}, date, stem + QStringLiteral("-qdf.csv"));
        const QString loaded = inputs.path(stem + QStringLiteral("-jvr.db"));
        const QByteArray merged = output({QStringLiteral("--load"), extract, QStringLiteral("--merge"), events,
                                          QStringLiteral("--save-dataset"), loaded},
                                         date, stem + QStringLiteral("-jvr.csv"));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(merged, expected);

        // Beyond the Output: every event of the cows the Load took (it leaves out heifers that
        // never calved), services with their sire included, as the herd's dataset holds it; and
        // the cows' movements and stays in the herd's group.
        const QStringList cows = rowsOf(loaded, QStringLiteral("SELECT LSEarTag FROM Livestock WHERE LSDeleteInd <> 'R'"));
        EXPECT_EQ(eventsOf(loaded, cows), eventsOf(qdf, cows));
        const QString ofCows = QStringLiteral(" WHERE LSEarTag IN ('") + cows.join(QStringLiteral("', '")) +
                               QStringLiteral("')");
        for (const QString &query :
             {QStringLiteral("SELECT LSEarTag, GPMDate, GPMLDate, GPMPrimary, GPMSysDel, SLGDesc "
                             "FROM (GroupMove INNER JOIN Livestock ON GPMLSID = LSIDNo) "
                             "LEFT JOIN StockLocGroup ON GPMGroup = SLGNo"),
              QStringLiteral("SELECT LSEarTag, MoveType, MoveSubType, MoveDate, MoveIDType, MoveDesc, MoveQty "
                             "FROM Movements INNER JOIN Livestock ON MoveLSID = LSIDNo")})
            EXPECT_EQ(rowsOf(loaded, query), rowsOf(qdf, query + ofCows)) << query.toStdString();
        const QStringList sires = serviceSiresOf(loaded);
        ASSERT_EQ(sires.size(), 1);
        EXPECT_EQ(sires, serviceSiresOf(qdf));
    }
}

} // namespace
