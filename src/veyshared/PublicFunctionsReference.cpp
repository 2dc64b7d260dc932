// The reference lists of pf that are reloaded from the open dataset whenever one is opened.
// The rules are written down in docs/reference-lists.md.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

namespace {

// The families the lists cover: cattle and sheep.
constexpr const char *kFamilies[] = {"B", "S"};

struct FamilyDefault {
    const char *list; // also the Parameters entry name before the family letter
    int cattle;
    int sheep;
};

// Built-in values for a dataset that sets none of its own.
constexpr FamilyDefault kGestation{"GestPeriod", 283, 147};    // days from service to birth
constexpr FamilyDefault kOestrus{"OestrusCycle", 21, 17};      // days between heats
constexpr FamilyDefault kPredictDue{"PredictDueDays", 21, 14}; // days before the due date that count as due
constexpr FamilyDefault kBirthWeight{"BirthWeight", 40, 4};    // kg

// Days between a service and its pregnancy diagnosis, read by the herd figures with 35 as default.
constexpr const char *kServiceToPD = "BMSrv2PD";
constexpr int kServiceToPDDefault = 35;

// The family's value: its Parameters entry when that holds a number, else the default.
double familyValue(PublicFunctions &pf, const FamilyDefault &entry, const QString &family)
{
    const int fallback = family == QLatin1String("B") ? entry.cattle : entry.sheep;
    const vb::Variant stored =
        pf.GetParameterField(QString::fromLatin1(entry.list) + family, true, {}, std::int32_t(fallback));
    return vb::IsNumeric(stored) ? vb::CDbl(stored) : fallback;
}

void loadFamilies(PublicFunctions &pf, vb::Dictionary<> &list, const FamilyDefault &entry)
{
    list.removeAll();
    for (const char *letter : kFamilies) {
        const QString family = QString::fromLatin1(letter);
        list.add(family, vb::CLng(familyValue(pf, entry, family)));
    }
}

std::int32_t familyDays(const vb::Dictionary<> &list, const QString &family)
{
    const vb::Variant *days = list.find(family.left(1).toUpper());
    return days ? days->toLong() : 0;
}

} // namespace

void PublicFunctions::LoadGestPeriods() { loadFamilies(*this, m_gestPeriods, kGestation); }
void PublicFunctions::LoadOestrusCycles() { loadFamilies(*this, m_oestrusCycles, kOestrus); }
void PublicFunctions::LoadPredictDueDays() { loadFamilies(*this, m_predictDueDays, kPredictDue); }

std::int32_t PublicFunctions::GestPeriod(const QString &family) const { return familyDays(m_gestPeriods, family); }
std::int32_t PublicFunctions::OestrusCycle(const QString &family) const { return familyDays(m_oestrusCycles, family); }
std::int32_t PublicFunctions::PredictDueDays(const QString &family) const
{
    return familyDays(m_predictDueDays, family);
}

void PublicFunctions::LoadSheepSexDesc()
{
    m_sheepSexDesc.removeAll();
    if (!g().DBDll || !g().DBDll->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("LoadSheepSexDesc"));
    dao::Recordset rs = g().DBDll->openRecordset(
        QStringLiteral("SELECT Sex, SexDesc FROM Sex WHERE SexAT = 'S' ORDER BY Sex"), dao::RecordsetType::Snapshot);
    for (; !rs.eof(); rs.moveNext()) {
        const QString sex = NoNull(rs.value(0)).toUpper();
        if (!sex.isEmpty() && !m_sheepSexDesc.exists(sex))
            m_sheepSexDesc.add(sex, NoNull(rs.value(1)));
    }
}

QString PublicFunctions::SheepSexDesc(const QString &sex) const
{
    const vb::Variant *description = m_sheepSexDesc.find(sex.toUpper());
    return description ? description->toString() : QString();
}

void PublicFunctions::LoadBirthWeights()
{
    vb::Dictionary<> &weights = g().g_dicBirthWeights;
    weights.removeAll();
    for (const char *letter : kFamilies) {
        const QString family = QString::fromLatin1(letter);
        weights.add(family, familyValue(*this, kBirthWeight, family));
    }
}

void PublicFunctions::SetFertilityParameters()
{
    // One place for the day settings of both families, taken from the lists loaded before.
    vb::Dictionary<> &days = g().g_dicFertDefDays;
    days.removeAll();
    for (const char *letter : kFamilies) {
        const QString family = QString::fromLatin1(letter);
        days.add(QString::fromLatin1(kGestation.list) + family, GestPeriod(family));
        days.add(QString::fromLatin1(kOestrus.list) + family, OestrusCycle(family));
        days.add(QString::fromLatin1(kPredictDue.list) + family, PredictDueDays(family));
    }
    const vb::Variant toPD = GetParameterField(QString::fromLatin1(kServiceToPD), true, {}, std::int32_t(kServiceToPDDefault));
    days.add(QString::fromLatin1(kServiceToPD), vb::IsNumeric(toPD) ? vb::CLng(toPD) : kServiceToPDDefault);
}

} // namespace vey
