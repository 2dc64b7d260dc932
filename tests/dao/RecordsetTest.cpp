/*
 * Exercises dao::Recordset over in-memory databases: opening by name or SELECT, moving, writing
 * through an edit buffer, finding, and recordsets built with no table behind them. Many tests
 * start from threeRows, write through the recordset, then ask the database itself what was stored,
 * by scalar or by the fresh snapshot in expectAsStored. A write goes in a fixed order, addNew or
 * edit, then setValue, then update, and the row written is reached again by setting the bookmark
 * to lastModified. Refusals are checked by the error number that errorNumberOf returns for a
 * lambda.
 */
#include "DaoTestSupport.h"

#include "dao/Recordset.h"
#include "support/CaseNames.h"

#include <cmath>

using vb::Variant;

namespace {

// Tests below count on these rows having IDs 1 to 3, so that the next autonumber is 4, and on Name
// and Big sorting them alike: Ann, Bob, Cy.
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
    // The database is asked, not the recordset, so this shows that the buffer reached the table.
    // 'bob' finds 'Bob' because the column compares text without regard to case.
    EXPECT_TRUE(db->scalar("SELECT Big FROM Kinds WHERE Name = 'bob'") == Variant(std::int32_t(20)));

    rs.addNew();
    const Variant newId = rs.value("ID"); // the autonumber is known before the row is saved
    EXPECT_TRUE(newId == Variant(std::int32_t(4)));
    rs.setValue("Name", "Dee");
    rs.setValue("Big", Variant(std::int32_t(4)));
    rs.update();
    EXPECT_TRUE(rs.value("Name") == Variant("Bob")); // still on the row current before addNew
    // update leaves the position where it was before addNew, so the bookmark is what leads to the
    // new row and the default it was given.
    rs.setBookmark(rs.lastModified());
    EXPECT_TRUE(rs.value("ID") == newId);
    EXPECT_TRUE(rs.value("Flag") == Variant(false)); // the column default came back
    EXPECT_EQ(rs.recordCount(), 4);

    rs.moveFirst();
    rs.deleteRecord();
    // The position stays on the deleted row until the next move, and reading a field there raises
    // an error instead of giving the old value.
    EXPECT_EQ(errorNumberOf([&] { rs.value("Name"); }), dao::err::RecordDeleted);
    rs.moveNext();
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));
    // Deleted rows no longer count in positions: Bob stood at 1 behind Ann and is now at 0.
    EXPECT_EQ(rs.absolutePosition(), 0);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds WHERE Name = 'Ann'") == Variant(std::int32_t(0)));

    // Bob (20), Cy (3) and Dee (4) all still meet Big >= 1, so reading the query again gives the
    // same count.
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST(Dynaset, AutonumberIsNotReusedAfterDeletingTheLastRow)
{
    auto db = threeRows();
    db->execute("DELETE FROM Kinds WHERE ID = 3");
    // Opened after the delete, the recordset sees 2 as the highest ID. Taking the highest plus one
    // would give 3, so the expected 4 has to come from the numbering the table keeps.
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    EXPECT_TRUE(rs.value("ID") == Variant(std::int32_t(4)));
}

// Null gets a word of its own, so that a failure message tells it from an empty text.
std::string describe(const Variant &value) { return value.isNull() ? "Null" : value.toString().toStdString(); }

// A written row shows what its table holds: every field as a fresh read of the row gives it.
void expectAsStored(dao::Database &db, dao::Recordset &rs, const char *what, const QString &table = "Kinds")
{
    // This leaves rs on the row last written, and callers that go on to edit or read that row rely
    // on it.
    rs.setBookmark(rs.lastModified());
    dao::Recordset fresh =
        db.openRecordset("SELECT * FROM " + table + " WHERE ID = ?", dao::RecordsetType::Snapshot, {rs.value("ID")});
    ASSERT_FALSE(fresh.eof()) << what;
    // Fields are compared by index against SELECT *, so rs must have been opened on all the
    // table's columns in their own order.
    for (int i = 0; i < rs.fieldCount(); ++i)
        EXPECT_TRUE(rs.value(i) == fresh.value(i)) << what << ": " << rs.fieldName(i).toStdString() << " shows "
                                                   << describe(rs.value(i)) << ", the table holds " << describe(fresh.value(i));
}

