#pragma once

#include "veyshared/LibraryObject.h"
#include "veyshared/ValueArray.h"
#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <QMap>
#include <QString>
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

    // Ordinal of the valuation year holding the date: 0 for the year ending g_dtmThisYE,
    // -1 for the year before, 1 after it. Without a year end, calendar years of the working date.
    std::int32_t YearDateOrdinal(const vb::Date &date) const;

    // --- Members that work on the open dataset (g.DBDll); PublicFunctionsDataset.cpp ----------
    // The value of a Parameters entry; defaultValue when the entry (or the table) is missing.
    vb::Variant GetParameterField(const QString &name, bool flag = true, const vb::Variant &value = {},
                                  const vb::Variant &defaultValue = {});
    // The value of a CONTROL column (3265 when the column is missing).
    vb::Variant GetCFField(const QString &column);
    // The open dataset's data version: CFDataVerNo, or CFVerNo where only that older column exists.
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
    // SLGNo of the group of that description and type; 0 when there is none.
    std::int32_t GetSLGID(const QString &description, const QString &type);
    // The groups of a stock type (every group but the named NR ones when empty), as a dynaset.
    void LoadLSGroups(dao::Recordset &groups, const QString &stockType);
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
    // True for a stock type held as one row per type, sex and breed rather than one per animal.
    bool IsAniTypeDiary(const QString &stockType) const;
    // The usage-array element that carries a group feed's marker (the column g_cnstFeedTypeHolder).
    int GetFeedMarkerElement() const;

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

private:
    QString m_datasetPassword;
    std::shared_ptr<dao::ControlLock> m_controlLock;
    QList<vb::Date> m_yearEnds;
    vb::Dictionary<> m_gestPeriods, m_oestrusCycles, m_predictDueDays, m_sheepSexDesc;
};

} // namespace vey
