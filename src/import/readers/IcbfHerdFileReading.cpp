// The ICBF herd file's read: the passes in their order, each over the whole file, filling the
// herd header, the import herd and the stock list.
#include "import/readers/IcbfHerdFileReader.h"
#include "import/readers/HeldEvents.h"

#include "vb/DateFunctions.h"
#include "vb/Format.h"
#include "veyanimals/CHerdDetails.h"
#include "veyanimals/HerdObjects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace import::readers {

namespace {

using veyanimals::CLivestock;

const QString kIcbfEvent = QStringLiteral("ICBF Event");
const QString kBuiltInEvent = QStringLiteral("ZZ");
// How a kept line of an animal the checks leave out is named with it.
const QString kLeftOutWith = QStringLiteral(": the animal is not loaded, nor any line of the file that gives it or its records");
constexpr std::int32_t kIcbfMode = 16;

double formatted(double value, const char *pattern)
{
    return vb::formatNumber(value, QLatin1String(pattern)).toDouble();
}

vb::Date dateOf(double serial)
{
    return vb::Date{serial};
}

// What the event step is asked to add.
struct Event {
    QString stockKey, animalKey;
    double date = 0;
    QString subType, stockType = kBuiltInEvent, description = kIcbfEvent;
    double quantity = 0;
    QString text, implantSire, implantDam;
};

class IcbfReading {
public:
    IcbfReading(const IcbfHerdFileReader::Target &target, const IcbfHerdFileReader::Records &file,
            const veyanimals::cImport_Functions &functions)
        : t(target), m_file(file), m_functions(functions), m_letter(target.enterprise.right(1)),
          m_kept(static_cast<std::size_t>(file.fields.size()), false),
          m_empty(static_cast<std::size_t>(file.fields.size()), false), m_why(file.fields.size()),
          m_dropped(file.fields.size()), m_animalOf(file.fields.size())
    {
    }

    void run(std::int32_t section)
    {
        const auto report = [&] {
            if (t.progress)
                t.progress(section, m_first);
            m_first = false;
            ++section;
        };
        report();
        m_version = IcbfHerdFileReader::fileVersion(m_file, m_functions);
        report();
        readHeader();
        report();
        if (!t.recordingsLoad)
            m_functions.SetBlankSire(kIcbfMode);
        report();
        if (!t.recordingsLoad && t.loadStock)
            t.loadStock();
        report();
        forEach(QStringLiteral("AID"), {QStringLiteral("AID")}, [this] { readAnimal(); });
        report();
        readPedigreeAnimals();
        report();
        readParentLinks();
        report();
        forEach(QStringLiteral("MMR"), {QStringLiteral("MMR")}, [this] { readRecording(); });
        report();
        forEach(QStringLiteral("LAC"), {QStringLiteral("LAC")}, [this] { readLactation(); });
        report();
        forEach(QStringLiteral("CLS"), {QStringLiteral("CLS")}, [this] { readScores(QStringLiteral("CLASSDATE")); });
        report();
        forEach(QStringLiteral("PDS"), {QStringLiteral("PDS")}, [this] { readScores(QStringLiteral("PDDATE")); });
        report();
        if (m_version >= 1.2)
            forEach(QStringLiteral("BET"), {QStringLiteral("BET")}, [this] { readCarcass(); });
        report();
        if (m_version >= 1.2)
            forEach(QStringLiteral("BLR"), {QStringLiteral("BLR")}, [this] { readLocomotion(); });
        report();
        forEach(QStringLiteral("AIS"), {QStringLiteral("AIS")}, [this] { readService(); });
        report();
        forEach(QStringLiteral("AWT"), {QStringLiteral("AWT")}, [this] { readWeight(); });
        report();
        readFlushes();
        report();
        forEach(QStringLiteral("EMI"), {QStringLiteral("EMI")}, [this] { readImplant(); });
        report();
        settle();
    }

private:
    // --- the frame ---------------------------------------------------------------------------
    QString field(const QString &name) const { return m_line->value(m_map.value(name)); }
    QString upper(const QString &name) const { return field(name).toUpper(); }
    std::optional<double> date(const QString &name) const { return icbfDate(field(name)); }

    template <class Step>
    void forEach(const QString &mapType, const QStringList &types, Step step)
    {
        m_map = m_functions.SetICBFFieldMap(mapType, m_version);
        for (qsizetype i = 0; i < m_file.fields.size(); ++i) {
            const QStringList &fields = m_file.fields.at(i);
            m_line = &fields;
            m_index = i;
            m_lineNumber = m_file.lineNumbers.at(i);
            m_type = fields.value(0).toUpper();
            if (types.contains(m_type))
                step();
        }
        m_map.clear();
        m_line = nullptr;
    }

    void readHeader()
    {
        for (qsizetype i = 0; i < m_file.fields.size(); ++i) {
            const QStringList &fields = m_file.fields.at(i);
            if (fields.value(0).toUpper() != QLatin1String("HRD"))
                continue;
            m_kept[static_cast<std::size_t>(i)] = true;
            m_line = &fields;
            m_map = m_functions.SetICBFFieldMap(QStringLiteral("HRD"), m_version);
            veyanimals::CHerdDetails &h = t.herd;
            h.Init(field(QStringLiteral("HERDNUMBER")));
            h.ContactName = field(QStringLiteral("OWNER"));
            h.HerdAddress1 = field(QStringLiteral("HERDNAME"));
            h.HerdAddress2 = field(QStringLiteral("VILLAGE"));
            h.HerdAddressTown = field(QStringLiteral("TOWN"));
            h.HerdAddressCounty = field(QStringLiteral("COUNTY"));
            h.HerdCountry = countryCode(field(QStringLiteral("COUNTRY")));
            h.HerdTelephoneNo = field(QStringLiteral("PHONE"));
            h.HerdFax = field(QStringLiteral("FAX"));
            h.HerdMobile = field(QStringLiteral("MOBILE"));
            h.HerdEmail = field(QStringLiteral("EMAIL"));
            m_map.clear();
            m_line = nullptr;
            return;
        }
    }