struct StoredCase {
    const char *field;
    Variant value;
};

TEST(Dynaset, WrittenRowsShowWhatTheTableStores)
{
    // No expected value is listed, because the measure is what a fresh read gives. A value may
    // change on its way into the table, as NaN does, which SQLite stores as NULL, and the
    // recordset has to show the changed one.
    const StoredCase cases[] = {
        {"Name", Variant("Eve")},
        {"Note", Variant("1e2")},    // a memo column keeps numbers as numbers
        {"Note", Variant(" 12 ")},
        {"Ratio", Variant(std::nan(""))},
        {"Ratio", Variant(-0.0)},
        {"Small", Variant(std::int32_t(7))},
        {"Amount", Variant(2.5)},
        {"Day", Variant(vb::Date{-800000})}, // before the year 1000
        {"Day", Variant(vb::Date{45413.75})},
        {"Stamp", Variant(vb::Date{45413.123456789})}, // kept to the second
        {"Big", Variant::null()},
        {"ID", Variant::null()}, // an autonumber left to the engine
    };
    for (const StoredCase &c : cases) {
        const std::string what = std::string(c.field) + " = " + describe(c.value);
        auto db = threeRows();
        dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY ID");
        // The two rows need different names, since the table refuses a name it already holds.
        for (const char *name : {"New", "Newer"}) { // the second row as the first
            rs.addNew();
            rs.setValue("Name", name);
            // For the Name case the value is left out here, as setting "Eve" on both rows would be
            // a duplicate. It is set once, in the edit below.
            if (QString::fromLatin1(c.field) != QLatin1String("Name"))
                rs.setValue(c.field, c.value);
            rs.update();
            expectAsStored(*db, rs, ("added, " + what).c_str());
        }

        // The new row again, changed behind the recordset first.
        db->execute("UPDATE Kinds SET Big = 99, Flag = -1 WHERE ID = ?", {rs.value("ID")});
        // Big and Flag were changed in the table but not through this recordset, so the comparison
        // after update holds only if the row shown takes in those changes as well as its own.
        rs.edit();
        // For the ID case nothing is set, which also tries an edit that is updated with no field
        // changed.
        if (QString::fromLatin1(c.field) != QLatin1String("ID"))
            rs.setValue(c.field, c.value);
        rs.update();
        expectAsStored(*db, rs, ("edited, " + what).c_str());
    }
}

// Rows of one shape are written by one kept statement: each row stores its own values, after
// a row the table refused too, and texts of every kind of character come back as set.
TEST(Dynaset, RowsOfOneShapeStoreTheirOwnValues)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("Kinds");
    // If update raises an error, the lambda ends with the new row still unsaved, and the caller
    // has to cancel it before adding another.
    const auto add = [&rs](const QString &name, const Variant &note, const Variant &day) {
        rs.addNew();
        rs.setValue("Name", name);
        rs.setValue("Note", note);
        rs.setValue("Day", day);
        rs.update();
    };
    // Neighbouring rows differ in length, character range and Null. Eve's Null day follows a row
    // with a day set, so a value left over from the statement's last use would show up as 45414.
    const struct {
        const char *name;
        Variant note;
        Variant day;
    } rows[] = {
        {"Dee", Variant(QString::fromUtf8("Zo\u00eb \u00e9t\u00e9 \U0001F404")), Variant(vb::Date{45413})},
        {"", Variant(""), Variant(vb::Date{45414})},
        {"Eve", Variant(QString(200, QLatin1Char('x'))), Variant::null()},
        {"Fay", Variant("1e2"), Variant(vb::Date{-800000})},
    };
    for (const auto &row : rows) {
        add(QString::fromUtf8(row.name), row.note, row.day);
        expectAsStored(*db, rs, row.name);
    }
    // A name the table holds already: refused, and the next row is written as set.
    EXPECT_NE(errorNumberOf([&] { add("Ann", Variant("refused"), Variant(vb::Date{45415})); }), 0);
    // Drops the new row whose update was refused, so that the next addNew starts afresh.
    rs.cancelUpdate();
    db->beginTrans();
    add(QString::fromUtf8("G\u00fc"), Variant("kept"), Variant(vb::Date{45416}));
    expectAsStored(*db, rs, "after a refused row");
    EXPECT_TRUE(rs.value("Note") == Variant("kept"));
    db->rollback();
    // Neither text may be found: 'refused' was never stored, and 'kept' went with the rollback.
    EXPECT_TRUE(db->scalar("SELECT count(*) FROM Kinds WHERE Note IN ('refused', 'kept')") == Variant(std::int32_t(0)));
    // Writes the same shape once more, to show that it still works after its last row was rolled
    // back.
    add("Hal", Variant("after"), Variant(vb::Date{45417}));
    expectAsStored(*db, rs, "after a rollback");
}

