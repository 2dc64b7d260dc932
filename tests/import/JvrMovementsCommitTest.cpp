// The movements of a JVR extract through the whole Load: a cow who leaves and comes back on one
// day is written out and in again, and is on the farm after. (An uncalved animal is left out of a
// JVR Load, so the cow has a calving.)
#include "ImportRunFixture.h"

#include "dao/Recordset.h"
#include "support/QueryRows.h"

namespace {

using importtest::ImportRunFixture;

class JvrMovementsCommitTest : public ImportRunFixture {
protected:
    QStringList rows(const QString &sql) { return testsupport::queryRows(db(), sql); }
};

TEST_F(JvrMovementsCommitTest, OutAndBackOnOneDayLeavesHerOnTheFarm)
{
    import::setDefaultImportStages(import::programImportStages());
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(extract("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n"
                                   "A,UK100001,1,,01/02/2019,F,HO,,\r\nI,1,11/10/2020,P\r\nC,1,10/03/2021\r\n"
                                   "O,1,16/11/2023\r\nI,1,16/11/2023,P\r\nT,1,12/12/2023,15,14,,4,3,4,85,\r\nE,6\r\n"));
    ASSERT_TRUE(run(importer)) << (messages->shown().empty() ? std::string() : messages->shown()[0].prompt.toStdString());

    const QString cow = QStringLiteral("(SELECT LSIDNo FROM Livestock WHERE LSEarTag = 'UK100001')");
    // Both stays, the second from the day the first ended: the chain takes her exit of that day
    // first, so she comes back from where she went.
    EXPECT_EQ(rows(QStringLiteral("SELECT MoveType, MoveSubType, MoveDate, MoveIDType FROM Movements "
                                  "WHERE MoveLSID = %1 ORDER BY MoveID").arg(cow)),
              (QStringList{"M|A|11/10/2020|PE", "M|X|16/11/2023|XI", "M|A|16/11/2023|PE"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT LSDeleteInd FROM Livestock WHERE LSIDNo = %1").arg(cow)), QStringList{""});
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM MilkAn WHERE MALSID = %1").arg(cow)), QStringList{"1"});
}

} // namespace
