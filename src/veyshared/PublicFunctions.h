#pragma once

#include "veyshared/LibraryObject.h"
#include "veyshared/ValueArray.h"
#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <QList>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;

namespace dao {
class ControlLock;
class Recordset;
} // namespace dao

namespace vey {

// The shared routines of the shared library ("pf"). Members that need an open dataset live in
// their own source files; the ones here work without one.
class PublicFunctions : public LibraryObject {
public:
    // Shows a message through the program's message service and returns the answer number.
    // The prompt may carry "[BREAK]" markers; the service turns them into line breaks.
    long Msgbox(const QString &prompt, long buttons, const QString &title, QObject *owner);

    // Append one line to the program log or the mobile synchronisation log (folders: FileAndPath).
    // A log that cannot be written raises error 75 ("Path/File access error").
    void WriteLogFile(int level, const QString &text);
    void MobileSyncLog(const QString &text);

    // "11.4.51" -> "000011.000004.000051": three parts padded to six digits, so that versions
    // order as texts. Missing parts count as 0; parts after the third are ignored.
    QString DataVersionAsString(const QString &version) const;

    // The month/day/year text of a date, for a "#...#" date literal.
    QString DateToUSstr(const vb::Date &date) const;

    // True when the value lies in the range: an operator (=, <>, <, <=, >, >=) and a number, blanks
    // allowed between them (">=1", "> 1", "= 1"). A value or range that is not numeric gives False.
    bool IsValueInRange(const QString &range, const QString &value) const;

    // The dataset password. The stored form is not a secret here: the password is a setting
    // supplied outside the program, handed over with setDatasetPassword.
    QString UnHash(const QString &storedForm) const;
    void setDatasetPassword(const QString &password) { m_datasetPassword = password; }

    // "dd/mm/yyyy at hh:mm:ss" of the file's last write; empty when the file does not exist.
    QString GetFileWrittenTime(const QString &path) const;

    // The value as text; Null and Empty give "".
    QString NoNull(const vb::Variant &value) const;

    // The noun in the number that fits the count: the noun itself for exactly 1, else its plural
    // ("Event" -> "Events", "Entry" -> "Entries", "Batch" -> "Batches"; the ending follows the
    // noun's last letter in case, "ITEM" -> "ITEMS"). With nounOnly False the count and a blank
    // come first ("2 Events").
    QString DoPlural(double count, const QString &noun, bool nounOnly) const;

    // Ordinal of the valuation year holding the date: 0 for the year ending g_dtmThisYE,
    // -1 for the year before, 1 after it. Without a year end, calendar years of the working date.
    std::int32_t YearDateOrdinal(const vb::Date &date) const;

    // --- Members that work on the open dataset (g.DBDll); PublicFunctionsDataset.cpp ----------
    // The value of a Parameters entry; defaultValue when the entry (or the table) is missing.
    vb::Variant GetParameterField(const QString &name, bool flag = true, const vb::Variant &value = {},
                                  const vb::Variant &defaultValue = {});
    // The value of a CONTROL column (3265 when the column is missing).
    vb::Variant GetCFField(const QString &column);
    // The open dataset's data version: CFDataVerNo, or CFVerNo where CFDataVerNo is missing, Null or
    // blank; empty when neither holds one.
    QString GetDataVerNo();
    // The dataset's CONTROL lock, held by this object until UnlockControl. False, without a
    // message, when anyone holds it already (this program included).
    bool LockControl(const QString &caption, const QString &text = {}, bool wait = true, bool quiet = true);
    void UnlockControl();
    bool HoldsControlLock() const;
    // True when the payroll tables are both present, so they need no check at open.
    bool DataCheck_PRPay_Useable();
    // The year-ends the library works with: this, last and the earlier ones ("31/12/1899": none).
    void SetPreviousYEDates(vb::Date thisYE, vb::Date lastYE, const QString &previous);
    const QList<vb::Date> &PreviousYEDates() const { return m_yearEnds; }
    // For datasets without CFLastYE: a year before CFThisYE; the YearEnds rows before that.
    vb::Date GetLastYearEndDate();
    QString GetPreviousYearEndDates();
    // The customer that stands for an unrecorded source or destination; made when missing and
    // create is True; 0 when there is none.
    std::int32_t GetNOTRECORDEDNAID(bool &create);
    // SLGNo of the group of that description and type; without a description, the type's default
    // group, else its first. 0 when there is none.
    std::int32_t GetSLGID(const std::optional<QString> &description, const QString &type);
    // The groups of a stock type (every group but the named NR ones when empty; a family's groups
    // for a one-letter family), as a dynaset that takes new rows. The third argument is not read;
    // the fourth asks for rows to be added, which every form allows.
    void LoadLSGroups(dao::Recordset &groups, const QString &stockType, const vb::Variant &unused = vb::Variant(),
                      bool forAdding = false);
    bool HaveNoRealBovines();
    // Raises 3261 when another program holds the dataset's CONTROL lock.
    void TestDataAccessForMobileSynch(const QString &path);
    // Adds the Parameters entry or replaces its value (the table is made when the dataset lacks it).
    void Add_Amend_Parameter_Field(const QString &name, const vb::Variant &value);

