// The frame of the pre-import checks and their first sections: reference animals, groups and
// units, operators, customers and sex codes. Rules: docs/import-checks.md.
#include "import/ImportModes.h"
#include "import/PreImportChecks.h"

#include "appcore/CShowProgress.h"
#include "dao/Database.h"
#include "herd/ReferenceCodes.h"
#include "import/CImportFile.h"
#include "import/ProgramStages.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

namespace import {

namespace {

using vey::access::pf;
using vey::access::g;

// Covers only animals with no id of their own yet; a linked animal marked "X" still takes part in
// the checks that use this test.
bool isNewExcluded(const veyanimals::CLivestock &animal)
{
    return animal.LSIDNo == 0 && animal.LSDeleteInd == QLatin1String("X");
}

// The first letter of the type is what the sex lookups below take; an empty type gives an empty
// letter.
QString family(const veyanimals::CLivestock &animal)
{
    return animal.LSIDType.left(1);
}

// Modes 14 and 24 keep only the animals the file already linked: every other live one is excluded.
void stopEarly(PreImportCheckRun &run)
{
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    // The test for an empty mark keeps marks set earlier, such as "R", from being overwritten.
    for (veyanimals::CLivestock &animal : animals)
        if (animal.LSIDNo == 0 && animal.LSDeleteInd.isEmpty())
            animal.LSDeleteInd = QStringLiteral("X");
    // Excluding an animal only marks it, so the total still includes the excluded ones.
    run.data.lngTotAnimals = animals.count();
    CheckEartags(run);
}

} // namespace

// The file adds no recordings, events or calvings to the herd's reference animals.
void checkReferenceAnimals(PreImportCheckRun &run)
{
    if (run.importer.ImportType() == kModeMobileField)
        return;
    for (veyanimals::CLivestock &animal : run.importer.ImportAnimals()->Animals) {
        // Both conditions are needed: an animal marked "R" without a positive id is passed over
        // and keeps its rows.
        if (animal.LSDeleteInd != QLatin1String("R") || animal.LSIDNo <= 0)
            continue;
        auto &recordings = animal.MilkRecordings.Recordings;
        for (auto it = recordings.begin(); it != recordings.end(); ++it)
            if (it->MAID == 0)
                recordings.Remove(it.key());
        // Calvings are held as usages too, so one loop serves both collections. Rows that already
        // have an id stay.
        for (auto *usages : {&animal.Usages.Usages, &animal.Calvings.Usages})
            for (auto it = usages->begin(); it != usages->end(); ++it)
                if (it->UseID == 0)
                    usages->Remove(it.key());
    }
}

namespace {

// Adds each group row from the current one on: type + description and, for the default group,
// type + "DEFAULT"; the first row of a key keeps it.
void addGroups(QMap<QString, QString> &groups, dao::Recordset &rs, const QString &type)
{
    // Starts at the current row and leaves the set at its end, so a caller that needs the rows
    // again must rewind it.
    for (; !rs.eof(); rs.moveNext()) {
        const QString number = rs.value("SLGNo").toString();
        // A null type, unlike an empty one, means that each row supplies its own.
        const QString typeText = type.isNull() ? pf().NoNull(rs.value("SLGType")) : type;
        // Keys are upper case, so lookups must be too. Type "D" with the description "Dry Cows"
        // gives "DDRY COWS"; if that row is the default, "DDEFAULT" leads to the same number.
        const QString key = (typeText + pf().NoNull(rs.value("SLGDesc"))).toUpper();
        if (!groups.contains(key))
            groups.insert(key, number);
        const QString defaultKey = (typeText + QStringLiteral("DEFAULT")).toUpper();
        if (rs.value("SLGDFalt").toBool() && !groups.contains(defaultKey))
            groups.insert(defaultKey, number);
    }
}

} // namespace

// Enterprise groups go in before those of the Z stock types, and since the first row of a key
// keeps it, they win where both give the same key.
void loadGroups(PreImportCheckRun &run)
{
    const QString enterprise = run.importer.Enterprise;
    const vb::Variant source = pf().GetSTField(enterprise, QStringLiteral("STNAID"));
    // A Null source becomes 0, so the field always holds a number.
    run.enterpriseSource = source.isNull() ? 0 : source.toLong();
    run.notRecordedCustomer = herd::GetNotRecordedNAID(true);

    pf().LoadLSGroups(run.groupsRS, enterprise, vb::Variant(), true);
    if (run.groupsRS.recordCount() > 0) {
        addGroups(run.groups, run.groupsRS, enterprise);
        // addGroups has run to the end of this set, which stays open in the run, so it is put back
        // on its first row.
        run.groupsRS.moveFirst();
    }

    dao::Recordset types = g().DBDll->openRecordset(
        QStringLiteral("SELECT STType FROM StockTypes WHERE STType LIKE 'Z%'"), dao::RecordsetType::Snapshot);
    for (; !types.eof(); types.moveNext()) {
        dao::Recordset zGroups;
        pf().LoadLSGroups(zGroups, pf().NoNull(types.value("STType")));
        // The null type makes addGroups read the type from the rows.
        addGroups(run.groups, zGroups, QString());
        zGroups.close();
    }
    types.close();

    run.unitsRS = g().DBDll->openRecordset(QStringLiteral("SELECT * FROM UoM"), dao::RecordsetType::Dynaset);
    // The set stays open in the run but ends past its last row, so a later reader must move it
    // before reading a value.
    for (; !run.unitsRS.eof(); run.unitsRS.moveNext()) {
        const QString code = pf().NoNull(run.unitsRS.value("UoMCode")).toUpper();
        if (!run.units.contains(code))
            run.units.insert(code, run.unitsRS.value("UoMNo").toString());
    }
}

void loadOperators(PreImportCheckRun &run)
{
    std::int32_t none = 0;
    dao::Recordset rs = herd::OpenOperatorList(QStringLiteral("NAID"), none);
    if (rs.recordCount() > 0) {
        // The first row gives the default operator, so it must be read before the loop moves on.
        run.defaultOperator = rs.value("NAID").toLong();
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = pf().NoNull(rs.value("NABusName")).toUpper();
            if (!run.operators.contains(name))
                run.operators.insert(name, rs.value("NAID").toLong());
        }
    } else {
        // With no operators listed, the default is the home id unless the importer is set to keep
        // a zero operator.
        run.defaultOperator = run.importer.MaintainZeroOperator() ? 0 : g().g_lngHomeNAID;
    }
    rs.close();
}

