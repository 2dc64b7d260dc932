#pragma once

// The herd object model of the animals library: the animals, events, movements, recordings,
// Johne's tests, group moves, stock items, sires and grazing policies that an import keeps
// before it writes them. Properties are plain members, read and written by name, but for an
// animal's identities, which are read by name and changed only through their setters.
//
// Keys (docs/herd-objects.md): an animal by the text its caller gives (CreateExistingAnimalKey
// for an ear tag); an event by its date's day number, "|" and its stock item id in ten digits;
// a movement by its date's day number and its type; a recording or a Johne's test by its date's
// day number; a group move by its date's day number.

#include "vb/Variant.h"
#include "veyanimals/AnimalIdentities.h"
#include "veyanimals/KeyText.h"
#include "veyanimals/KeyedCollection.h"
#include "veyanimals/SparseText.h"
#include "veyanimals/SparseValue.h"
#include "veyshared/LibraryObject.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace dao {
class Recordset;
}

namespace veyanimals {

// Whole days since 30 December 1899, as text.
QString DayNumberKey(const vb::Date &date);

// One event, treatment or other usage of one animal.
class CUsage {
public:
    // The characters of a description the dataset keeps (Usage.UseDesc).
    static constexpr qsizetype kDescriptionLength = 30;

    // The members are laid out so that whole numbers pair up between the eight-byte ones: a
    // large herd holds its events by the hundred thousand.
    std::int32_t UseID = 0; // 0: not yet stored
    std::int32_t UseDSID = 0;
    vb::Date UseDate;
    // Texts most events leave blank are SparseTexts: one pointer until set.
    SparseText DSIdentifier;
    SparseText UseSubType;
    SparseText UseDSIDType;
    SparseText UseType = QStringLiteral("U");
    SparseText UseDesc;
    double UseQtyPerDay = 0;
    std::int32_t UseAddInfo1 = 0;
    std::int32_t UseDays = 0;
    SparseText UseBatchNo;
    std::int16_t UseQuarterBL = 0, UseQuarterBR = 0, UseQuarterFL = 0, UseQuarterFR = 0;
    SparseValue UseValue;
    std::int32_t UseNAID = 0;
    std::int32_t UseDSLoc = 0;
    SparseText UseNAIDDesc;
    SparseText ImplantSireName;
    double UseLSSize = 0;
    SparseText ImplantDamName;
    // A planned event's estimates and status, which the import reads from no file: the group is
    // one pointer until one of them is set.
    struct Estimates {
        vb::Variant UseDateEst, UseQtyEst, UseDaysEst, UseSizeEst, UseStatus;
    };
    const Estimates &estimates() const { return m_estimates.get(); }
    Estimates &editEstimates() { return m_estimates.edit(); }
    std::int32_t UpdateFlag = 0; // 1: amend the stored row, 2: delete it
    // The line of the file that gave the event (1 is the first), for what the checks note of it;
    // 0 when the reader keeps none.
    std::int32_t FileLine = 0;
    bool ForceActualised = false;

    QString UsageKey() const;

    // The key an event of that date and item is filed under, without making one.
    static QString UsageKey(const vb::Date &useDate, std::int32_t useDSID);

private:
    SparseGroup<Estimates> m_estimates;
};

// The events of an animal (its Usages, or its Calvings). An animal's record holders are plain
// members, not library objects: a large herd holds six of them per animal by the hundred thousand.
class CUsages {
public:
    KeyedCollection<CUsage> Usages;

    // Files a new event under its key (457 when an event of that item on that date is held).
    // Arguments after the fifth may be left out.
    CUsage &Create(const vb::Date &useDate, std::int32_t useDSID, const QString &dsIdentifier = {},
                   const QString &useSubType = {}, std::int32_t useID = 0, const QString &useDSIDType = {},
                   const QString &useDesc = {}, double useQtyPerDay = 0, std::int32_t useAddInfo1 = 0,
                   const QString &useBatchNo = {}, std::int16_t quarterBL = 0, std::int16_t quarterBR = 0,
                   std::int16_t quarterFL = 0, std::int16_t quarterFR = 0, std::int32_t useDays = 0,
                   const vb::Variant &useValue = {}, std::int32_t useNAID = 0, const QString &useNAIDDesc = {},
                   std::int32_t useDSLoc = 0, const QString &implantSireName = {}, double useLSSize = 0,
                   const QString &implantDamName = {});

