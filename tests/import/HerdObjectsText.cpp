/*
 * Flattens the herd object model into lines of text by walking each collection in its own
 * iteration order and joining a record's fields with bars. The public functions share the number
 * and variant formatters, so equal values always print alike. For animals, each line starts with
 * the key the animal is filed under, then a word for the kind of line, then the fields. Nothing is
 * sorted, so two herds holding the same records in another order give different text.
 */
#include "HerdObjectsText.h"

#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

namespace importtest {

namespace {

// Twelve significant digits hide floating-point noise: 0.1 + 0.2 prints as 0.3. Two values that
// differ only beyond the twelfth digit therefore compare as equal. Whole numbers of up to twelve
// digits print in full.
QString num(double value) { return QString::number(value, 'g', 12); }
// An empty variant prints as a dash, which keeps an amount never set apart from one set to 0.
QString var(const vb::Variant &value) { return value.isEmpty() ? QStringLiteral("-") : value.toString(); }

// Fields are told apart by position alone and bars inside a value are not escaped, so a blank
// field still takes its place. The flags near the end share one field, in the order of the arg
// calls. FileLine is included, so the same animal with another FileLine gives different text.
QString identityText(const veyanimals::CLivestock &a)
{
    return QStringList{a.EarTag(), a.EID(), a.EID2(), a.MgtCode, a.Identifier, a.PedName, a.PedNo, a.FHNo,
                       num(a.DOB.serial), a.Breed, a.Sex, a.Colour, a.SexReal, a.LSGroupDesc, a.LSDeleteInd,
                       a.LSComment, a.LSIDType, num(a.LSIDNo), num(a.OldLSIDNo), num(a.LSDepRate), num(a.MROID),
                       num(a.BreedJVR), num(a.LSGroup), num(a.LactNo), num(a.FileLine),
                       QStringLiteral("%1%2%3%4%5%6")
                           .arg(a.LactNoEstimated)
                           .arg(a.PedigreeRegistered)
                           .arg(a.DOBDefault)
                           .arg(a.PassportApplication)
                           .arg(a.MovementNotification)
                           .arg(a.SelectToCull),
                       num(a.SelectToCullDate.serial)}
        .join(u'|');
}

// Serves both usages and calvings, which hold the same type. The four quarter flags form one field
// in the order BL, BR, FL, FR.
QString usageText(const veyanimals::CUsage &u)
{
    return QStringList{num(u.UseDate.serial), num(u.UseDSID), u.DSIdentifier, u.UseSubType, u.UseDSIDType, u.UseType,
                       u.UseDesc, num(u.UseQtyPerDay), num(u.UseAddInfo1), num(u.UseDays), u.UseBatchNo,
                       QStringLiteral("%1%2%3%4").arg(u.UseQuarterBL).arg(u.UseQuarterBR).arg(u.UseQuarterFL).arg(u.UseQuarterFR),
                       var(u.UseValue), num(u.UseNAID), num(u.UseDSLoc), u.UseNAIDDesc, u.ImplantSireName,
                       num(u.UseLSSize), u.ImplantDamName, num(u.UpdateFlag), num(u.FileLine)}
        .join(u'|');
}

// Appends one line per record, grouped by kind; a collection without records adds nothing, so a
// missing record shows up as a missing line.
void addRecords(QStringList &text, const QString &key, const veyanimals::CLivestock &a)
{
    for (const veyanimals::CUsage &u : a.Usages.Usages)
        text << key + QStringLiteral(" usage ") + usageText(u);
    // The word after the key is all that separates a calving from a usage with the same fields.
    for (const veyanimals::CUsage &u : a.Calvings.Usages)
        text << key + QStringLiteral(" calving ") + usageText(u);
    for (const veyanimals::CMovement &m : a.Movements.Movements)
        text << key + QStringLiteral(" move ") +
                    QStringList{num(m.MoveDate.serial), m.MoveType, m.MoveDesc, var(m.MoveValue), m.MoveSorDest,
                                m.MoveSorDestType, num(m.MoveSorDestNAID), m.MoveFirstHolding, m.MoveFirstHoldingType,
                                num(m.MoveFirstHoldingNAID), num(m.MoveLiveWeight), num(m.MoveDeadWeight), m.MoveGrade,
                                var(m.MoveVAT)}
                        .join(u'|');
    for (const veyanimals::CRecording &r : a.MilkRecordings.Recordings)
        text << key + QStringLiteral(" recording ") +
                    QStringList{num(r.RecordingDate.serial), num(r.Qty1), num(r.Qty2), num(r.Qty3), num(r.Fat),
                                num(r.Protein), num(r.Lactose), num(r.CellCount), r.SampleID}
                        .join(u'|');
    for (const veyanimals::CJohnes &j : a.JohnesResults.JohnesTests)
        text << key + QStringLiteral(" johnes ") +
                    QStringList{num(j.TestDate.serial), var(j.Value), var(j.Result), var(j.Threshold)}.join(u'|');
    for (const veyanimals::CGroupMove &g : a.GroupMoves.GroupMoves)
        text << key + QStringLiteral(" group ") +
                    QStringList{num(g.MoveDate.serial), var(g.LastMoveDate), num(g.Group), g.Description}.join(u'|');
}

} // namespace

QStringList animalsText(const veyanimals::CAnimals &animals)
{
    QStringList text;
    // An explicit iterator is used because a range-for would give the animal without its key.
    for (auto it = animals.begin(); it != animals.end(); ++it) {
        const QString key = it.key();
        const veyanimals::CLivestock &a = *it;
        text << key + QStringLiteral(" animal ") + identityText(a);
        const auto parents = a.madeParents();
        // The labels pair with the parents by index, so madeParents must give sire, dam and
        // surrogate in this order, and no more than three.
        const char *names[] = {" sire ", " dam ", " surrogate "};
        // A null parent is skipped. One that is there gets its identity line only: its own records
        // and parents are not written here.
        for (std::size_t i = 0; i < parents.size(); ++i)
            if (parents.at(i))
                text << key + QLatin1String(names[i]) + identityText(*parents.at(i));
        addRecords(text, key, a);
    }
    return text;
}

// Always gives exactly one line, even for blank details: seventeen empty fields come out as
// sixteen bars.
QStringList herdDetailsText(const veyanimals::CHerdDetails &h)
{
    return {QStringList{h.HerdName1, h.HerdName2, h.HerdNumber, h.ContactName, h.HerdAddress1, h.HerdAddress2,
                        h.HerdAddress3, h.HerdPrefix, h.RecordingOrganisation, h.RecordingNumber, h.HerdAddressTown,
                        h.HerdAddressCounty, h.HerdCountry, h.HerdTelephoneNo, h.HerdFax, h.HerdMobile, h.HerdEmail}
                .join(u'|')};
}

// The key is printed beside the item's own fields, so an item filed under a different key shows as
// a difference even when its values agree.
QStringList stockItemsText(const veyanimals::CDeadstockList &items)
{
    QStringList text;
    for (auto it = items.begin(); it != items.end(); ++it) {
        const veyanimals::CDeadstock &d = *it;
        text << it.key() + QStringLiteral(" item ") +
                    QStringList{num(d.DSIDNo), d.DSIDType, d.DSDesc, d.DSIdentifier, d.DSFixed, d.SireAINumber,
                                d.SireHBN, d.SireBreed, d.SireEarTag, num(d.Quantity), d.BatchNumber}
                        .join(u'|');
    }
    return text;
}

// An empty collection gives an empty list, not a blank line.
QStringList grazingText(const veyanimals::CGrazingPolicies &grazing)
{
    QStringList text;
    for (auto it = grazing.begin(); it != grazing.end(); ++it) {
        const veyanimals::CGrazingPolicy &g = *it;
        text << it.key() + QStringLiteral(" grazing ") +
                    QStringList{num(g.GPDate.serial), num(g.DaysGrazed), num(g.CowsGrazed), num(g.CowsInMilk),
                                num(g.PercentGrazed), g.LSIDType}
                        .join(u'|');
    }
    return text;
}

} // namespace importtest
