#include "import/readers/TextFileProblem.h"

#include "dao/HeldFolders.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace import::readers {

namespace {

// A quarter of zero bytes: no text the readers take holds any, so a start like that is either text
// of a wider encoding or no text at all.
bool mostlyZeros(QByteArrayView start)
{
    return start.size() >= 4 && start.count('\0') * 4 >= start.size();
}

// True when the bytes at the given places of each group of `width` bytes are nearly all zero and
// the others nearly never are: the high bytes of plain letters written `width` bytes each.
bool zerosInPlaces(QByteArrayView start, int width, std::initializer_list<int> zeroPlaces)
{
    qsizetype zerosWanted = 0, zerosWhere = 0, placesWanted = 0, placesElse = 0;
    for (qsizetype i = 0; i + width <= start.size(); i += width)
        for (int place = 0; place < width; ++place) {
            const bool wanted = std::find(zeroPlaces.begin(), zeroPlaces.end(), place) != zeroPlaces.end();
            const bool zero = start[i + place] == '\0';
            (wanted ? placesWanted : placesElse) += 1;
            if (zero)
                (wanted ? zerosWanted : zerosWhere) += 1;
        }
    return placesWanted > 0 && zerosWanted * 10 >= placesWanted * 9 && zerosWhere * 10 <= placesElse;
}

} // namespace

QString unreadEncoding(QByteArrayView start)
{
    if (start.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) || start.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    // Without a mark: the zero bytes sit where plain letters of that encoding leave them.
    if (!mostlyZeros(start))
        return {};
    if (zerosInPlaces(start, 4, {1, 2, 3}) || zerosInPlaces(start, 4, {0, 1, 2}))
        return QStringLiteral("UTF-32");
    if (zerosInPlaces(start, 2, {1}) || zerosInPlaces(start, 2, {0}))
        return QStringLiteral("UTF-16");
    return {};
}

QString textFileProblem(const QString &path)
{
    QFile file;
    if (const QString why = dao::OpenForReading(file, path); !why.isEmpty())
        return QStringLiteral("cannot be read (%1)").arg(why);
    const QByteArray start = file.read(4096);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QString encoding = unreadEncoding(start);
    if (!encoding.isEmpty())
        return QStringLiteral("is %1 text, an encoding the program does not read (save it as UTF-8 or ANSI text)")
            .arg(encoding);
    if (mostlyZeros(start))
        return QStringLiteral("is not a text file (a quarter or more of its first bytes are zero bytes)");
    return {};
}

} // namespace import::readers