    static QString countryCode(const QString &country)
    {
        const QString upper = country.toUpper();
        if (upper == QLatin1String("IRELAND") || upper == QLatin1String("EIRE"))
            return QStringLiteral("X");
        if (upper == QLatin1String("N.IRELAND") || upper == QLatin1String("N IRELAND") ||
            upper == QLatin1String("N. IRELAND"))
            return QStringLiteral("I");
        return country;
    }

    // --- animals -----------------------------------------------------------------------------
    // The dataset's animal copied, or a new one, under the key; an animal already held under it
    // stays as it is.
    CLivestock &store(const QString &key, const QString &earTag, const QString &mainId)
    {
        if (!t.animals.Exists(key)) {
            if (!mainId.isEmpty()) {
                // A copy sharing nothing with the herd's animal, as CloneExistingAnimal gives it.
                t.animals.Add(t.existing.Item(mainId).Clone(), key);
            } else {
                CLivestock &made = t.animals.Create(earTag, QString(), key);
                made.DOB = vb::DateSerial(1985, 1, 1);
                made.DOBDefault = true; // no age counts from it
            }
        }
        return t.animals.Item(key);
    }

    QString animalSex() const
    {
        const bool castrated = !field(QStringLiteral("CASTRATEDATE")).isEmpty() &&
                               date(QStringLiteral("CASTRATEDATE"));
        if (field(QStringLiteral("SEX")) == QLatin1String("M"))
            return castrated ? t.sex.steer : t.sex.sire;
        const std::optional<double> lactation = icbfNumber(field(QStringLiteral("LACTATION")));
        return lactation && *lactation > 0 ? t.sex.dam : t.sex.lact0;
    }

    void setManagementCode(CLivestock &animal, const QString &jumbo) const
    {
        animal.MgtCode = jumbo;
        if (t.numericMgtCode && t.numericMgtCode(jumbo))
            animal.MROID = static_cast<std::int32_t>(jumbo.toLongLong());
    }

    void readAnimal()
    {
        const QString tagType = upper(QStringLiteral("TAGTYPE"));
        const bool pedigreeTag = isPedigreeTagType(tagType);
        const QString earTag = pedigreeTag ? QString() : field(QStringLiteral("ANIMALTAG"));
        const QString jumbo = upper(QStringLiteral("JUMBOTAG"));
        const QString key = t.animalKey(field(QStringLiteral("ANIMALID")), QStringLiteral("1"), earTag, m_letter, jumbo);
        const QString mainId = t.existing.GetMainID(earTag, QString());
        CLivestock &animal = store(key, earTag, mainId);
        keep();
        m_animalOf[m_index] = key;
        if (t.advancedMatching) {
            setManagementCode(animal, jumbo);
            animal.Sex = animalSex();
        }
        if (t.recordingsLoad)
            return;
        if (animal.LSIDNo == 0)
            animal.LSIDType = t.enterprise;
        setManagementCode(animal, jumbo);
        animal.LSDeleteInd = upper(QStringLiteral("ANIMALTYPE")) == QLatin1String("AI") ? QStringLiteral("R") : QString();
        if (!t.advancedMatching)
            animal.Sex = animalSex();
        if (const auto born = date(QStringLiteral("BIRTHDATE"))) {
            animal.DOB = dateOf(*born);
            animal.DOBDefault = false;
        }
        addMovements(animal);
        if (const auto lactation = icbfNumber(field(QStringLiteral("LACTATION")))) {
            animal.LactNo = static_cast<std::int32_t>(formatted(*lactation, "###0"));
            animal.FileLine = m_lineNumber;
        }
        if (!field(QStringLiteral("HERDBOOK")).isEmpty() && animal.PedNo.isEmpty())
            animal.PedNo = field(QStringLiteral("HERDBOOK"));
        if (pedigreeTag)
            animal.PedNo = field(QStringLiteral("ANIMALTAG"));
        if (!field(QStringLiteral("TATTOO")).isEmpty() && animal.PedNo.isEmpty())
            animal.PedNo = field(QStringLiteral("TATTOO"));
        animal.PedName = field(QStringLiteral("PEDIGREENAME"));
        animal.Colour = colourCode(upper(QStringLiteral("COLOUR")));
        if (!field(QStringLiteral("BREED1")).isEmpty())
            animal.Breed = field(QStringLiteral("BREED1"));
        else if (!field(QStringLiteral("BREED2")).isEmpty())
            animal.Breed = field(QStringLiteral("BREED2"));
        if (const auto castrated = date(QStringLiteral("CASTRATEDATE"))) {
            Event castration;
            castration.stockKey = QStringLiteral("C");
            castration.animalKey = key;
            castration.date = *castrated;
            addEvent(castration);
        }
    }

    // The animal's movement of the type on the day: the one it holds, or a new one.
    static veyanimals::CMovement &addMovement(CLivestock &animal, double day, const char *type)
    {
        const vb::Date when = dateOf(day);
        const QString key = veyanimals::DayNumberKey(when) + QLatin1String(type);
        if (!animal.Movements.Movements.Exists(key))
            animal.Movements.Create(when, QLatin1String(type), QString());
        return animal.Movements.Movements.Item(key);
    }