// Names and holding numbers share one key space; the first customer to claim a key keeps it.
void loadCustomers(PreImportCheckRun &run)
{
    dao::Recordset rs;
    pf().LoadCustomers(rs, QStringLiteral("B"));
    for (; !rs.eof(); rs.moveNext()) {
        const std::int32_t id = rs.value("NAID").toLong();
        // A customer can be found by either text: id 12 with the name "Hill Farm" and the holding
        // "AB1" is stored under "HILL FARM" and "AB1".
        for (const char *column : {"NABusName", "NAMAFFHold"}) {
            const QString key = pf().NoNull(rs.value(QString::fromLatin1(column))).toUpper();
            if (!run.customers.contains(key))
                run.customers.insert(key, id);
        }
    }
    rs.close();
}

namespace {

// The class a usage gives the sex code of its animal: "F", "MS" (castrated), or "" (no evidence).
QString usageSexClass(const veyanimals::CUsage &usage)
{
    static const QStringList femaleItems = {QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("H"),
                                            QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("U"),
                                            QStringLiteral("Z")};
    if (femaleItems.contains(usage.DSIdentifier))
        return QStringLiteral("F");
    if (usage.DSIdentifier == QLatin1String("C"))
        return QStringLiteral("MS");
    // Reached only when the identifier has decided nothing, so a "C" usage of type "ZI" still
    // counts as castrated.
    if (usage.UseDSIDType == QLatin1String("ZI"))
        return QStringLiteral("F");
    return QString();
}

// Either sign is enough: an animal with a lactation number but no calvings in the file counts as
// well.
bool hasLactations(const veyanimals::CLivestock &animal)
{
    return animal.Calvings.Usages.count() > 0 || animal.LactNo > 0;
}

// The class of every sex code the file uses, from the first animal that shows evidence for it.
QMap<QString, QString> sexClasses(veyanimals::CAnimals &animals)
{
    QMap<QString, QString> classes;
    for (const veyanimals::CLivestock &animal : animals) {
        if (isNewExcluded(animal))
            continue;
        // The lookup adds an empty class for a code not met before; empty means undecided, and
        // once a class is set later animals cannot change it.
        QString &sexClass = classes[animal.Sex];
        if (!sexClass.isEmpty())
            continue;
        // Lactations outweigh the usages of the same animal, so a "C" usage is not even looked at
        // here.
        if (hasLactations(animal)) {
            sexClass = QStringLiteral("F");
            continue;
        }
        for (const veyanimals::CUsage &usage : animal.Usages.Usages) {
            sexClass = usageSexClass(usage);
            if (!sexClass.isEmpty())
                break;
        }
    }
    // Codes left without evidence count as male. If code "1" has an animal with a calving and code
    // "2" shows nothing, the classes are "F" and "M".
    for (QString &sexClass : classes)
        if (sexClass.isEmpty())
            sexClass = QStringLiteral("M");
    return classes;
}

// The class belongs to the code, but the result depends on the animal. In class "F" lactations
// choose between the dam sex and the sex for no lactations; in class "MS" only an animal with its
// own "C" usage becomes a steer, and the others get the sire sex.
QString sexOfClass(const veyanimals::CLivestock &animal, const QString &sexClass)
{
    const QString letter = family(animal);
    if (sexClass == QLatin1String("F"))
        return hasLactations(animal) ? pf().GetDamSex(letter) : pf().GetLact0Sex(letter);
    if (sexClass == QLatin1String("MS"))
        for (const veyanimals::CUsage &usage : animal.Usages.Usages)
            if (usage.DSIdentifier == QLatin1String("C")) {
                const QString steer = pf().GetSteerSex(letter, true);
                // A family without a steer sex falls back to "U".
                return steer.isEmpty() ? QStringLiteral("U") : steer;
            }
    return pf().GetSireSex(letter);
}

} // namespace