    // A reader's event: filed under its key unless an event of that item on that date is held
    // (nullptr then, nothing raised); the other values as Create leaves them out.
    CUsage *CreateNew(const vb::Date &useDate, std::int32_t useDSID);
};

class CMovement {
public:
    std::int32_t MoveID = 0;
    vb::Date MoveDate;
    QString MoveType;
    QString MoveDesc;
    vb::Variant MoveValue;
    QString MoveSorDest;
    QString MoveSorDestType;
    std::int32_t MoveSorDestNAID = 0;
    QString MoveFirstHolding;
    QString MoveFirstHoldingType;
    std::int32_t MoveFirstHoldingNAID = 0;
    double MoveLiveWeight = 0, MoveDeadWeight = 0;
    QString MoveGrade;
    std::int32_t UpdateFlag = 0;

    QString MovementKey() const { return MovementKey(MoveDate, MoveType); }

    // Animal lists: the VAT of the movement's value (0 when the value is a gross amount).
    vb::Variant MoveVAT;

    // The key a movement of that date and type is filed under, without making one.
    static QString MovementKey(const vb::Date &date, const QString &type) { return DayNumberKey(date) + type; }
};

class CMovements {
public:
    KeyedCollection<CMovement> Movements;
    CMovement &Create(const vb::Date &date, const QString &type, const QString &sorDest,
                      std::int32_t sorDestNAID = 0, const vb::Variant &value = {}, std::int32_t moveID = 0);

    // A reader's movement: filed unless one of that date and type is held (nullptr then).
    CMovement *CreateNew(const vb::Date &date, const QString &type);
};

class CRecording {
public:
    // Held by the million in a large herd: the two whole numbers share eight bytes, and the
    // sample id, which few files give, is a SparseText.
    std::int32_t MAID = 0;
    std::int32_t UpdateFlag = 0;
    vb::Date RecordingDate;
    double Qty1 = -1, Qty2 = -1, Qty3 = -1; // -1: a milking without a quantity
    double Fat = 0, Protein = 0, Lactose = 0;
    double CellCount = 0;
    SparseText SampleID;

    // The day's yield: the milkings that carry a quantity, added up (for the data-quality counts).
    double TotQty() const;
};

class CRecordings {
public:
    KeyedCollection<CRecording> Recordings;
    // Values after the date may be left out (a quantity of -1: no milking).
    CRecording &Create(const vb::Date &recordingDate, double qty1 = -1, double qty2 = -1, double qty3 = -1,
                       double fat = 0, double lactose = 0, double protein = 0, double cellCount = 0,
                       const QString &sampleID = {}, std::int32_t maid = 0);

