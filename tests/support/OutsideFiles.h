#pragma once

// Files and folders outside the program's folder that a link in it may lead to: what they hold,
// byte for byte and mode for mode, to show that nothing the program did went through the link.

#include <QString>
#include <QStringList>

namespace testsupport {

// Makes, under root, a folder "folder" holding a file, a read-only file and a sub-folder with a
// file of its own, and a read-only file "file" beside it.
struct OutsideFiles {
    explicit OutsideFiles(const QString &root);
    QString folder;
    QString file;
};

// Every entry under path (path itself included), links as links: its name below path, its mode
// and kind, and a file's bytes (a link's target). Equal lists: nothing changed.
QStringList treeSnapshot(const QString &path);

} // namespace testsupport
