#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Writes a zip archive holding the given members (name in the archive -> file to store); fails
// the test when it cannot.
void writeZip(const QString &archive, const QList<QPair<QString, QString>> &members);

// Overwrites the uncompressed size that an archive declares for its first member, in its local
// header and in the central directory: an archive that claims more (or less) than it holds.
void declareFirstMemberSize(const QString &archive, quint32 size);

} // namespace testsupport
