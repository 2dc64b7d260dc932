// One day's movements of a cow, written by a JVR Load and read back by every reader of the stored
// rows: the movement chain, the status walk, the live-cow count and the herd history find her where
// the Load left her, whatever order the rows sort in on that day.
#include "import/ImportRunFixture.h"

#include "datasets/LiveCowCount.h"
#include "herd/AnimalStatus.h"
#include "herd/MovementChain.h"
#include "support/QueryRows.h"
#include "veyanimals/HerdHistory.h"
#include "veyanimals/UdderHealthRules.h"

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
};

TEST_F(MovementDayReadersTest, EveryReaderTakesADaysMovementsAsTheLoadWroteThem)
{
    const struct {
        const char *name;
        QByteArray records;  // of her line number n
        QStringList written; // type and sub-type of her rows in the order written
        QStringList chain;   // the chain's id type and last-movement marks, in that order
        QString status;      // the status walk's on the day after
        bool inHerd;         // the day after
    } cases[] = {
        {"on the farm, leaves and comes back",
         "I,n,11/10/2020,P\r\nC,n,10/03/2021\r\nO,n,16/11/2023\r\nI,n,16/11/2023,P\r\n", {"M|A", "M|X", "M|A"},
         {"PE|", "XI|", "PE|PM"}, "A", true},
        {"off the farm, bought and sold", "C,n,10/03/2021\r\nI,n,16/11/2023,P\r\nO,n,16/11/2023\r\n",
         {"M|A", "M|X"}, {"PE|P", "XI|SM"}, "X", false},
        {"sold, comes back and dies",
         "I,n,11/10/2020,P\r\nC,n,10/03/2021\r\nO,n,01/06/2023\r\nI,n,16/11/2023,P\r\nZ,n,16/11/2023\r\n",
         {"M|A", "M|X", "M|A", "M|Z"}, {"PE|", "XI|", "PE|P", "ZI|SM"}, "Z", false},
    };
    // One herd of the three cows, the first alone on the farm at the end.
    QByteArray text = "JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n";
    int records = 0;
    for (int n = 1; n <= 3; ++n) {
        const QByteArray line = QByteArray::number(n);
        text += "A,UK10000" + line + "," + line + ",,01/02/2019,F,HO,,\r\n" +
                QByteArray(cases[n - 1].records).replace(",n,", "," + line + ",");
        records += 1 + static_cast<int>(QByteArray(cases[n - 1].records).count('\n'));
    }
    text += "E," + QByteArray::number(records) + "\r\n";
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(extract(text));
    ASSERT_TRUE(run(importer));
    EXPECT_EQ(datasets::CountLiveCowsInDataSet(), 1);

    const vb::Date dayAfter = vb::DateSerial(2023, 11, 17);
    for (int n = 1; n <= 3; ++n) {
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
    }
}

} // namespace
