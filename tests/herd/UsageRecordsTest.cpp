// Creating usage rows: the rule set, the stored columns, and the follow-ups.
#include "HerdRecordsFixture.h"

#include "herd/UsageRecords.h"
#include "vb/VbError.h"
#include "veyshared/PublicFunctions.h"

namespace {

using herdtest::HerdRecordsFixture;

// The tests build a usage array, change a few elements, store it and compare the stored columns.
// Follow-up calls to other modules land in the fakes, which record them as text.
class UsageRecordsTest : public HerdRecordsFixture {
protected:
    // Returns an array for an ordinary use of 2 a day for 3 days, which the tests then alter.
    // upper is the array's highest index: 37 takes in the check mark element, while a smaller
    // value imitates a caller with a shorter array. The status is left unset on purpose, so the
    // writer's default applies unless a test fills it.
    static herd::UsageRecordArray usageOf(std::int32_t item, const char *itemType, std::int32_t animal,
                                          const char *stockType, vb::Date date, int upper = 37)
    {
        herd::UsageRecordArray usage(upper);
        usage[herd::UsageElement::UseDSIDType] = QString::fromLatin1(itemType);
        usage[herd::UsageElement::UseDSID] = item;
        usage[herd::UsageElement::UseLSIDType] = QString::fromLatin1(stockType);
        usage[herd::UsageElement::UseLSID] = animal;
        usage[herd::UsageElement::UseType] = QStringLiteral("U");
        usage[herd::UsageElement::UseSubType] = QString();
        usage[herd::UsageElement::UseDate] = date;
        usage[herd::UsageElement::UseQtyPerDay] = 2.0;
        usage[herd::UsageElement::UseDays] = std::int32_t{3};
        usage[herd::UsageElement::UseDesc] = QStringLiteral("EVENT");
        usage[herd::UsageElement::UseValue] = QString();
        usage[herd::UsageElement::UseNAID] = std::int32_t{1};
        usage[herd::UsageElement::UseBatchNo] = QString();
        usage[herd::UsageElement::UseDSLoc] = std::int32_t{0};
        usage[herd::UsageElement::UseLSSize] = 1.0;
        return usage;
    }
    // Creates the row; the stored row as a snapshot (no row when nothing was stored).
    dao::Recordset create(const herd::UsageRecordArray &usage, const herd::UsageWriteOptions &options = {})
    {
        // No row has ID -1, so the query below finds nothing unless the call sets a new ID.
        std::int32_t id = -1;
        herd::CreateSimpleUsageRecord(usage, options, id);
        return db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = ?"), dao::RecordsetType::Snapshot,
                                  {id});
    }
    // The stock-item snapshot the import's event commit opens once per run.
    static dao::Recordset importItems()
    {
        // The left join keeps items whose type has no StockTypes row; their asset nominal and cost
        // centre are then null.
        return db().openRecordset(
            QStringLiteral("SELECT DSIDNo, DSFixed, DSDesc, DSStkFlag, DSTradNom, DSCost, DSChkInterval, "
                           "DSVetChkInterval, STAssetNom, STCC  FROM Deadstock Left Join StockTypes ON "
                           "Deadstock.DSIDType = StockTypes.STType"),
            dao::RecordsetType::Snapshot);
    }
    static QString text(const dao::Recordset &rs, const char *column) { return rs.value(QString::fromLatin1(column)).toString(); }

    const vb::Date day = vb::DateSerial(2024, 5, 1);
};

