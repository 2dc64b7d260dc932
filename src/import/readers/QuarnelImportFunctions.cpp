// The Quarnel members of the import functions: setting the import type from the file's variant
// (read by quarnel::variant, QuarnelLineReading.cpp), the file's check and the made-up parents of
// an import.
#include "import/readers/QuarnelHerdFile.h"

#include "dao/HeldFolders.h"
#include "vb/DateFunctions.h"
#include "vb/VbError.h"
#include "veyshared/Clock.h"
#include "veyanimals/HerdObjects.h"

#include <QFile>
#include <limits>

namespace veyanimals {

namespace {

QStringList quarnelLines(const QString &path)
{
    QFile file;
    if (!dao::OpenForReading(file, path).isEmpty())
        throw vb::VbError(53, QStringLiteral("cImport_Functions"), QStringLiteral("File not found: ") + path);
    return import::readers::quarnel::lines(file.readAll());
}

} // namespace

void cImport_Functions::SetQuarnelImportType(const QString &path, std::int32_t &importType) const
{
    importType = import::readers::quarnel::variant(quarnelLines(path));
}

void cImport_Functions::ValidQuarnelFile(const QString &path, const QString &,
                                         QMap<std::int32_t, std::array<QString, 2>> &errors) const
{
    errors = import::readers::quarnel::check(quarnelLines(path), vb::fromQDate(vey::clock().today()));
}

QString cImport_Functions::SetBlankSire(std::int32_t, std::int32_t &number, QString &prefix, bool sire,
                                        const CAnimals *herd) const
{
    prefix = sire ? QStringLiteral("QSIRE") : QStringLiteral("QDAM");
    // A made-up parent of an earlier import keeps its identity: the series goes on after it.
    std::int64_t highest = 0;
    if (herd) {
        for (auto it = herd->begin(); it != herd->end(); ++it) {
            const QString tag = it->EarTag().trimmed().toUpper();
            if (!tag.startsWith(prefix))
                continue;
            const QString suffix = tag.mid(prefix.size());
            bool digits = !suffix.isEmpty() && suffix.size() <= 10;
            for (const QChar c : suffix)
                digits = digits && c >= u'0' && c <= u'9';
            if (digits)
                highest = std::max<std::int64_t>(highest, suffix.toLongLong());
        }
    }
    number = static_cast<std::int32_t>(std::min<std::int64_t>(highest + 1, std::numeric_limits<std::int32_t>::max()));
    return prefix + QString::number(number);
}

QString cImport_Functions::SetBlankSire(std::int32_t importType) const
{
    std::int32_t number = 0;
    QString prefix;
    return SetBlankSire(importType, number, prefix);
}

} // namespace veyanimals
