// The generic animal list's animals: identity, sex, details, parents, movements and the birth
// weighing of each data line.
#include "import/readers/GenericAnimalList.h"
#include "import/readers/FieldRanges.h"
#include "import/readers/TypedCommaReading.h"
#include "import/readers/HerdDates.h"
#include "import/readers/TextLines.h"

#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyanimals/HerdObjects.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace import::readers {

namespace {

using veyanimals::CLivestock;
using veyanimals::CMovement;

// Inclusive: a male leaving at 24 whole months still counts as a steer, one at 25 does not.
constexpr int kSteerAgeLimit = 24; // months
// Each birth weighing gets this same figure; nothing on the line changes it.
constexpr double kBirthWeighing = 50;

// A line gives its parents' tags and numbers but no birth dates, so every parent created here
// carries this one fixed date.
vb::Date parentBirthDate() { return vb::fromQDate(QDate(1996, 6, 1)); }

// Casting a double outside the 32-bit range is undefined in C++, so the value is limited first:
// 3000000000 gives 2147483647. The cast drops any fraction, so 12.9 gives 12; a caller that wants
// rounding does it beforehand.
std::int32_t clampToLong(double value)
{
    // Tested before the clamp, which cannot order a NaN. An infinity also gives 0 here, not the
    // nearest limit.
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(value, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

// Turns one line's values into one import animal. It keeps references to the values, holdings and
// settings, so all three must outlive it. The caller takes key() first, to look for a repeated
// animal, then calls build() once; notes() has its reasons only after that.
class LineAnimal {
public:
    LineAnimal(const GenericLineValues &values, const GenericHoldings &holdings, const GenericListSettings &settings,
               bool noLactationColumn)
        : v(values), m_holdings(holdings), m_settings(settings), m_noLactationColumn(noLactationColumn)
    {
    }

    QString key() const
    {
        // Without a key function the ear tag alone is the key, so two lines that both lack an ear
        // tag then count as the same animal.
        return m_settings.animalKey ? m_settings.animalKey(v.animalId, QStringLiteral("1"), v.earTag,
                                                           m_settings.enterprise.right(1), v.mgtCode)
                                    : v.earTag;
    }

    // The identity the line names its animal by, for a message.
    QString identity() const
    {
        for (const QString &named : {v.earTag, v.mgtCode, v.animalId})
            if (!named.isEmpty())
                return named;
        return v.eid.isEmpty() ? QStringLiteral("no identity") : v.eid;
    }

    // The order of the steps matters. The birth date and exit date come first because the age is
    // worked out from them, the age and lactation come next because the sex code is chosen by
    // them, and the movements and the birth weighing come last because they use the dates settled
    // here.
    void build(const GenericListTarget &target, const QString &key)
    {
        CLivestock &animal = importAnimal(target, key);
        const std::optional<vb::Date> dob = genericListDate(v.dob);
        // When the text is no date, the animal keeps the DOB it was created or copied with, and
        // DOBDefault marks it as not coming from the line.
        if (dob)
            animal.DOB = *dob;
        else
            animal.DOBDefault = true;
        // An empty birth date also leaves DOBDefault set but earns no note; only a value that was
        // given and is no date does.
        if (genericDateNotKnown(v.dob))
            m_notes << QStringLiteral("the date of birth '%1' is no date: the line sets no birth date").arg(v.dob);
        for (const auto &[heading, value] : v.unknownDates)
            m_notes << QStringLiteral("the %1 '%2' is no date: the line makes no movement on it").arg(heading, value);
        // A new animal's default birth date, or a herd animal's missing one, dates nothing.
        m_birthKnown = dob || (animal.LSIDNo != 0 && knownBirthDate(animal.DOB));
        // A death date wins over the date off when the line gives both.
        m_exitDate = v.deathDate ? v.deathDate : v.dateOff;
        workOutLactation(animal);
        // With advanced matching the management code and sex are set before the early return
        // below, so a recordings load has them too. Only this path can give the steer code.
        if (m_settings.advancedMatching) {
            setMgtCode(animal);
            animal.Sex = sexCode(true);
        }
        // A recordings load stops here: no breed, parents, movements or weighing are put on the
        // animal.
        if (m_settings.recordingsLoad)
            return;
        setDetails(animal);
        setParents(animal);
        addArrival(animal);
        addDeparture(animal);
        addBirthWeighing(animal);
    }

    // Why the line is loaded with a note, each reason; none when it is not.
    const QStringList &notes() const { return m_notes; }

private:
    CLivestock &importAnimal(const GenericListTarget &target, const QString &key) const
    {
        // The EID is looked up in one of two places, never both: as the main one, or as the second
        // one when linkEID2 is set.
        const QString mainId = target.existingAnimals.GetMainID(v.earTag, m_settings.linkEID2 ? QString() : v.eid, {},
                                                                {}, m_settings.linkEID2 ? v.eid : QString());
        if (mainId.isEmpty())
            return target.importAnimals.Create(v.earTag, v.eid, key);
        // The herd's own animal is only read. The import animal is a copy of it, so the changes
        // build() makes are made to the copy.
        const CLivestock &held = target.existingAnimals.Item(mainId);
        return target.importAnimals.Add(m_settings.cloneExisting ? m_settings.cloneExisting(held) : held.Clone(), key);
    }

    bool male() const { return genericMale(v.sex); }

    // Works out the age in whole months at exit, or today for an animal without an exit date, and
    // then the lactation. A female's lactation comes from the file if it has such a column.
    // Otherwise it is estimated from the age, but only when the birth date is known; an unknown
    // one gives 0 instead of an estimate from a default date.
    void workOutLactation(const CLivestock &animal)
    {
        const vb::Date reference = m_exitDate.value_or(m_settings.today);
        // A factor of zero or less would break the division, so the usual 30.4 stands in.
        const double factor = m_settings.monthsFactor > 0 ? m_settings.monthsFactor : 30.4;
        // The inner trunc leaves whole days, the outer one whole months: 759 days / 30.4 = 24.97
        // gives 24, and 700 days gives 23. A reference date a few days before the birth gives 0,
        // as trunc goes towards zero.
        m_ageInMonths = clampToLong(std::trunc(std::trunc(reference.serial - animal.DOB.serial) / factor));
        if (male())
            m_lactation = m_ageInMonths;
        else if (m_noLactationColumn && m_settings.monthsToBand)
            m_lactation = m_birthKnown ? m_settings.monthsToBand(m_ageInMonths) : 0;
        else
            m_lactation = v.lactNo;
    }

    // Reads the age, exit date and lactation, so workOutLactation() must have run. With advanced
    // set, a male that left at 700 days (23 months) is a steer; one that left at 800 days (26
    // months), or has not left, gets the sire code. Females are split by whether their lactation
    // is above 0.
    QString sexCode(bool advanced) const
    {
        if (male()) {
            const bool steer = advanced && m_exitDate && m_ageInMonths <= kSteerAgeLimit;
            return steer ? m_settings.steerSex : m_settings.sireSex;
        }
        return m_lactation > 0 ? m_settings.damSex : m_settings.lact0Sex;
    }

    void setMgtCode(CLivestock &animal) const
    {
        animal.MgtCode = v.mgtCode;
        // MROID is written only for a code the setting accepts as numeric; otherwise the animal
        // keeps the one it has.
        if (m_settings.numericMgtCode && m_settings.numericMgtCode(v.mgtCode))
            animal.MROID = clampToLong(v.mgtCode.trimmed().toDouble());
    }

    void setDetails(CLivestock &animal) const
    {
        // LSIDNo is 0 for an animal the herd does not hold yet; a copied herd animal keeps its own
        // type.
        if (animal.LSIDNo == 0)
            animal.LSIDType = m_settings.enterprise;
        setMgtCode(animal);
        animal.LSDeleteInd.clear();
        // With advanced matching build() has set the sex already, and setting it again here would
        // turn a steer back into the sire code.
        if (!m_settings.advancedMatching)
            animal.Sex = sexCode(false);
        // Written even when the line leaves them empty, so on a copied herd animal an empty field
        // replaces the old value.
        animal.Breed = v.breedCode;
        animal.Colour = v.colour;
        if (!male()) {
            // Rounded before the cast, which would otherwise cut 1.9 down to 1.
            animal.LactNo = clampToLong(std::round(m_lactation));
            animal.FileLine = v.lineNumber;
            animal.LactNoEstimated = m_noLactationColumn;
        }
        animal.PedNo = v.pedNo;
        animal.PedName = v.pedName;
    }

    static void setParent(CLivestock &parent, const QString &earTag, const QString &id, const QString &sex)
    {
        // Callers make sure that at least one of the two is given; the one that is missing is
        // filled from the other, so neither is passed empty.
        parent.Init(earTag.isEmpty() ? id : earTag, QString(), id.isEmpty() ? earTag : id, {}, true);
        parent.Sex = sex;
        parent.DOB = parentBirthDate();
    }

    // A parent the line does not name is left untouched, so a copied herd animal keeps the one it
    // had.
    void setParents(CLivestock &animal) const
    {
        if (!v.sireEarTag.isEmpty() || !v.sireId.isEmpty())
            setParent(animal.Sire(), v.sireEarTag, v.sireId, m_settings.sireSex);
        if (!v.damEarTag.isEmpty() || !v.damId.isEmpty()) {
            setParent(animal.GeneticDam(), v.damEarTag, v.damId, m_settings.damSex);
            // A dam named without a surrogate is entered as both genetic and surrogate dam. A
            // surrogate named on its own leaves the genetic dam alone.
            if (v.surrogateDamEarTag.isEmpty() && v.surrogateDamId.isEmpty())
                setParent(animal.SurrogateDam(), v.damEarTag, v.damId, m_settings.damSex);
        }
        if (!v.surrogateDamEarTag.isEmpty() || !v.surrogateDamId.isEmpty())
            setParent(animal.SurrogateDam(), v.surrogateDamEarTag, v.surrogateDamId, m_settings.damSex);
    }

    // A movement the animal holds already on that day stays as it is.
    static CMovement *addMovement(CLivestock &animal, const vb::Date &date, const QString &type, const QString &holding,
                                  const GenericHolding &pair, double net, double gross, double vat)
    {
        // The probe exists only to form the key that the animal's movements are held under, so its
        // date and type must be set before the key is asked for.
        CMovement probe;
        probe.MoveDate = date;
        probe.MoveType = type;
        if (animal.Movements.Movements.Exists(probe.MovementKey()))
            return nullptr;
        // The net amount is used when it is above 0, together with its VAT; otherwise the gross
        // amount is used with VAT 0. Net 100, gross 120 and VAT 20 give 100 and 20; without the
        // net they give 120 and 0.
        const double value = net > 0 ? net : gross;
        CMovement &move = animal.Movements.Create(date, type, holding, pair.naid, vb::Currency::fromDouble(value));
        move.MoveSorDestType = pair.letters;
        move.MoveVAT = vb::Currency::fromDouble(net > 0 ? vat : 0);
        // The movement belongs to the animal's collection; callers fill in the rest at once and
        // must expect null when the movement was there already.
        return &move;
    }

    // Makes one arrival: a purchase "P" on the date on, or a birth "B" on the animal's DOB. It is
    // a birth when the source and first holding are the same text, even if a date on is given, and
    // also when there is no date on.
    void addArrival(CLivestock &animal) const
    {
        const GenericHolding source = m_holdings.find(v.source);
        const GenericHolding first = m_holdings.find(v.firstHolding);
        const bool bornHere = !v.source.isEmpty() && v.source == v.firstHolding;
        const bool purchase = !bornHere && v.dateOn;
        CMovement *move = addMovement(animal, purchase ? *v.dateOn : animal.DOB,
                                      purchase ? QStringLiteral("P") : QStringLiteral("B"), v.source, source,
                                      v.purchaseNet, v.purchaseGross, v.purchaseVAT);
        // An arrival already held is left whole; its first holding is not updated either.
        if (!move)
            return;
        move->MoveLiveWeight = v.saleLiveWeight;
        move->MoveDeadWeight = v.saleDeadWeight;
        move->MoveFirstHolding = v.firstHolding;
        move->MoveFirstHoldingNAID = first.naid;
        move->MoveFirstHoldingType = first.letters;
    }

    void addDeparture(CLivestock &animal) const
    {
        // An exit counts as a death when there is a death date, or when a date off comes with a
        // dead weight: a date off with 320 dead weight makes a "Z" movement on that date, and
        // without the weight a "Y".
        const bool death = v.deathDate || (v.dateOff && v.saleDeadWeight > 0);
        if (!death && !v.dateOff)
            return;
        // A death implies a death date or a date off, so m_exitDate is set whenever it is read
        // here.
        CMovement *move = addMovement(animal, death ? *m_exitDate : *v.dateOff,
                                      death ? QStringLiteral("Z") : QStringLiteral("Y"), v.destination,
                                      m_holdings.find(v.destination), v.saleNet, v.saleGross, v.saleVAT);
        if (!move)
            return;
        move->MoveLiveWeight = v.saleLiveWeight;
        if (death)
            move->MoveDeadWeight = v.saleDeadWeight;
        move->MoveGrade = v.grade;
    }

    void addBirthWeighing(CLivestock &animal) const
    {
        // Needs both a stock item to book the weighing on and a birth date that is really known.
        if (!m_settings.weighingItem || !m_birthKnown)
            return;
        veyanimals::CUsage probe;
        probe.UseDate = animal.DOB;
        probe.UseDSID = *m_settings.weighingItem;
        // A copied herd animal may already have this weighing on its birth date, and a second is
        // not added.
        if (animal.Usages.Usages.Exists(probe.UsageKey()))
            return;
        animal.Usages.Create(animal.DOB, *m_settings.weighingItem, QStringLiteral("V"), QStringLiteral("L"), 0, {}, {},
                             kBirthWeighing);
    }

    const GenericLineValues &v;
    const GenericHoldings &m_holdings;
    const GenericListSettings &m_settings;
    const bool m_noLactationColumn;
    // Empty when the line gives neither a death date nor a date off.
    std::optional<vb::Date> m_exitDate;
    std::int32_t m_ageInMonths = 0;
    double m_lactation = 0;
    bool m_birthKnown = false;
    QStringList m_notes;
};

// Each data line read into the target's animals, as GenericAnimalList::read tells.
std::int32_t readAnimalLines(const QStringList &lines, const GenericColumns &columns, const GenericHoldings &holdings,
                             const GenericListSettings &settings, const GenericListTarget &target, ReaderRejects *notes,
                             LineAccount *account)
{
    // Any one of these headings turns the estimate off for the whole file, even for lines that
    // leave the field empty.
    const bool noLactationColumn = !columns.contains(QStringLiteral("LACT NO")) &&
                                   !columns.contains(QStringLiteral("LACTATION")) &&
                                   !columns.contains(QStringLiteral("LACTATION NO"));
    bool headerSeen = false;
    std::int32_t read = 0;
    // Holds positions from 0, while messages and the account count lines from 1, hence the + 1 on
    // each.
    QHash<QString, qsizetype> lineOfKey; // the line that named each animal
    const GenericLineShape shape = GenericAnimalList::lineShape(lines);
    // Of a text typed with its comma, two values a comma and a blank part: the list's lines may
    // leave off their empty last fields, so no line's count tells one.
    KindFields leavingOff = shape.kind;
    leavingOff.openEnded = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A blank line ends the test before the exchange, so blank lines above the heading do not
        // use it up. The first non-blank line finds the flag false and is passed over as the
        // heading; later ones are data.
        if (genericBlankLine(lines.at(i)) || !std::exchange(headerSeen, true)) {
            lineByRule(account, static_cast<std::int32_t>(i + 1));
            continue;
        }
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        const GenericLineValues values =
            GenericAnimalList::values(columns, fields, static_cast<std::int32_t>(i + 1), settings.homeHolding);
        LineAnimal animal(values, holdings, settings, noLactationColumn);
        // Taken and checked before build(), so a repeated line stops the read before it adds
        // anything to the import animals.
        const QString key = animal.key();
        // One animal, one line: a second would file a second animal under the first one's key.
        if (const auto first = lineOfKey.constFind(key); first != lineOfKey.constEnd())
            throw vb::VbError(vb::err::DuplicateKey, QStringLiteral("ImportGenericData"),
                              QStringLiteral("Line %1 names the animal of line %2 again (%3).")
                                  .arg(i + 1)
                                  .arg(*first + 1)
                                  .arg(animal.identity()));
        lineOfKey.insert(key, i);
        animal.build(target, key);
        // Counted as kept only after build() has returned, so a line whose build throws is not.
        keptLine(account, static_cast<std::int32_t>(i + 1));
        if (notes) {
            CsvFieldViews cells;
            cells.setCells(fields);
            QStringList reasons = animal.notes();
            // At most one of these two notes is given, and it goes ahead of the animal's own
            // reasons.
            if (const QString cut = twoWayNote(cells, shape.rules, shape.kind, shape.width, lines.at(i)); !cut.isEmpty())
                reasons.prepend(cut);
            else if (const QString typed = firstTextTypedWithComma(lines.at(i), cells);
                     !typed.isEmpty() && !countTells(cells, leavingOff, shape.width))
                // A list's line may leave off its empty last fields, or be saved back to the
                // header's width, so one at or below its header's count may be one a text typed
                // with its comma lengthened ("UK2,Hol, Fr": the name left off, or the breed Hol
                // and the name Fr): both read, it is named.
                reasons.prepend(loadedAsSplit(textWithCommaReason(typed)));
            // One entry per reason, so a line with several reasons appears several times, each
            // with its text.
            for (const QString &reason : std::as_const(reasons))
                notes->push_back({static_cast<std::int32_t>(i + 1), rejectText(lines.at(i)), reason});
        }
        ++read;
    }
    return read;
}

} // namespace

std::int32_t GenericAnimalList::read(const QStringList &lines, const GenericColumns &columns,
                                     const GenericHoldings &holdings, const GenericListSettings &settings,
                                     const GenericListTarget &target, ReaderRejects *notes, LineAccount *account)
{
    // Only the account is handed over for the error case. Animals added by the lines before the
    // error are still in the target, so a caller that catches the error must not take the target
    // as complete.
    return refusedWholeOnError(account,
                               [&] { return readAnimalLines(lines, columns, holdings, settings, target, notes, account); });
}

} // namespace import::readers
