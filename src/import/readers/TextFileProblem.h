#pragma once

// Why a text file given to a reader cannot be read as text at all, in words for the user: the
// system refuses to open it, or its text is in an encoding no reader of the program reads.

#include <QByteArrayView>
#include <QString>

namespace import::readers {

// "cannot be read (<the system's reason>)", "is UTF-16 text, an encoding the program does not
// read (save it as UTF-8 or ANSI text)" or "is not a text file (...)" for a start of zero bytes in
// no text's pattern (a program, a picture); empty when the file opens and its start reads as text.
// Only the start of the file is looked at.
QString textFileProblem(const QString &path);

// The name of an encoding the readers do not read, found at the start of a text ("UTF-16",
// "UTF-32"): by its byte-order mark, or by the zero bytes that such text of plain letters holds in
// the high byte of every character. Empty for any other text, and for bytes that are no text.
QString unreadEncoding(QByteArrayView start);

} // namespace import::readers