    void addMovements(CLivestock &animal)
    {
        if (const auto arrived = date(QStringLiteral("ARRIVALDATE")))
            addMovement(animal, *arrived, "P");
        else
            addMovement(animal, animal.DOB.serial, "B");
        std::optional<double> departed = date(QStringLiteral("DEPARTDATE"));
        std::optional<double> died = date(QStringLiteral("DATEDIED"));
        if (departed && died) {
            if (*departed < *died)
                died.reset();
            else
                departed.reset();
        }
        if (!died && !departed)
            return;
        const std::optional<double> exitDay = died ? died : departed;
        const veyanimals::CMovement &exit = addMovement(animal, *exitDay, died ? "Z" : "Y");
        // The import enters and moves off only an animal new to the dataset: an exit the dataset
        // does not hold of one it holds is not written, and the line says so.
        if (animal.LSIDNo > 0 && exit.MoveID == 0)
            dropEvent(QStringLiteral("animal %1 is in the dataset already, and its %2 on %3 is not loaded: the import moves "
                                     "off only an animal new to the dataset")
                          .arg(field(QStringLiteral("ANIMALID")), died ? QStringLiteral("death") : QStringLiteral("sale"),
                               dayText(*exitDay)));
    }

    static QString colourCode(const QString &colour)
    {
        static const QHash<QString, QString> codes = {
            {QStringLiteral("B"), QStringLiteral("B")},     {QStringLiteral("W"), QStringLiteral("W")},
            {QStringLiteral("BW"), QStringLiteral("BW")},   {QStringLiteral("R"), QStringLiteral("R")},
            {QStringLiteral("RW"), QStringLiteral("RW")},   {QStringLiteral("RLW"), QStringLiteral("RW")},
            {QStringLiteral("BL"), QStringLiteral("BL")},   {QStringLiteral("BLW"), QStringLiteral("BLW")},
            {QStringLiteral("RO"), QStringLiteral("RN")},   {QStringLiteral("LRO"), QStringLiteral("RN")},
            {QStringLiteral("DRO"), QStringLiteral("RN")},  {QStringLiteral("BR"), QStringLiteral("BR")},
            {QStringLiteral("D"), QStringLiteral("D")},     {QStringLiteral("DW"), QStringLiteral("DW")},
        };
        return codes.value(colour, QStringLiteral("BW"));
    }

    // --- pedigree ----------------------------------------------------------------------------
    void readPedigreeAnimals()
    {
        static const QStringList sires = {QStringLiteral("SIR"), QStringLiteral("ASS"), QStringLiteral("ADS"),
                                          QStringLiteral("SSS"), QStringLiteral("SDS"), QStringLiteral("DSS"),
                                          QStringLiteral("DDS")};
        static const QStringList dams = {QStringLiteral("DAM"), QStringLiteral("ASD"), QStringLiteral("ADD"),
                                         QStringLiteral("SSD"), QStringLiteral("SDD"), QStringLiteral("DSD"),
                                         QStringLiteral("DDD")};
        forEach(QStringLiteral("SIR"), sires, [this] { namedAnimal(QString(), true); });
        forEach(QStringLiteral("DAM"), dams, [this] { namedAnimal(QString(), false); });
        if (m_version >= 1.2)
            forEach(QStringLiteral("AIS"), {QStringLiteral("AIS")}, [this] { namedAnimal(QString(), true); });
        forEach(QStringLiteral("EMI"), {QStringLiteral("EMI")}, [this] {
            namedAnimal(QStringLiteral("_S"), true);
            namedAnimal(QStringLiteral("_D"), false);
        });
        if (m_version >= 1.2)
            forEach(QStringLiteral("PBU"), {QStringLiteral("PBU")}, [this] { namedAnimal(QString(), false); });
    }

    QString namedKey(const QString &suffix, QString &earTag, QString &jumbo)
    {
        earTag = field(QStringLiteral("ANIMALTAG") + suffix);
        jumbo = m_map.contains(QStringLiteral("JUMBOTAG") + suffix) ? upper(QStringLiteral("JUMBOTAG") + suffix) : QString();
        return t.animalKey(QString(), QString(), earTag, m_letter, jumbo);
    }

    void namedAnimal(const QString &suffix, bool sire)
    {
        QString earTag, jumbo;
        const QString key = namedKey(suffix, earTag, jumbo);
        // Named animals without a tag would all share one key and so one parent: they are left out.
        if (key == kNoAnimalKey)
            return passOver(QStringLiteral("it names no animal tag"));
        const QString eid1 = QString();
        if (t.animals.Exists(key) || !t.animals.GetMainID(earTag, eid1).isEmpty())
            return passOver(QStringLiteral("its animal (%1) is already read from an earlier line").arg(earTag));
        const QString mainId = t.existing.GetMainID(earTag, eid1);
        CLivestock &animal = store(key, earTag, mainId);
        keep();
        m_animalOf[m_index] = key;
        const auto at = [&](const char *name) { return field(QLatin1String(name) + suffix); };
        if (animal.LSIDNo == 0 && animal.LSIDType.isEmpty())
            animal.LSIDType = t.enterprise;
        if (animal.MgtCode.isEmpty())
            animal.MgtCode = jumbo;
        if (mainId.isEmpty())
            animal.LSDeleteInd = QStringLiteral("R");
        if (animal.Sex.isEmpty())
            animal.Sex = sire ? t.sex.sire : t.sex.dam;
        if (animal.DOB == vb::DateSerial(1985, 1, 1))
            if (const auto born = icbfDate(at("BIRTHDATE"))) {
                animal.DOB = dateOf(*born);
                animal.DOBDefault = false;
            }
        if (animal.PedNo.isEmpty()) {
            if (!at("HERDBOOK").isEmpty())
                animal.PedNo = at("HERDBOOK");
            if (isPedigreeTagType(at("TAGTYPE").toUpper()))
                animal.PedNo = earTag;
            if (animal.PedNo.isEmpty() && !at("TATTOO").isEmpty())
                animal.PedNo = at("TATTOO");
        }
        if (animal.PedName.isEmpty())
            animal.PedName = at("PEDIGREENAME");
        if (animal.Breed.isEmpty()) {
            if (!at("BREED1").isEmpty())
                animal.Breed = at("BREED1");
            else if (!at("BREED2").isEmpty())
                animal.Breed = at("BREED2");
        }
        if (animal.LSComment.isEmpty() && !at("COUNTRY").isEmpty())
            animal.LSComment = QStringLiteral("Country=") + at("COUNTRY");
    }

