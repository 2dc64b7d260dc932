// The members of pf that the import's checks ask about sex codes, ear tags and numbers.
#include "veyshared/PublicFunctions.h"

#include "dao/Database.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

#include <limits>

namespace vey {

namespace {

// Only the first letter after trimming decides, in either case, so " bx" is cattle.
bool isCattle(const QString &family)
{
    return family.trimmed().left(1).toUpper() == QLatin1String("B");
}

} // namespace

// Raises the object-not-set error when the dataset is missing or closed, instead of answering with
// an empty sex. The enterprise letter is taken as given, neither trimmed nor upper-cased as GetSex
// does.
QString PublicFunctions::GetRealSexFromCode(const QString &sexCode, const QString &enterprise)
{
    if (!g().DBDll || !g().DBDll->isOpen())
        vb::raiseObjectNotSet(QStringLiteral("GetRealSexFromCode"));
    // Sex codes are compared exactly: "f" is not the code "F".
    const vb::Variant real = g().DBDll->scalar(
        QStringLiteral("SELECT SexReal FROM Sex WHERE Sex = ? COLLATE BINARY AND SexAT = ?"),
        {sexCode, enterprise.left(1)});
    return NoNull(real);
}

bool PublicFunctions::IsAniSexFemale(const QString &enterprise, const QString &sexCode)
{
    return GetRealSexFromCode(sexCode, enterprise) == QLatin1String("F");
}

// Cattle get "S" whatever the flag says; blankWhenNone only decides whether other families get an
// empty text or their sire sex.
QString PublicFunctions::GetSteerSex(const QString &family, bool blankWhenNone) const
{
    if (isCattle(family))
        return QStringLiteral("S");
    return blankWhenNone ? QString() : GetSireSex(family);
}

QString PublicFunctions::GetLact0Sex(const QString &family) const
{
    return isCattle(family) ? QStringLiteral("H") : GetDamSex(family);
}

// Compares with '0' to '9' because QChar::isDigit would also accept digits of other scripts.
// Signs, blanks and decimal points fail, and so does an empty text.
bool PublicFunctions::IsNumbersOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString PublicFunctions::FormatEartag(const QString &tag) const
{
    QString formatted;
    for (const QChar c : tag.toUpper())
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char('\\') &&
            c != QLatin1Char('.'))
            formatted += c;
    return formatted;
}

// Unlike FormatEartag, this removes blanks only: "12/345 6" becomes "12/3456".
QString PublicFunctions::FormatFHNo(const QString &number) const
{
    QString formatted;
    for (const QChar c : number.trimmed().toUpper())
        if (!c.isSpace())
            formatted += c;
    return formatted;
}

bool PublicFunctions::NumericMgtCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (!IsNumbersOnly(trimmed))
        return false;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    // ok is false when the digits overflow 64 bits; the limit then keeps the code within a 32-bit
    // integer: 2147483647 passes, 2147483648 does not.
    return ok && value <= static_cast<qulonglong>(std::numeric_limits<std::int32_t>::max());
}

} // namespace vey
