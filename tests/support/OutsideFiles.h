#pragma once

// Files and folders outside the program's folder that a link in it may lead to: what they hold,
// byte for byte and mode for mode, to show that nothing the program did went through the link.

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// Makes, in a folder of its own, a folder "folder" holding a file, a read-only file and a
// sub-folder with a file of its own, and a read-only file "file" beside it, and notes what they are.
class OutsideFiles {
    ScratchDir m_root; // made before the paths in it

public:
    OutsideFiles();
    // Fails the test unless both are as they were made, byte for byte and mode for mode.
    void expectUnchanged() const;

    QString folder;
    QString file;

private:
    QStringList m_folderMade, m_fileMade;
};

} // namespace testsupport