    // The path from the subject to the animal that receives the link: the code's letters before
    // the last, a leading "A" taking no step.
    void readParentLinks()
    {
        const QStringList generations[3][2] = {
            {{QStringLiteral("SIR")}, {QStringLiteral("DAM")}},
            {{QStringLiteral("ASS"), QStringLiteral("ADS")}, {QStringLiteral("ASD"), QStringLiteral("ADD")}},
            {{QStringLiteral("SSS"), QStringLiteral("SDS"), QStringLiteral("DSS"), QStringLiteral("DDS")},
             {QStringLiteral("SSD"), QStringLiteral("SDD"), QStringLiteral("DSD"), QStringLiteral("DDD")}},
        };
        for (const auto &generation : generations) {
            forEach(QStringLiteral("SIR"), generation[0], [this] { link(); });
            forEach(QStringLiteral("DAM"), generation[1], [this] { link(); });
        }
    }

    void link()
    {
        QString earTag, jumbo;
        earTag = field(QStringLiteral("ANIMALTAG"));
        jumbo = upper(QStringLiteral("JUMBOTAG"));
        const QString parentKey = t.animalKey(QString(), QString(), earTag, m_letter, jumbo);
        if (parentKey == kNoAnimalKey || !t.animals.Exists(parentKey))
            return passOver(QStringLiteral("it names no animal tag"));
        QString key = subjectKey();
        if (!t.animals.Exists(key))
            return passOver(noAnimal());
        const bool firstGeneration = m_type == QLatin1String("SIR") || m_type == QLatin1String("DAM");
        const QString path = firstGeneration                   ? QString()
                             : m_type.at(0) == QLatin1Char('A') ? m_type.mid(1, 1)
                                                                : m_type.left(2);
        const QString noLink = QStringLiteral("the ancestor of animal %1 it is a parent of is not in the file")
                                   .arg(field(QStringLiteral("ANIMALID")));
        for (const QChar step : path) {
            if (!t.animals.Exists(key))
                return passOver(noLink);
            CLivestock &on = t.animals.Item(key);
            key = (step == QLatin1Char('S') ? on.Sire() : on.GeneticDam()).Identifier;
        }
        if (key.isEmpty() || !t.animals.Exists(key))
            return passOver(noLink);
        CLivestock &receiver = t.animals.Item(key);
        const auto setParent = [&](CLivestock &parent) {
            if (!parent.Identifier.isEmpty())
                return passOver(QStringLiteral("the parent it names is already given by an earlier line"));
            parent.Init(earTag, QString(), jumbo);
            parent.Identifier = parentKey;
            keep();
        };
        if (m_type.endsWith(QLatin1Char('S')) || m_type == QLatin1String("SIR")) {
            setParent(receiver.Sire());
        } else {
            setParent(receiver.GeneticDam());
            setParent(receiver.SurrogateDam());
        }
    }

    // --- records of the herd's own animals ---------------------------------------------------
    QString subjectKey() { return t.animalKey(field(QStringLiteral("ANIMALID")), QStringLiteral("1"), {}, {}, {}); }

    // The key of the line's animal when the import herd holds it and it is one of the herd's own.
    // Nothing, with the line passed over, for any other.
    std::optional<QString> ownAnimal()
    {
        const QString key = subjectKey();
        if (!t.animals.Exists(key)) {
            passOver(noAnimal());
            return std::nullopt;
        }
        if (t.animals.Item(key).LSDeleteInd == QLatin1String("R")) {
            passOver(QStringLiteral("animal %1 is a parent or sire the file names, not one of the herd's")
                         .arg(field(QStringLiteral("ANIMALID"))));
            return std::nullopt;
        }
        m_animalOf[m_index] = key;
        return key;
    }

    QString noAnimal() const
    {
        return QStringLiteral("no AID record of the file gives animal %1").arg(field(QStringLiteral("ANIMALID")));
    }

    // A date as the notes give it.
    static QString dayText(double day) { return vb::formatDate(dateOf(day), QStringLiteral("dd/mm/yyyy")); }