// A row that breaks a rule must raise its error, set the ID to 0 and leave the Usage table empty.
// The same unknown item 999 gives 2057 when it is missing from a recordset that was handed in, and
// 3021 when the function has to look it up in the database.
TEST_F(UsageRecordsTest, RejectedRowsStoreNothing)
{
    dao::Recordset items = importItems();
    const struct {
        const char *name;
        std::function<void(herd::UsageRecordArray &)> change;
        bool handItems;
        long number;
        const char *source;
    } cases[] = {
        {"usage type X", [](auto &u) { u[herd::UsageElement::UseType] = QStringLiteral("X"); }, false, 2056,
         "CreateSimpleUsageRecord|Can't handle usage type X"},
        {"sub type Q", [](auto &u) { u[herd::UsageElement::UseSubType] = QStringLiteral("Q"); }, false, 2056,
         "CreateSimpleUsageRecord|UseSubType (index 6) not valid - Q"},
        {"revenue item with +, expense nominal",
         [](auto &u) {
             u[herd::UsageElement::UseDSIDType] = QStringLiteral("ZR");
             u[herd::UsageElement::UseDSID] = kRevenue;
             u[herd::UsageElement::UseSubType] = QStringLiteral("+");
         },
         false, 2056, "CreateSimpleUsageRecord|Attemped -ve usage for Expense"},
        {"item missing from the handed recordset", [](auto &u) { u[herd::UsageElement::UseDSID] = 999; }, true, 2057,
         "CreateSimpleUsageRecord|Supplied Deadstock Recordset does not contain ID 999"},
        {"item missing from the dataset", [](auto &u) { u[herd::UsageElement::UseDSID] = 999; }, false, 3021,
         "CreateSimpleUsageRecord|"},
    };
    for (const auto &c : cases) {
        herd::UsageRecordArray usage = usageOf(kMedicine, "ZM", kCow, "B1", day);
        c.change(usage);
        herd::UsageWriteOptions options;
        // A null pointer makes the function read the item from the database itself.
        options.deadstock = c.handItems ? &items : nullptr;
        // Starts at -1, so the 0 expected after the error shows that the call reset it.
        std::int32_t id = -1;
        try {
            herd::CreateSimpleUsageRecord(usage, options, id);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
            // Only the start is compared, since the case with error 3021 expects no more than the
            // function's name in front.
            EXPECT_TRUE(error.source().startsWith(QString::fromLatin1(c.source))) << c.name << ": " << error.source().toStdString();
            // The engine's message goes on with the error.
            if (c.number == 3021)
                EXPECT_EQ(error.description(), QStringLiteral("No current record.")) << c.name;
        }
        EXPECT_EQ(id, 0) << c.name;
        EXPECT_EQ(countOf("Usage"), 0) << c.name;
    }
    // The types and sub types the rules let through ("UP" passes the rule; the column holds one letter).
    EXPECT_EQ(testsupport::errorNumberOf([&] {
                  herd::UsageRecordArray usage = usageOf(kWeighed, "ZZ", kCow, "B1", day);
                  usage[herd::UsageElement::UseType] = QStringLiteral("UP");
                  herd::CheckUsageType(usage);
              }),
              0);
    // Twelve combinations, empty ones included, and each must store a row.
    for (const char *type : {"", "U", "P"})
        for (const char *subType : {"", "?", "T", "D"}) {
            herd::UsageRecordArray usage = usageOf(kWeighed, "ZZ", kCow, "B1", day);
            usage[herd::UsageElement::UseType] = QString::fromLatin1(type);
            usage[herd::UsageElement::UseSubType] = QString::fromLatin1(subType);
            EXPECT_FALSE(create(usage).eof()) << type << "/" << subType;
        }
}

