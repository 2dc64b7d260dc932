#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

// Writes a zip archive holding the given members (name in the archive -> file to store); fails
// the test when it cannot.
void writeZip(const QString &archive, const QList<QPair<QString, QString>> &members);

} // namespace testsupport
