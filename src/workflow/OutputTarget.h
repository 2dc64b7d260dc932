#pragma once

#include <QString>
#include <QStringList>

namespace workflow {

// The files a run has read, which its Output must leave alone.
struct RunFiles {
    QString loaded;      // the file of the Load
    QStringList merged;  // the events files of the Merges
};

// Why a file written whole in the place of what stands at path (the Output, a copy of the dataset)
// may not be written there, as the words after "it"; empty when it may. Such a file takes a new
// name or replaces a plain file, but never:
// - a file of the current run, which the user would lose;
// - a file in Spool, which is emptied as the dataset closes;
// - one of the program's own files, which the program needs: its lock and settings files, the
//   program itself, the logs of its ERROR folders and every file of its folders but a CSV (the
//   data template, the libraries, the remembered export folders...);
// - a link that another account could have put at the name, or on the way it leads (dao::FollowedLinks);
// - anything that is not a plain file (a folder, a device, a pipe), which would be replaced by one;
// - a file this account may not write, or another account's, which the copy would take
//   from its owner (vey::WhyNotReplaceable).
// Files are compared as the same file on disk, whatever the name or link that leads to them.
QString WhyNotWrittenTo(const QString &path, const RunFiles &runFiles);

// Why the Output may not be written to path (WhyNotWrittenTo), as the sentence to show the user;
// empty when it may.
QString OutputTargetRefusal(const QString &path, const RunFiles &runFiles);

} // namespace workflow