// Each case alters one aspect of an ordinary row and checks the columns that it touches. Together
// they fix the writer's defaults, the cutting of long texts, the handling of values that are no
// number, and the difference between a planned and an actual row.
TEST_F(UsageRecordsTest, StoredColumnsFollowTheArray)
{
    const struct {
        const char *name;
        std::function<void(herd::UsageRecordArray &)> change;
        int upper;
        std::function<void(const dao::Recordset &)> check;
    } cases[] = {
        {"upper bound 22", [](auto &) {}, 22,
         [](const dao::Recordset &rs) {
             // The array ends before the status and the elements that follow, so the defaults must
             // be stored: status 2, empty texts and zero.
             EXPECT_EQ(rs.value("UseStatus").toLong(), 2);
             EXPECT_EQ(text(rs, "UseTrans"), QString());
             EXPECT_EQ(text(rs, "UseIDMark"), QString());
             EXPECT_EQ(rs.value("UseAddInfo1").toLong(), 0);
         }},
        {"long description and batch",
         [](auto &u) {
             u[herd::UsageElement::UseDesc] = QString(40, QLatin1Char('d'));
             u[herd::UsageElement::UseBatchNo] = QStringLiteral("B2345678901234567890");
         },
         37,
         [](const dao::Recordset &rs) {
             // Long texts are cut to the column and not refused: 40 letters become 30, and the
             // batch number of 20 characters keeps its first 15.
             EXPECT_EQ(text(rs, "UseDesc"), QString(30, QLatin1Char('d')));
             EXPECT_EQ(text(rs, "UseBatchNo"), QStringLiteral("B23456789012345"));
         }},
        {"quantity that is no number", [](auto &u) { u[herd::UsageElement::UseQtyPerDay] = QStringLiteral("abc"); }, 37,
         [](const dao::Recordset &rs) { EXPECT_EQ(rs.value("UseQtyPerDay").toDouble(), 0); }},
        {"status held as empty text", [](auto &u) { u[herd::UsageElement::UseStatus] = QString(); }, 37,
         [](const dao::Recordset &rs) { EXPECT_EQ(rs.value("UseStatus").toLong(), 2); }},
        {"planned row",
         [](auto &u) {
             // Status 1 makes the row a plan. The array still holds 1 May 2024 and 2 a day as
             // actual use, but these must be stored as the absent date and 0, while the estimates
             // are kept. A plan gets no nominal either.
             u[herd::UsageElement::UseDateEst] = vb::DateSerial(2024, 7, 1);
             u[herd::UsageElement::UseQtyPerDayEst] = 4.0;
             u[herd::UsageElement::UseStatus] = std::int32_t{1};
         },
         37,
         [](const dao::Recordset &rs) {
             EXPECT_EQ(rs.value("UseStatus").toLong(), 1);
             EXPECT_EQ(rs.value("UseDate").toDate(), vb::kAbsentDate);
             EXPECT_EQ(rs.value("UseQtyPerDay").toDouble(), 0);
             EXPECT_EQ(rs.value("UseDateEst").toDate(), vb::DateSerial(2024, 7, 1));
             EXPECT_EQ(rs.value("UseQtyPerDayEst").toDouble(), 4);
             EXPECT_EQ(text(rs, "UseTradNom"), QString());
         }},
        {"ordinary row ignores estimates",
         [](auto &u) {
             // The status is unset here and becomes 2, so the planned quantity of 4 must be
             // dropped and stored as 0.
             u[herd::UsageElement::UseDateEst] = vb::DateSerial(2024, 7, 1);
             u[herd::UsageElement::UseQtyPerDayEst] = 4.0;
         },
         37, [](const dao::Recordset &rs) { EXPECT_EQ(rs.value("UseQtyPerDayEst").toDouble(), 0); }},
        {"quarters, value and feed marker",
         [](auto &u) {
             u[herd::UsageElement::UseValue] = 12.5;
             u[herd::UsageElement::UseIDMark] = QStringLiteral("1");
             u[herd::UsageElement::UseQuarterFL] = std::int16_t{1};
             u[herd::UsageElement::UseQuarterBR] = std::int16_t{1};
         },
         37,
         [](const dao::Recordset &rs) {
             EXPECT_EQ(rs.value("UseValue").toDouble(), 12.5);
             EXPECT_EQ(text(rs, "UseIDMark"), QStringLiteral("1"));
             EXPECT_EQ(rs.value("UseQuarterFL").toLong(), 1);
             EXPECT_EQ(rs.value("UseQuarterBR").toLong(), 1);
         }},
    };
    for (const auto &c : cases) {
        // The upper bound comes from the case, so a short array passes through the same checks as
        // a full one.
        herd::UsageRecordArray usage = usageOf(kMedicine, "ZM", kCow, "B1", day, c.upper);
        c.change(usage);
        // Kept for the comparison below: cutting a text or clearing a date must happen on the
        // writer's side and not in the caller's array.
        const herd::UsageRecordArray before = usage;
        dao::Recordset rs = create(usage);
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(rs.eof());
        c.check(rs);
        EXPECT_EQ(usage, before) << "the caller's array stays as it was";
    }
    // Stocked rows were valued, the planned one was not.
    EXPECT_EQ(fakes->of("SV_UpdateStockVal").size(), static_cast<qsizetype>(std::size(cases) - 1));
}