TEST(Dynaset, RowsAddedTakeTheTablesDefaults)
{
    auto db = dao::Database::openInMemory();
    // random() and CURRENT_TIMESTAMP are worked out by the engine as it inserts, so their values
    // cannot be known beforehand. The recordset can match the table here only by taking the stored
    // values back.
    db->execute("CREATE TABLE Defaults (ID INTEGER PRIMARY KEY AUTOINCREMENT, Note MEMO DEFAULT '1e2', "
                "Amount CURRENCY DEFAULT 1, Day DATE DEFAULT '2024-05-01', Stamp DATETIME DEFAULT CURRENT_TIMESTAMP, "
                "Flag YESNO DEFAULT -1, Ratio DOUBLE DEFAULT (random()), Name TEXT(5))");
    dao::Recordset rs = db->openRecordset("Defaults");
    for (int row = 0; row < 3; ++row) {
        // No field is set between addNew and update, so the whole row is left to the defaults, and
        // Name, which has none, stays Null.
        rs.addNew();
        rs.update();
        expectAsStored(*db, rs, "defaults", "Defaults");
    }
}

// Rows of two shapes in turn: each write takes its own statement and reads back its own fields.
TEST(Dynaset, RowsOfShapesInTurnStoreTheirOwnValues)
{
    auto db = dao::Database::openInMemory();
    db->execute("CREATE TABLE Turns (ID INTEGER PRIMARY KEY AUTOINCREMENT, Note MEMO DEFAULT '1e2', "
                "Day DATE DEFAULT '2024-05-01', Name TEXT(5))");
    dao::Recordset rs = db->openRecordset("Turns");
    // Even rows set Name, Note and Day, odd rows Name alone, so the shape of the insert changes
    // each time. The edits alternate as well, Name on even rows and Note on odd ones.
    for (int row = 0; row < 6; ++row) {
        rs.addNew();
        rs.setValue("Name", QStringLiteral("N%1").arg(row));
        if (row % 2 == 0) {
            rs.setValue("Note", QStringLiteral("set %1").arg(row));
            rs.setValue("Day", Variant(vb::Date{45413.0 + row}));
        }
        rs.update();
        rs.setBookmark(rs.lastModified());
        expectAsStored(*db, rs, "added in turn", "Turns");
        rs.edit();
        rs.setValue(row % 2 == 0 ? "Name" : "Note", QStringLiteral("E%1").arg(row));
        rs.update();
        expectAsStored(*db, rs, "edited in turn", "Turns");
        // Row 2 ends with Note "set 2" and Name "E2"; row 3 with Note "E3" and Name "N3". A value
        // written by the wrong statement, or read back into the wrong field, breaks one of the two
        // checks.
        EXPECT_TRUE(rs.value("Note") == (row % 2 == 0 ? Variant(QStringLiteral("set %1").arg(row)) : Variant(QStringLiteral("E%1").arg(row))));
        EXPECT_TRUE(rs.value("Name") == (row % 2 == 0 ? Variant(QStringLiteral("E%1").arg(row)) : Variant(QStringLiteral("N%1").arg(row))));
    }
}

TEST(Dynaset, RowsChangedByTriggersAreReadAgain)
{
    auto db = threeRows();
    // The trigger changes Note after the insert, so what the recordset sent is not what the table
    // ends up holding.
    db->execute("CREATE TRIGGER KindsNote AFTER INSERT ON Kinds BEGIN UPDATE Kinds SET Note = 'from trigger' "
                "WHERE ID = new.ID; END");
    dao::Recordset rs = db->openRecordset("Kinds");
    rs.addNew();
    rs.setValue("Name", "Dee");
    rs.update();
    expectAsStored(*db, rs, "trigger");
    EXPECT_TRUE(rs.value("Note") == Variant("from trigger"));
}

