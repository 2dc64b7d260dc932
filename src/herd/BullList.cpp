/*
 * Loads a comma-separated list of bulls and finds one of them by number, ear tag or name.
 * LoadBulls checks the lines, puts the valid ones into an in-memory recordset and, if given a
 * BullList, files them there under several keys; lines that fail go into an error report. FindBull
 * builds an ordered list of keys from what the caller knows and stops at the first hit. The keys
 * it tries must keep the form that addKeys stores, such as the "|" between pedigree number and
 * breed.
 */
#include "herd/BullList.h"

#include "appcore/Messages.h"
#include "dao/Recordset.h"
#include "herd/BreedLookup.h"
#include "vb/Conversions.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/OwnFiles.h"
#include "veyshared/ProgramFolderFiles.h"
#include "veyshared/ProgramObjects.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace herd {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kNameLimit = 50, kFHNoLimit = 15, kPedNoLimit = 12;

// Returned by reference so that setBullReportOpener can replace the one shared opener.
ReportOpener &installedOpener()
{
    static ReportOpener opener;
    return opener;
}

void openReport(const QString &path)
{
    // With no opener installed, the desktop's default program opens the file.
    if (const ReportOpener &opener = installedOpener()) {
        opener(path);
        return;
    }
    app::ShellProg(QStringLiteral("xdg-open"), {path});
}

QString listPath(const char *file) { return vey::FileAndPath::ProgramFolder() + QLatin1Char('/') + QString::fromLatin1(file); }

bool skipped(const QString &line)
{
    // The marks count anywhere in the line, not just at its start: "Rex #2,12,H1,P7" is passed
    // over without being reported as an anomaly.
    return line.isEmpty() || line.contains(QLatin1String("---")) || line.contains(QLatin1Char('#'));
}

// The anomaly text of a line, empty when the line is valid.
QString anomalyOf(const QStringList &fields)
{
    QStringList reasons;
    // A short line gets this one reason, because the other tests read fields 1 to 3. Lengths are
    // taken before trimming: a name of 50 characters passes, one of 51 does not.
    if (fields.size() < 4) {
        reasons << QStringLiteral("Line has fewer than 4 fields");
    } else {
        if (fields[0].size() > kNameLimit)
            reasons << QStringLiteral("Pedegree Name longer than 50 Characters");
        if (!vb::IsNumeric(vb::Variant(fields[1])))
            reasons << QStringLiteral("Breed Code is non numeric");
        if (fields[2].size() > kFHNoLimit)
            reasons << QStringLiteral("FHNo is longer than 15 Characters");
        if (fields[3].size() > kPedNoLimit)
            reasons << QStringLiteral("Pedegree Number is longer than 12 Characters");
    }
    if (reasons.isEmpty())
        return QString();
    // fields[0] exists even for a short line, since split gives at least one field.
    QString text = QStringLiteral("Error for Pedegree name ") + fields[0] + kCrLf;
    for (const QString &reason : reasons)
        text += QLatin1Char('\t') + reason + kCrLf;
    return text;
}

dao::Recordset emptyList()
{
    // The text sizes are the limits that anomalyOf tests, so a line that passed it fits the
    // columns.
    dao::Recordset rs = dao::Recordset::inMemory();
    rs.appendField(QStringLiteral("PedName"), dao::ColumnKind::Text, kNameLimit);
    rs.appendField(QStringLiteral("BreedCode"), dao::ColumnKind::Long);
    rs.appendField(QStringLiteral("FHNo"), dao::ColumnKind::Text, kFHNoLimit);
    rs.appendField(QStringLiteral("PedNo"), dao::ColumnKind::Text, kPedNoLimit);
    return rs;
}

void addKeys(BullList &bulls, const QStringList &fields, std::int32_t breedCode)
{
    const QString name = fields[0].trimmed();
    if (name.isEmpty())
        return;
    const QString fhNo = fields[2].trimmed();
    const QString pedNo = fields[3].trimmed();
    const BullEntry entry{name, QString::number(breedCode), pedNo, fhNo};
    // For FHNo "h1", pedigree number "p7", breed 12 and name "Rex" the keys are H1, P7, P7|12 and
    // REX.
    QStringList keys;
    if (!fhNo.isEmpty())
        keys << fhNo.toUpper();
    if (!pedNo.isEmpty())
        keys << pedNo.toUpper() << pedNo.toUpper() + QLatin1Char('|') + QString::number(breedCode);
    keys << name.toUpper();
    for (const QString &key : keys)
        if (!bulls.exists(key))
            bulls.add(key, entry);
}

void reportAnomalies(const QStringList &anomalies)
{
    vey::Declarations &g = *vey::program().g;
    app::AppMsgBox(QStringLiteral("Anomalous data was detected within the SemenList.Vey file") + kCrLf +
                       QStringLiteral("Please review the notepad document 'SemenFileErrors.txt'"),
                   64, g.g_strProgName + QStringLiteral(" - Semen List Anomalies"));
    const QString path = listPath("SemenFileErrors.txt");
    QString text = QStringLiteral("Errors within the Semen.vey file") + kCrLf + kCrLf + kCrLf;
    for (const QString &anomaly : anomalies)
        text += anomaly + kCrLf;
    // One of the program's own files: written through no link (one put there is left as it is).
    QString why;
    // If the report cannot be written, nothing is opened and LoadBulls still returns true.
    if (!vey::WriteOwnFile(path, text.toUtf8(), why))
        return;
    openReport(path);
}