    void readRecording()
    {
        const std::optional<QString> key = ownAnimal();
        if (!key)
            return;
        const std::optional<double> day = date(QStringLiteral("RECDATE"));
        if (!day)
            return passOver(QStringLiteral("it has no recording date"));
        const auto value = [&](const char *name, const char *pattern) {
            const std::optional<double> number = icbfNumber(field(QLatin1String(name)));
            return number ? static_cast<float>(formatted(*number, pattern)) : 0.0F;
        };
        // Each value is rounded to its format before the sum decides whether there was a recording.
        const float yield = value("YIELD", "###0.0");
        const float fat = value("FAT", "###0.00");
        const float protein = value("PROTEIN", "###0.00");
        const float lactose = value("LACTOSE", "###0.00");
        const float cells = value("SCC", "###0");
        if (yield + fat + protein + lactose + cells <= 0)
            return emptyRecord();
        CLivestock &animal = t.animals.Item(*key);
        const vb::Date when = dateOf(*day);
        // The dataset holds one recording of a cow a day: a second of the day in the file is named,
        // the first stands. One the dataset holds takes the line's values, as the commit edits the
        // row of that day with a file's recording.
        const QString dayKey = *key + QLatin1Char('|') + veyanimals::DayNumberKey(when);
        if (m_firstLines.contains(dayKey))
            return passOver(QStringLiteral("a recording of animal %1 on %2 is already read from line %3; one "
                                           "recording of a cow a day is kept")
                                .arg(field(QStringLiteral("ANIMALID")), dayText(*day))
                                .arg(m_firstLines.value(dayKey)));
        m_firstLines.insert(dayKey, m_lineNumber);
        keep();
        const double cellCount = static_cast<double>(static_cast<std::int32_t>(cells));
        if (animal.MilkRecordings.Recordings.Exists(veyanimals::DayNumberKey(when))) {
            veyanimals::CRecording &held = animal.MilkRecordings.Recordings.Item(veyanimals::DayNumberKey(when));
            held.Qty1 = yield;
            held.Qty2 = held.Qty3 = -1;
            held.Fat = fat;
            held.Protein = protein;
            held.Lactose = lactose;
            held.CellCount = cellCount;
            return;
        }
        animal.MilkRecordings.Create(when, yield, -1, -1, fat, lactose, protein, cellCount);
    }

    void readLactation()
    {
        const std::optional<QString> key = ownAnimal();
        if (!key)
            return;
        if (const auto calved = date(QStringLiteral("CALVEDATE"))) {
            Event calving;
            calving.stockKey = QStringLiteral("B");
            calving.animalKey = *key;
            calving.date = *calved;
            if (const auto score = icbfNumber(field(QStringLiteral("CALVEDIFF"))))
                calving.description = calvingDifficulty(std::nearbyint(*score));
            m_calvingReadBefore = false;
            addEvent(calving);
            // The lactation of a calving an earlier line gave is that lactation again: its drying-off
            // is that line's to give, and the line is named whole.
            if (m_calvingReadBefore)
                return;
        }
        if (const auto dried = date(QStringLiteral("DRIEDDATE"))) {
            Event dryingOff;
            dryingOff.stockKey = QStringLiteral("D");
            dryingOff.animalKey = *key;
            dryingOff.date = *dried;
            addEvent(dryingOff);
        }
        if (!date(QStringLiteral("CALVEDATE")) && !date(QStringLiteral("DRIEDDATE")))
            passOver(QStringLiteral("it has neither a calving nor a drying-off date"));
    }

    // The rounded score is compared as it is: any number, however large, is a score.
    static QString calvingDifficulty(double score)
    {
        if (score == 1)
            return QString();
        if (score == 2)
            return QStringLiteral("ICBF-Some assistance");
        if (score == 3)
            return QStringLiteral("ICBF-Considerable difficulty");
        if (score == 4)
            return QStringLiteral("ICBF-Veterinary assistance");
        return kIcbfEvent;
    }

    void scoreEvent(const QString &key, double day, const char *name, const char *stockKey)
    {
        const std::optional<double> score = icbfNumber(field(QLatin1String(name)));
        if (!score || *score <= 0)
            return passOver(QStringLiteral("it has no score"));
        Event event;
        event.stockKey = QLatin1String(stockKey);
        event.animalKey = key;
        event.date = day;
        event.quantity = formatted(*score, "###0.0");
        addEvent(event);
    }

    void readScores(const QString &dateField)
    {
        const std::optional<QString> key = ownAnimal();
        if (!key)
            return;
        const std::optional<double> day = date(dateField);
        if (!day)
            return passOver(QStringLiteral("it has no %1").arg(dateField));
        scoreEvent(*key, *day, "LOCOMOTION", "1");
        scoreEvent(*key, *day, "CONDITION", "Q");
    }

    // --- breeding, weights and embryos -------------------------------------------------------
    // The exit of the day the commit writes or the dataset holds (a sale first, then a death): one
    // the dataset holds, or one of an animal new to it; null for none (a weight of the day is then
    // a weighing). A sale the file gives of an animal the dataset holds is not written, so a death
    // the dataset holds on that day takes the day's weights.
    static veyanimals::CMovement *writtenExitOn(CLivestock &animal, double day)
    {
        const QString dayKey = veyanimals::DayNumberKey(dateOf(day));
        for (const char *type : {"Y", "Z"}) {
            if (!animal.Movements.Movements.Exists(dayKey + QLatin1String(type)))
                continue;
            veyanimals::CMovement &exit = animal.Movements.Movements.Item(dayKey + QLatin1String(type));
            if (exit.MoveID != 0 || animal.LSIDNo == 0)
                return &exit;
        }
        return nullptr;
    }

    std::optional<std::pair<QString, double>> datedOwnAnimal(const char *dateField)
    {
        const std::optional<QString> key = ownAnimal();
        if (!key)
            return std::nullopt;
        const std::optional<double> day = date(QLatin1String(dateField));
        if (!day) {
            passOver(QStringLiteral("it has no %1").arg(QLatin1String(dateField)));
            return std::nullopt;
        }
        return std::make_pair(*key, *day);
    }