void checkAnimalSex(PreImportCheckRun &run)
{
    const std::int32_t mode = run.importer.ImportType();
    veyanimals::CAnimals &animals = run.importer.ImportAnimals()->Animals;
    switch (mode) {
    case kModeBCMS: case kModeNIHerdList: case kModeCTS: case kModeZarvo:
        // These modes keep the file's sex, except that an animal with the sex for no lactations
        // moves to the dam sex once it has calvings; the lactation number plays no part.
        for (veyanimals::CLivestock &animal : animals)
            if (!isNewExcluded(animal) && animal.Sex == pf().GetLact0Sex(family(animal)) &&
                animal.Calvings.Usages.count() > 0)
                animal.Sex = pf().GetDamSex(family(animal));
        return;
    case kModeInterherd: case kModeEventsCSV: case kModeICBF: case kModeGenericList: case kModeMobileBovine:
    case kModeMobileSheep: case kModeMobileField:
        return;
    default:
        break;
    }
    // The classes must be complete before the loop starts, because it overwrites the very codes
    // they are keyed by.
    const QMap<QString, QString> classes = sexClasses(animals);
    for (veyanimals::CLivestock &animal : animals)
        if (!isNewExcluded(animal))
            animal.Sex = sexOfClass(animal, classes.value(animal.Sex));
}

namespace {

// Sections 2 to 5 with the operator list; a load that passes over some still counts them.
void loadReferenceData(PreImportCheckRun &run)
{
    // Not even the operators are loaded here, so the lookup maps stay as the run was created.
    if (run.partialLoad) {
        run.counter += 3;
        return;
    }
    // A reduced events load still needs the operators, but passes over groups, customers, eartags
    // and sex.
    if (run.reducedEventsLoad) {
        run.counter += 1;
    } else {
        announceSection(run, QStringLiteral("Loading Groups"));
        loadGroups(run);
    }
    loadOperators(run);
    if (run.reducedEventsLoad) {
        run.counter += 2;
        return;
    }
    announceSection(run, QStringLiteral("Loading Customers"));
    loadCustomers(run);
    announceSection(run, QStringLiteral("Updating Eartags"));
    // A field import still announces the section, so the count moves on although no eartags are
    // checked.
    if (run.importer.ImportType() != kModeMobileField)
        CheckEartags(run);
    announceSection(run, QStringLiteral("Checking Animal Sex"));
    checkAnimalSex(run);
}

} // namespace

void announceSection(PreImportCheckRun &run, const QString &text)
{
    // With the importer's own progress display on, the section is neither counted nor signalled.
    if (run.importer.ShowProgress())
        return;
    ++run.counter;
    emit run.importer.PreImportCheckUpdated(run.counter, text, ProgressPercent(run.counter, run.sections));
}

bool PreImportChecks(CImportFile &importer, ImportRunData &data)
{
    // Created only when absent, so values from an earlier stage are kept.
    if (!data.lastWeighing)
        data.lastWeighing.emplace();
    if (!data.lastEventDates)
        data.lastEventDates.emplace();
    PreImportCheckRun run{importer, data};
    const std::int32_t mode = importer.ImportType();
    // Treatments in the Westfalia mode cancel the partial load altogether, even if another of the
    // three flags is set.
    run.partialLoad = (importer.RecordingsLoad() || importer.TreatmentsLoad() || importer.JohnesLoad()) &&
                      !(importer.TreatmentsLoad() && mode == kModeWestfalia);
    run.reducedEventsLoad = (mode == kModeEventsCSV && !data.blnNewAnimals) || mode == kModeEventsFromTreatments;

    if (!importer.ShowProgress())
        emit importer.PreImportCheck(run.sections, QStringLiteral("Pre-Import Checks"));
    // These modes end here, before the reference data is loaded and the file's data is checked.
    if (mode == kModeBreedPlan || mode == kModeGrassroots) {
        stopEarly(run);
        return true;
    }
    announceSection(run, QStringLiteral("Checking Reference Animals"));
    checkReferenceAnimals(run);
    // The run is the only thing handed from step to step, so the maps filled here exist only for
    // the calls that follow.
    loadReferenceData(run);
    checkFileData(run);
    calculateImportDates(run);
    screenAnimals(run);
    checkEvents(run);
    checkAnimals(run);
    matchAnimals(run);
    checkBirths(run);
    sortRecordings(run);
    completeChecks(run);
    // Both ways out return true, so the result alone never tells a caller of a failure.
    return true;
}

// Use this entry when the stage dictionaries may be absent; PreImportChecks itself creates only
// the last weighings and event dates.
bool PreImportChecksStage(CImportFile &importer, ImportRunData &run)
{
    // A reader that made none of these leaves the checks empty ones.
    if (!run.dicStageOne)
        run.dicStageOne.emplace();
    if (!run.dicStageTwo)
        run.dicStageTwo.emplace();
    return PreImportChecks(importer, run);
}

} // namespace import