// The medicine's interval ends between 14 and 15 days. A use 14 days back is stored unchecked so
// that it still comes up, and one 15 days back is stored as checked. markUnchecked overrules this,
// as the last case with 20 days shows.
TEST_F(UsageRecordsTest, CheckMarkFollowsTheItemsInterval)
{
    const struct {
        int daysBack;
        bool markUnchecked;
        bool checked;
    } cases[] = {{20, false, true}, {3, false, false}, {14, false, false}, {15, false, true}, {20, true, false}};
    for (const auto &c : cases) {
        // Counted back from the program's own today, so the result does not depend on the day the
        // test runs.
        herd::UsageRecordArray usage = usageOf(kMedicine, "ZM", kCow, "B1",
                                               vb::Date{g().g_dtmToday.serial - c.daysBack});
        herd::UsageWriteOptions options;
        options.markUnchecked = c.markUnchecked;
        EXPECT_EQ(create(usage, options).value("UseChecked").toBool(), c.checked) << c.daysBack << " days back";
    }
    // Without an interval the array's own element 37 is stored.
    herd::UsageRecordArray usage = usageOf(kWeighed, "ZZ", kCow, "B1", day);
    usage[herd::UsageElement::UseChecked] = true;
    EXPECT_TRUE(create(usage).value("UseChecked").toBool());
}

// The sub type decides which side of the pair is filled. With "-" the cost centre goes to UseNegCC
// and the asset nominal to UseAssetNom; with "D" they go to UseCCNo and UseNegAsset. The unused
// side stays empty.
TEST_F(UsageRecordsTest, NominalsAndCostCentreOfStockedRows)
{
    // A nominal without a leading letter must be stored just as it is.
    db().execute(QStringLiteral("UPDATE Deadstock SET DSTradNom = '5220' WHERE DSIDNo = 100"));
    // The cost centre depends on the stock type: the cow gives GRP5, the diary pigs give PIGS, and
    // F1 without an animal gives none. For X1 the function does not know a rule, so it shows a
    // message and takes OTHER.
    const struct {
        const char *stockType;
        std::int32_t animal;
        const char *subType;
        const char *negCC, *ccNo, *assetNom, *negAsset;
        bool message;
    } cases[] = {
        {"B1", kCow, "-", "GRP5", "", "120", "", false},
        {"B1", kCow, "D", "", "GRP5", "", "120", false},
        {"P1", kDiary, "D", "", "PIGS", "", "120", false},
        {"F1", 0, "D", "", "", "", "120", false},
        {"X1", 0, "D", "", "OTHER", "", "120", true},
    };
    for (const auto &c : cases) {
        messages->clear();
        dao::Recordset rs = create([&] {
            herd::UsageRecordArray usage = usageOf(kMedicine, "ZM", c.animal, c.stockType, day);
            usage[herd::UsageElement::UseSubType] = QString::fromLatin1(c.subType);
            return usage;
        }());
        SCOPED_TRACE(c.stockType + std::string("/") + c.subType);
        EXPECT_EQ(text(rs, "UseTradNom"), QStringLiteral("5220"));
        EXPECT_EQ(text(rs, "UseNegCC"), QString::fromLatin1(c.negCC));
        EXPECT_EQ(text(rs, "UseCCNo"), QString::fromLatin1(c.ccNo));
        EXPECT_EQ(text(rs, "UseAssetNom"), QString::fromLatin1(c.assetNom));
        EXPECT_EQ(text(rs, "UseNegAsset"), QString::fromLatin1(c.negAsset));
        EXPECT_EQ(rs.value("UseAvValue").toDouble(), 15.0); // 2.50 x 2 per day x 3 days
        // Checked with ASSERT, since the first message is read by index below.
        ASSERT_EQ(messages->shown().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages->shown()[0].prompt,
                      QStringLiteral("Amend Simple Usage.\rDon't know how to Get CC - CC will come from Stock Type X1"));
            EXPECT_EQ(messages->shown()[0].buttons, 48);
        }
    }
    // Taken from the stock type on request.
    herd::UsageWriteOptions options;
    // The same cow and medicine would otherwise be booked to the cow's own GRP5.
    options.ccFromStockType = true;
    EXPECT_EQ(text(create(usageOf(kMedicine, "ZM", kCow, "B1", day), options), "UseCCNo"), QStringLiteral("MEDS"));
}