    void readCarcass()
    {
        const auto found = datedOwnAnimal("EVALUATIONDATE");
        const std::optional<double> weight = icbfNumber(field(QStringLiteral("CARCWT")));
        if (!found)
            return;
        if (!weight || *weight < 0)
            return passOver(QStringLiteral("it has no carcass weight"));
        if (veyanimals::CMovement *exit = writtenExitOn(t.animals.Item(found->first), found->second))
            return weighExit(*exit, found->first, false, *weight);
        Event weighing;
        weighing.stockKey = QStringLiteral("V");
        weighing.animalKey = found->first;
        weighing.date = found->second;
        weighing.subType = QStringLiteral("D");
        weighing.quantity = *weight;
        addEvent(weighing);
    }

    // A weight of the day an animal left goes onto its sale or death, which holds one live and one
    // dead weight: the later line's other weight stands, whatever pass reads each kind, and every
    // line whose weight it replaced is named. A dead weight's grade, where the line gives one, goes with it.
    void weighExit(veyanimals::CMovement &exit, const QString &animalKey, bool live, double weight,
                   const QString &grade = {})
    {
        const QString slot = animalKey + QLatin1Char('|') + exit.MovementKey() + (live ? u'L' : u'D');
        const auto stands = m_exitWeights.find(slot);
        if (stands == m_exitWeights.end()) {
            m_exitWeights.insert(slot, {{m_index}, m_lineNumber, weight});
        } else if (stands->weight == weight) {
            stands->indices.push_back(m_index);
            stands->line = std::max(stands->line, m_lineNumber);
        } else if (m_lineNumber < stands->line) {
            return passOver(exitWeightReplaced(exit, live, weight, stands->line, stands->weight));
        } else {
            for (const qsizetype index : stands->indices) {
                m_kept[static_cast<std::size_t>(index)] = false;
                m_why[index] = exitWeightReplaced(exit, live, stands->weight, m_lineNumber, weight);
            }
            *stands = {{m_index}, m_lineNumber, weight};
        }
        (live ? exit.MoveLiveWeight : exit.MoveDeadWeight) = weight;
        if (!live && !grade.isEmpty())
            exit.MoveGrade = grade;
        keep();
        if (exit.MoveID != 0)
            weighHeldExit(exit, animalKey, live, weight, grade);
    }

    // A sale or death the dataset holds keeps its weights as weighings of its day, "Sale LWt" and
    // "Sale DWt": the line's weight is written onto the one of its kind, or added as one where the
    // dataset holds none.
    void weighHeldExit(const veyanimals::CMovement &exit, const QString &animalKey, bool live, double weight,
                       const QString &grade)
    {
        const QString subType = live ? QStringLiteral("L") : QStringLiteral("D");
        const QString description = live ? QStringLiteral("Sale LWt") : QStringLiteral("Sale DWt");
        if (t.items.Exists(QStringLiteral("V"))) {
            CLivestock &animal = t.animals.Item(animalKey);
            const QString key = veyanimals::CUsage::UsageKey(exit.MoveDate, t.items.Item(QStringLiteral("V")).DSIDNo);
            for (int n = 1; animal.Usages.Usages.Exists(heldEventKey(key, n)); ++n) {
                veyanimals::CUsage &held = animal.Usages.Usages.Item(heldEventKey(key, n));
                if (held.UseID == 0 || held.UseSubType.text() != subType || held.UseDesc.text() != description)
                    continue;
                // A line without a grade (a carcass evaluation) leaves the held one; grades are
                // written in either case.
                const bool otherGrade = !live && !grade.isEmpty() &&
                                        held.UseBatchNo.text().compare(grade, Qt::CaseInsensitive) != 0;
                if (held.UseQtyPerDay != weight || otherGrade) {
                    held.UseQtyPerDay = weight;
                    if (otherGrade)
                        held.UseBatchNo = grade;
                    held.UpdateFlag = 1;
                }
                return;
            }
        }
        Event weighing;
        weighing.stockKey = QStringLiteral("V");
        weighing.animalKey = animalKey;
        weighing.date = std::floor(exit.MoveDate.serial);
        weighing.subType = subType;
        weighing.description = description;
        weighing.quantity = weight;
        weighing.text = live ? QString() : grade;
        addEvent(weighing);
    }

    QString exitWeightReplaced(const veyanimals::CMovement &exit, bool live, double weight, std::int32_t byLine,
                               double byWeight) const
    {
        return QStringLiteral("its %1 weight %2 of animal %3 on %4, the day the animal left, is replaced by line %5's "
                              "%6: the %7 holds one %1 weight")
            .arg(live ? QStringLiteral("live") : QStringLiteral("dead"), QString::number(weight),
                 field(QStringLiteral("ANIMALID")), dayText(exit.MoveDate.serial))
            .arg(byLine)
            .arg(QString::number(byWeight), exit.MoveType == QLatin1String("Z") ? QStringLiteral("death") : QStringLiteral("sale"));
    }

    void readLocomotion()
    {
        const auto found = datedOwnAnimal("SCOREDATE");
        if (found)
            scoreEvent(found->first, found->second, "LOCOMOTION", "1");
    }

