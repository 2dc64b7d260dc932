/*
 * Holds the rules applied to a usage row before, while and after it is written. A UsageItem is
 * read once from the row's stock item and then passed on to the sign rules, the cost centre, the
 * nominal columns, the check mark and the follow-ups. ApplySubTypeRules can change the sub-type,
 * so it has to run before AssignNominalColumns, which chooses its columns by that sign.
 * RunUsageFollowUps works from the same array and item, and calls out to stock valuation,
 * fertility, weights, group moves and recordings. Objects of the animals library are kept per
 * thread between rows.
 */
#include "herd/UsageRules.h"

#include "appcore/DLLFunctions.h"
#include "appcore/LibraryClassRegistry.h"
#include "appcore/Messages.h"
#include "dao/Recordset.h"
#include "dao/RowReader.h"
#include "herd/AutoGroupMove.h"
#include "herd/HerdNeighbours.h"
#include "vb/BlankValues.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyanimals/CAniHandling.h"
#include "veyanimals/HerdHelpers.h"
#include "veyshared/DAO_ADO_Functions.h"
#include "veyshared/Declarations.h"
#include "veyshared/ProgramAccess.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace herd {

namespace {

constexpr long kUsageError = 2056;
constexpr long kItemMissing = 2057;

using vey::access::g;
using vey::access::pf;
vey::DAO_ADO_Functions &daoFuncs() { return *vey::program().DAOFuncs; }

// The message travels as the error's source and the description stays empty, so a handler has to
// read source() to show it.
[[noreturn]] void raiseUsage(long number, const QString &source) { throw vb::VbError(number, source, QString()); }

using vb::blank::text;

// A column absent from the recordset reads as empty text, so a recordset without the StockTypes
// join can still be used.
QString textOf(const dao::Recordset &rs, const QString &column)
{
    return rs.hasField(column) ? text(rs.value(column)) : QString();
}

// Null and non-numeric values count as 0.
double numberOf(const vb::Variant &value) { return vb::IsNumeric(value) && !value.isNull() ? vb::CDbl(value) : 0; }

// Reads the row the recordset stands on. DSStkFlag is read without a presence test and so must be
// among the columns; the others fall back to blank or 0.
UsageItem itemFrom(const dao::Recordset &rs)
{
    UsageItem item;
    const vb::Variant stocked = rs.value(QStringLiteral("DSStkFlag"));
    item.stocked = !stocked.isNull() && stocked.toBool();
    item.tradNom = textOf(rs, QStringLiteral("DSTradNom"));
    item.assetNom = textOf(rs, QStringLiteral("STAssetNom"));
    item.fixed = textOf(rs, QStringLiteral("DSFixed"));
    item.stockTypeCC = textOf(rs, QStringLiteral("STCC"));
    item.cost = rs.hasField(QStringLiteral("DSCost")) ? numberOf(rs.value(QStringLiteral("DSCost"))) : 0;
    if (rs.hasField(QStringLiteral("DSChkInterval"))) {
        const vb::Variant interval = rs.value(QStringLiteral("DSChkInterval"));
        item.checkInterval = vb::IsNumeric(interval) && !interval.isNull() ? vb::CLng(interval) : 0;
    }
    return item;
}

// The item's columns straight from one row of the join, without a recordset: a usage row is
// written per animal and event of an import. Empty when there is no row or a column is missing.
std::optional<UsageItem> readItem(const vb::Variant &itemId)
{
    std::optional<dao::RowReader> row;
    try {
        row.emplace(*g().DBDll,
                    QStringLiteral("SELECT DSStkFlag, DSTradNom, STAssetNom, DSFixed, STCC, DSCost, DSChkInterval "
                                   "FROM Deadstock Left Join StockTypes ON Deadstock.DSIDType = StockTypes.STType "
                                   "WHERE DSIDNo = ?"),
                    dao::Params{itemId});
    } catch (const vb::VbError &) {
        // An error here only means that the quick read gave no answer; the caller then goes on to
        // the full read, where a lasting error surfaces.
        return std::nullopt;
    }
    if (!row->next())
        return std::nullopt;
    // The indexes follow the order of the SELECT list, so a column added there must go at the end
    // or shift these numbers.
    UsageItem item;
    const vb::Variant stocked = row->value(0);
    item.stocked = !stocked.isNull() && stocked.toBool();
    item.tradNom = text(row->value(1));
    item.assetNom = text(row->value(2));
    item.fixed = text(row->value(3));
    item.stockTypeCC = text(row->value(4));
    item.cost = numberOf(row->value(5));
    const vb::Variant interval = row->value(6);
    item.checkInterval = vb::IsNumeric(interval) && !interval.isNull() ? vb::CLng(interval) : 0;
    return item;
}

// Decimals of the currency format (two when it names none).
int currencyDecimals()
{
    const QString format = g().strCurFormat;
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    // An empty format counts as two decimals, but a format without a point, such as "0", counts as
    // none.
    if (point < 0)
        return format.isEmpty() ? 2 : 0;
    int decimals = 0;
    // Counting stops at the first character that is not a digit place: "#,##0.00" gives 2 and "0.0
    // x" gives 1.
    for (qsizetype i = point + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')); ++i)
        ++decimals;
    return decimals;
}

std::int32_t animalOf(const UsageRecordArray &usage)
{
    return static_cast<std::int32_t>(numberOf(usage[UsageElement::UseLSID]));
}

} // namespace

void CheckUsageType(const UsageRecordArray &usage)
{
    // This is a substring test, so an empty type passes as well as "U" and "P".
    const QString type = text(usage[UsageElement::UseType]);
    if (!QStringLiteral("UP").contains(type))
        raiseUsage(kUsageError, QStringLiteral("Can't handle usage type ") + type);
}

UsageItem LookUpUsageItem(const UsageRecordArray &usage, dao::Recordset *deadstock)
{
    // The caller's recordset is aligned to the wanted item first, because itemFrom reads whatever
    // row is current.
    if (deadstock && daoFuncs().RSExistsNew(*deadstock)) {
        if (!daoFuncs().AlignDAORS(*deadstock, usage[UsageElement::UseDSID], QStringLiteral("DSIDNo")))
            raiseUsage(kItemMissing, QStringLiteral("Supplied Deadstock Recordset does not contain ID ") +
                                         text(usage[UsageElement::UseDSID]));
        return itemFrom(*deadstock);
    }
    if (const std::optional<UsageItem> item = readItem(usage[UsageElement::UseDSID]))
        return *item;
    // A dataset without one of the columns, or without the item (3021), takes the full read.
    dao::Recordset own = g().DBDll->openRecordset(
        QStringLiteral("SELECT * FROM Deadstock Left Join StockTypes ON Deadstock.DSIDType = StockTypes.STType "
                       "WHERE DSIDNo = ?"),
        dao::RecordsetType::Snapshot, {usage[UsageElement::UseDSID]});
    // Unlike the quick read, this one copes with a dataset that lacks an optional column, since
    // itemFrom tests for each of those before reading it.
    return itemFrom(own);
}

void ApplySubTypeRules(UsageRecordArray &usage, const UsageItem &item)
{
    // This runs before the checks, so a ZR row that came in with "+" is turned to "-" and cannot
    // fail the revenue test below.
    if (text(usage[UsageElement::UseDSIDType]) == QLatin1String("ZR"))
        usage[UsageElement::UseSubType] = QStringLiteral("-");
    const QString subType = text(usage[UsageElement::UseSubType]);
    if (subType == QLatin1String("+") && item.tradNom.startsWith(QLatin1Char('R')))
        raiseUsage(kUsageError, QStringLiteral("Attempted +ve usage for Revenue"));
    if (subType == QLatin1String("-") && item.tradNom.startsWith(QLatin1Char('E')))
        raiseUsage(kUsageError, QStringLiteral("Attemped -ve usage for Expense"));
    // An empty sub-type is accepted, as is a letter from the list: "D" passes, while "X" raises
    // 2056.
    if (subType != QLatin1String("+") && subType != QLatin1String("-") && !subType.isEmpty() &&
        !QStringLiteral("DLISFT?").contains(subType))
        raiseUsage(kUsageError, QStringLiteral("UseSubType (index 6) not valid - ") + subType);
}

bool IsAnimalLetter(const QString &stockType)
{
    // Only the first character is compared. A list "B,S" becomes "BS", so a type "BX" passes by
    // its B. The test for empty text is needed because contains() is true for an empty string.
    const QString letters = QString(g().g_cnstValidAniLSTypes).remove(QLatin1Char(','));
    return !stockType.isEmpty() && letters.contains(stockType.left(1));
}

bool IsGroupFeedRow(const UsageRecordArray &usage)
{
    // A group feed names no animal: it has no livestock type, an id of 0 and usage type "U".
    return text(usage[UsageElement::UseLSIDType]).isEmpty() && numberOf(usage[UsageElement::UseLSID]) == 0 &&
           text(usage[UsageElement::UseType]) == QLatin1String("U");
}

QString UsageCostCentre(const UsageRecordArray &usage, const UsageItem &item, bool fromStockType, bool withGroupFeeds)
{
    // This comes before the stocked test, so the item's own stock type code is returned even for
    // an item that is not stocked.
    if (fromStockType)
        return item.stockTypeCC;
    if (!item.stocked)
        return QString();
    const QString stockType = text(usage[UsageElement::UseLSIDType]);
    QString costCentre;
    if (IsAnimalLetter(stockType)) {
        if (!pf().IsAniTypeDiary(stockType)) {
            // The path runs from the animal to its group, and from the group and stock type to the
            // group's cost centre. Diary types skip it and rely on the StockTypes row below.
            const vb::Variant group = pf().GetLSField(animalOf(usage), QStringLiteral("LSGroup"));
            costCentre = text(pf().GetSLGField(static_cast<std::int32_t>(numberOf(group)), stockType,
                                               QStringLiteral("SLGCC")));
        }
    } else if (stockType.startsWith(QLatin1Char('F'))) {
        // Fields have no cost centre of their own.
    } else if (withGroupFeeds && IsGroupFeedRow(usage)) {
        // A group feed has no animal to lead to a group, so the group number is taken from
        // UseAddInfo1.
        costCentre =
            text(pf().GetSLGField(static_cast<std::int32_t>(numberOf(usage.valueOr(UsageElement::UseAddInfo1))),
                                  QString(), QStringLiteral("SLGCC"), true));
    } else {
        app::AppMsgBox(QStringLiteral("Amend Simple Usage.\rDon't know how to Get CC - CC will come from Stock Type ") +
                           stockType,
                       48, g().g_strProgName);
    }
    // Every branch that found nothing ends up here, including fields, diary types and groups with
    // a blank code. The row looked up is that of the livestock type, not of the stock item.
    if (costCentre.isEmpty()) {
        dao::Recordset types;
        pf().LoadStockTypes(types, QStringLiteral("STType"), stockType);
        // A type without a StockTypes row (a group feed has none) simply gives no cost centre.
        if (!types.eof())
            costCentre = text(types.value(QStringLiteral("STCC")));
    }
    return costCentre;
}

void AssignNominalColumns(dao::Recordset &rs, const UsageRecordArray &usage, const UsageItem &item, bool stocked,
                          const QString &costCentre)
{
    // Blanks and a zero are written rather than skipped, so an edited row does not keep codes from
    // an earlier state.
    if (!stocked) {
        static const QString columns[] = {QStringLiteral("UseTradNom"), QStringLiteral("UseAssetNom"),
                                          QStringLiteral("UseNegCC"),   QStringLiteral("UseNegAsset"),
                                          QStringLiteral("UseCCNo"),    QStringLiteral("UseNegTrad")};
        for (const QString &column : columns)
            rs.setValue(column, QString());
        rs.setValue(QStringLiteral("UseAvValue"), std::int32_t{0});
        return;
    }
    rs.setValue(QStringLiteral("UseTradNom"), item.tradNom);
    // The sign decides which pair of columns takes the asset code and the cost centre; any
    // sub-type other than "-" is treated like "+".
    if (text(usage[UsageElement::UseSubType]) == QLatin1String("-")) {
        rs.setValue(QStringLiteral("UseAssetNom"), item.assetNom);
        rs.setValue(QStringLiteral("UseNegCC"), costCentre);
    } else {
        rs.setValue(QStringLiteral("UseNegAsset"), item.assetNom);
        rs.setValue(QStringLiteral("UseCCNo"), costCentre);
    }
    rs.setValue(QStringLiteral("UseNegTrad"), QString());
    // The value is cost times daily quantity times days: 0.333 at 2 a day for 5 days is 3.33.
    rs.setValue(QStringLiteral("UseAvValue"), RoundCurrency(item.cost * numberOf(usage[UsageElement::UseQtyPerDay]) *
                                                            numberOf(usage[UsageElement::UseDays])));
}

double RoundCurrency(double value)
{
    // With two decimals, 12.346 is scaled to 1234.6, rounded to 1235 and returned as 12.35. Halves
    // round away from zero.
    const double scale = std::pow(10.0, currencyDecimals());
    return std::round(value * scale) / scale;
}

vb::Variant UsageCheckMark(const UsageRecordArray &usage, const UsageItem &item, bool markUnchecked)
{
    // Without an interval the row keeps the mark it came with.
    if (item.checkInterval <= 0)
        return usage.valueOr(UsageElement::UseChecked);
    if (markUnchecked)
        return false;
    // A missing date counts as day 0 and so as long past. With today at day 1000 and an interval
    // of 14, day 985 is marked checked and day 986 is not.
    const vb::Variant date = usage[UsageElement::UseDate];
    const double day = date.isNull() || date.isEmpty() ? 0 : vb::CDate(date).serial;
    return std::floor(day) < std::floor(g().g_dtmToday.serial) - item.checkInterval;
}

namespace {

// The animals library's objects hold nothing but the program-wide objects they were handed, so
// one made for a connection serves every usage row written through it while those stay the same.
template <class T>
std::shared_ptr<T> keptAnimalsObject(const QString &className)
{
    // The raw pointers are only compared, never followed. The connection is held weakly, so this
    // store does not keep a database open.
    struct Kept {
        std::shared_ptr<T> object;
        const void *host = nullptr;
        std::weak_ptr<dao::Database> db;
        std::array<const void *, 5> handedOver{};
    };
    // There is one store per thread and per T. The class name is not part of the comparison below,
    // so a given T must always be requested under the same name.
    thread_local Kept kept;
    const vey::ProgramObjects &objects = vey::program();
    const std::shared_ptr<dao::Database> db = objects.g ? objects.g->DBDll : nullptr;
    const std::array<const void *, 5> handedOver{objects.g.get(), objects.fp.get(), objects.pf.get(),
                                                 objects.ARFuncs.get(), QCoreApplication::instance()};
    const void *host = &app::libraryClassHost();
    // The test for a null db is needed because an expired weak pointer also locks to null and
    // would compare equal. An expired one cannot match a new connection that reuses the old
    // address.
    if (!kept.object || kept.host != host || kept.handedOver != handedOver || !db || kept.db.lock() != db)
        kept = {app::LoadDLLClassAs<T>(QStringLiteral("VeyAnimals.dll"), className), host, db, handedOver};
    return kept.object;
}

} // namespace

void RunUsageFollowUps(const UsageRecordArray &usage, const UsageItem &item, bool stocked,
                       const FollowUpOptions &options)
{
    const QString itemType = text(usage[UsageElement::UseDSIDType]);
    const std::int32_t itemId = static_cast<std::int32_t>(numberOf(usage[UsageElement::UseDSID]));
    const QString stockType = text(usage[UsageElement::UseLSIDType]);
    const QString letter = stockType.left(1);
    const std::int32_t animal = animalOf(usage);
    const vb::Date date = usage[UsageElement::UseDate].isEmpty() || usage[UsageElement::UseDate].isNull()
                              ? vb::Date()
                              : vb::CDate(usage[UsageElement::UseDate]);
    const QString &fixed = item.fixed;
    // A blank DSFixed must not count as built-in, since the contains() tests below would accept an
    // empty string.
    const bool builtIn = itemType == QLatin1String("ZZ") && !fixed.isEmpty();

    // The animals library's objects are made only for the follow-ups that run: most rows need none.
    std::shared_ptr<veyanimals::CAniHandling> handlingObject;
    const auto handling = [&handlingObject] {
        if (!handlingObject)
            handlingObject = keptAnimalsObject<veyanimals::CAniHandling>(QStringLiteral("CAniHandling"));
        return handlingObject;
    };

    if (stocked && !options.noStockValuation)
        stockValuation("SV_UpdateStockVal").SV_UpdateStockVal(itemId, QStringLiteral("Usage"), pf().YearDateOrdinal(date));
    // ZI items qualify whatever their DSFixed; a ZZ item needs a code found in the list, such as
    // "P". Both apply to stock types starting with B or S only.
    if (!options.noFertilityData && (letter == QLatin1String("B") || letter == QLatin1String("S")) &&
        (itemType == QLatin1String("ZI") || (builtIn && QStringLiteral("BPHURDWAO2").contains(fixed))))
        handling()->GatherFertilityData(vb::Variant(), animal, letter);
    if (!options.noDaysAtRisk && letter == QLatin1String("B") && builtIn && QStringLiteral("BD").contains(fixed))
        handling()->SetLivestockDaysAtRisk(vb::Variant(), animal);
    if (!options.noWeightCalc && fixed == QLatin1String("V"))
        handling()->CalculateAnimalWeights(animal, letter);
    const bool calvedOrDried = fixed == QLatin1String("B") || fixed == QLatin1String("D");
    // forceAutoGroupMove lets the automatic move run despite noGroupMoves, but the running feeds
    // are then still left alone. With groupChanges false neither happens.
    if (options.groupChanges && (!options.noGroupMoves || options.forceAutoGroupMove) && calvedOrDried &&
        IsAnimalLetter(stockType) && !pf().IsAniTypeDiary(stockType)) {
        if (!options.noGroupMoves)
            groupFeeds("EndRunningFeeds").EndRunningFeeds(animal, date, true, nullptr);
        // The whole stock type is used, not just its letter: type "B" with code "D" reads
        // "BAutoDryGrp".
        const QString parameter = stockType + (fixed == QLatin1String("B") ? QStringLiteral("AutoCalvedGrp")
                                                                          : QStringLiteral("AutoDryGrp"));
        const std::int32_t group =
            static_cast<std::int32_t>(numberOf(pf().GetParameterField(parameter, true, vb::Variant(), std::int32_t{0})));
        // Group 0, which is also the default passed above, means no automatic move is set up.
        if (group != 0)
            AutoGroupMoveAfterUsage(animal, group, date, itemId);
    }
    if (!options.noRecordingsUpdate && stockType.startsWith(QLatin1Char('B')) && fixed == QLatin1String("B"))
        keptAnimalsObject<veyanimals::CAniFunctions>(QStringLiteral("CAniFunctions"))->UpdateRecordings(animal);
}

} // namespace herd
