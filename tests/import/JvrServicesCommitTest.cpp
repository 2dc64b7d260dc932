// The services of a JVR extract through the whole Load: each reaches the dataset with the item of
// its sire, a sire the dataset lacks written once with its bull.
#include "ImportRunFixture.h"

#include "dao/Recordset.h"

namespace {

using importtest::ImportRunFixture;

class JvrServicesCommitTest : public ImportRunFixture {
protected:
    QString text(const QString &sql) { return db().scalar(sql).toString(); }
    long count(const QString &sql)
    {
        const vb::Variant value = db().scalar(sql);
        return value.isNull() ? 0 : value.toLong();
    }
};

TEST_F(JvrServicesCommitTest, EachServiceIsWrittenWithItsSiresItem)
{
    import::setDefaultImportStages(import::programImportStages());
    db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed, DSLTypeUse) "
                                "VALUES (900, 'ZI', 'HOLSTEIN AI', '', 'B')"));
    import::CImportFile importer;
    importer.Init(3);
    importer.setImportFile(extract("JVREXTRACT,1\r\nH,1,Herd,,,,,,,,\r\n"
                                   "A,UK100001,1,,01/02/2019,F,HO,,\r\nI,1,01/02/2019,B\r\nC,1,10/03/2021\r\n"
                                   "S,1,20/05/2023,HOAI001,Holstein AI\r\n"
                                   "S,1,15/01/2024,NB001,NEW BULL\r\nS,1,05/02/2024,NB001,NEW BULL\r\n"
                                   "T,1,12/04/2023,15,14,,4,3,4,85,\r\nE,7\r\n"));
    ASSERT_TRUE(run(importer)) << (messages->shown().empty() ? std::string() : messages->shown()[0].prompt.toStdString());

    // The sire the dataset knows by name keeps its item; the new one is written once.
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDSIDType = 'ZI' AND UseDSID = 900")), 1);
    const long item = count(QStringLiteral("SELECT DSIDNo FROM Deadstock WHERE DSIDType = 'ZI' AND DSDesc = 'NEW BULL'"));
    ASSERT_GT(item, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Deadstock WHERE DSIDType = 'ZI'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM Usage WHERE UseDSIDType = 'ZI' AND UseDSID = %1").arg(item)), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT DSUserRef FROM Deadstock WHERE DSIDNo = %1").arg(item)), QStringLiteral("NB001"));
    EXPECT_EQ(text(QStringLiteral("SELECT DSLTypeUse FROM Deadstock WHERE DSIDNo = %1").arg(item)), QStringLiteral("B"))
        << "served within nine months of today";

    // Its bull: a reference animal under the sire's name, and the item stocked as a reference
    // bull's item is.
    const long bull = count(QStringLiteral("SELECT DSAddInfo1 FROM Deadstock WHERE DSIDNo = %1").arg(item));
    EXPECT_EQ(text(QStringLiteral("SELECT LSEarTag || '|' || LSDeleteInd FROM Livestock WHERE LSIDNo = %1").arg(bull)),
              QStringLiteral("NEW BULL|R"));
    EXPECT_NE(count(QStringLiteral("SELECT DSStkFlag FROM Deadstock WHERE DSIDNo = %1").arg(item)), 0);
}

} // namespace