    void readService()
    {
        const auto found = datedOwnAnimal("AIDATE");
        if (!found)
            return;
        const QString tag = field(QStringLiteral("ANIMALTAG"));
        const QString name = field(QStringLiteral("PEDIGREENAME"));
        const QString sireKey = name.isEmpty() ? tag : name;
        // A service without a sire names no semen item: nothing to add.
        if (sireKey.isEmpty())
            return passOver(QStringLiteral("the service names no sire"));
        if (!t.items.Exists(sireKey.toUpper())) {
            veyanimals::CDeadstock &item = t.items.Create(sireKey.toUpper(), 0, QStringLiteral("ZI"), sireKey);
            item.DSUseUoMDesc = QStringLiteral("Straws");
            item.DSPurchUoMDesc = QStringLiteral("Straws");
            item.DSGroupDescription = QStringLiteral("Semen");
            item.SireEarTag = tag;
            const QString herdBook = field(QStringLiteral("HERDBOOK"));
            item.SireAINumber = herdBook.isEmpty() ? field(QStringLiteral("TATTOO")) : herdBook;
        }
        Event service;
        service.stockKey = sireKey;
        service.animalKey = found->first;
        service.date = found->second;
        service.stockType = QStringLiteral("ZI");
        service.description = QStringLiteral("ICBF Service");
        service.quantity = 1;
        addEvent(service);
    }

    void readWeight()
    {
        const auto found = datedOwnAnimal("WEIGHTDATE");
        const std::optional<double> weight = icbfNumber(field(QStringLiteral("WEIGHT")));
        if (!found)
            return;
        if (!weight)
            return passOver(QStringLiteral("it has no weight"));
        const QString grade = field(QStringLiteral("CARCASSEGRADE"));
        if (veyanimals::CMovement *exit = writtenExitOn(t.animals.Item(found->first), found->second))
            return weighExit(*exit, found->first, grade.isEmpty(), *weight, grade);
        Event weighing;
        weighing.stockKey = QStringLiteral("V");
        weighing.animalKey = found->first;
        weighing.date = found->second;
        weighing.subType = grade.isEmpty() ? QStringLiteral("L") : QStringLiteral("D");
        weighing.text = grade;
        weighing.quantity = *weight;
        addEvent(weighing);
    }

    void readFlushes()
    {
        if (!t.items.Exists(QStringLiteral("EMBRYO FLUSH"))) {
            veyanimals::CDeadstock &item =
                t.items.Create(QStringLiteral("EMBRYO FLUSH"), 0, kBuiltInEvent, QStringLiteral("Embryo Flush"));
            item.DSGroupDescription = QStringLiteral("Livestock Observations");
        }
        forEach(QStringLiteral("EMF"), {QStringLiteral("EMF")}, [this] {
            if (const auto found = datedOwnAnimal("FLUSHDATE")) {
                Event flush;
                flush.stockKey = QStringLiteral("Embryo Flush");
                flush.animalKey = found->first;
                flush.date = found->second;
                addEvent(flush);
            }
        });
    }

    void readImplant()
    {
        const auto found = datedOwnAnimal("IMPLANTDATE");
        if (!found)
            return;
        Event implant;
        implant.stockKey = QStringLiteral("U");
        implant.animalKey = found->first;
        implant.date = found->second;
        implant.implantSire = field(QStringLiteral("ANIMALTAG_S"));
        implant.implantDam = field(QStringLiteral("ANIMALTAG_D"));
        addEvent(implant);
    }

    // --- the event step ----------------------------------------------------------------------
    void addEvent(const Event &event)
    {
        if (event.stockKey.isEmpty())
            return;
        CLivestock &animal = t.animals.Item(event.animalKey);
        const QString lookup = event.stockKey.toUpper();
        if (!t.items.Exists(lookup))
            return dropEvent(QStringLiteral("the herd has no stock item %1 for its event").arg(event.stockKey));
        m_stockItemId = t.items.Item(lookup).DSIDNo;
        veyanimals::CUsage probe;
        probe.UseDate = dateOf(event.date);
        probe.UseDSID = m_stockItemId;
        const bool calving = event.stockKey == QLatin1String("B");
        veyanimals::CUsages &usages = calving ? animal.Calvings : animal.Usages;
        // One the dataset's copy of the animal already holds is the line's, stored before. Every
        // other event line adds its event, a second of one item on one day too, filed apart by its
        // line; a cow calves once a day, so a calving repeated is named. An item new to the dataset
        // has no id yet: its key tells it from the other new items.
        QString eventKey = probe.UsageKey();
        if (m_stockItemId == 0)
            eventKey += QLatin1Char('|') + lookup;
        const QString dayKey = event.animalKey + QLatin1Char('|') + eventKey;
        if (usages.Usages.Exists(eventKey)) {
            // Each event the dataset holds is one line's own, read again, where the line gives its
            // values; else the line adds its event, or for a calving is named with the one that stands.
            // A weight is live or dead, and a dead one has its grade: each is told apart by them.
            const auto sameValues = [&](const veyanimals::CUsage &held) {
                return QString(held.UseDesc) == event.description &&
                       (calving || (held.UseQtyPerDay == event.quantity && held.UseSubType.text() == event.subType &&
                                    held.UseBatchNo.text() == event.text));
            };
            if (const auto stored = unclaimedHeldEvent(usages, eventKey, event.animalKey, m_heldClaims, sameValues)) {
                m_heldClaims.insert(event.animalKey + QLatin1Char('|') + *stored, m_lineNumber);
                return keep();
            }
            if (calving) {
                if (const std::int32_t by = m_firstLines.value(dayKey, m_heldClaims.value(dayKey)); by != 0) {
                    m_calvingReadBefore = true;
                    return dropEvent(QStringLiteral("its event (%1) of animal %2 on %3 is already read from line %4; one "
                                                    "calving a day is kept")
                                         .arg(t.items.Item(lookup).DSDesc, field(QStringLiteral("ANIMALID")),
                                              dayText(event.date))
                                         .arg(by));
                }
                return dropEvent(QStringLiteral("animal %1 is held calved on %2 already, as '%3', where the line gives '%4'; one "
                                                "calving a day is kept")
                                     .arg(field(QStringLiteral("ANIMALID")), dayText(event.date),
                                          QString(usages.Usages.Item(eventKey).UseDesc), event.description));
            }
            eventKey += QLatin1Char('#') + QString::number(m_lineNumber);
        } else {
            m_firstLines.insert(dayKey, m_lineNumber);
        }
        keep();
        // Made apart, then filed under the event's own key.
        veyanimals::CUsages made;
        const bool implant = event.stockKey == QLatin1String("U");
        const veyanimals::CUsage &usage =
            calving ? made.Create(probe.UseDate, m_stockItemId, event.stockKey, event.subType, 0, event.stockType,
                                  event.description, 0, 0, event.text)
                    : made.Create(probe.UseDate, m_stockItemId, event.stockKey, event.subType, 0, event.stockType,
                                  event.description, event.quantity, 0, event.text, 0, 0, 0, 0, 0, {}, 0, {}, 0,
                                  implant ? event.implantSire : QString(), 0, implant ? event.implantDam : QString());
        usages.Usages.Add(std::make_shared<veyanimals::CUsage>(usage), eventKey);
    }

