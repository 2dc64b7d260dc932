#pragma once

#include "veyshared/CustomerFunctions.h"
#include "veyshared/LibraryObject.h"
#include "vb/Dictionary.h"
#include "vb/Variant.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <memory>

namespace dao {
class Database;
class Recordset;
} // namespace dao

namespace vey {

class DataDefinition;

// The program-wide variables shared by the program and every library instance ("g").
// A plain bag of public members; code reads and writes them by name. The open dataset is one
// connection that stands for the DAO database, the DAO workspace and the ADO connection alike.
class Declarations : public LibraryObject {
public:
    // --- Program details and start-up -------------------------------------------------------
    QString g_strProgName;
    QString g_strProgVerNo;
    QString g_strPCID;
    QString g_strAutoRunMode;
    bool g_blnRunGreyMode = false;
    bool g_blnReLoad = false;
    bool g_blnUpdate = false;
    bool g_blnDTO = false;
    bool g_blnSplitLoad = false;
    bool g_bAutoRunMobile = false;
    bool g_blnAutoRunDataSet = false;
    bool g_blnNoReloadOnClosedown = false;
    bool g_blnNoPwdRqd = false;
    std::int32_t g_lngBackFromUpdate = 0;
    std::int32_t g_ProgLock = 0;          // handle of the program's lock file, 0 when none
    std::int32_t g_lngScrollBarSize = 0;  // twips
    std::int32_t g_lngLockedWindow = 0;   // window whose redraw is locked, 0 when none
    std::int16_t g_iDemoComms = 0;
    std::int32_t g_BP_Mode = 0;           // branding mode 0..4
    bool g_bSuppressMessages = false;
    bool g_blnIntroFormIsActive = false;
    vb::Date g_dtmTodayTemp;
    QString g_strLastModifiedTimeTemp;
    QString g_strLastModifiedTime;
    QString g_strCDName;
    QString g_strCDJobText;
    std::int32_t g_lngEffectiveUserNAID = 0;

    // --- The open dataset ---------------------------------------------------------------------
    QString g_strCurrentDataSet;      // file name of the open dataset ("" when none)
    QString g_strCurrentDataSetName;  // CONTROL CFFullName
    QString strCompName;              // CONTROL CFBusinessName
    QString strLastDataSet;
    QString strLastForm;
    QString g_strDataVerNo;
    QString g_cnstConectionStr;       // connection template: "%" the dataset path, "^" the password
    QString g_cnstREF_DATA;           // file name of the reference-data database
    std::shared_ptr<dao::Database> DBDll;
    std::shared_ptr<DataDefinition> c_DataDefinition; // conversion steps and data check
    std::shared_ptr<dao::Recordset> g_rsControl;      // the single CONTROL row
    std::shared_ptr<CustomerFunctions> C_customerFunctions = std::make_shared<CustomerFunctions>(); // customer look-ups, sort codes
    std::shared_ptr<dao::Recordset> g_rsSchedule;
    std::shared_ptr<dao::Recordset> g_rsRecordingsByEnterprise;
    std::shared_ptr<dao::Recordset> g_rsFertilityData;
    // The current nominal account (NomType, NomNo, NomStkType) the batch animal transactions
    // book against when no nominal is passed; loaded by their caller.
    std::shared_ptr<dao::Recordset> g_rsCurrentNominal;
    // Fertility caches the animals library builds on demand; no object until it does, and
    // dropped whenever another dataset is opened.
    std::shared_ptr<vb::Dictionary<>> g_dicNotSeenBulling, g_dicNotServed, g_dicReturnList, g_dicDueForPD,
        g_dicDueToDryByDue, g_dicDueToDryByCalved, g_dicDueToCalve, g_dicCalved, g_dicDue, g_dicAssumedPDPlus,
        g_dicNotInCalf, g_dicFemaleBovines, g_dicFemaleSheep, g_dicBovinePDConflict, g_dicSheepPDConflict,
        g_dicFertilityStatus;
    vb::Dictionary<> g_dicFertDefDays;   // fertility default days by name (pf.SetFertilityParameters)
    vb::Dictionary<> g_dicBirthWeights;  // family letter -> birth weight in kg (pf.LoadBirthWeights)
    // LSIDNo -> the animal's weight in kg as of the working date; cattle with a weighing only.
    std::shared_ptr<vb::Dictionary<>> g_dicBovineWeights;
    // Drops the fertility caches and the fertility recordset; the next reader builds them afresh.
    void ResetFertilityCaches()
    {
        for (auto *cache : {&g_dicNotSeenBulling, &g_dicNotServed, &g_dicReturnList, &g_dicDueForPD,
                            &g_dicDueToDryByDue, &g_dicDueToDryByCalved, &g_dicDueToCalve, &g_dicCalved, &g_dicDue,
                            &g_dicAssumedPDPlus, &g_dicNotInCalf, &g_dicFemaleBovines, &g_dicFemaleSheep,
                            &g_dicBovinePDConflict, &g_dicSheepPDConflict, &g_dicFertilityStatus})
            cache->reset();
        g_rsFertilityData.reset();
    }
    // The workspace and the ADO connection are the same connection as the database.
    std::shared_ptr<dao::Database> &WSDll() { return DBDll; }
    std::shared_ptr<dao::Database> &ADOcnDll() { return DBDll; }

