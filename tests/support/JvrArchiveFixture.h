#pragma once

// A packed extract unpacked as the Load unpacks one, into Spool's JVR folder of the program folder
// that JVR_PROGRAM_FOLDER names, as the unpacking's tests and its fuzz target unpack it. Header
// alone: the fuzz target, which links no test library, includes it.

#include "datasets/SpoolFolder.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace readerfixtures {

struct JvrArchiveUnpack {
    bool ok = false;
    QString extracted, message;
    QStringList unpacked; // the files in the JVR folder after it

    explicit JvrArchiveUnpack(const QString &path)
    {
        ok = datasets::ExtractJVRFile(path, extracted, message);
        unpacked = QDir(unpackedFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // The folder an extract is unpacked into.
    static QString unpackedFolder() { return datasets::AccountSpoolFolder() + QStringLiteral("/JVR"); }
};

} // namespace readerfixtures
