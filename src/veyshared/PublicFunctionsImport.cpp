// The members of pf that the import asks about sexes, stock types and breeds.
#include "veyshared/PublicFunctions.h"
#include "veyshared/ProgramObjects.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

namespace vey {

namespace {

// Blanks and letter case do not matter: " bd" gives "B". Empty input gives an empty family, which
// equals no letter.
QString familyOf(const QString &enterprise)
{
    return enterprise.trimmed().left(1).toUpper();
}

// The pattern of a stock type, or of its whole family when only the letter is given.
QString stockTypePattern(const QString &enterprise)
{
    const QString type = enterprise.trimmed();
    // "B" becomes "B%" and matches the whole family, while a longer type has no wildcard added and
    // so stands for itself. Empty text would become "%" and match everything, but IsBovTypeDairy
    // has returned before that.
    return type.size() > 1 ? type : type + QLatin1Char('%');
}

} // namespace

QString PublicFunctions::GetSireSex(const QString &family) const
{
    return familyOf(family) == QLatin1String("B") ? QStringLiteral("B") : QStringLiteral("M");
}

QString PublicFunctions::GetDamSex(const QString &) const
{
    return QStringLiteral("F");
}

QString PublicFunctions::GetRealSex(std::int32_t lsid)
{
    // The join needs the family letter as well as the sex code, because the Sex table is kept per
    // family and a code alone could pick another family's row.
    const vb::Variant real = programDataset(QStringLiteral("GetRealSex"))
                                 .scalar(QStringLiteral("SELECT Sex.SexReal FROM Livestock INNER JOIN Sex ON "
                                                        "Livestock.LSSex = Sex.Sex AND substr(Livestock.LSIDType, 1, 1) "
                                                        "= Sex.SexAT WHERE Livestock.LSIDNo = ?"),
                                         {lsid});
    return NoNull(real);
}

// For a bare family letter, one type with Dairy in its name is enough for true.
bool PublicFunctions::IsBovTypeDairy(const QString &enterprise)
{
    if (familyOf(enterprise) != QLatin1String("B"))
        return false;
    return programDataset(QStringLiteral("IsBovTypeDairy"))
               .scalar(QStringLiteral("SELECT Count(*) FROM StockTypes WHERE STType LIKE ? AND STName LIKE '%Dairy%'"),
                       {stockTypePattern(enterprise)})
               .toLong() > 0;
}

void PublicFunctions::LoadBreedDictionary(std::optional<QMap<QString, QString>> &breeds, const QString &enterprise, bool)
{
    // A dictionary that is passed in filled is added to, not cleared, and its existing keys win
    // over the rows read here.
    if (!breeds)
        breeds.emplace();
    dao::Recordset rs = programDataset(QStringLiteral("LoadBreedDictionary"))
                            .openRecordset(QStringLiteral("SELECT BrdCode, BrdJVREqu, BrdShortCode FROM Breed "
                                                          "WHERE BrdLiveType = ? ORDER BY BrdCode"),
                                           dao::RecordsetType::Snapshot, {familyOf(enterprise)});
    for (; !rs.eof(); rs.moveNext()) {
        const QString code = NoNull(rs.value("BrdCode")).toUpper();
        // Each breed can be found by up to three keys, all leading to its BrdCode. The first use
        // of a key stays, so with the rows in BrdCode order the lower code keeps a shared key.
        // BrdJVREqu is the one key that is not put in upper case.
        for (const QString &key : {code, NoNull(rs.value("BrdJVREqu")), NoNull(rs.value("BrdShortCode")).toUpper()})
            if (!key.isEmpty() && !breeds->contains(key))
                breeds->insert(key, code);
    }
    // This has to follow the loop, since it depends on whether XB was loaded.
    if (!breeds->contains(QStringLiteral("DEFAULT")))
        breeds->insert(QStringLiteral("DEFAULT"), breeds->contains(QStringLiteral("XB")) ? QStringLiteral("XB") : QString());
}

// Fills up on the right with the first character of fill: "AB" at width 5 with "0" gives "AB000".
// Longer text is shortened only when cut is set, and a negative width then counts as 0.
QString PublicFunctions::PadString(const QString &text, int width, const QString &fill, bool cut)
{
    if (text.size() >= width)
        return cut ? text.left(std::max(width, 0)) : text;
    QString padded = text;
    const QChar filler = fill.isEmpty() ? QLatin1Char(' ') : fill.at(0);
    padded.append(QString(width - text.size(), filler));
    return padded;
}

bool PublicFunctions::IsAniSexValid(const QString &stockType, const QString &sex)
{
    if (sex.trimmed().isEmpty())
        return false;
    return programDataset(QStringLiteral("IsAniSexValid"))
               .scalar(QStringLiteral("SELECT Count(*) FROM Sex WHERE SexAT = ? AND Sex = ?"),
                       {familyOf(stockType), sex.trimmed()})
               .toLong() > 0;
}

} // namespace vey