    // A reader's recording: filed unless one of that day is held (nullptr then).
    CRecording *CreateNew(const vb::Date &recordingDate);
};

class CJohnes {
public:
    std::int32_t JAID = 0;
    vb::Date TestDate;
    vb::Variant Value, Result, Threshold;
    std::int32_t UpdateFlag = 0;
};

class CJohnesResults {
public:
    KeyedCollection<CJohnes> JohnesTests;
    CJohnes &Create(const vb::Date &testDate);
};

class CGroupMove {
public:
    std::int32_t id = 0; // GPMID of the stored move; 0 or less when not stored
    vb::Date MoveDate;
    vb::Variant LastMoveDate; // the leave date, Empty when open
    std::int32_t Group = 0;
    QString Description;
    std::int32_t Operator = 0;
    bool Primary = false;
    bool SysDelete = false;
    std::int32_t UpdateFlag = 0;
};

class CGroupMoves {
public:
    KeyedCollection<CGroupMove> GroupMoves;
    CGroupMove &Create(const vb::Date &moveDate, std::int32_t group, const QString &description = {},
                       std::int32_t gpmID = 0);
};

// One animal with its parents and its records.
class CLivestock {
public:
    // Held by the hundred thousand in a Merge (an animal per event line): the members are laid
    // out so that the small ones fill the room the eight-byte ones leave, the key it is filed
    // under is kept in place, and the texts an animal may leave blank are SparseTexts (an animal
    // of an events line sets none of them but its management code).
    std::int32_t LSIDNo = 0;
    std::int32_t OldLSIDNo = 0; // a parent's id as the dataset held it before the import
    SparseText LSIDType;
    // The identities are read here and changed only through the setters, which tell the
    // collections that look the animal up by them.
    const QString &EarTag() const { return m_identities.text(AnimalIdentities::kEarTag); }
    const QString &EID() const { return m_identities.text(AnimalIdentities::kEID); }
    const QString &EID2() const { return m_identities.text(AnimalIdentities::kEID2); }
    void setEarTag(const QString &earTag) { m_identities.set(AnimalIdentities::kEarTag, earTag); }
    void setEID(const QString &eid) { m_identities.set(AnimalIdentities::kEID, eid); }
    void setEID2(const QString &eid2) { m_identities.set(AnimalIdentities::kEID2, eid2); }
    QString MgtCode;
    KeyText Identifier;
    SparseText PedName, PedNo, FHNo;
    vb::Date DOB;
    SparseText Breed;
    SparseText Sex, Colour;
    SparseText SexReal; // "F" or "M", where the import looked it up
    SparseText LSGroupDesc;
    SparseText LSDeleteInd;
    SparseText LSComment;
    double LSDepRate = 0;
    std::int32_t MROID = 0;
    std::int32_t BreedJVR = 0;
    std::int32_t LSGroup = 0;
    std::int32_t LactNo = 0;
    // The line of the file that gave the animal (1 is the first), for what the commit notes of
    // it; 0 when no line did.
    std::int32_t FileLine = 0;
    // The lactation number is a guess from the animal's age: it picks a sex code, never calvings.
    bool LactNoEstimated = false;
    bool PedigreeRegistered = false;
    bool DOBDefault = false;
    bool PassportApplication = false;
    bool MovementNotification = false;
    // Cull selection read from the file; the animal checks turn it into a cull-marker event.
    bool SelectToCull = false;
    vb::Date SelectToCullDate;

    // Parents: made on first use, never Nothing.
    CLivestock &Sire();
    CLivestock &GeneticDam();
    CLivestock &SurrogateDam();
    // The sire, genetic dam and surrogate dam made so far (nullptr for one not made yet, which
    // reads as a parent with no value set): for a pass over every animal's parents that need
    // not make them.
    std::array<CLivestock *, 3> madeParents() const;

    CUsages Usages, Calvings;
    CMovements Movements;
    CRecordings MilkRecordings;
    CJohnesResults JohnesResults;
    CGroupMoves GroupMoves;

    // Sets the identities of a parent reference (the fourth argument is not read).
    void Init(const QString &earTag, const QString &eid, const QString &mgtCode, const vb::Variant & = {},
              bool clearNumber = true);

    // A copy of its own: values, parents and records, nothing shared with this animal.
    std::shared_ptr<CLivestock> Clone() const;

private:
    friend class CAnimals; // files the animal's identities with its ledger
    AnimalIdentities m_identities;

    // Sire, genetic dam and surrogate dam, held apart (one pointer for an animal whose parents
    // were never asked for). A copy shares the parents, as copied pointers would; Clone copies them.
    class Parents {
    public:
        Parents() = default;
        Parents(const Parents &other);
        Parents &operator=(const Parents &other);
        Parents(Parents &&) noexcept = default;
        Parents &operator=(Parents &&) noexcept = default;
        ~Parents() = default;
        std::shared_ptr<CLivestock> &slot(int which);
        CLivestock *made(int which) const;

