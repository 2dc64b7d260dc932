// Matching the file's animals to the herd by milk-recording line number or management code.
// Several herd animals may carry one number, so the herd animals under it are narrowed by the
// sex the file animal's events imply, by their on-farm periods, by their lactations and last by
// date of birth. The herd is read once into a number index; each herd animal's period tables are
// read at most once and kept with it in the index, so a file of many events stays linear.
// Rules and report shapes: docs/animal-matching.md.
#include "import/ImportModes.h"
#include "import/PreImportChecks.h"

#include "dao/Database.h"
#include "dao/Shortcuts.h"
#include "import/CImportFile.h"
#include "import/ColumnValues.h"
#include "import/readers/WeighNotes.h"
#include "vb/Format.h"
#include "veyanimals/HerdObjects.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <deque>
#include <optional>
#include <utility>

namespace import {

namespace {

using veyanimals::CLivestock;
using veyanimals::CUsage;

const QString kLinePrefix = QStringLiteral("MRO");
const QString kCodePrefix = QStringLiteral("MGT");

// An on-farm period: its start and end (0 while the animal is on the farm).
using Period = std::pair<double, double>;

// One herd animal as the matching weighs it, for many lines of a large file: what the tests
// read of it is held in place (most animals have a period or two). The periods are read when
// first needed.
struct Candidate {
    std::int32_t lsid = 0;
    bool female = false;
    double dob = 0;
    const CLivestock *herd = nullptr; // the herd animal itself: a herd does not change while it is matched
    std::optional<QVarLengthArray<Period, 2>> onFarm;
    std::optional<Period> lactations;    // the first lactation's start, the last one's end
    std::optional<double> storedDob;     // LSDOB as stored, for the relaxed on-farm test
    // LSIDType (held as the animals hold it, so that a match copies it) and LSMgtCode, for the
    // identity a match takes.
    std::optional<veyanimals::SparseText> idType;
    std::optional<QString> code;
};
using CandidatePtr = Candidate *;
using Candidates = std::vector<CandidatePtr>;

using EventSex = veyanimals::cImport_Functions::EventSex;
using EventSexes = QMap<std::int32_t, EventSex>;

// The file animal's new records in dates, with the sex and the lactation they imply.
struct EventProfile {
    double first = 0, last = 0;
    double firstLactation = 0, lastLactation = 0;
    QString sex;
    bool lactation = false;
};

enum class Pass { LineNumber, ManagementCode };

void widen(double &earliest, double &latest, double date)
{
    if (earliest == 0 || date < earliest)
        earliest = date;
    if (latest == 0 || date > latest)
        latest = date;
}

QString lineNumberText(std::int32_t mroid)
{
    return mroid > 0 ? QString::number(mroid) : QString();
}

QString dateText(const vb::Date &date, const char *pattern)
{
    return vb::formatDate(date, QString::fromLatin1(pattern));
}

// A note of the checks on a weigh-scale file's event, in the readers' form, naming the animal's
// last file line.
void note(readers::NoteMap &notes, const QString &message, const readers::WeighNote &line, const QString &label)
{
    readers::addEventNote(notes, message, line.lineText, line.lineNumber, label);
}

// The female flag of each herd animal's sex code, asked of the shared library once per code in a
// run: a herd holds thousands of animals and a handful of codes.
class FemaleCodes {
public:
    explicit FemaleCodes(const QString &enterprise) : m_enterprise(enterprise) {}
    bool isFemale(const QString &sex)
    {
        const auto found = m_known.constFind(sex);
        if (found != m_known.constEnd())
            return *found;
        const bool female = vey::program().pf->IsAniSexFemale(m_enterprise, sex);
        m_known.insert(sex, female);
        return female;
    }

private:
    QString m_enterprise;
    QHash<QString, bool> m_known;
};

class AnimalMatcher {
public:
    explicit AnimalMatcher(PreImportCheckRun &run)
        : m_run(run), m_importer(run.importer), m_pf(*vey::program().pf), m_mode(run.importer.ImportType()),
          m_enterprise(run.importer.Enterprise)
    {
    }

