/*
 * Writes text files line by line in a single-byte code page. The constructor opens the file,
 * writeLine turns each line into bytes with toAnsi, and close raises what the last flush could not
 * write.
 */
#include "veyshared/AnsiTextFile.h"

#include "vb/Strings.h"
#include "vb/VbError.h"
#include "veyshared/OwnFiles.h"

namespace vey {

QByteArray toAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character in two units, so it gives one "?" and not two: "A" and
        // an emoji become "A?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character beyond the code page
            bytes.append('?');
        } else {
            bytes.append(static_cast<char>(vb::Asc(QString(c))));
        }
    }
    return bytes;
}

AnsiTextFile::AnsiTextFile(const QString &path) : m_path(path)
{
    QString why;
    Descriptor fd = OpenOwnFileForWriting(path, OwnFileWrite::Replace, why);
    if (fd && !m_file.open(fd.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        why = m_file.errorString();
    if (!why.isEmpty())
        throw FileAccessError(QStringLiteral("AnsiTextFile"), path, why);
}

void AnsiTextFile::writeLine(const QString &text)
{
    const QByteArray line = toAnsi(text) + "\r\n";
    if (m_file.write(line) != line.size())
        throw vb::VbError(57, QStringLiteral("AnsiTextFile"), QStringLiteral("Device I/O error: ") + m_path);
}

void AnsiTextFile::close()
{
    if (!m_file.isOpen())
        return;
    // Writes are buffered, so a full disk may show only at this flush. Its result is kept until
    // the file is closed and raised after that; merely letting the object go closes the file
    // without raising.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed)
        throw vb::VbError(57, QStringLiteral("AnsiTextFile"), QStringLiteral("Device I/O error: ") + m_path);
}

} // namespace vey
