// New stock items and service sires of an import's events, and the stock flags of service sires.
#include "ImportRunFixture.h"

#include "import/ProgramStages.h"
#include "import/StockItemsCommit.h"

namespace {

using importtest::ImportRunFixture;

// Runs CreateDeadstockItem against the fixture's database. The dictionaries, the counter and the
// importer are members, so successive create calls within one test see what earlier ones stored,
// as a run over many events would.
class StockItemsCommitTest : public ImportRunFixture {
protected:
    // Builds an unsaved service sire. Type ZI selects the sire path, and DSIDNo stays unset so
    // that create has to find or add the row.
    std::shared_ptr<veyanimals::CDeadstock> sireItem(const QString &desc, const QString &earTag = {})
    {
        auto item = std::make_shared<veyanimals::CDeadstock>();
        item->DSIDType = QStringLiteral("ZI");
        item->DSDesc = desc;
        item->SireEarTag = earTag;
        return item;
    }
    // Passes every collaborator by member, so a test can seed a dictionary before the call and
    // inspect it afterwards. The results come back in the item itself: DSIDNo for the stock row,
    // and DSAddInfo1 for the bull's LSIDNo.
    void create(veyanimals::CDeadstock &item)
    {
        import::CreateDeadstockItem(importer, item, sires, createdTags, breeds, newSireTags, duplicateNo, sireItems,
                                    QStringLiteral("B1"));
    }
    vb::Variant lsField(std::int32_t lsid, const char *column)
    {
        // A placeholder can bind a value but not a column name, so the column is put into the text
        // and only the number is bound.
        return db().scalar(QStringLiteral("SELECT %1 FROM Livestock WHERE LSIDNo = ?").arg(QLatin1String(column)), {lsid});
    }
    vb::Variant dsField(std::int32_t dsid, const char *column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Deadstock WHERE DSIDNo = ?").arg(QLatin1String(column)), {dsid});
    }
    void addAnimal(std::int32_t lsid, const QString &tag)
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (?, 'B1', ?, 'R')"),
                     {lsid, tag});
    }

    import::CImportFile importer;
    import::SiresDictionary sires;
    import::CreatedTags createdTags;
    import::BreedDictionary breeds{{QStringLiteral("HO"), QStringLiteral("HO")},
                                   {QStringLiteral("DEFAULT"), QStringLiteral("XB")}};
    import::NewSireTags newSireTags;
    // Has to outlive each create call: the first tag clash replaces the 0 with a real number, and
    // later clashes count on from it.
    std::int32_t duplicateNo = 0;
    import::SireItems sireItems;
};

