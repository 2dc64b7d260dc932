/*
 * Checks the dataset template found at JVR_DATA_TEMPLATE_PATH: its control row, the rows and
 * tables it must hold, its column kinds and the keys that refuse duplicates. The fixture copies
 * the template into a scratch folder, makes the copy writable and opens it, so rows inserted by a
 * test stay in that test's copy. The tests then ask their questions in SQL through count, or
 * through a snapshot and the schema calls. Most expected values are literals here, so a change to
 * the template's content may need a matching change in these tests.
 */
#include "DaoTestSupport.h"

#include "dao/DataTemplate.h"
#include "dao/Recordset.h"
#include "support/TestSupport.h"

#include <QFile>

using vb::Variant;

namespace {

// Every test works on its own copy, as the program does.
class DataTemplate : public ::testing::Test {
protected:
    // A failed copy ends SetUp at the ASSERT, and gtest then leaves out the test body, so no test
    // goes on to use a null db.
    void SetUp() override
    {
        const QString path = dir.path("Live.CDF");
        ASSERT_TRUE(QFile::copy(JVR_DATA_TEMPLATE_PATH, path)) << JVR_DATA_TEMPLATE_PATH;
        // QFile::copy carries the permissions over, so a read-only template would give a copy that
        // refuses the inserts of KeysRefuseDuplicates.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db = dao::Database::open(path);
    }
    long count(const QString &sql, const dao::Params &params = {}) { return db->scalar(sql, params).toLong(); }