    private:
        std::unique_ptr<std::array<std::shared_ptr<CLivestock>, 3>> m_held;
    };
    Parents m_parents;
};

// The animals by key.
class CAnimals : public KeyedCollection<CLivestock> {
public:
    // Files a new animal under the key; the fourth to sixth values may be left out (LSIDNo,
    // management code, plain-key flag), and the seventh is the second EID.
    CLivestock &Create(const QString &earTag, const QString &eid, const QString &key,
                       std::optional<std::int32_t> lsidNo = {}, const QString &mgtCode = {},
                       bool plainKey = false, const QString &eid2 = {});
    // Files the animal under the key; when the key is taken the animal held stays and is given
    // back, so readers may add without testing first.
    CLivestock &Add(std::shared_ptr<CLivestock> animal, const QString &key)
    {
        if (Exists(key))
            return Item(key);
        return KeyedCollection<CLivestock>::Add(std::move(animal), key);
    }
    // Files a copy of the animal (nothing shared with it), as above.
    CLivestock &Add(const CLivestock &animal, const QString &key)
    {
        return Exists(key) ? Item(key) : Add(animal.Clone(), key);
    }
    // The key of the animal with that ear tag, else with that EID, else with that second EID
    // (blank identities match nothing); "" when none.
    QString GetMainID(const QString &earTag, const QString &eid, const QString & = {}, const vb::Variant & = {},
                      const QString &eid2 = {}) const;
    // "INVALID" and the next number of the series, new on each call.
    QString GetNextInvalidNumber(bool = false);
    void ResetInvalidNumber() { m_lastInvalid = 0; }

private:
    // The animals by each identity, kept beside the collection so that a look-up reads one
    // bucket instead of every animal: folded identity -> slots of the animals that carry it, in
    // order of adding. Brought up to date when asked: animals added since are read, an identity
    // changed since (the animal's setter marks this collection's ledger) is filed anew, and moved
    // slots make it read everything again. A copied collection builds an index of its own.
    struct IdentityIndex {
        static constexpr int kFields = AnimalIdentities::kFields;
        std::array<QHash<QString, std::vector<std::size_t>>, kFields> buckets;
        std::vector<std::array<QString, kFields>> seen; // each slot's identities as last read
        std::shared_ptr<IdentityLedger> ledger = std::make_shared<IdentityLedger>();
        std::uint64_t layout = 0;
        bool built = false;

        IdentityIndex() = default;
        IdentityIndex(const IdentityIndex &) {}
        IdentityIndex &operator=(const IdentityIndex &other)
        {
            if (this != &other)
                *this = IdentityIndex();
            return *this;
        }
        IdentityIndex(IdentityIndex &&) = default;
        IdentityIndex &operator=(IdentityIndex &&) = default;
        ~IdentityIndex() = default;
    };
    const IdentityIndex &identityIndex() const;
    QString firstWith(int field, const QString &wanted) const;