TEST(Finding, FoundRowsFollowTheRowsAndTheParameterTypes)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY ID");
    ASSERT_TRUE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(2))}));
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));
    // The same number as text or as a double is its own question.
    dao::Recordset fresh = db->openRecordset("SELECT * FROM Kinds ORDER BY ID");
    // rs has already answered for the Int32 2 while fresh has been asked nothing, so an answer
    // wrongly reused for a text or a double would make the two differ.
    for (const Variant &asked : {Variant("2"), Variant(2.0), Variant(std::int32_t(2))})
        EXPECT_EQ(rs.findFirst("\"Big\" = ?", {asked}), fresh.findFirst("\"Big\" = ?", {asked}))
            << asked.toString().toStdString();

    // The last search of the loop, for the Int32 2, left rs on Bob, so this edit changes his row.
    rs.edit();
    rs.setValue("Big", Variant(std::int32_t(5)));
    rs.update();
    EXPECT_FALSE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(2))}));
    ASSERT_TRUE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(5))}));
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));

    rs.deleteRecord();
    // Bob held the 5 and is deleted, so a search must pass over his row even though the same
    // question found it a moment ago.
    EXPECT_FALSE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(5))}));
    db->execute("UPDATE Kinds SET Big = 5 WHERE Name = 'Cy'");
    EXPECT_FALSE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(5))})); // the rows read when opened
    // Cy's new value was written past the recordset, and searches see it only once the rows are
    // read again.
    rs.requery();
    ASSERT_TRUE(rs.findFirst("\"Big\" = ?", {Variant(std::int32_t(5))}));
    EXPECT_TRUE(rs.value("Name") == Variant("Cy"));
}

TEST(Dynaset, AutonumbersFollowTheTableThroughOtherWritesAndRollbacks)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("Kinds");
    // Returns the ID as shown between addNew and update, so the numbers checked below are the ones
    // foretold before saving.
    const auto add = [&rs](const char *name) {
        rs.addNew();
        const Variant id = rs.value("ID");
        rs.setValue("Name", name);
        rs.update();
        return id.toLong();
    };
    db->beginTrans();
    EXPECT_EQ(add("A"), 4);
    EXPECT_EQ(add("B"), 5);
    db->execute("INSERT INTO Kinds (Name) VALUES ('Other')"); // 6, behind the recordset
    EXPECT_EQ(add("C"), 7);
    // An inner transaction: its rollback takes back D and the number 8, while A, B, Other and C
    // stay in the outer one.
    db->beginTrans();
    EXPECT_EQ(add("D"), 8);
    db->rollback();
    EXPECT_EQ(add("E"), 8); // the number rolled back is free again
    db->execute("DELETE FROM Kinds WHERE ID = 8");
    EXPECT_EQ(add("F"), 9); // a deleted number is not
    db->commitTrans();
    EXPECT_EQ(add("G"), 10);
    // Field names that differ only in case count as one name, so the second is refused as already
    // there.
    EXPECT_EQ(errorNumberOf([] { dao::Recordset::inMemory({{"Tag", dao::ColumnKind::Text, 5}, {"TAG", dao::ColumnKind::Long, 0}}); }),
              dao::err::QueryExists);
}

TEST(Snapshot, RefusesChangesAndJoinsReadOnly)
{
    auto db = threeRows();
    dao::Recordset snap = db->openRecordset("Kinds", dao::RecordsetType::Snapshot);
    EXPECT_EQ(errorNumberOf([&] { snap.edit(); }), dao::err::NotUpdatable);
    // A grouped row stands for several table rows, so there is none to write to, and the recordset
    // is read-only though no snapshot was asked for. The three rows share the default Flag, which
    // makes one group with N = 3.
    dao::Recordset grouped = db->openRecordset("SELECT Flag, count(*) AS N FROM Kinds GROUP BY Flag");
    EXPECT_FALSE(grouped.isUpdatable());
    EXPECT_EQ(errorNumberOf([&] { grouped.addNew(); }), dao::err::NotUpdatable);
    EXPECT_TRUE(grouped.value("N") == Variant(std::int32_t(3)));
}