    // What the import asks of the dataset's sexes, stock types and breeds (PublicFunctionsImport.cpp).
    // Sex codes of the sire and the dam of a stock family ("B" cattle: "B" and "F").
    QString GetSireSex(const QString &family) const;
    QString GetDamSex(const QString &family) const;
    // The real sex ("F" or "M") of the animal's sex code for its family; "" when unknown.
    QString GetRealSex(std::int32_t lsid);
    // True when the stock type (or, for one letter, any type of that family) is a dairy type.
    bool IsBovTypeDairy(const QString &enterprise);
    // Fills breeds (made when missing) with the family's breeds: the code, the herd-book number
    // as text and the short code each give the code; "DEFAULT" gives the cross-bred code.
    void LoadBreedDictionary(std::optional<QMap<QString, QString>> &breeds, const QString &enterprise, bool = true);

    // Herd records of the open dataset (PublicFunctionsHerd.cpp). Column names are the table's
    // own; a row that is not there gives Null (GetSLGField: the empty text).
    vb::Variant GetLSField(std::int32_t lsid, const QString &column);
    vb::Variant GetDSField(std::int32_t dsid, const QString &column);
    // The group's column; with byNumberOnly (or no stock type) the group number alone finds it.
    vb::Variant GetSLGField(std::int32_t group, const QString &stockType, const QString &column,
                            bool byNumberOnly = false);
    // Opens rs as a snapshot standing on the StockTypes row whose keyColumn holds the value.
    void LoadStockTypes(dao::Recordset &rs, const QString &keyColumn, const QString &value);
    // Fills a usage array (1 To 38) from the current row of a Usage recordset; the recordset stays
    // where it stands. Columns an older dataset lacks give Empty.
    void LoadUsageRecordToArray(const dao::Recordset &rs, ValueArray &usage) const;
    // A column of the Invoice row of that line number; Null when there is no such line.
    vb::Variant GetInvField(std::int32_t invId, const QString &column);
    // The first animal or field of the row's dam line (LSDamID), walked up while the dam's row
    // exists; the row itself when it has none. A loop in the line stops the walk (docs/invoices.md).
    std::int32_t GetMostAncientDam(std::int32_t lsid);
    // True for a stock type held as one row per type, sex and breed rather than one per animal.
    bool IsAniTypeDiary(const QString &stockType) const;
    // Opens rs as a snapshot of the customers whose NARecType holds the letter, by business name.
    void LoadCustomers(dao::Recordset &rs, const QString &recType);
    // The usage-array element that carries a group feed's marker (the column g_cnstFeedTypeHolder).
    int GetFeedMarkerElement() const;