TEST_F(StockItemsCommitTest, LookupSireInDictionaryPassesOverABullWithAnotherFHNumber)
{
    // Each value pairs a bull's number with its FH number. An entry found by pedigree or name
    // counts only if its FH number does not contradict the one asked for.
    const import::SiresDictionary dic{{QStringLiteral("FH1"), {1, QStringLiteral("FH1")}},
                                      {QStringLiteral("PED9"), {2, QStringLiteral("FH2")}},
                                      {QStringLiteral("BIG BULL"), {3, QStringLiteral("FH3")}},
                                      {QStringLiteral("UK123456"), {4, QStringLiteral("")}}};
    struct Case {
        const char *fh, *ped, *name, *tag;
        std::int32_t lsid;
    };
    // Keys are matched trimmed and in capitals, so " fh1 " gives 1. FH7 with PED9 and big bull
    // gives 0, because those entries carry FH2 and FH3. With FH3, PED9 is passed over but the
    // search goes on to the name and gives 3. Nothing to search for gives 0 as well.
    const Case cases[] = {
        {" fh1 ", "", "", "", 1},        {"", "ped9", "", "", 2},           {"FH2", "PED9", "", "", 2},
        {"FH7", "PED9", "big bull", "", 0}, {"FH3", "PED9", "big bull", "", 3}, {"", "", "", "uk123456", 4},
        {"", "", "", "NOTAFHNO", 0},     {"", "", "", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(import::LookupSireInDictionary(dic, QString::fromLatin1(c.fh), QString::fromLatin1(c.ped),
                                                 QString::fromLatin1(c.name), QString::fromLatin1(c.tag)),
                  c.lsid)
            << c.fh << "|" << c.ped << "|" << c.name << "|" << c.tag;
}

TEST_F(StockItemsCommitTest, DuplicateSireNumbersCountOnFromTheHighestDigitSuffix)
{
    std::int32_t lsid = 50;
    // Only a suffix made purely of digits counts, in either letter case, so 5 is the highest here.
    // A blank, a trailing letter, an exponent, a number too big for 32 bits, the 32-bit maximum
    // (which has no successor) and a missing suffix are all ignored.
    for (const char *tag : {"DUPLICATESIRE3", "duplicatesire5", "DUPLICATESIRE 9", "DUPLICATESIRE12X", "DUPLICATESIRE1e3",
                            "DUPLICATESIRE99999999999", "DUPLICATESIRE2147483647", "DUPLICATESIRE"})
        addAnimal(++lsid, QLatin1String(tag));
    EXPECT_EQ(import::NextDuplicateSireNumber(), 6);

    // Three bulls whose names share their first 19 characters all want the same tag.
    auto first = sireItem(QStringLiteral("LONGBULLNAME-ABCDEFG-ONE"));
    // The tag is the name cut to 19 characters, LONGBULLNAME-ABCDEF. The first bull takes it, so
    // the second and third fall back to numbered tags.
    auto second = sireItem(QStringLiteral("LONGBULLNAME-ABCDEFG-TWO"));
    auto third = sireItem(QStringLiteral("LONGBULLNAME-ABCDEFG-THREE"));
    create(*first);
    create(*second);
    addAnimal(90, QStringLiteral("DUPLICATESIRE50")); // the number is not asked for again
    create(*third);
    EXPECT_EQ(lsField(first->DSAddInfo1, "LSEarTag").toString(), QStringLiteral("LONGBULLNAME-ABCDEF"));
    EXPECT_EQ(lsField(second->DSAddInfo1, "LSEarTag").toString(), QStringLiteral("DUPLICATESIRE6"));
    EXPECT_EQ(lsField(third->DSAddInfo1, "LSEarTag").toString(), QStringLiteral("DUPLICATESIRE7"));
    EXPECT_EQ(lsField(third->DSAddInfo1, "LSDeleteInd").toString(), QStringLiteral("R"));
    // The item names no breed, so the DEFAULT entry of the breed dictionary supplies XB.
    EXPECT_EQ(lsField(third->DSAddInfo1, "LSBreed").toString(), QStringLiteral("XB"));
    EXPECT_EQ(duplicateNo, 7);
    for (const auto &item : {first, second, third}) {
        EXPECT_GT(item->DSIDNo, 0);
        EXPECT_EQ(dsField(item->DSIDNo, "DSLTypeUse").toString(), QStringLiteral("B"));
        EXPECT_EQ(dsField(item->DSIDNo, "DSTradNom").toString(), QStringLiteral("5210"));
    }
    // Finished sires are remembered under their full description, not the cut tag, so bulls with
    // the same first 19 characters stay apart.
    EXPECT_EQ(sireItems.value(QStringLiteral("LONGBULLNAME-ABCDEFG-TWO")), second->DSIDNo);
}

TEST_F(StockItemsCommitTest, TheBullSearchCutsKeysAndPassesOverExcludedFileAnimals)
{
    // The three keys tell the cut lengths apart: an ear tag is cut to 20 characters and an AI
    // number to 19. Were the AI number cut to 20, the second bull would get 779 instead of 778.
    createdTags.insert(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 777); // 20 characters
    createdTags.insert(QStringLiteral("ZYXWVUTSRQPONMLKJIHG"), 779);
    createdTags.insert(QStringLiteral("ZYXWVUTSRQPONMLKJIH"), 778);  // 19 characters
    veyanimals::CLivestock &excluded =
        importer.ImportAnimals()->Animals.Create(QStringLiteral("BULLX"), {}, QStringLiteral("BULLX"), 555);
    // The X marks the file animal as excluded. Create returns a reference, so this changes the
    // stored animal and not a copy.
    excluded.LSDeleteInd = QStringLiteral("X");

    auto byTag = sireItem(QStringLiteral("BULL ONE"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    auto byAINumber = sireItem(QStringLiteral("BULL TWO"));
    byAINumber->SireAINumber = QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCB");
    auto excludedBull = sireItem(QStringLiteral("BULLX"), QStringLiteral("BULLX"));
    for (const auto &item : {byTag, byAINumber, excludedBull})
        create(*item);
    EXPECT_EQ(byTag->DSAddInfo1, 777);
    // A bull found by tag is also entered in the sires dictionary, under the cut tag.
    EXPECT_EQ(sires.value(QStringLiteral("ABCDEFGHIJKLMNOPQRST")).first, 777);
    EXPECT_EQ(byAINumber->DSAddInfo1, 778);
    // The user reference keeps only the first 10 characters of the AI number.
    EXPECT_EQ(dsField(byAINumber->DSIDNo, "DSUserRef").toString(), QStringLiteral("ZYXWVUTSRQ"));
    EXPECT_EQ(excludedBull->DSAddInfo1, 555); // taken by the find-animal routine, nothing written
    EXPECT_TRUE(newSireTags.isEmpty());
    // All three bulls were resolved to existing numbers, so no Livestock row may appear.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Livestock")).toLong(), 0);
}

TEST_F(StockItemsCommitTest, KnownItemsAreReusedAndTheUnknownBullIsForNoFamily)
{
    // The last argument, 654, is the stock number that the matching item must take over.
    importer.Sires()->Sires.Create(QStringLiteral("KNOWN1"), {}, {}, QStringLiteral("KNOWN BULL"),
                                   QStringLiteral("KNOWN BULL"), QStringLiteral("DA"), {}, {}, 321, QStringLiteral("HO"),
                                   1, 654);
    auto known = sireItem(QStringLiteral("KNOWN BULL"), QStringLiteral("KNOWN1"));
    create(*known);
    EXPECT_EQ(known->DSIDNo, 654);

    auto unknown = sireItem(importer.ImportHandling()->UnknownServiceBull());
    create(*unknown);
    // Stops the test here if no row was made, since the checks below look that row up by its
    // number.
    ASSERT_GT(unknown->DSIDNo, 0);
    EXPECT_EQ(dsField(unknown->DSIDNo, "DSLTypeUse").toString(), QString());

    // A second item of the same description takes the first one's row.
    auto again = sireItem(importer.ImportHandling()->UnknownServiceBull());
    create(*again);
    EXPECT_EQ(again->DSIDNo, unknown->DSIDNo);
    // The known bull added no row, and the two unknown ones share a single row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM Deadstock WHERE DSIDType = 'ZI'")).toLong(), 1);

    // An item that already has a number keeps it, although no row 42 was stored.
    auto stored = sireItem(QStringLiteral("ANY"));
    stored->DSIDNo = 42;
    create(*stored);
    EXPECT_EQ(stored->DSIDNo, 42);
}

TEST_F(StockItemsCommitTest, HerdBookBreedsGiveTheBullAComment)
{
    struct Case {
        const char *breed;
        std::int32_t mode;
        bool herdBook;
        const char *comment;
    };
    // The comment needs three things together: breed 60 or 62, mode 3 and the herd book switch.
    // The last three cases each break just one of them.
    const Case cases[] = {
        {"62", 3, true, "HFSBreed=62"}, {"60", 3, true, "HFSBreed=60"}, {"59", 3, true, ""},
        {"62", 10, true, ""},           {"62", 3, false, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        importer.Init(c.mode);
        g().g_blnHUKI = c.herdBook;
        // A running number gives each case its own bull. With one shared description, a later case
        // could pick up the first one's row and comment.
        auto item = sireItem(QStringLiteral("BREED BULL %1").arg(++n));
        item->SireBreed = QLatin1String(c.breed);
        create(*item);
        // A bull without a comment may hold Null, which is compared here as empty text.
        const vb::Variant comment = lsField(item->DSAddInfo1, "LSComment");
        EXPECT_EQ(comment.isNull() ? QString() : comment.toString(), QLatin1String(c.comment)) << c.breed << c.mode;
    }
}

TEST_F(StockItemsCommitTest, GroupsAndUnitsAreFoundOrAdded)
{
    auto medicine = std::make_shared<veyanimals::CDeadstock>();
    medicine->DSIDType = QStringLiteral("ZM");
    medicine->DSDesc = QStringLiteral("NEW DRUG");
    // The trailing blank must be trimmed before the group is looked up and stored.
    medicine->DSGroupDescription = QStringLiteral("TOP SHELF ");
    medicine->DSUseUoMDesc = QStringLiteral("BOX");
    medicine->DSPurchUoMDesc = QStringLiteral("BOX");
    create(*medicine);
    EXPECT_EQ(medicine->DSGroup, 10);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SLGDesc FROM StockLocGroup WHERE SLGNo = 10")).toString(),
              QStringLiteral("TOP SHELF"));
    // Adding group 10 must also move the counter on, or the next new group would get the same
    // number.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CFNextSLGNo FROM CONTROL")).toLong(), 11);
    EXPECT_EQ(medicine->DSUseUoM, 10);
    // Both units are BOX and both get 10: the use unit adds the row and the purchase unit finds
    // it.
    EXPECT_EQ(medicine->DSPurchUoM, 10);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Count(*) FROM UoM")).toLong(), 4);

    struct Case {
        const char *use, *purchase;
        std::int32_t useUoM, purchaseUoM;
    };
    // Without any unit both numbers stay 0. With a use unit alone, the purchase unit becomes 1.
    // The lookup trims and ignores case, so "kg " gives 2 like KG.
    const Case cases[] = {{"", "", 0, 0}, {"KG", "", 2, 1}, {"kg ", "LTR", 2, 3}};
    for (const Case &c : cases) {
        veyanimals::CDeadstock item;
        item.DSIDType = QStringLiteral("ZM");
        item.DSDesc = QStringLiteral("DRUG");
        item.DSUseUoMDesc = QLatin1String(c.use);
        item.DSPurchUoMDesc = QLatin1String(c.purchase);
        create(item);
        EXPECT_EQ(item.DSGroup, 7); // the type's default store
        EXPECT_EQ(item.DSUseUoM, c.useUoM) << c.use;
        EXPECT_EQ(item.DSPurchUoM, c.purchaseUoM) << c.purchase;
    }
}

// Runs UpdateSireStockItems over rows written straight into the tables, so each test sets the
// exact state before the update.
class SireStockItemsTest : public ImportRunFixture {
protected:
    // Writes a row that flags shows as "0 1 OLD B", so a result with that text means the update
    // left the row alone. The bull goes into DSAddInfo1, which links the item to Livestock.
    void item(std::int32_t dsid, const vb::Variant &bull, const QString &typeUse = QStringLiteral("B"))
    {
        db().execute(QStringLiteral("INSERT INTO Deadstock (DSIDNo, DSIDType, DSDesc, DSLTypeUse, DSAddInfo1, DSStkFlag, "
                                    "DSQtyFlag, DSTradNom) VALUES (?, 'ZI', 'SIRE', ?, ?, 0, -1, 'OLD')"),
                     {dsid, typeUse, bull});
    }
    void bull(std::int32_t lsid, const QString &deleteInd, const vb::Variant &lastType = {})
    {
        db().execute(QStringLiteral("INSERT INTO Livestock (LSIDNo, LSIDType, LSEarTag, LSDeleteInd) VALUES (?, 'B1', ?, ?)"),
                     {lsid, QStringLiteral("BULL%1").arg(lsid), deleteInd});
        // Empty and Null differ here: Empty writes no movement, while Null writes one whose
        // MoveLastType is Null.
        if (!lastType.isEmpty())
            db().execute(QStringLiteral("INSERT INTO Movements (MoveLSID, MoveType, MoveLastType) VALUES (?, 'M', ?)"),
                         {lsid, lastType});
    }
    // Joins the four columns with blanks. DSQtyFlag is stored as -1 and shows as 1, and an empty
    // DSTradNom leaves two blanks in a row, as in "0 0  B".
    QString flags(std::int32_t dsid)
    {
        dao::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT DSStkFlag, DSQtyFlag, DSTradNom, DSLTypeUse FROM Deadstock WHERE DSIDNo = ?"),
            dao::RecordsetType::Snapshot, {dsid});
        return QStringLiteral("%1 %2 %3 %4")
            .arg(int(rs.value(0).toBool()))
            .arg(int(rs.value(1).toBool()))
            .arg(rs.value(2).toString(), rs.value(3).toString());
    }
    bool update()
    {
        import::ImportRunData run;
        return import::UpdateSireStockItems(importer, run);
    }
    import::CImportFile importer;
};

TEST_F(SireStockItemsTest, TheFlagsFollowTheBull)
{
    struct Case {
        const char *name;
        const char *deleteInd;
        vb::Variant lastType; // Empty: no movement
        const char *after;
    };
    // A last movement of SM switches the item on for any bull, and another type switches it off
    // and clears DSTradNom. With no type to go by, a reference bull (R) is switched on and any
    // other bull's item stays as it was.
    const Case cases[] = {
        {"reference bull without movement", "R", {}, "1 1 5210 B"},
        {"reference bull moved other than SM", "R", QStringLiteral("P"), "0 0  B"},
        {"bull moved SM", "", QStringLiteral("SM"), "1 1 5210 B"},
        {"bull whose last type is Null", "", vb::Variant::null(), "0 1 OLD B"},
        {"reference bull whose last type is Null", "R", vb::Variant::null(), "1 1 5210 B"},
        {"a bull that is no reference and has no movement", "", {}, "0 1 OLD B"},
    };
    std::int32_t id = 100;
    for (const Case &c : cases) {
        // Bull and item share one number, 101 to 106, so the second loop can restart at 100 and
        // meet the cases in the same order.
        bull(++id, QLatin1String(c.deleteInd), c.lastType);
        item(id, id);
    }
    item(999, 12345); // names no Livestock row
    ASSERT_TRUE(update());
    id = 100;
    for (const Case &c : cases)
        EXPECT_EQ(flags(++id), QLatin1String(c.after)) << c.name;
    EXPECT_EQ(flags(999), QStringLiteral("0 1 OLD B"));
}

TEST_F(SireStockItemsTest, InactiveItemsLoseTheFamilyLetterInItsOwnCase)
{
    struct Case {
        const char *typeUse;
        std::optional<bool> active;
        const char *after;
    };
    // Only a capital B is removed, and only for a sire explicitly set inactive: BS becomes S,
    // while bS stays. A sire with no setting at all counts as not withdrawn.
    const Case cases[] = {{"BS", false, "S"}, {"BS", true, "BS"}, {"BS", std::nullopt, "BS"}, {"bS", false, "bS"}};
    std::int32_t id = 200;
    for (const Case &c : cases) {
        item(++id, 0, QLatin1String(c.typeUse));
        if (c.active)
            importer.SetActiveSire(id, *c.active);
    }
    // The recordings load has to run first, because the second update really removes the letter
    // and the row could no longer show that the first one kept it.
    importer.setRecordingsLoad(true);
    update();
    EXPECT_TRUE(flags(201).endsWith(QLatin1String(" BS"))); // a recordings load withdraws nothing
    importer.setRecordingsLoad(false);
    update();
    id = 200;
    // The blank in front makes the whole last column count; without it, BS would also pass for an
    // expected S.
    for (const Case &c : cases)
        EXPECT_TRUE(flags(++id).endsWith(QLatin1Char(' ') + QLatin1String(c.after))) << c.typeUse << flags(id).toStdString();
}

TEST_F(SireStockItemsTest, ModeThirtyChangesNothing)
{
    // In another mode this reference bull would switch the item on and the inactive setting would
    // take its B away, so an unchanged row shows that mode 30 skips both steps.
    bull(1, QStringLiteral("R"));
    item(501, 1);
    importer.SetActiveSire(501, false);
    importer.Init(30);
    update();
    EXPECT_EQ(flags(501), QStringLiteral("0 1 OLD B"));
}

} // namespace