    void match()
    {
        setUp();
        for (m_sweep = 1; m_sweep <= 2; ++m_sweep) {
            if (m_lineNumbers)
                walk(Pass::LineNumber);
            walk(Pass::ManagementCode);
        }
        m_index.clear();
        m_candidates.clear();
    }

private:
    void setUp()
    {
        if (isWeighScaleMode(m_mode)) {
            const QString description =
                text(m_pf.GetDSField(m_pf.GetDSFixedNo(QStringLiteral("V"), m_enterprise.left(1)), QStringLiteral("DSDesc")));
            veyanimals::CDeadstockList &items = m_importer.Deadstock()->DeadstockList;
            m_weighingItem = items.Exists(description) ? items.Item(description).DSIDNo : -1;
        }
        m_resultCounter = 1;
        m_lineNumbers = !(m_mode == kModeResults && m_run.data.blnFileHasRecordings) &&
                        vey::program().g->DBDll->scalar(QStringLiteral("SELECT Count(*) FROM MROLineNos")).toLong() > 0;
        buildIndex();
        m_eventSexes.clear();
        m_importer.ImportFunctions().LoadDeadstockSex(m_enterprise, m_eventSexes);
        m_parlourSkip.clear();
        if (m_importer.ParlourLinksLoad && m_mode == kModeWestfalia)
            m_parlourSkip = linkedAnimalsWithRecordings();
    }

    QSet<std::int32_t> linkedAnimalsWithRecordings() const
    {
        QSet<std::int32_t> linked;
        for (const CLivestock &animal : m_importer.ImportAnimals()->Animals)
            if (animal.LSIDNo > 0 && animal.MilkRecordings.Recordings.count() > 0)
                linked.insert(animal.LSIDNo);
        return linked;
    }

    static QString numberKey(const QString &prefix, const QString &number)
    {
        return prefix + (QStringLiteral("000000") + number.trimmed().toUpper()).right(6);
    }

    void file(const QString &key, const CandidatePtr &candidate)
    {
        Candidates &entry = m_index[key];
        for (const CandidatePtr &held : entry)
            if (held->lsid == candidate->lsid)
                return; // an animal loaded twice (two line numbers) stands once under a key
        entry.push_back(candidate);
    }

    // Herd animals by number key, in the herd collection's order. An animal with both numbers
    // stands under both keys with one record, so its periods are read once.
    void buildIndex()
    {
        QSet<std::int32_t> skip;
        if (m_importer.RecordingsLoad() || m_importer.ParlourLinksLoad)
            skip = linkedAnimalsWithRecordings();
        FemaleCodes females(m_enterprise);
        for (const CLivestock &animal : m_importer.ExistingAnimals()->Animals) {
            const QString line = lineNumberText(animal.MROID);
            const QString code = animal.MgtCode.trimmed();
            if ((line.isEmpty() && code.isEmpty()) || skip.contains(animal.LSIDNo))
                continue;
            Candidate *candidate = &m_candidates.emplace_back();
            candidate->lsid = animal.LSIDNo;
            candidate->female = females.isFemale(animal.Sex);
            candidate->dob = animal.DOB.serial;
            candidate->herd = &animal;
            if (m_lineNumbers && !line.isEmpty())
                file(numberKey(kLinePrefix, line), candidate);
            if (!code.isEmpty())
                file(numberKey(kCodePrefix, code), candidate);
        }
    }

    void walk(Pass pass)
    {
        const bool lastPass = m_sweep == 2 && pass == Pass::ManagementCode;
        for (CLivestock &animal : m_importer.ImportAnimals()->Animals) {
            if (animal.LSIDNo != 0)
                continue; // matched on an earlier pass, or a herd animal already
            const QString number = pass == Pass::LineNumber ? lineNumberText(animal.MROID)
                                                            : animal.MgtCode.trimmed().toUpper();
            if (number.isEmpty())
                continue;
            matchOne(animal, numberKey(pass == Pass::LineNumber ? kLinePrefix : kCodePrefix, number), lastPass);
        }
    }

    void matchOne(CLivestock &animal, const QString &key, bool lastPass)
    {
        Candidates candidates = m_index.value(key);
        const std::size_t found = candidates.size();
        QStringList parts;
        CandidatePtr choice = nullptr;
        if (!candidates.empty()) {
            const EventProfile profile = profileOf(animal);
            bySex(candidates, profile);
            if (!candidates.empty())
                byOnFarmPeriods(candidates, profile);
            if (!candidates.empty() && (profile.lactation || m_mode == kModeResults))
                byLactations(candidates, profile);
            if (!candidates.empty())
                choice = byDateOfBirth(candidates);
        }
        if (!(choice && choice->lsid > 0 && takeMatch(animal, *choice, parts)) && lastPass && animal.LSIDNo == 0)
            reportUnmatched(animal, found, candidates.size(), parts);
        if (!parts.isEmpty() && !m_run.data.dicRejectedAnimals.contains(animal.Identifier))
            m_run.data.dicRejectedAnimals.insert(animal.Identifier, parts.join(QLatin1Char('|')));
    }