TEST(Snapshot, ABareNameOpensAllItsRows)
{
    auto db = threeRows();
    db->execute("CREATE TABLE [Two Words] (N LONG)");
    db->execute("INSERT INTO [Two Words] VALUES (7)");
    // A bare name may have blanks around it and stand in brackets or double quotes. A name of two
    // words needs one of these, and a name followed by a WHERE is neither a name nor a SELECT, so
    // both are refused.
    const struct {
        const char *text;
        long rows; // -1: the text is refused
    } cases[] = {{"Kinds", 3},           {"  Kinds\n", 3},          {"[Kinds]", 3},        {"\"Kinds\"", 3},
                 {" [Two Words] ", 1},   {"\"Two Words\"", 1},     {"Two Words", -1},     {"SELECT * FROM Kinds", 3},
                 {"Kinds WHERE Big > 1", -1}};
    for (const auto &c : cases) {
        if (c.rows < 0) {
            EXPECT_NE(errorNumberOf([&] { db->openRecordset(QString::fromUtf8(c.text)); }), 0) << c.text;
            continue;
        }
        dao::Recordset rs = db->openRecordset(QString::fromUtf8(c.text), dao::RecordsetType::Snapshot);
        rs.moveLast();
        EXPECT_EQ(rs.recordCount(), c.rows) << c.text;
    }
}

TEST(Navigation, EmptyRecordsetIsAtBothEnds)
{
    auto db = kindsDatabase();
    dao::Recordset rs = db->openRecordset("Kinds");
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    // Moving to the first of no rows is an error, not a silent no-op.
    EXPECT_EQ(errorNumberOf([&] { rs.moveFirst(); }), dao::err::NoCurrentRecord);
    // Adding needs no current row, so it works on an empty recordset.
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
    // One step back from position 0 goes before the first row. Unlike in an empty recordset, only
    // bof is then true.
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    // Positions count from 0, so 2 is the third row, and it can be set from before the first row.
    rs.setAbsolutePosition(2);
    // Fields are found in any letter case, while fieldNames keeps the spelling of the query.
    EXPECT_TRUE(rs.value("name") == Variant("Cy"));
    EXPECT_EQ(rs.fieldNames(), QStringList{"Name"});
}

struct FindCase {
    const char *criteria;
    dao::Params params;
    const char *first; // nullptr: no match
};
void PrintTo(const FindCase &c, std::ostream *os) { testsupport::printCase(os, {c.criteria, c.first}); }

class Finding : public ::testing::TestWithParam<FindCase> {};

TEST_P(Finding, FindFirstOnSimpleConditions)
{
    auto db = threeRows();
    // Gives Bob alone a day and an amount, for the cases that search by them. 2024-05-01 is day
    // 45413, the number the Day case passes.
    db->execute("UPDATE Kinds SET Day = '2024-05-01', Amount = 25000 WHERE Name = 'Bob'");
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY Name", dao::RecordsetType::Snapshot);
    // Starts on the last row, so a search that only went onward from the current row would miss
    // Ann and Bob.
    rs.moveLast();
    const FindCase &c = GetParam();
    const bool found = rs.findFirst(c.criteria, c.params);
    EXPECT_EQ(found, c.first != nullptr) << c.criteria;
    EXPECT_EQ(rs.noMatch(), c.first == nullptr);
    EXPECT_TRUE(rs.value("Name") == Variant(c.first ? c.first : "Cy")) << c.criteria; // a miss stays put
}