// The name without its endings: "*" standing third from the end cuts it and the two after it,
// " ET" and " PI" are cut, until neither is left.
QString cleanedName(const QString &name)
{
    // "Rex ET*UK" becomes "REX ET", then "REX". Each cut removes at least three characters, so the
    // loop ends.
    QString cleaned = name.trimmed().toUpper();
    for (;;) {
        if (cleaned.size() >= 3 && cleaned[cleaned.size() - 3] == QLatin1Char('*')) {
            cleaned = cleaned.left(cleaned.size() - 3).trimmed();
        } else if (cleaned.endsWith(QLatin1String(" ET")) || cleaned.endsWith(QLatin1String(" PI"))) {
            cleaned = cleaned.left(cleaned.size() - 3).trimmed();
        } else {
            return cleaned;
        }
    }
}

std::int32_t numericBreedOf(const QString &breed, std::int32_t given, const QString &liveType)
{
    // A positive number from the caller wins, then a breed that is itself a number, then the Breed
    // table's equivalent.
    if (given > 0)
        return given;
    if (vb::IsNumeric(vb::Variant(breed)) && !breed.trimmed().isEmpty())
        return vb::CLng(breed);
    const QString equivalent = GetBreedField(breed, QStringLiteral("BrdJVREqu"), liveType, true, 0);
    return vb::IsNumeric(vb::Variant(equivalent)) && !equivalent.isEmpty() ? vb::CLng(equivalent) : given;
}

} // namespace

bool LoadBulls(dao::Recordset &rs, BullList *bulls, bool quiet)
{
    std::optional<QByteArray> list =
        vey::ReadProgramFolderFile(QStringLiteral("SemenList.vey"), vey::kLargestBullList);
    // Without the list, rs is left as the caller passed it.
    if (!list)
        return false;
    rs = emptyList();
    QStringList anomalies;
    // The stream reads from list's own bytes, so list must outlive it.
    QTextStream in(&*list, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (skipped(line))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        const QString anomaly = anomalyOf(fields);
        if (!anomaly.isEmpty()) {
            anomalies << anomaly;
            continue;
        }
        // Must follow the anomaly test, which has turned away short lines and non-numeric codes.
        const std::int32_t breedCode = vb::CLng(fields[1]);
        rs.addNew();
        // The recordset keeps the fields untrimmed, while addKeys trims them. A line with a blank
        // name therefore has a row here but no key.
        rs.setValue(QStringLiteral("PedName"), fields[0]);
        rs.setValue(QStringLiteral("BreedCode"), breedCode);
        rs.setValue(QStringLiteral("FHNo"), fields[2]);
        rs.setValue(QStringLiteral("PedNo"), fields[3]);
        rs.update();
        if (bulls)
            addKeys(*bulls, fields, breedCode);
    }
    if (!anomalies.isEmpty() && !quiet)
        reportAnomalies(anomalies);
    return true;
}

bool FindBull(const BullList &bulls, BullEntry &entry, const QString &fhNo, const QString &pedNo, const QString &earTag,
              const QString &name, const QString &breed, QString &matchedKey, std::int32_t numericBreed,
              const QString &liveType)
{
    // Wraps the list as a finder so that both overloads share one search; the reference it
    // captures is used only during this call.
    const BullFinder find = [&bulls](const QString &key) -> std::optional<BullEntry> {
        if (const BullEntry *found = bulls.find(key))
            return *found;
        return std::nullopt;
    };
    return FindBull(find, entry, fhNo, pedNo, earTag, name, breed, matchedKey, numericBreed, liveType);
}

bool FindBull(const BullFinder &find, BullEntry &entry, const QString &fhNo, const QString &pedNo,
              const QString &earTag, const QString &name, const QString &breed, QString &matchedKey,
              std::int32_t numericBreed, const QString &liveType)
{
    const std::int32_t breedCode = numericBreedOf(breed, numericBreed, liveType);
    // Set before the search, so that a miss hands back the caller's own details, with the numeric
    // breed code when no breed was given.
    entry = BullEntry{name, breed.isEmpty() ? vb::Variant(breedCode) : vb::Variant(breed), pedNo, fhNo};
    matchedKey.clear();
    struct Try {
        // key is what is looked up, matched what the caller is told: for P7|12 that is just P7.
        QString key, matched;
    };
    // The order decides which bull wins. FHNo H1, pedigree number P7, breed HF with code 12 and
    // name "Rex" give H1, P7|HF, P7|12, REX, REX ET. A pedigree number is not tried without a
    // breed.
    std::vector<Try> tries;
    if (!fhNo.isEmpty())
        tries.push_back({fhNo, fhNo});
    if (!pedNo.isEmpty()) {
        if (!breed.isEmpty())
            tries.push_back({pedNo + QLatin1Char('|') + breed, pedNo});
        if (breedCode > 0)
            tries.push_back({pedNo + QLatin1Char('|') + QString::number(breedCode), pedNo});
    }
    if (!earTag.isEmpty())
        tries.push_back({earTag, earTag});
    if (!name.isEmpty()) {
        const QString cleaned = cleanedName(name);
        tries.push_back({cleaned, cleaned});
        // addKeys stores names with their endings, so a bull listed as "Rex ET" is found only
        // through this second form.
        tries.push_back({cleaned + QStringLiteral(" ET"), cleaned + QStringLiteral(" ET")});
    }
    for (const Try &attempt : tries) {
        if (const std::optional<BullEntry> found = find(attempt.key)) {
            entry = *found;
            matchedKey = attempt.matched;
            return true;
        }
    }
    return false;
}

ReportOpener setBullReportOpener(ReportOpener opener)
{
    // The former opener is handed back so that the caller can reinstall it later.
    ReportOpener previous = std::move(installedOpener());
    installedOpener() = std::move(opener);
    return previous;
}

} // namespace herd