    EventProfile profileOf(const CLivestock &animal) const
    {
        EventProfile profile;
        bool femaleRecords = false;
        for (const auto &recording : animal.MilkRecordings.Recordings)
            if (recording.MAID == 0) {
                widen(profile.first, profile.last, recording.RecordingDate.serial);
                widen(profile.firstLactation, profile.lastLactation, recording.RecordingDate.serial);
                femaleRecords = profile.lactation = true;
            }
        QString eventSex;
        for (const CUsage &usage : animal.Usages.Usages)
            if (usage.UseID == 0) {
                widen(profile.first, profile.last, usage.UseDate.serial);
                const EventSex item = m_eventSexes.value(usage.UseDSID);
                if (item.lactation == QLatin1String("L")) {
                    widen(profile.firstLactation, profile.lastLactation, usage.UseDate.serial);
                    profile.lactation = true;
                }
                if (eventSex.isEmpty())
                    eventSex = item.sex;
            }
        for (const CUsage &calving : animal.Calvings.Usages)
            if (calving.UseID == 0) {
                widen(profile.first, profile.last, calving.UseDate.serial);
                femaleRecords = true;
            }
        for (const auto &test : animal.JohnesResults.JohnesTests)
            if (test.JAID == 0) {
                widen(profile.first, profile.last, test.TestDate.serial);
                femaleRecords = true;
            }
        profile.sex = femaleRecords ? QStringLiteral("F") : eventSex;
        return profile;
    }

    // Level 0: the sex the new events imply.
    static void bySex(Candidates &candidates, const EventProfile &profile)
    {
        if (profile.sex == QLatin1String("F"))
            std::erase_if(candidates, [](const CandidatePtr &c) { return !c->female; });
        else if (profile.sex == QLatin1String("M"))
            std::erase_if(candidates, [](const CandidatePtr &c) { return c->female; });
    }

    // Level 1: on the farm on the first new event's date; sweep 2 lets the first period start at birth.
    void byOnFarmPeriods(Candidates &candidates, const EventProfile &profile)
    {
        std::erase_if(candidates, [&](const CandidatePtr &c) {
            if (!c->onFarm) {
                PeriodTable table;
                LoadOnFarmPeriods(table, c->lsid);
                auto &periods = c->onFarm.emplace();
                for (std::size_t i = 0; i < table[0].size(); ++i)
                    periods.append({table[0][i], table[1][i]});
            }
            std::optional<double> firstStart;
            if (m_sweep == 2) {
                if (!c->storedDob)
                    c->storedDob = dateOf(m_pf.GetLSField(c->lsid, QStringLiteral("LSDOB"))).serial;
                firstStart = c->storedDob;
            }
            return !onFarmOn(*c->onFarm, profile.first, firstStart);
        });
    }

    static bool onFarmOn(const QVarLengthArray<Period, 2> &periods, double date, std::optional<double> firstStart)
    {
        for (qsizetype i = 0; i < periods.size(); ++i) {
            const double start = i == 0 && firstStart ? *firstStart : periods[i].first;
            if (start == 0)
                return false;
            const double end = periods[i].second;
            if (start <= date && (end == 0 || date <= end))
                return true;
        }
        return false;
    }

    // Level 2: the new lactation events fall inside the cow's lactations; results need a calved cow.
    void byLactations(Candidates &candidates, const EventProfile &profile)
    {
        std::erase_if(candidates, [&](const CandidatePtr &c) {
            if (!c->lactations) {
                PeriodTable table;
                LoadLactationPeriods(table, c->lsid);
                c->lactations = Period{table.at(0).front(), table.at(1).back()};
            }
            const auto [firstStart, lastEnd] = *c->lactations;
            if (m_mode == kModeResults && (firstStart == 0 || profile.last < firstStart))
                return true;
            if (profile.lactation) {
                const bool inside = firstStart != 0 && profile.firstLactation >= firstStart &&
                                    ((profile.firstLactation <= lastEnd && profile.lastLactation <= lastEnd) ||
                                     lastEnd <= 0);
                return !inside;
            }
            return false;
        });
    }

    // Level 4: the cow born first, the first indexed of equal dates; results choose none of several.
    CandidatePtr byDateOfBirth(const Candidates &candidates) const
    {
        if (m_mode == kModeResults && candidates.size() > 1)
            return nullptr;
        CandidatePtr choice = nullptr;
        double running = 0;
        for (const CandidatePtr &c : candidates)
            if (running == 0 || c->dob < running) {
                choice = c;
                running = c->dob;
            }
        return choice;
    }