    // --- Working dates --------------------------------------------------------------------------
    vb::Date g_dtmToday;
    vb::Date g_dtmLastRecordingDate;
    vb::Date g_dtmThisYE;
    vb::Date g_dtmLastYE;
    vb::Date g_dtmPOTranDate;
    vb::Date g_dtmAniRepStart;
    vb::Date g_dtmFieldAvPriceStartDateCost;
    vb::Date g_dtmFieldAvPriceStartDateRevenue;

    // --- Formats and wording --------------------------------------------------------------------
    QString strCurFormat;
    QString strQtyFormat;
    QString g_strCurSymbol;
    QString g_strPRCurSymbol;
    QString g_strLedgerName;
    QString g_strCDClientLabel;
    QString g_strRotatePieLocation;
    QString g_strSupportCode;
    std::int32_t colHighlightBackColour = 0;
    std::int32_t g_lngMaxPrintPortrait = 0;
    double g_sngMonthsFactor = 0;
    double g_sngAcresFactor = 0;
    double g_sngFAUnitsPerKg = 0;

    // --- Home farm and herd -----------------------------------------------------------------------
    std::int32_t g_lngHomeNAID = 0;
    QString g_strHomeNABusName;
    QString g_strHomeCountry;
    bool g_bOrganic = false;
    std::int32_t g_lngVATNAID = 0;
    QString g_strMainBreedingStockType = QStringLiteral("B1");
    // Stock-type families: every family letter, and those whose stock are animals (docs/herd-records.md).
    QString g_cnstValidAniLSTypes = QStringLiteral("B,S,G,D,P");
    QString g_cnstValidLSTypes = QStringLiteral("A,B,D,F,G,O,P,S,V,M");
    QString g_cnstFeedTypeHolder = QStringLiteral("UseIDMark"); // Usage column of the group-feed marker
    std::int32_t g_cnstGrazingPolicyDSID = 0;
    std::int16_t g_intNoATypes = 0, g_intNoBTypes = 0, g_intNoDTypes = 0, g_intNoFTypes = 0,
                 g_intNoGTypes = 0, g_intNoOTypes = 0, g_intNoPTypes = 0, g_intNoSTypes = 0,
                 g_intNoVTypes = 0, g_intNoMTypes = 0;
    std::int32_t g_lngPRNRGroup = 0, g_lngLMNRGroup = 0, g_lngBDayNRGroup = 0;
    std::int32_t g_lngETagLength = 0;
    bool g_blnNoETagValidation = false;
    bool g_blnLongEtags = false;
    bool g_blnBColours = false;
    bool g_blnHUKI = false;
    QString g_sEIDPrefix;

    // --- Schedule, statistics and accounts ----------------------------------------------------------
    bool g_blnSchUp = false;
    bool g_blnStatsUp = false;
    bool g_blnGenerateSysRecs = false;
    bool g_blnAutoUpStats = false;
    bool g_blnAutoDepreciate = false;
    bool g_NoFertility = false;
    bool g_bRunUpdateVetActionRequired = false;
    std::int32_t g_lngNextACCHash = 0;

    // --- Installation settings and feature flags (supplied outside the program) ------------------------
    bool g_blnRetailSales = false;
    bool g_blnCD = false;
    std::int16_t g_intPieceWorker = 0;
    bool g_blnBCMSEMail = false;
    bool g_blnCTSWS = false;
    std::int16_t g_intBMLevel = 0;
    std::int16_t g_intSMLevel = 0;
    std::int32_t conZarvoVet = 0;
    std::int32_t conZarvo = 0;
    std::int32_t conLWRSm = 0;
    std::int32_t conTrevik = 0;
    bool g_blnDemo = false;
    bool g_blnVeyroOfficeUser = false;
    bool g_blnRPT = false;
    bool g_bLWRSLabData = false;
    QString g_sLWRS_DATA;

    // --- Answers and free text handed between dialogs and the libraries ------------------------------
    QString g_strExtraText;
    QString g_strResponse;
    QString g_strMsgBoxResponse;
    QString g_strLastAmendedItem;

    // --- Settings taken from the open dataset at each open ----------------------------------------
    QString g_ScheduleTableName;          // the diary table, "Schedule"
    std::int32_t colHighlightForeColour = 0;
    QList<bool> g_vntScheduleParams;      // CFScheduleParams from its fourth item on (item i at i - 1)
    bool g_blnDaysView = false, g_blnAcresView = false, g_blnCDListView = false;
    std::int16_t g_intRSMMode = 0;
    bool g_blnAutoMarkPassports = false;
    bool g_bAlwaysShowDataName = false;
    QString g_sTescoMilkBuyers;
    bool g_blnReportingOnly = false;      // archive or reporting-only dataset
    QRegularExpression AnyAll;            // "ANY" / "ALL" answers
    std::int32_t MY_USER_NO = 0;          // the installation's user number (a setting)
};

} // namespace vey