// Rows are in name order, so "Big > 1" stops at Bob before Cy. In single quotes 'Big' is a text
// and not the field, so the OR case can match only through its first half, at Cy. In the EXISTS
// case, name inside the subquery has to reach the row being tested.
INSTANTIATE_TEST_SUITE_P(
    Conditions, Finding,
    ::testing::Values(FindCase{"Name = ?", {Variant("BOB")}, "Bob"},
                      FindCase{"Big = ?", {Variant(std::int32_t(3))}, "Cy"},
                      FindCase{"Big > 1", {}, "Bob"},
                      FindCase{"Day = ?", {Variant(vb::Date{45413})}, "Bob"},
                      FindCase{"Amount = ?", {Variant(vb::Currency{25000})}, "Bob"},
                      FindCase{"JETLIKE(Name, 'c*')", {}, "Cy"},
                      FindCase{"Day IS NULL AND Big = 1", {}, "Ann"},
                      FindCase{"Name = ?", {Variant("Zed")}, nullptr},
                      // fields named in every way SQL allows, beside texts and comments that look like names
                      FindCase{"[big] = 2 AND \"NAME\" <> 'Name'", {}, "Bob"},
                      FindCase{"`Big`+0 = 3 OR 'Big' = Name", {}, "Cy"},
                      FindCase{"Big = 3 /* Day */", {}, "Cy"},
                      FindCase{"EXISTS (SELECT 1 WHERE name LIKE 'a%')", {}, "Ann"}),
    testsupport::PrintedCaseName());

TEST(Finding, NextAndPreviousWalkTheMatches)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT * FROM Kinds ORDER BY Name");
    ASSERT_TRUE(rs.findFirst("Big <> 2"));
    EXPECT_TRUE(rs.value("Name") == Variant("Ann"));
    // The search begins after the current row, so it passes Bob, whose Big is 2, and stops at Cy.
    // Nothing follows Cy, hence the miss after it.
    ASSERT_TRUE(rs.findNext("Big <> 2"));
    EXPECT_TRUE(rs.value("Name") == Variant("Cy"));
    EXPECT_FALSE(rs.findNext("Big <> 2"));
    // Searches back from the end: Cy has 3 and fails, Bob has 2 and fits. findPrevious then goes
    // on from Bob to Ann.
    ASSERT_TRUE(rs.findLast("Big < 3"));
    EXPECT_TRUE(rs.value("Name") == Variant("Bob"));
    ASSERT_TRUE(rs.findPrevious("Big < 3"));
    EXPECT_TRUE(rs.value("Name") == Variant("Ann"));
}

TEST(InMemory, BuiltFieldByFieldThenRows)
{
    // Fields come first and rows after: once rows have been added, a further appendField is
    // refused with InvalidOperation.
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
    // The text is one character too long for the field, yet the error is UpdateWithoutEdit,
    // because no addNew or edit is open to take a value.
    EXPECT_EQ(errorNumberOf([&] { rs.setValue("EarTag", QString(21, QChar('x'))); }), dao::err::UpdateWithoutEdit);
}

// A value set takes its field's kind, whether it has it already or not; a field is found by
// the name's text, wherever that text lies.
TEST(InMemory, SetValuesTakeTheFieldsKind)
{
    // A Date field drops the time (45413.75 becomes 45413) while DateTime keeps it, YesNo turns 3
    // into true, and Single rounds 0.1 to float precision. An Empty value is held as Null, even by
    // a field of Unknown kind.
    const struct {
        dao::ColumnKind kind;
        Variant set;
        Variant held;
    } cases[] = {
        {dao::ColumnKind::Long, Variant("12"), Variant(std::int32_t(12))},
        {dao::ColumnKind::Long, Variant(std::int16_t(7)), Variant(std::int32_t(7))},
        {dao::ColumnKind::Integer16, Variant(std::int16_t(7)), Variant(std::int16_t(7))},
        {dao::ColumnKind::Double, Variant(std::int32_t(3)), Variant(3.0)},
        {dao::ColumnKind::Single, Variant(0.1), Variant(static_cast<double>(0.1f))},
        {dao::ColumnKind::Text, Variant(std::int32_t(3)), Variant("3")},
        {dao::ColumnKind::YesNo, Variant(std::int32_t(3)), Variant(true)},
        {dao::ColumnKind::Date, Variant(vb::Date{45413.75}), Variant(vb::Date{45413})},
        {dao::ColumnKind::DateTime, Variant(vb::Date{45413.75}), Variant(vb::Date{45413.75})},
        {dao::ColumnKind::Unknown, Variant(vb::Date{45413.75}), Variant(vb::Date{45413.75})},
        {dao::ColumnKind::Long, Variant(), Variant::null()},
        {dao::ColumnKind::Unknown, Variant(), Variant::null()},
    };
    for (const auto &c : cases) {
        dao::Recordset rs = dao::Recordset::inMemory({{"Value", c.kind, 0}});
        rs.addNew();
        rs.setValue("Value", c.set);
        // The type is compared on its own, so that a 7 left as Int16 in a Long field fails
        // whatever == makes of the two.
        EXPECT_EQ(rs.value("Value").type(), c.held.type()) << static_cast<int>(c.kind);
        EXPECT_TRUE(rs.value("Value") == c.held) << static_cast<int>(c.kind);
    }
    dao::Recordset rs = dao::Recordset::inMemory({{"Name", dao::ColumnKind::Text, 0}, {"Note", dao::ColumnKind::Text, 0}});
    rs.addNew();
    // Asks often enough that any shortcut for repeated names would be in use before the check
    // below.
    for (int asked = 0; asked < 100; ++asked) // a recordset asked for names often
        rs.value(asked % 2 ? QStringLiteral("Name") : QStringLiteral("Note"));
    QString name = QString::fromLatin1("Note");
    rs.setValue(name, "a note");
    const QChar *at = name.constData();
    name.replace(0, 4, QStringLiteral("Name")); // the same characters' place, another text
    // The test depends on the new text lying at the old address, so it stops here if the string
    // was moved. A lookup that went by address would then put "a name" into Note.
    ASSERT_EQ(name.constData(), at);
    rs.setValue(name, "a name");
    EXPECT_TRUE(rs.value("Name") == Variant("a name"));
    EXPECT_TRUE(rs.value("Note") == Variant("a note"));
}

