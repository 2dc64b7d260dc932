#include "DaoTestSupport.h"

#include "dao/Recordset.h"

using vb::Variant;

namespace {

std::shared_ptr<dao::Database> threeRows()
{
    auto db = kindsDatabase();
    db->execute("INSERT INTO Kinds (Name, Big) VALUES ('Ann', 1), ('Bob', 2), ('Cy', 3)");
    return db;
}

TEST(Dynaset, EditAddAndDeleteWriteThrough)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds WHERE Big >= ? ORDER BY Big",
                                          dao::RecordsetType::Dynaset, {Variant(std::int32_t(1))});
    ASSERT_TRUE(rs.isUpdatable());
    EXPECT_EQ(rs.recordCount(), 3);

    rs.moveNext(); // Bob
    rs.edit();
    rs.setValue("Big", Variant(std::int32_t(20)));
    EXPECT_TRUE(rs.value("Big") == Variant(std::int32_t(20))); // the edit buffer
    rs.update();
    EXPECT_TRUE(db->scalar("SELECT Big FROM Kinds WHERE Name = 'bob'") == Variant(std::int32_t(20)));

    rs.addNew();
    const Variant newId = rs.value("ID"); // the autonumber is known before the row is saved
    EXPECT_TRUE(newId == Variant(std::int32_t(4)));
    rs.setValue("Name", "Dee");
    rs.setValue("Big", Variant(std::int32_t(4)));
    rs.update();
    EXPECT_TRUE(rs.value("Name") == Variant("Bob")); // still on the row current before addNew
    rs.setBookmark(rs.lastModified());
    EXPECT_TRUE(rs.value("ID") == newId);
    EXPECT_TRUE(rs.value("Flag") == Variant(false)); // the column default came back
    EXPECT_EQ(rs.recordCount(), 4);

    rs.moveFirst();
    rs.deleteRecord();
    EXPECT_EQ(errorNumberOf([&] { rs.value("Name"); }), dao::err::RecordDeleted);
    rs.moveNext();
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));
    EXPECT_EQ(rs.absolutePosition(), 0);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds WHERE Name = 'Ann'") == Variant(std::int32_t(0)));

    rs.requery();
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST(Dynaset, AutonumberIsNotReusedAfterDeletingTheLastRow)
{
    auto db = threeRows();
    db->execute("DELETE FROM Kinds WHERE ID = 3");
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    EXPECT_TRUE(rs.value("ID") == Variant(std::int32_t(4)));
}

TEST(Snapshot, RefusesChangesAndJoinsReadOnly)
{
    auto db = threeRows();
    dao::Recordset snap = db->openRecordset("Kinds", dao::RecordsetType::Snapshot);
    EXPECT_EQ(errorNumberOf([&] { snap.edit(); }), dao::err::NotUpdatable);
    dao::Recordset grouped = db->openRecordset("SELECT Flag, count(*) AS N FROM Kinds GROUP BY Flag");
    EXPECT_FALSE(grouped.isUpdatable());
    EXPECT_EQ(errorNumberOf([&] { grouped.addNew(); }), dao::err::NotUpdatable);
    EXPECT_TRUE(grouped.value("N") == Variant(std::int32_t(3)));
}

TEST(Navigation, EmptyRecordsetIsAtBothEnds)
{
    auto db = kindsDatabase();
    dao::Recordset rs = db->openRecordset("Kinds");
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(errorNumberOf([&] { rs.moveFirst(); }), dao::err::NoCurrentRecord);
    rs.addNew();
    rs.setValue("Name", "x");
    rs.update();
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST(Navigation, MovesAndPositions)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT Name FROM Kinds ORDER BY Name", dao::RecordsetType::Snapshot);
    rs.moveLast();
    EXPECT_TRUE(rs.value(0) == Variant("Cy"));
    rs.movePrevious();
    rs.movePrevious();
    EXPECT_EQ(rs.absolutePosition(), 0);
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    rs.setAbsolutePosition(2);
    EXPECT_TRUE(rs.value("name") == Variant("Cy"));
    EXPECT_EQ(rs.fieldNames(), QStringList{"Name"});
}

