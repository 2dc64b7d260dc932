// The members of pf that the import's commit stages ask of the dataset and of plain values.
#include "veyshared/PublicFunctions.h"
#include "veyshared/ProgramObjects.h"

#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/VbError.h"
#include "veyshared/Declarations.h"

#include <QRegularExpression>
#include <algorithm>

namespace vey {

namespace {

} // namespace

// Leaves nominal pointing at a snapshot of the matching row, at end of file when no row matches.
// Other holders of the old shared recordset will find it closed.
void PublicFunctions::LoadCurrentNominal(std::shared_ptr<dao::Recordset> &nominal, const QString &code)
{
    dao::Database &db = programDataset(QStringLiteral("LoadCurrentNominal"));
    // A stock type's asset nominal is kept as its number alone.
    const QString trimmed = code.trimmed();
    // A leading letter is the type, otherwise type "A" is assumed: "N4000" gives N and 4000,
    // "1200" gives A and 1200. Text that isn't a number converts to 0.
    const bool typed = !trimmed.isEmpty() && trimmed.at(0).isLetter();
    const QString type = typed ? trimmed.left(1) : QStringLiteral("A");
    const auto number = static_cast<std::int32_t>((typed ? trimmed.mid(1) : trimmed).toLong());
    // The new recordset is opened before the old one is closed, so a failing query leaves the
    // caller's nominal as it was.
    auto loaded = std::make_shared<dao::Recordset>(
        db.openRecordset(QStringLiteral("SELECT * FROM NominalCodes WHERE NomType = ? AND NomNo = ?"),
                         dao::RecordsetType::Snapshot, {type, number}));
    if (nominal && nominal->isOpen())
        nominal->close();
    nominal = std::move(loaded);
}

void PublicFunctions::LoadLivestockSexDesc(QMap<QString, QString> &sexDesc)
{
    dao::Recordset rs = programDataset(QStringLiteral("LoadLivestockSexDesc"))
                            .openRecordset(QStringLiteral("SELECT SexAT, Sex, SexDesc FROM Sex"),
                                           dao::RecordsetType::Snapshot);
    sexDesc.clear();
    // Keys are the family and sex code joined in upper case, so look-ups must use upper case too.
    // Codes differing only in case share a key, and the row read last wins.
    for (; !rs.eof(); rs.moveNext())
        sexDesc.insert((NoNull(rs.value(QStringLiteral("SexAT"))) + NoNull(rs.value(QStringLiteral("Sex")))).toUpper(),
                       NoNull(rs.value(QStringLiteral("SexDesc"))));
    rs.close();
}

// Fills identityBreed in place and returns it. A non-blank value is kept untrimmed; otherwise the
// trimmed breed is used, then a positive breedJVR as digits, else an empty text.
QString PublicFunctions::SelectAnimalBreed(const QString &breed, std::int32_t breedJVR, QString &identityBreed) const
{
    if (identityBreed.trimmed().isEmpty())
        identityBreed = !breed.trimmed().isEmpty() ? breed.trimmed()
                        : breedJVR > 0             ? QString::number(breedJVR)
                                                   : QString();
    return identityBreed;
}

// Case and spaces are ignored, other separators are not: "uk 123456" passes, "UK 12/3456" fails.
bool PublicFunctions::HUKIFHNo(const QString &text) const
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{6,13}$"));
    QString compact = text.toUpper();
    compact.remove(QLatin1Char(' '));
    return form.match(compact).hasMatch();
}

void PublicFunctions::BubbleSortStringArray(QStringList &texts) const
{
    // Orders by character code, so upper case comes before lower case: "B" precedes "a".
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
}

std::int32_t PublicFunctions::GetMROFromName(const QString &) const
{
    return 0;
}

} // namespace vey
