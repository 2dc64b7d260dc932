#pragma once

#include <QFile>
#include <QString>

namespace vey {

// A text file written the way the program's logs and reports are: every line ended by CR LF, in
// the Windows Western (1252) code page; a character outside it is written as "?". Opening
// replaces what any file of that name held, through no link (veyshared/OwnFiles.h: a log of
// another account's that every account may write is written in place). A file that cannot be
// written raises error 75 ("Path/File access error") naming the path and why, as the system
// says it ("Permission denied") or a link stands there; a failed write raises 57 ("Device I/O
// error").
class AnsiTextFile {
public:
    explicit AnsiTextFile(const QString &path);
    AnsiTextFile(const AnsiTextFile &) = delete;
    AnsiTextFile &operator=(const AnsiTextFile &) = delete;

    void writeLine(const QString &text = {});
    // Flushes and closes; also done when the object goes.
    void close();
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QFile m_file;
};

// The text in code page 1252, "?" for a character the code page lacks.
QByteArray toAnsi(const QString &text);

} // namespace vey
