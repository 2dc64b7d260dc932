// Claims, foster events and new customers, with the shared members behind them.
#include "UsageChangesFixture.h"

#include "herd/ClaimAndFosterRecords.h"
#include "vb/VbError.h"

namespace {

// Checks the writers of claims, foster events and customers, and the birth look-ups, against a
// real dataset. Each test prepares rows with SQL, calls one writer or look-up, then reads the
// tables back and inspects the messages shown. A refusal is judged on both sides: what the caller
// gets, and that no row was stored. The animals added in SetUp are shared by the foster and birth
// tests, which rely on their dams.
class ClaimAndFosterRecordsTest : public herdtest::UsageChangesFixture {
protected:
    static constexpr std::int32_t kFoster = 4; // the template's built-in foster item

    void SetUp() override
    {
        UsageChangesFixture::SetUp();
        // Animal 700 starts with dam 500 and is the one to be fostered; 501 has no dam and serves
        // as the foster dam.
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGroup, LSDamID) "
                                    "VALUES (700, 'B1', 'UK700', 5, 500), (501, 'B1', 'UK501', 5, 0)"));
    }
    // Fills a usage record for one foster event. The two dams travel in fields named for other
    // things, so the previous dam and the foster dam are easy to swap by mistake.
    static herd::UsageRecordArray fosterEvent(std::int32_t animal, const char *stockType, std::int32_t fosterDam)
    {
        herd::UsageRecordArray usage(herd::UsageElement::UseChecked);
        usage[herd::UsageElement::UseDSIDType] = QStringLiteral("ZZ");
        usage[herd::UsageElement::UseDSID] = kFoster;
        usage[herd::UsageElement::UseLSIDType] = QString::fromLatin1(stockType);
        usage[herd::UsageElement::UseLSID] = animal;
        usage[herd::UsageElement::UseType] = QStringLiteral("U");
        usage[herd::UsageElement::UseSubType] = QString();
        usage[herd::UsageElement::UseDate] = vb::DateSerial(2024, 5, 2);
        usage[herd::UsageElement::UseQtyPerDay] = 0.0;
        usage[herd::UsageElement::UseDays] = std::int32_t{0};
        usage[herd::UsageElement::UseDesc] = QStringLiteral("FOSTER");
        usage[herd::UsageElement::UseValue] = QString();
        usage[herd::UsageElement::UseNAID] = std::int32_t{0};
        usage[herd::UsageElement::UseBatchNo] = QString();
        usage[herd::UsageElement::UseDSLoc] = 500;        // the previous dam
        usage[herd::UsageElement::UseLSSize] = fosterDam; // the foster dam
        return usage;
    }
};

TEST_F(ClaimAndFosterRecordsTest, AClaimTakesTheAnimalsTypeAndTheTextsFirstLetter)
{
    // The type is changed first so that B2 in the stored claim can only have come from the
    // animal's own row.
    db().execute(QStringLiteral("UPDATE Livestock SET LSIDType = 'B2' WHERE LSIDNo = 500"));
    const struct {
        const char *text;
        // The text is trimmed, then its first letter is put in capitals: "  passport" gives P. An
        // empty text is accepted and stores an empty subtype.
        const char *subType;
    } cases[] = {{"  passport", "P"}, {"", ""}};
    for (const auto &c : cases) {
        // Clears the row of the case before, so that the count of 1 below belongs to this claim.
        db().execute(QStringLiteral("DELETE FROM Usage"));
        EXPECT_TRUE(herd::CreateBSPSClaim(kCow, QString::fromLatin1(c.text), day, 0));
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Usage"), dao::RecordsetType::Snapshot);
        ASSERT_EQ(rs.recordCount(), 1);
        EXPECT_EQ(rs.value(QStringLiteral("UseSubType")).toString(), QString::fromLatin1(c.subType));
        EXPECT_EQ(rs.value(QStringLiteral("UseLSIDType")).toString(), QStringLiteral("B2"));
        EXPECT_EQ(rs.value(QStringLiteral("UseType")).toString(), QStringLiteral("S"));
        EXPECT_EQ(rs.value(QStringLiteral("UseStatus")).toLong(), 2);
        EXPECT_EQ(rs.value(QStringLiteral("UseDate")).toDate(), day);
    }
}

TEST_F(ClaimAndFosterRecordsTest, AClaimForAMissingAnimalStoresNothing)
{
    // Caught by hand because the error number and source are compared, which EXPECT_THROW alone
    // would not allow.
    try {
        herd::CreateBSPSClaim(999, QStringLiteral("P"), day, 0);
        FAIL() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 2003);
        // The missing animal's number is part of the source text, after the bar.
        EXPECT_EQ(e.source(), QStringLiteral("<3> CreateBSPSClaim|Animal not found - 999"));
    }
    EXPECT_EQ(countOf("Usage"), 0);
}

TEST_F(ClaimAndFosterRecordsTest, AFosterEventMovesTheSurrogateDam)
{
    // The call needs a variable to refer to; its value afterwards is not checked.
    bool flag = false;
    EXPECT_TRUE(herd::AddFosterRecord(fosterEvent(700, "B1", 501), QString(), flag));
    EXPECT_EQ(countOf("Usage"), 1);
    // The dam was 500, so 501 shows that storing the event also updated the animal's row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LSDamID FROM Livestock WHERE LSIDNo = 700")).toLong(), 501);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(ClaimAndFosterRecordsTest, ADiaryFosterIsRefused)
{
    bool flag = false;
    // The animal type P1 leads to the refusal. It comes back as false with a warning, not as an
    // exception, and before any usage row is written.
    EXPECT_FALSE(herd::AddFosterRecord(fosterEvent(kDiary, "P1", 501), QString(), flag));
    EXPECT_EQ(countOf("Usage"), 0);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].prompt, QStringLiteral("Cannot Foster Diary Type Animals using this function 'AddFosterRecord'"));
    EXPECT_EQ(messages->shown()[0].buttons, 48);
}