TEST(Unset, RecordsetRaisesObjectInvalid)
{
    // A default-constructed recordset can be asked whether it is open, but asking it for eof
    // raises NotOpen.
    dao::Recordset rs;
    EXPECT_FALSE(rs.isOpen());
    EXPECT_EQ(errorNumberOf([&] { rs.eof(); }), dao::err::NotOpen);
}

} // namespace

namespace {

TEST(RecordsetFields, FoundByNameWithoutRegardToCaseTheExactNameFirst)
{
    auto db = kindsDatabase();
    // A query may name two fields alike: the one named exactly so wins, else the first.
    dao::Recordset rs = db->openRecordset(
        "SELECT 1 AS Tag, 2 AS TAG, 3 AS tag, 4 AS \"Ärger\", 5 AS \"ſum\", 6 AS Big, 7 AS Big, 8 AS abcdsumx, 9 AS abcdsumxy",
        dao::RecordsetType::Snapshot);
    // "tAg" fits none of the three tags exactly, so the first, 0, wins; "Big" is exact twice and
    // also takes the first. Case is folded beyond ASCII: the long s (ſ) equals s, so "SUM" finds
    // "ſum". The last two names differ only in a final letter, so a name must match to its end.
    const struct {
        const char *name;
        int field;
    } cases[] = {{"Tag", 0}, {"TAG", 1}, {"tag", 2}, {"tAg", 0}, {"ärger", 3}, {"ÄRGER", 3}, {"SUM", 4},
                 {"big", 5}, {"Big", 5}, {"ABCDſUMX", 7}, {"abcdSUMX", 7},
                 {"ABCDſUMXY", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs.fieldIndex(QString::fromUtf8(c.name)), c.field);
        EXPECT_TRUE(rs.hasField(QString::fromUtf8(c.name)));
    }
    // A beginning of a name is no match, nor is an empty one. hasField answers false where
    // fieldIndex raises an error.
    EXPECT_FALSE(rs.hasField("Ta"));
    EXPECT_FALSE(rs.hasField(""));
    EXPECT_EQ(errorNumberOf([&] { rs.fieldIndex("Tags"); }), dao::err::ItemNotFound);

    // An in-memory recordset's fields are found so as they are appended.
    dao::Recordset mem = dao::Recordset::inMemory({{"EarTag", dao::ColumnKind::Text, 20}});
    // EarTag holds index 0, so F0 gets 1 and F39 gets 40. Names must still be found, and
    // duplicates refused, after the fields have grown well past the first one.
    for (int i = 0; i < 40; ++i)
        mem.appendField(QStringLiteral("F%1").arg(i), dao::ColumnKind::Long);
    EXPECT_EQ(mem.fieldIndex("eartag"), 0);
    EXPECT_EQ(mem.fieldIndex("f39"), 40);
    EXPECT_EQ(errorNumberOf([&] { mem.appendField("EARTAG", dao::ColumnKind::Long); }), dao::err::QueryExists);
}

} // namespace