// Storing a calving ends the cow's running feeds and moves her to the group named in the
// parameter. The options and the date decide which of these two follow-ups takes place, so they
// are counted separately.
TEST_F(UsageRecordsTest, CalvingMovesTheCowToItsCalvedGroup)
{
    // Group 9 comes back in the text of the recorded AddGroupMove call.
    vey::program().pf->Add_Amend_Parameter_Field(QStringLiteral("B1AutoCalvedGrp"), 9);
    // The import hands in its Usage dynaset and its stock-item snapshot.
    dao::Recordset importUsage = db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = -1"));
    dao::Recordset items = importItems();
    // The rows stay in the table from case to case, so their order matters. The calving of 2023 is
    // older only because the first case has already stored one for March 2024: it still ends feeds
    // but must not move the cow. The diary animal gets neither follow-up. In the last case the
    // forced move wins over noGroupMoves, while no feeds are ended.
    const struct {
        const char *name;
        std::int32_t animal;
        const char *stockType;
        vb::Date date;
        herd::UsageWriteOptions options;
        int feedEnds, moves;
    } cases[] = {
        {"cow", kCow, "B1", vb::DateSerial(2024, 3, 1), {}, 1, 1},
        {"diary row", kDiary, "P1", vb::DateSerial(2024, 3, 1), {}, 0, 0},
        {"older calving of the cow", kCow, "B1", vb::DateSerial(2023, 3, 1), {}, 1, 0},
        {"import options", kCow, "B1", vb::DateSerial(2024, 4, 1), herd::ImportEventUsageOptions(10, &importUsage, &items), 0, 0},
        {"no group moves, forced move", kCow, "B1", vb::DateSerial(2024, 5, 1),
         [] {
             herd::UsageWriteOptions o;
             o.noGroupMoves = true;
             o.forceAutoGroupMove = true;
             return o;
         }(),
         0, 1},
    };
    for (const auto &c : cases) {
        // The counts below belong to one case, so the calls of earlier ones are dropped.
        fakes->calls.clear();
        create(usageOf(kCalved, "ZZ", c.animal, c.stockType, c.date), c.options);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fakes->of("EndRunningFeeds").size(), c.feedEnds);
        ASSERT_EQ(fakes->of("AddGroupMove").size(), c.moves);
        if (c.moves) {
            EXPECT_EQ(fakes->of("AddGroupMove")[0],
                      QStringLiteral("AddGroupMove(%1,%2,9,Auto move,1)").arg(c.animal).arg(vb::Variant(c.date).toString()));
        }
        // The calving item is not a stocked one, so there is nothing to value.
        EXPECT_TRUE(fakes->of("SV_UpdateStockVal").isEmpty());
    }
    EXPECT_EQ(importUsage.value("UseDate").toDate(), vb::DateSerial(2024, 4, 1)) << "the import's recordset stands on its row";
    // Nor does a stocked item written with the import's options start a valuation.
    fakes->calls.clear();
    create(usageOf(kMedicine, "ZM", kCow, "B1", day), herd::ImportEventUsageOptions(10, &importUsage, &items));
    EXPECT_TRUE(fakes->calls.isEmpty()) << fakes->calls.join(QLatin1Char(' ')).toStdString();
}

