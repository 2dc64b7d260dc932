// One day's movements of a cow, written by a JVR Load and read back by every reader of the stored
// rows: the movement chain, the status walk, the live-cow count, the herd history, the animal
// selection "on the farm at the date" and the stays the
// Merge matches events against find her where the Load left her, whatever order the rows sort in
// on that day; the Load's checks keep her drying off of that day unless she is bought in on it.
#include "import/ImportRunFixture.h"

#include "datasets/LiveCowCount.h"
#include "herd/AnimalStatus.h"
#include "herd/MovementChain.h"
#include "import/PreImportChecks.h"
#include "support/QueryRows.h"
#include "veyanimals/HerdHistory.h"
#include "veyanimals/UdderHealthRules.h"
#include "veyanimals/clsAniSelectSQL.h"

namespace {

using importtest::ImportRunFixture;

class MovementDayReadersTest : public ImportRunFixture {
protected:
    QStringList rows(const QString &sql, const dao::Params &params = {})
    {
        return testsupport::queryRows(db(), sql, params);
    }
    // Whether the herd reports count her in the herd on the day.
    bool inHerdOn(std::int32_t cow, const vb::Date &day)
    {
        const veyanimals::HerdHistory history = veyanimals::loadHerdHistory(db(), QStringLiteral("B"), QString());
        for (const veyanimals::AnimalHistory &animal : history.animals)
            if (animal.id == cow)
                return veyanimals::AnimalTimeline(animal).inHerd(static_cast<int>(day.serial));
        ADD_FAILURE() << "no history";
        return false;
    }
    // Whether the animal selection "on the farm at the date" holds her.
    bool selectedOnFarm(std::int32_t cow, const vb::Date &day)
    {
        veyanimals::clsAniSelectSQL select;
        select.Selection.LSIDType = QStringLiteral("B");
        select.Selection.Status = 16;
        select.Selection.DateStatusAt = day;
        return rows(QStringLiteral("SELECT LSIDNo FROM (%1) WHERE LSIDNo = ?").arg(select.SQL()), {cow}).size() == 1;
    }
};

TEST_F(MovementDayReadersTest, EveryReaderTakesADaysMovementsAsTheLoadWroteThem)
{
    const struct {
        const char *name;
        QByteArray records;  // of her line number n; each is dried off on 16/11/2023 besides
        QStringList written; // type and sub-type of her rows in the order written
        QStringList chain;   // the chain's id type and last-movement marks, in that order
        QString status;      // the status walk's on the day after
        bool inHerd;         // the day after
        QStringList stays;   // the stays the Merge's matching reads: "first day-last day" ("open")
        bool driedOffKept;   // her drying off on the day is stored
    } cases[] = {
        {"on the farm, leaves and comes back",
         "I,n,11/10/2020,P\r\nC,n,10/03/2021\r\nO,n,16/11/2023\r\nI,n,16/11/2023,P\r\n", {"M|A", "M|X", "M|A"},
         {"PE|", "XI|", "PE|PM"}, "A", true, {"11/10/2020-16/11/2023", "16/11/2023-open"}, true},
        {"off the farm, bought and sold", "C,n,10/03/2021\r\nI,n,16/11/2023,P\r\nO,n,16/11/2023\r\n",
         {"M|A", "M|X"}, {"PE|P", "XI|SM"}, "X", false, {"16/11/2023-16/11/2023"}, false},
        {"sold, comes back and dies",
         "I,n,11/10/2020,P\r\nC,n,10/03/2021\r\nO,n,01/06/2023\r\nI,n,16/11/2023,P\r\nZ,n,16/11/2023\r\n",
         {"M|A", "M|X", "M|A", "M|Z"}, {"PE|", "XI|", "PE|P", "ZI|SM"}, "Z", false,
         {"11/10/2020-01/06/2023", "16/11/2023-16/11/2023"}, false},
        {"on the farm, leaves, comes back and dies",
         "I,n,11/10/2020,P\r\nC,n,10/03/2021\r\nO,n,16/11/2023\r\nI,n,16/11/2023,P\r\nZ,n,16/11/2023\r\n",
         {"M|A", "M|X", "M|A", "M|Z"}, {"PE|", "XI|", "PE|P", "ZI|SM"}, "Z", false,
         {"11/10/2020-16/11/2023", "16/11/2023-16/11/2023"}, true},
    };
    constexpr int kCows = static_cast<int>(std::size(cases));
    // One herd of the cows, the first alone on the farm at the end.
    QByteArray text = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n";
    int records = 0;
    QStringList notes; // the Load's notes of the drying off it struck, each at its D line
    for (int n = 1; n <= kCows; ++n) {
        const QByteArray line = QByteArray::number(n);
        const QByteArray own = QByteArray(cases[n - 1].records) + "D,n,16/11/2023\r\n";
        if (!cases[n - 1].driedOffKept)
            notes << QStringLiteral("Line %1: animal UK10000%2: drying off on 16/11/2023 - a drying off on the day "
                                    "the animal is bought in is not kept")
                         .arg(3 + records + static_cast<int>(own.count('\n')))
                         .arg(n);
        text += "A,UK10000" + line + "," + line + ",,01/02/2019,F,HO,,\r\n" + QByteArray(own).replace(",n,", "," + line + ",");
        records += 1 + static_cast<int>(own.count('\n'));
    }
    text += "E," + QByteArray::number(records) + "\r\n";
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(extract(text));
    ASSERT_TRUE(run(importer));
    EXPECT_EQ(datasets::CountLiveCowsInDataSet(), 1);
    EXPECT_EQ(importer.RejectedLines, notes);

    const vb::Date dayAfter = vb::DateSerial(2023, 11, 17);
    for (int n = 1; n <= kCows; ++n) {
        const auto &c = cases[n - 1];
        SCOPED_TRACE(c.name);
        const std::int32_t cow =
            db().scalar(QStringLiteral("SELECT LSIDNo FROM Livestock WHERE LSEarTag = ?"),
                        {QStringLiteral("UK10000%1").arg(n)})
                .toLong();
        ASSERT_GT(cow, 0);
        const QString byId = QStringLiteral(" FROM Movements WHERE MoveLSID = ? AND MoveType = 'M' ORDER BY MoveID");
        EXPECT_EQ(rows(QStringLiteral("SELECT MoveType, MoveSubType") + byId, {cow}), c.written);
        // The chain as a rebuild of the saved dataset leaves it.
        herd::UpdateMovementsNew(cow, 0, QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT MoveIDType, MoveLastType") + byId, {cow}), c.chain);
        herd::AnimalStatusResults status;
        herd::IndividualAnimalStatus(cow, false, dayAfter, {}, status);
        EXPECT_EQ(status.status, c.status);
        EXPECT_EQ(inHerdOn(cow, dayAfter), c.inHerd);
        EXPECT_EQ(selectedOnFarm(cow, dayAfter), c.inHerd);
        import::PeriodTable periods;
        import::LoadOnFarmPeriods(periods, cow);
        QStringList stays;
        const auto shown = [](double day) {
            return day == 0 ? QStringLiteral("open") : vb::toQDate(vb::Date{day}).toString(QStringLiteral("dd/MM/yyyy"));
        };
        for (std::size_t i = 0; i < periods[0].size(); ++i)
            stays << shown(periods[0][i]) + QLatin1Char('-') + shown(periods[1][i]);
        EXPECT_EQ(stays, c.stays);
        EXPECT_EQ(rows(QStringLiteral("SELECT UseDate FROM Usage INNER JOIN Deadstock ON UseDSID = DSIDNo "
                                      "WHERE UseLSID = ? AND DSFixed = 'D'"),
                       {cow})
                      .size(),
                  c.driedOffKept ? 1 : 0);
    }
}

} // namespace