    // Usage, birth, foster and customer records (PublicFunctionsUsage.cpp; docs/herd-records.md).
    // rs becomes a snapshot standing on the item's Deadstock row (at its end when there is none).
    void LoadDSItem(dao::Recordset &rs, std::int32_t dsid);
    // The named Usage columns ("UseLSID,UseDate") of the row, 1-based in the order given; error
    // 21100 when there is no such row, 3265 for a name the table lacks.
    ValueArray GetUseField(std::int32_t useId, const QString &columns);
    // "B": the dam's offspring born on the old date (by LSGenDamID when geneticDam, else LSDamID),
    // each with the MoveID of its birth movement (0: none) in offspring; True when there is one.
    // "D": True when the dam has a calving record on the old date. Nothing is asked of the user.
    bool AmendBirthDate(std::int32_t dam, const vb::Date &oldDate, const QString &mode,
                        vb::Dictionary<> *offspring = nullptr, bool quiet = false, bool geneticDam = true);
    void AmendLivestockDoB(std::int32_t lsid, const vb::Date &dob);
    // What a birth record of the stock family is called in messages ("Calving" for cattle).
    QString GetBRecordText(const QString &stockType) const;
    // The animal's surrogate dam (LSDamID) becomes the dam of its latest foster event.
    void UpdateFosterRecords(std::int32_t &lsid);
    // Stores the prepared new Customers row and leaves rs on it: its NAID, or 0 (nothing stored)
    // when the business name is blank or another customer holds the same holding number.
    std::int32_t AddNewCustomer(dao::Recordset &rs, bool &quiet);

    // Animal SQL pieces and movement follow-ups (PublicFunctionsAnimals.cpp; docs/animal-status.md).
    // The Breed column holding the official short breed code.
    QString BreedShortCodeField() const;
    // An "AgeInMonths" column: whole months from the birth expression to the date expression
    // (both SQL expressions, e.g. a column and a ? place).
    QString AgeInMonthsSQL(const QString &birthExpression, const QString &atExpression) const;
    // Head count of a diary-type row as of the date: the row's LSSize with the ins and outs of
    // its movements after the date taken back. method 1 is the only one this program asks for.
    std::int32_t SheepNumbersToDate(const vb::Variant &omitted, vb::Date &date, std::int32_t &lsid, std::int32_t method);
    // Registration fields of a movement: each row r of update (1-based, 3 rows) holding True in
    // column 1 writes column 2 into MoveRegRow, MoveRegTID and MoveRegStatus (first update) or
    // into MoveRegRow2, moveregtid2 and MoveRegStatus2 (second update, when second is True).
    void Update_Movements_Registration(std::int32_t &moveId, const std::vector<std::vector<vb::Variant>> &update,
                                       bool second = false);
    // Links an electronic-identification batch line to its movement: element 18 holds the MoveID.
    // The batch layout belongs to the reader of EID files; no caller here passes one.
    void UpdateEIDBatch(std::vector<vb::Variant> &batch);

    // Reference lists taken from the open dataset at each open (PublicFunctionsReference.cpp).
    // Days by family letter ("B", "S"): a Parameters entry <list name><letter> overrides the
    // built-in default. 0 for a family without a value.
    void LoadGestPeriods();
    void LoadOestrusCycles();
    void LoadPredictDueDays();
    std::int32_t GestPeriod(const QString &family) const;
    std::int32_t OestrusCycle(const QString &family) const;
    std::int32_t PredictDueDays(const QString &family) const;
    // Sheep sex codes -> description, from the Sex rows of sheep.
    void LoadSheepSexDesc();
    QString SheepSexDesc(const QString &sex) const;
    // g.g_dicBirthWeights: family letter -> kg.
    void LoadBirthWeights();
    // g.g_dicFertDefDays: the fertility day settings the animals library works with.
    void SetFertilityParameters();
    // With system records switched on (g_blnGenerateSysRecs) and a dataset that may be written,
    // the diary gets the ledger group's month-end ("MND", last day of the working date's month)
    // and year-end ("YND", g_dtmThisYE) reminders, each once (PublicFunctionsReminders.cpp).
    void GenerateVeyroReminders();