    // False when the match is given up (a parlour link's cow already taken).
    bool takeMatch(CLivestock &animal, Candidate &chosen, QStringList &parts)
    {
        m_run.anyMatch = true;
        const bool parlourMode = m_mode == kModeWestfalia || m_mode == kModeATL;
        if (m_importer.ParlourLinksLoad && parlourMode && m_parlourSkip.contains(chosen.lsid))
            return false;
        if (isWeighScaleMode(m_mode))
            checkWeighScaleEvents(animal, chosen);
        if (!chosen.idType)
            chosen.idType = text(m_pf.GetLSField(chosen.lsid, QStringLiteral("LSIDType")));
        if (!chosen.code)
            chosen.code = text(m_pf.GetLSField(chosen.lsid, QStringLiteral("LSMgtCode")));
        animal.LSIDNo = chosen.lsid;
        animal.LSIDType = *chosen.idType;
        animal.MgtCode = *chosen.code;
        if (m_importer.ParlourLinksLoad) {
            static const QSet<std::int32_t> tagModes{12, 13, 15, 23, 36, 37, 43, 44};
            if (tagModes.contains(m_mode)) {
                animal.setEarTag(text(m_pf.GetLSField(chosen.lsid, QStringLiteral("LSEarTag"))));
                animal.PedName = text(m_pf.GetLSField(chosen.lsid, QStringLiteral("LSName")));
            }
            if (parlourMode)
                m_parlourSkip.insert(chosen.lsid);
        }
        if (m_mode == kModeEventsCSV)
            removeDuplicates(animal, chosen, parts);
        return true;
    }

    // The chosen candidate's herd animal, kept with it; the benchmarks' "candidate-herd-animal"
    // off, found in the herd by its identifier on each match.
    const CLivestock *herdAnimal(const Candidate &chosen) const
    {
        static const bool kept = dao::shortcutOn("candidate-herd-animal");
        if (kept || !chosen.herd)
            return chosen.herd;
        veyanimals::CAnimals &herd = m_importer.ExistingAnimals()->Animals;
        return herd.Exists(chosen.herd->Identifier) ? &herd.Item(chosen.herd->Identifier) : nullptr;
    }

    // The description of an event's stock item. Found by the item's id: the list also holds items
    // under fixed codes such as "1", which an id written as text would meet first.
    QString itemDescription(std::int32_t dsid)
    {
        if (dsid <= 0)
            return {};
        if (!m_descriptions) {
            m_descriptions.emplace();
            for (const veyanimals::CDeadstock &item : m_importer.Deadstock()->DeadstockList)
                if (!m_descriptions->contains(item.DSIDNo))
                    m_descriptions->insert(item.DSIDNo, item.DSDesc);
        }
        return m_descriptions->value(dsid);
    }

    QString reportPart(const CLivestock &animal, const CUsage &usage, const char *verdict)
    {
        return animal.MgtCode + QLatin1Char(',') + dateText(usage.UseDate, "dd/mm/yyyy") + QLatin1Char(',') +
               itemDescription(usage.UseDSID) + QLatin1String(verdict);
    }

    // An events file's event the herd already holds (as an event or as a calving) is dropped.
    void removeDuplicates(CLivestock &animal, const Candidate &chosen, QStringList &parts)
    {
        const CLivestock *herd = herdAnimal(chosen);
        if (!herd)
            return;
        for (const CUsage &usage : animal.Usages.Usages) {
            const QString key = usage.UsageKey();
            const bool asEvent = herd->Usages.Usages.Exists(key);
            if (!asEvent && !herd->Calvings.Usages.Exists(key))
                continue;
            parts << reportPart(animal, usage, ",DUPLICATE");
            if (!asEvent && animal.Calvings.Usages.Exists(key))
                animal.Calvings.Usages.Remove(key);
            animal.Usages.Usages.Remove(key); // the walk goes on with the next event
        }
    }

