// Failures of the dataset overview after the identifier is known.
#include "support/ProgramFolderFixture.h"

#include "vb/VbError.h"
#include "datasets/DatasetOverview.h"

using namespace datasets;

namespace {

class DatasetOverviewTest : public ProgramFolderFixture {};

// A dataset that already has its identifier gives the empty summary for any later failure; one
// that was just given an identifier keeps it and passes the failure on.
TEST_F(DatasetOverviewTest, LateFailuresDependOnWhetherTheIdentifierWasNew)
{
    const struct {
        const char *name;
        const char *sql;
        DataSetOverviewFields fields;
    } failures[] = {
        {"no events table", "DROP TABLE Usage", {false, false, false, false, true, false}},
        {"no stock types table", "DROP TABLE StockTypes", {false, false, false, false, true, false}},
    };
    for (const auto &c : failures) {
        QString path = datasetFile(QStringLiteral("had.CDF"),
                                   QStringLiteral("UPDATE CONTROL SET CFYQUID = 'X1'; ") + QString::fromLatin1(c.sql));
        EXPECT_EQ(GetDataSetOverview(path, c.fields), QString()) << c.name;
        EXPECT_FALSE(openDataset().isSet()) << c.name;

        path = datasetFile(QStringLiteral("new.CDF"),
                           QStringLiteral("UPDATE CONTROL SET CFYQUID = NULL; ") + QString::fromLatin1(c.sql));
        EXPECT_THROW(GetDataSetOverview(path, c.fields), vb::VbError) << c.name;
        CloseProgramDataSet();
        auto db = dao::Database::open(path);
        EXPECT_FALSE(db->scalar(QStringLiteral("SELECT CFYQUID FROM CONTROL")).toString().isEmpty()) << c.name;
        db->close();
    }
}

} // namespace