    // --- Accounts and stock members (PublicFunctionsAccounts.cpp); rules in docs/stock-valuation.md
    // The end of the current valuation year: g_dtmThisYE, or 31 December of the working date's
    // year when the dataset gives none. YearDateOrdinal counts years from it.
    vb::Date ValuationYearEnd() const;
    // The end of the year of that ordinal, the end of the year before it (the opening date) and
    // the first day of the year.
    void GetYEDates(std::int32_t year, vb::Date &endDate, vb::Date &openingDate, vb::Date &startDate) const;
    // The sign each half of a transfer carries: 1 for every pair (the halves' InvType tells from
    // and to apart).
    std::int32_t TransferSign(const QString &nominalA, const QString &nominalB) const;
    // Depreciation periods of the current valuation year: the month ends, latest at index 0
    // (position 1). Monthly: all of them; cumulative: only the end of the run date's period (the
    // first when none has begun). nPeriods is the number in a year, kElapsed the number begun by
    // the run date.
    void CalcDepDates(std::vector<vb::Date> &periods, std::int32_t &nPeriods, bool cumulative,
                      const vb::Date &runDate, std::int32_t &kElapsed) const;
    // A column of the NominalCodes row of a code (type letter and number, "A110"); Null when there
    // is no such row.
    vb::Variant GetNominalField(const QString &code, const QString &column);
    // A column of the StockTypes row of a stock type; Null when there is no such row.
    vb::Variant GetSTField(const QString &stockType, const QString &column);
    // The id of the built-in stock item of a fixed code ("B" calving, "V" weighing ...), 0 when
    // the dataset has none. With a family letter an item whose DSLTypeUse names that family is
    // preferred to one that names none; the item's description goes to description when asked.
    std::int32_t GetDSFixedNo(const QString &code, const QString &family = QString(), QString *description = nullptr);
    // The number of stock locations of a stock type: its StockLocGroup rows, numbered 1 to N in
    // SLGNo order. The first argument is not read.
    std::int32_t MaxDSItemLocations(const vb::Variant &unused, const QString &stockType);
    // The dates of an invoice line (stock id, line type, invoice date, second date); False with
    // the reason in reason when they are refused. Rules: docs/invoices.md.
    bool ValidInvoiceDates(const vb::Variant &stockId, const vb::Variant &type, const vb::Variant &invoiceDate,
                           const vb::Variant &secondDate, QString &reason) const;
    // g.g_lngNextACCHash = CONTROL CFNextInv, read afresh.
    void GetNextACCHash();

    // What the import's checks ask of sex codes, ear tags and numbers (PublicFunctionsChecks.cpp;
    // docs/import-checks.md).
    // The real sex ("F", "M" ...) of a sex code for an enterprise, from the Sex row of the code for
    // the enterprise's family letter (codes compared exactly); "" when the code is not known.
    QString GetRealSexFromCode(const QString &sexCode, const QString &enterprise);
    // True when the sex code is a female one for the enterprise's family.
    bool IsAniSexFemale(const QString &enterprise, const QString &sexCode);
    // Sex code of a steer of the family ("B" cattle: "S"); a family without one gives "" when
    // blankWhenNone, else its sire sex.
    QString GetSteerSex(const QString &family, bool blankWhenNone = false) const;
    // Sex code of a female without lactations ("B" cattle: "H"; other families: the dam sex).
    QString GetLact0Sex(const QString &family) const;
    // True when the text is not empty and holds the digits 0 to 9 only.
    static bool IsNumbersOnly(const QString &text);
    // The form two ear tags are compared in: upper case, without blanks and the separators
    // "-", "/", "\" and ".".
    QString FormatEartag(const QString &tag) const;
    // A herd-book or AI number in one form: trimmed, upper case, without inner blanks.
    QString FormatFHNo(const QString &number) const;
    // True when a management code (trimmed) is a whole number that fits a Long.
    static bool NumericMgtCode(const QString &code);

    // Births of the import's checks (PublicFunctionsUsage.cpp): True when the dataset holds a
    // calving (an event of the fixed item "B") of the animal on that day.
    bool DoesCalvingRecordExist(std::int32_t lsid, const vb::Date &date);