struct FindCase {
    const char *criteria;
    dao::Params params;
    const char *first; // nullptr: no match
};

class Finding : public ::testing::TestWithParam<FindCase> {};

TEST_P(Finding, FindFirstOnSimpleConditions)
{
    auto db = threeRows();
    db->execute("UPDATE Kinds SET Day = '2024-05-01', Amount = 25000 WHERE Name = 'Bob'");
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY Name", dao::RecordsetType::Snapshot);
    rs.moveLast();
    const FindCase &c = GetParam();
    const bool found = rs.findFirst(c.criteria, c.params);
    EXPECT_EQ(found, c.first != nullptr) << c.criteria;
    EXPECT_EQ(rs.noMatch(), c.first == nullptr);
    EXPECT_TRUE(rs.value("Name") == Variant(c.first ? c.first : "Cy")) << c.criteria; // a miss stays put
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, Finding,
    ::testing::Values(FindCase{"Name = ?", {Variant("BOB")}, "Bob"},
                      FindCase{"Big = ?", {Variant(std::int32_t(3))}, "Cy"},
                      FindCase{"Big > 1", {}, "Bob"},
                      FindCase{"Day = ?", {Variant(vb::Date{45413})}, "Bob"},
                      FindCase{"Amount = ?", {Variant(vb::Currency{25000})}, "Bob"},
                      FindCase{"JETLIKE(Name, 'c*')", {}, "Cy"},
                      FindCase{"Day IS NULL AND Big = 1", {}, "Ann"},
                      FindCase{"Name = ?", {Variant("Zed")}, nullptr}));

TEST(Finding, NextAndPreviousWalkTheMatches)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY Name");
    ASSERT_TRUE(rs.findFirst("Big <> 2"));
    EXPECT_TRUE(rs.value("Name") == Variant("Ann"));
    ASSERT_TRUE(rs.findNext("Big <> 2"));
    EXPECT_TRUE(rs.value("Name") == Variant("Cy"));
    EXPECT_FALSE(rs.findNext("Big <> 2"));
    ASSERT_TRUE(rs.findLast("Big < 3"));
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));
    ASSERT_TRUE(rs.findPrevious("Big < 3"));
    EXPECT_TRUE(rs.value("Name") == Variant("Ann"));
}

TEST(InMemory, BuiltFieldByFieldThenRows)
{
    dao::Recordset rs = dao::Recordset::inMemory();
    rs.appendField("EarTag", dao::ColumnKind::Text, 20);
    rs.appendField("BreedCode", dao::ColumnKind::Long);
    rs.appendField("Seen", dao::ColumnKind::Date);
    EXPECT_EQ(errorNumberOf([&] { rs.appendField("eartag", dao::ColumnKind::Text); }), dao::err::QueryExists);
    const char *tags[] = {"UK123", "uk456", "UK789"};
    for (int i = 0; i < 3; ++i) {
        rs.addNew();
        rs.setValue("EarTag", tags[i]);
        rs.setValue("BreedCode", Variant(QString::number(i + 1))); // coerced to the field's kind
        rs.update();
    }
    EXPECT_EQ(errorNumberOf([&] { rs.appendField("Late", dao::ColumnKind::Text); }), dao::err::InvalidOperation);
    EXPECT_EQ(rs.recordCount(), 3);
    rs.moveFirst();
    EXPECT_TRUE(rs.value("BreedCode") == Variant(std::int32_t(1)));
    EXPECT_TRUE(rs.value("Seen").isNull());
    ASSERT_TRUE(rs.findFirst("EarTag = 'UK456'")); // text compares without regard to case
    EXPECT_EQ(rs.absolutePosition(), 1);
    rs.deleteRecord();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(errorNumberOf([&] { rs.setValue("EarTag", QString(21, QChar('x'))); }), dao::err::UpdateWithoutEdit);
}

TEST(Unset, RecordsetRaisesObjectInvalid)
{
    dao::Recordset rs;
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(errorNumberOf([&] { rs.eof(); }), dao::err::NotOpen);
}

} // namespace