    // Members are destroyed in reverse order, so db drops its reference to the database before the
    // folder object goes.
    testsupport::ScratchDir dir;
    std::shared_ptr<dao::Database> db;
};

TEST_F(DataTemplate, HasTheControlRowAtItsDataVersion)
{
    EXPECT_TRUE(QString(JVR_DATA_TEMPLATE_PATH).endsWith(dao::kDataTemplateFileName));
    dao::Recordset control = db->openRecordset("SELECT * FROM Control", dao::RecordsetType::Snapshot);
    ASSERT_EQ(control.recordCount(), 1);
    EXPECT_TRUE(control.value("CFDataVerNo") == Variant(dao::kDataTemplateDataVersion));
    EXPECT_LT(control.fieldIndex("CFDataVerNo"), control.fieldIndex("CFVerNo"));
    EXPECT_TRUE(control.value("CFYQUID") == Variant(""));
    EXPECT_EQ(control.value("CFThisYE").type(), vb::VarType::Date);
    EXPECT_GE(control.value("CFScheduleParams").toString().split(',').size(), 6);
    EXPECT_FALSE(control.value("CFScheduleParams").toString().split(',')[2] == "True");
    // split keeps empty parts, so ten parts mean exactly nine commas, whatever stands between
    // them.
    EXPECT_EQ(control.value("CFLabelParams").toString().split(',').size(), 10);
    EXPECT_EQ(control.value("CFOrderStatusText").toString().split('|').size(), 8);
    EXPECT_EQ(control.value("CFOrderStatusDefaultRange").toString().split('|').size(), 10);
    EXPECT_EQ(count("PRAGMA user_version"), dao::kDataTemplateLayoutVersion);
}

TEST_F(DataTemplate, HasTheRowsEveryOpenNeeds)
{
    EXPECT_EQ(count("SELECT count(*) FROM Customers WHERE JETLIKE(NARecType, '*[^]*')"), 1);
    EXPECT_GE(count("SELECT count(*) FROM Customers WHERE JETLIKE(NARecType, '*V*')"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Customers WHERE NAID = 0"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Deadstock WHERE DSFixed = 'Z' AND DSDesc = 'MASTITIS'"), 1);
    for (const char *code : {"V", "B", "L", "4", "D"})
        EXPECT_EQ(count("SELECT count(*) FROM Deadstock WHERE DSFixed = ?", {code}), 1) << code;
    // DISTINCT counts a code once even if several rows carry it, so ten is reached only when every
    // listed code is present.
    EXPECT_EQ(count("SELECT count(DISTINCT LDSCode) FROM LDTypes WHERE LDSType = 'L' "
                    "AND LDSCode IN ('A','B','D','F','G','O','P','S','V','M')"),
              10);
    for (const char *group : {"PAYROLL", "LEDGER", "BIRTHDAYS"})
        EXPECT_EQ(count("SELECT count(*) FROM StockLocGroup WHERE SLGType = 'NR' AND UCASE(SLGDesc) = ?", {group}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM StockLocGroup WHERE SLGType = 'B1' AND SLGDFalt <> 0 AND SLGNo < 80"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM StockTypes s JOIN NominalCodes n ON n.NomNo = s.STAssetNom "
                    "WHERE s.STType = 'B1' AND n.NomStkType = 'B1'"),
              1);
    // The next number must lie strictly above the highest in use: with a highest UoMNo of 50, a
    // counter of 50 fails and 51 passes.
    EXPECT_GT(count("SELECT CFNextStockID FROM CONTROL"), count("SELECT max(DSIDNo) FROM Deadstock"));
    EXPECT_GT(count("SELECT CFNextSLGNo FROM CONTROL"), count("SELECT max(SLGNo) FROM StockLocGroup"));
    EXPECT_GT(count("SELECT CFNextUoMNo FROM CONTROL"), count("SELECT max(UoMNo) FROM UoM"));
    EXPECT_FALSE(db->tableExists("LabJobs"));
    EXPECT_EQ(count("SELECT count(*) FROM PREmployments"), 0);
}

TEST_F(DataTemplate, HoldsEveryTableOfADataset)
{
    const char *tables[] = {"Breed", "CONTROL", "Customers", "Deadstock", "DSXRB", "GroupMove", "Invoice",
                            "InvoiceAn", "JohnesAn", "LDTypes", "Livestock", "LSAddInfo", "MilkAn",
                            "MilkAn_Archive", "Movements", "MROLineNos", "NominalCodes", "NomTotsMonthly",
                            "Orders", "Parameters", "Payments", "PREmployments", "PRPay", "Schedule", "Sex",
                            "StockLocGroup", "StockTake", "StockTypes", "UoM", "Usage", "YearEnds", "YQnotes"};
    for (const char *table : tables)
        EXPECT_TRUE(db->tableExists(table)) << table;
    EXPECT_EQ(db->column("Usage", "UseDesc").size, 30);
    EXPECT_EQ(db->column("Usage", "UseChecked").kind, dao::ColumnKind::YesNo);
    EXPECT_EQ(db->column("Movements", "MoveDate").kind, dao::ColumnKind::DateTime);
    EXPECT_EQ(db->column("Invoice", "InvNet").kind, dao::ColumnKind::Currency);
    EXPECT_TRUE(db->column("LSAddInfo", "LSABV").defaultValue == Variant(0.0));
}

TEST_F(DataTemplate, KeysRefuseDuplicates)
{
    // This clash is with a row the template already holds; the two cases below insert their own
    // first row.
    EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO UoM (UoMNo, UoMCode) VALUES (50, 'kg')"); }),
              dao::err::DuplicateKey);
    db->execute("INSERT INTO Livestock (LSIDNo, LSEarTag) VALUES (1000, 'UK1')");
    // The ear tags differ, so it is the repeated number 1000 that clashes.
    EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO Livestock (LSIDNo, LSEarTag) VALUES (1000, 'UK2')"); }),
              dao::err::DuplicateKey);
    db->execute("INSERT INTO MilkAn (MALSID, MADate) VALUES (1000, '2024-01-01')");
    EXPECT_EQ(errorNumberOf([&] { db->execute("INSERT INTO MilkAn (MALSID, MADate) VALUES (1000, '2024-01-01')"); }),
              dao::err::DuplicateKey);
}

} // namespace