// The group move runs after the row has been stored. If it fails, the row must go again, the ID
// must be 0 and the caller's recordset must not show the row that was taken back.
TEST_F(UsageRecordsTest, FailedFollowUpUndoesTheRow)
{
    // Both parameters are set so that a drying-off row leads to AddGroupMove, the call that is
    // made to fail.
    vey::program().pf->Add_Amend_Parameter_Field(QStringLiteral("B1DriedGrp"), 9);
    vey::program().pf->Add_Amend_Parameter_Field(QStringLiteral("B1AutoDryGrp"), 9);
    // Opened on an ID that no row has, so it starts empty and can only come to stand on a row
    // through the writer.
    dao::Recordset usageRows = db().openRecordset(QStringLiteral("SELECT * FROM Usage WHERE UseID = -1"));
    herd::UsageWriteOptions options;
    options.usage = &usageRows;
    // One row stored through the handed recordset, which then stands on it.
    std::int32_t id = 0;
    herd::CreateSimpleUsageRecord(usageOf(kWeighed, "ZZ", kCow, "B1", day), options, id);
    EXPECT_EQ(usageRows.value("UseID").toLong(), id);

    const struct {
        const char *name;
        std::function<void()> arrange;
        long number;
        const char *source;
    } cases[] = {
        {"group move fails", [&] { fakes->failIn = QStringLiteral("AddGroupMove"); }, 3021,
         "CreateSimpleUsageRecord|FakeNeighbours"},
    };
    for (const auto &c : cases) {
        c.arrange();
        // Starts at -1, so the 0 below shows that the failed call reset it.
        std::int32_t newId = -1;
        try {
            herd::CreateSimpleUsageRecord(usageOf(kDried, "ZZ", kCow, "B1", day), options, newId);
            ADD_FAILURE() << c.name;
        } catch (const vb::VbError &error) {
            EXPECT_EQ(error.number(), c.number) << c.name;
            EXPECT_EQ(error.source(), QString::fromLatin1(c.source)) << c.name;
        }
        EXPECT_EQ(newId, 0) << c.name;
        // The one row left is the weighing stored before the loop.
        EXPECT_EQ(countOf("Usage"), 1) << c.name;
        EXPECT_EQ(usageRows.recordCount(), 0) << c.name << ": the handed recordset holds no phantom row";
    }
}

} // namespace

namespace {

// Storing a row, loading it into an array and storing that array must give the same row again.
// This ties the loader's element order to the writer's: a value that is put in the wrong element
// on either side shows up as a differing column.
TEST_F(UsageRecordsTest, LoadedRowWritesBackTheSameRow)
{
    herd::UsageRecordArray usage = usageOf(kMedicine, "ZM", kCow, "B1", day);
    usage[herd::UsageElement::UseIDMark] =
        QStringLiteral("4"); // a group feed's marker rides in the feed-marker element
    usage[herd::UsageElement::UseAddInfo1] = std::int32_t{9};
    usage[herd::UsageElement::UseQuarterFL] = std::int16_t{1};
    dao::Recordset first = create(usage);
    herd::UsageRecordArray loaded;
    vey::program().pf->LoadUsageRecordToArray(first, loaded);
    // The loader sizes the array itself, so the bound is checked before elements are read from it.
    ASSERT_GE(loaded.upperBound(), 32);
    // The index is asked for and not written out, so the test follows the loader if the marker's
    // place changes.
    const int marker = vey::program().pf->GetFeedMarkerElement();
    EXPECT_EQ(loaded[marker].toString(), QStringLiteral("4"));
    EXPECT_TRUE(first.hasField(g().g_cnstFeedTypeHolder));
    EXPECT_EQ(first.value(g().g_cnstFeedTypeHolder).toString(), QStringLiteral("4"));

    dao::Recordset second = create(loaded);
    // Goes through the columns that the table really has, so a column added later is compared as
    // well. UseID is left out because the second row has its own key.
    for (int i = 0; i < first.fieldCount(); ++i) {
        const QString column = first.fieldName(i);
        if (column != QLatin1String("UseID")) {
            EXPECT_EQ(second.value(column), first.value(column)) << column.toStdString();
        }
    }
}

} // namespace