    // --- what became of each line ------------------------------------------------------------
    void keep() { m_kept[static_cast<std::size_t>(m_index)] = true; }
    // Why the pass leaves the line out; a later pass over the same line (a sire line names an
    // animal, then links it) may still keep it, or give the reason that stands.
    void passOver(const QString &why) { m_why[m_index] = why; }
    // One of the line's events is not added: the line is named, whatever else of it is kept.
    void dropEvent(const QString &why) { m_dropped[m_index] = why; }
    // A record that holds nothing to read (a recording whose values come to nothing), like a
    // blank line: left out by the format's rule, without a note.
    void emptyRecord() { m_why[m_index] = QString(); m_empty[static_cast<std::size_t>(m_index)] = true; }

    // Each line no pass kept is named once, with the last pass's reason.
    void settle()
    {
        std::int32_t previous = 0;
        for (qsizetype i = 0; i < m_file.fields.size(); ++i) {
            const std::int32_t line = m_file.lineNumbers.at(i);
            for (std::int32_t blank = previous + 1; blank < line; ++blank)
                lineByRule(t.account, blank);
            previous = line;
            if (!m_dropped.at(i).isEmpty()) {
                if (t.notes)
                    t.notes->push_back({line, m_file.fields.at(i).join(QLatin1Char(',')), m_dropped.at(i)});
                namedLine(t.account, line);
                continue;
            }
            if (m_kept[static_cast<std::size_t>(i)]) {
                keptLine(t.account, line);
                if (t.animalLines && !m_animalOf.at(i).isEmpty())
                    (*t.animalLines)[m_animalOf.at(i)].push_back(
                        {line, m_file.fields.at(i).join(QLatin1Char(',')), kLeftOutWith});
                continue;
            }
            QString why = m_why.at(i);
            const QString type = m_file.fields.at(i).value(0).toUpper();
            if (type == QLatin1String("FIL") || (m_empty[static_cast<std::size_t>(i)] && why.isEmpty())) {
                lineByRule(t.account, line); // read for the version alone, or empty
                continue;
            }
            if (why.isEmpty())
                why = QStringLiteral("the read takes no %1 record").arg(type.isEmpty() ? QStringLiteral("untyped") : type);
            if (type == QLatin1String("HRD"))
                why = QStringLiteral("a second herd header: the first stands");
            if (t.notes)
                t.notes->push_back({line, m_file.fields.at(i).join(QLatin1Char(',')), why});
            namedLine(t.account, line);
        }
        if (t.account)
            for (std::int32_t blank = previous + 1; blank <= t.account->size(); ++blank)
                t.account->byRule(blank);
    }

    const IcbfHerdFileReader::Target &t;
    const IcbfHerdFileReader::Records &m_file;
    const veyanimals::cImport_Functions &m_functions;
    const QString m_letter;
    double m_version = 1.0;
    IcbfFieldMap m_map;
    const QStringList *m_line = nullptr;
    std::int32_t m_lineNumber = 0; // of m_line in the file
    qsizetype m_index = 0;         // of m_line in m_file
    std::vector<bool> m_kept;      // by record: a pass read it into the herd
    std::vector<bool> m_empty;     // by record: it holds nothing to read
    QStringList m_why;             // by record: why the last pass over it left it out
    QStringList m_dropped;         // by record: why one of its events is not added
    QStringList m_animalOf;        // by record: the key of the animal it gives or is of
    QHash<QString, std::int32_t> m_firstLines; // the line of each recording and event, by animal and day
    QHash<QString, std::int32_t> m_heldClaims; // the line that read each held event again, by animal and its key
    struct ExitWeight {
        std::vector<qsizetype> indices; // in m_file, of the lines that give the weight
        std::int32_t line;              // the last of them in the file
        double weight;
    };
    QHash<QString, ExitWeight> m_exitWeights; // the lines whose weight a sale or death holds, by animal and kind
    QString m_type;
    std::int32_t m_stockItemId = 0;
    bool m_calvingReadBefore = false; // the last calving asked for is one an earlier line gave
    bool m_first = true;
};

} // namespace

void IcbfHerdFileReader::read(const QByteArray &bytes, const Target &target, std::int32_t section)
{
    const Records file = records(bytes);
    const veyanimals::cImport_Functions own;
    IcbfReading(target, file, target.functions ? *target.functions : own).run(section);
}

} // namespace import::readers