TEST_F(ClaimAndFosterRecordsTest, ANewCustomerIsStoredOrRefused)
{
    // Customer 40 occupies the holding number that the last two cases try to use again.
    db().execute(QStringLiteral("INSERT INTO Customers (NAID, NABusName, NAMAFFHold) VALUES (40, 'TAKEN', '12/345/6789')"));
    const struct {
        const char *name, *business, *holding;
        bool quiet;
        bool added;
        // Number of messages expected. The two cases with a taken holding differ in the quiet flag
        // alone, so they show that it silences the message but does not lift the refusal.
        std::size_t messages;
    } cases[] = {
        {"new holding", "NEW FARM", "98/765/4321", false, true, 0},
        {"blank name", "  ", "11/111/1111", false, false, 1},
        {"holding taken, quiet", "OTHER", "12/345/6789", true, false, 0},
        {"holding taken", "OTHER", "12/345/6789", false, false, 1},
    };
    for (const auto &c : cases) {
        messages->clear();
        const long before = countOf("Customers");
        // No customer has the number -1, so this opens an empty but updatable recordset for the
        // new row.
        dao::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM Customers WHERE NAID = -1"),
                                               dao::RecordsetType::Dynaset);
        rs.addNew();
        rs.setValue(QStringLiteral("NABusName"), QString::fromLatin1(c.business));
        rs.setValue(QStringLiteral("NAMAFFHold"), QString::fromLatin1(c.holding));
        // The row is still pending here: the caller fills the fields and the function does the
        // saving, returning a positive number when it succeeds.
        const std::int32_t naid = herd::AddNewCustomerRecord(rs, c.quiet);
        EXPECT_EQ(naid > 0, c.added) << c.name;
        EXPECT_EQ(countOf("Customers"), before + (c.added ? 1 : 0)) << c.name;
        ASSERT_EQ(messages->shown().size(), c.messages) << c.name;
        if (c.messages)
            EXPECT_EQ(messages->shown()[0].prompt,
                      QStringLiteral("An error occurred whilst adding the customer.\r\rNew Customer NOT Added!"));
        // After a successful add the recordset must stand on the new row, so the caller can go on
        // reading from it.
        if (c.added)
            EXPECT_EQ(rs.value(QStringLiteral("NABusName")).toString(), QStringLiteral("NEW FARM")) << c.name;
    }
}

TEST_F(ClaimAndFosterRecordsTest, BirthLookUpsFindCalvesAndCalvings)
{
    const vb::Date born = vb::DateSerial(2024, 4, 1);
    // Calf 700 gets different genetic and surrogate dams, 500 and 501, so that the two kinds of
    // search give different answers.
    db().execute(QStringLiteral("UPDATE Livestock SET LSGenDamID = 500, LSDamID = 501, LSDOB = ? WHERE LSIDNo = 700"), {born});
    // Calf 701 shares the birth date and genetic dam; 702 has the same dam but was born a year
    // earlier and must stay out of the results.
    db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSGenDamID, LSDOB) "
                                "VALUES (701, 'B1', 'UK701', 500, ?), (702, 'B1', 'UK702', 500, '2023-04-01')"),
                 {born});
    // 701 alone gets a birth movement, so its dictionary value is that movement's number while 700
    // has 0.
    db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveType, MoveDate) VALUES (701, 'B', ?)"), {born});
    const long birthMove = static_cast<long>(db().lastInsertId());
    vey::PublicFunctions &pf = *vey::program().pf;

    vb::Dictionary<> calves;
    // Type B looks for calves. The last argument picks the dam: true goes by the genetic dam,
    // false by the surrogate. The dictionary is keyed by calf number.
    ASSERT_TRUE(pf.AmendBirthDate(kCow, born, QStringLiteral("B"), &calves, false, true));
    EXPECT_EQ(calves.keys(), (QList<vb::Variant>{700, 701}));
    EXPECT_EQ(calves.find(700)->toLong(), 0);
    EXPECT_EQ(calves.find(701)->toLong(), birthMove);
    vb::Dictionary<> bySurrogate;
    ASSERT_TRUE(pf.AmendBirthDate(501, born, QStringLiteral("B"), &bySurrogate, false, false));
    EXPECT_EQ(bySurrogate.keys(), QList<vb::Variant>{700});
    // One day off is enough for no match; the date is compared exactly.
    EXPECT_FALSE(pf.AmendBirthDate(kCow, vb::DateSerial(2024, 4, 2), QStringLiteral("B"), &calves, false, true));

    // Type D looks for a recorded calving instead. The calves born that day do not count, so this
    // fails until the usage row below is stored.
    EXPECT_FALSE(pf.AmendBirthDate(kCow, born, QStringLiteral("D")));
    herdtest::StoredUsage calving;
    calving.item = kCalved;
    calving.itemType = "ZZ";
    calving.date = born;
    store(calving);
    EXPECT_TRUE(pf.AmendBirthDate(kCow, born, QStringLiteral("D")));
    // Animal number 0 gives false even though a calving exists on that date.
    EXPECT_FALSE(pf.AmendBirthDate(0, born, QStringLiteral("D")));
}

} // namespace