    // Units of measure of the open dataset (PublicFunctionsUoM.cpp).
    // UoMNo of the unit whose code is the trimmed text; 0 when UoM has none. The second value is not read.
    std::int32_t GetUoMNo(const QString &code, std::int32_t = 0);

    // The batch animal transactions' questions (PublicFunctionsBatch.cpp).
    // True for a stock type of the sheep family (first letter "S").
    bool IsAniTypeSheep(const QString &stockType) const;
    // A column of the Sex row of the stock type's family and the sex code; "" when there is none.
    QString GetSex(const QString &stockType, const QString &sexCode, const QString &column);
    // The details of an EID batch as items 1 To 18 (item n at index n - 1): item 1 the batch id.
    // No reader of this program keeps batch details, so items 2 to 4, 13 and 15 stay empty.
    void LoadEIDBatchDetailToArray(const vb::Variant &batchId, std::vector<vb::Variant> &details) const;

    // What the import's commit stages ask of the dataset and of plain values (PublicFunctionsCommit.cpp).
    // The NominalCodes row of a code ("A110", or a number alone for an asset nominal: "110") into
    // nominal, as the current nominal.
    void LoadCurrentNominal(std::shared_ptr<dao::Recordset> &nominal, const QString &code);
    // Family letter and sex code (upper case) -> the sex's description, for every Sex row.
    void LoadLivestockSexDesc(QMap<QString, QString> &sexDesc);
    // The breed text to keep for a bull the bull list knows: the list's breed when it has one,
    // else the file's breed, else the file's numeric breed code (when above 0), else "".
    QString SelectAnimalBreed(const QString &breed, std::int32_t breedJVR, QString &identityBreed) const;
    // True when the text has the form of a herd-book FH number: two letters then digits, eight to
    // fifteen characters in all, blanks ignored.
    bool HUKIFHNo(const QString &text) const;
    // Sorts the texts ascending by character code.
    void BubbleSortStringArray(QStringList &texts) const;
    // The id of a milk-recording organisation by name; 0 when unknown. The dataset keeps no list of
    // organisations, so every name is unknown.
    std::int32_t GetMROFromName(const QString &name) const;

private:
    QString m_datasetPassword;
    std::shared_ptr<dao::ControlLock> m_controlLock;
    QList<vb::Date> m_yearEnds;
    vb::Dictionary<> m_gestPeriods, m_oestrusCycles, m_predictDueDays, m_sheepSexDesc;

public:
    // The import's grazing policies (GrazingPolicyText.cpp): the Schedule text of one policy of a
    // stock type, "B1 Grazing: 45 Cows Grazed 12 Days, 60 Cows In Milk".
    QString BuildGrazingPolicyDescription(const QString &stockType, double cowsGrazed, std::int32_t daysGrazed,
                                          double cowsInMilk) const;

    // --- Events file members (PublicFunctionsImport.cpp)
    // The text brought to width with the fill character, added on the right; a longer text is cut
    // to the width when cut is set and kept whole otherwise.
    static QString PadString(const QString &text, int width, const QString &fill = QStringLiteral(" "), bool cut = true);
    // True when the dataset's Sex list holds the sex code for the stock type's family.
    bool IsAniSexValid(const QString &stockType, const QString &sex);

    // --- Electronic ids of the tag bucket EID list (PublicFunctionsEID.cpp; rules in
    // docs/formats/tag-bucket.md)
    // The decimal form (three-digit country code, twelve-digit national number) of a 64-bit EID
    // written in hexadecimal (blanks ignored); "" when the text is no such number. The second
    // value is not read; the sheep flag changes nothing in the form.
    static QString ConvertHexEIDToDecimalNew(const QString &hex, const vb::Variant & = {}, bool sheep = false);
    // True when the decimal EID (blanks ignored) is fifteen digits, or sixteen whose first digit
    // is the animal flag 0 or 1; display receives the fifteen digits and flagged whether the
    // animal flag was there.
    static bool IsEIDValid(const QString &decimal, QString &display, bool &flagged);
};

} // namespace vey
