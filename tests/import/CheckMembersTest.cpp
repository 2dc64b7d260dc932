// Library members the checks lean on: the event-sex table, the calving look-up and the test
// for rows of an in-memory recordset.
#include "ImportRunFixture.h"

#include "veyanimals/HerdObjects.h"
#include "veyshared/DAO_ADO_Functions.h"

using importtest::ImportRunFixture;

namespace {

class CheckMembersTest : public ImportRunFixture {};

TEST_F(CheckMembersTest, EventSexTableOfTheFamilysItems)
{
    db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSFixed, DSLTypeUse) VALUES "
                                "(90, 'ZI', 'BULL', '', 'B'), (91, 'ZZ', 'CASTRATED', 'C', ''), "
                                "(92, 'ZZ', 'SHEARED', 'Z', 'S')"));
    QMap<std::int32_t, veyanimals::cImport_Functions::EventSex> table;
    veyanimals::cImport_Functions().LoadDeadstockSex(QStringLiteral("B1"), table);
    struct Case {
        std::int32_t id;
        const char *sex;
        const char *lactation;
    };
    // Only drying off lies inside a lactation for sure: a mastitis case can fall in the dry period.
    for (const Case &c : {Case{1, "F", ""}, Case{2, "F", "L"}, Case{10, "F", ""}, Case{15, "F", ""},
                          Case{14, "", ""}, Case{11, "", ""}, Case{3, "", ""}, Case{90, "F", ""}, Case{91, "", ""}}) {
        ASSERT_TRUE(table.contains(c.id)) << c.id;
        EXPECT_EQ(table.value(c.id).sex, QLatin1String(c.sex)) << c.id;
        EXPECT_EQ(table.value(c.id).lactation, QLatin1String(c.lactation)) << c.id;
    }
    EXPECT_FALSE(table.contains(92)); // an item of sheep only
}

TEST_F(CheckMembersTest, CalvingRecordOfTheDay)
{
    const vb::Date calved = vb::DateSerial(2024, 3, 3);
    db().execute(QStringLiteral("INSERT INTO Usage (UseLSID, UseDSID, UseDate) VALUES (5, 1, ?), (6, 14, ?)"),
                 {calved, calved});
    vey::PublicFunctions &pf = *vey::program().pf;
    EXPECT_TRUE(pf.DoesCalvingRecordExist(5, vb::Date{calved.serial + 0.5}));
    EXPECT_FALSE(pf.DoesCalvingRecordExist(5, vb::DateSerial(2024, 3, 4)));
    EXPECT_FALSE(pf.DoesCalvingRecordExist(6, calved)); // a heat, not a calving
}

TEST_F(CheckMembersTest, InMemoryRecordsetRows)
{
    const vey::DAO_ADO_Functions funcs;
    dao::Recordset rs = dao::Recordset::inMemory();
    EXPECT_FALSE(funcs.ADORecordsExistNew(dao::Recordset()));
    rs.appendField(QStringLiteral("AnimalID"), dao::ColumnKind::Text, 20);
    EXPECT_FALSE(funcs.ADORecordsExistNew(rs));
    rs.addNew();
    rs.setValue(QStringLiteral("AnimalID"), QStringLiteral("A1"));
    rs.update();
    EXPECT_TRUE(funcs.ADORecordsExistNew(rs));
}

} // namespace