    // Weigh-scale files: a weighing on a day the herd holds an event of is amalgamated (with a
    // warning when it falls well below the last weight); any other event on such a day is
    // rejected when its quantity is the same, else amalgamated.
    void checkWeighScaleEvents(CLivestock &animal, const Candidate &chosen)
    {
        if (const CLivestock *herd = herdAnimal(chosen)) {
            const QString weighedLabel =
                m_mode == kModeGallagherSmartTSI ? QStringLiteral("LIVE WEIGHT") : QStringLiteral("Weighed");
            const bool cattle = m_enterprise.startsWith(QLatin1Char('B'));
            const vb::Variant *birthWeight = vey::program().g->g_dicBirthWeights.find(m_enterprise.left(1));
            const double birth = birthWeight ? birthWeight->toDouble() : 0;
            for (CUsage &usage : animal.Usages.Usages) {
                const QString key = usage.UsageKey();
                if (!herd->Usages.Usages.Exists(key))
                    continue;
                const CUsage &existing = herd->Usages.Usages.Item(key);
                const readers::WeighNote line = readers::lastUnmatchedLine(m_run.data.dicUnmatchedAnimals, animal.Identifier);
                const QString amalgamated = QStringLiteral("Existing event on same date, will be amalgamated");
                if (usage.UseDSID == m_weighingItem) {
                    const auto last = m_run.data.lastWeighing->constFind(chosen.lsid);
                    const std::optional<QString> warning =
                        usage.UseQtyPerDay > birth && last != m_run.data.lastWeighing->constEnd()
                            ? readers::currentWeightWarning(usage.UseQtyPerDay, *last, cattle)
                            : std::nullopt;
                    if (warning)
                        note(m_run.data.dicWarnings, *warning, line, weighedLabel);
                    note(m_run.data.dicAmalgamatedEvents, amalgamated, line, weighedLabel);
                    usage.UseID = existing.UseID;
                    if (!existing.UseDesc.isEmpty())
                        usage.UseDesc = existing.UseDesc;
                    usage.UpdateFlag = 1;
                    continue;
                }
                const QString label = text(m_pf.GetDSField(usage.UseDSID, QStringLiteral("DSDesc")));
                if (existing.UseQtyPerDay == usage.UseQtyPerDay) {
                    note(m_run.data.dicRejectedEvents, QStringLiteral("Duplicated event on same date, will be rejected"), line,
                         label);
                    animal.Usages.Usages.Remove(key);
                    continue;
                }
                note(m_run.data.dicAmalgamatedEvents, amalgamated, line, label);
                usage.UseID = existing.UseID;
                if (usage.UseDesc.isEmpty())
                    usage.UseDesc = existing.UseDesc;
                usage.UpdateFlag = 1;
            }
        }
        m_run.data.dicUnmatchedAnimals.remove(animal.Identifier);
    }

    void reportUnmatched(CLivestock &animal, std::size_t found, std::size_t left, QStringList &parts)
    {
        if (m_mode == kModeEventsCSV) {
            for (const CUsage &usage : animal.Usages.Usages)
                if (usage.UseID == 0)
                    parts << reportPart(animal, usage, ",UNMATCHED");
            return;
        }
        if (m_mode != kModeResults)
            return;
        const bool several = found >= 1 && left > 1;
        const QString code = several ? QStringLiteral("|M|L|") : QStringLiteral("|N|L|");
        const QString message = several ? QStringLiteral("Results with Multiple Matches||")
                                        : QStringLiteral("Unable to match Line Number||");
        for (const auto &test : animal.JohnesResults.JohnesTests) {
            const QString key = QString::number(m_resultCounter++) + code + animal.MgtCode + QLatin1Char(',') +
                                animal.EarTag() + QStringLiteral("|UML") + dateText(test.TestDate, "ddmmyyyy");
            if (!m_importer.UnmatchedResultLines.contains(key))
                m_importer.UnmatchedResultLines.insert(
                    key, message + test.Value.toString() + QLatin1Char('|') + test.Result.toString());
        }
    }

    PreImportCheckRun &m_run;
    CImportFile &m_importer;
    vey::PublicFunctions &m_pf;
    const std::int32_t m_mode;
    const QString m_enterprise;
    int m_sweep = 1;
    bool m_lineNumbers = false;
    std::int32_t m_weighingItem = -1;
    std::int32_t m_resultCounter = 1;
    std::deque<Candidate> m_candidates; // what the index points at, in places that stay
    QHash<QString, Candidates> m_index;
    EventSexes m_eventSexes;
    QSet<std::int32_t> m_parlourSkip;
    std::optional<QHash<std::int32_t, QString>> m_descriptions;
};

} // namespace

void matchAnimals(PreImportCheckRun &run)
{
    announceSection(run, QStringLiteral("Matching Animals"));
    if (!run.importer.AdvancedAnimalMatching || run.importer.ImportType() == kModeMobileField)
        return;
    AnimalMatcher(run).match();
}

} // namespace import