    std::int32_t m_lastInvalid = 0;
    mutable IdentityIndex m_identities;
};

class CAnimalsMain : public vey::LibraryObject {
public:
    CAnimals Animals;
};

// One stock item (a Deadstock row, or one the import will create).
class CDeadstock : public vey::LibraryObject {
public:
    std::int32_t DSIDNo = 0; // 0: not yet stored
    QString DSIDType, DSDesc, DSIdentifier, DSFixed, DSLTypeUse;
    std::int32_t DSGroup = 0;
    QString DSGroupDescription;
    std::int32_t DSUseUoM = 0, DSPurchUoM = 0;
    QString DSUseUoMDesc, DSPurchUoMDesc;
    std::int32_t DSAddInfo1 = 0;
    vb::Variant DSCost;
    bool Stocked = false;
    bool DSActive = false;
    QString SireAINumber, SireHBN, SireBreed, SireEarTag;
    std::int32_t SireBreedJVR = 0;
    double Quantity = 0;
    QString BatchNumber;
};

// Stock items by key: a fixed letter, an identifier, a name or "WEIGHED"; with AllowMatchOnDSID
// an item id written as text finds the item of that id as well.
class CDeadstockList : public KeyedCollection<CDeadstock> {
public:
    bool AllowMatchOnDSID = false;
    bool Exists(const QString &key) const;
    CDeadstock &Item(const QString &key) const;
    CDeadstock &Create(const QString &key, std::int32_t dsidNo, const QString &dsidType, const QString &dsDesc);

private:
    std::shared_ptr<CDeadstock> byId(const QString &key) const;

public:
    // The item Item gives, found once; nullptr where Exists is False.
    CDeadstock *Find(const QString &key) const;
};

class CDeadstockMain : public vey::LibraryObject {
public:
    CDeadstockList DeadstockList;
    // Fills the list from the dataset's items that the family letter may use: each under its
    // fixed letter (when it has one) and its upper-cased description, the weighing item also
    // under "WEIGHED"; the first item under a key wins.
    void LoadExistingDeadstock(const QString &family);
};

// A service sire: a bull of the herd or a semen item.
class CSire : public vey::LibraryObject {
public:
    QString EarTag, AINumber, PedNo, Name, DSDesc, ItemType, HBN;
    vb::Date LastService;
    std::int32_t LSIDNo = 0;
    QString Breed;
    std::int32_t BreedJVR = 0;
    std::int32_t DSIDNo = 0;
};

class CSires : public vey::LibraryObject {
public:
    // Twelve values; the second and seventh may be left out.
    CSire &Create(const QString &earTag, const QString &aiNumber, const QString &pedNo, const QString &name,
                  const QString &dsDesc, const QString &itemType, const QString &hbn, const vb::Date &lastService,
                  std::int32_t lsidNo, const QString &breed, std::int32_t breedJVR, std::int32_t dsidNo);
    // True when a sire matches, by ear tag, AI number, herd-book number or name (first hit in
    // that order, blanks matching nothing); index receives its position (1-based), second the
    // number of further matches.
    bool Exists(const QString &earTag, const QString &aiNumber, const QString &hbn, const QString &name,
                const QString &dsDesc, const vb::Variant &, const QString &breed, std::int32_t breedJVR,
                std::int32_t &index, std::int32_t &second) const;
    CSire &Item(std::int32_t index) const;
    int count() const { return static_cast<int>(m_sires.size()); }

private:
    std::vector<std::shared_ptr<CSire>> m_sires;
};

class CSiresMain : public vey::LibraryObject {
public:
    CSires Sires;
};

class CRecordingsMain : public vey::LibraryObject {
public:
    CRecordings Recordings;
};

class CGrazingPolicy : public vey::LibraryObject {
public:
    vb::Date GPDate;
    std::int32_t DaysGrazed = 0;
    double CowsGrazed = 0, CowsInMilk = 0, PercentGrazed = 0;
    QString LSIDType;
};

class CGrazingPolicies : public KeyedCollection<CGrazingPolicy> {
public:
    // Files under the date's day number and stock type; a second policy of that day and type
    // replaces the first.
    CGrazingPolicy &Create(const vb::Date &date, std::int32_t daysGrazed, double cowsGrazed, double cowsInMilk,
                           double percentGrazed, const QString &stockType);
};

class CGrazingPolicyMain : public vey::LibraryObject {
public:
    CGrazingPolicies GrazingPolicyList;
};

// The import's helper functions; the rest of them come with the import run.
class cImport_Functions : public vey::LibraryObject {
public:
    // The key of an existing animal with that ear tag: blanks removed, upper case, "E|" in front.
    QString CreateExistingAnimalKey(const QString &earTag) const;
    // True when the file starts as a milk-recording extract of a known version with its herd
    // header (docs/formats/jvr-extract.md). Defined beside the extract's reader
    // (import/readers), which a caller links.
    bool ValidJVRFile(const QString &path) const;
    // The identifier of the herd the file's animals come from: the herd mark (the first eight
    // characters of the ear tag, blanks removed, in capitals) most of them carry; "" for none.
    void CalculateUniqueID(const CAnimalsMain &fileAnimals, const CAnimalsMain &herdAnimals, QString &uniqueId) const;

