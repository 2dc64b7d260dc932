// A herd dataset with automatic depreciation on opens with its depreciation posted, and its
// Output is the same as with depreciation off.
#include "MainWindowFixture.h"

#include "dao/Recordset.h"
#include "support/DepreciatingAsset.h"
#include "veyshared/PublicFunctions.h"
#include "workspace/frmMain.h"

#include <QFile>

using workspace::frmMain;

namespace {

// Loads two generated herds through the main window, one with automatic depreciation and one
// without, then compares their posted invoices and Output files. Each dialog answer is queued just
// before the click that uses it. The export date comes from a replaced asker, which is shared by
// all windows and therefore restored in TearDown.
class AutoDepreciationLoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Answers with the same date each time, so the two outputs can be compared and no window
        // waits for input.
        previousAsker = frmMain::setExportDateAsker(
            [](const controls::GetParamsSetUp &, QWidget *) { return vb::Variant(vb::fromQDate(QDate(2024, 3, 31))); });
    }
    void TearDown() override
    {
        frmMain::setExportDateAsker(previousAsker);
        MainWindowFixture::TearDown();
    }
    // A simulated herd holding an "SL" rate-4 asset bought this year for 9,000.
    QString assetHerd(const QString &name, bool autoDepreciate) const
    {
        const QString path = herdDataset(name);
        testsupport::addDepreciatingAsset(path, autoDepreciate);
        return path;
    }
    // Loads the dataset, reports its depreciation pairs and writes its Output.
    QString loadAndOutput(const QString &dataset, const QString &csv, QStringList &pairs)
    {
        // Local to the call, so the second dataset is loaded by a new window.
        frmMain window;
        dialogs->queueAnswer(dataset);
        window.cmdLoad_Click();
        EXPECT_TRUE(window.isDataLoaded()) << messages->prompts().join('\n').toStdString();
        // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used where a value is
        // returned, so it leaves by hand before using the dataset.
        if (!window.isDataLoaded())
            return {};
        dao::Recordset rs = g().DBDll->openRecordset(
            QStringLiteral("SELECT InvType, InvNom, InvDate, InvNet FROM Invoice WHERE InvRef = 'AutoDep' ORDER BY InvID"),
            dao::RecordsetType::Snapshot);
        for (; !rs.eof(); rs.moveNext())
            pairs << QStringLiteral("%1 %2 %3 %4")
                         .arg(rs.value(0).toString(), rs.value(1).toString(),
                              vb::toQDate(rs.value(2).toDate()).toString(QStringLiteral("d/M")))
                         .arg(rs.value(3).toDouble());
        dialogs->queueAnswer(csv);
        window.cmdOutput_Click();
        QFile file(csv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << messages->prompts().join('\n').toStdString();
        return QString::fromUtf8(file.readAll());
    }
    frmMain::ExportDateAsker previousAsker;
};

// Each month gives two rows, F A120 and T E6000, so five months make ten. The monthly share is
// 187.5 and is expected as 187; February ends on the 29th in 2024.
TEST_F(AutoDepreciationLoadTest, DepreciationIsPostedMonthlyAndLeavesTheOutputAlone)
{
    QStringList withPairs, withoutPairs;
    const QString with = loadAndOutput(assetHerd(QStringLiteral("On.QDF"), true), inputs.path(QStringLiteral("on.csv")),
                                       withPairs);
    const QString without = loadAndOutput(assetHerd(QStringLiteral("Off.QDF"), false),
                                          inputs.path(QStringLiteral("off.csv")), withoutPairs);
    // The fixed clock stands on 20 May 2024: five elapsed months of 9,000 / 4 / 12.
    EXPECT_EQ(withPairs, (QStringList{"F A120 31/1 187", "T E6000 31/1 187", "F A120 29/2 187", "T E6000 29/2 187",
                                      "F A120 31/3 187", "T E6000 31/3 187", "F A120 30/4 187", "T E6000 30/4 187",
                                      "F A120 31/5 187", "T E6000 31/5 187"}));
    EXPECT_TRUE(withoutPairs.isEmpty());
    // Without this, two failed runs would both return empty text and pass as equal.
    EXPECT_FALSE(with.isEmpty());
    EXPECT_EQ(with, without);
    EXPECT_FALSE(vey::program().pf->HoldsControlLock());
}

} // namespace