namespace {

TEST(RecordsetFields, HoldsNothingAsksTheRowOrTheBufferBeingWritten)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT Name, Day FROM Kinds ORDER BY Name", dao::RecordsetType::Dynaset);
    EXPECT_FALSE(rs.holdsNothing(0));
    EXPECT_TRUE(rs.holdsNothing(1)); // Null in the row
    // Ann is still the row underneath and has a name, but during addNew the question goes to the
    // buffer, which has none yet.
    rs.addNew();
    EXPECT_TRUE(rs.holdsNothing(0));
    rs.setValue(0, Variant("Dee"));
    EXPECT_FALSE(rs.holdsNothing(0));
    rs.cancelUpdate();
    // The query has two fields, 0 and 1, so index 2 is out of range.
    EXPECT_EQ(errorNumberOf([&] { rs.holdsNothing(2); }), dao::err::ItemNotFound);
    // One move past the last row leaves no current row, and the question is then an error, not a
    // yes.
    rs.moveLast();
    rs.moveNext();
    EXPECT_EQ(errorNumberOf([&] { rs.holdsNothing(0); }), dao::err::NoCurrentRecord);
}

// The filler gives each kind a value of its own, so that a test sees which kind each field was
// filled as.
const Variant &fillerOfKind(dao::ColumnKind kind)
{
    // Static because the function returns a reference to one of them, which has to outlive the
    // call.
    static const Variant text{QStringLiteral("-")}, flag{false}, number{std::int32_t(7)};
    return kind == dao::ColumnKind::Text || kind == dao::ColumnKind::Memo ? text
           : kind == dao::ColumnKind::YesNo                                ? flag
                                                                           : number;
}

TEST(RecordsetFields, FillNothingFillsTheEmptyFieldsOfTheRowBeingWrittenAlone)
{
    auto db = threeRows();
    dao::Recordset rs = db->openRecordset("SELECT ID, Name, Note, Flag, Big FROM Kinds ORDER BY Name",
                                          dao::RecordsetType::Dynaset);
    rs.addNew();
    rs.setValue(1, Variant("Dee"));
    rs.setValue(2, Variant()); // Empty counts as nothing
    // Read before the fill, to show below that fillNothing leaves the ID alone and does not give
    // it the number filler 7.
    const Variant autoNumber = rs.value(0);
    rs.fillNothing(fillerOfKind);
    EXPECT_TRUE(rs.value(0) == autoNumber); // the autonumber is the engine's to give
    EXPECT_TRUE(rs.value(1) == Variant("Dee"));
    EXPECT_TRUE(rs.value(2) == Variant("-"));
    EXPECT_TRUE(rs.value(3) == Variant(false));
    EXPECT_TRUE(rs.value(4) == Variant(std::int32_t(7)));
    rs.update();
    // Reads the row from the table to show that the filled values were saved and not merely shown;
    // a false Flag is stored as 0.
    EXPECT_EQ(db->scalar("SELECT Note || '/' || Flag || '/' || Big FROM Kinds WHERE Name = 'Dee'").toString(),
              QStringLiteral("-/0/7"));

    // Outside an edit a row with nothing in a field is refused, one with every field held is left.
    rs.moveFirst(); // Ann: Note and Flag's default aside, Note is Null
    EXPECT_EQ(errorNumberOf([&] { rs.fillNothing(fillerOfKind); }), dao::err::UpdateWithoutEdit);
    // Name and Big are set in all three rows, so there is nothing to fill: the call passes outside
    // an edit, and it must not open one either.
    dao::Recordset full = db->openRecordset("SELECT Name, Big FROM Kinds ORDER BY Name", dao::RecordsetType::Dynaset);
    full.fillNothing(fillerOfKind);
    EXPECT_EQ(full.editMode(), dao::Recordset::EditMode::None);
}

} // namespace