    // The ear-tag checker, the data quality and the parlour milkings of the pre-import checks
    // (ImportCheckFunctions.cpp; rules in docs/import-checks.md).
    // The ear tag as the import keeps it: trimmed, tabs as blanks, runs of blanks as one blank.
    // The date of birth and the flag are not read; the flag is left as it is.
    QString CheckEartag(const QString &tag, const vb::Date &dob, bool &flag) const;
    // Quality tallies 10 and 11: rows 1 to 8 (one per quarter back from today), column 0 the
    // quarter's start as a whole day number, column 1 the count of the quarter.
    using QuarterCounts = std::array<std::array<std::int32_t, 2>, 9>;
    // The six quality results (elements 1 to 6) of the tallies (elements 1 to 12; 10 and 11 are
    // the quarter tables).
    void CalculateDataQuality(const std::array<vb::Variant, 13> &tallies, const QuarterCounts &zQuarters,
                              const QuarterCounts &lQuarters, std::array<vb::Variant, 7> &results) const;
    // Three new in-memory recordsets: recordings (RecDate, Rec1 to Rec3, Fat, Lactose, Protein,
    // CellBScan, AnimalID), milkings (LineNo, RecDate, Milk, AnimalID) and the milkings that had
    // no slot of their own (the milkings' layout). The mode and the flag are not read.
    void CreateParlourMilkImportRecordsets(std::int32_t mode, dao::Recordset &recordings, dao::Recordset &milkings,
                                           dao::Recordset &extra, bool flag) const;
    // Sorts the milkings by animal and time and groups each animal's day into one recording row:
    // its milkings in time order fill Rec1 to Rec<recordingsPerDay> (1 to 3; any other number
    // counts as 3; an unused slot holds -1), and a milking beyond the last slot is added to it and
    // listed in extra. The components are 0.
    void SetParlourMilkRecordingDetails(dao::Recordset &milkings, dao::Recordset &recordings, dao::Recordset &extra,
                                        std::int32_t recordingsPerDay) const;

    // What an event of a stock item tells of its animal (the matching's event-sex table): the
    // sex letter it implies ("F", "M" or empty) and "L" when it belongs to a lactation.
    struct EventSex {
        QString sex;
        QString lactation;
    };
    // Fills table with every stock item the family may use (first letter of the enterprise):
    // DSIDNo -> what its events imply (rules: docs/animal-matching.md).
    void LoadDeadstockSex(const QString &enterprise, QMap<std::int32_t, EventSex> &table) const;

    // The bulls an import's commit has found or written, for the stages after it.
    // Upper-cased trimmed FH number, pedigree number or name -> the bull's LSIDNo and FH number.
    using SiresDictionary = QMap<QString, QPair<std::int32_t, QString>>;
    // Files the bull under each of its non-blank identities that no bull holds yet.
    void UpdateSiresDictionary(SiresDictionary &dicSires, std::int32_t lsid, const QString &fhNo,
                               const QString &pedNo, const QString &name = {}) const;

    // Events file: True when the file has a header line (docs/formats/events-csv.md); lineCount
    // receives the number of lines up to and including it. eventDSID, the item of a file that
    // records one event, is left as it is: a file names its events in its EVENT column. Defined
    // beside the events file's reader (import/readers).
    bool FindFirstLineEventsCSV(const QString &path, std::int32_t &eventDSID, std::int32_t &lineCount) const;

    // The Quarnel herd file (docs/formats/quarnel-herd-file.md). Defined beside its reader
    // (import/readers), which a caller links.
    // Sets importType to the file's variant, 1 or 2.
    void SetQuarnelImportType(const QString &path, std::int32_t &importType) const;
    // Line number -> two texts for each line the reader could not read; empty for a valid file.
    void ValidQuarnelFile(const QString &path, const QString &enterprise,
                          QMap<std::int32_t, std::array<QString, 2>> &errors) const;
    // The prefix of the made-up sires (dams with sire False) of a Quarnel import and the first
    // number after every one herd holds already; gives the first identity.
    QString SetBlankSire(std::int32_t importType, std::int32_t &number, QString &prefix, bool sire = true,
                         const CAnimals *herd = nullptr) const;

    // --- Herd registry files (docs/formats/pedigree-csv.md) ---
    // The made-up parent identities with the mode alone: prepares nothing the readers keep
    // (beside the Quarnel reader).
    QString SetBlankSire(std::int32_t importType) const;
    // True when the file's first line names the TAG_NO, SIRE_TAG and DAM_TAG columns. Defined
    // beside the pedigree file's reader (import/readers), which a caller links.
    bool ValidGrassrootsFile(const QString &path) const;

    // --- ICBF herd data file (docs/formats/icbf-herd-file.md) ---
    // Column name -> 0-based position in a line of the record type ("FIL", "HRD", "AID" ...) for
    // the file version; empty for a type no pass reads. A version the maps do not know reads as
    // the nearest one; the version itself is left as it is. Defined beside the file's reader
    // (import/readers), which a caller links.
    using ICBFFieldMap = QHash<QString, std::int32_t>;
    ICBFFieldMap SetICBFFieldMap(const QString &recordType, double &version) const;
};

} // namespace veyanimals
