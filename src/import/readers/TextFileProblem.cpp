#include "import/readers/TextFileProblem.h"

#include <QFile>

namespace import::readers {

QString unreadEncoding(QByteArrayView start)
{
    if (start.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) || start.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    // Without a mark: letters and digits of UTF-16 have a zero in every other byte; no text the
    // readers take holds zero bytes at all, let alone a quarter of them.
    const qsizetype zeros = start.count('\0');
    if (start.size() >= 4 && zeros * 4 >= start.size())
        return zeros * 4 >= start.size() * 3 ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16");
    return {};
}

QString textFileProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QByteArray start = file.read(4096);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    const QString encoding = unreadEncoding(start);
    if (!encoding.isEmpty())
        return QStringLiteral("is %1 text, an encoding the program does not read (save it as UTF-8 or ANSI text)")
            .arg(encoding);
    return {};
}

} // namespace import::readers
